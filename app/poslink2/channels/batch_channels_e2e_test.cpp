// The module's Batch client → the program's messenger → the bridge's Batch group →
// the simulated terminal, and back: all six commands, as the terminal test console
// sends them.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <functional>

#include "app/poslink2/channels/batch_terminal_test.h"
#include "app/poslink2/channels/group_call_test_support.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkBatch;

using BatchChannelsE2E = testing::BatchTerminalTest;

// Runs the six commands one after another against the same terminal, so the figures expected at
// each step depend on the steps before it.
TEST_F(BatchChannelsE2E, EachCommandReachesTheTerminalAndAnswers) {
  openTerminal();
  sale("500", "A1");
  sale("700", "A2");
  // Two new stored records and a failed one (the `true`): the upload below takes the first two,
  // and the delete of failed records takes the third.
  library.seedSaf({{u"100"}, {u"200"}, {u"300", true}});

  // Only the ECR reference is set, so it alone picks the transaction: the 500 sale goes and the
  // 700 one stays.
  BatchDeleteTransactionRequest byEcr;
  byEcr.ecrReferenceNumber = "A1";
  const auto deleted = QCoro::waitFor(batch.deleteTransaction(byEcr));
  ASSERT_TRUE(deleted.ok());
  EXPECT_EQ(deleted.value().responseCode, "000000");
  EXPECT_FALSE(deleted.value().torInformation.has_value());

  // The uploaded records join the open batch, adding 100 + 200 to the 700 already there.
  BatchSafUploadRequest upload;
  upload.safIndicator = BatchSafIndicator::NewStoredTransactionRecords;
  const auto uploaded = QCoro::waitFor(batch.safUpload(upload));
  ASSERT_TRUE(uploaded.ok());
  EXPECT_EQ(uploaded.value().safUploadedCount, "2");

  BatchDeleteSafFileRequest deleteFailed;
  deleteFailed.safIndicator = BatchSafIndicator::FailedTransactionRecords;
  const auto dropped = QCoro::waitFor(batch.deleteSafFile(deleteFailed));
  ASSERT_TRUE(dropped.ok());
  EXPECT_EQ(dropped.value().safDeletedCount, "1");

  BatchForceBatchCloseRequest force;
  force.timeStamp = "2026-12-17T11:00:00";
  const auto forced = QCoro::waitFor(batch.forceBatchClose(force));
  ASSERT_TRUE(forced.ok());
  // The 7.00 sale and the two uploads; the deleted sale is gone.
  EXPECT_EQ(forced.value().linesMessage, "CREDIT COUNT 3 AMOUNT 1000");
  EXPECT_EQ(forced.value().timeStamp, "2026-12-17T11:00:00");

  // A new sale gives the clear something to remove; without it, a zero count at the close would
  // prove nothing.
  sale("900", "A3");
  BatchBatchClearRequest clear;
  clear.edcType = BatchEdcType::All;
  ASSERT_TRUE(QCoro::waitFor(batch.batchClear(clear)).ok());
  const auto closed = QCoro::waitFor(batch.batchClose(BatchBatchCloseRequest()));
  ASSERT_TRUE(closed.ok());
  // Both parts are optional and must be present before the lines below dereference them.
  ASSERT_TRUE(closed.value().totalCount && closed.value().hostInformation);
  EXPECT_EQ(closed.value().totalCount->creditCount, "0");
  // The forced close ended the first batch, so this close reports the second.
  EXPECT_EQ(closed.value().hostInformation->batchNumber, "2");

  // The credit sales do not show up in this list, only the batch commands in the order they were
  // sent.
  std::vector<std::string> members;
  for (const auto& call : library.groupCalls()) members.push_back(call.member);
  EXPECT_EQ(members, (std::vector<std::string>{"deleteTransaction", "safUpload", "deleteSafFile", "forceBatchClose",
                                               "batchClear", "batchClose"}));
}

using testing::Sent;
using testing::sent;

// Each command of the six, sent with an empty request.

const std::vector<std::pair<const char*, std::function<Sent(POSLinkBatchApi&)>>>& everyCommand() {
  // Built once and returned by reference. Each lambda waits for its own call and sent() brings the
  // reply to one type, so the tests below can loop over commands whose response types differ.
  static const std::vector<std::pair<const char*, std::function<Sent(POSLinkBatchApi&)>>> commands = {
      {"batchClear", [](POSLinkBatchApi& b) { return sent(QCoro::waitFor(b.batchClear({}))); }},
      {"forceBatchClose", [](POSLinkBatchApi& b) { return sent(QCoro::waitFor(b.forceBatchClose({}))); }},
      {"batchClose", [](POSLinkBatchApi& b) { return sent(QCoro::waitFor(b.batchClose({}))); }},
      {"deleteTransaction", [](POSLinkBatchApi& b) { return sent(QCoro::waitFor(b.deleteTransaction({}))); }},
      {"safUpload", [](POSLinkBatchApi& b) { return sent(QCoro::waitFor(b.safUpload({}))); }},
      {"deleteSafFile", [](POSLinkBatchApi& b) { return sent(QCoro::waitFor(b.deleteSafFile({}))); }},
  };
  return commands;
}

// The channels are served, but openTerminal() is not called. Each command still gets a successful
// reply, which carries the text as its message, and no call reaches the library.
TEST_F(BatchChannelsE2E, WithoutAHandshakeEveryCommandIsAnsweredWithTheNoTerminalText) {
  for (const auto& [name, send] : everyCommand()) {
    const Sent s = send(batch);
    ASSERT_TRUE(s.message.ok()) << name;
    EXPECT_EQ(s.message.value(), "No terminal is open; shake hands first.") << name;
    EXPECT_TRUE(s.onlyMessage) << name;
  }
  EXPECT_TRUE(library.groupCalls().empty());
}

TEST_F(BatchChannelsE2E, WithoutTheProgramsHandlersEveryCommandFailsWithChannelError) {
  // Passing null takes away the handlers that SetUp() registered. The calls still complete, with
  // the client's own channel error in place of a reply.
  POSLinkBatch::POSLinkBatchApi::SetUpChannels(messenger, nullptr);
  for (const auto& [name, send] : everyCommand()) {
    const Sent s = send(batch);
    ASSERT_FALSE(s.message.ok()) << name;
    EXPECT_EQ(s.message.error().code, kChannelErrorCode) << name;
    EXPECT_EQ(s.message.error().message, kChannelErrorMessage) << name;
  }
}

}  // namespace
}  // namespace kestrio::poslink
