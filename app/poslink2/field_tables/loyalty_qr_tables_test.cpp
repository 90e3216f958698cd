// The loyalty and QR-payment requests from their tables, their readers, and the
// one fill step every response reader shares, over a table of every kind.
#include <gtest/gtest.h>

#include "app/poslink2/field_tables/message_access.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "app/poslink2/field_tables/table_test_support.h"
#include "app/poslink2/field_tables/transaction_data.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkTransaction;
using Leaves = std::map<std::string, int>;

// A kID is one of these prefixes, hyphen included, followed by the field's path with underscores
// between its segments: kQrReq plus commercialInformation_taxDetails names the tax list inside the
// commercial record.
constexpr const char* kLoyaltyReq = "Transaction_Request_DoLoyaltyRequest-";
constexpr const char* kQrReq = "Transaction_Request_DoQrPaymentRequest-";
constexpr const char* kLoyaltyRsp = "Transaction_Response_DoLoyaltyResponse-";
constexpr const char* kQrRsp = "Transaction_Response_DoQrPaymentResponse-";
constexpr const char* kDebitRsp = "Transaction_Response_DoDebitResponse-";

// Makes one cell of a list row with just a name and a value. It has no kID and no type, so the row
// readers must find it by its name.
EntryPtr cell(const char* name, FieldValue value) {
  return std::make_shared<Entry>(Entry{{"name", name}, {"kValue", std::move(value)}});
}

TransactionTaxDetail tax(const char* amount) {
  TransactionTaxDetail t;
  t.taxAmount = amount;
  return t;
}

// Reads each untouched table into a request and counts the encoded leaves by kind and value.
// Loyalty comes to 1 + 1 + 1 + 52 + 21 + 27 + 2 = 105 leaves, where an absent prompts record is
// one null however many flags it could hold. With both records present, 24 flags replace those 2
// nulls and give the 127 of the next test.
TEST(LoyaltyQrRequests, FreshTablesGiveTheirDefaults) {
  const Table loyaltyTable = TransactionReqData::doLoyaltyData();
  // Taken before the first read, so the comparison at the end covers anything either read might
  // have written into the table.
  const std::string before = describe(loyaltyTable);
  const TransactionDoLoyaltyRequest loyalty = TransactionReqData::formDoLoyaltyRequest(loyaltyTable);
  // Sale, "100", "1", 52 empty texts (seven of them amounts), 21 menus NotSet, 22 and
  // 5 true flags; program and transaction prompts absent.
  EXPECT_EQ(leafCounts(loyalty.encode()),
            (Leaves{{"int:2", 1}, {"text:100", 1}, {"text:1", 1}, {"text:", 52}, {"int:0", 21}, {"bool:true", 27},
                    {"null", 2}}));
  // The counts pool the leaves of the whole request and cannot say which record a null stands for,
  // so the eleven records that must be present are named here.
  EXPECT_TRUE(loyalty.amountInformation && loyalty.accountInformation && loyalty.traceInformation &&
              loyalty.cashierInformation && loyalty.restaurant && loyalty.transactionBehavior &&
              loyalty.hostInformation && loyalty.multiMerchant && loyalty.hostCredential &&
              loyalty.signatureInformation && loyalty.hostTraceInformation);
  EXPECT_EQ(TransactionReqData::formDoLoyaltyRequest(loyaltyTable), loyalty);
  EXPECT_EQ(describe(loyaltyTable), before);

  const TransactionDoQrPaymentRequest qr = TransactionReqData::formDoQrPaymentRequest(TransactionReqData::doQrPaymentData());
  // Sale, "100", "1", 39 empty texts (sixteen of them commercial), the two commercial
  // menus NotSet, both lists absent.
  EXPECT_EQ(leafCounts(qr.encode()),
            (Leaves{{"int:2", 1}, {"text:100", 1}, {"text:1", 1}, {"text:", 39}, {"int:0", 2}, {"null", 2}}));
  // This has to stop the test on failure, because the next two checks dereference the commercial
  // record.
  ASSERT_TRUE(qr.amountInformation && qr.traceInformation && qr.cashierInformation && qr.commercialInformation &&
              qr.hostTraceInformation);
  EXPECT_EQ(qr.commercialInformation->taxExempt, TransactionTaxExemptIndicator::NotSet);
  EXPECT_EQ(qr.commercialInformation->forceCc, TransactionForceCc::NotSet);
}

