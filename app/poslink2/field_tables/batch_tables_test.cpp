// The Batch group's six commands: each table as built, the dispatchers and the
// stores' defaults, the requests the forms build, and what the lookups and fills
// make of the replies.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "app/poslink2/field_tables/request_data_base.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "app/poslink2/field_tables/table_test_support.h"
#include "poslink/batch_field_tables.h"
#include "poslink/batch_samples.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkBatch;
using Leaves = std::map<std::string, int>;

constexpr const char* kClearRsp = "Batch_Response_BatchClearResponse-";
constexpr const char* kForceRsp = "Batch_Response_ForceBatchCloseResponse-";
constexpr const char* kCloseReq = "Batch_Request_BatchCloseRequest-";
constexpr const char* kCloseRsp = "Batch_Response_BatchCloseResponse-";
constexpr const char* kDeleteReq = "Batch_Request_DeleteTransactionRequest-";

bool isTrue(const FieldValue& v) { return v.get<bool>() != nullptr && *v.get<bool>(); }
const FieldList& listAt(const Entry& e, const char* key) { return *e[key].get<FieldList>(); }
const Entry& item(const FieldValue& v) { return **v.get<EntryPtr>(); }
bool kindIs(const Entry& e, DataItemType kind) { return e.type() != nullptr && *e.type() == kind; }
// The first command, which every request table's command menu shows as built.
FieldValue batchClearCommand() { return EnumValue{groupTables(Command::BATCH).commands, 0}; }

// ---- the tables as built

struct WholeTable {
  const char* name;
  Table (*build)();
  std::size_t entries;
  std::map<std::string, int> kinds;
  std::map<std::int64_t, int> levels;
  int digits;     // request cells that take digits only
  int options;    // of the table's own menus
  int templates;  // kIDs below the model lists: template entries and their options
  const char* first;
  const char* last;
};

// clang-format off
const WholeTable kTables[] = {
    {"BatchClearRequest", &BatchReqData::batchClearData, 2, {{"Menu", 2}}, {{1, 2}}, 0, 6 + 9, 0,
     "BatchCommand", "Batch_Request_BatchClearRequest-edcType"},
    {"BatchClearResponse", &BatchRspData::batchClearData, 18, {{"CellInput", 14}, {"Group", 1}, {"Menu", 3}},
     {{1, 3}, {2, 15}}, 0, 3 + 47 + 5, 0,
     "Batch_Response_BatchClearResponse-responseCode", "Batch_Response_BatchClearResponse-torInformation_reversalStatus"},
    {"ForceBatchCloseRequest", &BatchReqData::forceBatchCloseData, 2, {{"Menu", 1}, {"CellInput", 1}}, {{1, 2}}, 1, 6, 0,
     "BatchCommand", "Batch_Request_ForceBatchCloseRequest-timeStamp"},
    {"ForceBatchCloseResponse", &BatchRspData::forceBatchCloseData, 73, {{"CellInput", 67}, {"Group", 3}, {"Menu", 3}},
     {{1, 13}, {2, 35}, {3, 25}}, 0, 3 + 47 + 5, 0,
     "Batch_Response_ForceBatchCloseResponse-responseCode",
     "Batch_Response_ForceBatchCloseResponse-torInformation_reversalStatus"},
    {"BatchCloseRequest", &BatchReqData::batchCloseData, 5, {{"Menu", 1}, {"CellInput", 3}, {"Group", 1}},
     {{1, 3}, {2, 2}}, 2, 6, 0,
     "BatchCommand", "Batch_Request_BatchCloseRequest-multiMerchant_multiMerchantName"},
    // totalTaxes: 8 cells and 15 tax types; merchantTotals: 39 entries and the nested 8 and 15.
    {"BatchCloseResponse", &BatchRspData::batchCloseData, 110,
     {{"CellInput", 97}, {"Group", 8}, {"Menu", 3}, {"ModelList", 2}}, {{1, 22}, {2, 63}, {3, 25}}, 0, 3 + 47 + 5,
     8 + 15 + 39 + 8 + 15,
     "Batch_Response_BatchCloseResponse-responseCode", "Batch_Response_BatchCloseResponse-merchantTotals"},
    {"DeleteTransactionRequest", &BatchReqData::deleteTransactionData, 9, {{"Menu", 4}, {"CellInput", 5}}, {{1, 9}}, 2,
     6 + 9 + 47 + 34, 0,
     "BatchCommand", "Batch_Request_DeleteTransactionRequest-globalUid"},
    {"DeleteTransactionResponse", &BatchRspData::deleteTransactionData, 18,
     {{"CellInput", 14}, {"Group", 1}, {"Menu", 3}}, {{1, 3}, {2, 15}}, 0, 3 + 47 + 5, 0,
     "Batch_Response_DeleteTransactionResponse-responseCode",
     "Batch_Response_DeleteTransactionResponse-torInformation_reversalStatus"},
    {"SafUploadRequest", &BatchReqData::safUploadData, 2, {{"Menu", 2}}, {{1, 2}}, 0, 6 + 4, 0,
     "BatchCommand", "Batch_Request_SafUploadRequest-safIndicator"},
    {"SafUploadResponse", &BatchRspData::safUploadData, 25, {{"CellInput", 21}, {"Group", 1}, {"Menu", 3}},
     {{1, 10}, {2, 15}}, 0, 3 + 47 + 5, 0,
     "Batch_Response_SafUploadResponse-responseCode", "Batch_Response_SafUploadResponse-torInformation_reversalStatus"},
    {"DeleteSafFileRequest", &BatchReqData::deleteSafFileData, 2, {{"Menu", 2}}, {{1, 2}}, 0, 6 + 4, 0,
     "BatchCommand", "Batch_Request_DeleteSafFileRequest-safIndicator"},
    {"DeleteSafFileResponse", &BatchRspData::deleteSafFileData, 19, {{"CellInput", 15}, {"Group", 1}, {"Menu", 3}},
     {{1, 4}, {2, 15}}, 0, 3 + 47 + 5, 0,
     "Batch_Response_DeleteSafFileResponse-responseCode",
     "Batch_Response_DeleteSafFileResponse-torInformation_reversalStatus"},
};
// clang-format on

