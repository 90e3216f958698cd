// Reading replies by the channel convention, and calls on channels nobody serves.
#include "app/poslink2/channels/channel_call.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QHash>
#include <functional>

#include "app/poslink2/channels/poslink_small_apis.h"
#include "common/codec/channel_name.h"

namespace kestrio::poslink {
namespace {

using codec::List;
using codec::Map;
using codec::Value;

// Encodes with the base codec, which is enough for replies of plain values; a reply that holds a
// record needs its group's codec.
QByteArray encode(const Value& v) {
  const codec::Bytes b = codec::StandardCodec::instance().encodeMessage(v);
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// One reply and how it must be read. The code is compared only for failures and the result only
// for successes, so each row fills in the one that applies.
struct ListReplyCase {
  const char* name;
  QByteArray reply;
  ResultKind kind;
  ChannelOutcome outcome;
  std::string code;  // failure code, or "" on success
  Value result;      // on success
};

// Covers the shapes a reply can have (no answer, a list of at most one element, an error list of
// two or more) and the errors the client makes itself. Some rows differ only in `kind`: [null]
// fails as Required and completes as Optional.
TEST(ListReply, ThreeShapesAndTheClientsOwnErrors) {
  const Value details(Map{{Value("k"), Value(1)}});
  // The decode failures arise at different points. The map decodes but is not a list, and the
  // unreadable bytes do not decode at all. The list with a null code has the length of an error
  // reply, yet it is not reported as a platform error, because the code has to be a text.
  const ListReplyCase cases[] = {
      {"EmptyIsChannelError", QByteArray(), ResultKind::None, ChannelOutcome::PlatformFailure, "channel-error", {}},
      {"NullIsChannelError", encode(Value()), ResultKind::None, ChannelOutcome::PlatformFailure, "channel-error", {}},
      {"ValueWithoutResultIgnored", encode(Value(List{Value(5)})), ResultKind::None, ChannelOutcome::Ok, "", Value()},
      {"EmptyListWithoutResult", encode(Value(List{})), ResultKind::None, ChannelOutcome::Ok, "", Value()},
      {"RequiredResult", encode(Value(List{Value(true)})), ResultKind::Required, ChannelOutcome::Ok, "", Value(true)},
      {"RequiredNullIsNullError",
       encode(Value(List{Value()})),
       ResultKind::Required,
       ChannelOutcome::PlatformFailure,
       "null-error",
       {}},
      {"RequiredEmptyListIsNullError",
       encode(Value(List{})),
       ResultKind::Required,
       ChannelOutcome::PlatformFailure,
       "null-error",
       {}},
      {"OptionalNullCompletes", encode(Value(List{Value()})), ResultKind::Optional, ChannelOutcome::Ok, "", Value()},
      {"FailureReply",
       encode(Value(List{Value("E1"), Value("bad"), details})),
       ResultKind::Required,
       ChannelOutcome::PlatformFailure,
       "E1",
       {}},
      {"FailureWithoutDetails",
       encode(Value(List{Value("E2"), Value()})),
       ResultKind::None,
       ChannelOutcome::PlatformFailure,
       "E2",
       {}},
      {"NullCodeIsATypeFailure",
       encode(Value(List{Value(), Value("m"), Value()})),
       ResultKind::None,
       ChannelOutcome::DecodeFailure,
       "decode-error",
       {}},
      {"MapIsATypeFailure", encode(Value(Map{})), ResultKind::None, ChannelOutcome::DecodeFailure, "decode-error", {}},
      {"UnreadableBytes", QByteArray("\x05", 1), ResultKind::None, ChannelOutcome::DecodeFailure, "decode-error", {}},
  };
  for (const ListReplyCase& c : cases) {
    const ChannelResult<Value> r = readListReply(codec::StandardCodec::instance(), c.reply, c.kind);
    EXPECT_EQ(r.outcome(), c.outcome) << c.name;
    if (r.ok()) {
      EXPECT_EQ(r.value(), c.result) << c.name;
    } else {
      // A decode failure carries an error code too, so both kinds of failure are checked the same
      // way.
      EXPECT_EQ(r.error().code, c.code) << c.name;
    }
  }
  // The table compares only codes, so the message and details of an error reply and the texts of
  // the client's own errors are checked here. The kind is None, which also shows that an error is
  // reported for a command without a result.
  const auto failure = readListReply(codec::StandardCodec::instance(),
                                     encode(Value(List{Value("E1"), Value("bad"), details})), ResultKind::None);
  EXPECT_EQ(failure.error().message, "bad");
  EXPECT_EQ(failure.error().details, details);
  const auto channel = readListReply(codec::StandardCodec::instance(), QByteArray(), ResultKind::None);
  EXPECT_EQ(channel.error().message, "Unable to establish connection on channel.");
  const auto null = readListReply(codec::StandardCodec::instance(), encode(Value(List{Value()})), ResultKind::Required);
  EXPECT_EQ(null.error().message, "Host platform returned null value for non-null return value.");
}

// One map reply and how it must be read. The result is compared only on success and is 0 in the
// failing rows.
struct MapReplyCase {
  const char* name;
  Value reply;
  ChannelOutcome outcome;
  std::string code;
  std::int64_t result;
};

TEST(ReportStatusReply, ErrorWinsThenResult) {
  const Value error(Map{{Value("code"), Value("Error")}, {Value("message"), Value("x")}, {Value("details"), Value()}});
  // A result of -1 is a success like any other number, and the text "1" is not converted to one.
  // When both entries are present the error is returned and the result 1 is dropped. With neither,
  // the map is readable but holds no result, hence null-error and not a decode failure.
  const MapReplyCase cases[] = {
      {"Result", Value(Map{{Value("result"), Value(9000000)}}), ChannelOutcome::Ok, "", 9000000},
      {"NegativeResult", Value(Map{{Value("result"), Value(-1)}}), ChannelOutcome::Ok, "", -1},
      {"Error", Value(Map{{Value("error"), error}}), ChannelOutcome::PlatformFailure, "Error", 0},
      {"BothEntries", Value(Map{{Value("result"), Value(1)}, {Value("error"), error}}), ChannelOutcome::PlatformFailure,
       "Error", 0},
      {"NullErrorEntryIsIgnored", Value(Map{{Value("error"), Value()}, {Value("result"), Value(2)}}),
       ChannelOutcome::Ok, "", 2},
      {"NeitherEntry", Value(Map{}), ChannelOutcome::PlatformFailure, "null-error", 0},
      {"ResultNotANumber", Value(Map{{Value("result"), Value("1")}}), ChannelOutcome::DecodeFailure, "decode-error", 0},
      {"NotAMap", Value(List{Value(1)}), ChannelOutcome::DecodeFailure, "decode-error", 0},
  };
  for (const MapReplyCase& c : cases) {
    const ChannelResult<std::int64_t> r = readReportStatusReply(encode(c.reply));
    EXPECT_EQ(r.outcome(), c.outcome) << c.name;
    if (r.ok()) {
      EXPECT_EQ(r.value(), c.result) << c.name;
    } else {
      EXPECT_EQ(r.error().code, c.code) << c.name;
    }
  }
  EXPECT_EQ(readReportStatusReply(encode(Value(Map{{Value("error"), error}}))).error().message, "x");
  // No bytes at all is a channel error here too, decided before anything is decoded.
  EXPECT_EQ(readReportStatusReply(QByteArray()).error().code, "channel-error");
}

// A messenger that answers from a table of canned replies, at once.
class CannedMessenger final : public BinaryMessenger {
 public:
  // Handlers are ignored; the table of replies alone decides what a channel answers.
  void setMessageHandler(const QString&, BinaryMessageHandler) override {}
  bool hasHandler(const QString& channel) const override { return replies.contains(channel); }
  void send(const QString& channel, const QByteArray& message,
            std::function<void(const QByteArray&)> onReply) override {
    sent.insert(channel, message);
    // The reply is given inside send(), so these tests take the path on which the calling
    // coroutine goes on without being resumed by the callback. A channel with no entry yields an
    // empty array, which the client reads as a channel error.
    onReply(replies.value(channel));
  }
  QHash<QString, QByteArray> replies;
  // The last message for each channel; a second send on the same channel replaces the first.
  QHash<QString, QByteArray> sent;
};

// Builds the full channel name for an Android method with the shared naming function, so that the
// keys of the table match what the client sends on.
QString android(const char* method) { return QString::fromStdString(codec::terminalChannelName("Android", method)); }

TEST(AndroidClient, NullResultsDifferByMethod) {
  CannedMessenger messenger;
  // The same bytes answer both methods, so the difference in outcome comes from the client:
  // sendRawCommand() accepts a null result, and checkBluetoothEnable() does not.
  const QByteArray nullReply = encode(Value(List{Value()}));
  messenger.replies.insert(android("sendRawCommand"), nullReply);
  messenger.replies.insert(android("checkBluetoothEnable"), nullReply);
  POSLinkAndroidApi api(messenger);

  const auto raw = QCoro::waitFor(api.sendRawCommand("STATUS"));
  ASSERT_TRUE(raw.ok());
  EXPECT_FALSE(raw.value().has_value());
  // The argument travels as a list of one element, ["STATUS"].
  EXPECT_EQ(messenger.sent.value(android("sendRawCommand")), encode(Value(List{Value("STATUS")})));

  const auto enabled = QCoro::waitFor(api.checkBluetoothEnable());
  EXPECT_EQ(enabled.error().code, "null-error");
  // A call without an argument sends an encoded null, not an empty list and not zero bytes.
  EXPECT_EQ(messenger.sent.value(android("checkBluetoothEnable")), encode(Value()));
}

TEST(AndroidClient, DeviceListKeepsAbsentElements) {
  CannedMessenger messenger;
  // The device is a record, so the reply is written with the group's own codec. Two lists are
  // nested: the outer one is the reply and its single element is the list of devices. Writing the
  // device and the null straight into the outer list would make it two elements long, which reads
  // as an error reply.
  const auto& codec = POSLinkAndroid::POSLinkAndroidApiCodecSerializer::instance();
  const codec::Bytes bytes = codec.encodeMessage(
      Value(List{Value(List{Value(std::make_shared<POSLinkAndroid::BluetoothDevice>("A920", "AA:BB")), Value()})}));
  messenger.replies.insert(android("getBluetoothDeviceList"), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                                         static_cast<qsizetype>(bytes.size())));
  // The temporary client lives to the end of this statement, and waitFor() finishes the call
  // within it.
  const auto list = QCoro::waitFor(POSLinkAndroidApi(messenger).getBluetoothDeviceList());
  ASSERT_TRUE(list.ok());
  // The null keeps its place as an empty element and is not dropped, so positions still match the
  // reply.
  ASSERT_EQ(list.value().size(), 2u);
  EXPECT_EQ(list.value()[0]->address, "AA:BB");
  EXPECT_FALSE(list.value()[1].has_value());
}

TEST(AndroidClient, AWrongRecordClassIsADecodeFailure) {
  CannedMessenger messenger;
  // The record is one this codec can write and read back, but it is not the kind of result
  // sendRawCommand() returns. The failure must therefore come out as a decode failure in the
  // result and not as an exception.
  const auto& codec = POSLinkAndroid::POSLinkAndroidApiCodecSerializer::instance();
  const codec::Bytes bytes = codec.encodeMessage(Value(List{Value(std::make_shared<POSLinkAndroid::UsbDevice>())}));
  messenger.replies.insert(android("sendRawCommand"), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                                 static_cast<qsizetype>(bytes.size())));
  EXPECT_EQ(QCoro::waitFor(POSLinkAndroidApi(messenger).sendRawCommand("x")).outcome(), ChannelOutcome::DecodeFailure);
}

// For messages that hold records, written with the codec of the group they belong to.
QByteArray encodeWith(const codec::StandardCodec& codec, const Value& v) {
  const codec::Bytes b = codec.encodeMessage(v);
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// One record command of a client: its channel, codec, a request and a response
// record, and the call through the client, its typed response turned back into a value.
struct RecordClientCase {
  const char* name;
  QString channel;
  // Not owned; the cases below point at the shared instances of the codecs.
  const codec::StandardCodec* codec;
  Value request;
  Value response;
  std::function<ChannelResult<Value>(BinaryMessenger&)> call;
};

// Takes the client, request and response types from the arguments and hides them behind Value and
// std::function, so that commands with unrelated types can sit in one vector and be run by the
// same loop.
template <typename Api, typename Request, typename Response>
RecordClientCase recordCase(const char* name, const char* group, const char* method, const codec::StandardCodec& codec,
                            Request request, Response response,
                            QCoro::Task<ChannelResult<Response>> (Api::*command)(Request)) {
  return RecordClientCase{name,
                          QString::fromStdString(codec::terminalChannelName(group, method)),
                          &codec,
                          Value(std::make_shared<Request>(request)),
                          Value(std::make_shared<Response>(response)),
                          [request, command](BinaryMessenger& messenger) {
                            // The client is made for this one call and outlives it, since
                            // waitFor() returns only when the call is done.
                            Api api(messenger);
                            const ChannelResult<Response> r = QCoro::waitFor((api.*command)(request));
                            if (!r) return ChannelResult<Value>::failureOf(r);
                            // Wrapped as a record again so that it can be compared with the case's
                            // own response, which is held the same way.
                            return ChannelResult<Value>::success(Value(std::make_shared<Response>(r.value())));
                          }};
}

// The loops below run each of these commands. Most fields are given a value, so that one lost or
// swapped on the way shows up in the comparison; the absent field of MifareCard checks that an
// empty optional gets through as well.
std::vector<RecordClientCase> deviceBasedClientCases() {
  using namespace POSLinkDevice;
  // Each case is paired with the codec of its own group, because the test writes the reply and the
  // expected request with it. With another group's codec the bytes would not match what the client
  // reads and sends.
  const auto& device = POSLinkDeviceApiCodecSerializer::instance();
  const auto& ped = POSLinkPed::POSLinkPedApiCodecSerializer::instance();
  const auto& payload = POSLinkPayload::POSLinkPayloadApiCodecSerializer::instance();
  return {
      recordCase("MifareCard", "Device", "mifareCard", device,
                 DeviceMifareCardRequest(DeviceM1CommandType::ReadTheSerialNumber, "4", "FFFFFFFFFFFF",
                                         DevicePasswordType::BType, std::nullopt, "5", "30"),
                 DeviceMifareCardResponse("000000", "OK", "0A0B0C"), &POSLinkDeviceApi::mifareCard),
      recordCase("CameraScan", "Device", "cameraScan", device,
                 DeviceCameraScanRequest(DeviceReaderType::FrontCamera, "60"),
                 DeviceCameraScanResponse("000000", "OK", "https://x.test/q", DeviceBarcodeType::QrCode),
                 &POSLinkDeviceApi::cameraScan),
      recordCase("Printer", "Device", "printer", device, DevicePrinterRequest("2", "Thank you"),
                 DevicePrinterResponse("000000", "OK"), &POSLinkDeviceApi::printer),
      recordCase("CardInsertDetection", "Device", "cardInsertDetection", device, DeviceCardInsertDetectionRequest("7"),
                 DeviceCardInsertDetectionResponse("000000", "OK", DeviceCardInsertStatus::EmvCardInserted),
                 &POSLinkDeviceApi::cardInsertDetection),
      recordCase("PedCustomDataEncryption", "Ped", "customDataEncryption", ped,
                 POSLinkPed::PedCustomDataEncryptionRequest(POSLinkPed::PedCustomDataEncryptionType::DesOrTdes,
                                                            POSLinkPed::PedCustomDataWorkMode::DesOrTdesCbc, "1",
                                                            "00112233", "0000000000000000"),
                 POSLinkPed::PedCustomDataEncryptionResponse("000000", "OK", "A1B2C3D4"),
                 &POSLinkPedApi::customDataEncryption),
      recordCase("Payload", "Payload", "payload", payload, POSLinkPayload::PayloadPayloadRequest("<xml/>"),
                 POSLinkPayload::PayloadPayloadResponse("000000", "OK", "<answer/>"), &POSLinkPayloadApi::payload),
  };
}

TEST(RecordClients, SendTheRequestRecordAndReadTheResponseRecord) {
  for (const RecordClientCase& c : deviceBasedClientCases()) {
    // A fresh messenger for each case, so that replies and sent messages of one command cannot be
    // taken for those of another.
    CannedMessenger messenger;
    messenger.replies.insert(c.channel, encodeWith(*c.codec, Value(List{c.response})));
    const ChannelResult<Value> r = c.call(messenger);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().code;
    EXPECT_EQ(r.value(), c.response) << c.name;
    // Comparing bytes and not records checks the framing too: the request must be the single
    // element of a list, written by the group's codec.
    EXPECT_EQ(messenger.sent.value(c.channel), encodeWith(*c.codec, Value(List{c.request}))) << c.name;
  }
}

// Puts four replies in turn on the same channel: an error list, a null result, none at all, and a
// record of the wrong class. Each has to come out as its own failure, for each of the commands.
TEST(RecordClients, FailureRepliesReachTheCaller) {
  const Value details(Map{{Value("resultCode"), Value("100001")}});
  for (const RecordClientCase& c : deviceBasedClientCases()) {
    CannedMessenger messenger;
    messenger.replies.insert(c.channel, encodeWith(*c.codec, Value(List{Value("E7"), Value("declined"), details})));
    const ChannelResult<Value> failed = c.call(messenger);
    ASSERT_EQ(failed.outcome(), ChannelOutcome::PlatformFailure) << c.name;
    EXPECT_EQ(failed.error().code, "E7") << c.name;
    EXPECT_EQ(failed.error().message, "declined") << c.name;
    EXPECT_EQ(failed.error().details, details) << c.name;

    // The new reply replaces the error list on this channel. These commands require a response
    // record, so [null] is a null-error and not an empty success.
    messenger.replies.insert(c.channel, encodeWith(*c.codec, Value(List{Value()})));
    EXPECT_EQ(c.call(messenger).error().code, "null-error") << c.name;

    // With the entry gone the messenger answers with an empty array, which stands for a channel
    // that nobody serves.
    messenger.replies.remove(c.channel);
    EXPECT_EQ(c.call(messenger).error().code, "channel-error") << c.name;

    // The request's class in the result place is not the declared response.
    messenger.replies.insert(c.channel, encodeWith(*c.codec, Value(List{c.request})));
    // The list itself is well formed and its element is not null, so the reply passes
    // readListReply(); the failure comes from convertResult(), when the record is read as the
    // response type.
    EXPECT_EQ(c.call(messenger).outcome(), ChannelOutcome::DecodeFailure) << c.name;
  }
}

}  // namespace
}  // namespace kestrio::poslink