// Covers what decides whether a flags record is sent. Where the table has the group's entry, a
// closed arrow leaves the record out and an open one puts it in. A table with no entries at all
// still yields the record, with its flags absent.
TEST(LoyaltyQrRequests, BitmapsAndBareTables) {
  Table unfolded = TransactionReqData::doLoyaltyData();
  // Opening the arrow is the single change to the default table, and it is enough to turn the
  // absent record into one with 20 flags.
  entryAt(unfolded, std::string(kLoyaltyReq) + "transactionBehavior_transactionPromptBitmap").set("kGroupArrowOpen", true);
  // Copied by value, since the request it is read from is a temporary that ends with this
  // statement.
  const auto prompts = TransactionReqData::formDoLoyaltyRequest(unfolded).transactionBehavior->transactionPromptBitmap;
  ASSERT_TRUE(prompts.has_value());
  EXPECT_EQ(leafCounts(prompts->encode()), (Leaves{{"bool:false", 20}}));

  const TransactionDoLoyaltyRequest bare = TransactionReqData::formDoLoyaltyRequest({});
  EXPECT_EQ(leafCounts(bare.encode()), (Leaves{{"null", 127}}));  // 54 texts, 22 menus, 51 flags
  EXPECT_TRUE(bare.transactionBehavior->acceptedCardType && bare.transactionBehavior->programPromptsFlag &&
              bare.transactionBehavior->entryMode && bare.transactionBehavior->transactionPromptBitmap);
  // The same 46 leaves as in the default request (1 + 1 + 1 + 39 + 2 + 2), now all null. Each of
  // the two lists counts as one null in both.
  EXPECT_EQ(leafCounts(TransactionReqData::formDoQrPaymentRequest({}).encode()), (Leaves{{"null", 46}}));
}

TEST(LoyaltyQrRequests, QrTaxesAndLineItemsComeFromTheirRows) {
  Table table = TransactionReqData::doQrPaymentData();
  entryAt(table, std::string(kQrReq) + "commercialInformation_taxDetails")
      .set("data", FieldList{FieldList{cell("taxAmount", "1")}, FieldList{cell("taxAmount", "2")}});
  const auto lineTax = FieldList{FieldList{cell("taxType", enumValueOf(TransactionTaxType::RoomTax))}};
  // The nested list is found by its name within the row. The const belongs to the pointer, so the
  // entry itself can still be given its data.
  const auto withData = std::make_shared<Entry>(Entry{{"name", "taxDetails"}, {"type", DataItemType::ModelList}});
  withData->set("data", lineTax);
  const auto withoutData = std::make_shared<Entry>(Entry{{"name", "taxDetails"}, {"type", DataItemType::ModelList}});
  // Three rows for three cases: A has a nested list with data, B has no such entry, and C has the
  // entry without a data key. B and C must both read as an absent list, not an empty one.
  entryAt(table, std::string(kQrReq) + "commercialInformation_lineItemDetails")
      .set("data", FieldList{FieldList{cell("productCode", "A"), withData}, FieldList{cell("productCode", "B")},
                             FieldList{cell("productCode", "C"), withoutData}});
  const TransactionDoQrPaymentRequest r = TransactionReqData::formDoQrPaymentRequest(table);
  const auto& commercial = *r.commercialInformation;
  ASSERT_TRUE(commercial.taxDetails && commercial.lineItemDetails);
  ASSERT_EQ(commercial.taxDetails->size(), 2u);
  EXPECT_EQ((*commercial.taxDetails)[0]->taxAmount, "1");
  EXPECT_EQ((*commercial.taxDetails)[1]->taxAmount, "2");
  ASSERT_EQ(commercial.lineItemDetails->size(), 3u);
  const auto& first = *(*commercial.lineItemDetails)[0];
  EXPECT_EQ(first.productCode, "A");
  ASSERT_TRUE(first.taxDetails);
  ASSERT_EQ(first.taxDetails->size(), 1u);
  EXPECT_EQ((*first.taxDetails)[0]->taxType, TransactionTaxType::RoomTax);
  EXPECT_FALSE((*commercial.lineItemDetails)[1]->taxDetails.has_value());
  EXPECT_FALSE((*commercial.lineItemDetails)[2]->taxDetails.has_value());

  // The text spells the name of a real value of this menu, but the reader wants the enum value
  // itself and throws instead of converting.
  Table wrong = TransactionReqData::doQrPaymentData();
  entryAt(wrong, std::string(kQrReq) + "commercialInformation_forceCc").set("kValue", "NotSet");
  EXPECT_THROW(TransactionReqData::formDoQrPaymentRequest(wrong), FieldTypeError);
}

