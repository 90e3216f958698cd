// The credit request and response tables as built, the stores that keep them, the
// command dispatch, and the console's group folding and bitmap switch.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/poslink2/field_tables/request_data_base.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/poslink2/field_tables/table_edits.h"
#include "app/poslink2/field_tables/table_test_support.h"
#include "app/poslink2/field_tables/transaction_data.h"

namespace kestrio::poslink {
namespace {

constexpr const char* kReq = "Transaction_Request_DoCreditRequest-";
constexpr const char* kRsp = "Transaction_Response_DoCreditResponse-";

std::map<std::string, int> countByKind(const Table& table, std::map<std::int64_t, int>& levels) {
  std::map<std::string, int> kinds;
  for (const EntryPtr& e : table) {
    ++kinds[dataItemTypeName(*e->type())];
    ++levels[e->level()];
  }
  return kinds;
}

int indexOf(const Table& table, const std::string& kID) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i]->kID() == kID) return static_cast<int>(i);
  }
  return -1;
}

bool isTrue(const FieldValue& v) { return v.get<bool>() != nullptr && *v.get<bool>(); }

TEST(CreditRequestTable, MatchesItsReferenceEntryByEntry) {
  EXPECT_EQ(referenceMismatches(TransactionReqData::doCreditData(), "credit_request.txt", kReq), "");
}

TEST(CreditResponseTable, MatchesItsReferenceEntryByEntry) {
  EXPECT_EQ(referenceMismatches(TransactionRspData::doCreditData(), "credit_response.txt", kRsp), "");
}

TEST(CreditRequestTable, HasItsEntriesKindsAndDefaults) {
  const Table table = TransactionReqData::doCreditData();
  ASSERT_EQ(table.size(), 255u);
  std::map<std::int64_t, int> levels;
  const auto kinds = countByKind(table, levels);
  EXPECT_EQ(levels, (std::map<std::int64_t, int>{{1, 22}, {2, 182}, {3, 51}}));
  EXPECT_EQ(kinds, (std::map<std::string, int>{
                       {"CellInput", 137}, {"Menu", 38}, {"Group", 23}, {"Boolen", 51}, {"ModelList", 6}}));
  int digits = 0, bitmaps = 0, hiddenFlags = 0;
  std::set<std::string> ids;
  for (const EntryPtr& e : table) {
    EXPECT_TRUE(ids.insert(e->kID()).second) << e->kID();
    EXPECT_TRUE(isTrue((*e)["kEnable"])) << e->kID();
    if (const auto* a = (*e)["kTextAttribute"].get<std::int64_t>(); a && *a == 1) ++digits;
    if (e->has("kBitmapEnable")) ++bitmaps;
    if (*e->type() == DataItemType::Boolen && !isTrue((*e)["kShow"])) ++hiddenFlags;
  }
  EXPECT_EQ(digits, 54);
  EXPECT_EQ(bitmaps, 4);
  EXPECT_EQ(hiddenFlags, 24);

  const Entry& command = *table.front();
  EXPECT_EQ(command.kID(), "TransactionCommand");
  EXPECT_EQ(command["kValue"].get<EnumValue>()->textForm(), "TransactionCommand.DoCreditRequest");
  EXPECT_EQ(command["data"].get<FieldList>()->size(), 8u);
  const Entry& type = *table[1];
  EXPECT_EQ(type["kValue"].get<EnumValue>()->textForm(), "TransactionTransactionType.Sale");
  const FieldList& options = *type["data"].get<FieldList>();
  ASSERT_EQ(options.size(), 47u);
  EXPECT_EQ((*options[2].get<EntryPtr>())->kID(), std::string(kReq) + "transactionType_Sale");
  EXPECT_EQ(table.back()->kID(), std::string(kReq) + "fsaData_forceFsa");
  EXPECT_EQ(*(*table[indexOf(table, std::string(kReq) + "amountInformation_transactionAmount")])["kValue"]
                 .get<std::string>(),
            "100");
  EXPECT_EQ(*(*table[indexOf(table, std::string(kReq) + "traceInformation_ecrReferenceNumber")])["kValue"]
                 .get<std::string>(),
            "1");

  // The nested tax list of the line items keeps the kID scheme inside its template.
  const Entry& lines = *table[indexOf(table, std::string(kReq) + "commercialInformation_lineItemDetails")];
  EXPECT_EQ(*lines["kClass"].get<std::string>(), "LineItemDetail");
  EXPECT_FALSE(lines.has("data"));
  const FieldList& cells = *lines["kValue"].get<FieldList>();
  ASSERT_EQ(cells.size(), 11u);
  const Entry& nestedTaxes = **cells[9].get<EntryPtr>();
  EXPECT_EQ(nestedTaxes.kID(), std::string(kReq) + "commercialInformation_lineItemDetails_taxDetails");
  EXPECT_EQ((*(*nestedTaxes["kValue"].get<FieldList>())[0].get<EntryPtr>())->kID(),
            std::string(kReq) + "commercialInformation_lineItemDetails_taxDetails_taxType");
}

