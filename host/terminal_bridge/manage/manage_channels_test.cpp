// The program's side of the 23 Manage channels, with bytes through the messenger.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "host/binary_messenger.h"
#include "host/terminal_bridge/core/channel_replies.h"
#include "host/terminal_bridge/manage/manage_test_support.h"
#include "host/terminal_bridge/test/channel_test_support.h"
#include "host/terminal_bridge/test/codec_round_trip.h"
#include "poslink/manage_samples.h"

namespace POSLinkManage {
namespace {

using kestrio::codec::Bytes;
using kestrio::codec::List;
using kestrio::codec::Value;
using kestrio::host::testing::emptyRequest;
using kestrio::host::testing::exceptionReply;
using kestrio::host::testing::sendRaw;
using kestrio::host::testing::toQBytes;

// Both the raw channel tests and the codec test below go through this one codec, so they check the
// same encoding the channels are set up with.
const auto& codec() { return POSLinkManageApi::ChannelCodec(); }

// The 23 methods in slot order, with the type bytes of their request and response.
using Method = kestrio::host::testing::ChannelMethod;
// Positions 7 (init) and 21 (reboot) are picked by index in the refusal test below, so inserting
// or moving a row means adjusting those two indexes.
constexpr Method kMethods[] = {
    {"deleteImage", 136, 137, 1},
    {"uploadLogs", 183, 184, 1},
    {"doSignature", 138, 139, 5},
    {"vasPushData", 185, 186, 2},
    {"configurePin", 134, 135, 1},
    {"tokenAdministrative", 177, 178, 5},
    {"printBatchReport", 159, 160, 2},
    {"init", 151, 152, 1},
    {"setGoogleSmartTapParameters", 171, 172, 2},
    {"checkFile", 130, 131, 1},
    {"clearCardBuffer", 132, 133, 1},
    {"setSafParameters", 173, 174, 10},
    {"setApplePayVasParameters", 169, 170, 2},
    {"getSafParameters", 140, 141, 1},
    {"getSignature", 142, 143, 1},
    {"resetScreen", 165, 166, 1},
    {"getVariable", 144, 145, 7},
    {"reprint", 163, 164, 6},
    {"updateResourceFile", 181, 182, 3},
    {"inputAccount", 153, 154, 13},
    {"updatePaymentParameters", 179, 180, 1},
    {"reboot", 161, 162, 1},
    {"setVariable", 175, 176, 12},
};

// Inside POSLinkManage the plain name testing finds this group's own namespace, which is why the
// shared helpers are written out as kestrio::host::testing.
class ManageChannels : public testing::ManageFixture {
 protected:
  // Only the handlers are registered here; a test that needs a session calls openTerminal itself.
  // The messenger belongs to this derived class, so it is destroyed before the plugin its handlers
  // point to, which lives in the base.
  void SetUp() override { POSLinkManageApi::SetUpChannels(messenger, &plugin); }
  Value decoded(const std::optional<QByteArray>& reply) { return kestrio::host::testing::decodedReply(codec(), reply); }
  Value raw(const Method& m, const Bytes& bytes) {
    return decoded(sendRaw(messenger, "Manage", m.name, toQBytes(bytes)));
  }

  kestrio::host::HostMessenger messenger;
};

// The first three payloads stand for a null argument, an empty argument list and a message that is
// no list at all; each must come back as an error reply with its own text.
TEST_F(ManageChannels, EveryMethodRefusesBadRequestsWithoutReachingTheTerminal) {
  openTerminal();
  // Requests are foreign when their type byte differs: every row is sent init's request (151),
  // except init itself, which is sent reboot's (161).
  const Method& init = kMethods[7];
  for (const Method& m : kMethods) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(raw(m, {12, 1, 0}), exceptionReply("req_arg unexpectedly null."));
    EXPECT_EQ(raw(m, {12, 0}), exceptionReply("invalid vector subscript"));
    EXPECT_EQ(raw(m, {0}), exceptionReply("bad variant access"));
    // Another method's request: refused as another class, never handed on.
    const Method& other = m.request == init.request ? kMethods[21] : init;
    EXPECT_EQ(raw(m, emptyRequest(other)), exceptionReply("Bad any_cast"));
  }
  // Checked once after the loop, this covers all 23 x 4 = 92 refused requests.
  EXPECT_TRUE(library.groupCalls().empty());
}

TEST_F(ManageChannels, EveryMethodAnswersWithItsResponseClass) {
  openTerminal();
  for (const Method& m : kMethods) {
    const Value reply = raw(m, emptyRequest(m));
    ASSERT_TRUE(reply.is<List>()) << m.name;
    ASSERT_EQ(reply.as<List>().size(), 1u) << m.name;
    // Encoding the decoded object again puts its class's type byte first, so for init the first
    // byte must be 152.
    const Bytes bytes = codec().encodeMessage(reply.as<List>()[0]);
    EXPECT_EQ(bytes[0], m.response) << m.name;
  }
  // Equal counts and names in the table's order show that each request reached the library exactly
  // once.
  const auto calls = library.groupCalls();
  ASSERT_EQ(calls.size(), std::size(kMethods));
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].member, kMethods[i].name);
}

TEST_F(ManageChannels, TwoVariableReadsAtOnceEachGetTheirOwnReply) {
  openTerminal();
  ManageSetVariableRequest set;
  set.edcType = ManageEdcType::Credit;
  set.variableName1 = "tipMode";
  set.variableValue1 = "1";
  set.variableName2 = "receiptHeader";
  set.variableValue2 = "Kestrio Diner";
  ASSERT_EQ(run(&POSLinkPluginManage::setVariable, set).responseCode, "000000");

  // The two requests share class, channel and card type and differ only in the variable name, so a
  // swapped reply shows up in the value.
  const auto ask = [](const char* name) {
    ManageGetVariableRequest get;
    get.edcType = ManageEdcType::Credit;
    get.variableName1 = name;
    return toQBytes(POSLinkManageApi::ChannelCodec().encodeMessage(
        Value(List{Value(std::make_shared<ManageGetVariableRequest>(get))})));
  };
  const QString channel = QString::fromStdString(kestrio::codec::terminalChannelName("Manage", "getVariable"));
  std::optional<QByteArray> first, second;
  QEventLoop loop;
  // The timer bounds the wait at ten seconds: if a reply never comes, the loop ends and the
  // assertion below fails instead of the test hanging.
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  messenger.send(channel, ask("tipMode"), [&](const QByteArray& b) {
    first = b;
    // Whichever reply comes second ends the loop, so the order of arrival does not matter.
    if (second) loop.quit();
  });
  messenger.send(channel, ask("receiptHeader"), [&](const QByteArray& b) {
    second = b;
    if (first) loop.quit();
  });
  // A quit before exec has no effect in Qt, so if both replies came during send, entering the loop
  // would wait for the timer.
  if (!first || !second) loop.exec();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(decoded(first).as<List>().at(0).record<ManageGetVariableResponse>().variableValue1, "1");
  EXPECT_EQ(decoded(second).as<List>().at(0).record<ManageGetVariableResponse>().variableValue1, "Kestrio Diner");
}

TEST(ManageCodec, EveryClassCrossesBothWaysSetAbsentAndEmpty) {
  kestrio::host::testing::expectEveryClassCrossesBothWays(codec(), "Manage", samples::everyClass(5),
                                                          samples::everyClassEmpty(), 59u);
}

}  // namespace
}  // namespace POSLinkManage
