// The Report tables as built (sizes, kinds, levels, menus, the keys of each kind in
// their order), the request dispatch and forms, the short replies' readers and fills,
// and the rows of the Report lists.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/poslink2/field_tables/request_data_base.h"
#include "app/poslink2/field_tables/request_queries.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "app/poslink2/field_tables/table_test_support.h"
#include "poslink/report_field_tables.h"
#include "poslink/report_samples.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkReport;
using Leaves = std::map<std::string, int>;

// These prefixes end in the dash, so a field's path is appended as it stands. The two row
// constants further down are whole kIDs of list entries, without a closing dash.
constexpr const char* kFailed = "Report_Response_LocalFailedReportResponse-";
constexpr const char* kSaf = "Report_Response_SafSummaryReportResponse-";
constexpr const char* kHistory = "Report_Response_HistoryReportResponse-";
constexpr const char* kFleetRows = "Report_Response_LocalDetailReportResponse-fleetCard_restrictedProductData";
constexpr const char* kBatchHistoryRows = "Report_Response_GetBatchHistoryListResponse-batchHistoryList";

// An entry whose "data" holds no list counts as having no options, so this can be asked of cells
// and groups as well as menus.
std::size_t optionCount(const Entry& e) {
  const auto* options = e["data"].get<FieldList>();
  return options ? options->size() : 0;
}
// Checks nothing itself: "data" must hold a list, i must lie below optionCount and the item must
// be an entry. The reference points into the table's own option, so the table has to outlive it.
const Entry& option(const Entry& e, std::size_t i) { return **e["data"].get<FieldList>()->at(i).get<EntryPtr>(); }

// The expected shape of one built table. The counts in kinds and those in levels must both add up
// to entries: for the local detail request 6 + 7 + 1 and 12 + 2 are both 14.
struct WholeTable {
  const char* name;
  Table (*build)();
  std::size_t entries;
  std::map<std::string, int> kinds;
  std::map<std::int64_t, int> levels;
  // Entries whose kTextAttribute is the integer 1.
  int digits;
  int options;  // of every menu but the command menu
  const char* first;
  const char* last;
};

// Request rows write options as a sum with one addend per menu after the command menu: 9 + 47 + 34
// + 3 + 4 gives 97 for the five such menus of the local detail request. Several tests loop over
// these rows and tell a request from a response by its first kID, "ReportCommand", so a new
// request row must open with that entry.
const WholeTable kTables[] = {
    {"HostReportRequest",
     &ReportReqData::hostReportData,
     1,
     {{"Menu", 1}},
     {{1, 1}},
     0,
     0,
     "ReportCommand",
     "ReportCommand"},
    {"LocalTotalRequest",
     &ReportReqData::localTotalReportData,
     3,
     {{"Menu", 3}},
     {{1, 3}},
     0,
     9 + 34,
     "ReportCommand",
     "Report_Request_LocalTotalReportRequest-cardType"},
    {"HostDetailRequest",
     &ReportReqData::hostDetailReportData,
     7,
     {{"Menu", 4}, {"CellInput", 3}},
     {{1, 7}},
     0,
     9 + 47 + 34,
     "ReportCommand",
     "Report_Request_HostDetailReportRequest-hostReferenceNumber"},
    {"LocalDetailRequest",
     &ReportReqData::localDetailReportData,
     14,
     {{"Menu", 6}, {"CellInput", 7}, {"Group", 1}},
     {{1, 12}, {2, 2}},
     3,
     9 + 47 + 34 + 3 + 4,
     "ReportCommand",
     "Report_Request_LocalDetailReportRequest-transactionResultType"},
    {"SafSummaryRequest",
     &ReportReqData::safSummaryReportData,
     2,
     {{"Menu", 2}},
     {{1, 2}},
     0,
     4,
     "ReportCommand",
     "Report_Request_SafSummaryReportRequest-safIndicator"},
    {"HostReportResponse",
     &ReportRspData::hostReportData,
     6,
     {{"CellInput", 5}, {"StringList", 1}},
     {{1, 6}},
     0,
     0,
     "Report_Response_HostReportResponse-responseCode",
     "Report_Response_HostReportResponse-timeStamp"},
    {"BatchHistoryResponse",
     &ReportRspData::getBatchHistoryListData,
     3,
     {{"CellInput", 2}, {"ModelList", 1}},
     {{1, 3}},
     0,
     0,
     "Report_Response_GetBatchHistoryListResponse-responseCode",
     kBatchHistoryRows},
    {"HistoryResponse",
     &ReportRspData::historyReportData,
     18,
     {{"CellInput", 16}, {"Group", 2}},
     {{1, 6}, {2, 12}},
     0,
     0,
     "Report_Response_HistoryReportResponse-responseCode",
     "Report_Response_HistoryReportResponse-batchNumber"},
    {"SafSummaryResponse",
     &ReportRspData::safSummaryReportData,
     44,
     {{"CellInput", 42}, {"Group", 2}},
     {{1, 4}, {2, 40}},
     0,
     0,
     "Report_Response_SafSummaryReportResponse-responseCode",
     "Report_Response_SafSummaryReportResponse-cardTotalAmount_sinclairAmount"},
    {"LocalFailedResponse",
     &ReportRspData::localFailedReportData,
     102,
     {{"CellInput", 86}, {"Group", 5}, {"Menu", 11}},
     {{1, 8}, {2, 69}, {3, 25}},
     0,
     134,
     "Report_Response_LocalFailedReportResponse-responseCode",
     "Report_Response_LocalFailedReportResponse-traceInformation_globalUid"},
};

// The table's size, kinds, levels, digits-only cells, options and ends, every entry
// shown, without a switch and with a kID of its own.
void expectShape(const WholeTable& t, const Table& table) {
  // Has to be an ASSERT: front() and back() at the end need a table with entries, and every row
  // expects at least one.
  ASSERT_EQ(table.size(), t.entries);
  std::map<std::string, int> kinds;
  std::map<std::int64_t, int> levels;
  int digits = 0, options = 0;
  std::set<std::string> kIDs;
  for (const EntryPtr& e : table) {
    ++kinds[dataItemTypeName(*e->type())];
    ++levels[e->level()];
    // insert reports false for a kID met before. A duplicate matters because the forms read the
    // first entry of a kID and would pass over the second.
    EXPECT_TRUE(kIDs.insert(e->kID()).second) << e->kID();
    // The pointer is tested before it is read, so an entry without the attribute, or with one that
    // is not an integer, is not counted.
    if (const auto* a = (*e)["kTextAttribute"].get<std::int64_t>(); a && *a == 1) ++digits;
    // The command menu is left out because its eight options would otherwise be added to the sum
    // of each request table.
    if (*e->type() == DataItemType::Menu && e->kID() != "ReportCommand") options += static_cast<int>(optionCount(*e));
    EXPECT_EQ((*e)["kShow"], FieldValue(true)) << e->kID();
    EXPECT_FALSE(e->has("kBitmapEnable")) << e->kID();
  }
  // Maps are compared whole, so a kind that turns up without being expected fails just as a wrong
  // count does.
  EXPECT_EQ(kinds, t.kinds);
  EXPECT_EQ(levels, t.levels);
  EXPECT_EQ(digits, t.digits);
  EXPECT_EQ(options, t.options);
  EXPECT_EQ(table.front()->kID(), t.first);
  EXPECT_EQ(table.back()->kID(), t.last);
}

TEST(ReportTables, EachTableHasItsEntriesKindsLevelsAndEnds) {
  for (const WholeTable& t : kTables) {
    SCOPED_TRACE(t.name);
    // A failed ASSERT inside expectShape returns from that helper alone; the loop goes on to the
    // next table, and the trace above names the one that failed.
    expectShape(t, t.build());
  }
}

