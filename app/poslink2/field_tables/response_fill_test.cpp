// Filling the credit response table from a reply, in place.
#include <gtest/gtest.h>

#include "app/poslink2/field_tables/request_queries.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/poslink2/field_tables/transaction_data.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkTransaction;

// Shared start of the credit reply's kIDs; the helpers and tests append the path of a field to it.
constexpr const char* kRsp = "Transaction_Response_DoCreditResponse-";

// Returns a reference into the table's own entry, so it shows what a later fill wrote there. A
// missing path throws, which fails the test with that path as the message.
const Entry& entryOf(const Table& table, const std::string& path) {
  for (const EntryPtr& e : table) {
    if (e->kID() == std::string(kRsp) + path) return *e;
  }
  throw std::out_of_range(path);
}

// The ASSERT leaves only this helper, not the test that called it, so after a failed fill the test
// still runs its own checks.
void fill(Table& table, const TransactionDoCreditResponse& reply) {
  ASSERT_EQ(fillResponseTable(table, TransactionRspData::parseRspTransactionDoCreditResponse(reply)), std::nullopt);
}

TransactionTaxDetail tax(const char* amount) {
  TransactionTaxDetail t;
  t.taxType = TransactionTaxType::CitySalesTax;
  t.taxAmount = amount;
  return t;
}

// Cells whose record is absent from the reply must become null and not keep their default, while
// the group entries above them keep their empty text.
TEST(CreditResponseFill, AReplyWithoutHostInformationNullsItsCells) {
  ResponseDataBase store;
  Table& table = store.transactionData();
  TransactionDoCreditResponse reply;
  reply.responseCode = "000000";
  // The record has to exist before cardType can be set; hostInformation is left absent on purpose,
  // as the loop below checks its cells.
  reply.accountInformation = TransactionAccountResponse();
  reply.accountInformation->cardType = TransactionCardType::Visa;
  fill(table, reply);
  EXPECT_EQ(entryOf(table, "responseCode")["kValue"], FieldValue("000000"));
  EXPECT_EQ(entryOf(table, "accountInformation_cardType")["kValue"], FieldValue(enumValueOf(TransactionCardType::Visa)));
  int nulled = 0;
  for (const EntryPtr& e : table) {
    // Only CellInput entries are counted: the groups under hostInformation_ share the prefix but
    // are not nulled, as the last two checks show.
    if (e->kID().rfind(std::string(kRsp) + "hostInformation_", 0) == 0 && *e->type() == DataItemType::CellInput) {
      EXPECT_TRUE((*e)["kValue"].isNull()) << e->kID();
      ++nulled;
    }
  }
  // The exact count keeps the loop from passing without having met a cell, and it changes when a
  // CellInput field is added to or removed from hostInformation.
  EXPECT_EQ(nulled, 44);
  EXPECT_EQ(entryOf(table, "hostInformation")["kValue"], FieldValue(""));
  EXPECT_EQ(entryOf(table, "hostInformation_additionalResponseData")["kValue"], FieldValue(""));
}

// The same table is filled twice, so a value left over from the first reply would show up after
// the second.
TEST(CreditResponseFill, ASecondReplyReplacesTheFirstAndListsBecomeRows) {
  Table table = TransactionRspData::doCreditData();
  TransactionDoCreditResponse first;
  first.responseMessage = "APPROVED";
  first.taxDetails = std::vector<std::optional<TransactionTaxDetail>>{tax("8"), tax("2")};
  first.vasInformation = TransactionVasResponse();
  first.vasInformation->vasData = std::vector<std::optional<std::string>>{"one", "two"};
  fill(table, first);
  EXPECT_EQ(entryOf(table, "responseMessage")["kValue"], FieldValue("APPROVED"));
  const FieldList& rows = *entryOf(table, "taxDetails")["data"].get<FieldList>();
  ASSERT_EQ(rows.size(), 2u);
  // A row is itself a FieldList whose items are entries, one for each cell of the list's template.
  // Hence the double dereference below: one step to the EntryPtr, one to the Entry.
  const FieldList& row = *rows[0].get<FieldList>();
  ASSERT_EQ(row.size(), 7u);
  const Entry& type = **row[0].get<EntryPtr>();
  EXPECT_EQ(type.kID(), std::string(kRsp) + "taxDetails-taxType");
  EXPECT_EQ(*type.type(), DataItemType::Menu);
  EXPECT_EQ(type["kValue"], FieldValue(enumValueOf(TransactionTaxType::CitySalesTax)));
  // Cell 1 of row 0 is the amount of the first tax, 8, so rows keep the order of the records.
  EXPECT_EQ((**row[1].get<EntryPtr>())["kValue"], FieldValue("8"));
  // kValue holds the template of seven cells and data holds the two rows; a fill writes data only,
  // or the next reply would have no template to build from.
  EXPECT_EQ(entryOf(table, "taxDetails")["kValue"].get<FieldList>()->size(), 7u);  // the template stays
  const FieldList& vas = *entryOf(table, "vasInformation_vasData")["data"].get<FieldList>();
  EXPECT_EQ(vas, (FieldList{FieldValue("one"), FieldValue("two")}));

  TransactionDoCreditResponse second;
  second.responseCode = "100000";
  fill(table, second);
  EXPECT_TRUE(entryOf(table, "responseMessage")["kValue"].isNull());
  // An absent list clears data to an empty list, not to null. The restrictedProductData check
  // shows the same for a list that neither reply carried.
  EXPECT_TRUE(entryOf(table, "taxDetails")["data"].get<FieldList>()->empty());
  EXPECT_TRUE(entryOf(table, "vasInformation_vasData")["data"].get<FieldList>()->empty());
  EXPECT_TRUE(entryOf(table, "fleetCard_restrictedProductData")["data"].get<FieldList>()->empty());
}