// How many of the response table's kIDs under `path` (its own included) the reader
// answers with nothing.
int unanswered(const Table& table, const std::string& path, const TransactionDoLoyaltyResponse& reply) {
  int none = 0;
  for (const EntryPtr& e : table) {
    if (!underPath(*e, path)) continue;
    const ReplyValue v = TransactionRspData::_parseTransactionDoLoyaltyResponse(e->kID(), reply);
    // An answer can be a plain value, one record or a list of records, and a kID counts as
    // unanswered when all three are empty. Testing the value alone would count a group as
    // unanswered even when its record came back.
    none += v.value.isNull() && !v.record && !v.records ? 1 : 0;
  }
  return none;
}

TEST(LoyaltyQrReaders, RecordsAnswerTheirKIDsOrNothing) {
  const Table table = TransactionRspData::doLoyaltyData();
  TransactionDoLoyaltyResponse reply;
  // The reply's own type and the nested original type hold different values of one enum, so a
  // reader that mixed up the two paths would fail the last two checks.
  reply.transactionType = TransactionTransactionType::Return;
  reply.torInformation.emplace();
  reply.torInformation->originalTransactionType = TransactionTransactionType::Sale;
  EXPECT_EQ(unanswered(table, "accountInformation", reply), 26);
  // Position 18 is left unset and the other fields hold "h". The unset field is
  // additionalResponseData, and its 26 kIDs are the same 26 counted for the whole record, so
  // nothing outside it goes unanswered.
  reply.hostInformation = allTexts<TransactionHostInformationResponse>("h", {18});
  EXPECT_EQ(unanswered(table, "hostInformation_additionalResponseData", reply), 26);
  EXPECT_EQ(unanswered(table, "hostInformation", reply), 26);  // the 19 others answered
  EXPECT_EQ(TransactionRspData::_parseTransactionDoLoyaltyResponse(std::string(kLoyaltyRsp) + "transactionType", reply).value,
            FieldValue(enumValueOf(TransactionTransactionType::Return)));
  EXPECT_EQ(TransactionRspData::_parseTransactionDoLoyaltyResponse(
                std::string(kLoyaltyRsp) + "torInformation_originalTransactionType", reply)
                .value,
            FieldValue(enumValueOf(TransactionTransactionType::Sale)));
}

// The reply holds a value behind the near misses too: the type is Sale and there is a row with
// amount "1", yet the option's and the column's kIDs stay unanswered. The whole kID must match,
// letter case included.
TEST(LoyaltyQrReaders, OnlyTheTablesOwnKIDsAreAnswered) {
  TransactionDoQrPaymentResponse reply;
  reply.responseCode = "000000";
  reply.transactionType = TransactionTransactionType::Sale;
  reply.commercialInformation.emplace();
  reply.commercialInformation->poNumber = "PO1";
  reply.taxDetails = std::vector<std::optional<TransactionTaxDetail>>{tax("1")};
  struct Case {
    std::string kID;
    bool answered;
  };
  const Case cases[] = {
      {std::string(kQrRsp) + "responseCode", true},
      {std::string(kQrRsp) + "commercialInformation_poNumber", true},
      {std::string(kQrRsp) + "transactionType_Sale", false},                  // an option
      {std::string(kQrRsp) + "taxDetails_taxAmount", false},                  // a column
      {std::string(kLoyaltyRsp) + "responseCode", false},                     // another command
      {"Transaction_Response_DoQrPaymentResponse-ResponseCode", false},       // a case variant
      {"", false},
  };
  for (const Case& c : cases) {
    const ReplyValue v = TransactionRspData::_parseTransactionDoQrPaymentResponse(c.kID, reply);
    EXPECT_EQ(!v.value.isNull(), c.answered) << c.kID;
    EXPECT_FALSE(v.record) << c.kID;
  }
  // A group's kID is answered with its whole record. It arrives through a base pointer, so it is
  // cast to its own type before the contents are compared.
  const ReplyValue group =
      TransactionRspData::_parseTransactionDoQrPaymentResponse(std::string(kQrRsp) + "commercialInformation", reply);
  ASSERT_NE(group.record, nullptr);
  EXPECT_EQ(*dynamic_cast<const TransactionCommercialResponse*>(group.record.get()), *reply.commercialInformation);

  // Three taxes must give three rows. For 0 the list is left absent in the reply, and the table
  // must still end up with an empty data list.
  for (std::size_t count : {3u, 0u}) {
    TransactionDoQrPaymentResponse taxes;
    if (count) taxes.taxDetails = std::vector<std::optional<TransactionTaxDetail>>(count, tax("5"));
    Table table = TransactionRspData::doQrPaymentData();
    fillTable(table, TransactionRspData::parseRspTransactionDoQrPaymentResponse(taxes), "QR response table");
    const FieldList& rows = *entryAt(table, std::string(kQrRsp) + "taxDetails")["data"].get<FieldList>();
    ASSERT_EQ(rows.size(), count);
    // The reply sets just the amount, yet a row has 7 cells, so a field the record lacks gets its
    // cell as well.
    for (const FieldValue& row : rows) EXPECT_EQ(row.get<FieldList>()->size(), 7u);
  }
}

