// The gift and EBT requests from their tables, and their replies (EWIC lists
// included) into the response tables.
#include <gtest/gtest.h>

#include "app/poslink2/field_tables/table_edits.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "app/poslink2/field_tables/table_test_support.h"
#include "app/poslink2/field_tables/transaction_data.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkTransaction;
using Leaves = std::map<std::string, int>;

constexpr const char* kGiftReq = "Transaction_Request_DoGiftRequest-";
constexpr const char* kEbtReq = "Transaction_Request_DoEbtRequest-";
constexpr const char* kGiftRsp = "Transaction_Response_DoGiftResponse-";
constexpr const char* kEbtRsp = "Transaction_Response_DoEbtResponse-";

FieldValue row(std::vector<std::pair<const char*, FieldValue>> cells) {
  FieldList r;
  for (auto& [name, value] : cells) r.emplace_back(std::make_shared<Entry>(Entry{{"name", name}, {"kValue", std::move(value)}}));
  return FieldValue(std::move(r));
}

TEST(GiftEbtRequests, UntouchedTablesGiveTheirDefaults) {
  const Table giftTable = TransactionReqData::doGiftData();
  const TransactionDoGiftRequest gift = TransactionReqData::formDoGiftRequest(giftTable);
  // Sale, "100", "1", 52 empty texts, 21 menus NotSet, the accepted cards' 22 and the
  // entry modes' 5 flags; program prompts, transaction prompts and tax details absent.
  EXPECT_EQ(leafCounts(gift.encode()),
            (Leaves{{"int:2", 1}, {"text:100", 1}, {"text:1", 1}, {"text:", 52}, {"int:0", 21}, {"bool:true", 27},
                    {"null", 3}}));
  EXPECT_TRUE(gift.amountInformation && gift.accountInformation && gift.traceInformation && gift.cashierInformation &&
              gift.restaurant && gift.transactionBehavior && gift.hostInformation && gift.multiMerchant &&
              gift.hostCredential && gift.signatureInformation && gift.hostTraceInformation);
  EXPECT_FALSE(gift.transactionBehavior->programPromptsFlag || gift.transactionBehavior->transactionPromptBitmap ||
               gift.taxDetails);
  EXPECT_EQ(TransactionReqData::formDoGiftRequest(giftTable), gift);

  const TransactionDoEbtRequest ebt = TransactionReqData::formDoEbtRequest(TransactionReqData::doEbtData());
  // As the gift request, the EWIC discount one more empty text, the accepted cards
  // switched off and the EWIC items absent.
  EXPECT_EQ(leafCounts(ebt.encode()),
            (Leaves{{"int:2", 1}, {"text:100", 1}, {"text:1", 1}, {"text:", 53}, {"int:0", 21}, {"bool:true", 5},
                    {"null", 5}}));
  ASSERT_TRUE(ebt.ewicInformation && ebt.transactionBehavior->entryMode);
  EXPECT_EQ(ebt.ewicInformation->ewicDiscountAmount, "");
  EXPECT_FALSE(ebt.ewicInformation->ewicData || ebt.taxDetails || ebt.transactionBehavior->acceptedCardType);
}

TEST(GiftEbtRequests, AnEmptyTableGivesEveryRecordWithAbsentFields) {
  const TransactionDoEbtRequest ebt = TransactionReqData::formDoEbtRequest({});
  // 55 texts, 22 menus, 51 flags and two lists inside twelve records and four bitmaps.
  EXPECT_EQ(leafCounts(ebt.encode()), (Leaves{{"null", 130}}));
  ASSERT_TRUE(ebt.ewicInformation && ebt.transactionBehavior);
  const auto& b = *ebt.transactionBehavior;
  EXPECT_TRUE(b.acceptedCardType && b.programPromptsFlag && b.entryMode && b.transactionPromptBitmap);
  EXPECT_EQ(leafCounts(TransactionReqData::formDoGiftRequest({}).encode()), (Leaves{{"null", 128}}));
}