// Compares thirteen builders with their reference files, among them the three large response
// tables that are not in kTables. The builder, file and prefix of a row must belong to the same
// message.
TEST(ReportTables, EveryTableMatchesItsReferenceEntryByEntry) {
  const struct {
    Table (*build)();
    const char* file;
    const char* prefix;
  } tables[] = {
      {&ReportReqData::hostReportData, "host_report_request.txt", "Report_Request_HostReportRequest-"},
      {&ReportReqData::localTotalReportData, "local_total_report_request.txt",
       "Report_Request_LocalTotalReportRequest-"},
      {&ReportReqData::hostDetailReportData, "host_detail_report_request.txt",
       "Report_Request_HostDetailReportRequest-"},
      {&ReportReqData::localDetailReportData, "local_detail_report_request.txt",
       "Report_Request_LocalDetailReportRequest-"},
      {&ReportReqData::safSummaryReportData, "saf_summary_report_request.txt",
       "Report_Request_SafSummaryReportRequest-"},
      {&ReportRspData::hostReportData, "host_report_response.txt", "Report_Response_HostReportResponse-"},
      {&ReportRspData::getBatchHistoryListData, "batch_history_list_response.txt",
       "Report_Response_GetBatchHistoryListResponse-"},
      {&ReportRspData::historyReportData, "history_report_response.txt", "Report_Response_HistoryReportResponse-"},
      {&ReportRspData::localTotalReportData, "local_total_report_response.txt",
       "Report_Response_LocalTotalReportResponse-"},
      {&ReportRspData::hostDetailReportData, "host_detail_report_response.txt",
       "Report_Response_HostDetailReportResponse-"},
      {&ReportRspData::localDetailReportData, "local_detail_report_response.txt",
       "Report_Response_LocalDetailReportResponse-"},
      {&ReportRspData::localFailedReportData, "local_failed_report_response.txt",
       "Report_Response_LocalFailedReportResponse-"},
      {&ReportRspData::safSummaryReportData, "saf_summary_report_response.txt",
       "Report_Response_SafSummaryReportResponse-"},
  };
  // referenceMismatches returns a text that is empty on a full match, so a failure prints what it
  // returned. EXPECT lets the remaining tables be compared after one has failed.
  for (const auto& t : tables) EXPECT_EQ(referenceMismatches(t.build(), t.file, t.prefix), "") << t.file;
}

// One menu and what it should offer. Its kID is also the stem of its menu ID and of its options'
// kIDs, so the test builds both from it.
struct MenuCase {
  const char* kID;
  std::size_t options;
  const char* lastOption;  // the last option's value name
};

// The request menus for the EDC type have 9 options and end at QrPayment; the one in the local
// failed response has 10 and ends at Other. A list shared between the two sides would break one of
// these cases.
TEST(ReportTables, RequestMenusOfferTheirValuesAndTheEdcTypesStopBeforeOther) {
  // The tables are held here for the whole test, since the loop keeps pointers and references into
  // them.
  const Table tables[] = {ReportReqData::localTotalReportData(), ReportReqData::hostDetailReportData(),
                          ReportReqData::localDetailReportData(), ReportReqData::safSummaryReportData()};
  const MenuCase cases[] = {
      {"Report_Request_LocalTotalReportRequest-edcType", 9, "QrPayment"},
      {"Report_Request_LocalTotalReportRequest-cardType", 34, "Other"},
      {"Report_Request_HostDetailReportRequest-edcType", 9, "QrPayment"},
      {"Report_Request_HostDetailReportRequest-transactionType", 47, "Reversal"},
      {"Report_Request_HostDetailReportRequest-cardType", 34, "Other"},
      {"Report_Request_LocalDetailReportRequest-edcType", 9, "QrPayment"},
      {"Report_Request_LocalDetailReportRequest-transactionType", 47, "Reversal"},
      {"Report_Request_LocalDetailReportRequest-cardType", 34, "Other"},
      {"Report_Request_LocalDetailReportRequest-lastTransaction", 3, "Retrieve"},
      {"Report_Request_LocalDetailReportRequest-transactionResultType", 4, "All"},
      {"Report_Request_SafSummaryReportRequest-safIndicator", 4, "All"},
      {"Report_Response_LocalFailedReportResponse-edcType", 10, "Other"},
      {"Report_Response_LocalFailedReportResponse-transactionType", 47, "Reversal"},
      {"Report_Response_LocalFailedReportResponse-accountInformation_entryMode", 9, nullptr},
  };
  const Table failed = ReportRspData::localFailedReportData();
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.kID);
    const std::string kID = c.kID;
    // The search starts from the response table, and a request table that holds the kID replaces
    // it. The message's name is part of the kID, so no more than one of the tables can match.
    const Table* in = &failed;
    for (const Table& t : tables) {
      if (findEntry(t, kID)) in = &t;
    }
    const Entry& menu = entryAt(*in, kID);
    // An ASSERT, because the loop below indexes the options up to c.options.
    ASSERT_EQ(optionCount(menu), c.options);
    EXPECT_EQ(menu["kMenuID"], FieldValue(kID + "_menubtn"));
    // The start value also tells which enumeration the menu belongs to, which the options are then
    // held against.
    const EnumValue* value = menu["kValue"].get<EnumValue>();
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value->name(), "NotSet");
    for (std::size_t i = 0; i < c.options; ++i) {
      const EnumValue* data = option(menu, i)["data"].get<EnumValue>();
      ASSERT_NE(data, nullptr);
      // Checked besides the index, since an option of another enumeration could have the same
      // index and pass unnoticed.
      EXPECT_EQ(data->enumeration, value->enumeration);
      // An option's place in the menu equals its value's index, with NotSet at 0. Other tests rely
      // on this when they pick a value by position, such as option 2 of the EDC types for Credit.
      EXPECT_EQ(data->index, static_cast<std::int32_t>(i));
      // For example, position 8 of a request's EDC types has the kID of the menu followed by
      // "_QrPayment".
      EXPECT_EQ(option(menu, i).kID(), kID + "_" + data->name());
    }
    // A null lastOption leaves out this one check; the count and the options themselves have been
    // compared by then.
    if (c.lastOption) EXPECT_EQ(option(menu, c.options - 1).kID(), kID + "_" + c.lastOption);
  }
}

TEST(ReportTables, EveryRequestTableOpensWithTheCommandMenuAtHostReport) {
  // The order is part of what is tested: each name is compared with the option at its own
  // position, and the first one is the menu's start value.
  const std::vector<std::string> commands = {
      "HostReportRequest",        "HistoryReportRequest",    "SafSummaryReportRequest", "LocalFailedReportRequest",
      "LocalDetailReportRequest", "HostDetailReportRequest", "LocalTotalReportRequest", "GetBatchHistoryListRequest"};
  for (const WholeTable& t : kTables) {
    const Table table = t.build();
    // Response tables have no command menu and are passed over.
    if (table.front()->kID() != "ReportCommand") continue;
    SCOPED_TRACE(t.name);
    const Entry& menu = *table.front();
    EXPECT_EQ(menu.name(), "ReportCommand");
    EXPECT_EQ(menu["kMenuID"], FieldValue("ReportCommand_menubtn"));
    EXPECT_EQ(menu["kEnable"], FieldValue(true));
    ASSERT_EQ(optionCount(menu), commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
      EXPECT_EQ(option(menu, i).kID(), "ReportCommand_" + commands[i]);
      // One side is a std::string, so the texts are compared and not two pointers.
      EXPECT_EQ(option(menu, i)["data"].get<EnumValue>()->name(), commands[i]);
    }
    // Holds for every request table here, whatever message it is for: the local detail table also
    // starts with HostReportRequest chosen.
    EXPECT_EQ(menu["kValue"], option(menu, 0)["data"]);
  }
}

// The keys each kind of entry of the Batch and Report tables holds, in order.
const std::map<std::string, std::vector<std::string>> kLayouts = {
    {"command", {"kEnable", "level", "name", "kID", "kMenuID", "type", "kShow", "kValue", "data"}},
    {"request CellInput", {"kEnable", "level", "name", "kValue", "kTextAttribute", "kUnit", "kID", "type", "kShow"}},
    {"request Menu", {"kEnable", "level", "name", "kID", "kMenuID", "type", "kShow", "kValue", "data"}},
    {"request Group", {"kEnable", "level", "kGroupArrowOpen", "name", "kValue", "kID", "type", "kShow"}},
    {"response CellInput", {"kEnable", "level", "name", "kValue", "kID", "type", "kShow"}},
    {"response StringList", {"kEnable", "level", "name", "kValue", "kID", "type", "kShow"}},
    {"response Menu", {"kEnable", "level", "name", "kID", "kMenuID", "type", "kShow", "kValue", "data"}},
    {"response Group", {"kEnable", "level", "kGroupArrowOpen", "name", "kValue", "kID", "type", "kShow"}},
    {"response ModelList", {"kEnable", "level", "kID", "type", "kClass", "kShow", "name", "kValue"}},
};

