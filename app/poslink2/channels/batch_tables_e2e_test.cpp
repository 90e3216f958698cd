// The Batch field tables end to end, as the terminal test console runs them: a
// command's tables from the dispatchers, the request formed from the request table,
// sent through the module's Batch client to the simulated terminal, and the reply
// filled into the response table.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <functional>

#include "app/poslink2/channels/batch_terminal_test.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "poslink/batch_field_tables.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkBatch;

// Adds the round trip through the tables to the fixture. run() serves any command, given its name,
// the function that forms the request, the client method and the function that fills the response;
// batchClose() is the call several tests share.
class BatchTablesE2E : public testing::BatchTerminalTest {
 protected:
  // The command's tables, the command in the request's menu, the request edited,
  // formed, sent and its reply filled in; the filled response table.
  template <typename Request, typename Response>
  Table run(const char* command, Request (*form)(const Table&),
            QCoro::Task<ChannelResult<Response>> (POSLinkBatchApi::*call)(Request),
            std::function<void(Entry&)> (*fill)(Response), const std::function<void(Table&)>& edit = {}) {
    // The same text, such as "BatchCommand.BatchCloseRequest", picks both tables. The name must be
    // one that both dispatchers know, since their results are dereferenced at once.
    const std::string text = std::string("BatchCommand.") + command;
    Table request = *BatchReqData::queryDataByString(text);
    Table response = *BatchRspData::queryDataByString(text);
    const codec::EnumerationInfo* commands = groupTables(Command::BATCH).commands;
    // The menu holds an EnumValue, which is the command's position in the list and not its text.
    // The first entry of the request table is taken to be that menu, and a name that is not in the
    // list leaves it as it was.
    for (std::size_t i = 0; i < commands->count; ++i) {
      if (std::string(commands->values[i]) == command)
        request.front()->set("kValue", EnumValue{commands, static_cast<std::int32_t>(i)});
    }
    // Edits come after the menu choice and before forming, so what they set is what gets sent.
    if (edit) edit(request);
    const auto reply = QCoro::waitFor((batch.*call)(form(request)));
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // After a failed call the response table comes back unfilled.
    EXPECT_TRUE(reply.ok()) << command;
    if (reply.ok()) fillTable(response, fill(reply.value()), command);
    return response;
  }
  Table batchClose() {
    return run("BatchCloseRequest", &BatchReqData::formBatchCloseRequest, &POSLinkBatchApi::batchClose,
               &BatchRspData::parseRspBatchBatchCloseResponse);
  }
};

// The kValue of the response entry at `path`.
FieldValue at(const Table& table, const char* prefix, const char* path) {
  // The entries of one response share a prefix: kClose with "responseCode" looks up
  // "Batch_Response_BatchCloseResponse-responseCode".
  const EntryPtr e = findEntry(table, std::string(prefix) + path);
  // A missing entry fails the test here and then yields a null value, so a caller that expects
  // null cannot pass by a misspelt path.
  EXPECT_NE(e, nullptr) << path;
  return e ? (*e)["kValue"] : FieldValue();
}

constexpr const char* kClose = "Batch_Response_BatchCloseResponse-";

TEST_F(BatchTablesE2E, TwoSalesThenBatchCloseShowTheirTotals) {
  openTerminal();
  sale("500", "A1");
  sale("700", "A2");
  const Table closed = batchClose();
  EXPECT_EQ(at(closed, kClose, "responseCode"), FieldValue("000000"));
  EXPECT_EQ(at(closed, kClose, "totalCount_creditCount"), FieldValue("2"));
  // The two sales, 500 + 700, in cents.
  EXPECT_EQ(at(closed, kClose, "totalAmount_creditAmount"), FieldValue("1200"));
  EXPECT_EQ(at(closed, kClose, "totalAmount_ebtAmount"), FieldValue(""));  // the terminal leaves it empty
  EXPECT_TRUE(at(closed, kClose, "torInformation_reversalStatus").isNull());
  // This entry keeps its rows as a list under "data" and not as a kValue, so at() cannot read it.
  EXPECT_TRUE(findEntry(closed, std::string(kClose) + "merchantTotals")->operator[]("data").get<FieldList>()->empty());
  // A second close has nothing left to settle.
  const Table again = batchClose();
  EXPECT_EQ(at(again, kClose, "totalCount_creditCount"), FieldValue("0"));
  // The batch number must move on even though the second batch is empty.
  EXPECT_NE(at(again, kClose, "hostInformation_batchNumber"), at(closed, kClose, "hostInformation_batchNumber"));
}