TEST(GiftEbtRequests, BitmapsFollowTheirTwoKeysAndFlagsGoAsTheyStand) {
  const std::string prompts = std::string(kGiftReq) + "transactionBehavior_programPromptsFlag";
  const std::string cards = std::string(kGiftReq) + "transactionBehavior_acceptedCardType";
  struct Case {
    const char* name;
    const char* key;  // the one key made true
  };
  for (const Case& c : {Case{"SwitchedOn", "kBitmapEnable"}, Case{"OnlyOpened", "kGroupArrowOpen"}}) {
    Table table = TransactionReqData::doGiftData();
    entryAt(table, prompts).set(c.key, true);
    const auto sent = TransactionReqData::formDoGiftRequest(table).transactionBehavior->programPromptsFlag;
    ASSERT_TRUE(sent.has_value()) << c.name;
    EXPECT_EQ(leafCounts(sent->encode()), (Leaves{{"bool:false", 4}})) << c.name;
  }

  Table off = TransactionReqData::doGiftData();
  switchBitmap(off, entryAt(off, cards), false);
  entryAt(off, cards + "_visa").set("kValue", false);
  EXPECT_FALSE(TransactionReqData::formDoGiftRequest(off).transactionBehavior->acceptedCardType.has_value());
  entryAt(off, cards + "_amex").set("kValue", "no");
  EXPECT_THROW(TransactionReqData::formDoGiftRequest(off), FieldTypeError);

  Table unset = TransactionReqData::doGiftData();
  entryAt(unset, std::string(kGiftReq) + "transactionBehavior_entryMode_chip").set("kValue", FieldValue());
  entryAt(unset, std::string(kGiftReq) + "accountInformation_account").set("kValue", " ");
  const TransactionDoGiftRequest r = TransactionReqData::formDoGiftRequest(unset);
  ASSERT_TRUE(r.transactionBehavior->entryMode);
  EXPECT_FALSE(r.transactionBehavior->entryMode->chip.has_value());
  EXPECT_EQ(r.transactionBehavior->entryMode->swipe, true);
  EXPECT_EQ(r.accountInformation->account, " ");
}

TEST(GiftEbtRequests, ListRowsBecomeRecordsByCellName) {
  Table gift = TransactionReqData::doGiftData();
  entryAt(gift, std::string(kGiftReq) + "taxDetails")
      .set("data", FieldList{row({{"taxType", enumValueOf(TransactionTaxType::CitySalesTax)}, {"taxRate", "8.25"}}),
                             row({{"taxAmount", "3"}})});
  const TransactionDoGiftRequest r = TransactionReqData::formDoGiftRequest(gift);
  ASSERT_TRUE(r.taxDetails);
  ASSERT_EQ(r.taxDetails->size(), 2u);
  EXPECT_EQ((*r.taxDetails)[0]->taxRate, "8.25");
  EXPECT_EQ((*r.taxDetails)[0]->taxType, TransactionTaxType::CitySalesTax);
  EXPECT_EQ((*r.taxDetails)[1]->taxAmount, "3");
  EXPECT_FALSE((*r.taxDetails)[1]->taxRate.has_value());

  Table ebt = TransactionReqData::doEbtData();
  entryAt(ebt, std::string(kEbtReq) + "ewicInformation_ewicData")
      .set("data", FieldList{row({{"upcPluInd", "0"}, {"upcPluData", "036000291452"}, {"actionCode", "99"}})});
  const TransactionDoEbtRequest e = TransactionReqData::formDoEbtRequest(ebt);
  ASSERT_TRUE(e.ewicInformation->ewicData);
  TransactionEwicData expected;
  expected.upcPluInd = "0";
  expected.upcPluData = "036000291452";
  EXPECT_EQ(*e.ewicInformation->ewicData, (std::vector<std::optional<TransactionEwicData>>{expected}));

  Table named = TransactionReqData::doEbtData();
  entryAt(named, std::string(kEbtReq) + "accountInformation_ebtType").set("kValue", "FoodStamp");
  EXPECT_THROW(TransactionReqData::formDoEbtRequest(named), FieldTypeError);
}

TransactionTaxDetail tax(const char* amount) {
  TransactionTaxDetail t;
  t.taxAmount = amount;
  return t;
}