// A fill goes through the entries in table order and is not rolled back: responseCode comes before
// the failing list and payloadData after it, so the table ends up with parts of both replies.
TEST(CreditResponseFill, AnAbsentItemOfAReplysTextListStopsTheFillAtItsEntry) {
  Table table = TransactionRspData::doCreditData();
  TransactionDoCreditResponse first;
  first.responseCode = "000000";
  first.vasInformation = TransactionVasResponse();
  first.vasInformation->vasData = std::vector<std::optional<std::string>>{"one", "two"};
  first.payloadData = "first payload";
  fill(table, first);
  TransactionDoCreditResponse second = first;
  second.responseCode = "100001";
  // The absent item sits between two good ones, so a list written item by item would already have
  // changed when the error comes up.
  second.vasInformation->vasData = std::vector<std::optional<std::string>>{"one", std::nullopt, "three"};
  second.payloadData = "second payload";
  const std::optional<std::string> error =
      fillResponseTable(table, TransactionRspData::parseRspTransactionDoCreditResponse(second));
  ASSERT_TRUE(error.has_value());
  // The error text names the entry that stopped the fill.
  EXPECT_NE(error->find("vasInformation_vasData"), std::string::npos) << *error;
  EXPECT_EQ(entryOf(table, "responseCode")["kValue"], FieldValue("100001")) << "an entry before it takes the reply";
  EXPECT_EQ(*entryOf(table, "vasInformation_vasData")["data"].get<FieldList>(),
            (FieldList{FieldValue("one"), FieldValue("two")}))
      << "the failing entry keeps its old list";
  EXPECT_EQ(entryOf(table, "payloadData")["kValue"], FieldValue("first payload")) << "an entry after it is not reached";
}

TEST(CreditResponseFill, TheCreditFillOnAnotherTableGivesNullsAndEmptyLists) {
  // A debit-shaped table: the credit reply has no field at these kIDs.
  Table other{std::make_shared<Entry>(Entry{{"type", DataItemType::CellInput},
                                            {"kID", "Transaction_Response_DoDebitResponse-responseCode"},
                                            {"kValue", " "}}),
              std::make_shared<Entry>(Entry{{"type", DataItemType::ModelList},
                                            {"kID", "Transaction_Response_DoDebitResponse-taxDetails"}}),
              std::make_shared<Entry>(Entry{{"type", DataItemType::Group}, {"kID", "g"}, {"kBitmapEnable", false}})};
  // Both fields are set in the reply, so the null and the empty list below come from the kIDs not
  // matching, not from missing data.
  TransactionDoCreditResponse reply;
  reply.responseCode = "000000";
  reply.taxDetails = std::vector<std::optional<TransactionTaxDetail>>{tax("1")};
  ASSERT_EQ(fillResponseTable(other, TransactionRspData::parseRspTransactionDoCreditResponse(reply)), std::nullopt);
  EXPECT_TRUE((*other[0])["kValue"].isNull());
  EXPECT_TRUE((*other[1])["data"].get<FieldList>()->empty());
  EXPECT_EQ((*other[2])["kBitmapEnable"], FieldValue(true));  // a bitmap group is switched on by a fill
}

// An exception thrown while an entry is filled comes back as the error text, so callers of
// fillResponseTable check the result instead of catching.
TEST(CreditResponseFill, AFillThatFailsReportsItInsteadOfThrowing) {
  Table table{std::make_shared<Entry>(Entry{{"type", DataItemType::ModelList},
                                            {"kID", std::string(kRsp) + "taxDetails"}})};
  const auto failing = [](Entry&) { throw std::logic_error("broken row"); };
  const std::optional<std::string> error = fillResponseTable(table, failing);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, "broken row");
  // A record of another class in a list is such a broken invariant.
  EXPECT_THROW(ResponseListModelQuery::query(std::string(kRsp) + "taxDetails",
                                             {std::make_shared<TransactionFleetData>()}),
               std::logic_error);
  // A kID without a list class is not an error: one record gives one empty row, and the record's
  // class does not matter.
  EXPECT_EQ(ResponseListModelQuery::query("Nobody_Response_X-list", {std::make_shared<TransactionFleetData>()}),
            (FieldList{FieldValue(FieldList{})}));
}

// Underscores in a kID step into nested records, here hostInformation, then
// additionalResponseData, then aci. A path that ends on a record gives that record instead of a
// value.
TEST(CreditResponseFill, TheReaderFollowsPathsAndStopsAtAbsentRecords) {
  TransactionDoCreditResponse reply;
  reply.hostInformation = TransactionHostInformationResponse();
  reply.hostInformation->additionalResponseData = TransactionAdditionalResponseData();
  reply.hostInformation->additionalResponseData->aci = "A";
  const std::string aci = std::string(kRsp) + "hostInformation_additionalResponseData_aci";
  EXPECT_EQ(TransactionRspData::_parseTransactionDoCreditResponse(aci, reply).value, FieldValue("A"));
  EXPECT_NE(TransactionRspData::_parseTransactionDoCreditResponse(std::string(kRsp) + "hostInformation", reply).record,
            nullptr);
  // Dropping the outer record takes the nested one with it, so the reader must stop at the first
  // absent step and give null.
  reply.hostInformation.reset();
  EXPECT_TRUE(TransactionRspData::_parseTransactionDoCreditResponse(aci, reply).value.isNull());
  EXPECT_TRUE(TransactionRspData::_parseTransactionDoCreditResponse("unknown", reply).value.isNull());
}

}  // namespace
}  // namespace kestrio::poslink
