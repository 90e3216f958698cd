#pragma once
// A terminal session over the simulated terminal with the Manage plugin, for the
// Manage group's tests: a handshake, one call of a Manage operation awaited, and
// the request object the library was handed.
#include <memory>

#include "host/terminal_bridge/manage/poslink_plugin_manage.h"
#include "host/terminal_bridge/test/plugin_fixture.h"

namespace POSLinkManage::testing {

class ManageFixture : public kestrio::host::testing::PluginFixture<POSLinkPluginManage> {
 public:
  // The request object the library was handed in the last call.
  std::shared_ptr<const kestrio::terminal::SimulatedObject> lastRequest() const {
    const auto calls = library.groupCalls();
    return calls.empty() ? nullptr : calls.back().request;
  }
};

}  // namespace POSLinkManage::testing