TEST(BatchTables, TheBatchCloseTablesMatchTheirReferencesEntryByEntry) {
  EXPECT_EQ(referenceMismatches(BatchReqData::batchCloseData(), "batch_close_request.txt",
                                "Batch_Request_BatchCloseRequest-"),
            "");
  EXPECT_EQ(referenceMismatches(BatchRspData::batchCloseData(), "batch_close_response.txt",
                                "Batch_Response_BatchCloseResponse-"),
            "");
}

TEST(BatchTables, EveryOtherTableMatchesItsReferenceEntryByEntry) {
  const struct {
    Table (*build)();
    const char* file;
    const char* prefix;
  } tables[] = {
      {&BatchReqData::batchClearData, "batch_clear_request.txt", "Batch_Request_BatchClearRequest-"},
      {&BatchRspData::batchClearData, "batch_clear_response.txt", "Batch_Response_BatchClearResponse-"},
      {&BatchReqData::forceBatchCloseData, "force_batch_close_request.txt", "Batch_Request_ForceBatchCloseRequest-"},
      {&BatchRspData::forceBatchCloseData, "force_batch_close_response.txt", "Batch_Response_ForceBatchCloseResponse-"},
      {&BatchReqData::deleteTransactionData, "delete_transaction_request.txt", "Batch_Request_DeleteTransactionRequest-"},
      {&BatchRspData::deleteTransactionData, "delete_transaction_response.txt",
       "Batch_Response_DeleteTransactionResponse-"},
      {&BatchReqData::safUploadData, "saf_upload_request.txt", "Batch_Request_SafUploadRequest-"},
      {&BatchRspData::safUploadData, "saf_upload_response.txt", "Batch_Response_SafUploadResponse-"},
      {&BatchReqData::deleteSafFileData, "delete_saf_file_request.txt", "Batch_Request_DeleteSafFileRequest-"},
      {&BatchRspData::deleteSafFileData, "delete_saf_file_response.txt", "Batch_Response_DeleteSafFileResponse-"},
  };
  for (const auto& t : tables) EXPECT_EQ(referenceMismatches(t.build(), t.file, t.prefix), "") << t.file;
}

TEST(BatchTables, EachTableHasItsEntriesKindsLevelsOptionsAndEnds) {
  for (const WholeTable& t : kTables) {
    SCOPED_TRACE(t.name);
    const Table table = t.build();
    ASSERT_EQ(table.size(), t.entries);
    std::map<std::string, int> kinds;
    std::map<std::int64_t, int> levels;
    std::vector<std::string> ids, menuIDs;  // ids: entries, options and templates
    std::size_t digits = 0, options = 0;
    for (const EntryPtr& e : table) {
      ++kinds[dataItemTypeName(*e->type())];
      ++levels[e->level()];
      collectIds(*e, ids);
      if (const auto* m = (*e)["kMenuID"].get<std::string>()) menuIDs.push_back(*m);
      if (kindIs(*e, DataItemType::Menu)) options += listAt(*e, "data").size();
      if (const auto* a = (*e)["kTextAttribute"].get<std::int64_t>(); a && *a == 1) ++digits;
    }
    EXPECT_EQ(kinds, t.kinds);
    EXPECT_EQ(levels, t.levels);
    EXPECT_EQ(digits, static_cast<std::size_t>(t.digits));
    EXPECT_EQ(options, static_cast<std::size_t>(t.options));
    EXPECT_EQ(ids.size() - table.size() - options, static_cast<std::size_t>(t.templates));
    EXPECT_EQ(table.front()->kID(), t.first);
    EXPECT_EQ(table.back()->kID(), t.last);
    // The console marks a failed connection in a response table's first two rows.
    if (std::string(t.name).ends_with("Response")) {
      EXPECT_EQ(table[1]->name(), "responseMessage");
    }
    ids.insert(ids.end(), menuIDs.begin(), menuIDs.end());
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
  }
}

// What every menu of the group offers: its first and last option and how many.
struct MenuCase {
  const char* name;
  std::size_t options;
  const char* firstOption;
  const char* lastOption;
};

const MenuCase kMenus[] = {
    {"BatchCommand", 6, "BatchClearRequest", "DeleteSafFileRequest"},
    {"edcType", 9, "NotSet", "QrPayment"},
    {"transactionType", 47, "NotSet", "Reversal"},
    {"cardType", 34, "NotSet", "Other"},
    {"safIndicator", 4, "NotSet", "DeleteAllSafRecords"},
    {"recordType", 3, "NotSet", "EmvSecondGacReversal"},
    {"originalTransactionType", 47, "NotSet", "Reversal"},
    {"reversalStatus", 5, "NotSet", "ReversalSuccess"},
};

using Keys = std::set<std::string>;
Keys keysOf(const Entry& e) {
  Keys keys;
  for (const auto& [key, value] : e.values()) keys.insert(key);
  return keys;
}

// The keys each kind of entry carries, whatever their order.
Keys keysFor(DataItemType kind, bool request) {
  const Keys common{"type", "kID", "name", "level", "kEnable", "kShow", "kValue"};
  Keys keys = common;
  if (kind == DataItemType::Menu) keys.insert({"kMenuID", "data"});
  if (kind == DataItemType::Group) keys.insert("kGroupArrowOpen");
  if (kind == DataItemType::ModelList) keys.insert("kClass");
  if (kind == DataItemType::CellInput && request) keys.insert({"kTextAttribute", "kUnit"});
  return keys;
}

