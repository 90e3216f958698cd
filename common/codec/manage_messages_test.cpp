// The Manage group's records as bytes: the type table, nested records three levels
// deep as plain lists, tagged list items, flags that travel as true, false or null,
// and enumeration indexes that fail.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "common/codec/message_test_support.h"
#include "poslink/manage_messages.h"
#include "poslink/manage_samples.h"

namespace POSLinkManage {
namespace {

using kestrio::codec::Bytes;
using kestrio::codec::List;
using kestrio::codec::Value;

const auto& codec() { return POSLinkManageApiCodecSerializer::instance(); }

using kestrio::codec::testing::ClassRow;
using kestrio::codec::testing::nulls;
using kestrio::codec::testing::row;
using kestrio::codec::testing::tagged;

// The 59 classes take the bytes 128 to 186 in alphabetical order and without a gap. A new class
// placed by its name would renumber those after it, so both ends of the channel would have to
// change together.
TEST(ManageMessages, EveryClassHasItsTypeByteAndFieldCount) {
  const std::vector<ClassRow> rows = {
      row<ManageApplePayVas>("ManageApplePayVas", 128, 4),
      row<ManageCardAmount>("ManageCardAmount", 129, 20),
      row<ManageCheckFileRequest>("ManageCheckFileRequest", 130, 1),
      row<ManageCheckFileResponse>("ManageCheckFileResponse", 131, 3),
      row<ManageClearCardBufferRequest>("ManageClearCardBufferRequest", 132, 1),
      row<ManageClearCardBufferResponse>("ManageClearCardBufferResponse", 133, 2),
      row<ManageConfigurePinRequest>("ManageConfigurePinRequest", 134, 1),
      row<ManageConfigurePinResponse>("ManageConfigurePinResponse", 135, 5),
      row<ManageDeleteImageRequest>("ManageDeleteImageRequest", 136, 1),
      row<ManageDeleteImageResponse>("ManageDeleteImageResponse", 137, 2),
      row<ManageDoSignatureRequest>("ManageDoSignatureRequest", 138, 5),
      row<ManageDoSignatureResponse>("ManageDoSignatureResponse", 139, 2),
      row<ManageGetSafParametersRequest>("ManageGetSafParametersRequest", 140, 1),
      row<ManageGetSafParametersResponse>("ManageGetSafParametersResponse", 141, 12),
      row<ManageGetSignatureRequest>("ManageGetSignatureRequest", 142, 1),
      row<ManageGetSignatureResponse>("ManageGetSignatureResponse", 143, 3),
      row<ManageGetVariableRequest>("ManageGetVariableRequest", 144, 7),
      row<ManageGetVariableResponse>("ManageGetVariableResponse", 145, 8),
      row<ManageGoogleServiceTypeBitmap>("ManageGoogleServiceTypeBitmap", 146, 10),
      row<ManageGoogleSmartTap>("ManageGoogleSmartTap", 147, 10),
      row<ManageGoogleSmartTapCapBitmap>("ManageGoogleSmartTapCapBitmap", 148, 26),
      row<ManageGoogleSmartTapPushService>("ManageGoogleSmartTapPushService", 149, 7),
      row<ManageHardwareConfigurationBitmap>("ManageHardwareConfigurationBitmap", 150, 8),
      row<ManageInitRequest>("ManageInitRequest", 151, 1),
      row<ManageInitResponse>("ManageInitResponse", 152, 16),
      row<ManageInputAccountRequest>("ManageInputAccountRequest", 153, 13),
      row<ManageInputAccountResponse>("ManageInputAccountResponse", 154, 12),
      row<ManageMultiMerchant>("ManageMultiMerchant", 155, 2),
      row<ManageNewService>("ManageNewService", 156, 3),
      row<ManageOfflineInformationRequest>("ManageOfflineInformationRequest", 157, 3),
      row<ManageOfflineInformationResponse>("ManageOfflineInformationResponse", 158, 3),
      row<ManagePrintBatchReportRequest>("ManagePrintBatchReportRequest", 159, 2),
      row<ManagePrintBatchReportResponse>("ManagePrintBatchReportResponse", 160, 2),
      row<ManageRebootRequest>("ManageRebootRequest", 161, 1),
      row<ManageRebootResponse>("ManageRebootResponse", 162, 2),
      row<ManageReprintRequest>("ManageReprintRequest", 163, 6),
      row<ManageReprintResponse>("ManageReprintResponse", 164, 2),
      row<ManageResetScreenRequest>("ManageResetScreenRequest", 165, 1),
      row<ManageResetScreenResponse>("ManageResetScreenResponse", 166, 2),
      row<ManageServiceUpdate>("ManageServiceUpdate", 167, 3),
      row<ManageServiceUsage>("ManageServiceUsage", 168, 4),
      row<ManageSetApplePayVasParametersRequest>("ManageSetApplePayVasParametersRequest", 169, 2),
      row<ManageSetApplePayVasParametersResponse>("ManageSetApplePayVasParametersResponse", 170, 2),
      row<ManageSetGoogleSmartTapParametersRequest>("ManageSetGoogleSmartTapParametersRequest", 171, 2),
      row<ManageSetGoogleSmartTapParametersResponse>("ManageSetGoogleSmartTapParametersResponse", 172, 2),
      row<ManageSetSafParametersRequest>("ManageSetSafParametersRequest", 173, 10),
      row<ManageSetSafParametersResponse>("ManageSetSafParametersResponse", 174, 2),
      row<ManageSetVariableRequest>("ManageSetVariableRequest", 175, 12),
      row<ManageSetVariableResponse>("ManageSetVariableResponse", 176, 3),
      row<ManageTokenAdministrativeRequest>("ManageTokenAdministrativeRequest", 177, 5),
      row<ManageTokenAdministrativeResponse>("ManageTokenAdministrativeResponse", 178, 6),
      row<ManageUpdatePaymentParametersRequest>("ManageUpdatePaymentParametersRequest", 179, 1),
      row<ManageUpdatePaymentParametersResponse>("ManageUpdatePaymentParametersResponse", 180, 2),
      row<ManageUpdateResourceFileRequest>("ManageUpdateResourceFileRequest", 181, 3),
      row<ManageUpdateResourceFileResponse>("ManageUpdateResourceFileResponse", 182, 2),
      row<ManageUploadLogsRequest>("ManageUploadLogsRequest", 183, 1),
      row<ManageUploadLogsResponse>("ManageUploadLogsResponse", 184, 2),
      row<ManageVasPushDataRequest>("ManageVasPushDataRequest", 185, 2),
      row<ManageVasPushDataResponse>("ManageVasPushDataResponse", 186, 2),
  };
  // Guards the table itself: a row deleted by mistake fails here.
  ASSERT_EQ(rows.size(), 59u);
  kestrio::codec::testing::expectTypeTable(codec(), rows);
}

TEST(ManageMessages, RequestsWithNothingSetAreListsOfNulls) {
  // Type byte 151, then a list of one null. Even a request with nothing to say sends its single
  // field.
  EXPECT_EQ(codec().encodeMessage(tagged(ManageInitRequest())), (Bytes{151, 12, 1, 0}));
  EXPECT_EQ(ManageInputAccountRequest().encode(), nulls(13));

  ManageSetSafParametersRequest saf;
  EXPECT_EQ(saf.encode()[3], Value());
  saf.ceilingAmountPerCardType = ManageCardAmount();
  // A block that is present but empty becomes twenty nulls, while an absent one is a single null,
  // so the receiver can tell the two apart. Position 4 is checked afterwards to show that the
  // block did not spill into its neighbour.
  EXPECT_EQ(saf.encode()[3], Value(nulls(20)));
  EXPECT_EQ(saf.encode()[4], Value());

  ManageGoogleSmartTap tap;
  EXPECT_EQ(tap.encode()[0], Value());
  tap.googleSmartTapCap = ManageGoogleSmartTapCapBitmap();
  // The same rule holds for a bitmap: once present, it sends all 26 flags as nulls.
  EXPECT_EQ(tap.encode()[0], Value(nulls(26)));

  ManageGoogleSmartTapPushService push;
  EXPECT_EQ(push.encode()[3], Value());
  push.googleServiceUsage = std::vector<std::optional<ManageServiceUsage>>{};
  // For a list field, present and empty means a list without items, unlike the null two lines up.
  EXPECT_EQ(push.encode()[3], Value(List{}));
}

// A flag has three states. False is a statement of its own and must not merge with null, which
// says that nothing was set.
TEST(ManageMessages, FlagsTravelAsTrueFalseOrNull) {
  ManageHardwareConfigurationBitmap bitmap;
  bitmap.magstripe = false;
  bitmap.printer = true;
  const List fields = bitmap.encode();
  // Positions 0 and 6 hold the two flags set above. Position 1 was left alone and stays null.
  EXPECT_EQ(fields[0], Value(false));
  EXPECT_EQ(fields[6], Value(true));
  EXPECT_EQ(fields[1], Value());
  EXPECT_EQ(ManageHardwareConfigurationBitmap::decode(fields), bitmap);

  // A reply's bitmap: null is absent, eight nulls a present bitmap of absent flags.
  List init = nulls(16);
  EXPECT_FALSE(ManageInitResponse::decode(init).hardwareConfigurationBitmap.has_value());
  // The bitmap is at position 12 of the reply's sixteen fields and has eight flags of its own.
  init[12] = Value(nulls(8));
  const ManageInitResponse read = ManageInitResponse::decode(init);
  ASSERT_TRUE(read.hardwareConfigurationBitmap);
  // A default bitmap has all its flags absent, so equality shows that the eight nulls were not
  // read as false.
  EXPECT_EQ(*read.hardwareConfigurationBitmap, ManageHardwareConfigurationBitmap());
}

TEST(ManageMessages, TheSignatureAndVariableRequestsKeepTheirFieldOrder) {
  ManageDoSignatureRequest signature;
  signature.uploadFlag = ManageUploadFlag::UploadToHost;
  signature.edcType = ManageEdcType::Credit;
  // The upload flag is at position 0 with index 1, and the EDC type at position 2 with index 2.
  // The three unset fields keep their places as nulls.
  EXPECT_EQ(signature.encode(), (List{Value(1), Value(), Value(2), Value(), Value()}));
  signature.uploadFlag = ManageUploadFlag::NotUploadToHost;
  // NotUploadToHost is index 0, and it has to travel as the number 0 and not as a null.
  EXPECT_EQ(signature.encode()[0], Value(0));

  ManageSetVariableRequest set;
  // Only the first and last of the five variables are filled, so a slip in the order of the names
  // and values between them would move n5 and v5.
  set.edcType = ManageEdcType::Debit;
  set.variableName1 = "n1";
  set.variableValue1 = "v1";
  set.variableName5 = "n5";
  set.variableValue5 = "v5";
  set.multiMerchant = ManageMultiMerchant();
  set.multiMerchant->multiMerchantId = "m";
  const List fields = set.encode();
  ASSERT_EQ(fields.size(), 12u);
  // Name and value alternate: variable n has its name at position 2n − 1 and its value at 2n. The
  // first pair is at 1 and 2, the fifth at 9 and 10, with six nulls between them for the three
  // unused pairs. The merchant comes last as a nested list.
  EXPECT_EQ(fields, (List{Value(3), Value("n1"), Value("v1"), Value(), Value(), Value(), Value(), Value(), Value(),
                          Value("n5"), Value("v5"), Value(List{Value("m"), Value()})}));
  EXPECT_EQ(codec().decodeMessage(codec().encodeMessage(tagged(set))), tagged(set));
}

// The levels are the request, the push service within it, and the new service in a list within
// that. Directly nested records lose their type byte at each level, while list items keep theirs.
TEST(ManageMessages, AVasPushNestsThreeLevelsWithItsListItemsTagged) {
  ManageNewService service;
  service.type = ManageNewServiceType::Signup;
  service.title = "Join";
  ManageVasPushDataRequest request;
  // The push service must exist before its own fields can be set, and the cap bitmap below
  // likewise before its flag.
  request.googleSmartTapPushService = ManageGoogleSmartTapPushService();
  request.googleSmartTapPushService->googleNewService = std::vector<std::optional<ManageNewService>>{service};
  request.googleSmartTapPushService->googleSmartTapCap = ManageGoogleSmartTapCapBitmap();
  request.googleSmartTapPushService->googleSmartTapCap->bioMetric = true;

  // push and added below are references into this list, so it is held for the rest of the test.
  const List fields = request.encode();
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0], Value());
  const List& push = fields[1].as<List>();
  ASSERT_EQ(push.size(), 7u);
  ASSERT_EQ(push[1].as<List>().size(), 26u);  // the cap bitmap, a plain list
  // The biometric flag is the last of the 26. Finding it at position 25 shows that the unset flags
  // before it were all written.
  EXPECT_EQ(push[1].as<List>()[25], Value(true));
  const List& added = push[5].as<List>();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_STREQ(added[0].as<kestrio::codec::RecordPtr>()->className(), "ManageNewService");