TEST(ReportTables, EachKindOfEntryHoldsExactlyItsKeysInItsOrder) {
  // Collects the kinds met, so that a layout no table uses can be found at the end.
  std::set<std::string> seen;
  for (const WholeTable& t : kTables) {
    SCOPED_TRACE(t.name);
    const Table table = t.build();
    const bool request = table.front()->kID() == "ReportCommand";
    for (std::size_t i = 0; i < table.size(); ++i) {
      const Entry& e = *table[i];
      // The first entry of a request gets a layout name of its own. Without the test on i, the
      // command menu would be taken for an ordinary "request Menu" and the "command" layout would
      // count as unused.
      const std::string kind = request && i == 0
                                   ? std::string("command")
                                   : std::string(request ? "request " : "response ") + dataItemTypeName(*e.type());
      seen.insert(kind);
      std::vector<std::string> keys;
      // The keys are gathered in the order in which the entry gives them, so two swapped keys fail
      // as surely as a missing or an extra one.
      for (const auto& [key, v] : e.values()) keys.push_back(key);
      // Must stop here for an unknown kind, because at() on the next line would throw for it.
      ASSERT_TRUE(kLayouts.count(kind)) << kind;
      EXPECT_EQ(keys, kLayouts.at(kind)) << e.kID();
      // Entries of a request table are enabled and those of a response table are not; the same
      // flag that picks the layout name gives the expected value.
      EXPECT_EQ(e["kEnable"], FieldValue(request)) << e.kID();
    }
  }
  // Every kind in seen has passed the lookup above, so equal sizes mean that all nine layouts were
  // met at least once.
  EXPECT_EQ(seen.size(), kLayouts.size());
  // A list's row templates keep their own shape: type, kID and name only.
  const Table history = ReportRspData::getBatchHistoryListData();
  // The history list is the last entry of its table, and its "kValue" holds the column templates.
  // Unlike the cells of filled rows, these have no level, kEnable or kShow.
  for (const FieldValue& cell : *history.back()->operator[]("kValue").get<FieldList>()) {
    std::vector<std::string> keys;
    for (const auto& [key, v] : (*cell.get<EntryPtr>())->values()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "kID", "name"}));
  }
}

TEST(ReportTables, TwoBuildsShareNoEntryOrOption) {
  for (const WholeTable& t : kTables) {
    SCOPED_TRACE(t.name);
    Table a = t.build();
    const Table b = t.build();
    // Taken before anything is changed, as the state that the second build must still have at the
    // end.
    const std::string before = describe(b);
    for (std::size_t i = 0; i < a.size(); ++i) {
      // Compares the pointers, not the contents: equal entries are expected, the same object is
      // not.
      EXPECT_NE(a[i], b[i]);
      // A copied entry could still point at shared options, so the first option of each menu is
      // compared by address too. Entries without options are skipped, as front() needs a list with
      // an item.
      if (optionCount(*a[i]) > 0) {
        EXPECT_NE(a[i]->operator[]("data").get<FieldList>()->front().get<EntryPtr>()->get(),
                  b[i]->operator[]("data").get<FieldList>()->front().get<EntryPtr>()->get());
      }
      // Writes to one build only. If the other one held any of these entries, its description
      // below would differ.
      a[i]->set("kValue", "changed");
    }
    EXPECT_EQ(describe(b), before);
  }
}

TEST(ReportTables, TheStoresStartTheReportGroupWithTheHostReportTables) {
  RequestDataBase requests;
  ResponseDataBase responses;
  // The store's table is compared by description, since it is a separate build with entries of its
  // own.
  EXPECT_EQ(describe(requests.reportData()), describe(ReportReqData::hostReportData()));
  EXPECT_EQ(describe(responses.reportData()), describe(ReportRspData::hostReportData()));
  // Same address on both calls: the store hands out the table it keeps, so a fill made through one
  // call is seen by the next.
  EXPECT_EQ(&responses.reportData(), &responses.reportData());
}

// ---- request dispatch and forms

struct DispatchCase {
  // The dotted text handed to the dispatch.
  const char* text;
  // Two ways of finding nothing are kept apart: nullopt when the text has no second part, and 0,
  // an empty table, when the second part names no report request.
  std::optional<std::size_t> size;  // nullopt: no table
  const char* last;                 // the table's last kID
};

// The text is cut at its dots and the second part alone decides. What stands before it may be
// empty or anything else, and a further part is ignored, as the ".more" case shows. The name must
// match in full and in case: "LocalTotalReportrequest" gives an empty table.
TEST(ReportRequests, TheSecondPartAloneChoosesTheRequestTable) {
  const DispatchCase cases[] = {
      {"ReportCommand.HostReportRequest", 1, "ReportCommand"},
      {"ReportCommand.HistoryReportRequest", 1, "ReportCommand"},
      {"ReportCommand.LocalFailedReportRequest", 1, "ReportCommand"},
      {"ReportCommand.GetBatchHistoryListRequest", 1, "ReportCommand"},
      {"ReportCommand.LocalDetailReportRequest", 14, "Report_Request_LocalDetailReportRequest-transactionResultType"},
      {"ReportCommand.LocalTotalReportRequest", 3, "Report_Request_LocalTotalReportRequest-cardType"},
      {".SafSummaryReportRequest", 2, "Report_Request_SafSummaryReportRequest-safIndicator"},
      {"ReportCommand.HostDetailReportRequest.more", 7, "Report_Request_HostDetailReportRequest-hostReferenceNumber"},
      {"LocalTotalReportRequest", std::nullopt, nullptr},
      {"", std::nullopt, nullptr},
      {"ReportCommand.", 0, nullptr},
      {"ReportCommand.LocalTotalReportrequest", 0, nullptr},
      {"ReportCommand.DoCreditRequest", 0, nullptr},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<Table> table = ReportReqData::queryDataByString(c.text);
    // Presence is compared first, because the table is dereferenced below.
    ASSERT_EQ(table.has_value(), c.size.has_value());
    if (!table) continue;
    ASSERT_EQ(table->size(), *c.size);
    // The cases with an empty table have a null last, which also keeps back() from being called on
    // a table without entries.
    if (c.last) EXPECT_EQ(table->back()->kID(), c.last);
  }
  const Table detail = *ReportReqData::queryDataByString("ReportCommand.LocalDetailReportRequest");
  // Choosing a table does not move its command menu: it still stands at the first command although
  // the local detail request was asked for.
  EXPECT_EQ(detail[0]->operator[]("kValue").get<EnumValue>()->name(), std::string("HostReportRequest"));
  // Entry 10 is the table's one group. The two entries after it are its members, one level deeper,
  // which is how a group and its contents lie in the flat table.
  EXPECT_EQ(*detail[10]->type(), DataItemType::Group);
  EXPECT_EQ(detail[10]->operator[]("kGroupArrowOpen"), FieldValue(true));
  EXPECT_EQ(detail[11]->level(), 2);
  EXPECT_EQ(detail[12]->level(), 2);
  // Two calls share no entry: a change in one leaves the other at its default.
  Table first = *ReportReqData::queryDataByString("x.HistoryReportRequest");
  const Table second = *ReportReqData::queryDataByString("x.HistoryReportRequest");
  // Option 1 is HistoryReportRequest. It is written to the first table, and the second must still
  // stand at option 0.
  first[0]->set("kValue", option(*first[0], 1)["data"]);
  EXPECT_EQ(second[0]->operator[]("kValue"), option(*second[0], 0)["data"]);
}