TEST(BatchTables, MenusCellsAndGroupsStartAsTheirSideShowsThem) {
  std::set<std::string> seen;
  for (const WholeTable& t : kTables) {
    SCOPED_TRACE(t.name);
    const Table table = t.build();
    const bool request = std::string(t.name).ends_with("Request");
    for (const EntryPtr& e : table) {
      EXPECT_EQ(keysOf(*e), keysFor(*e->type(), request)) << describe(*e);
      EXPECT_EQ(isTrue((*e)["kEnable"]), request) << e->kID();
      EXPECT_TRUE(isTrue((*e)["kShow"])) << e->kID();
      if (kindIs(*e, DataItemType::CellInput)) {
        EXPECT_EQ((*e)["kValue"], FieldValue(request ? "" : " ")) << e->kID();
        if (request) {
          EXPECT_EQ((*e)["kUnit"], FieldValue("")) << e->kID();
        }
      } else if (kindIs(*e, DataItemType::Group)) {
        EXPECT_EQ((*e)["kValue"], FieldValue("")) << e->kID();
        EXPECT_TRUE(isTrue((*e)["kGroupArrowOpen"])) << e->kID();
        EXPECT_FALSE(e->has("kBitmapEnable")) << e->kID();
      } else if (kindIs(*e, DataItemType::Menu)) {
        const auto menu =
            std::find_if(std::begin(kMenus), std::end(kMenus), [&](const MenuCase& m) { return e->name() == m.name; });
        ASSERT_NE(menu, std::end(kMenus)) << e->kID();
        seen.insert(menu->name);
        const FieldList& options = listAt(*e, "data");
        ASSERT_EQ(options.size(), menu->options) << e->kID();
        EXPECT_STREQ(item(options.front())["data"].get<EnumValue>()->name(), menu->firstOption) << e->kID();
        EXPECT_STREQ(item(options.back())["data"].get<EnumValue>()->name(), menu->lastOption) << e->kID();
        EXPECT_EQ(item(options.back()).kID(), e->kID() + "_" + menu->lastOption);
        EXPECT_EQ((*e)["kValue"], item(options.front())["data"]) << e->kID();  // NotSet, or BatchClearRequest
        EXPECT_EQ((*e)["kMenuID"], FieldValue(e->kID() + "_menubtn"));
      }
    }
  }
  EXPECT_EQ(seen.size(), std::size(kMenus));
}

TEST(BatchTables, TheMerchantNameSitsInItsGroupsRun) {
  const Table table = BatchReqData::batchCloseData();
  const std::string group = std::string(kCloseReq) + "multiMerchant";
  const Entry& name = entryAt(table, group + "_multiMerchantName");
  EXPECT_EQ(name.name(), "multiMerchantName");
  EXPECT_EQ(name.level(), 2);
  EXPECT_EQ(name["kTextAttribute"], FieldValue(2));
  EXPECT_EQ(entryAt(table, group + "_multiMerchantId")["kTextAttribute"], FieldValue(1));
  // The group's run: the entries after the group entry, deeper than it.
  std::size_t at = 0;
  while (table[at]->kID() != group) ++at;
  std::vector<std::string> run;
  for (std::size_t i = at + 1; i < table.size() && table[i]->level() > table[at]->level(); ++i)
    run.push_back(table[i]->kID());
  EXPECT_EQ(run, (std::vector<std::string>{group + "_multiMerchantId", group + "_multiMerchantName"}));
}

TEST(BatchTables, TheBatchCloseListsCarryTheirTemplates) {
  const Table table = BatchRspData::batchCloseData();
  const Entry& taxes = entryAt(table, std::string(kCloseRsp) + "totalTaxes");
  const Entry& merchants = entryAt(table, std::string(kCloseRsp) + "merchantTotals");
  EXPECT_EQ(taxes["kClass"], FieldValue("TotalTax"));
  EXPECT_EQ(merchants["kClass"], FieldValue("MerchantTotal"));
  EXPECT_FALSE(taxes.has("data"));
  EXPECT_FALSE(merchants.has("data"));

  const FieldList& taxTemplate = listAt(taxes, "kValue");
  ASSERT_EQ(taxTemplate.size(), 8u);
  const Entry& taxType = item(taxTemplate.front());
  EXPECT_EQ(taxType.kID(), std::string(kCloseRsp) + "totalTaxes_taxType");
  EXPECT_EQ(listAt(taxType, "data").size(), 15u);
  EXPECT_EQ(taxType["kValue"], FieldValue(enumValueOf(BatchTaxType::NotSet)));
  EXPECT_FALSE(taxType.has("kMenuID") || taxType.has("kEnable"));
  EXPECT_EQ(item(taxTemplate[6]).name(), "qrCodeTotalTaxAmount");  // QR code before cash here
  EXPECT_EQ(item(taxTemplate[7]).name(), "cashTotalTaxAmount");

  // The keys of each kind of template entry.
  const Keys cell{"type", "kID", "name"};
  const Keys group{"type", "kID", "name", "level", "kEnable", "kShow", "kValue", "kGroupArrowOpen"};
  const Keys member{"type", "kID", "name", "level", "kEnable", "kShow", "kValue"};
  const Keys list{"type", "kID", "name", "kShow", "kClass", "kValue"};
  const FieldList& merchantTemplate = listAt(merchants, "kValue");
  ASSERT_EQ(merchantTemplate.size(), 39u);
  std::map<std::string, int> kinds;
  for (const FieldValue& v : merchantTemplate) {
    const Entry& e = item(v);
    const Keys keys = keysOf(e);
    const bool asExpected = keys == cell || (keys == group && kindIs(e, DataItemType::Group)) ||
                            (keys == member && e.level() == 2) || (keys == list && kindIs(e, DataItemType::ModelList));
    EXPECT_TRUE(asExpected) << describe(e);
    ++kinds[dataItemTypeName(*e.type())];
  }
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"CellInput", 34}, {"Group", 4}, {"ModelList", 1}}));
  EXPECT_EQ(item(merchantTemplate[2]).kID(), std::string(kCloseRsp) + "merchantTotals_totalAmount");  // amount first
  EXPECT_EQ(item(merchantTemplate[10]).kID(), std::string(kCloseRsp) + "merchantTotals_totalCount");
  const Entry& nested = item(merchantTemplate[32]);
  EXPECT_EQ(nested.kID(), std::string(kCloseRsp) + "merchantTotals_totalTaxes");
  EXPECT_EQ(nested["kClass"], FieldValue("TotalTax"));
  const FieldList& nestedTemplate = listAt(nested, "kValue");
  ASSERT_EQ(nestedTemplate.size(), 8u);
  EXPECT_EQ(item(nestedTemplate.front()).kID(), std::string(kCloseRsp) + "merchantTotals_totalTaxes_taxType");
  EXPECT_EQ(item(merchantTemplate.back()).kID(), std::string(kCloseRsp) + "merchantTotals_hostResponseMessage");
}

