/*
 * Checks the messenger's reply rules (one reply per call, delivery on the UI thread, none after
 * shutdown) and the order in which the terminal groups bind their channels. Where a reply comes
 * from a worker thread, the test joins the thread and then runs the event loop by hand, because
 * such replies are queued to the UI thread. The group tests need no real messenger: a recorder
 * notes the channel names, which are compared with a list written out in full.
 */
#include "host/binary_messenger.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <thread>

#include "host/terminal_bridge/terminal_groups.h"

namespace kestrio::host {
namespace {

// Runs the event loop until done() holds or the time is up. A timeout is not reported, so the
// caller's own expectations have to catch it.
void pumpUntil(const std::function<bool()>& done, int ms = 2000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(HostMessenger, OneReplyPerCallEvenWhenTheHandlerRepliesTwice) {
  HostMessenger m;
  m.setMessageHandler("echo", [](const QByteArray& msg, BinaryReply reply) {
    reply(msg + "!");
    reply("second");
  });
  QList<QByteArray> replies;
  ::testing::internal::CaptureStderr();
  // The handler runs inside send, so both replies, and the error line for the second, fall between
  // the start and end of the capture.
  m.send("echo", "hi", [&](const QByteArray& r) { replies << r; });
  const std::string err = ::testing::internal::GetCapturedStderr();
  pumpUntil([&] { return !replies.isEmpty(); }, 100);
  EXPECT_EQ(replies, QList<QByteArray>({"hi!"}));
  EXPECT_EQ(err, "Error: Response can be set only once. Ignoring duplicate response.\n");
}

TEST(HostMessenger, ASingleReplyPrintsNothing) {
  HostMessenger m;
  m.setMessageHandler("echo", [](const QByteArray& msg, BinaryReply reply) { reply(msg); });
  QByteArray got;
  ::testing::internal::CaptureStderr();
  m.send("echo", "hi", [&](const QByteArray& r) { got = r; });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(got, "hi");
}

TEST(HostMessenger, ASecondReplyFromAnotherThreadIsRefusedToo) {
  HostMessenger m;
  BinaryReply kept;
  // Keeping a copy of the reply lets the test answer after send has returned.
  m.setMessageHandler("late", [&](const QByteArray&, BinaryReply reply) { kept = reply; });
  QList<QByteArray> replies;
  m.send("late", "x", [&](const QByteArray& r) { replies << r; });
  ASSERT_TRUE(kept);
  ::testing::internal::CaptureStderr();
  // One thread makes both calls, so "first" is sure to win. The duplicate is refused on the
  // calling thread, so after the join its error line is already written.
  std::thread([kept] {
    kept("first");
    kept("second");
  }).join();
  const std::string err = ::testing::internal::GetCapturedStderr();
  pumpUntil([&] { return !replies.isEmpty(); });
  // One more round of events gives a wrongly accepted second reply the chance to arrive and fail
  // the comparison.
  QCoreApplication::processEvents();
  EXPECT_EQ(replies, QList<QByteArray>({"first"}));
  EXPECT_EQ(err, "Error: Response can be set only once. Ignoring duplicate response.\n");
}

TEST(HostMessenger, UnknownChannelAnswersWithNoReply) {
  HostMessenger m;
  QList<QByteArray> replies;
  m.send("nobody.home", "x", [&](const QByteArray& r) { replies << r; });
  // No waiting is needed: with no handler for the channel, send delivers the empty reply itself
  // before it returns.
  ASSERT_EQ(replies.size(), 1);
  EXPECT_TRUE(replies.first().isEmpty());
}

TEST(HostMessenger, ReplyFromWorkerThreadArrivesOnUiThread) {
  HostMessenger m;
  std::thread worker;
  m.setMessageHandler("work", [&](const QByteArray& msg, BinaryReply reply) {
    worker = std::thread([msg, reply] { reply(msg.toUpper()); });
  });
  QByteArray got;
  bool onUiThread = false;
  m.send("work", "abc", [&](const QByteArray& r) {
    got = r;
    onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
  });
  // The join only ensures that the reply was handed over; the callback runs once pumpUntil
  // processes events.
  worker.join();
  pumpUntil([&] { return !got.isEmpty(); });
  EXPECT_EQ(got, "ABC");
  EXPECT_TRUE(onUiThread);
}

TEST(HostMessenger, ReplyAfterShutdownIsDropped) {
  BinaryReply late;
  int calls = 0;
  {
    auto m = std::make_unique<HostMessenger>();
    m->setMessageHandler("slow", [&](const QByteArray&, BinaryReply reply) { late = reply; });
    m->send("slow", "x", [&](const QByteArray&) { ++calls; });
    // Called explicitly, although the destructor does it too, so that the cleared handlers can be
    // checked while the messenger still exists.
    m->shutdown();
    EXPECT_FALSE(m->hasHandler("slow"));
  }
  ASSERT_TRUE(late);
  // The reply shares ownership of the alive flag, which is false by now, so it returns before
  // posting anything.
  std::thread([late] { late("too late"); }).join();  // the messenger is gone: no crash
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 0);
}

TEST(TerminalGroups, ElevenGroupsInBindingOrder) {
  QStringList names;
  for (const auto& g : terminalGroups()) names << g.name;
  EXPECT_EQ(names, QStringList({"Set", "LogSet", "Batch", "Device", "Form", "Manage", "Payload", "Ped", "Report",
                                "Transaction", "GetReportStatus"}));
}

// Keeps the names of the channels given a handler, in order.
class ChannelNameRecorder final : public BinaryMessenger {
 public:
  // Clearing a handler does not take its name off the list, and a channel bound twice is listed
  // twice.
  void setMessageHandler(const QString& channel, BinaryMessageHandler handler) override {
    if (handler) names << channel;
  }
  bool hasHandler(const QString& channel) const override { return names.contains(channel); }
  void send(const QString&, const QByteArray&, std::function<void(const QByteArray&)> onReply) override { onReply({}); }
  QStringList names;
};

// The channels the program serves, group by group in binding order and, within a
// group, in its host interface's slot order.
TEST(TerminalGroups, EveryGroupsChannelsInTheirOrder) {
  // Order matters here in both levels of the table, so a new channel goes at the place where its
  // group binds it.
  const std::vector<std::pair<const char*, std::vector<const char*>>> groups = {
      {"Set",
       {"setAIDLSetting", "setTCPSetting", "setHttpSetting", "setHttpsSetting", "setSslSetting", "setUsbSetting",
        "setUartSetting", "getUartDevices", "setBTSetting", "cancel", "handshake", "remove"}},
      {"LogSet", {"setLogSetting", "upload"}},
      {"Batch", {"batchClear", "forceBatchClose", "batchClose", "deleteTransaction", "safUpload", "deleteSafFile"}},
      {"Device", {"mifareCard", "cameraScan", "printer", "cardInsertDetection"}},
      {"Form",
       {"showMessageCenter", "inputText", "clearMessage", "showItem", "showMessage", "showDialog", "showTextBox",
        "showDialogForm", "removeCard"}},
      {"Manage",
       {"deleteImage", "uploadLogs", "doSignature", "vasPushData", "configurePin", "tokenAdministrative",
        "printBatchReport", "init", "setGoogleSmartTapParameters", "checkFile", "clearCardBuffer", "setSafParameters",
        "setApplePayVasParameters", "getSafParameters", "getSignature", "resetScreen", "getVariable", "reprint",
        "updateResourceFile", "inputAccount", "updatePaymentParameters", "reboot", "setVariable"}},
      {"Payload", {"payload"}},
      {"Ped", {"customDataEncryption"}},
      {"Report",
       {"hostReport", "historyReport", "safSummaryReport", "localFailedReport", "localDetailReport", "hostDetailReport",
        "localTotalReport", "getBatchHistoryList"}},
      {"Transaction",
       {"doCredit", "doEbt", "doDebit", "doCash", "getCardInformation", "doQrPayment", "doLoyalty", "doGift"}},
      {"GetReportStatus", {"getReportStatus"}},
  };
  QStringList expected;
  for (const auto& [group, methods] : groups) {
    for (const char* method : methods) {
      // "Set" and "cancel" give kestrio.poslink2.POSLinkSetApi.cancel.
      expected << QStringLiteral("kestrio.poslink2.POSLink%1Api.%2").arg(QLatin1String(group), QLatin1String(method));
    }
  }
  ChannelNameRecorder recorder;
  setUpTerminalChannels(recorder);
  // Comparing whole lists makes a missing, extra, repeated or moved channel fail.
  EXPECT_EQ(recorder.names, expected);
}

}  // namespace
}  // namespace kestrio::host