// A request formed from a table as built has its menus' NotSet values and empty texts in it; the
// fields are present, not absent. The command menu is no field of the request, so five of the
// table's six menus are counted.
TEST(ReportRequests, UntouchedTablesGiveNotSetMenusAndEmptyTexts) {
  Table table = ReportReqData::localDetailReportData();
  // Kept to show further down that forming a request reads the table and changes nothing in it.
  const std::string before = describe(table);
  const ReportLocalDetailReportRequest fresh = ReportReqData::formLocalDetailReportRequest(table);
  // Five menus NotSet, five texts and the merchant's two "".
  EXPECT_EQ(leafCounts(fresh.encode()), (Leaves{{"int:0", 5}, {"text:", 7}}));
  // Must be present before it is dereferenced. The record is there although both of its texts are
  // empty.
  ASSERT_TRUE(fresh.multiMerchant.has_value());
  EXPECT_EQ(fresh.multiMerchant->multiMerchantId, "");
  EXPECT_EQ(fresh.lastTransaction, ReportLastTransaction::NotSet);
  EXPECT_EQ(describe(table), before);
  // Forming twice from the same table gives equal requests, so nothing was moved out of the
  // entries the first time.
  EXPECT_EQ(ReportReqData::formLocalDetailReportRequest(table), fresh);

  // A closed merchant group still sends its record.
  Entry& group = entryAt(table, "Report_Request_LocalDetailReportRequest-multiMerchant");
  // Closing the group and hiding its two members concerns the display alone: the request comes out
  // equal to the one formed before.
  group.set("kGroupArrowOpen", false);
  entryAt(table, "Report_Request_LocalDetailReportRequest-multiMerchant_multiMerchantId").set("kShow", false);
  entryAt(table, "Report_Request_LocalDetailReportRequest-multiMerchant_multiMerchantName").set("kShow", false);
  EXPECT_EQ(ReportReqData::formLocalDetailReportRequest(table), fresh);

  const ReportHostDetailReportRequest host =
      ReportReqData::formHostDetailReportRequest(ReportReqData::hostDetailReportData());
  // Three menus after the command menu and three text cells: six of the table's seven entries give
  // a field.
  EXPECT_EQ(leafCounts(host.encode()), (Leaves{{"int:0", 3}, {"text:", 3}}));
  EXPECT_EQ(leafCounts(ReportReqData::formLocalTotalReportRequest(ReportReqData::localTotalReportData()).encode()),
            (Leaves{{"int:0", 2}}));
  EXPECT_EQ(ReportReqData::formSafSummaryReportRequest(ReportReqData::safSummaryReportData()).safIndicator,
            ReportSafReportIndicator::NotSet);
}

TEST(ReportRequests, TheParameterlessRequestsFindNoClassID) {
  // One table serves for four requests, so that the only thing to tell them apart is the prefix
  // under which each looks for its classID.
  Table shared = ReportReqData::hostReportData();
  // An entry under the host report's own prefix is still not what the others read.
  shared.push_back(std::make_shared<Entry>(
      Entry{{"kID", "Report_Request_HostReportRequest-classID"}, {"kValue", "x"}, {"type", DataItemType::CellInput}}));
  // Shows that the added entry can be read at all; without this, the absent results below would
  // prove nothing.
  EXPECT_EQ(ReportReqData::formHostReportRequest(shared).classID, "x");
  // As built, the table holds only the command menu, and a missing entry gives an absent field and
  // not an empty text.
  EXPECT_FALSE(ReportReqData::formHostReportRequest(ReportReqData::hostReportData()).classID.has_value());
  EXPECT_FALSE(ReportReqData::formHistoryReportRequest(shared).classID.has_value());
  EXPECT_FALSE(ReportReqData::formLocalFailedReportRequest(shared).classID.has_value());
  EXPECT_FALSE(ReportReqData::formGetBatchHistoryListRequest(shared).classID.has_value());
}

TEST(ReportRequests, TheFirstEntryOfAKIDCountsAndAnotherEnumerationIsATypeError) {
  Table table = ReportReqData::localTotalReportData();
  // A deep copy, so that setting a value in the duplicate leaves the original entry at NotSet. The
  // copy keeps the kID, which is what makes it a duplicate.
  auto second = deepCopy(table[1]);
  second->set("kValue", option(*second, 3)["data"]);
  table.push_back(second);
  // The duplicate stands at option 3, yet the field is NotSet: the entry nearer the front decides.
  EXPECT_EQ(ReportReqData::formLocalTotalReportRequest(table).edcType, ReportEdcType::NotSet);
  // Now the first entry changes, to option 2, and the field follows it to Credit while the
  // duplicate still differs.
  table[1]->set("kValue", option(*table[1], 2)["data"]);
  EXPECT_EQ(ReportReqData::formLocalTotalReportRequest(table).edcType, ReportEdcType::Credit);

  // A valid enumeration value, but of the card types. Its index is not reinterpreted as an EDC
  // type; forming the request throws.
  table[1]->set("kValue", enumValueOf(ReportCardType::Visa));
  EXPECT_THROW(ReportReqData::formLocalTotalReportRequest(table), FieldTypeError);
  Table host = ReportReqData::hostDetailReportData();
  // A number in a text cell is refused in the same way and is not turned into the text "7".
  entryAt(host, "Report_Request_HostDetailReportRequest-authorizationCode").set("kValue", std::int64_t{7});
  EXPECT_THROW(ReportReqData::formHostDetailReportRequest(host), FieldTypeError);
}

// ---- readers and fills

template <typename R>
void fill(Table& table, std::function<void(Entry&)> (*step)(R), R reply) {
  // step turns the reply into a function that sets one entry, which fillTable runs over the table.
  // The reply is taken by value, so a test can change its own copy and fill the same table again.
  fillTable(table, step(std::move(reply)), "report table");
}

// Every group as built: "" and open.
void expectGroupsAsBuilt(const Table& table) {
  // A fill sets cells, menus and lists but leaves groups alone, even when the record that a group
  // stands for is absent. The tests call this after a fill to hold that rule.
  for (const EntryPtr& e : table) {
    if (*e->type() != DataItemType::Group) continue;
    EXPECT_EQ((*e)["kValue"], FieldValue("")) << e->kID();
    EXPECT_EQ((*e)["kGroupArrowOpen"], FieldValue(true)) << e->kID();
  }
}

TEST(ReportFills, AnAbsentRecordEmptiesItsCellsAndLeavesTheRest) {
  ReportHistoryReportResponse history = samples::sampleReportHistoryReportResponse(1);
  // Only one of the two records is taken away, so the other shows whether the loss spreads.
  history.edcTotalCount.reset();
  Table table = ReportRspData::historyReportData();
  fill(table, &ReportRspData::parseRspReportHistoryReportResponse, history);
  // nullsUnder gives the number of entries of that kind under the path, then how many of them are
  // null. Here all 6 count cells are null, while none of the 6 amount cells is.
  EXPECT_EQ(nullsUnder(table, "edcTotalCount", DataItemType::CellInput), std::make_pair(6, 6));
  EXPECT_EQ(nullsUnder(table, "edcTotalAmount", DataItemType::CellInput), std::make_pair(6, 0));
  // The sample was made with seed 1 and a nested record has a seed one higher, hence "-2" here and
  // "-1" for the batch number at the top level.
  EXPECT_EQ(entryAt(table, std::string(kHistory) + "edcTotalAmount_cashAmount")["kValue"], FieldValue("cashAmount-2"));
  EXPECT_EQ(entryAt(table, std::string(kHistory) + "batchNumber")["kValue"], FieldValue("batchNumber-1"));
  expectGroupsAsBuilt(table);

  ReportSafSummaryReportResponse saf = samples::sampleReportSafSummaryReportResponse(1);
  saf.cardTotalCount.reset();
  Table safTable = ReportRspData::safSummaryReportData();
  fill(safTable, &ReportRspData::parseRspReportSafSummaryReportResponse, saf);
  // Entries 3 to 22 are the twenty cells under cardTotalCount. The bounds follow the table's
  // layout: two cells and a group come first, then these twenty, a second group at 23 and its
  // twenty cells up to 43.
  for (std::size_t i = 3; i < 23; ++i) EXPECT_TRUE(safTable[i]->operator[]("kValue").isNull()) << i;
  // Starts at 24 because 23 is the group of cardTotalAmount, whose kValue stays empty and would
  // not match the pattern.
  for (std::size_t i = 24; i < 44; ++i) {
    EXPECT_EQ(safTable[i]->operator[]("kValue"), FieldValue(safTable[i]->name() + "-2")) << i;
  }
  expectGroupsAsBuilt(safTable);
  // The reader is asked directly, without a table: a path into a record gives the field's text in
  // value, while the record's own path gives the record itself.
  EXPECT_EQ(
      ReportRspData::_parseReportSafSummaryReportResponse(std::string(kSaf) + "cardTotalAmount_visaAmount", saf).value,
      FieldValue("visaAmount-2"));
  EXPECT_TRUE(ReportRspData::_parseReportSafSummaryReportResponse(std::string(kSaf) + "cardTotalCount", saf).record ==
              nullptr);
  EXPECT_NE(ReportRspData::_parseReportSafSummaryReportResponse(std::string(kSaf) + "cardTotalAmount", saf).record,
            nullptr);
}