TEST(GiftEbtFills, AbsentRecordsGiveNullsAndLeaveTheirGroups) {
  TransactionDoGiftResponse reply;
  reply.responseCode = "000000";
  Table gift = TransactionRspData::doGiftData();
  ASSERT_EQ(fillResponseTable(gift, TransactionRspData::parseRspTransactionDoGiftResponse(reply)), std::nullopt);
  // 18 texts, the 25 of the additional data and the payment method.
  EXPECT_EQ(nullsUnder(gift, "hostInformation", DataItemType::CellInput), (std::pair{44, 44}));
  EXPECT_EQ(nullsUnder(gift, "torInformation", DataItemType::CellInput), (std::pair{12, 12}));
  EXPECT_EQ(nullsUnder(gift, "torInformation", DataItemType::Menu), (std::pair{3, 3}));
  for (const char* group : {"hostInformation", "torInformation"}) {
    EXPECT_EQ(entryAt(gift, std::string(kGiftRsp) + group)["kValue"], FieldValue(""));
    EXPECT_EQ(entryAt(gift, std::string(kGiftRsp) + group)["kGroupArrowOpen"], FieldValue(true));
  }
  EXPECT_EQ(entryAt(gift, std::string(kGiftRsp) + "responseCode")["kValue"], FieldValue("000000"));

  TransactionDoEbtResponse noEwic;
  Table ebt = TransactionRspData::doEbtData();
  ASSERT_EQ(fillResponseTable(ebt, TransactionRspData::parseRspTransactionDoEbtResponse(noEwic)), std::nullopt);
  for (const char* list : {"ewicInformation_ewicBalance", "ewicInformation_ewicDetail"})
    EXPECT_TRUE(entryAt(ebt, std::string(kEbtRsp) + list)["data"].get<FieldList>()->empty()) << list;
  EXPECT_TRUE(entryAt(ebt, std::string(kEbtRsp) + "ewicInformation_earliestBenefitExpiryDate")["kValue"].isNull());
}

TEST(GiftEbtFills, EwicListsBecomeRows) {
  TransactionDoEbtResponse reply;
  reply.ewicInformation.emplace();
  reply.ewicInformation->ewicBalance = std::vector<std::optional<TransactionEwicBalance>>{
      allTexts<TransactionEwicBalance>("1"), allTexts<TransactionEwicBalance>("2")};
  TransactionEwicDetail detail = allTexts<TransactionEwicDetail>("d", {0});
  detail.upcPluInd = TransactionEwicGroupType::PluData;
  reply.ewicInformation->ewicDetail = std::vector<std::optional<TransactionEwicDetail>>{detail};
  Table table = TransactionRspData::doEbtData();
  ASSERT_EQ(fillResponseTable(table, TransactionRspData::parseRspTransactionDoEbtResponse(reply)), std::nullopt);

  const FieldList& balances = *entryAt(table, std::string(kEbtRsp) + "ewicInformation_ewicBalance")["data"].get<FieldList>();
  ASSERT_EQ(balances.size(), 2u);
  for (const FieldValue& r : balances) EXPECT_EQ(r.get<FieldList>()->size(), 3u);
  const Entry& code = **(*balances[0].get<FieldList>())[0].get<EntryPtr>();
  EXPECT_EQ(code.name(), "productCode");
  EXPECT_EQ(code.kID(), "Transaction_Response_DoEbtResponse-ewicInformation_ewicBalance-productCode");
  EXPECT_EQ((**(*balances[1].get<FieldList>())[2].get<EntryPtr>())["kValue"], FieldValue("2"));
  const FieldList& details = *entryAt(table, std::string(kEbtRsp) + "ewicInformation_ewicDetail")["data"].get<FieldList>();
  ASSERT_EQ(details.size(), 1u);
  const FieldList& cells = *details[0].get<FieldList>();
  ASSERT_EQ(cells.size(), 7u);
  EXPECT_EQ(*(*cells[0].get<EntryPtr>())->type(), DataItemType::Menu);
  EXPECT_EQ((**cells[0].get<EntryPtr>())["kValue"], FieldValue(enumValueOf(TransactionEwicGroupType::PluData)));
  EXPECT_EQ((**cells[6].get<EntryPtr>())["kValue"], FieldValue("d"));
}