TEST(BatchTables, TheReversalRowsCloseFiveReplyTablesAlike) {
  struct Closing {
    Table (*build)();
    const char* prefix;
  };
  const Closing tables[] = {
      {&BatchRspData::forceBatchCloseData, kForceRsp},
      {&BatchRspData::deleteTransactionData, "Batch_Response_DeleteTransactionResponse-"},
      {&BatchRspData::safUploadData, "Batch_Response_SafUploadResponse-"},
      {&BatchRspData::deleteSafFileData, "Batch_Response_DeleteSafFileResponse-"},
  };
  const auto lastSixteen = [](const Table& t) { return Table(t.end() - 16, t.end()); };
  const Table clear = lastSixteen(BatchRspData::batchClearData());
  EXPECT_EQ(clear.front()->kID(), std::string(kClearRsp) + "torInformation");
  const std::string expected = describe(clear);
  for (const Closing& c : tables) {
    EXPECT_EQ(describeWithout(lastSixteen(c.build()), {}, c.prefix, kClearRsp), expected) << c.prefix;
  }
  // Batch close holds them too, though not last.
  const Table close = BatchRspData::batchCloseData();
  std::size_t at = 0;
  while (close[at]->kID() != std::string(kCloseRsp) + "torInformation") ++at;
  EXPECT_EQ(describeWithout(Table(close.begin() + at, close.begin() + at + 16), {}, kCloseRsp, kClearRsp), expected);
}

// ---- dispatch and the stores

struct DispatchCase {
  const char* text;
  Table (*request)();  // nullptr with `empty`: an empty table; both null: no table
  Table (*response)();
  bool empty;
};

TEST(BatchDispatch, TheSecondPartOfTheTextChoosesBothTables) {
  const DispatchCase cases[] = {
      {"BatchCommand.DeleteSafFileRequest", &BatchReqData::deleteSafFileData, &BatchRspData::deleteSafFileData, false},
      {"BatchCommand.BatchClearRequest", &BatchReqData::batchClearData, &BatchRspData::batchClearData, false},
      {"BatchCommand.BatchCloseRequest", &BatchReqData::batchCloseData, &BatchRspData::batchCloseData, false},
      {"BatchCommand.ForceBatchCloseRequest", &BatchReqData::forceBatchCloseData, &BatchRspData::forceBatchCloseData,
       false},
      {"BatchCommand.DeleteTransactionRequest", &BatchReqData::deleteTransactionData,
       &BatchRspData::deleteTransactionData, false},
      {"ReportCommand.SafUploadRequest", &BatchReqData::safUploadData, &BatchRspData::safUploadData, false},
      {"BatchCommand.SafUploadRequest.HostReportRequest", &BatchReqData::safUploadData, &BatchRspData::safUploadData,
       false},
      {"ReportCommand.SafUploadRequest.x", &BatchReqData::safUploadData, &BatchRspData::safUploadData, false},
      {"BatchCommand", nullptr, nullptr, false},
      {"DeleteSafFileRequest", nullptr, nullptr, false},
      {"BatchCommand.", nullptr, nullptr, true},
      {"BatchCommand.batchClearRequest", nullptr, nullptr, true},
      {"BatchCommand. BatchClearRequest", nullptr, nullptr, true},
      {"BatchCommand.HostReportRequest", nullptr, nullptr, true},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<Table> request = BatchReqData::queryDataByString(c.text);
    const std::optional<Table> response = BatchRspData::queryDataByString(c.text);
    const bool some = c.request != nullptr || c.empty;
    ASSERT_EQ(request.has_value(), some);
    ASSERT_EQ(response.has_value(), some);
    if (!some) continue;
    EXPECT_EQ(describe(*request), c.request ? describe(c.request()) : "");
    EXPECT_EQ(describe(*response), c.response ? describe(c.response()) : "");
    if (c.request) {
      EXPECT_EQ((*request->front())["kValue"], batchClearCommand());
    }
  }
  // Two calls share no entry: filling one leaves the other as built.
  Table first = *BatchRspData::queryDataByString("BatchCommand.DeleteSafFileRequest");
  const Table second = *BatchRspData::queryDataByString("BatchCommand.DeleteSafFileRequest");
  BatchDeleteSafFileResponse reply;
  reply.responseCode = "000000";
  fillTable(first, BatchRspData::parseRspBatchDeleteSafFileResponse(reply), "first");
  EXPECT_EQ(describe(second), describe(BatchRspData::deleteSafFileData()));
  EXPECT_NE(describe(first), describe(second));
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_NE(first[i], second[i]);
}

TEST(BatchDispatch, TheStoresStartOnTheBatchClearTablesBuiltOnce) {
  RequestDataBase requests;
  ResponseDataBase responses;
  Table& request = requests.batchData();
  const EntryPtr command = request.front();
  EXPECT_EQ(&requests.batchData(), &request);
  EXPECT_EQ(requests.batchData().front(), command);
  ASSERT_EQ(request.size(), 2u);
  EXPECT_EQ((*command)["kValue"], batchClearCommand());
  EXPECT_STREQ((*command)["kValue"].get<EnumValue>()->name(), "BatchClearRequest");
  EXPECT_EQ(request.back()->kID(), "Batch_Request_BatchClearRequest-edcType");
  EXPECT_EQ(describe(responses.batchData()), describe(BatchRspData::batchClearData()));
  EXPECT_EQ(responses.batchData().front(), responses.batchData().front());
}

// ---- the forms

using Form = std::function<codec::List(const Table&)>;

struct FormCase {
  const char* name;
  Table (*table)();
  Form form;
  Leaves untouched;  // the request from the table as built
  Leaves foreign;    // from every other command's request table
};