// How many of the local failed table's kIDs read as nothing from a reply.
int nothingRead(const ReportLocalFailedReportResponse& reply) {
  // The table is built for its kIDs alone; its values play no part.
  int nothing = 0;
  for (const EntryPtr& e : ReportRspData::localFailedReportData()) {
    const ReplyValue v = ReportRspData::_parseReportLocalFailedReportResponse(e->kID(), reply);
    // A kID reads as nothing when all three parts of the ReplyValue are empty. A group's kID is
    // answered with a record, so an absent record adds its own group to the count besides the
    // fields under it.
    nothing += v.value.isNull() && !v.record && !v.records ? 1 : 0;
  }
  return nothing;
}

TEST(ReportFills, TheLocalFailedReaderWalksItsRecords) {
  const ReportLocalFailedReportResponse full = samples::sampleReportLocalFailedReportResponse(1);
  // The starting point for the counts below: with a full sample, each kID of the table finds
  // something.
  EXPECT_EQ(nothingRead(full), 0);
  ReportLocalFailedReportResponse noHost = full;
  noHost.hostInformation.reset();
  // The 44 cells under hostInformation and two groups, its own and that of the additional response
  // data nested in it.
  EXPECT_EQ(nothingRead(noHost), 46);
  ReportLocalFailedReportResponse noAdditional = full;
  noAdditional.hostInformation->additionalResponseData.reset();
  // The 25 entries of level 3 and their group. The other fields of hostInformation can still be
  // read, as the next check shows.
  EXPECT_EQ(nothingRead(noAdditional), 26);
  EXPECT_EQ(ReportRspData::_parseReportLocalFailedReportResponse(std::string(kFailed) + "hostInformation_paymentMethod",
                                                                 noAdditional)
                .value,
            FieldValue("paymentMethod-2"));

  // A reply with one field set, two steps down, so the reader has to get there while everything
  // around it is absent.
  ReportLocalFailedReportResponse visa;
  visa.accountInformation = ReportAccountResponse();
  visa.accountInformation->cardType = ReportCardType::Visa;
  EXPECT_EQ(
      ReportRspData::_parseReportLocalFailedReportResponse(std::string(kFailed) + "accountInformation_cardType", visa)
          .value,
      FieldValue(enumValueOf(ReportCardType::Visa)));

  Table table = ReportRspData::localFailedReportData();
  fill(table, &ReportRspData::parseRspReportLocalFailedReportResponse, noHost);
  // Groups are not of this kind and are not counted, hence 44 and not the 46 of the reader's
  // count.
  EXPECT_EQ(nullsUnder(table, "hostInformation", DataItemType::CellInput), std::make_pair(44, 44));
  // The nine menus of the account information keep their values: a missing record empties what
  // lies under it and nothing beside it.
  EXPECT_EQ(nullsUnder(table, "accountInformation", DataItemType::Menu), std::make_pair(9, 0));
  expectGroupsAsBuilt(table);
}

TEST(ReportFills, ReadersAnswerOnlyTheirOwnKIDs) {
  const ReportLocalFailedReportResponse failed = samples::sampleReportLocalFailedReportResponse(1);
  const std::string own = std::string(kFailed) + "responseCode";
  // The correct kID must be answered first, or the empty answers below could come from a reader
  // that finds nothing at all.
  ASSERT_EQ(ReportRspData::_parseReportLocalFailedReportResponse(own, failed).value, FieldValue("responseCode-1"));
  const char* others[] = {"",
                          kFailed,
                          "Report_Response_LocalFailedReportResponse-responsecode",
                          "Report_Response_LocalFailedReportResponse-responseCode ",
                          "Report_Response_LocalDetailReportResponse-responseCode",
                          "Report_Response_LocalFailedReportResponse-edcType_menubtn",
                          "Report_Response_LocalFailedReportResponse-edcType_Credit",
                          "Report_Response_LocalFailedReportResponse-totalRecord",
                          "Report_Response_LocalFailedReportResponse-recordNumber",
                          "Report_Response_LocalFailedReportResponse-originalTransactionType",
                          "Report_Response_LocalFailedReportResponse-fleetCard"};
  // The kIDs tried are near misses: the prefix alone, another case, a trailing space, another
  // message's name, the IDs of a menu and of an option, and fields that the local detail response
  // has and this one lacks.
  for (const char* kID : others) {
    const ReplyValue v = ReportRspData::_parseReportLocalFailedReportResponse(kID, failed);
    EXPECT_TRUE(v.value.isNull() && !v.record && !v.records) << kID;
  }
  const ReportSafSummaryReportResponse saf = samples::sampleReportSafSummaryReportResponse(1);
  // The same kID that the local failed reader answered is unknown to another message's reader.
  EXPECT_TRUE(ReportRspData::_parseReportSafSummaryReportResponse(own, saf).value.isNull());
  EXPECT_TRUE(ReportRspData::_parseReportSafSummaryReportResponse(std::string(kSaf) + "cardTotalCount_visacount", saf)
                  .value.isNull());
}

TEST(ReportFills, TheHostReportsLinesAndTheBatchHistoryRows) {
  Table table = ReportRspData::hostReportData();
  ReportHostReportResponse lines = samples::sampleReportHostReportResponse(1);
  fill(table, &ReportRspData::parseRspReportHostReportResponse, lines);
  const Entry& list = entryAt(table, "Report_Response_HostReportResponse-linesMessage");
  // The lines go to "data" as a list of texts. The entry's "kValue" keeps the single space it was
  // built with.
  EXPECT_EQ(list["data"], FieldValue(FieldList{"a-1", "b"}));
  EXPECT_EQ(list["kValue"], FieldValue(" "));
  EXPECT_EQ(entryAt(table, "Report_Response_HostReportResponse-lineNumber")["kValue"], FieldValue("lineNumber-1"));
  // The same table is filled a second time, now without lines. The list has to become empty, or
  // the lines of the earlier reply would still be shown.
  lines.linesMessage.reset();
  fill(table, &ReportRspData::parseRspReportHostReportResponse, lines);
  EXPECT_EQ(list["data"], FieldValue(FieldList{}));

  Table history = ReportRspData::getBatchHistoryListData();
  ReportGetBatchHistoryListResponse batches;
  batches.batchHistoryList = std::vector<std::optional<ReportBatchHistory>>{samples::sampleReportBatchHistory(3),
                                                                            samples::sampleReportBatchHistory(4)};
  fill(history, &ReportRspData::parseRspReportGetBatchHistoryListResponse, batches);
  // Filled rows are in "data", one list of cells for each record in the reply's order.
  const FieldList& rows = *history.back()->operator[]("data").get<FieldList>();
  ASSERT_EQ(rows.size(), 2u);
  // Second row, second cell. A row is itself a list, and its items are entries like those of a
  // table.
  const Entry& second = **rows[1].get<FieldList>()->at(1).get<EntryPtr>();
  EXPECT_EQ(second.kID(), std::string(kBatchHistoryRows) + "-settlementDate");
  // The samples have the seeds 3 and 4, so the 4 shows that the second row was made from the
  // second record.
  EXPECT_EQ(second["kValue"], FieldValue("settlementDate-4"));
  batches.batchHistoryList.reset();
  fill(history, &ReportRspData::parseRspReportGetBatchHistoryListResponse, batches);
  // An absent list clears the rows but not the two column templates in "kValue", which the next
  // fill needs again.
  EXPECT_EQ(history.back()->operator[]("data"), FieldValue(FieldList{}));
  EXPECT_EQ(history.back()->operator[]("kValue").get<FieldList>()->size(), 2u);
}

// ---- list rows

