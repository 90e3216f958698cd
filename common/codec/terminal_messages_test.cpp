// The records of the Set, LogSet, Device, Ped, Payload and Android groups as bytes.
#include <gtest/gtest.h>

#include "poslink/android_messages.h"
#include "poslink/device_messages.h"
#include "poslink/log_set_messages.h"
#include "poslink/payload_messages.h"
#include "poslink/ped_messages.h"
#include "poslink/set_messages.h"

namespace {

using kestrio::codec::Bytes;
using kestrio::codec::DecodeError;
using kestrio::codec::List;
using kestrio::codec::TypeError;
using kestrio::codec::Value;

struct TypeByteCase {
  const char* className;
  int actual;
  int expected;
};

// The byte is the class's place among its group's sorted names, counted from 128 anew in each
// group. The order is by character code: HttpSetting precedes HttpsSetting because 'S' sorts
// before 's'. Under this rule a class added in the middle moves the bytes of those after it, so
// both sides of a channel must change together.
TEST(TerminalMessages, TypeBytesFollowTheSortedClassNames) {
  const TypeByteCase cases[] = {
      {"BTSetting", POSLinkSet::BTSetting::kTypeByte, 128},
      {"HttpSetting", POSLinkSet::HttpSetting::kTypeByte, 129},
      {"HttpsSetting", POSLinkSet::HttpsSetting::kTypeByte, 130},
      {"SslSetting", POSLinkSet::SslSetting::kTypeByte, 131},
      {"TCPSetting", POSLinkSet::TCPSetting::kTypeByte, 132},
      {"UartSetting", POSLinkSet::UartSetting::kTypeByte, 133},
      {"UsbSetting", POSLinkSet::UsbSetting::kTypeByte, 134},
      {"LogSetting", POSLinkLogSet::LogSetting::kTypeByte, 128},
      {"UploadResult", POSLinkLogSet::UploadResult::kTypeByte, 129},
      {"DeviceCameraScanRequest", POSLinkDevice::DeviceCameraScanRequest::kTypeByte, 128},
      {"DeviceCameraScanResponse", POSLinkDevice::DeviceCameraScanResponse::kTypeByte, 129},
      {"DeviceCardInsertDetectionRequest", POSLinkDevice::DeviceCardInsertDetectionRequest::kTypeByte, 130},
      {"DeviceCardInsertDetectionResponse", POSLinkDevice::DeviceCardInsertDetectionResponse::kTypeByte, 131},
      {"DeviceMifareCardRequest", POSLinkDevice::DeviceMifareCardRequest::kTypeByte, 132},
      {"DeviceMifareCardResponse", POSLinkDevice::DeviceMifareCardResponse::kTypeByte, 133},
      {"DevicePrinterRequest", POSLinkDevice::DevicePrinterRequest::kTypeByte, 134},
      {"DevicePrinterResponse", POSLinkDevice::DevicePrinterResponse::kTypeByte, 135},
      {"PedCustomDataEncryptionRequest", POSLinkPed::PedCustomDataEncryptionRequest::kTypeByte, 128},
      {"PedCustomDataEncryptionResponse", POSLinkPed::PedCustomDataEncryptionResponse::kTypeByte, 129},
      {"PayloadPayloadRequest", POSLinkPayload::PayloadPayloadRequest::kTypeByte, 128},
      {"PayloadPayloadResponse", POSLinkPayload::PayloadPayloadResponse::kTypeByte, 129},
      {"BluetoothDevice", POSLinkAndroid::BluetoothDevice::kTypeByte, 128},
      {"RawResponse", POSLinkAndroid::RawResponse::kTypeByte, 129},
      {"UsbDevice", POSLinkAndroid::UsbDevice::kTypeByte, 130},
  };
  for (const TypeByteCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.className;
}

template <typename Codec>
Bytes encode(const Value& v) {
  return Codec::instance().encodeMessage(v);
}

// The bytes are a list of one, type byte 132, a field list of three, then timeout, ip and port.
// 60000 is 0xEA60, so it is written 60 EA 0 0 after type byte 3. Fields carry no names; their
// order is part of the format.
TEST(TerminalMessages, TcpSettingGoldenBytes) {
  auto tcp = std::make_shared<POSLinkSet::TCPSetting>();
  tcp->timeout = 60000;
  tcp->ip = "10.0.0.5";
  tcp->port = "10009";
  const Bytes expected = {12,  1,   132, 12,  3,   3,   0x60, 0xEA, 0,   0,   7,   8,   '1', '0',
                          '.', '0', '.', '0', '.', '5', 7,    5,    '1', '0', '0', '0', '9'};
  const Value request(List{Value(tcp)});
  const auto& codec = POSLinkSet::POSLinkSetApiCodecSerializer::instance();
  EXPECT_EQ(codec.encodeMessage(request), expected);
  // The decoded record is a new object, so this passes only if records compare by content and not
  // by pointer.
  EXPECT_EQ(codec.decodeMessage(expected), request);
}

// A field without a value still takes its place as one 0 byte. Leaving it out would shift the
// later fields, which are known only by position, and make the list too short to decode.
TEST(TerminalMessages, AbsentFieldsTravelAsNull) {
  const auto& codec = POSLinkSet::POSLinkSetApiCodecSerializer::instance();
  const Bytes http = codec.encodeMessage(Value(std::make_shared<POSLinkSet::HttpSetting>()));
  EXPECT_EQ(http, (Bytes{129, 12, 3, 0, 0, 0}));
  const Bytes https = codec.encodeMessage(Value(std::make_shared<POSLinkSet::HttpsSetting>()));
  EXPECT_EQ(https, (Bytes{130, 12, 3, 0, 0, 0}));
  const auto& device = POSLinkDevice::POSLinkDeviceApiCodecSerializer::instance();
  EXPECT_EQ(device.encodeMessage(Value(std::make_shared<POSLinkDevice::DeviceCardInsertDetectionRequest>())),
            (Bytes{130, 12, 1, 0}));
}

TEST(TerminalMessages, EnumerationsTravelAsTheirIndex) {
  const auto& codec = POSLinkLogSet::POSLinkLogSetApiCodecSerializer::instance();
  auto log = std::make_shared<POSLinkLogSet::LogSetting>();
  log->level = POSLinkLogSet::LogLevel::ERROR;
  // level is the fifth field. ERROR has index 0 and is written 3 0 0 0 0, which keeps it distinct
  // from the single 0 of an absent field.
  EXPECT_EQ(codec.encodeMessage(Value(log)), (Bytes{128, 12, 5, 0, 0, 0, 0, 3, 0, 0, 0, 0}));
  log->level = POSLinkLogSet::LogLevel::DEBUG;
  EXPECT_EQ(codec.encodeMessage(Value(log)), (Bytes{128, 12, 5, 0, 0, 0, 0, 3, 1, 0, 0, 0}));

  auto mifare = std::make_shared<POSLinkDevice::DeviceMifareCardRequest>();
  mifare->m1Command = POSLinkDevice::DeviceM1CommandType::ReadTheSerialNumber;
  // encode() gives the field values before they become bytes, so the index can be checked without
  // a codec.
  EXPECT_EQ(mifare->encode()[0], Value(6));

  const auto& device = POSLinkDevice::POSLinkDeviceApiCodecSerializer::instance();
  // The third field, 3 3 0 0 0, is the int32 3 and must come back as CardInserted.
  const Value insert = device.decodeMessage(Bytes{131, 12, 3, 0, 0, 3, 3, 0, 0, 0});
  EXPECT_EQ(insert.record<POSLinkDevice::DeviceCardInsertDetectionResponse>().cardInsertStatus,
            POSLinkDevice::DeviceCardInsertStatus::CardInserted);
}

// 128 is BTSetting with two fields in the Set group and LogSetting with five in the LogSet group.
// Nothing in the message names the group, so the receiver must use the codec of the channel it
// came from.
TEST(TerminalMessages, ATypeByteMeansTheClassOfItsOwnGroup) {
  const Bytes bytes = {128, 12, 2, 0, 0};
  EXPECT_NO_THROW(
      POSLinkSet::POSLinkSetApiCodecSerializer::instance().decodeMessage(bytes).record<POSLinkSet::BTSetting>());
  // Decoding succeeds, as the check above shows; the TypeError comes from asking the value for
  // another class.
  EXPECT_THROW(
      POSLinkSet::POSLinkSetApiCodecSerializer::instance().decodeMessage(bytes).record<POSLinkSet::TCPSetting>(),
      TypeError);
  const Bytes five = {128, 12, 5, 0, 0, 0, 0, 0};
  EXPECT_NO_THROW(POSLinkLogSet::POSLinkLogSetApiCodecSerializer::instance()
                      .decodeMessage(five)
                      .record<POSLinkLogSet::LogSetting>());
}

// The encoder writes 1 in the 32-bit form, but type byte 4 with eight bytes must be read as well.
// Enumerations are stricter: LevelAs64Bits below is a TypeError.
TEST(TerminalMessages, TimeoutReadsEitherIntegerForm) {
  const auto& codec = POSLinkSet::POSLinkSetApiCodecSerializer::instance();
  const Value narrow = codec.decodeMessage(Bytes{132, 12, 3, 3, 1, 0, 0, 0, 0, 0});
  const Value wide = codec.decodeMessage(Bytes{132, 12, 3, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(narrow.record<POSLinkSet::TCPSetting>().timeout, 1);
  EXPECT_EQ(wide.record<POSLinkSet::TCPSetting>().timeout, 1);
  auto big = std::make_shared<POSLinkSet::TCPSetting>();
  // The low 32 bits are 1, so a cut to int32 would give 1 and not 4294967297.
  big->timeout = (std::int64_t{1} << 32) + 1;
  EXPECT_EQ(codec.decodeMessage(codec.encodeMessage(Value(big))).record<POSLinkSet::TCPSetting>().timeout,
            (std::int64_t{1} << 32) + 1);
}

// Every record of every group, once full and once empty, comes back equal.
template <typename Codec, typename R>
void expectRoundTrip(const R& record) {
  // The caller names Codec, which must be that of the record's own group; R follows from the
  // argument. The full record travels inside a list and the empty one as the whole message, so
  // both positions are covered.
  const Value v(std::make_shared<R>(record));
  const Value back = Codec::instance().decodeMessage(Codec::instance().encodeMessage(Value(List{v})));
  EXPECT_EQ(back.template as<List>().at(0).template record<R>(), record) << R::kClassName;
  EXPECT_EQ(Codec::instance()
                .decodeMessage(Codec::instance().encodeMessage(Value(std::make_shared<R>())))
                .template record<R>(),
            R{})
      << R::kClassName;
}

// The list is written by hand, so a new record class needs its own line. Initializers fill members
// in declaration order: a member added in the middle shifts the values after it, without a compile
// error where the types still fit.
TEST(TerminalMessages, EveryRecordRoundTrips) {
  using SetCodec = POSLinkSet::POSLinkSetApiCodecSerializer;
  expectRoundTrip<SetCodec>(POSLinkSet::BTSetting{5000, "00:11:22:33:44:55"});
  expectRoundTrip<SetCodec>(POSLinkSet::HttpSetting{1, "h", "80"});
  expectRoundTrip<SetCodec>(POSLinkSet::HttpsSetting{2, "h", "443"});
  expectRoundTrip<SetCodec>(POSLinkSet::SslSetting{3, "h", "10009"});
  expectRoundTrip<SetCodec>(POSLinkSet::TCPSetting{-1, "", ""});
  expectRoundTrip<SetCodec>(POSLinkSet::UartSetting{60000, "COM1", "9600"});
  expectRoundTrip<SetCodec>(POSLinkSet::UsbSetting{7, "ch", "dev"});

  using LogCodec = POSLinkLogSet::POSLinkLogSetApiCodecSerializer;
  expectRoundTrip<LogCodec>(POSLinkLogSet::LogSetting{"POSLog", "", 30, true, POSLinkLogSet::LogLevel::DEBUG});
  expectRoundTrip<LogCodec>(POSLinkLogSet::UploadResult{false, "SN1", "OK", "No data to upload"});

  using DeviceCodec = POSLinkDevice::POSLinkDeviceApiCodecSerializer;
  using namespace POSLinkDevice;
  expectRoundTrip<DeviceCodec>(DeviceCameraScanRequest{DeviceReaderType::FrontCamera, "30"});
  expectRoundTrip<DeviceCodec>(DeviceCameraScanResponse{"000000", "OK", "123", DeviceBarcodeType::QrCode});
  expectRoundTrip<DeviceCodec>(DeviceCardInsertDetectionRequest{"x"});
  expectRoundTrip<DeviceCodec>(DeviceCardInsertDetectionResponse{"0", "OK", DeviceCardInsertStatus::NotSet});
  expectRoundTrip<DeviceCodec>(
      DeviceMifareCardRequest{DeviceM1CommandType::Write, "1", "pw", DevicePasswordType::BType, "v", "2", "10"});
  expectRoundTrip<DeviceCodec>(DeviceMifareCardResponse{"0", "OK", "v"});
  expectRoundTrip<DeviceCodec>(DevicePrinterRequest{"1", "text"});
  expectRoundTrip<DeviceCodec>(DevicePrinterResponse{"0", "OK"});

  using PedCodec = POSLinkPed::POSLinkPedApiCodecSerializer;
  expectRoundTrip<PedCodec>(
      POSLinkPed::PedCustomDataEncryptionRequest{POSLinkPed::PedCustomDataEncryptionType::DesOrTdes,
                                                 POSLinkPed::PedCustomDataWorkMode::DesOrTdesCbc, "1", "data", "iv"});
  expectRoundTrip<PedCodec>(POSLinkPed::PedCustomDataEncryptionResponse{"0", "OK", "enc"});

  using PayloadCodec = POSLinkPayload::POSLinkPayloadApiCodecSerializer;
  expectRoundTrip<PayloadCodec>(POSLinkPayload::PayloadPayloadRequest{"raw"});
  expectRoundTrip<PayloadCodec>(POSLinkPayload::PayloadPayloadResponse{"0", "OK", "raw"});

  using AndroidCodec = POSLinkAndroid::POSLinkAndroidApiCodecSerializer;
  expectRoundTrip<AndroidCodec>(POSLinkAndroid::BluetoothDevice{"A35", "AA:BB"});
  // Puts an absent field between present ones, so a null must not disturb its neighbours.
  expectRoundTrip<AndroidCodec>(POSLinkAndroid::RawResponse{true, std::nullopt, "resp"});
  expectRoundTrip<AndroidCodec>(POSLinkAndroid::UsbDevice{"d", "v", "p"});
}

struct MalformedCase {
  const char* name;
  Bytes bytes;
  // Index expects std::out_of_range, for a missing field or a number outside its enumeration. Type
  // expects TypeError, for a field of the wrong kind. Decode expects DecodeError, for bytes or a
  // record body that can't be read.
  enum { Index, Type, Decode } failure;
};

class TerminalMessagesReject : public testing::TestWithParam<MalformedCase> {};

// A record type byte whose body is again a record type byte, `levels` deep.
Bytes recordInRecord(int levels) {
  // Two levels give 128 128 0. Parentheses select a count and a fill byte; braces would ask for a
  // list of bytes. No list stands between the levels, so record decoding itself must count towards
  // the nesting limit.
  Bytes bytes(static_cast<std::size_t>(levels), 128);
  bytes.push_back(0);
  return bytes;
}

TEST_P(TerminalMessagesReject, MalformedRecordsFailTheirDecoding) {
  const MalformedCase& c = GetParam();
  const auto decode = [&] { (void)POSLinkLogSet::POSLinkLogSetApiCodecSerializer::instance().decodeMessage(c.bytes); };
  // EXPECT_THROW takes the exception as a type, which can't be picked by a run-time value, so each
  // kind has its own branch.
  switch (c.failure) {
    case MalformedCase::Index:
      EXPECT_THROW(decode(), std::out_of_range);
      break;
    case MalformedCase::Type:
      EXPECT_THROW(decode(), TypeError);
      break;
    case MalformedCase::Decode:
      EXPECT_THROW(decode(), DecodeError);
      break;
  }
}

// In this group 128 is LogSetting with five fields, 129 is UploadResult with four, and 130 is
// unassigned. ShortFieldList declares and carries four values, so it reads well but lacks the
// fifth field: Index. TruncatedFieldList declares five and ends after two: Decode. Level indexes
// are 0 and 1, so both 2 and FF FF FF FF, which is -1, are out of range.
INSTANTIATE_TEST_SUITE_P(
    LogSet, TerminalMessagesReject,
    testing::Values(
        MalformedCase{"ShortFieldList", {128, 12, 4, 0, 0, 0, 0}, MalformedCase::Index},
        MalformedCase{"EmptyFieldList", {129, 12, 0}, MalformedCase::Index},
        MalformedCase{"LevelBeyondEnumeration", {128, 12, 5, 0, 0, 0, 0, 3, 2, 0, 0, 0}, MalformedCase::Index},
        MalformedCase{"NegativeLevel", {128, 12, 5, 0, 0, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0xFF}, MalformedCase::Index},
        // A level in range, in the 64-bit form: a value of another kind.
        MalformedCase{"LevelAs64Bits", {128, 12, 5, 0, 0, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0, 0}, MalformedCase::Type},
        MalformedCase{"NumberWhereTextIsDeclared", {128, 12, 5, 3, 1, 0, 0, 0, 0, 0, 0, 0}, MalformedCase::Type},
        MalformedCase{"TextWhereFlagIsDeclared", {129, 12, 4, 7, 0, 0, 0, 0}, MalformedCase::Type},
        MalformedCase{"NullBody", {128, 0}, MalformedCase::Decode},
        MalformedCase{"TextBody", {128, 7, 0}, MalformedCase::Decode},
        MalformedCase{"UnknownRecordByte", {130, 12, 0}, MalformedCase::Decode},
        MalformedCase{"TruncatedFieldList", {128, 12, 5, 0, 0}, MalformedCase::Decode},
        MalformedCase{"RecordsNestedTooDeeply", recordInRecord(200000), MalformedCase::Decode}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// The record has one field; the second element, true, is read and dropped. A sender may therefore
// append fields without breaking this decoder, while too short a list throws.
TEST(TerminalMessages, ExtraElementsBeyondTheFieldCountAreIgnored) {
  const Value v =
      POSLinkPayload::POSLinkPayloadApiCodecSerializer::instance().decodeMessage(Bytes{128, 12, 2, 7, 1, 'p', 1});
  EXPECT_EQ(v.record<POSLinkPayload::PayloadPayloadRequest>().payload, "p");
}

}  // namespace