const std::vector<FormCase>& forms() {
  static const std::vector<FormCase> cases = {
      {"BatchClear",
       &BatchReqData::batchClearData,
       [](const Table& t) { return BatchReqData::formBatchClearRequest(t).encode(); },
       {{"int:0", 1}},
       {{"null", 1}}},
      {"ForceBatchClose",
       &BatchReqData::forceBatchCloseData,
       [](const Table& t) { return BatchReqData::formForceBatchCloseRequest(t).encode(); },
       {{"text:", 1}},
       {{"null", 1}}},
      // The merchant record is always built: its two texts count, present or null.
      {"BatchClose",
       &BatchReqData::batchCloseData,
       [](const Table& t) { return BatchReqData::formBatchCloseRequest(t).encode(); },
       {{"text:", 3}},
       {{"null", 3}}},
      {"DeleteTransaction",
       &BatchReqData::deleteTransactionData,
       [](const Table& t) { return BatchReqData::formDeleteTransactionRequest(t).encode(); },
       {{"int:0", 3}, {"text:", 5}},
       {{"null", 8}}},
      {"SafUpload",
       &BatchReqData::safUploadData,
       [](const Table& t) { return BatchReqData::formSafUploadRequest(t).encode(); },
       {{"int:0", 1}},
       {{"null", 1}}},
      {"DeleteSafFile",
       &BatchReqData::deleteSafFileData,
       [](const Table& t) { return BatchReqData::formDeleteSafFileRequest(t).encode(); },
       {{"int:0", 1}},
       {{"null", 1}}},
  };
  return cases;
}

TEST(BatchForms, UntouchedTablesGiveEmptyTextsAndNotSetAndOtherTablesNothing) {
  for (const FormCase& f : forms()) {
    SCOPED_TRACE(f.name);
    const Table table = f.table();
    const std::string before = describe(table);
    EXPECT_EQ(leafCounts(f.form(table)), f.untouched);
    EXPECT_EQ(describe(table), before);
    for (const FormCase& other : forms()) {
      if (other.table != f.table) {
        EXPECT_EQ(leafCounts(f.form(other.table())), f.foreign) << other.name;
      }
    }
    EXPECT_EQ(leafCounts(f.form({})), f.foreign);
  }
  const BatchBatchCloseRequest close = BatchReqData::formBatchCloseRequest(BatchReqData::batchCloseData());
  ASSERT_TRUE(close.multiMerchant.has_value());
  EXPECT_EQ(close.multiMerchant->multiMerchantId, "");
  EXPECT_EQ(close.multiMerchant->multiMerchantName, "");
  EXPECT_EQ(close.timeStamp, "");
  EXPECT_EQ(BatchReqData::formBatchClearRequest(BatchReqData::batchClearData()).edcType, BatchEdcType::NotSet);
  EXPECT_TRUE(BatchReqData::formBatchCloseRequest(BatchReqData::deleteTransactionData()).multiMerchant.has_value());
  // The delete transaction table's edcType has its own kID, which batch clear never reads.
  EXPECT_FALSE(BatchReqData::formBatchClearRequest(BatchReqData::deleteTransactionData()).edcType.has_value());
}

TEST(BatchForms, AClosedMerchantGroupIsStillSent) {
  Table table = BatchReqData::batchCloseData();
  const std::string group = std::string(kCloseReq) + "multiMerchant";
  entryAt(table, group).set("kGroupArrowOpen", false);
  entryAt(table, group + "_multiMerchantId").set("kShow", false);
  entryAt(table, group + "_multiMerchantName").set("kShow", false);
  entryAt(table, group + "_multiMerchantId").set("kValue", "0042");
  entryAt(table, group + "_multiMerchantName").set("kValue", " Main St ");
  entryAt(table, std::string(kCloseReq) + "timeStamp").set("kValue", "20261217");
  const BatchBatchCloseRequest r = BatchReqData::formBatchCloseRequest(table);
  ASSERT_TRUE(r.multiMerchant.has_value());
  EXPECT_EQ(r.multiMerchant->multiMerchantId, "0042");
  EXPECT_EQ(r.multiMerchant->multiMerchantName, " Main St ");  // sent as typed
  EXPECT_EQ(r.timeStamp, "20261217");
}

// The value of a menu's last option, as the console puts a pick into kValue.
FieldValue lastOption(const Table& table, const std::string& kID) {
  return item(listAt(entryAt(table, kID), "data").back())["data"];
}

TEST(BatchForms, PickedOptionsAndTypedTextsAreSent) {
  Table clear = BatchReqData::batchClearData();
  entryAt(clear, "Batch_Request_BatchClearRequest-edcType")
      .set("kValue", lastOption(clear, "Batch_Request_BatchClearRequest-edcType"));
  EXPECT_EQ(BatchReqData::formBatchClearRequest(clear).edcType, BatchEdcType::QrPayment);

  Table del = BatchReqData::deleteTransactionData();
  for (const char* menu : {"edcType", "transactionType", "cardType"}) {
    entryAt(del, std::string(kDeleteReq) + menu).set("kValue", lastOption(del, std::string(kDeleteReq) + menu));
  }
  entryAt(del, std::string(kDeleteReq) + "recordNumber").set("kValue", "007");
  entryAt(del, std::string(kDeleteReq) + "globalUid").set("kValue", "uid 1");
  const BatchDeleteTransactionRequest d = BatchReqData::formDeleteTransactionRequest(del);
  EXPECT_EQ(d.edcType, BatchEdcType::QrPayment);
  EXPECT_EQ(d.transactionType, BatchTransactionType::Reversal);
  EXPECT_EQ(d.cardType, BatchCardType::Other);
  EXPECT_EQ(d.recordNumber, "007");
  EXPECT_EQ(d.globalUid, "uid 1");
  EXPECT_EQ(d.authorizationCode, "");

  Table saf = BatchReqData::deleteSafFileData();
  const std::string indicator = "Batch_Request_DeleteSafFileRequest-safIndicator";
  entryAt(saf, indicator).set("kValue", lastOption(saf, indicator));
  EXPECT_EQ(BatchReqData::formDeleteSafFileRequest(saf).safIndicator, BatchSafIndicator::DeleteAllSafRecords);
  Table upload = BatchReqData::safUploadData();
  entryAt(upload, "Batch_Request_SafUploadRequest-safIndicator")
      .set("kValue", enumValueOf(BatchSafIndicator::FailedTransactionRecords));
  EXPECT_EQ(BatchReqData::formSafUploadRequest(upload).safIndicator, BatchSafIndicator::FailedTransactionRecords);
  // The command menu is not what the form reads.
  entryAt(upload, "BatchCommand").set("kValue", "not a command");
  EXPECT_EQ(BatchReqData::formSafUploadRequest(upload).safIndicator, BatchSafIndicator::FailedTransactionRecords);
}