// A table holding every kind of entry, under the kIDs of the loyalty and debit replies.
Table everyKind() {
  // Makes a new entry on each call, so two tables from this function share nothing and filling one
  // cannot change another.
  const auto entry = [](std::initializer_list<std::pair<std::string, FieldValue>> values) {
    return std::make_shared<Entry>(Entry(values));
  };
  // The order matters, because the tests pick entries by index. Entries 3 and 4 are both closed
  // groups and differ in having kBitmapEnable, the key that decides whether a fill opens the
  // group. Entries 6 and 7 carry debit kIDs, which a loyalty reader does not answer.
  return {
      entry({{"type", DataItemType::CellInput}, {"kID", std::string(kLoyaltyRsp) + "responseCode"}, {"kValue", " "}}),
      entry({{"type", DataItemType::Menu}, {"kID", std::string(kLoyaltyRsp) + "transactionType"},
             {"kValue", enumValueOf(TransactionTransactionType::NotSet)}}),
      entry({{"type", DataItemType::Boolen}, {"kID", std::string(kLoyaltyRsp) + "flag"}, {"kValue", true},
             {"kShow", false}}),
      entry({{"type", DataItemType::Group}, {"kID", std::string(kLoyaltyRsp) + "switched"},
             {"kBitmapEnable", false}, {"kGroupArrowOpen", false}}),
      entry({{"type", DataItemType::Group}, {"kID", std::string(kLoyaltyRsp) + "plain"}, {"kGroupArrowOpen", false}}),
      entry({{"type", DataItemType::ExpandButton}, {"kID", std::string(kLoyaltyRsp) + "button"}, {"kValue", "Go"}}),
      entry({{"type", DataItemType::ModelList}, {"kID", std::string(kDebitRsp) + "taxDetails"},
             {"data", FieldList{FieldList{}}}}),
      entry({{"type", DataItemType::StringList}, {"kID", std::string(kDebitRsp) + "vasInformation_vasData"},
             {"data", FieldList{FieldValue("old")}}}),
  };
}