TEST(CreditRequestTable, ANameSearchFindsTheTopLevelTransactionType) {
  // The card-payment service writes by the first kID containing the name.
  const Table table = TransactionReqData::doCreditData();
  int first = -1;
  std::vector<int> all;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i]->kID().find("transactionType") != std::string::npos) all.push_back(static_cast<int>(i));
  }
  ASSERT_FALSE(all.empty());
  first = all.front();
  EXPECT_EQ(first + 1, 2);  // table positions count from 1
  EXPECT_EQ(indexOf(table, std::string(kReq) + "motoECommerceInformation_transactionType") + 1, 71);
}

TEST(CreditResponseTable, HasItsEntriesKindsAndStartingValues) {
  const Table table = TransactionRspData::doCreditData();
  ASSERT_EQ(table.size(), 230u);
  std::map<std::int64_t, int> levels;
  const auto kinds = countByKind(table, levels);
  EXPECT_EQ(levels, (std::map<std::int64_t, int>{{1, 26}, {2, 179}, {3, 25}}));
  EXPECT_EQ(kinds, (std::map<std::string, int>{
                       {"CellInput", 183}, {"Menu", 23}, {"Group", 21}, {"ModelList", 2}, {"StringList", 1}}));
  std::set<std::string> ids;
  for (const EntryPtr& e : table) {
    EXPECT_TRUE(ids.insert(e->kID()).second) << e->kID();
    EXPECT_FALSE(isTrue((*e)["kEnable"]));
    EXPECT_FALSE(e->has("kBitmapEnable") || e->has("kTextAttribute") || e->has("kUnit"));
    if (*e->type() == DataItemType::CellInput) EXPECT_EQ(*(*e)["kValue"].get<std::string>(), " ");
  }
  for (const char* path : {"hostInformation_hostReferenceNumber", "torInformation_hostReferenceNumber",
                           "hostTraceInformation_hostReferenceNumber"}) {
    EXPECT_TRUE(ids.count(std::string(kRsp) + path)) << path;
  }
  EXPECT_EQ(table.front()->name(), "responseCode");
  EXPECT_EQ(table[1]->name(), "responseMessage");
  EXPECT_EQ(table.back()->kID(), std::string(kRsp) + "dynamicCurrencyConversion_markupPercentage");
}

