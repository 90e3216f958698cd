// The call workers against the simulated terminal: one reply per call, and every
// call the library did not carry out answered with a reply that is no approval.
// Run under the thread and address sanitizers too.
#include <gtest/gtest.h>

#include <QThread>
#include <memory>

#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/transaction/poslink_plugin_transaction.h"
#include "host/terminal_bridge/transaction/transaction_test_support.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace POSLinkTransaction {
namespace {

using kestrio::terminal::SimulatedTerminalLibrary;
using Script = SimulatedTerminalLibrary::TransactionScript;
using testing::Replies;

// The amount is text in cents, so "1000" is ten dollars. The reference number is fixed at "1",
// which the approved-call test expects back in the reply.
TransactionDoCreditRequest sale(const char* cents) {
  TransactionDoCreditRequest request;
  request.transactionType = TransactionTransactionType::Sale;
  request.originalTransactionType = TransactionTransactionType::NotSet;
  request.amountInformation = TransactionAmountRequest();
  request.amountInformation->transactionAmount = cents;
  request.traceInformation = TransactionTraceRequest();
  request.traceInformation->ecrReferenceNumber = "1";
  return request;
}

// Sets the code and the message and leaves the other fields as a new response has them. Comparing
// a whole reply with this therefore also shows that nothing of a library response leaked into it.
TransactionDoCreditResponse failure(const char* code, const char* message) {
  TransactionDoCreditResponse response;
  response.responseCode = code;
  response.responseMessage = message;
  return response;
}

class TransactionWorkers : public ::testing::Test {
 protected:
  // Does by hand what a handshake leaves behind: a terminal made from a TCP setting and set as the
  // session's current one. A test that skips this runs with no terminal open.
  void openTerminal() {
    const auto setting = session.create<kestrio::terminal::TcpSetting>(kestrio::terminal::progid::kTcpSetting);
    session.setTerminal(session.posLinkSemi()->getTerminal(setting));
    ASSERT_NE(session.currentTerminal(), nullptr);
  }
  // Makes one call and blocks until its reply arrives. Without a reply, or with an error in it,
  // the result is an empty response, which has no code and so fails the callers' checks. The count
  // is checked with EXPECT because gtest's ASSERT macros cannot be used in a function that returns
  // a value.
  TransactionDoCreditResponse credit(const TransactionDoCreditRequest& request) {
    auto replies = std::make_shared<Replies<TransactionDoCreditResponse>>();
    plugin.doCredit(request, replies->callback());
    const auto got = replies->waitFor(1);
    EXPECT_EQ(got.size(), 1u);
    if (got.empty() || got.front().hasError()) return {};
    return got.front().value();
  }