TEST(ResponseFillStep, EachKindTakesItsPartOfTheReply) {
  struct Case {
    const char* name;
    std::function<void(Entry&)> fill;
    std::vector<std::pair<std::size_t, std::string>> expected;  // entry index -> its description after the walk
    const char* error;                                          // the walk's error, or nullptr
  };
  TransactionDoDebitResponse texts;
  texts.vasInformation.emplace();
  texts.vasInformation->vasData = std::vector<std::optional<std::string>>{"one", "two"};
  texts.taxDetails = std::vector<std::optional<TransactionTaxDetail>>{tax("1")};
  // With nothing in the reply, the cell, menu and flag lose their old values to null and the flag
  // is shown. The switched group is turned on and opened, both lists are emptied, and the plain
  // group and the button stay as they were.
  const Case cases[] = {
      {"EveryFieldAbsent",
       TransactionRspData::parseRspTransactionDoLoyaltyResponse({}),
       {{0, "{type=CellInput, kID=\"Transaction_Response_DoLoyaltyResponse-responseCode\", kValue=null}"},
        {1, "{type=Menu, kID=\"Transaction_Response_DoLoyaltyResponse-transactionType\", kValue=null}"},
        {2, "{type=Boolen, kID=\"Transaction_Response_DoLoyaltyResponse-flag\", kValue=null, kShow=true}"},
        {3, "{type=Group, kID=\"Transaction_Response_DoLoyaltyResponse-switched\", kBitmapEnable=true, "
            "kGroupArrowOpen=true}"},
        {4, "{type=Group, kID=\"Transaction_Response_DoLoyaltyResponse-plain\", kGroupArrowOpen=false}"},
        {5, "{type=ExpandButton, kID=\"Transaction_Response_DoLoyaltyResponse-button\", kValue=\"Go\"}"},
        {6, "{type=ModelList, kID=\"Transaction_Response_DoDebitResponse-taxDetails\", data=[]}"},
        {7, "{type=StringList, kID=\"Transaction_Response_DoDebitResponse-vasInformation_vasData\", data=[]}"}},
       nullptr},
      {"TextsAndRows",
       TransactionRspData::parseRspTransactionDoDebitResponse(texts),
       {{7, "{type=StringList, kID=\"Transaction_Response_DoDebitResponse-vasInformation_vasData\", data=[\"one\", "
            "\"two\"]}"}},
       nullptr},
  };
  for (const Case& c : cases) {
    Table table = everyKind();
    fillTable(table, c.fill, "fixture table");
    for (const auto& [index, description] : c.expected) EXPECT_EQ(describe(*table[index]), description) << c.name;
  }
  // The record list is checked by its row count: one tax in the reply replaces the single empty
  // row with one new row.
  Table table = everyKind();
  fillTable(table, TransactionRspData::parseRspTransactionDoDebitResponse(texts), "fixture table");
  EXPECT_EQ((*table[6])["data"].get<FieldList>()->size(), 1u);
}

TEST(ResponseFillStep, AFailingEntryStopsTheWalk) {
  // The Transaction replies' text lists cannot hold an absent item; their record
  // lists can.
  TransactionDoDebitResponse reply;
  // The absent second item makes the fill of entry 6 throw. Entry 7 would have been emptied by
  // this reply, so its "old" text afterwards shows that the walk did not go on.
  reply.taxDetails = std::vector<std::optional<TransactionTaxDetail>>{tax("1"), std::nullopt};
  Table table = everyKind();
  EXPECT_THROW(fillTable(table, TransactionRspData::parseRspTransactionDoDebitResponse(reply), "fixture table"),
               FieldTypeError);
  EXPECT_EQ((*table[6])["data"], FieldValue(FieldList{FieldList{}}));        // the failing entry keeps its data
  EXPECT_EQ((*table[7])["data"], FieldValue(FieldList{FieldValue("old")}));  // and so do those after it
  EXPECT_TRUE((*table[0])["kValue"].isNull());                               // those before took the reply

  // A walk whose table grows is stopped.
  Table growing = everyKind();
  const auto step = TransactionRspData::parseRspTransactionDoQrPaymentResponse({});
  try {
    // Each visited entry appends another, so a walk that kept rereading the table's size would not
    // end. The error must also carry the name passed to fillTable.
    fillTable(growing, [&](Entry& e) { step(e); growing.push_back(std::make_shared<Entry>()); }, "QR response table");
    ADD_FAILURE() << "a growing table was walked";
  } catch (const ConcurrentModificationError& e) {
    EXPECT_NE(std::string(e.what()).find("QR response table"), std::string::npos);
  }

  // Two runs: only the second reply's values remain.
  Table twice = everyKind();
  // The second reply has no transaction type, so the Sale written by the first run must turn into
  // null and not linger.
  TransactionDoLoyaltyResponse first, second;
  first.responseCode = "1";
  first.transactionType = TransactionTransactionType::Sale;
  second.responseCode = "2";
  fillTable(twice, TransactionRspData::parseRspTransactionDoLoyaltyResponse(first), "fixture table");
  fillTable(twice, TransactionRspData::parseRspTransactionDoLoyaltyResponse(second), "fixture table");
  EXPECT_EQ((*twice[0])["kValue"], FieldValue("2"));
  EXPECT_TRUE((*twice[1])["kValue"].isNull());
}

}  // namespace
}  // namespace kestrio::poslink