  // On the wire: 185, its two fields; the push service untagged; its item after byte 156.
  const Bytes bytes = codec().encodeMessage(tagged(request));
  // Byte 185 and a list of two open the request, 0 is the absent first field, and 12, 7 starts the
  // push service's seven fields. The service's own type byte, 149, does not appear between them.
  EXPECT_EQ((Bytes(bytes.begin(), bytes.begin() + 6)), (Bytes{185, 12, 2, 0, 12, 7}));
  const Bytes item{12, 1, 156, 12, 3, 3, 6};  // a one-item list, 156, three fields, Signup
  // The new service comes after the cap bitmap's flags, so it is searched for instead of being
  // read at a fixed offset.
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), item.begin(), item.end()), bytes.end());
  EXPECT_EQ(codec().decodeMessage(bytes), tagged(request));
}

TEST(ManageMessages, TheSafReplyReadsItsAmountsInCardOrderAndItsOwnOfflineRecord) {
  // Checked at compile time because the request and response forms of the offline record both have
  // three fields. A member of the wrong class could still decode the same list.
  static_assert(std::is_same_v<decltype(ManageGetSafParametersResponse::offlineInformation),
                               std::optional<ManageOfflineInformationResponse>>);
  List fields = nulls(12);
  List amounts;
  // Each amount holds its own position as text, so a card read from the wrong place shows the
  // wrong number. Extended, for example, has to come from position 15 and Sinclair from 19.
  for (int i = 0; i < 20; ++i) amounts.push_back(Value(std::to_string(i)));
  fields[5] = Value(amounts);
  fields[11] = Value(List{Value("start"), Value("end"), Value("3")});
  const ManageGetSafParametersResponse saf = ManageGetSafParametersResponse::decode(fields);
  // Both blocks must be present before the checks below reach through them.
  ASSERT_TRUE(saf.ceilingAmountPerCardType && saf.offlineInformation);
  EXPECT_EQ(saf.ceilingAmountPerCardType->visa, "0");
  EXPECT_EQ(saf.ceilingAmountPerCardType->masterCard, "1");
  EXPECT_EQ(saf.ceilingAmountPerCardType->amex, "2");
  EXPECT_EQ(saf.ceilingAmountPerCardType->extended, "15");
  EXPECT_EQ(saf.ceilingAmountPerCardType->sinclair, "19");
  // The other block of amounts was null in the input and must stay absent, so the twenty values
  // went to one field only.
  EXPECT_FALSE(saf.haloPerCardType.has_value());
  EXPECT_EQ(saf.offlineInformation->durationOfflineInDays, "3");
}

