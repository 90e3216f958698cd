// Nested records and lists of records, on a group made up for the test.
#include <gtest/gtest.h>

#include "poslink/sample_messages.h"

namespace {

using kestrio::codec::Bytes;
using kestrio::codec::List;
using kestrio::codec::TypeError;
using kestrio::codec::Value;
using namespace POSLinkSample;

TEST(RecordNesting, NestedRecordIsItsPlainFieldList) {
  SampleRequest request;
  request.amount = SampleAmount{"100", std::nullopt, std::nullopt};
  const List fields = request.encode();
  ASSERT_EQ(fields.size(), 21u);
  EXPECT_EQ(fields[1], Value(List{Value("100"), Value(), Value()}));

  const Bytes bytes =
      POSLinkSampleApiCodecSerializer::instance().encodeMessage(Value(std::make_shared<SampleRequest>(request)));
  // type byte, list of 21, transType null, then the amount's list with no type byte
  EXPECT_EQ(bytes[0], SampleRequest::kTypeByte);
  EXPECT_EQ((Bytes(bytes.begin() + 1, bytes.begin() + 6)), (Bytes{12, 21, 0, 12, 3}));
}

TEST(RecordNesting, ListItemsCarryTheirTypeByte) {
  SampleLodging lodging;
  lodging.roomRates = std::vector<std::optional<SampleRoomRate>>{SampleRoomRate{"1", "2", "3"}, std::nullopt,
                                                                 SampleRoomRate{"4", std::nullopt, std::nullopt}};
  const auto& codec = POSLinkSampleApiCodecSerializer::instance();
  const Bytes bytes = codec.encodeMessage(Value(std::make_shared<SampleLodging>(lodging)));
  const Bytes head = {SampleLodging::kTypeByte, 12, 2, 0, 12, 3, SampleRoomRate::kTypeByte, 12, 3};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
  EXPECT_EQ(codec.decodeMessage(bytes).record<SampleLodging>(), lodging);
}

TEST(RecordNesting, FullRequestRoundTrips) {
  SampleRequest request;
  request.transType = SampleEntryMode::NotSet;  // index 0 travels as 0, not as null
  request.amount = SampleAmount{"1000", "150", "0"};
  request.lodging = SampleLodging{"12", std::vector<std::optional<SampleRoomRate>>{SampleRoomRate{"2", "90", "9"}}};
  request.guestCount = 4;
  request.forcedPrint = false;
  request.extraFields = std::vector<std::optional<std::string>>{"a", ""};
  request.rates = std::vector<std::optional<SampleRoomRate>>{};
  request.continuousScreen = SampleEntryMode::Contactless;
  EXPECT_EQ(request.encode()[0], Value(0));
  const auto& codec = POSLinkSampleApiCodecSerializer::instance();
  EXPECT_EQ(
      codec.decodeMessage(codec.encodeMessage(Value(std::make_shared<SampleRequest>(request)))).record<SampleRequest>(),
      request);
}

TEST(RecordNesting, ARecordOfAnotherClassInAListFieldIsATypeError) {
  List lodging{Value("12"), Value(List{Value(std::make_shared<SampleAmount>())})};
  EXPECT_THROW(SampleLodging::decode(lodging), TypeError);
  List plainItem{Value("12"), Value(List{Value(List{Value(), Value(), Value()})})};
  EXPECT_THROW(SampleLodging::decode(plainItem), TypeError);
}

TEST(RecordDump, ShowsEveryFieldButHidesTheSensitiveOnes) {
  SampleRequest request;
  request.transType = SampleEntryMode::Chip;
  request.amount = SampleAmount{"100", std::nullopt, std::nullopt};
  request.authCode = "SECRET1";
  request.extraFields = std::vector<std::optional<std::string>>{"SECRET2"};
  request.rates = std::vector<std::optional<SampleRoomRate>>{std::nullopt, SampleRoomRate{"2", "90", "9"}};
  request.guestCount = 3;
  request.forcedPrint = false;
  const std::string dump = request.dump();
  EXPECT_EQ(dump.find("SECRET"), std::string::npos) << dump;
  for (const char* shown : {"SampleRequest{transType: SampleEntryMode.Chip",
                            "amount: SampleAmount{transactionAmount: \"100\", tipAmount: null", "authCode: <hidden>",
                            "extraFields: <hidden>", "guestCount: 3", "forcedPrint: false", "zipCode: null",
                            "rates: [null, SampleRoomRate{stayDuration: \"2\""}) {
    EXPECT_NE(dump.find(shown), std::string::npos) << shown << " in " << dump;
  }
  // An absent sensitive field says only that.
  EXPECT_NE(SampleRequest().dump().find("authCode: null"), std::string::npos);
}

}  // namespace
