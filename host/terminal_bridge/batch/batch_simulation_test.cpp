// The simulated terminal's Batch group through the plugin: force close, clear,
// deleting one transaction and the stored offline transactions.
#include <functional>
#include <optional>

#include "host/terminal_bridge/batch/batch_test_support.h"

namespace POSLinkBatch {
namespace {

using kestrio::terminal::SimulatedTerminalLibrary;
using SafRecord = SimulatedTerminalLibrary::SafRecord;
using testing::BatchFixture;
using testing::utf8;

// Opens the terminal before each test. The close helper sends a request with nothing set, and the
// tests use its response to read the batch's count, amount and number after the step under test.
class SimulatedBatch : public BatchFixture {
 protected:
  void SetUp() override { openTerminal(); }
  BatchBatchCloseResponse close() { return run(&POSLinkPluginBatch::batchClose, BatchBatchCloseRequest()); }
};

TEST_F(SimulatedBatch, AForcedCloseSettlesTheSalesAndStartsAnEmptyBatch) {
  sale(u"1250");
  sale(u"800");
  // One of the two stored records carries the flag that marks it as failed. The forced close is
  // therefore expected to report a failed count of 1 and a failed total of 300, leaving the 400
  // out.
  library.seedSaf({{u"300", true}, {u"400", false}});
  BatchForceBatchCloseRequest request;
  request.timeStamp = "2026-12-17T10:00:00";
  const BatchForceBatchCloseResponse forced = run(&POSLinkPluginBatch::forceBatchClose, request);
  EXPECT_EQ(forced.responseCode, "000000");
  // The two sales add up: 1250 + 800 = 2050.
  EXPECT_EQ(forced.linesMessage, "CREDIT COUNT 2 AMOUNT 2050");
  EXPECT_EQ(forced.timeStamp, "2026-12-17T10:00:00");
  ASSERT_TRUE(forced.hostInformation);
  EXPECT_EQ(forced.hostInformation->batchNumber, "1");
  EXPECT_EQ(forced.safFailedCount, "1");
  EXPECT_EQ(forced.safFailedTotal, "300");
  EXPECT_TRUE(library.batch().empty());
  // A second close shows that the forced one really moved on: the count is back at 0 and the batch
  // number has gone from 1 to 2.
  const BatchBatchCloseResponse next = close();
  ASSERT_TRUE(next.totalCount && next.hostInformation);
  EXPECT_EQ(next.totalCount->creditCount, "0");
  EXPECT_EQ(next.hostInformation->batchNumber, "2");
}

TEST_F(SimulatedBatch, AClearedBatchClosesWithNothing) {
  sale(u"1250");
  const BatchBatchClearResponse cleared = run(&POSLinkPluginBatch::batchClear, BatchBatchClearRequest());
  EXPECT_EQ(cleared.responseCode, "000000");
  EXPECT_FALSE(cleared.torInformation.has_value());
  const BatchBatchCloseResponse closed = close();
  ASSERT_TRUE(closed.totalAmount && closed.totalCount && closed.hostInformation);
  EXPECT_EQ(closed.totalAmount->creditAmount, "0");
  EXPECT_EQ(closed.totalCount->creditCount, "0");
  // Clearing settles nothing: the batch that closes is still the first.
  EXPECT_EQ(closed.hostInformation->batchNumber, "1");
}

TEST_F(SimulatedBatch, ATransactionIsDeletedByAnyOfItsNumbers) {
  struct Case {
    const char* name;
    // Fills in the one field the case is about. The second sale's reference is passed in because
    // it is known only after that sale has run.
    std::function<void(BatchDeleteTransactionRequest&, const std::u16string& secondReference)> choose;
    bool found;
  };
  // The first three cases each name the second sale in a different way. The last two name a record
  // that does not exist and nothing at all, and both must leave the batch as it was.
  const Case cases[] = {
      {"RecordNumber", [](BatchDeleteTransactionRequest& r, const std::u16string&) { r.recordNumber = "2"; }, true},
      {"EcrReference", [](BatchDeleteTransactionRequest& r, const std::u16string&) { r.ecrReferenceNumber = "E2"; },
       true},
      {"OriginalReference",
       [](BatchDeleteTransactionRequest& r, const std::u16string& ref) { r.originalReferenceNumber = utf8(ref); },
       true},
      {"UnknownRecord", [](BatchDeleteTransactionRequest& r, const std::u16string&) { r.recordNumber = "9"; }, false},
      {"NothingNamed", [](BatchDeleteTransactionRequest&, const std::u16string&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what the previous case left behind, since the size check below expects exactly one
    // or two transactions.
    run(&POSLinkPluginBatch::batchClear, BatchBatchClearRequest());
    sale(u"1000", u"E1");
    const std::u16string second = sale(u"250", u"E2");
    BatchDeleteTransactionRequest request;
    c.choose(request, second);
    const BatchDeleteTransactionResponse deleted = run(&POSLinkPluginBatch::deleteTransaction, request);
    EXPECT_EQ(deleted.responseCode, c.found ? "000000" : "100023");
    EXPECT_EQ(deleted.responseMessage, c.found ? "OK" : "NOT FOUND");
    const auto batch = library.batch();
    ASSERT_EQ(batch.size(), c.found ? 1u : 2u);
    // The 1000 sale has to stay in front in every case, which shows that a successful delete took
    // the 250 sale and not merely one of the two.
    EXPECT_EQ(batch.front().amount, u"1000");
  }
  const BatchBatchCloseResponse closed = close();
  EXPECT_EQ(closed.totalCount->creditCount, "2");  // the last case deleted nothing
}

TEST_F(SimulatedBatch, StoredOfflineTransactionsUploadIntoTheBatch) {
  // Three records of 100, 200 and 300 give the expected count of 3 and amount of 600, first in the
  // upload response and again when the batch is closed.
  library.seedSaf({{u"100"}, {u"200"}, {u"300"}});
  BatchSafUploadRequest request;
  request.safIndicator = BatchSafIndicator::NewStoredTransactionRecords;
  const BatchSafUploadResponse uploaded = run(&POSLinkPluginBatch::safUpload, request);
  EXPECT_EQ(uploaded.safUploadedCount, "3");
  EXPECT_EQ(uploaded.safUploadedAmount, "600");
  EXPECT_EQ(uploaded.safTotalCount, "3");
  EXPECT_EQ(uploaded.safFailedCount, "0");
  // Uploaded records must leave the store, so that they are not held there and in the batch at
  // once.
  EXPECT_TRUE(library.saf().empty());
  const BatchBatchCloseResponse closed = close();
  EXPECT_EQ(closed.totalCount->creditCount, "3");
  EXPECT_EQ(closed.totalAmount->creditAmount, "600");
}

TEST_F(SimulatedBatch, DeletingTheStoredFileTakesTheRecordsTheIndicatorNames) {
  struct Case {
    const char* name;
    // Optional so that a request without an indicator and one that says NotSet are tested apart;
    // both are expected to delete nothing.
    std::optional<BatchSafIndicator> indicator;
    const char* deleted;
    std::size_t left;
  };
  // The store holds two new records and one failed one. New removes 2 and leaves 1, Failed removes
  // 1 and leaves 2, and All removes 3 and leaves 0.
  const Case cases[] = {
      {"New", BatchSafIndicator::NewStoredTransactionRecords, "2", 1},
      {"Failed", BatchSafIndicator::FailedTransactionRecords, "1", 2},
      {"All", BatchSafIndicator::DeleteAllSafRecords, "3", 0},
      {"NotSet", BatchSafIndicator::NotSet, "0", 3},
      {"Absent", std::nullopt, "0", 3},
  };
  for (const Case& c : cases) {
    // The expected numbers rely on seeding replacing the store. If it added to it, the failed
    // record left by the first case would make the second case delete 2 instead of 1.
    library.seedSaf({{u"100"}, {u"200", true}, {u"300"}});
    BatchDeleteSafFileRequest request;
    request.safIndicator = c.indicator;
    EXPECT_EQ(run(&POSLinkPluginBatch::deleteSafFile, request).safDeletedCount, c.deleted) << c.name;
    EXPECT_EQ(library.saf().size(), c.left) << c.name;
  }
}

TEST_F(SimulatedBatch, AHeldMemberWaitsUntilTheTerminalIsCancelled) {
  SimulatedTerminalLibrary::MemberScript hold;
  hold.hold = true;
  library.setMemberScript("batch", "safUpload", hold);
  auto replies = std::make_shared<kestrio::host::testing::Replies<BatchSafUploadResponse>>();
  // Called on the plugin directly, because the test has to act while the answer is still
  // outstanding.
  plugin.safUpload(BatchSafUploadRequest(), replies->callback());
  // Cancelling before the worker has reached the held member would not test the release, so the
  // test first waits for the call to arrive.
  ASSERT_TRUE(library.waitForHeldCalls(1));
  session.currentTerminal()->cancel();
  const auto got = replies->waitFor(1);
  ASSERT_EQ(got.size(), 1u);
  // The released call still answers with an ordinary upload response, whose count is 0.
  EXPECT_EQ(got.front().value().safUploadedCount, "0");
}

}  // namespace
}  // namespace POSLinkBatch