TEST_F(BatchTablesE2E, ForceBatchCloseShowsTheFailedRecordsAndTheTimeStampAsTyped) {
  openTerminal();
  // The first two records are marked failed, and 250 + 150 gives the failed total of 400. The
  // third is neither failed nor settled by the forced close, so its 100 is not in the 300 of the
  // lines message.
  library.seedSaf({{u"250", true}, {u"150", true}, {u"100"}});
  sale("300", "B1");
  constexpr const char* kForce = "Batch_Response_ForceBatchCloseResponse-";
  const Table forced =
      run("ForceBatchCloseRequest", &BatchReqData::formForceBatchCloseRequest, &POSLinkBatchApi::forceBatchClose,
          &BatchRspData::parseRspBatchForceBatchCloseResponse, [](Table& t) {
            // Typed without separators, and it must come back the same, not rewritten into another
            // time format.
            findEntry(t, "Batch_Request_ForceBatchCloseRequest-timeStamp")->set("kValue", "20261217110000");
          });
  EXPECT_EQ(at(forced, kForce, "safFailedCount"), FieldValue("2"));
  EXPECT_EQ(at(forced, kForce, "safFailedTotal"), FieldValue("400"));
  EXPECT_EQ(at(forced, kForce, "failedCount"), FieldValue("0"));
  EXPECT_EQ(at(forced, kForce, "timeStamp"), FieldValue("20261217110000"));
  EXPECT_EQ(at(forced, kForce, "linesMessage"), FieldValue("CREDIT COUNT 1 AMOUNT 300"));
  EXPECT_EQ(at(forced, kForce, "hostInformation_hostResponseCode"), FieldValue("00"));
  EXPECT_TRUE(at(forced, kForce, "hostInformation_additionalResponseData_aci").isNull());
}

TEST_F(BatchTablesE2E, BatchClearThenBatchCloseShowsZeroTotals) {
  openTerminal();
  sale("500", "C1");
  sale("900", "C2");
  // No edit is passed, so apart from the command the request goes out with the values the table
  // starts with.
  const Table cleared = run("BatchClearRequest", &BatchReqData::formBatchClearRequest, &POSLinkBatchApi::batchClear,
                            &BatchRspData::parseRspBatchBatchClearResponse);
  EXPECT_EQ(at(cleared, "Batch_Response_BatchClearResponse-", "responseCode"), FieldValue("000000"));
  // The close is how the test sees that the clear worked; otherwise it would report 500 + 900.
  const Table closed = batchClose();
  EXPECT_EQ(at(closed, kClose, "totalCount_creditCount"), FieldValue("0"));
  EXPECT_EQ(at(closed, kClose, "totalAmount_creditAmount"), FieldValue("0"));
}

TEST_F(BatchTablesE2E, SafUploadOfThreeRecordsAndADeletedSaleLeaveTheBatch) {
  openTerminal();
  library.seedSaf({{u"100"}, {u"200"}, {u"300"}});
  constexpr const char* kUpload = "Batch_Response_SafUploadResponse-";
  const Table uploaded = run("SafUploadRequest", &BatchReqData::formSafUploadRequest, &POSLinkBatchApi::safUpload,
                             &BatchRspData::parseRspBatchSafUploadResponse);
  // The three records, 100 + 200 + 300, are uploaded with safIndicator left as the table has it.
  EXPECT_EQ(at(uploaded, kUpload, "safUploadedCount"), FieldValue("3"));
  EXPECT_EQ(at(uploaded, kUpload, "safUploadedAmount"), FieldValue("600"));
  EXPECT_TRUE(at(uploaded, kUpload, "torInformation_recordType").isNull());

  // Sold and then deleted by its reference D1, so its 700 must not show in the close, which still
  // counts the three uploads.
  sale("700", "D1");
  const Table deleted = run(
      "DeleteTransactionRequest", &BatchReqData::formDeleteTransactionRequest, &POSLinkBatchApi::deleteTransaction,
      &BatchRspData::parseRspBatchDeleteTransactionResponse,
      [](Table& t) { findEntry(t, "Batch_Request_DeleteTransactionRequest-ecrReferenceNumber")->set("kValue", "D1"); });
  EXPECT_EQ(at(deleted, "Batch_Response_DeleteTransactionResponse-", "responseCode"), FieldValue("000000"));
  const Table closed = batchClose();
  EXPECT_EQ(at(closed, kClose, "totalCount_creditCount"), FieldValue("3"));
  EXPECT_EQ(at(closed, kClose, "totalAmount_creditAmount"), FieldValue("600"));
}

TEST_F(BatchTablesE2E, ATextInAMenuIsRefusedBeforeAnythingIsSent) {
  // The terminal is open, so the empty call list at the end comes from the refusal and not from a
  // missing handshake.
  openTerminal();
  Table request = BatchReqData::deleteSafFileData();
  // The entry wants an EnumValue, as run() sets for the command menu. Plain text makes the form
  // function throw while the argument is still being built, before deleteSafFile() is called.
  findEntry(request, "Batch_Request_DeleteSafFileRequest-safIndicator")->set("kValue", "DeleteAllSafRecords");
  EXPECT_THROW(QCoro::waitFor(batch.deleteSafFile(BatchReqData::formDeleteSafFileRequest(request))), FieldTypeError);
  EXPECT_TRUE(library.groupCalls().empty());
}

}  // namespace
}  // namespace kestrio::poslink
