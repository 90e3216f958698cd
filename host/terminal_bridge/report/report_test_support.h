#pragma once
// The Report group's tests run on a session with the Report plugin: credit sales and
// declines go straight through the terminal's Transaction group, and the last call
// of a member is read as the terminal saw it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/terminal_bridge/report/poslink_plugin_report.h"
#include "host/terminal_bridge/test/plugin_fixture.h"

namespace POSLinkReport::testing {

class ReportFixture : public kestrio::host::testing::PluginFixture<POSLinkPluginReport> {
 public:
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
  // The recorded call of that member, the last one.
  kestrio::terminal::SimulatedTerminalLibrary::GroupCallSeen lastCall(const std::string& member) {
    const auto calls = library.groupCalls();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (it->member == member) return *it;
    }
    ADD_FAILURE() << "no call of " << member;
    return {};
  }
};

}  // namespace POSLinkReport::testing
