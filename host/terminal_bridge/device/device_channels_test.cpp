// The program's side of the Device, Payload and PED channels, with bytes through
// the messenger.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/binary_messenger.h"
#include "host/terminal_bridge/core/channel_replies.h"
#include "host/terminal_bridge/device/device_test_support.h"
#include "host/terminal_bridge/test/channel_test_support.h"

namespace kestrio::host {
namespace {

using codec::Bytes;
using codec::List;
using codec::Value;
using testing::emptyRequest;
using testing::exceptionReply;
using testing::sendRaw;
using testing::toQBytes;

// The six methods of the three groups, with their group and codec.
struct Method : testing::ChannelMethod {
  // The group is part of what addresses a channel, and the codec is held as a function because
  // each group has its own.
  const char* group;
  const codec::StandardCodec& (*codec)();
};
// Each inner list holds the method's name, the type bytes of its request and its response, and the
// number of request fields. Type bytes count only within a group: 128 is the camera scan's request
// on the Device codec and a different class on the Payload and Ped codecs. Tests below pick
// entries by index and compare the order of calls with this table, so the order of the rows
// matters.
const Method kMethods[] = {
    {{"mifareCard", 132, 133, 7}, "Device", &POSLinkDevice::POSLinkDeviceApi::ChannelCodec},
    {{"cameraScan", 128, 129, 2}, "Device", &POSLinkDevice::POSLinkDeviceApi::ChannelCodec},
    {{"printer", 134, 135, 2}, "Device", &POSLinkDevice::POSLinkDeviceApi::ChannelCodec},
    {{"cardInsertDetection", 130, 131, 1}, "Device", &POSLinkDevice::POSLinkDeviceApi::ChannelCodec},
    {{"payload", 128, 129, 1}, "Payload", &POSLinkPayload::POSLinkPayloadApi::ChannelCodec},
    {{"customDataEncryption", 128, 129, 5}, "Ped", &POSLinkPed::POSLinkPedApi::ChannelCodec},
};

Value decoded(const Method& m, const std::optional<QByteArray>& reply) {
  return testing::decodedReply(m.codec(), reply);
}

class DeviceGroupChannels : public testing::DeviceGroupsFixture {
 protected:
  void SetUp() override {
    // The real plugins are attached, so a message passes through decoding, the call runner and the
    // simulated library before its reply is encoded.
    POSLinkDevice::POSLinkDeviceApi::SetUpChannels(messenger, &device);
    POSLinkPayload::POSLinkPayloadApi::SetUpChannels(messenger, &payload);
    POSLinkPed::POSLinkPedApi::SetUpChannels(messenger, &ped);
  }
  std::optional<QByteArray> raw(const Method& m, const Bytes& bytes) {
    return sendRaw(messenger, m.group, m.name, toQBytes(bytes));
  }
  // Being a member of the derived class, it is destroyed before the base's plugins, whose
  // addresses the channels were given.
  HostMessenger messenger;
};

TEST_F(DeviceGroupChannels, EveryMethodRefusesBadRequestsWithoutReachingTheTerminal) {
  openTerminal();
  for (const Method& m : kMethods) {
    SCOPED_TRACE(m.name);
    // The bytes are a list (12) of one element (1) that is null (0): the argument is there but
    // empty, and this has a message of its own.
    EXPECT_EQ(decoded(m, raw(m, {12, 1, 0})), exceptionReply("req_arg unexpectedly null."));
    // Here the list has no elements at all, so there is no argument to read. The error reply still
    // has its three parts, with a code text that is not pinned to a wording, the message "Error"
    // and null details.
    const Value empty = decoded(m, raw(m, {12, 0}));
    ASSERT_TRUE(empty.is<List>());
    ASSERT_EQ(empty.as<List>().size(), 3u);
    EXPECT_FALSE(empty.as<List>()[0].as<std::string>().empty());
    EXPECT_EQ(empty.as<List>()[1], Value("Error"));
    EXPECT_TRUE(empty.as<List>()[2].isNull());
    // A response sent where the request belongs is another class.
    const Value wrong = decoded(m, raw(m, emptyRequest(m.response, 1)));
    ASSERT_TRUE(wrong.is<List>());
    ASSERT_EQ(wrong.as<List>().size(), 3u);
    EXPECT_EQ(wrong.as<List>()[1], Value("Error"));
  }
  // The printer's request on the MIFARE card's channel.
  EXPECT_EQ(decoded(kMethods[0], raw(kMethods[0], emptyRequest(kMethods[2]))), exceptionReply("Bad any_cast"));
  // An enumeration code outside its list is refused before any operation runs.
  Bytes outside = emptyRequest(kMethods[1]);
  outside[5] = 3;  // a 32-bit integer
  outside.insert(outside.begin() + 6, {7, 0, 0, 0});
  outside.pop_back();
  EXPECT_EQ(decoded(kMethods[1], raw(kMethods[1], outside)).as<List>().size(), 3u);
  // Calls are recorded as they enter a group member, so an empty record shows that the refusals
  // came earlier, with a terminal open and ready.
  EXPECT_TRUE(library.groupCalls().empty());
}

TEST_F(DeviceGroupChannels, EveryMethodAnswersAnEmptyRequestWithItsResponse) {
  openTerminal();
  for (const Method& m : kMethods) {
    SCOPED_TRACE(m.name);
    const auto reply = raw(m, emptyRequest(m));
    ASSERT_TRUE(reply);
    ASSERT_GE(reply->size(), 3);
    // A success is a list of one element, the response, which opens with its type byte; an error
    // reply would show 3 as its second byte. For mifareCard the reply starts 12, 1, 133.
    EXPECT_EQ(static_cast<std::uint8_t>((*reply)[0]), 12);
    EXPECT_EQ(static_cast<std::uint8_t>((*reply)[1]), 1);
    EXPECT_EQ(static_cast<std::uint8_t>((*reply)[2]), m.response);
  }
  const auto calls = library.groupCalls();
  ASSERT_EQ(calls.size(), 6u);
  // Each request is sent after the previous reply has arrived, so the calls are recorded in the
  // order of the table although every one runs on its own thread.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(calls[i].member, kMethods[i].name);
}

// Answers every call with the same error.
class FailingHost final : public POSLinkDevice::POSLinkDeviceApi,
                          public POSLinkPayload::POSLinkPayloadApi,
                          public POSLinkPed::POSLinkPedApi {
 public:
  // One template serves all six overrides because an ErrorOr of any response class can be made
  // from a ChannelError.
  template <typename Response>
  static void fail(const std::function<void(ErrorOr<Response>)>& reply) {
    // Code, message and details, with the details null, so that the test can tell the three apart
    // in the encoded reply. The reply is made before the method returns, without a worker.
    reply(ChannelError{"X", "Y", Value()});
  }
  void mifareCard(const POSLinkDevice::DeviceMifareCardRequest&,
                  POSLinkDevice::Reply<POSLinkDevice::DeviceMifareCardResponse> reply) override {
    fail(reply);
  }
  void cameraScan(const POSLinkDevice::DeviceCameraScanRequest&,
                  POSLinkDevice::Reply<POSLinkDevice::DeviceCameraScanResponse> reply) override {
    fail(reply);
  }
  void printer(const POSLinkDevice::DevicePrinterRequest&,
               POSLinkDevice::Reply<POSLinkDevice::DevicePrinterResponse> reply) override {
    fail(reply);
  }
  void cardInsertDetection(const POSLinkDevice::DeviceCardInsertDetectionRequest&,
                           POSLinkDevice::Reply<POSLinkDevice::DeviceCardInsertDetectionResponse> reply) override {
    fail(reply);
  }
  void payload(const POSLinkPayload::PayloadPayloadRequest&,
               POSLinkPayload::Reply<POSLinkPayload::PayloadPayloadResponse> reply) override {
    fail(reply);
  }
  void customDataEncryption(const POSLinkPed::PedCustomDataEncryptionRequest&,
                            POSLinkPed::Reply<POSLinkPed::PedCustomDataEncryptionResponse> reply) override {
    fail(reply);
  }
};

TEST(DeviceGroupHostErrors, ACallErrorIsAnsweredAsCodeMessageAndDetails) {
  HostMessenger messenger;
  FailingHost host;
  // One object implements all three interfaces, and each call converts its address to the base
  // class it needs.
  POSLinkDevice::POSLinkDeviceApi::SetUpChannels(messenger, &host);
  POSLinkPayload::POSLinkPayloadApi::SetUpChannels(messenger, &host);
  POSLinkPed::POSLinkPedApi::SetUpChannels(messenger, &host);
  for (const Method& m : kMethods) {
    EXPECT_EQ(decoded(m, sendRaw(messenger, m.group, m.name, toQBytes(emptyRequest(m)))),
              Value(List{Value("X"), Value("Y"), Value()}))
        << m.name;
  }
}

TEST(DeviceGroupCodecs, MessagesCrossAsTheirTypeByteAndFieldList) {
  const auto& device = POSLinkDevice::POSLinkDeviceApi::ChannelCodec();
  // Every field absent: 132 and seven nulls, read back as absent.
  const Bytes empty = device.encodeMessage(Value(std::make_shared<POSLinkDevice::DeviceMifareCardRequest>()));
  // The type byte 132 is followed by a list (12) of 7 elements and a null (0) for each unset
  // field, so absent fields keep their places.
  EXPECT_EQ(empty, (Bytes{132, 12, 7, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(device.decodeMessage(empty).record<POSLinkDevice::DeviceMifareCardRequest>(),
            POSLinkDevice::DeviceMifareCardRequest());
  // A scan without a barcode type: the fourth element is null.
  const Bytes scan = device.encodeMessage(
      Value(std::make_shared<POSLinkDevice::DeviceCameraScanResponse>("0", "OK", "", std::nullopt)));
  // After type 129 and a list of 4 come the texts, each as 7, its length and its characters: 7, 1,
  // '0' and 7, 2, "OK". The empty barcode is 7, 0, a text of length zero, while the missing type
  // is a single 0, so the two stay distinct on the wire.
  EXPECT_EQ(scan, (Bytes{129, 12, 4, 7, 1, '0', 7, 2, 'O', 'K', 7, 0, 0}));
  // Bytes outside 128 to 135 are the standard codec's, on every group's codec.
  for (const Method& m : kMethods) {
    // A text, a number and a list with a null and a boolean in it: each must give the same bytes
    // as the standard codec and be read back by every group's codec.
    for (const Value& v : {Value("text"), Value(std::int64_t{42}), Value(List{Value(), Value(true)})}) {
      const Bytes bytes = codec::StandardCodec::instance().encodeMessage(v);
      EXPECT_EQ(m.codec().decodeMessage(bytes), v) << m.name;
      EXPECT_EQ(m.codec().encodeMessage(v), bytes) << m.name;
    }
  }
  // 136 is one past the last type byte of the Device group and is no standard type either, so
  // decoding has to throw instead of giving some value.
  EXPECT_ANY_THROW(device.decodeMessage(Bytes{136, 12, 0}));
}

TEST(DeviceGroupCodecs, TheCardKeyAndTheDataToEncryptAreNeverDumped) {
  POSLinkDevice::DeviceMifareCardRequest card;
  card.password = "A0A1A2A3A4A5";
  card.blockNumber = "4";
  POSLinkPed::PedCustomDataEncryptionRequest ped;
  ped.userData = "4111111111111111";
  ped.keyIndex = "3";
  // Each case pairs a dump with the value that must not appear in it and the field name that must,
  // so leaving the whole field out of the dump would fail as well.
  struct Case {
    std::string dump;
    const char* secret;
    const char* field;
  };
  const Case cases[] = {{card.dump(), "A0A1A2A3A4A5", "password"}, {ped.dump(), "4111111111111111", "userData"}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.dump.find(c.secret), std::string::npos) << c.dump;
    EXPECT_NE(c.dump.find(c.field), std::string::npos) << c.dump;
  }
  // Fields that are not secret still show their values, which rules out a dump that hides
  // everything. The quotes are part of the search, so a 4 or 3 inside some other text does not
  // count as a match.
  EXPECT_NE(card.dump().find("\"4\""), std::string::npos) << card.dump();
  EXPECT_NE(ped.dump().find("\"3\""), std::string::npos) << ped.dump();
}

}  // namespace
}  // namespace kestrio::host