TEST(ReportListRows, FleetAndBatchHistoryRowsHoldTheirFieldsInOrder) {
  for (const char* kID : {kFleetRows, kBatchHistoryRows, "Batch_Response_BatchCloseResponse-totalTaxes",
                          "Batch_Response_BatchCloseResponse-merchantTotals",
                          "Batch_Response_BatchCloseResponse-merchantTotals_totalTaxes", "no such list"}) {
    // Without records there are no rows, whether or not the kID names a known list.
    EXPECT_TRUE(ResponseListModelQuery::query(kID, {}).empty()) << kID;
  }
  const FieldList fleet =
      ResponseListModelQuery::query(kFleetRows, {std::make_shared<ReportFleetData>(samples::sampleReportFleetData(1)),
                                                 std::make_shared<ReportFleetData>(samples::sampleReportFleetData(2))});
  ASSERT_EQ(fleet.size(), 2u);
  // Both the names and their order are checked, as the cells are compared by position.
  const std::vector<std::string> fields = {"productCode", "productAmount", "unitPrice", "quantity", "unitOfMeasure"};
  for (std::size_t r = 0; r < fleet.size(); ++r) {
    const FieldList& row = *fleet[r].get<FieldList>();
    ASSERT_EQ(row.size(), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const Entry& cell = **row[i].get<EntryPtr>();
      // The kID of a cell in a row joins the list's kID and the field with a dash.
      EXPECT_EQ(cell.kID(), std::string(kFleetRows) + "-" + fields[i]);
      // Row 0 comes from the sample of seed 1, row 1 from that of seed 2.
      EXPECT_EQ(cell["kValue"], FieldValue(fields[i] + "-" + std::to_string(r + 1)));
      // A cell in a row can be seen but not edited, and it stands at level 1 even though the fleet
      // list itself is at level 2 of its table.
      EXPECT_EQ(cell["kEnable"], FieldValue(false));
      EXPECT_EQ(cell["kShow"], FieldValue(true));
      EXPECT_EQ(cell.level(), 1);
    }
  }
  const FieldList history = ResponseListModelQuery::query(
      kBatchHistoryRows, {std::make_shared<ReportBatchHistory>(samples::sampleReportBatchHistory(1)),
                          std::make_shared<ReportBatchHistory>(ReportBatchHistory())});
  ASSERT_EQ(history.size(), 2u);
  // A record with no field set still gives a full row of two cells, so the columns stay in line.
  ASSERT_EQ(history[1].get<FieldList>()->size(), 2u);
  EXPECT_EQ((**history[0].get<FieldList>()->at(0).get<EntryPtr>())["kValue"], FieldValue("batchNumber-1"));
  // The absent field is a null value, not an empty text.
  EXPECT_TRUE((**history[1].get<FieldList>()->at(0).get<EntryPtr>())["kValue"].isNull());

  const FieldList unknown =
      ResponseListModelQuery::query("Report_Response_LocalDetailReportResponse-fleetCard",
                                    {std::make_shared<ReportFleetData>(), std::make_shared<ReportFleetData>()});
  // With a kID that names no list, the query still answers with one row for each record, but the
  // rows have no cells.
  ASSERT_EQ(unknown.size(), 2u);
  EXPECT_TRUE(unknown[0].get<FieldList>()->empty() && unknown[1].get<FieldList>()->empty());
}

TEST(ReportListRows, ARecordOfAnotherClassGivesNoRows) {
  // The first record is of the right class and the second is not. The query throws as a whole; it
  // does not return the row it could have made.
  EXPECT_THROW(ResponseListModelQuery::query(
                   kFleetRows, {std::make_shared<ReportFleetData>(), std::make_shared<ReportBatchHistory>()}),
               std::logic_error);
  EXPECT_THROW(ResponseListModelQuery::query(kBatchHistoryRows, {std::make_shared<ReportFleetData>()}),
               std::logic_error);
}

// ---- the local total, host detail and local detail replies

constexpr const char* kTotal = "Report_Response_LocalTotalReportResponse-";
constexpr const char* kHostDetail = "Report_Response_HostDetailReportResponse-";
constexpr const char* kDetail = "Report_Response_LocalDetailReportResponse-";

// These rows have the same form as those of kTables but are read by the test below alone, so the
// tests that loop over kTables, such as the one on the keys' order, do not reach them.
const WholeTable kDetailTables[] = {
    {"LocalTotalResponse",
     &ReportRspData::localTotalReportData,
     93,
     {{"CellInput", 85}, {"Group", 7}, {"Menu", 1}},
     {{1, 5}, {2, 6}, {3, 82}},
     0,
     10,
     "Report_Response_LocalTotalReportResponse-responseCode",
     "Report_Response_LocalTotalReportResponse-transactionTotals"},
    {"HostDetailResponse",
     &ReportRspData::hostDetailReportData,
     143,
     {{"CellInput", 114}, {"Group", 10}, {"Menu", 19}},
     {{1, 14}, {2, 104}, {3, 25}},
     0,
     250,
     "Report_Response_HostDetailReportResponse-responseCode",
     "Report_Response_HostDetailReportResponse-motoECommerceInformation_currentInstallment"},
    {"LocalDetailResponse",
     &ReportRspData::localDetailReportData,
     188,
     {{"CellInput", 152}, {"Group", 15}, {"Menu", 20}, {"ModelList", 1}},
     {{1, 21}, {2, 142}, {3, 25}},
     0,
     262,
     "Report_Response_LocalDetailReportResponse-responseCode",
     "Report_Response_LocalDetailReportResponse-fpsInformation_fpsReceipt"},
};

TEST(ReportDetailTables, EachTableHasItsEntriesKindsLevelsAndEnds) {
  for (const WholeTable& t : kDetailTables) {
    SCOPED_TRACE(t.name);
    const Table table = t.build();
    expectShape(t, table);
    for (const EntryPtr& e : table) {
      // Nothing in a response table can be edited, menus included.
      EXPECT_EQ((*e)["kEnable"], FieldValue(false)) << e->kID();
      if (*e->type() != DataItemType::Menu) continue;
      // Every menu starts at its first option, NotSet.
      ASSERT_GT(optionCount(*e), 0u) << e->kID();
      // The start value is compared with the first option's data, so it must agree in enumeration
      // and index, not just in name.
      EXPECT_EQ((*e)["kValue"], option(*e, 0)["data"]) << e->kID();
      EXPECT_STREQ((*e)["kValue"].get<EnumValue>()->name(), "NotSet") << e->kID();
      EXPECT_EQ(option(*e, 0).kID(), e->kID() + "_NotSet");
    }

    Table other = t.build();
    for (const EntryPtr& e : other) e->set("kValue", "changed");
    EXPECT_EQ(describe(t.build()), describe(table));
  }
  const Table detail = ReportRspData::localDetailReportData();
  const Entry& fleet = entryAt(detail, std::string(kDetail) + "fleetCard_restrictedProductData");
  EXPECT_EQ(fleet["kClass"], FieldValue("FleetData"));
  EXPECT_EQ(fleet.level(), 2);
  // As built, the list has templates but no "data"; the rows arrive with the first fill.
  EXPECT_FALSE(fleet.has("data"));
  const FieldList& columns = *fleet["kValue"].get<FieldList>();
  ASSERT_EQ(columns.size(), 5u);
  // A column template joins the list's kID and the field with an underscore, whereas the cell of a
  // filled row uses a dash. The two can therefore be told apart by kID.
  EXPECT_EQ((*columns[0].get<EntryPtr>())->kID(), fleet.kID() + "_productCode");
  EXPECT_EQ((*columns[4].get<EntryPtr>())->kID(), fleet.kID() + "_unitOfMeasure");
  const Table host = ReportRspData::hostDetailReportData();
  // Two menus share the field name transactionType: the reply's own has 47 options, the one inside
  // the MOTO and e-commerce record has 4. Their paths keep them apart.
  EXPECT_EQ(optionCount(entryAt(host, std::string(kHostDetail) + "transactionType")), 47u);
  EXPECT_EQ(optionCount(entryAt(host, std::string(kHostDetail) + "motoECommerceInformation_transactionType")), 4u);
  // Position 9 is the tenth option, which the request menus for the EDC type do not have.
  EXPECT_EQ(option(entryAt(host, std::string(kHostDetail) + "edcType"), 9).kID(),
            std::string(kHostDetail) + "edcType_Other");
}

