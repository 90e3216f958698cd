#pragma once
// A terminal session over the simulated terminal with one group's plugin on it, for
// the groups' tests: a handshake, and one call of an operation awaited.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "host/terminal_bridge/core/channel_error.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/test/replies.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace kestrio::host::testing {

// Hands `session` the simulated terminal over TCP, as a handshake does.
inline void openSimulatedTerminal(TerminalSession& session) {
  const auto setting = session.create<terminal::TcpSetting>(terminal::progid::kTcpSetting);
  session.setTerminal(session.posLinkSemi()->getTerminal(setting));
  ASSERT_NE(session.currentTerminal(), nullptr);
}

// Runs one operation of `plugin` and waits for its one reply; a missing reply fails
// the test and reads as none.
template <typename Plugin, typename Request, typename Response>
std::optional<ErrorOr<Response>> runOperation(Plugin& plugin,
                                              void (Plugin::*operation)(const Request&,
                                                                        std::function<void(ErrorOr<Response>)>),
                                              const Request& request) {
  auto replies = std::make_shared<Replies<Response>>();
  (plugin.*operation)(request, replies->callback());
  const auto got = replies->waitFor(1);
  EXPECT_EQ(got.size(), 1u);
  if (got.empty()) return std::nullopt;
  return got.front();
}

template <typename Plugin>
class PluginFixture : public ::testing::Test {
 public:
  void openTerminal() { openSimulatedTerminal(session); }
  // Runs one operation and waits for its one reply; a missing reply fails the test.
  template <typename Request, typename Response>
  Response run(void (Plugin::*operation)(const Request&, std::function<void(ErrorOr<Response>)>),
               const Request& request) {
    const std::optional<ErrorOr<Response>> reply = runOperation(plugin, operation, request);
    if (!reply || reply->hasError()) return {};
    return reply->value();
  }

  terminal::SimulatedTerminalLibrary library;
  TerminalSession session{library};
  Plugin plugin{session};
};

}  // namespace kestrio::host::testing
