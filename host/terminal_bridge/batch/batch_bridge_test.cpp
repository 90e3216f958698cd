// The batch close worker against the simulated terminal: the day's totals from
// the library, an emptied batch, and every command the library did not carry out
// answered with no response code and the failure as its message.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "host/terminal_bridge/batch/poslink_plugin_batch.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace POSLinkBatch {
namespace {

using kestrio::terminal::ComText;
using kestrio::terminal::LibraryObject;
using kestrio::terminal::SimulatedTerminalLibrary;
using Script = SimulatedTerminalLibrary::BatchScript;

class BatchWorker : public ::testing::Test {
 protected:
  // Does the handshake's part by hand: it fetches a terminal and makes it the session's current
  // one. A failed ASSERT leaves only this helper, so the calling test carries on.
  void openTerminal() {
    const auto setting = session.create<kestrio::terminal::TcpSetting>(kestrio::terminal::progid::kTcpSetting);
    session.setTerminal(session.posLinkSemi()->getTerminal(setting));
    ASSERT_NE(session.currentTerminal(), nullptr);
  }
  // An approved sale on the terminal, straight through its Transaction group.
  void sale(const char16_t* cents, std::int32_t type = 2) {
    auto request = library.makeObject("POSLinkSemiIntegration.Transaction.DoCreditRequest");
    request->set("transactionType", type);
    auto amounts = library.makeObject("POSLinkAdmin.Util.AmountRequest");
    amounts->set("transactionAmount", ComText(cents));
    request->set("amountInformation", std::shared_ptr<LibraryObject>(amounts));
    ASSERT_NE(session.currentTerminal()->transaction()->doCredit(request).response, nullptr);
  }
  // Sends one close and blocks until its reply is in or ten seconds have passed. The reply may
  // arrive on another thread, hence the lock and the condition variable.
  BatchBatchCloseResponse close() {
    struct Wait {
      std::mutex mutex;
      std::condition_variable changed;
      std::vector<ErrorOr<BatchBatchCloseResponse>> replies;
    };
    // Shared with the callback, so a reply that comes after the ten seconds still writes to live
    // memory and not into a frame that has ended.
    auto wait = std::make_shared<Wait>();
    plugin.batchClose(BatchBatchCloseRequest(), [wait](ErrorOr<BatchBatchCloseResponse> r) {
      std::lock_guard lock(wait->mutex);
      wait->replies.push_back(std::move(r));
      wait->changed.notify_all();
    });
    std::unique_lock lock(wait->mutex);
    wait->changed.wait_for(lock, std::chrono::seconds(10), [&] { return !wait->replies.empty(); });
    // No reply at all gives 0 here, and a second one that is already in gives 2.
    EXPECT_EQ(wait->replies.size(), 1u);
    // An error reply also becomes an empty response, so the callers' checks on single fields have
    // to expose it.
    if (wait->replies.empty() || wait->replies.front().hasError()) return {};
    return wait->replies.front().value();
  }

  // Declared in order of dependence: the session is built on the library and the plugin on the
  // session, so destruction runs the other way and neither outlives what it refers to.
  SimulatedTerminalLibrary library;
  kestrio::host::TerminalSession session{library};
  POSLinkPluginBatch plugin{session};
};

TEST_F(BatchWorker, ClosesTheDaysSalesAndStartsAnEmptyBatch) {
  openTerminal();
  sale(u"1250");
  sale(u"800");
  sale(u"300", 3);  // a return counts against the amount
  const BatchBatchCloseResponse closed = close();
  EXPECT_EQ(closed.responseCode, "000000");
  ASSERT_TRUE(closed.totalAmount && closed.totalCount && closed.hostInformation);
  // 1250 + 800 - 300 = 1750, while the count below takes in all three entries, the return
  // included.
  EXPECT_EQ(closed.totalAmount->creditAmount, "1750");
  EXPECT_EQ(closed.totalAmount->debitAmount, "0");
  EXPECT_EQ(closed.totalCount->creditCount, "3");
  EXPECT_EQ(closed.hostInformation->batchNumber, "1");
  // Fields the library gave no value read as present and empty.
  EXPECT_EQ(closed.timeStamp, "");
  EXPECT_FALSE(closed.torInformation.has_value());
  EXPECT_FALSE(closed.totalTaxes.has_value());
  EXPECT_TRUE(library.batch().empty());

  // The first close emptied the batch, so the second totals 0 and carries the next batch number.
  const BatchBatchCloseResponse next = close();
  EXPECT_EQ(next.totalAmount->creditAmount, "0");
  EXPECT_EQ(next.totalCount->creditCount, "0");
  EXPECT_EQ(next.hostInformation->batchNumber, "2");
}

TEST_F(BatchWorker, ACommandNotCarriedOutHasNoResponseCode) {
  struct Case {
    const char* what;
    bool open;
    Script script;
    const char* message;
  };
  // The first two scripts hold the same response code as a successful close, so the tests show
  // that it is withheld when the command was not carried out.
  const std::vector<Case> cases = {
      {"connect error, with a response object", true, {3, false, u"000000"}, "Connect Error"},
      {"no response object", true, {0, true, u"000000"}, "OK"},
      {"no terminal", false, {}, "No terminal is open; shake hands first."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the terminal of the case before, without which the last case would still have one.
    session.clearTerminal();
    if (c.open) openTerminal();
    if (c.open) sale(u"500");
    library.setBatchScript(c.script);
    const BatchBatchCloseResponse closed = close();
    // The missing code is the mark of failure. The message cannot serve for that: in the second
    // case it reads "OK" although no response came.
    EXPECT_FALSE(closed.responseCode.has_value());
    EXPECT_EQ(closed.responseMessage, c.message);
    EXPECT_FALSE(closed.totalAmount.has_value());
    // Nothing was closed: the sale waits for the next batch.
    if (c.open) {
      EXPECT_FALSE(library.batch().empty());
    }
  }
}

}  // namespace
}  // namespace POSLinkBatch