  // The order of these three matters: the session is built on the library and the plugin on the
  // session, and destruction runs the other way, so the library goes last.
  SimulatedTerminalLibrary library;
  kestrio::host::TerminalSession session{library};
  POSLinkPluginTransaction plugin{session};
};

// One way for a call to fail: `script` puts the library into that state, `code` and `message` are
// the reply expected, and `name` tells the cases apart in a failed check.
struct FailureCase {
  const char* name;
  std::function<void(SimulatedTerminalLibrary&)> script;
  const char* code;
  const char* message;
};

TEST_F(TransactionWorkers, ACallTheLibraryDidNotCarryOutGetsOnlyTheFailureFields) {
  // The script is captured by value, so each case keeps its own copy.
  auto withScript = [](Script s) { return [s](SimulatedTerminalLibrary& l) { l.setTransactionScript(s); }; };
  Script okWithoutResponse;
  okWithoutResponse.noResponse = true;
  Script ackTimeout;  // with the full approved response beside it
  // The library still supplies an approved response here, and the reply must carry nothing of it:
  // the result code decides before the response is looked at.
  ackTimeout.resultCode = 1;
  Script outsideTheTable;
  // Code 10 has no text of its own, so the reply has "Unknown Error" as its code and an empty
  // message, while -1 below gives "Unknown Error" for both.
  outsideTheTable.resultCode = 10;
  Script unknown;
  unknown.resultCode = -1;
  Script noResult;
  noResult.noResult = true;
  const FailureCase cases[] = {
      {"OkWithoutResponse", withScript(okWithoutResponse), "OK", "OK"},
      {"AckTimeoutWithAResponse", withScript(ackTimeout), "Receive ACK Timeout", "Receive ACK Timeout"},
      {"CodeOutsideTheTable", withScript(outsideTheTable), "Unknown Error", ""},
      {"UnknownError", withScript(unknown), "Unknown Error", "Unknown Error"},
      {"NoExecutionResult", withScript(noResult), "Unknown Error", "Unknown Error"},
      {"NoTransactionGroup", [](SimulatedTerminalLibrary& l) { l.setHasTransactionGroup(false); }, "Unknown Error",
       "The terminal has no Transaction group."},
      {"RequestClassNotCreatable",
       [](SimulatedTerminalLibrary& l) { l.setCreatable("POSLinkAdmin.Util.AmountRequest", false); },
       "Unknown Error", "The terminal library could not create POSLinkAdmin.Util.AmountRequest."},
  };
  openTerminal();
  for (const FailureCase& c : cases) {
    // The cases share one library, so the three settings go back to normal before each script.
    // Otherwise the missing group of one case would still be missing in the next, which expects
    // another message.
    library.setTransactionScript(Script{});
    library.setHasTransactionGroup(true);
    library.setCreatable("POSLinkAdmin.Util.AmountRequest", true);
    c.script(library);
    // The sale carries amount information, which is what makes the bridge ask for the
    // AmountRequest class that the last case blocks.
    const TransactionDoCreditResponse reply = credit(sale("1000"));
    EXPECT_EQ(reply, failure(c.code, c.message)) << c.name;
    // Stops the test before the next check dereferences an absent code.
    ASSERT_TRUE(reply.responseCode.has_value()) << c.name;
    EXPECT_FALSE(reply.responseCode->empty() || *reply.responseCode == "000000" || *reply.responseCode == "00")
        << c.name;
  }
}

TEST_F(TransactionWorkers, AnApprovedCallAnswersWithTheLibrarysResponse) {
  openTerminal();
  const TransactionDoCreditResponse reply = credit(sale("1234"));
  EXPECT_EQ(reply.responseCode, "000000");
  // The three blocks are optional and are dereferenced below, so a missing one has to end the test
  // here.
  ASSERT_TRUE(reply.amountInformation && reply.traceInformation && reply.accountInformation);
  EXPECT_EQ(reply.amountInformation->approvedAmount, "1234");
  EXPECT_EQ(reply.transactionType, TransactionTransactionType::Sale);
  EXPECT_EQ(reply.accountInformation->entryMode, TransactionEntryMode::Chip);
  EXPECT_EQ(reply.traceInformation->ecrReferenceNumber, "1");
  ASSERT_EQ(library.batch().size(), 1u);
  // The batch keeps UTF-16 text and the reply a narrow string. Widening character by character is
  // enough for a reference number in ASCII.
  EXPECT_EQ(library.batch().front().referenceNumber,
            std::u16string(reply.traceInformation->referenceNumber->begin(), reply.traceInformation->referenceNumber->end()));
}

TEST_F(TransactionWorkers, WithoutAHandshakeTheCallIsAnsweredOnceAndTheTerminalNotCalled) {
  auto replies = std::make_shared<Replies<TransactionDoCreditResponse>>();
  plugin.doCredit(sale("500"), replies->callback());
  const auto got = replies->waitFor(1);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_FALSE(got.front().hasError());
  EXPECT_EQ(got.front().value(), failure("Unknown Error", "No terminal is open; shake hands first."));
  EXPECT_TRUE(library.transactionCalls().empty());
  // Reads the replies again after the other checks, so a second answer that had come in by then
  // would make the count 2.
  EXPECT_EQ(replies->waitFor(1).size(), 1u);
}

TEST_F(TransactionWorkers, TwoConcurrentCallsGetTheirOwnReplies) {
  openTerminal();
  // Answers are held before the first call starts, or that call could finish before the second one
  // reaches the terminal. The different amounts, 111 and 222, show up a swapped reply.
  library.holdAnswers();
  auto first = std::make_shared<Replies<TransactionDoCreditResponse>>();
  auto second = std::make_shared<Replies<TransactionDoCreditResponse>>();
  plugin.doCredit(sale("111"), first->callback());
  plugin.doCredit(sale("222"), second->callback());
  // Both workers reach the terminal at once: nothing queues them.
  ASSERT_TRUE(library.waitForHeldCalls(2));
  library.releaseAnswers();
  const auto a = first->waitFor(1);
  const auto b = second->waitFor(1);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  ASSERT_TRUE(a.front().value().amountInformation && b.front().value().amountInformation);
  EXPECT_EQ(a.front().value().amountInformation->approvedAmount, "111");
  EXPECT_EQ(b.front().value().amountInformation->approvedAmount, "222");
  EXPECT_EQ(library.transactionCalls().size(), 2u);
}

TEST_F(TransactionWorkers, AHandshakeThatReplacesTheTerminalLetsTheRunningCallFinishOnItsOwn) {
  openTerminal();
  const auto setting = session.create<kestrio::terminal::TcpSetting>(kestrio::terminal::progid::kTcpSetting);
  // The second terminal is made before answers are held, so that only the swap itself happens
  // while the call is running.
  auto replacement = session.posLinkSemi()->getTerminal(setting);
  library.holdAnswers();
  auto replies = std::make_shared<Replies<TransactionDoCreditResponse>>();
  plugin.doCredit(sale("700"), replies->callback());
  ASSERT_TRUE(library.waitForHeldCalls(1));
  // The handshake's swap: the worker still holds the first terminal.
  session.setTerminal(std::move(replacement));
  // Two terminals are alive: the replacement in the session, and the first one, which the running
  // worker keeps.
  EXPECT_EQ(library.liveTerminals(), 2);
  library.releaseAnswers();
  const auto got = replies->waitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got.front().value().responseCode, "000000");
  const auto calls = library.transactionCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls.front().terminal, 1);
  // The worker lets the first terminal go once its call is done.
  for (int i = 0; i < 500 && library.liveTerminals() != 1; ++i) QThread::msleep(10);
  // The reply can arrive before the worker drops its terminal, hence the polling above, which
  // gives up after 500 waits of 10 ms, about five seconds.
  EXPECT_EQ(library.liveTerminals(), 1);
}

// An empty text is replaced by "Unknown Error", so a failed call cannot reply with a blank code. A
// text such as "LRC Error" passes through unchanged.
TEST(TransactionFailureCode, IsNeverEmptyNorAnApprovalCode) {
  EXPECT_EQ(POSLinkPluginTransaction::failureCode(""), "Unknown Error");
  EXPECT_EQ(POSLinkPluginTransaction::failureCode("LRC Error"), "LRC Error");
}

}  // namespace
}  // namespace POSLinkTransaction
