// The program's side of the eight Report channels, with bytes through the messenger:
// the argument checks, requests of another class, an undecodable request, calls
// that cross, and every class both ways.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include "host/binary_messenger.h"
#include "host/terminal_bridge/core/channel_replies.h"
#include "host/terminal_bridge/report/report_test_support.h"
#include "host/terminal_bridge/test/channel_test_support.h"
#include "host/terminal_bridge/test/codec_round_trip.h"
#include "poslink/report_samples.h"

namespace POSLinkReport {
namespace {

using kestrio::codec::Bytes;
using kestrio::codec::List;
using kestrio::codec::Value;
using kestrio::host::testing::call;
using kestrio::host::testing::sendRaw;
using kestrio::host::testing::toQBytes;

const auto& codec() { return POSLinkReportApi::ChannelCodec(); }

using kestrio::host::testing::emptyRequest;
using kestrio::host::testing::exceptionReply;

// The eight methods in slot order, with the type bytes of their request and response.
using Method = kestrio::host::testing::ChannelMethod;
constexpr Method kMethods[] = {
    {"hostReport", 154, 155, 1},        {"historyReport", 149, 150, 1},       {"safSummaryReport", 168, 169, 1},
    {"localFailedReport", 159, 160, 1}, {"localDetailReport", 157, 158, 11},  {"hostDetailReport", 151, 152, 6},
    {"localTotalReport", 161, 162, 2},  {"getBatchHistoryList", 146, 147, 1},
};

class ReportChannels : public testing::ReportFixture {
 protected:
  void SetUp() override { POSLinkReportApi::SetUpChannels(messenger, &plugin); }
  std::optional<QByteArray> raw(const char* method, const Bytes& bytes) {
    return sendRaw(messenger, "Report", method, toQBytes(bytes));
  }
  Value decoded(const std::optional<QByteArray>& reply) { return kestrio::host::testing::decodedReply(codec(), reply); }

  kestrio::host::HostMessenger messenger;
};

TEST_F(ReportChannels, EveryMethodAnswersItsOwnRequestWithItsResponse) {
  openTerminal();
  for (const Method& m : kMethods) {
    const auto reply = raw(m.name, emptyRequest(m));
    ASSERT_TRUE(reply && reply->size() >= 3) << m.name;
    EXPECT_EQ(static_cast<std::uint8_t>((*reply)[2]), m.response) << m.name;
  }
  const auto calls = library.groupCalls();
  ASSERT_EQ(calls.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(calls[i].member, kMethods[i].name);
}

TEST_F(ReportChannels, BadRequestsAreRefusedWithoutReachingTheTerminal) {
  openTerminal();
  EXPECT_EQ(decoded(raw("localTotalReport", {12, 1, 0})), exceptionReply("req_arg unexpectedly null."));
  // Another method's request (a host report on history, a host detail report on the
  // local detail channel) is a message of another class.
  struct Wrong {
    const char* method;
    std::uint8_t typeByte;
    std::size_t fields;
  };
  const Wrong wrong[] = {{"historyReport", 154, 1}, {"localDetailReport", 151, 6}};
  for (const Wrong& w : wrong)
    EXPECT_EQ(decoded(raw(w.method, emptyRequest(w.typeByte, w.fields))), exceptionReply("Bad any_cast")) << w.method;
  // An undecodable request (a text where the field list belongs, an index past
  // its enumeration) is answered with an error, not left without a reply.
  const Bytes undecodable[] = {{12, 1, 161, 7, 1, 'x'}, {12, 1, 168, 12, 1, 3, 9, 0, 0, 0}};
  for (const Bytes& bytes : undecodable) {
    const Value reply = decoded(raw("localTotalReport", bytes));
    ASSERT_TRUE(reply.is<List>());
    ASSERT_EQ(reply.as<List>().size(), 3u);
    EXPECT_EQ(reply.as<List>()[1], Value("Error"));
    EXPECT_EQ(reply.as<List>()[2], Value());
  }
  EXPECT_TRUE(library.groupCalls().empty());
}

TEST_F(ReportChannels, TwoHostReportsFinishingInReverseOrderEachGetTheirReply) {
  openTerminal();
  kestrio::terminal::SimulatedTerminalLibrary::MemberScript hold;
  hold.hold = true;
  hold.properties = {{"reportType", kestrio::terminal::ComText(u"FIRST")}};
  library.setMemberScript("report", "hostReport", hold);
  const QString channel = QString::fromStdString(kestrio::codec::terminalChannelName("Report", "hostReport"));
  std::optional<QByteArray> first, second;
  QEventLoop loop;
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  messenger.send(channel, toQBytes(emptyRequest(154, 1)), [&](const QByteArray& b) {
    first = b;
    if (second) loop.quit();
  });
  ASSERT_TRUE(library.waitForHeldCalls(1));
  kestrio::terminal::SimulatedTerminalLibrary::MemberScript quick;
  quick.properties = {{"reportType", kestrio::terminal::ComText(u"SECOND")}};
  library.setMemberScript("report", "hostReport", quick);
  messenger.send(channel, toQBytes(emptyRequest(154, 1)), [&](const QByteArray& b) {
    second = b;
    session.currentTerminal()->cancel();  // lets the held call go
  });
  loop.exec();
  ASSERT_TRUE(first && second);
  const Value held = decoded(first), later = decoded(second);
  ASSERT_TRUE(held.is<List>() && later.is<List>());
  EXPECT_EQ(held.as<List>().at(0).record<ReportHostReportResponse>().reportType, "FIRST");
  EXPECT_EQ(later.as<List>().at(0).record<ReportHostReportResponse>().reportType, "SECOND");
}

TEST(ReportCodec, EveryClassCrossesBothWaysSetAndAbsent) {
  kestrio::host::HostMessenger messenger;
  kestrio::host::setChannelHandler(messenger, "Report", "echo", codec(),
                                   [](const Value& request, kestrio::host::ChannelReply reply) {
                                     reply(kestrio::host::SuccessReply(kestrio::host::requestArgument(request)));
                                   });
  const auto& client = POSLinkReportApiCodecSerializer::instance();
  for (const kestrio::codec::RecordPtr& record : samples::everyClass(5)) {
    const Value sent(record);
    // The module's codec writes, the program's reads and answers, the module's reads.
    const auto reply = sendRaw(messenger, "Report", "echo", toQBytes(client.encodeMessage(Value(List{sent}))));
    ASSERT_TRUE(reply) << record->className();
    EXPECT_EQ(client.decodeMessage(reinterpret_cast<const std::uint8_t*>(reply->constData()),
                                   static_cast<std::size_t>(reply->size())),
              Value(List{sent}))
        << record->className();
    const Bytes bytes = client.encodeMessage(sent);
    Bytes nulls{bytes[0], 12, bytes[2]};
    nulls.resize(3 + bytes[2], 0);
    const Value absent = client.decodeMessage(nulls);
    EXPECT_EQ(call(messenger, codec(), "Report", "echo", Value(List{absent})), Value(List{absent}))
        << record->className();
  }
}

TEST(ReportCodec, EveryClassCrossesTheProgramsChannelSetAbsentAndEmpty) {
  kestrio::host::testing::expectEveryClassCrossesBothWays(codec(), "Report", samples::everyClass(3),
                                                          samples::everyClassEmpty(), 46u);
}

}  // namespace
}  // namespace POSLinkReport