struct WrongValue {
  const char* form;
  const char* kID;
  FieldValue value;
};

TEST(BatchForms, AValueOfAnotherKindIsATypeError) {
  const WrongValue cases[] = {
      {"BatchClear", "Batch_Request_BatchClearRequest-edcType", "QrPayment"},
      {"BatchClear", "Batch_Request_BatchClearRequest-edcType", enumValueOf(BatchCardType::Visa)},
      {"DeleteTransaction", "Batch_Request_DeleteTransactionRequest-transactionType", "Sale"},
      {"DeleteTransaction", "Batch_Request_DeleteTransactionRequest-cardType", enumValueOf(BatchEdcType::All)},
      {"DeleteTransaction", "Batch_Request_DeleteTransactionRequest-recordNumber", 7},
      {"SafUpload", "Batch_Request_SafUploadRequest-safIndicator", "DeleteAllSafRecords"},
      {"DeleteSafFile", "Batch_Request_DeleteSafFileRequest-safIndicator", true},
      {"ForceBatchClose", "Batch_Request_ForceBatchCloseRequest-timeStamp", enumValueOf(BatchEdcType::All)},
      {"BatchClose", "Batch_Request_BatchCloseRequest-multiMerchant_multiMerchantName", false},
  };
  for (const WrongValue& c : cases) {
    const auto f =
        std::find_if(forms().begin(), forms().end(), [&](const FormCase& x) { return std::string(x.name) == c.form; });
    ASSERT_NE(f, forms().end());
    Table table = f->table();
    entryAt(table, c.kID).set("kValue", c.value);
    EXPECT_THROW(f->form(table), FieldTypeError) << c.kID;
    // Null passes every check.
    entryAt(table, c.kID).set("kValue", nullptr);
    EXPECT_NO_THROW(f->form(table)) << c.kID;
  }
}

// ---- the lookups and fills

using Lookup = std::function<ReplyValue(std::string_view)>;

bool answered(const ReplyValue& v) { return !v.value.isNull() || v.record || v.records; }

struct LookupCase {
  const char* name;
  Table (*table)();
  Lookup lookup;  // over a reply with every field present
  std::function<void(Entry&)> fill;
};

template <typename R>
LookupCase lookupCase(const char* name, Table (*table)(), ReplyValue (*parse)(std::string_view, const R&),
                      std::function<void(Entry&)> (*fill)(R), const R& reply) {
  return {name, table, [parse, reply](std::string_view kID) { return parse(kID, reply); }, fill(reply)};
}

const std::vector<LookupCase>& lookups() {
  using namespace POSLinkBatch::samples;
  using B = BatchRspData;
  static const std::vector<LookupCase> cases = {
      lookupCase("BatchClear", &B::batchClearData, &B::_parseBatchBatchClearResponse,
                 &B::parseRspBatchBatchClearResponse, sampleBatchBatchClearResponse(1)),
      lookupCase("ForceBatchClose", &B::forceBatchCloseData, &B::_parseBatchForceBatchCloseResponse,
                 &B::parseRspBatchForceBatchCloseResponse, sampleBatchForceBatchCloseResponse(1)),
      lookupCase("BatchClose", &B::batchCloseData, &B::_parseBatchBatchCloseResponse,
                 &B::parseRspBatchBatchCloseResponse, sampleBatchBatchCloseResponse(1)),
      lookupCase("DeleteTransaction", &B::deleteTransactionData, &B::_parseBatchDeleteTransactionResponse,
                 &B::parseRspBatchDeleteTransactionResponse, sampleBatchDeleteTransactionResponse(1)),
      lookupCase("SafUpload", &B::safUploadData, &B::_parseBatchSafUploadResponse, &B::parseRspBatchSafUploadResponse,
                 sampleBatchSafUploadResponse(1)),
      lookupCase("DeleteSafFile", &B::deleteSafFileData, &B::_parseBatchDeleteSafFileResponse,
                 &B::parseRspBatchDeleteSafFileResponse, sampleBatchDeleteSafFileResponse(1)),
  };
  return cases;
}

TEST(BatchLookups, EachAnswersExactlyItsOwnTablesKIDs) {
  for (const LookupCase& l : lookups()) {
    SCOPED_TRACE(l.name);
    for (const LookupCase& other : lookups()) {
      const Table table = other.table();
      for (const EntryPtr& e : table) {
        EXPECT_EQ(answered(l.lookup(e->kID())), other.table == l.table) << other.name << " " << e->kID();
        // A menu's button, its options and template entries are no table kIDs.
        if (const auto* m = (*e)["kMenuID"].get<std::string>()) {
          EXPECT_FALSE(answered(l.lookup(*m))) << *m;
        }
        if (kindIs(*e, DataItemType::Menu) || kindIs(*e, DataItemType::ModelList)) {
          std::vector<std::string> below;
          collectIds(*e, below);
          for (std::size_t i = 1; i < below.size(); ++i) EXPECT_FALSE(answered(l.lookup(below[i]))) << below[i];
        }
      }
    }
    EXPECT_FALSE(answered(l.lookup("")));
    EXPECT_FALSE(answered(l.lookup("BatchCommand")));
  }
}

