#pragma once
// The Form group's tests run on a session with the Form plugin: the library request
// the terminal was handed is read back as it saw it.
#include <gtest/gtest.h>

#include <memory>

#include "host/terminal_bridge/form/poslink_plugin_form.h"
#include "host/terminal_bridge/test/plugin_fixture.h"

namespace POSLinkForm::testing {

class FormFixture : public kestrio::host::testing::PluginFixture<POSLinkPluginForm> {
 public:
  // The request object of the last Form call the terminal saw.
  std::shared_ptr<const kestrio::terminal::SimulatedObject> lastRequest() const {
    const auto calls = library.groupCalls();
    return calls.empty() ? nullptr : calls.back().request;
  }
};

}  // namespace POSLinkForm::testing
