// The debit, cash and card-information requests from their tables, and their
// replies into the response tables.
#include <gtest/gtest.h>

#include "app/poslink2/field_tables/table_edits.h"
#include "app/poslink2/field_tables/table_test_support.h"
#include "app/poslink2/field_tables/transaction_data.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkTransaction;
using Leaves = std::map<std::string, int>;

constexpr const char* kDebitReq = "Transaction_Request_DoDebitRequest-";
constexpr const char* kCashReq = "Transaction_Request_DoCashRequest-";
constexpr const char* kDebitRsp = "Transaction_Response_DoDebitResponse-";
constexpr const char* kCashRsp = "Transaction_Response_DoCashResponse-";
constexpr const char* kCardRsp = "Transaction_Response_GetCardInformationResponse-";

TransactionTaxDetail tax(const char* amount) {
  TransactionTaxDetail t;
  t.taxType = TransactionTaxType::StateSalesTax;
  t.taxAmount = amount;
  return t;
}

void fill(Table& table, std::function<void(Entry&)> step) {
  ASSERT_EQ(fillResponseTable(table, step), std::nullopt);
}

TEST(DebitCashCardRequests, UntouchedTablesGiveTheirDefaults) {
  struct Case {
    const char* name;
    codec::List fields;
    Leaves leaves;
  };
  const Case cases[] = {
      // Sale, "100", "1", 65 empty texts, 25 menus NotSet, entry mode's five flags; the
      // three switched-off bitmaps and the three lists absent.
      {"Debit", TransactionReqData::formDoDebitRequest(TransactionReqData::doDebitData()).encode(),
       {{"int:2", 1}, {"text:100", 1}, {"text:1", 1}, {"text:", 65}, {"int:0", 25}, {"bool:true", 5}, {"null", 6}}},
      // The accepted card types start switched on here.
      {"Cash", TransactionReqData::formDoCashRequest(TransactionReqData::doCashData()).encode(),
       {{"int:2", 1}, {"text:100", 1}, {"text:1", 1}, {"text:", 40}, {"int:0", 15}, {"bool:true", 27}, {"null", 3}}},
      {"CardInformation",
       TransactionReqData::formGetCardInformationRequest(TransactionReqData::getCardInformationData()).encode(),
       {{"int:2", 1}, {"text:100", 1}, {"text:", 7}, {"int:0", 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(leafCounts(c.fields), c.leaves) << c.name;

  const Table table = TransactionReqData::doDebitData();
  const TransactionDoDebitRequest debit = TransactionReqData::formDoDebitRequest(table);
  EXPECT_EQ(debit.transactionType, TransactionTransactionType::Sale);
  EXPECT_EQ(debit.originalTransactionType, TransactionTransactionType::NotSet);
  ASSERT_TRUE(debit.accountInformation && debit.lodging && debit.fsaData && debit.transactionBehavior);
  EXPECT_EQ(debit.accountInformation->account, "");
  EXPECT_FALSE(debit.transactionBehavior->acceptedCardType || debit.transactionBehavior->programPromptsFlag ||
               debit.transactionBehavior->transactionPromptBitmap);
  ASSERT_TRUE(debit.transactionBehavior->entryMode);
  EXPECT_EQ(debit.transactionBehavior->entryMode->scan, true);
  EXPECT_FALSE(debit.taxDetails || debit.lodging->roomRates || debit.lodging->lodgingItems);
  EXPECT_EQ(TransactionReqData::formDoDebitRequest(table), debit);  // the table is only read

  const TransactionDoCashRequest cash = TransactionReqData::formDoCashRequest(TransactionReqData::doCashData());
  ASSERT_TRUE(cash.transactionBehavior->acceptedCardType);
  EXPECT_EQ(cash.transactionBehavior->acceptedCardType->giftOrLoyalty, true);
  const auto card = TransactionReqData::formGetCardInformationRequest(TransactionReqData::getCardInformationData());
  ASSERT_TRUE(card.amountInformation);
  EXPECT_EQ(card.amountInformation->transactionAmount, "100");
  EXPECT_EQ(card.enableCardUniqueIdentifier, TransactionEnableCardUniqueIdentifier::NotSet);
}

TEST(DebitCashCardRequests, ABitmapIsLeftOutOnlyWhenBothItsKeysAreFalse) {
  struct Case {
    const char* name;
    FieldValue open, enabled;
    bool sent;
  };
  const Case cases[] = {
      {"BothFalse", false, false, false},
      {"OnlyOpen", true, false, true},
      {"OnlyEnabled", false, true, true},
      {"BothTrue", true, true, true},
  };
  const std::string cards = std::string(kDebitReq) + "transactionBehavior_acceptedCardType";
  for (const Case& c : cases) {
    Table table = TransactionReqData::doDebitData();
    entryAt(table, cards).set("kGroupArrowOpen", c.open);
    entryAt(table, cards).set("kBitmapEnable", c.enabled);
    const auto sent = TransactionReqData::formDoDebitRequest(table).transactionBehavior->acceptedCardType;
    ASSERT_EQ(sent.has_value(), c.sent) << c.name;
    if (sent) EXPECT_EQ(leafCounts(sent->encode()), (Leaves{{"bool:true", 22}})) << c.name;
  }

  // Switched on as the console does it: the 22 flags show and all go out true.
  Table table = TransactionReqData::doDebitData();
  switchBitmap(table, entryAt(table, cards), true);
  EXPECT_TRUE(*entryAt(table, cards + "_visa")["kShow"].get<bool>());
  const auto r = TransactionReqData::formDoDebitRequest(table);
  EXPECT_EQ(leafCounts(r.transactionBehavior->acceptedCardType->encode()), (Leaves{{"bool:true", 22}}));
  // Program prompts switched on without touching a flag: four false flags.
  const std::string prompts = std::string(kCashReq) + "transactionBehavior_programPromptsFlag";
  Table cash = TransactionReqData::doCashData();
  switchBitmap(cash, entryAt(cash, prompts), true);
  EXPECT_EQ(leafCounts(TransactionReqData::formDoCashRequest(cash).transactionBehavior->programPromptsFlag->encode()),
            (Leaves{{"bool:false", 4}}));
}

TEST(DebitCashCardRequests, AValueOfAnotherKindFailsTheBuild) {
  // Read although its bitmap is switched off.
  Table debit = TransactionReqData::doDebitData();
  entryAt(debit, std::string(kDebitReq) + "transactionBehavior_transactionPromptBitmap_tax").set("kValue", "yes");
  EXPECT_THROW(TransactionReqData::formDoDebitRequest(debit), FieldTypeError);
  Table card = TransactionReqData::getCardInformationData();
  entryAt(card, "Transaction_Request_GetCardInformationRequest-enableCardUniqueIdentifier").set("kValue", "On");
  EXPECT_THROW(TransactionReqData::formGetCardInformationRequest(card), FieldTypeError);
}

TEST(DebitCashCardRequests, ATableOfOnlyTheCommandGivesEveryRecordEmpty) {
  const Table debit{TransactionReqData::doDebitData().front()};
  const TransactionDoDebitRequest r = TransactionReqData::formDoDebitRequest(debit);
  // 67 texts, 26 menus, 51 flags and 3 lists, all absent, inside 17 present records.
  EXPECT_EQ(leafCounts(r.encode()), (Leaves{{"null", 147}}));
  ASSERT_TRUE(r.transactionBehavior && r.transactionBehavior->acceptedCardType && r.transactionBehavior->entryMode &&
              r.transactionBehavior->programPromptsFlag && r.transactionBehavior->transactionPromptBitmap);
  EXPECT_TRUE(r.lodging && r.fsaData && r.hostCredential && r.signatureInformation);

  const auto card = TransactionReqData::formGetCardInformationRequest({TransactionReqData::getCardInformationData().front()});
  ASSERT_TRUE(card.amountInformation);
  EXPECT_EQ(leafCounts(card.encode()), (Leaves{{"null", 10}}));
}

TEST(DebitCashCardRequests, OfTwoEntriesWithOneKIDTheFirstCountsAndListsBecomeRecords) {
  const std::string amount = std::string(kDebitReq) + "amountInformation_transactionAmount";
  Table table = TransactionReqData::doDebitData();
  table.insert(table.begin() + 1, std::make_shared<Entry>(Entry{{"kID", amount}, {"kValue", "999"}}));
  table.push_back(std::make_shared<Entry>(Entry{{"kID", amount}, {"kValue", "555"}}));
  EXPECT_EQ(TransactionReqData::formDoDebitRequest(table).amountInformation->transactionAmount, "999");

  // Rows of the lodging lists, matched by name.
  const auto row = [](std::vector<std::pair<const char*, FieldValue>> cells) {
    FieldList r;
    for (auto& [name, value] : cells)
      r.emplace_back(std::make_shared<Entry>(Entry{{"name", name}, {"kValue", std::move(value)}}));
    return FieldValue(std::move(r));
  };
  Table lodging = TransactionReqData::doDebitData();
  entryAt(lodging, std::string(kDebitReq) + "lodging_lodgingItems")
      .set("data", FieldList{row({{"itemType", enumValueOf(TransactionAdditionalChargeItemType::MiniBar)},
                                  {"itemAmount", "12"}})});
  entryAt(lodging, std::string(kDebitReq) + "lodging_roomRates")
      .set("data", FieldList{row({{"stayDuration", "2"}}), row({{"roomRateAmount", "90"}})});
  const TransactionDoDebitRequest r = TransactionReqData::formDoDebitRequest(lodging);
  ASSERT_TRUE(r.lodging->lodgingItems && r.lodging->roomRates);
  ASSERT_EQ(r.lodging->lodgingItems->size(), 1u);
  EXPECT_EQ((*r.lodging->lodgingItems)[0]->itemType, TransactionAdditionalChargeItemType::MiniBar);
  EXPECT_EQ((*r.lodging->lodgingItems)[0]->itemAmount, "12");
  EXPECT_FALSE((*r.lodging->lodgingItems)[0]->itemCode.has_value());
  ASSERT_EQ(r.lodging->roomRates->size(), 2u);
  EXPECT_EQ((*r.lodging->roomRates)[1]->roomRateAmount, "90");
}

TEST(DebitCashCardFills, AbsentRecordsGiveNullsUnderThemAndKeepTheirGroups) {
  struct Case {
    const char* name;
    TransactionDoDebitResponse reply;
    const char* path;
    std::pair<int, int> cells;  // cells under the path, of them null
  };
  TransactionDoDebitResponse noHost;
  noHost.responseCode = "000000";
  TransactionDoDebitResponse noAdditional;
  noAdditional.hostInformation = allTexts<TransactionHostInformationResponse>("h", {18});
  TransactionDoDebitResponse noEmv = noAdditional;
  const Case cases[] = {
      {"NoHostInformation", noHost, "hostInformation", {44, 44}},
      {"HostWithoutAdditionalData", noAdditional, "hostInformation", {44, 25}},
      {"HostWithoutAdditionalData", noAdditional, "hostInformation_additionalResponseData", {25, 25}},
      {"NoEmvTags", noEmv, "paymentEmvTag", {25, 25}},
  };
  for (const Case& c : cases) {
    Table table = TransactionRspData::doDebitData();
    fill(table, TransactionRspData::parseRspTransactionDoDebitResponse(c.reply));
    EXPECT_EQ(nullsUnder(table, c.path, DataItemType::CellInput), c.cells) << c.name << " " << c.path;
    for (const char* group : {"hostInformation", "hostInformation_additionalResponseData"}) {
      const Entry& g = entryAt(table, std::string(kDebitRsp) + group);
      EXPECT_EQ(g["kValue"], FieldValue("")) << c.name;
      EXPECT_EQ(g["kGroupArrowOpen"], FieldValue(true)) << c.name;
    }
  }
  // The EMV record's 26 fields: 25 texts and the verification method's menu.
  Table table = TransactionRspData::doDebitData();
  fill(table, TransactionRspData::parseRspTransactionDoDebitResponse(noEmv));
  EXPECT_TRUE(entryAt(table, std::string(kDebitRsp) + "paymentEmvTag_cvm")["kValue"].isNull());
  EXPECT_EQ(entryAt(table, std::string(kDebitRsp) + "hostInformation_paymentMethod")["kValue"], FieldValue("h"));
}

TEST(DebitCashCardFills, ListsBecomeRowsOrStayEmpty) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::optional<TransactionTaxDetail>>> taxes;
    std::optional<std::vector<std::optional<std::string>>> vas;
    std::size_t rows;
    std::size_t texts;
  };
  const Case cases[] = {
      {"Absent", std::nullopt, std::nullopt, 0, 0},
      {"Empty", std::vector<std::optional<TransactionTaxDetail>>{}, std::vector<std::optional<std::string>>{}, 0, 0},
      {"Two", std::vector<std::optional<TransactionTaxDetail>>{tax("3"), tax("4")},
       std::vector<std::optional<std::string>>{"a", "b", "c"}, 2, 3},
  };
  for (const Case& c : cases) {
    Table table = TransactionRspData::doDebitData();
    TransactionDoDebitResponse reply;
    reply.taxDetails = c.taxes;
    if (c.vas) {
      reply.vasInformation.emplace();
      reply.vasInformation->vasData = c.vas;
    }
    fill(table, TransactionRspData::parseRspTransactionDoDebitResponse(reply));
    const Entry& taxes = entryAt(table, std::string(kDebitRsp) + "taxDetails");
    const FieldList& rows = *taxes["data"].get<FieldList>();
    ASSERT_EQ(rows.size(), c.rows) << c.name;
    EXPECT_EQ(taxes["kValue"].get<FieldList>()->size(), 7u) << c.name;  // the template stays
    for (const FieldValue& row : rows) {
      const FieldList& cells = *row.get<FieldList>();
      ASSERT_EQ(cells.size(), 7u) << c.name;
      EXPECT_EQ((*cells[0].get<EntryPtr>())->kID(), std::string(kDebitRsp) + "taxDetails-taxType");
    }
    if (c.rows == 2) EXPECT_EQ((**(*rows[1].get<FieldList>())[1].get<EntryPtr>())["kValue"], FieldValue("4"));
    EXPECT_EQ(entryAt(table, std::string(kDebitRsp) + "vasInformation_vasData")["data"].get<FieldList>()->size(), c.texts)
        << c.name;
  }
}

TEST(DebitCashCardFills, AFreshCashTableShowsPlaceholdersUntilFilled) {
  Table table = TransactionRspData::doCashData();
  const Table other = TransactionRspData::doCashData();
  for (const EntryPtr& e : table) {
    if (*e->type() == DataItemType::CellInput) EXPECT_EQ((*e)["kValue"], FieldValue(" ")) << e->kID();
    if (*e->type() == DataItemType::Menu) EXPECT_STREQ((*e)["kValue"].get<EnumValue>()->name(), "NotSet");
  }
  TransactionDoCashResponse reply;
  reply.responseCode = "000000";
  reply.transactionBehavior.emplace();
  reply.transactionBehavior->pinStatusNumber = TransactionPinEntryStatus::PinVerified;
  fill(table, TransactionRspData::parseRspTransactionDoCashResponse(reply));
  EXPECT_EQ(entryAt(table, std::string(kCashRsp) + "responseCode")["kValue"], FieldValue("000000"));
  EXPECT_EQ(entryAt(table, std::string(kCashRsp) + "transactionBehavior_pinStatusNumber")["kValue"],
            FieldValue(enumValueOf(TransactionPinEntryStatus::PinVerified)));
  EXPECT_TRUE(entryAt(table, std::string(kCashRsp) + "responseMessage")["kValue"].isNull());
  EXPECT_TRUE(entryAt(table, std::string(kCashRsp) + "transactionBehavior_userLanguageStatus")["kValue"].isNull());
  EXPECT_EQ(entryAt(other, std::string(kCashRsp) + "responseMessage")["kValue"], FieldValue(" "));  // its own maps
}

TEST(DebitCashCardFills, CardInformationFillsItsRecordsApart) {
  TransactionGetCardInformationResponse reply;
  reply.maskedPan = "4111********1111";
  reply.cardUniqueIdentifier = "top";
  Table table = TransactionRspData::getCardInformationData();
  fill(table, TransactionRspData::parseRspTransactionGetCardInformationResponse(reply));
  EXPECT_EQ(nullsUnder(table, "fleetCard", DataItemType::CellInput), (std::pair{21, 21}));
  EXPECT_TRUE(entryAt(table, std::string(kCardRsp) + "fleetCard_restrictedProductData")["data"].get<FieldList>()->empty());
  EXPECT_EQ(entryAt(table, std::string(kCardRsp) + "cardUniqueIdentifier")["kValue"], FieldValue("top"));
  EXPECT_TRUE(entryAt(table, std::string(kCardRsp) + "accountInformation_cardUniqueIdentifier")["kValue"].isNull());

  reply.accountInformation = allTexts<TransactionAccountResponse>("a", {1, 3, 6, 10, 11, 12, 20, 21, 24});
  reply.accountInformation->cardUniqueIdentifier = "inner";
  reply.accountInformation->entryMode = TransactionEntryMode::Chip;
  reply.fleetCard.emplace();
  reply.fleetCard->odometer = "42";
  TransactionFleetData product;
  product.productCode = "07";
  reply.fleetCard->restrictedProductData = std::vector<std::optional<TransactionFleetData>>{product};
  fill(table, TransactionRspData::parseRspTransactionGetCardInformationResponse(reply));
  EXPECT_EQ(nullsUnder(table, "accountInformation", DataItemType::CellInput), (std::pair{16, 0}));
  EXPECT_EQ(entryAt(table, std::string(kCardRsp) + "accountInformation_cardUniqueIdentifier")["kValue"],
            FieldValue("inner"));
  EXPECT_EQ(entryAt(table, std::string(kCardRsp) + "accountInformation_entryMode")["kValue"],
            FieldValue(enumValueOf(TransactionEntryMode::Chip)));
  EXPECT_EQ(nullsUnder(table, "fleetCard", DataItemType::CellInput), (std::pair{21, 20}));
  const FieldList& rows = *entryAt(table, std::string(kCardRsp) + "fleetCard_restrictedProductData")["data"].get<FieldList>();
  ASSERT_EQ(rows.size(), 1u);
  const FieldList& cells = *rows[0].get<FieldList>();
  ASSERT_EQ(cells.size(), 5u);
  EXPECT_EQ((*cells[0].get<EntryPtr>())->kID(), std::string(kCardRsp) + "fleetCard_restrictedProductData-productCode");
  EXPECT_EQ((**cells[0].get<EntryPtr>())["kValue"], FieldValue("07"));
}

TEST(DebitCashCardFills, ADebitReplyOverTheCreditTableFindsNothing) {
  TransactionDoDebitResponse reply = allTexts<TransactionDoDebitResponse>("x", {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17});
  reply.taxDetails = std::vector<std::optional<TransactionTaxDetail>>{tax("1")};
  Table table = TransactionRspData::doCreditData();
  fill(table, TransactionRspData::parseRspTransactionDoDebitResponse(reply));
  for (const EntryPtr& e : table) {
    const DataItemType kind = *e->type();
    if (kind == DataItemType::CellInput || kind == DataItemType::Menu) EXPECT_TRUE((*e)["kValue"].isNull()) << e->kID();
    if (kind == DataItemType::ModelList || kind == DataItemType::StringList)
      EXPECT_TRUE((*e)["data"].get<FieldList>()->empty()) << e->kID();
  }
}

}  // namespace
}  // namespace kestrio::poslink
