#pragma once
// A terminal session over the simulated terminal with the Report plugin, for the
// Report group's tests: a handshake, credit sales and declines straight through the
// terminal's Transaction group, one call of a Report operation awaited, and the
// last call of a member as the terminal saw it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/report/poslink_plugin_report.h"
#include "host/terminal_bridge/test/replies.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace POSLinkReport::testing {

class ReportFixture : public ::testing::Test {
 public:
  void openTerminal() {
    const auto setting = session.create<kestrio::terminal::TcpSetting>(kestrio::terminal::progid::kTcpSetting);
    session.setTerminal(session.posLinkSemi()->getTerminal(setting));
    ASSERT_NE(session.currentTerminal(), nullptr);
  }
  void credit(const char16_t* cents,
              kestrio::terminal::SimulatedTerminalLibrary::TransactionScript::Outcome outcome =
                  kestrio::terminal::SimulatedTerminalLibrary::TransactionScript::Outcome::Approve) {
    kestrio::terminal::SimulatedTerminalLibrary::TransactionScript script;
    script.outcome = outcome;
    library.setTransactionScript(script);
    auto request = library.makeObject("POSLinkSemiIntegration.Transaction.DoCreditRequest");
    request->set("transactionType", std::int32_t{2});
    auto amounts = library.makeObject("POSLinkAdmin.Util.AmountRequest");
    amounts->set("transactionAmount", kestrio::terminal::ComText(cents));
    request->set("amountInformation", std::shared_ptr<kestrio::terminal::LibraryObject>(amounts));
    session.currentTerminal()->transaction()->doCredit(request);
    library.setTransactionScript({});
  }
  template <typename Request, typename Response>
  Response run(void (POSLinkPluginReport::*operation)(const Request&, Reply<Response>), const Request& request) {
    auto replies = std::make_shared<kestrio::host::testing::Replies<Response>>();
    (plugin.*operation)(request, replies->callback());
    const auto got = replies->waitFor(1);
    EXPECT_EQ(got.size(), 1u);
    if (got.empty() || got.front().hasError()) return {};
    return got.front().value();
  }
  // The recorded call of that member, the last one.
  kestrio::terminal::SimulatedTerminalLibrary::GroupCallSeen lastCall(const std::string& member) {
    const auto calls = library.groupCalls();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (it->member == member) return *it;
    }
    ADD_FAILURE() << "no call of " << member;
    return {};
  }

  kestrio::terminal::SimulatedTerminalLibrary library;
  kestrio::host::TerminalSession session{library};
  POSLinkPluginReport plugin{session};
};

}  // namespace POSLinkReport::testing