TEST(ManageMessages, EnumerationIndexesOutsideTheirListAndBadValuesFail) {
  // One failing decode. Wrapping it in a function without arguments lets decoders of different
  // classes stand in the same table; the name identifies the row when a check fails.
  struct Case {
    const char* name;
    std::function<void()> decode;
  };
  // Returns a list of count nulls with v at position at, which need not be the first despite the
  // name. withFirst(13, 11, Value(47)) gives thirteen elements with 47 in the twelfth. The
  // position must be below the count.
  const auto withFirst = [](std::size_t count, std::size_t at, Value v) {
    List l = nulls(count);
    l[at] = std::move(v);
    return l;
  };
  // The rows cover the first index past the end (10, 47 and 2), one far past it, a negative one,
  // and a list of eleven elements for a class with twelve fields.
  const Case cases[] = {
      {"EdcType10", [&] { ManageGetVariableRequest::decode(withFirst(7, 0, Value(10))); }},
      {"TransactionType47", [&] { ManageInputAccountRequest::decode(withFirst(13, 11, Value(47))); }},
      {"UploadFlag2", [&] { ManageDoSignatureRequest::decode(withFirst(5, 0, Value(2))); }},
      {"UploadFlag99", [&] { ManageDoSignatureRequest::decode(withFirst(5, 0, Value(99))); }},
      {"UploadFlagMinus1", [&] { ManageDoSignatureRequest::decode(withFirst(5, 0, Value(-1))); }},
      {"ShortList", [&] { ManageInputAccountResponse::decode(nulls(11)); }},
  };
  for (const Case& c : cases) EXPECT_THROW(c.decode(), std::out_of_range) << c.name;
  // The fourth field of this class takes a list, so text there is an error of kind, not of range.
  EXPECT_THROW(ManageApplePayVas::decode(withFirst(4, 3, Value("not a list"))), kestrio::codec::TypeError);
  // An index in the 64-bit form is a value of another kind, even one in range.
  EXPECT_THROW(ManageGetVariableRequest::decode(withFirst(7, 0, Value::wideInteger(1))), kestrio::codec::TypeError);
  // A group byte must be followed by a field list.
  EXPECT_THROW(codec().decodeMessage(Bytes{155, 7, 1, 'x'}), kestrio::codec::DecodeError);
  // The last index of each is still a value, and an extra element is dropped.
  EXPECT_EQ(ManageGetVariableRequest::decode(withFirst(8, 0, Value(9))).edcType, ManageEdcType::Other);
  // The counterpart of the failing 47 above: 46 is the last transaction type and must still
  // decode.
  EXPECT_EQ(ManageInputAccountRequest::decode(withFirst(13, 11, Value(46))).transactionType,
            ManageTransactionType::Reversal);
  EXPECT_EQ(ManageDoSignatureRequest::decode(withFirst(5, 0, Value(0))).uploadFlag, ManageUploadFlag::NotUploadToHost);
  // Byte 128 on a Manage channel is the Apple Pay record, whatever another group's 128 is.
  const Value first = codec().decodeMessage(Bytes{128, 12, 4, 0, 0, 0, 0});
  // The same byte means different classes in different groups, so it can only be read with the
  // codec of the channel it came on. The name is compared as text because className() returns a C
  // string.
  EXPECT_STREQ(first.as<kestrio::codec::RecordPtr>()->className(), "ManageApplePayVas");
}