TEST(BatchLookups, RecordsListsAndValuesAlongTheirPaths) {
  const BatchForceBatchCloseResponse force = samples::sampleBatchForceBatchCloseResponse(1);
  const ReplyValue additional = BatchRspData::_parseBatchForceBatchCloseResponse(
      std::string(kForceRsp) + "hostInformation_additionalResponseData", force);
  const auto* record = dynamic_cast<const BatchAdditionalResponseData*>(additional.record.get());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(*record, *force.hostInformation->additionalResponseData);
  EXPECT_EQ(BatchRspData::_parseBatchForceBatchCloseResponse(
                std::string(kForceRsp) + "hostInformation_additionalResponseData_emvTags", force)
                .value,
            FieldValue(*force.hostInformation->additionalResponseData->emvTags));
  EXPECT_FALSE(answered(BatchRspData::_parseBatchForceBatchCloseResponse(std::string(kCloseRsp) + "timeStamp", force)));
  EXPECT_FALSE(answered(
      BatchRspData::_parseBatchForceBatchCloseResponse("Batch_Request_ForceBatchCloseRequest-timeStamp", force)));

  BatchBatchCloseResponse close = samples::sampleBatchBatchCloseResponse(1);
  const ReplyValue merchants =
      BatchRspData::_parseBatchBatchCloseResponse(std::string(kCloseRsp) + "merchantTotals", close);
  ASSERT_TRUE(merchants.records.has_value());
  EXPECT_EQ(merchants.records->size(), close.merchantTotals->size());
  const ReplyValue host =
      BatchRspData::_parseBatchBatchCloseResponse(std::string(kCloseRsp) + "hostInformation", close);
  ASSERT_NE(dynamic_cast<const BatchHostInformationResponse*>(host.record.get()), nullptr);
  EXPECT_EQ(BatchRspData::_parseBatchBatchCloseResponse(
                std::string(kCloseRsp) + "torInformation_originalTransactionType", close)
                .value,
            FieldValue(enumValueOf(*close.torInformation->originalTransactionType)));
  // Through an absent record: nothing.
  close.hostInformation->additionalResponseData.reset();
  close.torInformation.reset();
  EXPECT_FALSE(answered(BatchRspData::_parseBatchBatchCloseResponse(
      std::string(kCloseRsp) + "hostInformation_additionalResponseData_aci", close)));
  EXPECT_TRUE(answered(
      BatchRspData::_parseBatchBatchCloseResponse(std::string(kCloseRsp) + "hostInformation_paymentMethod", close)));
  EXPECT_FALSE(answered(
      BatchRspData::_parseBatchBatchCloseResponse(std::string(kCloseRsp) + "torInformation_reversalStatus", close)));
  EXPECT_FALSE(
      answered(BatchRspData::_parseBatchBatchCloseResponse(std::string(kCloseRsp) + "totalTaxes_taxType", close)));
}

TEST(BatchFills, ACodeWithoutTheReversalRecordEmptiesItsRowsAndKeepsTheGroup) {
  Table table = BatchRspData::batchClearData();
  BatchBatchClearResponse full;
  full.responseCode = "000001";
  full.responseMessage = "DONE";
  full.torInformation = allTexts<BatchTorResponse>("t", {0, 10, 14});
  full.torInformation->recordType = BatchTorRecordType::ReversalRecord;
  full.torInformation->originalTransactionType = BatchTransactionType::Sale;
  full.torInformation->reversalStatus = BatchReversalStatus::ReversalSuccess;
  const std::string group = describe(*table[2]);
  fillTable(table, BatchRspData::parseRspBatchBatchClearResponse(full), "batchClear");
  EXPECT_EQ((*table[0])["kValue"], FieldValue("000001"));
  EXPECT_EQ((*table[1])["kValue"], FieldValue("DONE"));
  EXPECT_EQ(describe(*table[2]), group);
  int texts = 0;
  for (std::size_t i = 3; i < table.size(); ++i) texts += (*table[i])["kValue"] == FieldValue("t") ? 1 : 0;
  EXPECT_EQ(texts, 12);
  EXPECT_EQ(entryAt(table, std::string(kClearRsp) + "torInformation_reversalStatus")["kValue"],
            FieldValue(enumValueOf(BatchReversalStatus::ReversalSuccess)));
  EXPECT_EQ(entryAt(table, std::string(kClearRsp) + "torInformation_recordType")["kValue"],
            FieldValue(enumValueOf(BatchTorRecordType::ReversalRecord)));

  // A second reply leaves nothing of the first.
  BatchBatchClearResponse codeOnly;
  codeOnly.responseCode = "000000";
  fillTable(table, BatchRspData::parseRspBatchBatchClearResponse(codeOnly), "batchClear");
  EXPECT_EQ((*table[0])["kValue"], FieldValue("000000"));
  EXPECT_TRUE((*table[1])["kValue"].isNull());
  EXPECT_EQ(describe(*table[2]), group);
  for (std::size_t i = 3; i < table.size(); ++i) EXPECT_TRUE((*table[i])["kValue"].isNull()) << table[i]->kID();
}

TEST(BatchFills, ForceBatchCloseWithOnlyCodeAndMessage) {
  Table table = BatchRspData::forceBatchCloseData();
  BatchForceBatchCloseResponse reply;
  reply.responseCode = "000000";
  reply.responseMessage = "OK";
  fillTable(table, BatchRspData::parseRspBatchForceBatchCloseResponse(reply), "forceBatchClose");
  EXPECT_EQ((*table[0])["kValue"], FieldValue("000000"));
  EXPECT_EQ((*table[1])["kValue"], FieldValue("OK"));
  int nulls = 0, groups = 0;
  for (std::size_t i = 2; i < table.size(); ++i) {
    const Entry& e = *table[i];
    if (kindIs(e, DataItemType::Group)) {
      ++groups;
      EXPECT_EQ(e["kValue"], FieldValue("")) << e.kID();
      EXPECT_TRUE(isTrue(e["kGroupArrowOpen"])) << e.kID();
    } else {
      nulls += e["kValue"].isNull() ? 1 : 0;
    }
  }
  EXPECT_EQ(groups, 3);
  EXPECT_EQ(nulls, 73 - 2 - 3);
  // The host's answer without its additional data: only those 25 rows stay empty.
  reply.hostInformation = allTexts<BatchHostInformationResponse>("h", {18});
  fillTable(table, BatchRspData::parseRspBatchForceBatchCloseResponse(reply), "forceBatchClose");
  EXPECT_EQ(nullsUnder(table, "hostInformation", DataItemType::CellInput), std::make_pair(44, 25));
  EXPECT_EQ(nullsUnder(table, "hostInformation_additionalResponseData", DataItemType::CellInput),
            std::make_pair(25, 25));
}