TEST(GiftEbtFills, TheLookupAnswersOnlyItsOwnKIDs) {
  TransactionDoEbtResponse reply;
  reply.responseCode = "000000";
  reply.hostInformation.emplace();
  reply.hostInformation->hostResponseCode = "00";
  struct Case {
    std::string kID;
    bool answered;
  };
  const Case cases[] = {
      {std::string(kEbtRsp) + "responseCode", true},
      {std::string(kGiftRsp) + "responseCode", false},
      {"transaction_response_doebtresponse-responseCode", false},
      {std::string(kEbtRsp) + "transactionType_Sale", false},
      {std::string(kEbtRsp) + "ewicInformation_ewicBalance_productCode", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const ReplyValue v = TransactionRspData::_parseTransactionDoEbtResponse(c.kID, reply);
    EXPECT_EQ(!v.value.isNull(), c.answered) << c.kID;
  }
  const ReplyValue host = TransactionRspData::_parseTransactionDoEbtResponse(std::string(kEbtRsp) + "hostInformation", reply);
  ASSERT_NE(host.record, nullptr);
  EXPECT_EQ(*dynamic_cast<const TransactionHostInformationResponse*>(host.record.get()), *reply.hostInformation);
}

TEST(GiftEbtFills, ASecondReplyLeavesNothingOfTheFirst) {
  TransactionDoGiftResponse first = allTexts<TransactionDoGiftResponse>("1", {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
  first.hostInformation = allTexts<TransactionHostInformationResponse>("1", {18});
  first.transactionType = TransactionTransactionType::Sale;
  first.taxDetails = std::vector<std::optional<TransactionTaxDetail>>{tax("1")};
  Table table = TransactionRspData::doGiftData();
  ASSERT_EQ(fillResponseTable(table, TransactionRspData::parseRspTransactionDoGiftResponse(first)), std::nullopt);
  EXPECT_EQ(entryAt(table, std::string(kGiftRsp) + "hostInformation_printLine3")["kValue"], FieldValue("1"));

  TransactionDoGiftResponse second;
  second.responseCode = "2";
  ASSERT_EQ(fillResponseTable(table, TransactionRspData::parseRspTransactionDoGiftResponse(second)), std::nullopt);
  for (const EntryPtr& e : table) {
    const DataItemType kind = *e->type();
    if (e->kID() == std::string(kGiftRsp) + "responseCode") EXPECT_EQ((*e)["kValue"], FieldValue("2"));
    else if (kind == DataItemType::CellInput || kind == DataItemType::Menu) EXPECT_TRUE((*e)["kValue"].isNull()) << e->kID();
    if (kind == DataItemType::ModelList) EXPECT_TRUE((*e)["data"].get<FieldList>()->empty());
  }
}

TEST(GiftEbtFills, AnAbsentTaxItemStopsTheWalkAtItsList) {
  Table table = TransactionRspData::doGiftData();
  TransactionDoGiftResponse reply;
  reply.responseCode = "000000";
  reply.hostTraceInformation.emplace();
  reply.hostTraceInformation->hostTraceNumber = "77";
  reply.taxDetails = std::vector<std::optional<TransactionTaxDetail>>{tax("1"), std::nullopt};
  EXPECT_THROW(fillTable(table, TransactionRspData::parseRspTransactionDoGiftResponse(reply), "gift response table"),
               FieldTypeError);
  EXPECT_EQ(entryAt(table, std::string(kGiftRsp) + "responseCode")["kValue"], FieldValue("000000"));
  EXPECT_FALSE(entryAt(table, std::string(kGiftRsp) + "taxDetails").has("data"));
  EXPECT_EQ(entryAt(table, std::string(kGiftRsp) + "hostTraceInformation_hostTraceNumber")["kValue"], FieldValue(" "));
}

}  // namespace
}  // namespace kestrio::poslink
