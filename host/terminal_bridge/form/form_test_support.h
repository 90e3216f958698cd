#pragma once
// A terminal session over the simulated terminal with the Form plugin, for the
// Form group's tests: a handshake, one call of a Form operation awaited, and the
// library request the terminal was handed.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/form/poslink_plugin_form.h"
#include "host/terminal_bridge/test/replies.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace POSLinkForm::testing {

class FormFixture : public ::testing::Test {
 public:
  void openTerminal() {
    const auto setting = session.create<kestrio::terminal::TcpSetting>(kestrio::terminal::progid::kTcpSetting);
    session.setTerminal(session.posLinkSemi()->getTerminal(setting));
    ASSERT_NE(session.currentTerminal(), nullptr);
  }
  // Runs one operation and waits for its one reply; a missing reply fails the test.
  template <typename Request, typename Response>
  Response run(void (POSLinkPluginForm::*operation)(const Request&, Reply<Response>), const Request& request) {
    auto replies = std::make_shared<kestrio::host::testing::Replies<Response>>();
    (plugin.*operation)(request, replies->callback());
    const auto got = replies->waitFor(1);
    EXPECT_EQ(got.size(), 1u);
    if (got.empty() || got.front().hasError()) return {};
    return got.front().value();
  }
  // The request object of the last Form call the terminal saw.
  std::shared_ptr<const kestrio::terminal::SimulatedObject> lastRequest() const {
    const auto calls = library.groupCalls();
    return calls.empty() ? nullptr : calls.back().request;
  }

  kestrio::terminal::SimulatedTerminalLibrary library;
  kestrio::host::TerminalSession session{library};
  POSLinkPluginForm plugin{session};
};

}  // namespace POSLinkForm::testing