// Some value names occur in more than one enumeration, such as NormalFlow and All. A lookup by
// value name alone would be ambiguous, so the enumeration has to be part of it.
TEST(ManageMessages, ValuesAreLookedUpWithinTheirOwnEnumeration) {
  EXPECT_EQ(textForm(ManageEdcType::Credit), "ManageEdcType.Credit");
  EXPECT_EQ(textForm(ManageFileType::licenseFile), "ManageFileType.licenseFile");
  EXPECT_EQ(textForm(ManageUploadFlag::NotUploadToHost), "ManageUploadFlag.NotUploadToHost");
  EXPECT_EQ(static_cast<int>(ManageEndTap::NormalFlow), 1);
  EXPECT_EQ(static_cast<int>(ManageOseToPpse::NormalFlow), 1);
  // All is index 1 among the EDC types but 3 among the upload indicators, so an index means
  // nothing without its enumeration.
  EXPECT_EQ(static_cast<int>(ManageEdcType::All), 1);
  EXPECT_EQ(static_cast<int>(ManageSafUploadIndicator::All), 3);
  const auto* endTap = findEnumeration("ManageEndTap");
  // The lookup returns a null pointer for an unknown name, so the result is checked before it is
  // used.
  ASSERT_NE(endTap, nullptr);
  EXPECT_EQ(endTap->textForm(2), "ManageEndTap.StopTapSession");
  // Index 2 in this enumeration has a different name from index 2 in ManageEndTap, although both
  // have NormalFlow at index 1.
  EXPECT_EQ(findEnumeration("ManageOseToPpse")->textForm(2), "ManageOseToPpse.StopVasAndDoPaymentDirectly");
  // The name belongs to the Batch group, and this group's lookup does not reach into another's
  // enumerations.
  EXPECT_EQ(findEnumeration("BatchEdcType"), nullptr);
  // 30 enumerations, 173 values in all.
  const char* names[] = {
      "ManageAppActivated", "ManageBatchReportPrintFlag", "ManageConfigurePinType", "ManageContinuousScreen",
      "ManageDeleteSafConfirmation", "ManageEdcType", "ManageEncryptionFlag", "ManageEndTap", "ManageEntryMode",
      "ManageExpiryDatePrompt", "ManageFileType", "ManageLogTimeRange", "ManageNewServiceType", "ManageOseToPpse",
      "ManagePinpadEnableFlag", "ManageProtocolFlag", "ManageReceiptPrintFlag", "ManageSafMode",
      "ManageSafUploadIndicator", "ManageSafUploadMode", "ManageSecurity", "ManageServiceState", "ManageTargetDevice",
      "ManageTokenCommand", "ManageTouchscreenStatus", "ManageTransactionType", "ManageUpdateOperation",
      "ManageUploadFlag", "ManageUrlMode", "ManageVasMode"};
  std::size_t values = 0;
  for (const char* name : names) {
    const auto* e = findEnumeration(name);
    // Stops at the first name that is not found, since the next line reads its count.
    ASSERT_NE(e, nullptr) << name;
    values += e->count;
  }
  // A value added to or removed from one of the listed enumerations changes this sum, even where
  // no other test uses that value.
  EXPECT_EQ(values, 173u);
}

