// The Transaction group's records as bytes: the type table, the field orders the
// two sides agree on, and the edge cases of absent, empty and out-of-range values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/codec/message_test_support.h"
#include "poslink/transaction_messages.h"
#include "poslink/transaction_samples.h"

namespace POSLinkTransaction {
namespace {

using kestrio::codec::Bytes;
using kestrio::codec::List;
using kestrio::codec::Value;

const auto& codec() { return POSLinkTransactionApiCodecSerializer::instance(); }

using kestrio::codec::testing::nulls;
using kestrio::codec::testing::tagged;

// Class, type byte, field count: the whole table.
struct ClassRow {
  const char* name;
  int typeByte;
  std::size_t fields;
};

TEST(TransactionMessages, EveryClassHasItsTypeByteAndFieldCount) {
  const ClassRow rows[] = {
      {"TransactionAccountRequest", 128, 18},
      {"TransactionAccountResponse", 129, 25},
      {"TransactionAdditionalResponseData", 130, 25},
      {"TransactionAmountRequest", 131, 8},
      {"TransactionAmountResponse", 132, 17},
      {"TransactionAutoRental", 133, 24},
      {"TransactionAvsRequest", 134, 3},
      {"TransactionAvsResponse", 135, 5},
      {"TransactionCardTypeBitmap", 136, 22},
      {"TransactionCashierRequest", 137, 3},
      {"TransactionCofRequest", 138, 8},
      {"TransactionCofResponse", 139, 5},
      {"TransactionCommercialRequest", 140, 20},
      {"TransactionCommercialResponse", 141, 7},
      {"TransactionDoCashRequest", 142, 13},
      {"TransactionDoCashResponse", 143, 14},
      {"TransactionDoCreditRequest", 144, 21},
      {"TransactionDoCreditResponse", 145, 26},
      {"TransactionDoDebitRequest", 146, 16},
      {"TransactionDoDebitResponse", 147, 18},
      {"TransactionDoEbtRequest", 148, 15},
      {"TransactionDoEbtResponse", 149, 16},
      {"TransactionDoGiftRequest", 150, 14},
      {"TransactionDoGiftResponse", 151, 15},
      {"TransactionDoLoyaltyRequest", 152, 13},
      {"TransactionDoLoyaltyResponse", 153, 14},
      {"TransactionDoQrPaymentRequest", 154, 6},
      {"TransactionDoQrPaymentResponse", 155, 15},
      {"TransactionDynamicCurrencyConversion", 156, 4},
      {"TransactionEntryModeBitmap", 157, 5},
      {"TransactionEwicBalance", 158, 3},
      {"TransactionEwicData", 159, 4},
      {"TransactionEwicDetail", 160, 7},
      {"TransactionEwicInformationRequest", 161, 2},
      {"TransactionEwicInformationResponse", 162, 3},
      {"TransactionExtraChargeItem", 163, 2},
      {"TransactionFleetCardRequest", 164, 24},
      {"TransactionFleetCardResponse", 165, 22},
      {"TransactionFleetData", 166, 5},
      {"TransactionFpsResponse", 167, 3},
      {"TransactionFsaData", 168, 9},
      {"TransactionGetCardInformationRequest", 169, 3},
      {"TransactionGetCardInformationResponse", 170, 6},
      {"TransactionHostCredentialRequest", 171, 5},
      {"TransactionHostCredentialResponse", 172, 1},
      {"TransactionHostInformationRequest", 173, 7},
      {"TransactionHostInformationResponse", 174, 20},
      {"TransactionHostTraceRequest", 175, 6},
      {"TransactionHostTraceResponse", 176, 4},
      {"TransactionLineItemDetail", 177, 11},
      {"TransactionLodging", 178, 10},
      {"TransactionLodgingItem", 179, 3},
      {"TransactionMotoECommerceRequest", 180, 6},
      {"TransactionMotoECommerceResponse", 181, 6},
      {"TransactionMultiMerchant", 182, 2},
      {"TransactionPaymentEmvTag", 183, 26},
      {"TransactionProgramBitmap", 184, 4},
      {"TransactionRestaurant", 185, 3},
      {"TransactionRoomRate", 186, 3},
      {"TransactionSignatureRequest", 187, 3},
      {"TransactionSignatureResponse", 188, 2},
      {"TransactionTaxDetail", 189, 7},
      {"TransactionTorResponse", 190, 15},
      {"TransactionTraceRequest", 191, 8},
      {"TransactionTraceResponse", 192, 7},
      {"TransactionTransactionBehaviorRequest", 193, 15},
      {"TransactionTransactionBehaviorResponse", 194, 2},
      {"TransactionTransactionPromptBitmap", 195, 20},
      {"TransactionVasResponse", 196, 3},
  };
  const std::vector<kestrio::codec::RecordPtr> records = samples::everyClass(1);
  ASSERT_EQ(records.size(), std::size(rows));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ClassRow& row = rows[i];
    EXPECT_STREQ(records[i]->className(), row.name);
    const Bytes bytes = codec().encodeMessage(Value(records[i]));
    ASSERT_GE(bytes.size(), 3u) << row.name;
    EXPECT_EQ(bytes[0], row.typeByte) << row.name;
    EXPECT_EQ(bytes[1], 12) << row.name;  // the field list
    EXPECT_EQ(bytes[2], row.fields) << row.name;
  }
}

// Where one class is given in two places of the design (the module's record and
// the program's encoder), both name the same field at the same position.
struct PositionRow {
  const char* (*fieldName)(std::size_t);
  const char* className;
  std::size_t position;
  const char* field;
};

TEST(TransactionMessages, FieldPositionsAgreeBetweenTheTwoSides) {
  const PositionRow rows[] = {
      // the requests: shared blocks shift as the commands leave some out
      {&TransactionDoCreditRequest::fieldName, "DoCreditRequest", 12, "multiMerchant"},
      {&TransactionDoCreditRequest::fieldName, "DoCreditRequest", 19, "originalTransactionType"},
      {&TransactionDoDebitRequest::fieldName, "DoDebitRequest", 9, "lodging"},
      {&TransactionDoDebitRequest::fieldName, "DoDebitRequest", 15, "fsaData"},
      {&TransactionDoEbtRequest::fieldName, "DoEbtRequest", 9, "hostCredential"},
      {&TransactionDoEbtRequest::fieldName, "DoEbtRequest", 14, "ewicInformation"},
      {&TransactionDoGiftRequest::fieldName, "DoGiftRequest", 10, "taxDetails"},
      {&TransactionDoLoyaltyRequest::fieldName, "DoLoyaltyRequest", 10, "signatureInformation"},
      {&TransactionDoCashRequest::fieldName, "DoCashRequest", 2, "traceInformation"},
      {&TransactionDoCashRequest::fieldName, "DoCashRequest", 12, "originalTransactionType"},
      {&TransactionDoQrPaymentRequest::fieldName, "DoQrPaymentRequest", 4, "commercialInformation"},
      {&TransactionGetCardInformationRequest::fieldName, "GetCardInformationRequest", 2, "enableCardUniqueIdentifier"},
      // the responses
      {&TransactionDoCreditResponse::fieldName, "DoCreditResponse", 17, "payloadData"},
      {&TransactionDoCreditResponse::fieldName, "DoCreditResponse", 19, "taxDetails"},
      {&TransactionDoCreditResponse::fieldName, "DoCreditResponse", 22, "edcType"},
      {&TransactionDoCreditResponse::fieldName, "DoCreditResponse", 25, "dynamicCurrencyConversion"},
      {&TransactionDoDebitResponse::fieldName, "DoDebitResponse", 9, "paymentEmvTag"},
      {&TransactionDoDebitResponse::fieldName, "DoDebitResponse", 17, "fpsInformation"},
      {&TransactionDoEbtResponse::fieldName, "DoEbtResponse", 15, "ewicInformation"},
      {&TransactionDoGiftResponse::fieldName, "DoGiftResponse", 12, "taxDetails"},
      {&TransactionDoLoyaltyResponse::fieldName, "DoLoyaltyResponse", 12, "hostTraceInformation"},
      {&TransactionDoCashResponse::fieldName, "DoCashResponse", 5, "traceInformation"},
      {&TransactionDoQrPaymentResponse::fieldName, "DoQrPaymentResponse", 6, "commercialInformation"},
      {&TransactionGetCardInformationResponse::fieldName, "GetCardInformationResponse", 3, "fleetCard"},
      {&TransactionGetCardInformationResponse::fieldName, "GetCardInformationResponse", 4, "accountInformation"},
      // records
      {&TransactionHostInformationResponse::fieldName, "HostInformationResponse", 18, "additionalResponseData"},
      {&TransactionAccountResponse::fieldName, "AccountResponse", 24, "fleetCardIndicate"},
      {&TransactionAccountRequest::fieldName, "AccountRequest", 17, "enableCardUniqueIdentifier"},
      {&TransactionTransactionBehaviorRequest::fieldName, "TransactionBehaviorRequest", 12, "transactionPromptBitmap"},
      {&TransactionCommercialRequest::fieldName, "CommercialRequest", 15, "lineItemDetails"},
      {&TransactionFleetCardRequest::fieldName, "FleetCardRequest", 13, "vehicleUsageCode"},
      {&TransactionFleetCardResponse::fieldName, "FleetCardResponse", 12, "restrictedProductData"},
      {&TransactionAutoRental::fieldName, "AutoRental", 22, "extraChargeItems"},
      {&TransactionLodging::fieldName, "Lodging", 9, "lodgingItems"},
      {&TransactionTorResponse::fieldName, "TorResponse", 10, "originalTransactionType"},
      {&TransactionPaymentEmvTag::fieldName, "PaymentEmvTag", 10, "cvm"},
      {&TransactionVasResponse::fieldName, "VasResponse", 1, "vasData"},
      {&TransactionCardTypeBitmap::fieldName, "CardTypeBitmap", 19, "sinclair"},
      {&TransactionTransactionPromptBitmap::fieldName, "TransactionPromptBitmap", 19, "motoType"},
      {&TransactionEwicDetail::fieldName, "EwicDetail", 0, "upcPluInd"},
  };
  for (const PositionRow& row : rows) {
    const char* name = row.fieldName(row.position);
    ASSERT_NE(name, nullptr) << row.className << " " << row.position;
    EXPECT_STREQ(name, row.field) << row.className << " " << row.position;
  }
  EXPECT_EQ(TransactionDoCreditResponse::fieldName(26), nullptr);
}

TEST(TransactionMessages, AbsentPresentAndEmptyStayApart) {
  // An empty credit request: byte 144 and 21 nulls; an empty response 26 nulls.
  EXPECT_EQ(TransactionDoCreditRequest().encode(), nulls(21));
  EXPECT_EQ(TransactionDoCreditResponse().encode(), nulls(26));
  const Bytes empty = codec().encodeMessage(tagged(TransactionDoCreditRequest()));
  EXPECT_EQ(empty.front(), 144);

  // A present empty nested record is a list of nulls, not null.
  TransactionDoCreditRequest request;
  request.accountInformation = TransactionAccountRequest();
  request.transactionBehavior = TransactionTransactionBehaviorRequest();
  request.transactionBehavior->acceptedCardType = TransactionCardTypeBitmap();
  const List fields = request.encode();
  EXPECT_EQ(fields[2], Value(nulls(18)));
  List behavior = nulls(15);
  behavior[2] = Value(nulls(22));
  EXPECT_EQ(fields[9], Value(behavior));

  // NotSet travels as 0, absent as null; both read back as sent.
  request.transactionType = TransactionTransactionType::NotSet;
  EXPECT_EQ(request.encode()[0], Value(0));
  EXPECT_EQ(request.encode()[19], Value());
  EXPECT_EQ(TransactionDoCreditRequest::decode(request.encode()), request);

  // The card-payment service's types at position 0.
  const std::pair<TransactionTransactionType, int> types[] = {
      {TransactionTransactionType::Sale, 2},   {TransactionTransactionType::Return, 3},
      {TransactionTransactionType::Authorization, 4}, {TransactionTransactionType::Adjust, 7},
      {TransactionTransactionType::Void, 17},  {TransactionTransactionType::Reversal, 46},
  };
  for (const auto& [type, index] : types) {
    request.transactionType = type;
    EXPECT_EQ(request.encode()[0], Value(index)) << index;
  }
}

TEST(TransactionMessages, ListItemsTravelTaggedAndEmptyListsStayLists) {
  TransactionDoCashRequest cash;
  TransactionTaxDetail tax;
  tax.taxAmount = "8";
  cash.taxDetails = std::vector<std::optional<TransactionTaxDetail>>{tax, tax};
  const Bytes bytes = codec().encodeMessage(tagged(cash));
  // [142, list of 13, null, ..., taxDetails at 9: list of two items of 189 with 7 fields]
  int tagged189 = 0;
  for (std::size_t i = 0; i + 2 < bytes.size(); ++i) {
    if (bytes[i] == 189 && bytes[i + 1] == 12 && bytes[i + 2] == 7) ++tagged189;
  }
  EXPECT_EQ(tagged189, 2);
  const Value back = codec().decodeMessage(bytes);
  EXPECT_EQ(back.record<TransactionDoCashRequest>(), cash);

  cash.taxDetails = std::vector<std::optional<TransactionTaxDetail>>{};
  EXPECT_EQ(cash.encode()[9], Value(List{}));
  cash.taxDetails.reset();
  EXPECT_EQ(cash.encode()[9], Value());

  // vasData: null is absent, [] is a present empty list.
  TransactionVasResponse vas;
  EXPECT_FALSE(TransactionVasResponse::decode(vas.encode()).vasData.has_value());
  vas.vasData = std::vector<std::optional<std::string>>{};
  const TransactionVasResponse emptyVas = TransactionVasResponse::decode(vas.encode());
  ASSERT_TRUE(emptyVas.vasData.has_value());
  EXPECT_TRUE(emptyVas.vasData->empty());
}

struct BadList {
  const char* name;
  std::function<void()> decode;
};

TEST(TransactionMessages, ShortListsAndIndexesOutOfRangeFail) {
  auto withIndex = [](std::size_t count, std::size_t at, int index) {
    List fields = nulls(count);
    fields[at] = Value(index);
    return fields;
  };
  const BadList bad[] = {
      {"CreditResponseOf25", [] { TransactionDoCreditResponse::decode(nulls(25)); }},
      {"CofIndicator2", [&] { TransactionCofRequest::decode(withIndex(8, 3, 2)); }},
      {"EntryMode9", [&] { TransactionAccountResponse::decode(withIndex(25, 1, 9)); }},
      {"NegativeEntryMode", [&] { TransactionAccountResponse::decode(withIndex(25, 1, -1)); }},
      {"TransactionType47", [&] { TransactionDoCreditRequest::decode(withIndex(21, 0, 47)); }},
      {"CardType34", [&] { TransactionAccountRequest::decode(withIndex(18, 16, 34)); }},
      {"SignatureStatus7", [&] { TransactionSignatureResponse::decode(withIndex(2, 0, 7)); }},
  };
  for (const BadList& c : bad) EXPECT_THROW(c.decode(), std::out_of_range) << c.name;
  // An index in the 64-bit form is a value of another kind, even one in range.
  List wide = nulls(8);
  wide[3] = Value::wideInteger(1);
  EXPECT_THROW(TransactionCofRequest::decode(wide), kestrio::codec::TypeError);

  // A list longer than the class ignores the rest; the last index of a list reads.
  List longer = nulls(27);
  longer[26] = Value("ignored");
  EXPECT_EQ(TransactionDoCreditResponse::decode(longer), TransactionDoCreditResponse());
  EXPECT_EQ(TransactionAccountResponse::decode(withIndex(25, 1, 8)).entryMode, TransactionEntryMode::RearCamera);
  EXPECT_EQ(TransactionCofRequest::decode(withIndex(8, 3, 1)).cofIndicator, TransactionCofIndicator::Yes);
  EXPECT_EQ(TransactionVasResponse::decode(withIndex(3, 0, 15)).vasCode, TransactionVasResponseCode::UnknownError);

  // A nested record sent tagged where its plain list belongs is the wrong kind.
  List credit = nulls(21);
  credit[1] = tagged(TransactionAmountRequest());
  EXPECT_THROW(TransactionDoCreditRequest::decode(credit), kestrio::codec::TypeError);
}

TEST(TransactionEnumerations, NamesAndTextFormsKeepTheirSpelling) {
  const std::pair<std::string, std::string> cases[] = {
      {valueName(TransactionCardType::Prepagopr), "Prepagopr"},
      {valueName(TransactionVehicleClassId::FifteenPassingVan), "FifteenPassingVan"},
      {valueName(TransactionEntryMode::ChipFallBackSwipe), "ChipFallBackSwipe"},
      {valueName(TransactionDebitAccountType::Saving), "Saving"},
      {valueName(TransactionLodgingSpecialProgramCode::AdvancedDeposit), "AdvancedDeposit"},
      {valueName(TransactionRentalProgramType::AdvanceDeposit), "AdvanceDeposit"},
      {textForm(TransactionEntryMode::Chip), "TransactionEntryMode.Chip"},
      {textForm(TransactionCardType::Visa), "TransactionCardType.Visa"},
      {valueName(static_cast<TransactionCardType>(34)), ""},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
  // Like-looking flags differ in order.
  EXPECT_EQ(static_cast<int>(TransactionFleetCardIndicate::Yes), 1);
  EXPECT_EQ(static_cast<int>(TransactionForceCc::No), 1);
  EXPECT_EQ(static_cast<int>(TransactionAccessibilityPinPad::Off), 3);
  EXPECT_EQ(kTransactionTransactionTypeCount, 47u);
  EXPECT_EQ(kTransactionCardTypeCount, 34u);
}

TEST(TransactionMessages, EverySampleRoundTripsThroughTheCodec) {
  for (const kestrio::codec::RecordPtr& record : samples::everyClass(3)) {
    const Value value(record);
    EXPECT_EQ(codec().decodeMessage(codec().encodeMessage(value)), value) << record->className();
  }
}

// Each dump hides the card data a terminal message can carry and still shows the rest.
struct TransactionDumpCase {
  const char* name;
  std::string dump;
  std::vector<std::string> hidden, shown;
};

void expectTransactionDumps(const std::vector<TransactionDumpCase>& cases) {
  for (const TransactionDumpCase& c : cases) {
    for (const std::string& secret : c.hidden)
      EXPECT_EQ(c.dump.find(secret), std::string::npos) << c.name << ": " << secret << " in " << c.dump;
    for (const std::string& plain : c.shown)
      EXPECT_NE(c.dump.find(plain), std::string::npos) << c.name << ": " << plain << " missing from " << c.dump;
  }
}

TEST(TransactionMessages, TheCardAccountsSecretsAreHiddenInTheirDumps) {
  TransactionAccountRequest request;
  request.account = "4111111111111111";
  request.cardExpireDate = "1230";
  request.cvvCode = "737";
  request.originalPan = "5500000000000004";
  request.originalExpiryDate = "0929";
  request.firstName = "Ann";
  TransactionDoCreditRequest credit;
  credit.accountInformation = request;
  TransactionAccountResponse response;
  response.account = "4242424242424242";
  response.expireDate = "1131";
  response.track1Data = "B4242424242424242^LEE/ANN^1131";
  response.track2Data = "4242424242424242=1131";
  response.track3Data = "TRACKTHREE";
  response.cardHolder = "LEE/ANN";
  const std::vector<std::string> requestSecrets{"4111111111111111", "1230", "737", "5500000000000004", "0929"};
  expectTransactionDumps({
      {"AccountRequest", request.dump(), requestSecrets, {"Ann"}},
      {"InACreditRequest", credit.dump(), requestSecrets, {"Ann"}},
      {"AccountResponse", response.dump(), {"4242424242424242", "1131", "TRACKTHREE"}, {"LEE/ANN"}},
  });
}

TEST(TransactionMessages, TheStoredCardTokensAreHiddenInTheirDumps) {
  TransactionCofRequest request;
  request.token = "tok_request_secret";
  request.tokenSerialNumber = "SN-1";
  TransactionCofResponse response;
  response.token = "tok_response_secret";
  response.transactionIdentifier = "TID-9";
  expectTransactionDumps({
      {"CofRequest", request.dump(), {"tok_request_secret"}, {"SN-1"}},
      {"CofResponse", response.dump(), {"tok_response_secret"}, {"TID-9"}},
  });
}

TEST(TransactionMessages, TheHostPasswordsAreHiddenInTheirDumps) {
  TransactionHostCredentialRequest request;
  request.mid = "MID-7";
  request.serviceUser = "svc";
  request.servicePassword = "service-pass";
  request.userName = "clerk";
  request.password = "clerk-pass";
  expectTransactionDumps({{"HostCredentialRequest", request.dump(), {"service-pass", "clerk-pass"}, {"MID-7", "clerk"}}});
}

}  // namespace
}  // namespace POSLinkTransaction
