// The program's side of the six Batch channels, with bytes through the messenger.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "host/binary_messenger.h"
#include "host/terminal_bridge/batch/batch_test_support.h"
#include "host/terminal_bridge/core/channel_replies.h"
#include "host/terminal_bridge/test/channel_test_support.h"
#include "host/terminal_bridge/test/codec_round_trip.h"
#include "poslink/batch_samples.h"

namespace POSLinkBatch {
namespace {

using kestrio::codec::Bytes;
using kestrio::codec::List;
using kestrio::codec::Value;
using kestrio::host::testing::emptyRequest;
using kestrio::host::testing::exceptionReply;
using kestrio::host::testing::sendRaw;
using kestrio::host::testing::toQBytes;

// The same instance that SetUpChannels passes to the channels, so the bytes these tests decode
// follow the rules the handlers encoded them with.
const auto& codec() { return POSLinkBatchApi::ChannelCodec(); }

// The six methods in slot order, with the type bytes of their request and response.
using Method = kestrio::host::testing::ChannelMethod;
// The order matters beyond looks: tests pick entries by index (0, 2 and 4), and one compares the
// recorded group calls with this array position by position.
constexpr Method kMethods[] = {
    {"batchClear", 129, 130, 1},        {"forceBatchClose", 137, 138, 1}, {"batchClose", 131, 132, 2},
    {"deleteTransaction", 135, 136, 8}, {"safUpload", 142, 143, 1},       {"deleteSafFile", 133, 134, 1},
};

// Registers the channels on its own messenger before each test but opens no terminal; a test that
// needs one calls openTerminal itself. The messenger belongs to this derived class, so it is
// destroyed before the inherited plugin that its handlers point to.
class BatchChannels : public testing::BatchFixture {
 protected:
  void SetUp() override { POSLinkBatchApi::SetUpChannels(messenger, &plugin); }
  // Gives back the undecoded reply, so a test can tell an empty reply from none at all and can
  // check single bytes.
  std::optional<QByteArray> raw(const Method& m, const Bytes& bytes) {
    return sendRaw(messenger, "Batch", m.name, toQBytes(bytes));
  }
  Value decoded(const std::optional<QByteArray>& reply) { return kestrio::host::testing::decodedReply(codec(), reply); }