BatchMerchantTotal merchant(const char* mid, std::vector<std::optional<BatchTotalTax>> taxes) {
  BatchMerchantTotal m;
  m.mid = mid;
  m.totalAmount = allTexts<BatchTotalAmount>("1");
  if (!taxes.empty()) m.totalTaxes = std::move(taxes);
  return m;
}

TEST(BatchFills, BatchCloseListsBecomeRowsAndTheTemplatesStay) {
  Table table = BatchRspData::batchCloseData();
  const std::string taxesID = std::string(kCloseRsp) + "totalTaxes";
  const std::string merchantsID = std::string(kCloseRsp) + "merchantTotals";
  const std::string taxTemplate = describe(entryAt(table, taxesID)["kValue"]);
  const std::string merchantTemplate = describe(entryAt(table, merchantsID)["kValue"]);
  BatchTotalTax tax;
  tax.taxType = BatchTaxType::CitySalesTax;
  tax.cashTotalTaxAmount = "12";
  BatchBatchCloseResponse reply;
  reply.responseCode = "000000";
  reply.totalCount = allTexts<BatchTotalCount>("2");
  reply.merchantTotals = std::vector<std::optional<BatchMerchantTotal>>{merchant("M1", {tax, tax}), merchant("M2", {})};
  fillTable(table, BatchRspData::parseRspBatchBatchCloseResponse(reply), "batchClose");

  const Entry& taxes = entryAt(table, taxesID);
  ASSERT_TRUE(taxes.has("data"));
  EXPECT_TRUE(listAt(taxes, "data").empty());
  const FieldList& rows = listAt(entryAt(table, merchantsID), "data");
  ASSERT_EQ(rows.size(), 2u);
  for (const FieldValue& row : rows) EXPECT_EQ(row.get<FieldList>()->size(), 39u);
  EXPECT_EQ(item(rows[0].get<FieldList>()->front())["kValue"], FieldValue("M1"));
  EXPECT_EQ(item(rows[1].get<FieldList>()->front())["kValue"], FieldValue("M2"));
  const Entry& nested = item((*rows[0].get<FieldList>())[32]);
  EXPECT_EQ(listAt(nested, "data").size(), 2u);
  EXPECT_TRUE(listAt(item((*rows[1].get<FieldList>())[32]), "data").empty());
  EXPECT_EQ(describe(taxes["kValue"]), taxTemplate);
  EXPECT_EQ(describe(entryAt(table, merchantsID)["kValue"]), merchantTemplate);
  EXPECT_EQ(entryAt(table, std::string(kCloseRsp) + "totalCount_qrCodeCount")["kValue"], FieldValue("2"));
  EXPECT_EQ(nullsUnder(table, "totalAmount", DataItemType::CellInput), std::make_pair(7, 7));
  for (const EntryPtr& e : table) {
    if (kindIs(*e, DataItemType::Group)) {
      EXPECT_TRUE(isTrue((*e)["kGroupArrowOpen"]) && (*e)["kValue"] == FieldValue("")) << e->kID();
    }
  }

  // The batch's own tax totals, and a reply without the merchants.
  reply.totalTaxes = std::vector<std::optional<BatchTotalTax>>{tax};
  reply.merchantTotals.reset();
  fillTable(table, BatchRspData::parseRspBatchBatchCloseResponse(reply), "batchClose");
  const FieldList& taxRows = listAt(entryAt(table, taxesID), "data");
  ASSERT_EQ(taxRows.size(), 1u);
  const FieldList& taxRow = *taxRows.front().get<FieldList>();
  ASSERT_EQ(taxRow.size(), 8u);
  EXPECT_EQ(item(taxRow.front())["kValue"], FieldValue(enumValueOf(BatchTaxType::CitySalesTax)));
  EXPECT_EQ(item(taxRow.back())["kValue"], FieldValue("12"));
  EXPECT_TRUE(listAt(entryAt(table, merchantsID), "data").empty());
}

TEST(BatchFills, AFillOverAnotherCommandsTableEmptiesEveryCellAndMenu) {
  for (const LookupCase& l : lookups()) {
    for (const LookupCase& other : lookups()) {
      if (other.table == l.table) continue;
      SCOPED_TRACE(std::string(l.name) + " over " + other.name);
      Table table = other.table();
      fillTable(table, l.fill, other.name);
      for (const EntryPtr& e : table) {
        if (kindIs(*e, DataItemType::CellInput) || kindIs(*e, DataItemType::Menu)) {
          EXPECT_TRUE((*e)["kValue"].isNull()) << e->kID();
        } else if (kindIs(*e, DataItemType::ModelList)) {
          EXPECT_TRUE(listAt(*e, "data").empty()) << e->kID();
        } else {
          EXPECT_EQ((*e)["kValue"], FieldValue("")) << e->kID();
        }
      }
    }
  }
}

TEST(BatchFills, AnEntryWithoutKindOrKIDStopsTheFill) {
  Table table = BatchRspData::safUploadData();
  table[3]->set("type", "CellInput");  // a text, not a kind
  BatchSafUploadResponse reply;
  reply.responseCode = "000000";
  reply.safTotalCount = "4";
  EXPECT_THROW(fillTable(table, BatchRspData::parseRspBatchSafUploadResponse(reply), "safUpload"), FieldTypeError);
  EXPECT_EQ((*table[0])["kValue"], FieldValue("000000"));
  EXPECT_EQ((*table[2])["kValue"], FieldValue("4"));
  EXPECT_EQ((*table[4])["kValue"], FieldValue(" "));  // not reached
}

}  // namespace
}  // namespace kestrio::poslink