TEST(ReportDetailTables, TheLocalFailedTableIsAPartOfTheLocalDetailOne) {
  const Table failed = ReportRspData::localFailedReportData();
  const Table detail = ReportRspData::localDetailReportData();
  // Gives an entry's description as it would read in the local detail table, by putting that
  // message's name in place of its own wherever it occurs.
  const auto swapped = [](const Entry& e) {
    std::string text = describe(e);
    // Searches again from the start after each replacement. The loop ends because the new name
    // does not contain the old one.
    for (std::size_t at; (at = text.find("LocalFailedReportResponse")) != std::string::npos;)
      text.replace(at, std::string("LocalFailedReportResponse").size(), "LocalDetailReportResponse");
    return text;
  };
  // The search goes on behind the last match, so the local failed entries must appear in the same
  // order, not merely somewhere in the larger table.
  std::size_t from = 0;
  std::vector<bool> matched(detail.size(), false);
  for (const EntryPtr& e : failed) {
    const std::string wanted = swapped(*e);
    std::size_t at = from;
    while (at < detail.size() && describe(*detail[at]) != wanted) ++at;
    // Must stop the test when nothing was found: at would then equal the size and matched[at]
    // would lie outside the vector.
    ASSERT_LT(at, detail.size()) << e->kID() << " is not in the local detail table after entry " << from;
    matched[at] = true;
    from = at + 1;
  }
  // The others: the record counters, the original transaction type and the records
  // from the cashier's to the FPS information with everything under them.
  const std::set<std::string> ownPaths = {"totalRecord", "recordNumber", "originalTransactionType"};
  const std::vector<std::string> ownRecords = {
      "cashierInformation", "commercialInformation", "restaurant",           "multiMerchant",       "reportEmvTag",
      "fleetCard",          "torInformation",        "hostTraceInformation", "transactionBehavior", "fpsInformation"};
  int others = 0;
  for (std::size_t i = 0; i < detail.size(); ++i) {
    if (matched[i]) continue;
    ++others;
    // The kID without its message prefix, as the sets above are written.
    const std::string path = detail[i]->kID().substr(std::string(kDetail).size());
    bool under = ownPaths.count(path) > 0;
    // A record's name covers the group and the entries under it, so ten names are enough for the
    // remaining entries of that kind.
    for (const std::string& r : ownRecords) under = under || underPath(*detail[i], r);
    EXPECT_TRUE(under) << path;
  }
  // 188 entries less the 102 matched. Each match moves from forward, so no entry is counted twice.
  EXPECT_EQ(others, 86);
}

// The texts a sample reply holds ("<field>-<seed>", a record's seed one above its
// owner's) and its enumeration values ((seed + place) modulo the values) in every
// cell and menu after a fill: each entry read its own field.
void expectSampleValues(const Table& table, int seed) {
  std::map<std::string, int> places;  // per record path, the fields met so far
  for (const EntryPtr& e : table) {
    const std::string kID = e->kID();
    // What follows the first dash: "hostInformation_paymentMethod" for a field of that record.
    const std::string path = kID.substr(kID.find('-') + 1);
    // The last underscore parts the field from the path of its record. A path without one belongs
    // to the reply itself, which is kept under the empty text.
    const auto cut = path.rfind('_');
    // Counts before the kind is looked at, so texts, groups and lists take up a place too. The
    // table must therefore hold a record's fields in the order in which the sample numbers them;
    // the first has place 0.
    const int place = places[cut == std::string::npos ? std::string() : path.substr(0, cut)]++;
    // Level 1 has the reply's seed and each further level adds one: seed 3 at level 3 gives 5.
    const int at = seed + static_cast<int>(e->level()) - 1;
    const FieldValue& v = (*e)["kValue"];
    if (*e->type() == DataItemType::CellInput) {
      EXPECT_EQ(v, FieldValue(e->name() + "-" + std::to_string(at))) << kID;
    } else if (*e->type() == DataItemType::Menu) {
      ASSERT_NE(v.get<EnumValue>(), nullptr) << kID;
      // With seed 4, a menu at level 2 that is the third field of its record has at 5 and place 2;
      // among 10 options that is option 7, and among 4 options it wraps round to option 3. Groups
      // and lists fall through without a check.
      EXPECT_EQ(v, option(*e, static_cast<std::size_t>(at + place) % optionCount(*e))["data"]) << kID;
    }
  }
}

TEST(ReportDetailTables, EveryResponseTableTakesEachValueFromItsOwnField) {
  // Each reply gets a seed of its own. A cell that reads a field of the wrong name fails by the
  // text, and one that reads the right name at the wrong depth fails by the number.
  Table total = ReportRspData::localTotalReportData();
  fill(total, &ReportRspData::parseRspReportLocalTotalReportResponse, samples::sampleReportLocalTotalReportResponse(3));
  expectSampleValues(total, 3);
  Table host = ReportRspData::hostDetailReportData();
  fill(host, &ReportRspData::parseRspReportHostDetailReportResponse, samples::sampleReportHostDetailReportResponse(4));
  expectSampleValues(host, 4);
  ReportLocalDetailReportResponse detailReply = samples::sampleReportLocalDetailReportResponse(5);
  // Set by hand so that the list has two known rows while the table is filled. expectSampleValues
  // does not look at lists; the rows are checked in the test of the fleet list.
  detailReply.fleetCard->restrictedProductData =
      std::vector<std::optional<ReportFleetData>>{samples::sampleReportFleetData(1), samples::sampleReportFleetData(2)};
  Table detail = ReportRspData::localDetailReportData();
  fill(detail, &ReportRspData::parseRspReportLocalDetailReportResponse, detailReply);
  expectSampleValues(detail, 5);
  Table failed = ReportRspData::localFailedReportData();
  fill(failed, &ReportRspData::parseRspReportLocalFailedReportResponse,
       samples::sampleReportLocalFailedReportResponse(6));
  expectSampleValues(failed, 6);
  Table saf = ReportRspData::safSummaryReportData();
  fill(saf, &ReportRspData::parseRspReportSafSummaryReportResponse, samples::sampleReportSafSummaryReportResponse(7));
  expectSampleValues(saf, 7);
  Table history = ReportRspData::historyReportData();
  fill(history, &ReportRspData::parseRspReportHistoryReportResponse, samples::sampleReportHistoryReportResponse(8));
  expectSampleValues(history, 8);
  Table lines = ReportRspData::hostReportData();
  fill(lines, &ReportRspData::parseRspReportHostReportResponse, samples::sampleReportHostReportResponse(9));
  // Compares the five cells of the host report; its list of lines is of another kind and is passed
  // over.
  expectSampleValues(lines, 9);
  // The host report's table is missing here because it has no groups.
  for (const Table* t : {&total, &host, &detail, &failed, &saf, &history}) expectGroupsAsBuilt(*t);
}

TEST(ReportDetailTables, TheLocalTotalWithoutTotalsOrWithCashAlone) {
  ReportLocalTotalReportResponse reply = samples::sampleReportLocalTotalReportResponse(1);
  reply.totals.reset();
  Table table = ReportRspData::localTotalReportData();
  fill(table, &ReportRspData::parseRspReportLocalTotalReportResponse, reply);
  // All 82 cells of level 3 lie under totals, so the loss of that one record empties them through
  // the groups between.
  EXPECT_EQ(nullsUnder(table, "totals", DataItemType::CellInput), std::make_pair(82, 82));
  // Fields outside the record keep their values, among them transactionTotals, whose name is
  // similar but whose path is not under totals.
  for (const char* path : {"responseCode", "responseMessage", "edcType", "transactionTotals"}) {
    EXPECT_FALSE(entryAt(table, std::string(kTotal) + path)["kValue"].isNull()) << path;
  }

  // A new, empty record with the cash totals alone. The same table is filled again, so the four
  // cash cells must go from null back to a text.
  reply.totals = ReportTotals();
  reply.totals->cashTotals = samples::sampleReportCashTotals(1);
  reply.edcType.reset();
  fill(table, &ReportRspData::parseRspReportLocalTotalReportResponse, reply);
  // 82 cells less the 4 of the cash totals leaves 78 null, although the record above them is now
  // present.
  EXPECT_EQ(nullsUnder(table, "totals", DataItemType::CellInput), std::make_pair(82, 78));
  EXPECT_EQ(nullsUnder(table, "totals_cashTotals", DataItemType::CellInput), std::make_pair(4, 0));
  // The number is 1 despite the depth, because this record was made directly with seed 1 and not
  // as part of a whole sample reply.
  EXPECT_EQ(entryAt(table, std::string(kTotal) + "totals_cashTotals_returnAmount")["kValue"],
            FieldValue("returnAmount-1"));
  const Entry& edc = entryAt(table, std::string(kTotal) + "edcType");
  // An absent enumeration makes the menu's value null, not NotSet, and leaves its ten options in
  // place.
  EXPECT_TRUE(edc["kValue"].isNull());
  EXPECT_EQ(optionCount(edc), 10u);
  expectGroupsAsBuilt(table);
}

// How many of a table's kIDs read as nothing from a reply.
template <typename R>
int nothingIn(const Table& table, ReplyValue (*read)(std::string_view, const R&), const R& reply) {
  int nothing = 0;
  for (const EntryPtr& e : table) {
    const ReplyValue v = read(e->kID(), reply);
    // Nothing means no value, no record and no record list; an empty text would still count as
    // something read.
    nothing += v.value.isNull() && !v.record && !v.records ? 1 : 0;
  }
  return nothing;
}

