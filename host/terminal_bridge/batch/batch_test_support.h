#pragma once
// A terminal session over the simulated terminal with the Batch plugin, for the
// Batch group's tests: a handshake, sales straight through the terminal's
// Transaction group, and one call of a Batch operation awaited.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/terminal_bridge/batch/poslink_plugin_batch.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/test/replies.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace POSLinkBatch::testing {

class BatchFixture : public ::testing::Test {
 public:
  void openTerminal() {
    const auto setting = session.create<kestrio::terminal::TcpSetting>(kestrio::terminal::progid::kTcpSetting);
    session.setTerminal(session.posLinkSemi()->getTerminal(setting));
    ASSERT_NE(session.currentTerminal(), nullptr);
  }
  // An approved sale of `cents` with that ECR reference; returns its reference number.
  std::u16string sale(const char16_t* cents, const char16_t* ecrReference = u"") {
    using kestrio::terminal::ComText;
    using kestrio::terminal::LibraryObject;
    auto request = library.makeObject("POSLinkSemiIntegration.Transaction.DoCreditRequest");
    request->set("transactionType", std::int32_t{2});
    auto amounts = library.makeObject("POSLinkAdmin.Util.AmountRequest");
    amounts->set("transactionAmount", ComText(cents));
    request->set("amountInformation", std::shared_ptr<LibraryObject>(amounts));
    auto trace = library.makeObject("POSLinkSemiIntegration.Util.TraceRequest");
    trace->set("ecrReferenceNumber", ComText(ecrReference));
    request->set("traceInformation", std::shared_ptr<LibraryObject>(trace));
    session.currentTerminal()->transaction()->doCredit(request);
    return library.batch().empty() ? std::u16string() : library.batch().back().referenceNumber;
  }
  // Runs one operation and waits for its one reply; a missing reply fails the test.
  template <typename Request, typename Response>
  Response run(void (POSLinkPluginBatch::*operation)(const Request&, Reply<Response>), const Request& request) {
    auto replies = std::make_shared<kestrio::host::testing::Replies<Response>>();
    (plugin.*operation)(request, replies->callback());
    const auto got = replies->waitFor(1);
    EXPECT_EQ(got.size(), 1u);
    if (got.empty() || got.front().hasError()) return {};
    return got.front().value();
  }

  kestrio::terminal::SimulatedTerminalLibrary library;
  kestrio::host::TerminalSession session{library};
  POSLinkPluginBatch plugin{session};
};

inline std::string utf8(const std::u16string& text) { return std::string(text.begin(), text.end()); }

}  // namespace POSLinkBatch::testing