TEST(CreditTables, EachBuildHasItsOwnEntriesAndCopiesShareOrNotAsAsked) {
  RequestDataBase store;
  Table& stored = store.transactionData();
  EXPECT_EQ(&store.transactionData(), &stored);
  const int amount = indexOf(stored, std::string(kReq) + "amountInformation_transactionAmount");

  Table shallow = stored;
  shallow[amount]->set("kValue", "500");
  EXPECT_EQ(*(*store.transactionData()[amount])["kValue"].get<std::string>(), "500");
  Table deep = deepCopy(stored);
  deep[amount]->set("kValue", "900");
  EXPECT_EQ(*(*store.transactionData()[amount])["kValue"].get<std::string>(), "500");

  const Table fresh = TransactionReqData::doCreditData();
  EXPECT_EQ(*(*fresh[amount])["kValue"].get<std::string>(), "100");
  EXPECT_NE(fresh[amount], stored[amount]);

  // The other groups build their defaults (the dispatch test has every group).
  EXPECT_EQ(store.batchData().front()->kID(), "BatchCommand");
  ResponseDataBase responses;
  EXPECT_EQ(&responses.transactionData(), &responses.transactionData());
  EXPECT_EQ(&responses.reportData(), &responses.reportData());
  EXPECT_EQ(responses.reportData().front()->kID(), "Report_Response_HostReportResponse-responseCode");
}

TEST(CreditTables, CommandTextsChooseTheirTables) {
  EXPECT_FALSE(TransactionReqData::queryDataByString("DoCreditRequest").has_value());
  EXPECT_EQ(TransactionReqData::queryDataByString("TransactionCommand.DoCreditRequest")->size(), 255u);
  EXPECT_EQ(TransactionRspData::queryDataByString("TransactionCommand.DoCreditRequest.x")->size(), 230u);
  EXPECT_TRUE(TransactionRspData::queryDataByString("TransactionCommand.NoSuchRequest")->empty());
  // Every Transaction command has its tables (a group's unlanded command is the
  // dispatch test's).
  EXPECT_EQ(TransactionReqData::queryDataByString("TransactionCommand.DoLoyaltyRequest")->size(), 143u);
  EXPECT_EQ(commandEnumerations().size(), 8u);
  EXPECT_EQ(enumerationNamed("ManageCommand").count, 23u);
  EXPECT_EQ(textForm(DataItemType::Boolen), "DataItemType.Boolen");
}

TEST(TableEdits, FoldingAGroupAndSwitchingABitmap) {
  Table table = TransactionReqData::doCreditData();
  const std::string behavior = std::string(kReq) + "transactionBehavior";
  const std::string cards = behavior + "_acceptedCardType";
  const std::string prompts = behavior + "_programPromptsFlag";
  const auto shown = [&](const std::string& id) { return isTrue((*table[indexOf(table, id)])["kShow"]); };

  toggleGroup(table, 1, behavior);  // close
  EXPECT_FALSE(shown(cards));
  EXPECT_FALSE(shown(cards + "_visa"));
  EXPECT_FALSE(shown(behavior + "_tipRequestFlag"));
  EXPECT_TRUE(shown(std::string(kReq) + "hostInformation"));

  toggleGroup(table, 1, behavior);  // open again: the closed nested group shows its heading only
  EXPECT_TRUE(shown(behavior + "_tipRequestFlag"));
  EXPECT_TRUE(shown(cards + "_visa"));  // that group is open
  EXPECT_TRUE(shown(prompts));
  EXPECT_FALSE(shown(prompts + "_fsa"));

  Entry& cardGroup = *table[indexOf(table, cards)];
  switchBitmap(table, cardGroup, false);
  EXPECT_FALSE(shown(cards + "_visa"));
  const auto request = TransactionReqData::formDoCreditRequest(table);
  EXPECT_FALSE(request.transactionBehavior->acceptedCardType.has_value());
  EXPECT_TRUE(isTrue((*table[indexOf(table, cards + "_visa")])["kValue"]));  // flags keep their values
  switchBitmap(table, cardGroup, true);
  EXPECT_TRUE(shown(cards + "_visa"));
  EXPECT_TRUE(TransactionReqData::formDoCreditRequest(table).transactionBehavior->acceptedCardType.has_value());
  EXPECT_EQ(shownRows(table).size(), 255u - 24u);
}

}  // namespace
}  // namespace kestrio::poslink