TEST(ReportDetailTables, TheHostDetailReaderKeepsItsFieldsApart) {
  const Table table = ReportRspData::hostDetailReportData();
  const auto read = &ReportRspData::_parseReportHostDetailReportResponse;
  ReportHostDetailReportResponse reply = samples::sampleReportHostDetailReportResponse(1);
  EXPECT_EQ(nothingIn(table, read, reply), 0);
  ReportHostDetailReportResponse noHost = reply;
  noHost.hostInformation.reset();
  // 26 of these are the additional response data with their group, which the next count has alone;
  // the other 20 are the group of hostInformation and its own fields.
  EXPECT_EQ(nothingIn(table, read, noHost), 46);
  ReportHostDetailReportResponse noAdditional = reply;
  noAdditional.hostInformation->additionalResponseData.reset();
  EXPECT_EQ(nothingIn(table, read, noAdditional), 26);

  // Fields that could be mixed up get values that differ from the sample's scheme, so that a
  // crossed read shows at once.
  reply.edcType = ReportEdcType::Credit;
  reply.transactionType = ReportTransactionType::Return;
  reply.motoECommerceInformation->transactionType = ReportMotoECommerceTransactionType::Installment;
  reply.torInformation->reverseAmount = "125";
  reply.torInformation->reversalStatus = ReportReversalStatus::Timeout;
  Table filled = ReportRspData::hostDetailReportData();
  fill(filled, &ReportRspData::parseRspReportHostDetailReportResponse, reply);
  // Taken by index, which also fixes the place of the EDC type in the table. A change in the order
  // of the entries before it has to be carried over here.
  EXPECT_EQ(filled[48]->operator[]("kValue"), FieldValue(enumValueOf(ReportEdcType::Credit)));
  EXPECT_EQ(entryAt(filled, std::string(kHostDetail) + "transactionType")["kValue"],
            FieldValue(enumValueOf(ReportTransactionType::Return)));
  // Read through the longer path, so it must not show the Return set at the top level.
  EXPECT_EQ(entryAt(filled, std::string(kHostDetail) + "motoECommerceInformation_transactionType")["kValue"],
            FieldValue(enumValueOf(ReportMotoECommerceTransactionType::Installment)));
  EXPECT_EQ(entryAt(filled, std::string(kHostDetail) + "torInformation_reverseAmount")["kValue"], FieldValue("125"));
  EXPECT_EQ(entryAt(filled, std::string(kHostDetail) + "torInformation_reversalStatus")["kValue"],
            FieldValue(enumValueOf(ReportReversalStatus::Timeout)));
  // A field left as the sample made it: setting its neighbours did not disturb the rest of the
  // record.
  EXPECT_EQ(entryAt(filled, std::string(kHostDetail) + "torInformation_batchNumber")["kValue"],
            FieldValue("batchNumber-2"));
  expectGroupsAsBuilt(filled);
  // A group's kID yields the record itself, although a fill does not put it into the group.
  EXPECT_NE(read(std::string(kHostDetail) + "torInformation", reply).record, nullptr);
  for (const char* kID : {"", kHostDetail, "Report_Response_HostDetailReportResponse-ResponseCode",
                          "Report_Response_LocalDetailReportResponse-responseCode"}) {
    // The prefix without a field, a capital letter at the start of the field and another message's
    // name are all answered with nothing.
    EXPECT_TRUE(read(kID, reply).value.isNull()) << kID;
  }
}

TEST(ReportDetailTables, TheLocalDetailFleetListAndReversal) {
  const auto read = &ReportRspData::_parseReportLocalDetailReportResponse;
  ReportLocalDetailReportResponse reply = samples::sampleReportLocalDetailReportResponse(1);
  reply.fleetCard->restrictedProductData =
      std::vector<std::optional<ReportFleetData>>{samples::sampleReportFleetData(1), samples::sampleReportFleetData(2)};
  const std::string fleetID = std::string(kDetail) + "fleetCard_restrictedProductData";
  const ReplyValue list = read(fleetID, reply);
  // The list comes in records and not in value, so its presence is checked there before it is
  // read.
  ASSERT_TRUE(list.records.has_value());
  ASSERT_EQ(list.records->size(), 2u);
  // Compares the second item by content, which shows that the order of the reply is kept.
  EXPECT_TRUE(list.records->at(1)->equals(samples::sampleReportFleetData(2)));
  for (const std::string kID :
       {fleetID + "_productCode", fleetID + "-productCode", std::string(kDetail) + "edcType_menubtn",
        std::string(kDetail) + "edcType_Credit", std::string(kDetail) + "responseCode ",
        std::string("Report_Response_LocalFailedReportResponse-responseCode"),
        std::string("Report_Response_HostReportResponse-responseCode")}) {
    // Neither the kID of a column template nor that of a row's cell is a path in the reply, even
    // though both begin with the list's kID. The reader gives the list as a whole and answers
    // nothing below it.
    const ReplyValue v = read(kID, reply);
    EXPECT_TRUE(v.value.isNull() && !v.record && !v.records) << kID;
  }
  EXPECT_NE(read(std::string(kDetail) + "restaurant", reply).record, nullptr);

  Table table = ReportRspData::localDetailReportData();
  fill(table, &ReportRspData::parseRspReportLocalDetailReportResponse, reply);
  // The rows made from the two records, in the entry that had no "data" when it was built.
  const FieldList& rows = *entryAt(table, fleetID)["data"].get<FieldList>();
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[1].get<FieldList>()->size(), 5u);
  const Entry& code = **rows[1].get<FieldList>()->at(0).get<EntryPtr>();
  EXPECT_EQ(code.kID(), fleetID + "-productCode");
  EXPECT_EQ(code["kValue"], FieldValue("productCode-2"));
  // The five column templates are still in "kValue" after the fill.
  EXPECT_EQ(entryAt(table, fleetID)["kValue"].get<FieldList>()->size(), 5u);
  // Three entries with similar names are pinned by position first, so that the value checks below
  // are sure to look at the intended ones.
  EXPECT_EQ(table[51]->kID(), std::string(kDetail) + "transactionType");
  EXPECT_EQ(table[52]->kID(), std::string(kDetail) + "originalTransactionType");
  EXPECT_EQ(table[171]->kID(), std::string(kDetail) + "torInformation_originalTransactionType");
  EXPECT_EQ(table[51]->operator[]("kValue"), FieldValue(enumValueOf(*reply.transactionType)));
  EXPECT_EQ(table[52]->operator[]("kValue"), FieldValue(enumValueOf(*reply.originalTransactionType)));
  // The original transaction type of the reversal record, one level down, must not be taken from
  // the field of the same name at the top.
  EXPECT_EQ(table[171]->operator[]("kValue"), FieldValue(enumValueOf(*reply.torInformation->originalTransactionType)));
  // Seed 1 for the reply, 2 for the host information and 3 for the additional data inside it.
  EXPECT_EQ(entryAt(table, std::string(kDetail) + "hostInformation_additionalResponseData_posEntryMode")["kValue"],
            FieldValue("posEntryMode-3"));
  EXPECT_NE(entryAt(table, std::string(kDetail) + "accountInformation_entryMode")["kValue"].get<EnumValue>(), nullptr);

  // Two records are removed and the filled table is used again, so whatever is not cleared would
  // be left over from the first reply.
  reply.fleetCard.reset();
  reply.torInformation.reset();
  fill(table, &ReportRspData::parseRspReportLocalDetailReportResponse, reply);
  EXPECT_EQ(nullsUnder(table, "fleetCard", DataItemType::CellInput), std::make_pair(21, 21));
  // The list lies under the absent fleet card and ends with no rows, not with the two from before.
  EXPECT_EQ(entryAt(table, fleetID)["data"], FieldValue(FieldList{}));
  EXPECT_EQ(nullsUnder(table, "torInformation", DataItemType::CellInput), std::make_pair(12, 12));
  // Menus under an absent record become null like its cells, the one at entry 171 included.
  EXPECT_EQ(nullsUnder(table, "torInformation", DataItemType::Menu), std::make_pair(3, 3));
  // The reply's own transaction type is not under the removed record and stays filled.
  EXPECT_FALSE(table[51]->operator[]("kValue").isNull());
  expectGroupsAsBuilt(table);
}

}  // namespace
}  // namespace kestrio::poslink