// Checks both directions. The hidden texts must be missing and the plain ones present, so an empty
// dump would not pass either.
TEST(ManageMessages, CardDataAndTokensNeverShowInADump) {
  struct Case {
    const char* name;
    std::string dump;
    // Values that must not occur anywhere in the dump, not even as part of a longer text.
    std::vector<std::string> hidden;
    // Values that must stay readable, so that hiding does not spread to fields a reader of the
    // dump needs.
    std::vector<std::string> shown;
  };
  // The samples made with 1 hold texts such as "pan-1". Searching for the value with its suffix
  // leaves the bare field name free to appear in the dump. The expiry date is hidden in the
  // account reply but shown in the token request, so the choice goes by class and not by field
  // name alone.
  const Case cases[] = {
      {"InputAccountResponse",
       samples::sampleManageInputAccountResponse(1).dump(),
       {"track1Data-1", "track2Data-1", "track3Data-1", "pan-1", "expiryDate-1", "ksn-1", "etb-1"},
       {"cardHolder-1", "qrCode-1", "responseCode-1"}},
      {"TokenAdministrativeRequest",
       samples::sampleManageTokenAdministrativeRequest(1).dump(),
       {"token-1"},
       {"tokenSn-1", "expiryDate-1"}},
      {"TokenAdministrativeResponse",
       samples::sampleManageTokenAdministrativeResponse(1).dump(),
       {"token-1"},
       {"tokenSn-1", "maskedPan-1"}},
  };
  for (const Case& c : cases) {
    for (const std::string& secret : c.hidden)
      EXPECT_EQ(c.dump.find(secret), std::string::npos) << c.name << " " << c.dump;
    for (const std::string& plain : c.shown)
      EXPECT_NE(c.dump.find(plain), std::string::npos) << c.name << " " << c.dump;
    // The marker shows that a hidden field is still listed with its value replaced, not silently
    // left out.
    EXPECT_NE(c.dump.find("<hidden>"), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace POSLinkManage