  kestrio::host::HostMessenger messenger;
};

TEST_F(BatchChannels, EveryMethodRefusesBadRequestsWithoutReachingTheTerminal) {
  // With a terminal open, the empty call list at the end can only come from the requests being
  // refused, not from a missing terminal.
  openTerminal();
  for (const Method& m : kMethods) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(decoded(raw(m, {12, 1, 0})), exceptionReply("req_arg unexpectedly null."));
    // The second byte is the argument count. Zero gives requestArgument an empty list, and its
    // out_of_range text comes back as the reply.
    EXPECT_EQ(decoded(raw(m, {12, 0})), exceptionReply("invalid vector subscript"));
    // Neither this message nor the empty one below decodes to a list, so requestArgument stops at
    // its kind check before it looks at the argument count.
    EXPECT_EQ(decoded(raw(m, {0})), exceptionReply("bad variant access"));
    EXPECT_EQ(decoded(raw(m, {})), exceptionReply("bad variant access"));
    // A request of another method's class.
    const Method& other = m.request == 129 ? kMethods[2] : kMethods[0];
    // The other method is batchClose for batchClear and batchClear for the remaining five, so the
    // class sent is never the method's own.
    EXPECT_EQ(decoded(raw(m, emptyRequest(other))), exceptionReply("Bad any_cast"));
  }
  EXPECT_TRUE(library.groupCalls().empty());
}

TEST_F(BatchChannels, EveryMethodAnswersWithItsResponseAndIgnoresExtraElements) {
  openTerminal();
  for (const Method& m : kMethods) {
    SCOPED_TRACE(m.name);
    Bytes request = emptyRequest(m, 2);  // two fields past the class's last
    request[1] = 2;                      // and a second argument
    request.push_back(7);                // the text "x"
    request.push_back(1);
    request.push_back('x');
    const auto reply = raw(m, request);
    ASSERT_TRUE(reply);
    // Guards the three index reads below. They expect the shape SuccessReply builds: a list, one
    // element, then the type byte of the response class.
    ASSERT_GE(reply->size(), 3);
    EXPECT_EQ(static_cast<std::uint8_t>((*reply)[0]), 12);
    EXPECT_EQ(static_cast<std::uint8_t>((*reply)[1]), 1);
    EXPECT_EQ(static_cast<std::uint8_t>((*reply)[2]), m.response);
  }
  const auto calls = library.groupCalls();
  ASSERT_EQ(calls.size(), 6u);
  // Calls are compared in the order they were sent, so a channel wired to the wrong member shows
  // up here even if its reply looked right.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(calls[i].member, kMethods[i].name);
}

TEST_F(BatchChannels, WithoutAHostObjectNoChannelHasAHandler) {
  // SetUp has already registered the plugin, so this checks removal of existing handlers and not
  // just a messenger that never had them.
  POSLinkBatchApi::SetUpChannels(messenger, nullptr);
  for (const Method& m : kMethods) {
    EXPECT_FALSE(messenger.hasHandler(QString::fromStdString(kestrio::codec::terminalChannelName("Batch", m.name))))
        << m.name;
    const auto reply = raw(m, emptyRequest(m));
    ASSERT_TRUE(reply) << m.name;
    // The sender still gets a callback, but with no bytes in it, which differs from a reply that
    // carries an encoded error.
    EXPECT_TRUE(reply->isEmpty()) << m.name;
  }
}

TEST_F(BatchChannels, TwoCallsFinishingInReverseOrderEachGetTheirReply) {
  openTerminal();
  sale(u"900");
  kestrio::terminal::SimulatedTerminalLibrary::MemberScript hold;
  hold.hold = true;
  library.setMemberScript("batch", "batchClose", hold);
  std::optional<QByteArray> first, second;
  QEventLoop loop;
  // Ends the loop after ten seconds, so a lost reply fails the assertion below instead of hanging
  // the test.
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  const auto channel = [](const char* method) {
    return QString::fromStdString(kestrio::codec::terminalChannelName("Batch", method));
  };
  messenger.send(channel("batchClose"), toQBytes(emptyRequest(kMethods[2])), [&](const QByteArray& b) {
    first = b;
    // Only this callback quits the loop, and only once the later call has been answered, which is
    // the order the test sets up.
    if (second) loop.quit();
  });
  // The close must be sitting in the terminal before the upload is sent; otherwise the two calls
  // could finish in either order.
  ASSERT_TRUE(library.waitForHeldCalls(1));
  messenger.send(channel("safUpload"), toQBytes(emptyRequest(kMethods[4])), [&](const QByteArray& b) {
    second = b;
    // The later call is answered first; then the held one is let go.
    session.currentTerminal()->cancel();
  });
  loop.exec();
  ASSERT_TRUE(first && second);
  const Value closed = decoded(first);
  const Value uploaded = decoded(second);
  ASSERT_TRUE(closed.is<List>() && uploaded.is<List>());
  const auto& close = closed.as<List>().at(0).record<BatchBatchCloseResponse>();
  ASSERT_TRUE(close.totalAmount);
  EXPECT_EQ(close.totalAmount->creditAmount, "900");
  EXPECT_EQ(uploaded.as<List>().at(0).record<BatchSafUploadResponse>().safUploadedCount, "0");
}

// Needs no fixture, because the codec is exercised directly without a session or a messenger.
TEST(BatchCodec, EveryClassCrossesBothWaysSetAbsentAndEmpty) {
  kestrio::host::testing::expectEveryClassCrossesBothWays(codec(), "Batch", samples::everyClass(3),
                                                          samples::everyClassEmpty(), 22u);
}

}  // namespace
}  // namespace POSLinkBatch
