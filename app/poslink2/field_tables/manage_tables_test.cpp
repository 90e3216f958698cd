// The Manage tables of the commands without parameters, Init, images, files and
// logs, terminal variables, reprint, batch report, tokens and account input: the
// tables as built, the dispatch and stores, the requests built from them and the
// replies filled into them.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/poslink2/field_tables/request_data_base.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "app/poslink2/field_tables/table_test_support.h"
#include "poslink/manage_field_tables.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkManage;
using Leaves = std::map<std::string, int>;

// Gives false for a value of another kind as well as for a false flag, because get returns a null
// pointer when the kind does not match. A null kValue therefore counts as not true.
bool isTrue(const FieldValue& v) { return v.get<bool>() != nullptr && *v.get<bool>(); }
std::string text(const FieldValue& v) { return v.get<std::string>() ? *v.get<std::string>() : "<not a text>"; }
// The placeholder lets a comparison fail with readable text when the value is not an enum value,
// where dereferencing the null pointer would crash the test.
const char* valueName(const FieldValue& v) { return v.get<EnumValue>() ? v.get<EnumValue>()->name() : "<not a value>"; }

// The expected shape of one table. The kinds and the levels both add up to the number of entries:
// GetVariableRequest has 2 menus + 7 inputs + 1 group = 10 entries, of which 8 are on level 1 and
// 2 on level 2.
struct WholeTable {
  const char* name;
  // A pointer to the builder instead of a built table, so the tests work on tables they build
  // themselves.
  Table (*build)();
  // Decides the kID prefix, whether the command menu is expected as the first entry, and the
  // kEnable, cell text and input attributes that the entries must have.
  bool request;
  std::size_t entries;
  // Compared as a whole map, so a kind that is not listed must not occur in the table at all.
  std::map<std::string, int> kinds;
  // Zero in the response rows, since response inputs carry no kTextAttribute.
  int digits;   // cells with kTextAttribute 1
  int units;    // cells with kUnit "0.1s"
  // The command menu is left out because its 23 options would be added to the total of each
  // request table.
  int options;  // of every menu but the command menu
  // A level is the number of segments in the path, so multiMerchant is on level 1 and
  // multiMerchant_multiMerchantName on level 2.
  std::map<std::int64_t, int> levels;
  // Null for InitRequest, whose single entry is the command menu. That menu's kID is plain
  // ManageCommand, without the table's prefix.
  const char* last;  // the last entry's path
};

// clang-format off
const WholeTable kTables[] = {
    {"InitRequest", &ManageReqData::initData, true, 1, {{"Menu", 1}}, 0, 0, 0, {{1, 1}}, nullptr},
    {"DeleteImageRequest", &ManageReqData::deleteImageData, true, 2, {{"Menu", 1}, {"CellInput", 1}}, 0, 0, 0,
     {{1, 2}}, "imageName"},
    {"CheckFileRequest", &ManageReqData::checkFileData, true, 2, {{"Menu", 1}, {"CellInput", 1}}, 0, 0, 0, {{1, 2}},
     "fileName"},
    {"UploadLogsRequest", &ManageReqData::uploadLogsData, true, 2, {{"Menu", 2}}, 0, 0, 4, {{1, 2}}, "days"},
    {"UpdateResourceFileRequest", &ManageReqData::updateResourceFileData, true, 4, {{"Menu", 3}, {"CellInput", 1}}, 0,
     0, 8, {{1, 4}}, "targetDevice"},
    {"GetVariableRequest", &ManageReqData::getVariableData, true, 10, {{"Menu", 2}, {"CellInput", 7}, {"Group", 1}}, 1,
     0, 9, {{1, 8}, {2, 2}}, "multiMerchant_multiMerchantName"},
    {"SetVariableRequest", &ManageReqData::setVariableData, true, 15, {{"Menu", 2}, {"CellInput", 12}, {"Group", 1}},
     1, 0, 9, {{1, 13}, {2, 2}}, "multiMerchant_multiMerchantName"},
    {"ReprintRequest", &ManageReqData::reprintData, true, 7, {{"Menu", 3}, {"CellInput", 4}}, 2, 0, 14, {{1, 7}},
     "receiptPrintFlag"},
    {"PrintBatchReportRequest", &ManageReqData::printBatchReportData, true, 3, {{"Menu", 2}, {"CellInput", 1}}, 0, 0,
     3, {{1, 3}}, "printFlag"},
    {"TokenAdministrativeRequest", &ManageReqData::tokenAdministrativeData, true, 6, {{"Menu", 3}, {"CellInput", 3}},
     1, 0, 14, {{1, 6}}, "expiryDate"},
    {"InputAccountRequest", &ManageReqData::inputAccountData, true, 14, {{"Menu", 10}, {"CellInput", 4}}, 4, 1, 79,
     {{1, 14}}, "continuousScreen"},
    {"InitResponse", &ManageRspData::initData, false, 24,
     {{"CellInput", 12}, {"Menu", 3}, {"Group", 1}, {"Boolen", 8}}, 0, 0, 9, {{1, 16}, {2, 8}}, "protocolFlag"},
    {"ClearCardBufferResponse", &ManageRspData::clearCardBufferData, false, 2, {{"CellInput", 2}}, 0, 0, 0, {{1, 2}},
     "responseMessage"},
    {"ResetScreenResponse", &ManageRspData::resetScreenData, false, 2, {{"CellInput", 2}}, 0, 0, 0, {{1, 2}},
     "responseMessage"},
    {"UpdatePaymentParametersResponse", &ManageRspData::updatePaymentParametersData, false, 2, {{"CellInput", 2}}, 0,
     0, 0, {{1, 2}}, "responseMessage"},
    {"RebootResponse", &ManageRspData::rebootData, false, 2, {{"CellInput", 2}}, 0, 0, 0, {{1, 2}},
     "responseMessage"},
    {"DeleteImageResponse", &ManageRspData::deleteImageData, false, 2, {{"CellInput", 2}}, 0, 0, 0, {{1, 2}},
     "responseMessage"},
    {"CheckFileResponse", &ManageRspData::checkFileData, false, 3, {{"CellInput", 3}}, 0, 0, 0, {{1, 3}}, "checkSum"},
    {"UploadLogsResponse", &ManageRspData::uploadLogsData, false, 2, {{"CellInput", 2}}, 0, 0, 0, {{1, 2}},
     "responseMessage"},
    {"UpdateResourceFileResponse", &ManageRspData::updateResourceFileData, false, 2, {{"CellInput", 2}}, 0, 0, 0,
     {{1, 2}}, "responseMessage"},
    {"GetVariableResponse", &ManageRspData::getVariableData, false, 10, {{"CellInput", 9}, {"Group", 1}}, 0, 0, 0,
     {{1, 8}, {2, 2}}, "multiMerchant_multiMerchantName"},
    {"SetVariableResponse", &ManageRspData::setVariableData, false, 5, {{"CellInput", 4}, {"Group", 1}}, 0, 0, 0,
     {{1, 3}, {2, 2}}, "multiMerchant_multiMerchantName"},
    {"ReprintResponse", &ManageRspData::reprintData, false, 2, {{"CellInput", 2}}, 0, 0, 0, {{1, 2}},
     "responseMessage"},
    {"PrintBatchReportResponse", &ManageRspData::printBatchReportData, false, 2, {{"CellInput", 2}}, 0, 0, 0,
     {{1, 2}}, "responseMessage"},
    {"TokenAdministrativeResponse", &ManageRspData::tokenAdministrativeData, false, 6, {{"CellInput", 6}}, 0, 0, 0,
     {{1, 6}}, "expiryDate"},
    {"InputAccountResponse", &ManageRspData::inputAccountData, false, 12, {{"CellInput", 11}, {"Menu", 1}}, 0, 0, 9,
     {{1, 12}}, "etb"},
    {"DoSignatureRequest", &ManageReqData::doSignatureData, true, 6, {{"Menu", 4}, {"CellInput", 2}}, 1, 1, 14,
     {{1, 6}}, "continuousScreen"},
    {"DoSignatureResponse", &ManageRspData::doSignatureData, false, 2, {{"CellInput", 2}}, 0, 0, 0, {{1, 2}},
     "responseMessage"},
    {"GetSignatureResponse", &ManageRspData::getSignatureData, false, 4, {{"CellInput", 3}, {"ExpandButton", 1}}, 0, 0,
     0, {{1, 4}}, "expandButton"},
    {"ConfigurePinRequest", &ManageReqData::configurePinData, true, 2, {{"Menu", 2}}, 0, 0, 4, {{1, 2}},
     "configurePinType"},
    {"ConfigurePinResponse", &ManageRspData::configurePinData, false, 5, {{"CellInput", 5}}, 0, 0, 0, {{1, 5}},
     "hostDetailedMessage"},
    {"SetSafParametersRequest", &ManageReqData::setSafParametersData, true, 54,
     {{"Menu", 5}, {"CellInput", 46}, {"Group", 3}}, 46, 0, 15, {{1, 11}, {2, 43}},
     "offlineInformation_durationOfflineInDays"},
    {"SetSafParametersResponse", &ManageRspData::setSafParametersData, false, 2, {{"CellInput", 2}}, 0, 0, 0, {{1, 2}},
     "responseMessage"},
    {"GetSafParametersResponse", &ManageRspData::getSafParametersData, false, 55,
     {{"Menu", 4}, {"CellInput", 48}, {"Group", 3}}, 0, 0, 15, {{1, 12}, {2, 43}},
     "offlineInformation_durationOfflineInDays"},
    {"SetGoogleSmartTapParametersRequest", &ManageReqData::setGoogleSmartTapParametersData, true, 49,
     {{"Menu", 5}, {"Group", 3}, {"Boolen", 36}, {"CellInput", 5}}, 2, 0, 16, {{1, 3}, {2, 10}, {3, 36}},
     "googleSmartTapData_oseToPpse"},
    {"SetGoogleSmartTapParametersResponse", &ManageRspData::setGoogleSmartTapParametersData, false, 2,
     {{"CellInput", 2}}, 0, 0, 0, {{1, 2}}, "responseMessage"},
    {"SetApplePayVasParametersRequest", &ManageReqData::setApplePayVasParametersData, true, 7,
     {{"Menu", 3}, {"Group", 1}, {"CellInput", 2}, {"StringList", 1}}, 0, 0, 8, {{1, 3}, {2, 4}},
     "applePayVasData_keyFileMapping"},
    {"SetApplePayVasParametersResponse", &ManageRspData::setApplePayVasParametersData, false, 2, {{"CellInput", 2}}, 0,
     0, 0, {{1, 2}}, "responseMessage"},
    {"VasPushDataRequest", &ManageReqData::vasPushDataData, true, 36,
     {{"Menu", 4}, {"Group", 2}, {"Boolen", 26}, {"CellInput", 1}, {"ModelList", 3}}, 1, 0, 13, {{1, 3}, {2, 7}, {3, 26}},
     "googleSmartTapPushService_endTap"},
    {"VasPushDataResponse", &ManageRspData::vasPushDataData, false, 2, {{"CellInput", 2}}, 0, 0, 0, {{1, 2}},
     "responseMessage"},
};
// clang-format on

// The menus that do not start on their first option.
const std::map<std::string, std::string> kMenuDefaults = {
    {"Manage_Request_UpdateResourceFileRequest-fileType", "ResourceFile"},
    {"Manage_Request_SetGoogleSmartTapParametersRequest-vasMode", "VasOnly"},
    {"Manage_Request_SetGoogleSmartTapParametersRequest-googleSmartTapData_security", "Normal"},
    {"Manage_Request_SetGoogleSmartTapParametersRequest-googleSmartTapData_endTap", "NormalFlow"},
    {"Manage_Request_SetGoogleSmartTapParametersRequest-googleSmartTapData_oseToPpse", "NormalFlow"},
    {"Manage_Request_SetApplePayVasParametersRequest-vasMode", "VasOnly"},
    {"Manage_Request_VasPushDataRequest-vasMode", "VasOnly"},
    {"Manage_Request_VasPushDataRequest-googleSmartTapPushService_security", "Normal"},
    {"Manage_Request_VasPushDataRequest-googleSmartTapPushService_endTap", "NormalFlow"},
};

// The row's name already ends in Request or Response, so the word appears twice in the result:
// InitRequest gives "Manage_Request_InitRequest-".
std::string prefixOf(const WholeTable& t) {
  return std::string("Manage_") + (t.request ? "Request_" : "Response_") + t.name + "-";
}

// Counts what is in each built table and compares the totals with its row. This catches an added,
// dropped or retyped entry, while the order of the middle entries and their exact attributes are
// left to the tests below.
TEST(ManageTables, EachTableHasItsEntriesKindsInputsOptionsAndLevels) {
  // A row lost from kTables would otherwise go unnoticed, since the loops simply run over whatever
  // is there.
  ASSERT_EQ(std::size(kTables), 40u);
  for (const WholeTable& t : kTables) {
    SCOPED_TRACE(t.name);
    const Table table = t.build();
    ASSERT_EQ(table.size(), t.entries);
    std::map<std::string, int> kinds;
    std::map<std::int64_t, int> levels;
    int digits = 0, units = 0, options = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
      const Entry& e = *table[i];
      ++kinds[dataItemTypeName(*e.type())];
      ++levels[e.level()];
      // The pointer is null where the entry has no integer under this key, so it is tested before
      // it is read.
      if (const auto* a = e["kTextAttribute"].get<std::int64_t>(); a && *a == 1) ++digits;
      if (e["kUnit"] == FieldValue("0.1s")) ++units;
      // In a request table entry 0 is the command menu and is passed over. For UploadLogsRequest
      // that leaves the 4 options of days.
      if (*e.type() == DataItemType::Menu && !(t.request && i == 0)) options += e["data"].get<FieldList>()->size();
    }
    EXPECT_EQ(kinds, t.kinds);
    EXPECT_EQ(levels, t.levels);
    EXPECT_EQ(digits, t.digits);
    EXPECT_EQ(units, t.units);
    EXPECT_EQ(options, t.options);
    EXPECT_EQ(table.back()->kID(), t.last ? prefixOf(t) + t.last : std::string("ManageCommand"));
    if (!t.request) {
      // The response tables all open with the code and then the message, so these two can be
      // checked by position.
      EXPECT_EQ(table[0]->kID(), prefixOf(t) + "responseCode");
      EXPECT_EQ(table[1]->kID(), prefixOf(t) + "responseMessage");
    }
  }
}

// What every entry of every table shares: its kID, name and level by its path, its
// menu ids and options, and its starting value by kind and side.
TEST(ManageTables, EveryTableMatchesItsReferenceEntryByEntry) {
  // Each row ties a builder to its reference file and to the kID prefix of its entries. There are
  // 31 rows for the 40 tables of kTables; the SAF, Smart Tap, Apple Pay VAS and VAS push tables
  // are held to their row in kTables and to the shape test instead.
  const struct {
    Table (*build)();
    const char* file;
    const char* prefix;
  } tables[] = {
      {&ManageReqData::initData, "manage_init_request.txt", "Manage_Request_InitRequest-"},
      {&ManageRspData::initData, "manage_init_response.txt", "Manage_Response_InitResponse-"},
      {&ManageRspData::clearCardBufferData, "manage_clear_card_buffer_response.txt",
       "Manage_Response_ClearCardBufferResponse-"},
      {&ManageRspData::resetScreenData, "manage_reset_screen_response.txt", "Manage_Response_ResetScreenResponse-"},
      {&ManageRspData::updatePaymentParametersData, "manage_update_payment_parameters_response.txt",
       "Manage_Response_UpdatePaymentParametersResponse-"},
      {&ManageRspData::rebootData, "manage_reboot_response.txt", "Manage_Response_RebootResponse-"},
      {&ManageReqData::deleteImageData, "manage_delete_image_request.txt", "Manage_Request_DeleteImageRequest-"},
      {&ManageRspData::deleteImageData, "manage_delete_image_response.txt", "Manage_Response_DeleteImageResponse-"},
      {&ManageReqData::checkFileData, "manage_check_file_request.txt", "Manage_Request_CheckFileRequest-"},
      {&ManageRspData::checkFileData, "manage_check_file_response.txt", "Manage_Response_CheckFileResponse-"},
      {&ManageReqData::uploadLogsData, "manage_upload_logs_request.txt", "Manage_Request_UploadLogsRequest-"},
      {&ManageRspData::uploadLogsData, "manage_upload_logs_response.txt", "Manage_Response_UploadLogsResponse-"},
      {&ManageReqData::updateResourceFileData, "manage_update_resource_file_request.txt",
       "Manage_Request_UpdateResourceFileRequest-"},
      {&ManageRspData::updateResourceFileData, "manage_update_resource_file_response.txt",
       "Manage_Response_UpdateResourceFileResponse-"},
      {&ManageReqData::getVariableData, "manage_get_variable_request.txt", "Manage_Request_GetVariableRequest-"},
      {&ManageRspData::getVariableData, "manage_get_variable_response.txt", "Manage_Response_GetVariableResponse-"},
      {&ManageReqData::setVariableData, "manage_set_variable_request.txt", "Manage_Request_SetVariableRequest-"},
      {&ManageRspData::setVariableData, "manage_set_variable_response.txt", "Manage_Response_SetVariableResponse-"},
      {&ManageReqData::reprintData, "manage_reprint_request.txt", "Manage_Request_ReprintRequest-"},
      {&ManageRspData::reprintData, "manage_reprint_response.txt", "Manage_Response_ReprintResponse-"},
      {&ManageReqData::printBatchReportData, "manage_print_batch_report_request.txt",
       "Manage_Request_PrintBatchReportRequest-"},
      {&ManageRspData::printBatchReportData, "manage_print_batch_report_response.txt",
       "Manage_Response_PrintBatchReportResponse-"},
      {&ManageReqData::tokenAdministrativeData, "manage_token_administrative_request.txt",
       "Manage_Request_TokenAdministrativeRequest-"},
      {&ManageRspData::tokenAdministrativeData, "manage_token_administrative_response.txt",
       "Manage_Response_TokenAdministrativeResponse-"},
      {&ManageReqData::inputAccountData, "manage_input_account_request.txt", "Manage_Request_InputAccountRequest-"},
      {&ManageRspData::inputAccountData, "manage_input_account_response.txt", "Manage_Response_InputAccountResponse-"},
      {&ManageReqData::doSignatureData, "manage_do_signature_request.txt", "Manage_Request_DoSignatureRequest-"},
      {&ManageRspData::doSignatureData, "manage_do_signature_response.txt", "Manage_Response_DoSignatureResponse-"},
      {&ManageRspData::getSignatureData, "manage_get_signature_response.txt", "Manage_Response_GetSignatureResponse-"},
      {&ManageReqData::configurePinData, "manage_configure_pin_request.txt", "Manage_Request_ConfigurePinRequest-"},
      {&ManageRspData::configurePinData, "manage_configure_pin_response.txt", "Manage_Response_ConfigurePinResponse-"},
  };
  // The comparison returns its findings as text, so an empty string means a match and a failure
  // prints the differences themselves.
  for (const auto& t : tables) EXPECT_EQ(referenceMismatches(t.build(), t.file, t.prefix), "") << t.file;
}

// Holds the entries to rules that follow from their kind and side instead of listing them one by
// one. A new table gets these checks by being added to kTables; a new exception, such as a menu
// with another start, has to be entered in kMenuDefaults.
TEST(ManageTables, EveryEntryFollowsTheStandardShapeOfItsKindAndSide) {
  for (const WholeTable& t : kTables) {
    SCOPED_TRACE(t.name);
    const Table table = t.build();
    const std::string prefix = prefixOf(t);
    std::set<std::string> ids;
    // Starts at 1 for requests because the command menu has neither the table's prefix nor a path.
    for (std::size_t i = t.request ? 1 : 0; i < table.size(); ++i) {
      const Entry& e = *table[i];
      const std::string kID = e.kID();
      SCOPED_TRACE(kID);
      // insert reports false for a kID already in the set, so a kID used twice within one table
      // fails here.
      EXPECT_TRUE(ids.insert(kID).second);
      // Searching backwards from position 0 can match at the very start or nowhere, which makes
      // this a test for a prefix. It must stop the test on failure, because the path is cut off at
      // the prefix's length next.
      ASSERT_EQ(kID.rfind(prefix, 0), 0u);
      const std::vector<std::string> segments = pathSegments(kID.substr(prefix.size()));
      // The button is the exception: its path ends in expandButton while its name is the caption
      // "View Signature".
      if (*e.type() != DataItemType::ExpandButton) EXPECT_EQ(e.name(), segments.back());
      EXPECT_EQ(e.level(), static_cast<std::int64_t>(segments.size()));
      if (segments.size() > 1) {
        // Removes the last segment and the underscore before it, so a path of
        // multiMerchant_multiMerchantId leads to the kID that ends in multiMerchant. That kID must
        // belong to a group in the same table.
        const std::string parent = kID.substr(0, kID.size() - segments.back().size() - 1);
        const EntryPtr group = findEntry(table, parent);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(*group->type(), DataItemType::Group);
        // Flags belong to bitmap groups, every other member to a plain one.
        EXPECT_EQ(group->has("kBitmapEnable"), *e.type() == DataItemType::Boolen);
        // A group must stand before its members. The search compares pointers, so it finds the
        // position of this very entry and not of one with equal contents.
        EXPECT_LT(std::find(table.begin(), table.end(), group) - table.begin(), static_cast<std::ptrdiff_t>(i));
      }
      // Request entries can be edited and response entries cannot, so the flag equals the side of
      // the table.
      EXPECT_EQ(e["kEnable"], FieldValue(t.request));
      // Flags are the one kind that starts hidden; a fill shows them, as the Init test further
      // down checks.
      EXPECT_EQ(isTrue(e["kShow"]), *e.type() != DataItemType::Boolen);
      switch (*e.type()) {
        case DataItemType::CellInput:
          // An untouched request cell holds an empty text, which is also what gets sent. A
          // response cell starts as a single blank, which differs from both an empty text and the
          // null that a fill writes for an absent field.
          EXPECT_EQ(e["kValue"], FieldValue(t.request ? "" : " "));
          EXPECT_EQ(e.has("kTextAttribute"), t.request);
          EXPECT_EQ(e.has("kUnit"), t.request);
          // The unit key is present on all request inputs but has text for timeout alone.
          if (t.request) EXPECT_EQ(e["kUnit"], FieldValue(e.name() == "timeout" ? "0.1s" : ""));
          break;
        case DataItemType::Menu: {
          EXPECT_EQ(e["kMenuID"], FieldValue(kID + "_menubtn"));
          const FieldList& options = *e["data"].get<FieldList>();
          for (const FieldValue& o : options) {
            // An option is itself an entry held by pointer inside a value, hence the two
            // dereferences: one for the stored pointer and one for the entry behind it.
            const Entry& option = **o.get<EntryPtr>();
            // An option's kID extends that of its menu by the value's name, so the NotSet option
            // of a days menu ends in "days_NotSet".
            EXPECT_EQ(option.kID(), kID + "_" + valueName(option["data"]));
          }
          // Menus listed in kMenuDefaults start on the value given there, and the rest on their
          // first option. The fileType menu, for example, starts on ResourceFile although its
          // first option is NotSet.
          const auto special = kMenuDefaults.find(kID);
          const FieldValue& first = (**options.front().get<EntryPtr>())["data"];
          EXPECT_STREQ(valueName(e["kValue"]),
                       special == kMenuDefaults.end() ? valueName(first) : special->second.c_str());
          // uploadFlag is the one menu name whose first option is something other than NotSet.
          EXPECT_STREQ(valueName(first), e.name() == "uploadFlag" ? "NotUploadToHost" : "NotSet");
          break;
        }
        case DataItemType::Group:
          EXPECT_EQ(e["kValue"], FieldValue(""));
          // A bitmap group starts switched off and closed, a plain one open.
          EXPECT_EQ(e["kGroupArrowOpen"], FieldValue(!e.has("kBitmapEnable")));
          if (e.has("kBitmapEnable")) EXPECT_EQ(e["kBitmapEnable"], FieldValue(false));
          break;
        case DataItemType::Boolen:
          EXPECT_EQ(e["kValue"], FieldValue(false));
          break;
        case DataItemType::StringList:
          EXPECT_EQ(e["kValue"], FieldValue(" "));
          // A text list has no data key before a fill. The same holds for the model lists below,
          // whose kValue is a list instead of a blank and which also name a class.
          EXPECT_FALSE(e.has("data"));
          break;
        case DataItemType::ModelList:
          EXPECT_TRUE(e["kValue"].is<FieldList>());
          EXPECT_TRUE(e["kClass"].is<std::string>());
          EXPECT_FALSE(e.has("data"));
          break;
        case DataItemType::ExpandButton:
          EXPECT_EQ(e.name(), "View Signature");
          EXPECT_EQ(e["kValue"], FieldValue("View Signature"));
          EXPECT_EQ(e.values().size(), 7u);  // type, kID, name, level, kEnable, kShow, kValue
          break;
      }
    }
  }
}

// Goes through all the tables, request and response, for menus named edcType. The names are
// compared as a vector, so the order of the options counts as well as their number.
TEST(ManageTables, EveryEdcTypeMenuOffersNineValuesWithoutOther) {
  int menus = 0;
  for (const WholeTable& t : kTables) {
    for (const EntryPtr& e : t.build()) {
      if (e->name() != "edcType") continue;
      ++menus;
      std::vector<std::string> names;
      for (const FieldValue& o : *(*e)["data"].get<FieldList>())
        names.push_back(valueName((**o.get<EntryPtr>())["data"]));
      EXPECT_EQ(names, (std::vector<std::string>{"NotSet", "All", "Credit", "Debit", "Ebt", "Gift", "Loyalty", "Cash",
                                                 "QrPayment"}))
          << e->kID();
    }
  }
  // Without this count the test would pass even if no entry were named edcType any more.
  EXPECT_EQ(menus, 6);
}

// The same command menu heads each request table and starts on value 0, DeleteImageRequest, even
// in a table that belongs to another command. Its starting value therefore does not tell which
// command a table is for.
TEST(ManageTables, TheCommandMenuHeadsEveryRequestTableAtDeleteImage) {
  const codec::EnumerationInfo* commands = groupTables(Command::MANAGE).commands;
  for (const WholeTable& t : kTables) {
    if (!t.request) continue;
    SCOPED_TRACE(t.name);
    const Table table = t.build();
    const Entry& menu = *table.front();
    EXPECT_EQ(menu.kID(), "ManageCommand");
    EXPECT_EQ(menu.name(), "ManageCommand");
    EXPECT_EQ(menu["kMenuID"], FieldValue("ManageCommand_menubtn"));
    EXPECT_EQ(menu["kValue"], FieldValue(EnumValue{commands, 0}));
    const FieldList& options = *menu["data"].get<FieldList>();
    ASSERT_EQ(options.size(), 23u);
    // Two positions are sampled, one of them the last of the 23, so a command inserted, removed or
    // moved ahead of them shifts a kID and fails here.
    EXPECT_EQ((*options[7].get<EntryPtr>())->kID(), "ManageCommand_InitRequest");
    EXPECT_EQ((*options[22].get<EntryPtr>())->kID(), "ManageCommand_SetVariableRequest");
  }
  EXPECT_STREQ((EnumValue{commands, 0}.name()), "DeleteImageRequest");
}

// Entries 11 and 20 share a name but are a menu and a flag. A lookup by name could not tell them
// apart; the kID does, because the flag's path goes through hardwareConfigurationBitmap.
TEST(ManageTables, InitNamesTwoEntriesTouchscreenFoundApartByKID) {
  const Table init = ManageRspData::initData();
  EXPECT_EQ(init[11]->name(), "touchscreen");
  EXPECT_EQ(init[20]->name(), "touchscreen");
  EXPECT_EQ(init[11]->kID(), "Manage_Response_InitResponse-touchscreen");
  EXPECT_EQ(init[20]->kID(), "Manage_Response_InitResponse-hardwareConfigurationBitmap_touchscreen");
  EXPECT_EQ(*init[11]->type(), DataItemType::Menu);
  EXPECT_EQ(*init[20]->type(), DataItemType::Boolen);
  // Entry 12 is the flags group, directly ahead of its eight flags at 13 to 20.
  const Entry& bitmap = *init[12];
  EXPECT_EQ(bitmap["kBitmapEnable"], FieldValue(false));
  EXPECT_EQ(bitmap["kGroupArrowOpen"], FieldValue(false));
  // The plain merchant groups have no switch.
  for (const Table& t : {ManageReqData::getVariableData(), ManageRspData::setVariableData()}) {
    for (const EntryPtr& e : t) {
      if (*e->type() != DataItemType::Group) continue;
      EXPECT_FALSE(e->has("kBitmapEnable")) << e->kID();
      EXPECT_EQ((*e)["kGroupArrowOpen"], FieldValue(true)) << e->kID();
    }
  }
  const Table update = ManageReqData::updateResourceFileData();
  const Entry& file = entryAt(update, "Manage_Request_UpdateResourceFileRequest-fileUrl");
  EXPECT_EQ(file["kTextFieldButtonName"], FieldValue("Select"));
  EXPECT_EQ(file["kTextAttribute"], FieldValue(2));
  const Table report = ManageReqData::printBatchReportData();
  const Entry& batch = entryAt(report, "Manage_Request_PrintBatchReportRequest-batchNumber");
  EXPECT_EQ(batch["kTextAttribute"], FieldValue(2));
  const Table reprint = ManageReqData::reprintData();
  const Entry& last = entryAt(reprint, "Manage_Request_ReprintRequest-printLastReceipt");
  // Despite a name that reads like a switch, this field is a text input, so its value is a text
  // and not a flag or a menu choice.
  EXPECT_EQ(*last.type(), DataItemType::CellInput);
  EXPECT_EQ(last["kTextAttribute"], FieldValue(1));
}

// ---- dispatch and stores

constexpr const char* kWithoutParameters[] = {
    "InitRequest",         "ClearCardBufferRequest", "GetSafParametersRequest",
    "GetSignatureRequest", "ResetScreenRequest",     "UpdatePaymentParametersRequest",
    "RebootRequest"};

// Seven commands send no fields, so their request table is the command menu alone. Their response
// tables still differ, and these are also looked up by the name of the request.
TEST(ManageDispatch, TheCommandsWithoutParametersShareTheCommandMenuAlone) {
  const std::string init = describe(ManageReqData::initData());
  for (const char* command : kWithoutParameters) {
    const std::optional<Table> table = ManageReqData::queryDataByString(std::string("ManageCommand.") + command);
    ASSERT_TRUE(table.has_value()) << command;
    ASSERT_EQ(table->size(), 1u) << command;
    EXPECT_EQ(describe(*table), init) << command;
  }
  // The shared table is the only one of these files without a field.
  int alone = 0;
  for (const WholeTable& t : kTables) alone += t.request && t.entries == 1 ? 1 : 0;
  EXPECT_EQ(alone, 1);

  const struct {
    const char* command;
    Table (*response)();
  } replies[] = {{"InitRequest", &ManageRspData::initData},
                 {"ClearCardBufferRequest", &ManageRspData::clearCardBufferData},
                 {"ResetScreenRequest", &ManageRspData::resetScreenData},
                 {"UpdatePaymentParametersRequest", &ManageRspData::updatePaymentParametersData},
                 {"RebootRequest", &ManageRspData::rebootData},
                 {"GetSafParametersRequest", &ManageRspData::getSafParametersData},
                 {"GetSignatureRequest", &ManageRspData::getSignatureData},
                 {"SetSafParametersRequest", &ManageRspData::setSafParametersData},
                 {"CheckFileRequest", &ManageRspData::checkFileData},
                 {"SetVariableRequest", &ManageRspData::setVariableData}};
  for (const auto& r : replies) {
    // The command is the part between the dots. With "x" before it and "y" after it the right
    // table must still be found, so neither neighbour takes part in the choice.
    const std::string text = std::string("x.") + r.command + ".y";
    EXPECT_EQ(describe(*ManageRspData::queryDataByString(text)), describe(r.response())) << r.command;
  }
  // Three lookups checked by size against kTables: 14, 54 and 55 entries.
  EXPECT_EQ(ManageReqData::queryDataByString("ManageCommand.InputAccountRequest")->size(), 14u);
  EXPECT_EQ(ManageReqData::queryDataByString("ManageCommand.SetSafParametersRequest")->size(), 54u);
  EXPECT_EQ(ManageRspData::queryDataByString("ManageCommand.GetSafParametersRequest")->size(), 55u);
  // Every command of the group has both its tables.
  for (const CommandTables& c : groupTables(Command::MANAGE).entries) {
    EXPECT_NE(c.requestTable, nullptr) << c.command;
    EXPECT_NE(c.responseTable, nullptr) << c.command;
  }
}

// A new store starts on the tables of the command that the command menu shows first, so the menu
// and the fields below it agree from the start.
TEST(ManageDispatch, ANewStoreHoldsTheDeleteImageTables) {
  RequestDataBase requests;
  ResponseDataBase responses;
  const Table& request = requests.manageData();
  ASSERT_EQ(request.size(), 2u);
  EXPECT_EQ(request.front()->kID(), "ManageCommand");
  EXPECT_EQ(entryAt(request, "Manage_Request_DeleteImageRequest-imageName")["kValue"], FieldValue(""));
  EXPECT_EQ(describe(responses.manageData()), describe(ManageRspData::deleteImageData()));
  EXPECT_EQ(responses.manageData().size(), 2u);
  // Compares pointers, not contents: two builds must not share an entry, or typing into one table
  // would change another.
  EXPECT_NE(ManageReqData::deleteImageData().back(), ManageReqData::deleteImageData().back());
}

// ---- requests

TEST(ManageRequests, TheCommandsWithoutParametersEachReadTheirOwnAbsentClassID) {
  const Table shared = ManageReqData::initData();
  // The order is that of kWithoutParameters, because the loop below uses the same index to name
  // the command in a failure.
  const std::vector<std::optional<std::string>> ids = {
      ManageReqData::formInitRequest(shared).classID,
      ManageReqData::formClearCardBufferRequest(shared).classID,
      ManageReqData::formGetSafParametersRequest(shared).classID,
      ManageReqData::formGetSignatureRequest(shared).classID,
      ManageReqData::formResetScreenRequest(shared).classID,
      ManageReqData::formUpdatePaymentParametersRequest(shared).classID,
      ManageReqData::formRebootRequest(shared).classID};
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_FALSE(ids[i].has_value()) << kWithoutParameters[i];

  // Each builder reads its own command's kID and no other's.
  Table marked = ManageReqData::initData();
  // A classID is planted for one command. If the builders read by name, or all used one kID, the
  // Init or Reboot request would pick up the marked text as well.
  marked.push_back(
      std::make_shared<Entry>(Entry{{"kID", "Manage_Request_ClearCardBufferRequest-classID"}, {"kValue", "marked"}}));
  EXPECT_EQ(ManageReqData::formClearCardBufferRequest(marked).classID, "marked");
  EXPECT_FALSE(ManageReqData::formInitRequest(marked).classID.has_value());
  EXPECT_FALSE(ManageReqData::formRebootRequest(marked).classID.has_value());
}

// ResourceFile is sent for an untouched fileType because the menu starts there, while days and
// targetDevice send NotSet. Texts go out as empty strings and not as absent fields.
TEST(ManageRequests, UntouchedFileTablesSendEmptyTextsAndTheirMenuStarts) {
  EXPECT_EQ(ManageReqData::formDeleteImageRequest(ManageReqData::deleteImageData()).imageName, "");
  EXPECT_EQ(ManageReqData::formCheckFileRequest(ManageReqData::checkFileData()).fileName, "");
  EXPECT_EQ(ManageReqData::formUploadLogsRequest(ManageReqData::uploadLogsData()).days, ManageLogTimeRange::NotSet);
  Table update = ManageReqData::updateResourceFileData();
  const ManageUpdateResourceFileRequest fresh = ManageReqData::formUpdateResourceFileRequest(update);
  EXPECT_EQ(fresh.fileUrl, "");
  EXPECT_EQ(fresh.fileType, ManageFileType::ResourceFile);
  EXPECT_EQ(fresh.targetDevice, ManageTargetDevice::NotSet);
  // A picked file's path stands in the cell as if typed.
  entryAt(update, "Manage_Request_UpdateResourceFileRequest-fileUrl").set("kValue", "/home/staff/menu board.png");
  // The path, with its blank, must arrive unchanged, so nothing is trimmed or escaped on the way.
  EXPECT_EQ(ManageReqData::formUpdateResourceFileRequest(update).fileUrl, "/home/staff/menu board.png");
}

// The shared table holds none of these fields, so each leaf is null. The expected numbers follow
// from the full tables: GetVariable has 10 entries, less the command menu and the group, which
// leaves 8.
TEST(ManageRequests, ABuilderOverTheSharedTableSendsEveryFieldAbsent) {
  const Table shared = ManageReqData::initData();
  const struct {
    const char* name;
    codec::List fields;
    int nulls;
  } cases[] = {
      {"DeleteImage", ManageReqData::formDeleteImageRequest(shared).encode(), 1},
      {"CheckFile", ManageReqData::formCheckFileRequest(shared).encode(), 1},
      {"UploadLogs", ManageReqData::formUploadLogsRequest(shared).encode(), 1},
      {"UpdateResourceFile", ManageReqData::formUpdateResourceFileRequest(shared).encode(), 3},
      {"GetVariable", ManageReqData::formGetVariableRequest(shared).encode(), 8},
      {"SetVariable", ManageReqData::formSetVariableRequest(shared).encode(), 13},
      {"Reprint", ManageReqData::formReprintRequest(shared).encode(), 6},
      {"PrintBatchReport", ManageReqData::formPrintBatchReportRequest(shared).encode(), 2},
      {"TokenAdministrative", ManageReqData::formTokenAdministrativeRequest(shared).encode(), 5},
      {"InputAccount", ManageReqData::formInputAccountRequest(shared).encode(), 13},
  };
  for (const auto& c : cases) EXPECT_EQ(leafCounts(c.fields), (Leaves{{"null", c.nulls}})) << c.name;
  // The merchant record is built whatever the table holds.
  const ManageGetVariableRequest get = ManageReqData::formGetVariableRequest(shared);
  // This must stop the test on failure, since the next line reads through the record. An absent
  // entry makes a text absent but does not remove the record around it.
  ASSERT_TRUE(get.multiMerchant.has_value());
  EXPECT_FALSE(get.multiMerchant->multiMerchantId || get.multiMerchant->multiMerchantName);
  EXPECT_TRUE(ManageReqData::formSetVariableRequest(shared).multiMerchant.has_value());
  // The untouched file table sends ResourceFile for this field, so the default belongs to the
  // table's entry; the builder adds none of its own.
  EXPECT_FALSE(ManageReqData::formUpdateResourceFileRequest(shared).fileType.has_value());
}

// The same leaves as in the test above, now filled from the tables' own starting values:
// GetVariable's 8 nulls become 7 empty texts and 1 NotSet, which encodes as 0, and InputAccount's
// 13 become 4 and 9.
TEST(ManageRequests, UntouchedTablesSendEmptyTextsAndNotSetMenus) {
  const struct {
    const char* name;
    codec::List fields;
    int texts;
    int notSet;
  } cases[] = {
      {"GetVariable", ManageReqData::formGetVariableRequest(ManageReqData::getVariableData()).encode(), 7, 1},
      {"SetVariable", ManageReqData::formSetVariableRequest(ManageReqData::setVariableData()).encode(), 12, 1},
      {"Reprint", ManageReqData::formReprintRequest(ManageReqData::reprintData()).encode(), 4, 2},
      {"PrintBatchReport", ManageReqData::formPrintBatchReportRequest(ManageReqData::printBatchReportData()).encode(),
       1, 1},
      {"TokenAdministrative",
       ManageReqData::formTokenAdministrativeRequest(ManageReqData::tokenAdministrativeData()).encode(), 3, 2},
      {"InputAccount", ManageReqData::formInputAccountRequest(ManageReqData::inputAccountData()).encode(), 4, 9},
  };
  for (const auto& c : cases)
    EXPECT_EQ(leafCounts(c.fields), (Leaves{{"text:", c.texts}, {"int:0", c.notSet}})) << c.name;

  const ManageGetVariableRequest get = ManageReqData::formGetVariableRequest(ManageReqData::getVariableData());
  // A merchant record with two empty texts, which is different from both an absent record and one
  // with absent texts.
  EXPECT_EQ(get.multiMerchant, ManageMultiMerchant(std::string(), std::string()));
  EXPECT_EQ(get.variableName5, "");
  const ManageSetVariableRequest set = ManageReqData::formSetVariableRequest(ManageReqData::setVariableData());
  EXPECT_EQ(set.variableValue5, "");
  EXPECT_EQ(set.multiMerchant, ManageMultiMerchant(std::string(), std::string()));
}

TEST(ManageRequests, ChosenValuesAndTypedTextsGoAsTheyStand) {
  Table token = ManageReqData::tokenAdministrativeData();
  entryAt(token, "Manage_Request_TokenAdministrativeRequest-tokenCommand")
      .set("kValue", enumValueOf(ManageTokenCommand::Duplicate));
  // The leading blank has to survive, as the builder passes on what was typed without trimming or
  // checking it.
  entryAt(token, "Manage_Request_TokenAdministrativeRequest-expiryDate").set("kValue", " 1228");
  const ManageTokenAdministrativeRequest t = ManageReqData::formTokenAdministrativeRequest(token);
  EXPECT_EQ(t.tokenCommand, ManageTokenCommand::Duplicate);
  EXPECT_EQ(t.expiryDate, " 1228");

  Table batch = ManageReqData::printBatchReportData();
  entryAt(batch, "Manage_Request_PrintBatchReportRequest-printFlag")
      .set("kValue", enumValueOf(ManageBatchReportPrintFlag::Full));
  EXPECT_EQ(ManageReqData::formPrintBatchReportRequest(batch).printFlag, ManageBatchReportPrintFlag::Full);

  Table account = ManageReqData::inputAccountData();
  Entry& type = entryAt(account, "Manage_Request_InputAccountRequest-transactionType");
  // The number is the option's position in the menu. Position 18 must yield VoidSale and position
  // 46 Reversal, so the loop checks the order of the options together with the reading of the
  // chosen value.
  for (const auto& [chosen, value] :
       {std::pair{ManageTransactionType::VoidSale, 18}, {ManageTransactionType::Reversal, 46}}) {
    // Takes the value from the menu's own option, so what is stored has the enum type that the
    // menu offers.
    type.set("kValue", (**(*type["data"].get<FieldList>())[value].get<EntryPtr>())["data"]);
    EXPECT_EQ(ManageReqData::formInputAccountRequest(account).transactionType, chosen);
  }

  Table set = ManageReqData::setVariableData();
  // A value is entered without its name. The two fields are read independently, so the value is
  // sent and the name stays an empty text.
  entryAt(set, "Manage_Request_SetVariableRequest-variableValue2").set("kValue", "no name");
  entryAt(set, "Manage_Request_SetVariableRequest-multiMerchant_multiMerchantId").set("kValue", "42");
  const ManageSetVariableRequest s = ManageReqData::formSetVariableRequest(set);
  EXPECT_EQ(s.variableName2, "");
  EXPECT_EQ(s.variableValue2, "no name");
  EXPECT_EQ(s.multiMerchant->multiMerchantId, "42");

  // A value of another kind than its field's is refused.
  Table wrong = ManageReqData::reprintData();
  // First a value of another enum, then the name of a fitting value as text. Both must throw,
  // since the builder checks the type and converts neither numbers nor names.
  entryAt(wrong, "Manage_Request_ReprintRequest-edcType").set("kValue", enumValueOf(ManageTokenCommand::Lookup));
  EXPECT_THROW(ManageReqData::formReprintRequest(wrong), FieldTypeError);
  entryAt(wrong, "Manage_Request_ReprintRequest-edcType").set("kValue", "Credit");
  EXPECT_THROW(ManageReqData::formReprintRequest(wrong), FieldTypeError);
}

// ---- fills

void fill(Table& table, std::function<void(Entry&)> step) { fillTable(table, step, "Manage response table"); }

constexpr const char* kInit = "Manage_Response_InitResponse-";

// Fills one table twice. The first reply has no flags record, and the group must still be switched
// on and its flags shown; the second brings some flags and drops a text, and nothing of the first
// may remain where the second is silent.
TEST(ManageFills, InitSwitchesItsBitmapOnAndShowsEveryFlagWhateverTheReplyHolds) {
  Table table = ManageRspData::initData();
  // The numbers are positions of reply fields left unset, not table indexes. Up to 12 the two
  // agree; after that the table is 8 ahead, because the flags take entries 13 to 20. Fields 13 and
  // 15 are therefore entries 21 and 23, and field 14, which holds "v", is entry 22.
  ManageInitResponse reply = allTexts<ManageInitResponse>("v", {11, 12, 13, 15});
  fill(table, ManageRspData::parseRspManageInitResponse(reply));
  EXPECT_EQ(table[12]->operator[]("kBitmapEnable"), FieldValue(true));
  EXPECT_EQ(table[12]->operator[]("kGroupArrowOpen"), FieldValue(true));
  EXPECT_EQ(table[12]->operator[]("kValue"), FieldValue(""));
  // The flags are shown although the reply has no record for them, and their values go from false
  // to null, so an unknown flag cannot be taken for one that is off.
  for (int i = 13; i <= 20; ++i) {
    EXPECT_TRUE(isTrue((*table[i])["kShow"])) << i;
    EXPECT_TRUE((*table[i])["kValue"].isNull()) << i;
  }
  for (int i : {0, 10, 22}) EXPECT_EQ((*table[i])["kValue"], FieldValue("v")) << i;
  for (int i : {11, 21, 23}) EXPECT_TRUE((*table[i])["kValue"].isNull()) << i;

  ManageHardwareConfigurationBitmap bitmap;
  // Three of the eight flags are set, one of them to false. That one must arrive as false at entry
  // 13, while the five left unset become null.
  bitmap.printer = true;
  bitmap.magstripe = false;
  bitmap.touchscreen = true;
  reply.hardwareConfigurationBitmap = bitmap;
  reply.touchscreen = ManageTouchscreenStatus::NotUse;
  reply.protocolFlag = ManageProtocolFlag::Json;
  // Entry 1 held "v" after the first fill, so removing the message shows that the second fill
  // overwrites it with null.
  reply.responseMessage.reset();
  fill(table, ManageRspData::parseRspManageInitResponse(reply));
  EXPECT_EQ((*table[19])["kValue"], FieldValue(true));
  EXPECT_EQ((*table[13])["kValue"], FieldValue(false));
  EXPECT_EQ((*table[20])["kValue"], FieldValue(true));
  for (int i : {14, 15, 16, 17, 18}) EXPECT_TRUE((*table[i])["kValue"].isNull()) << i;
  EXPECT_EQ((*table[11])["kValue"], FieldValue(enumValueOf(ManageTouchscreenStatus::NotUse)));
  EXPECT_EQ((*table[23])["kValue"], FieldValue(enumValueOf(ManageProtocolFlag::Json)));
  EXPECT_TRUE((*table[1])["kValue"].isNull());
  EXPECT_TRUE((*table[21])["kValue"].isNull());
  // Filling does not make a response entry editable.
  for (const EntryPtr& e : table) EXPECT_FALSE(isTrue((*e)["kEnable"])) << e->kID();

  EXPECT_EQ(
      ManageRspData::_parseManageInitResponse(std::string(kInit) + "hardwareConfigurationBitmap_printer", reply).value,
      FieldValue(true));
  // The reply does hold a response code, but this kID belongs to the reboot table, so the Init
  // reader returns nothing. The classID asked for after it has no entry in the Init table and gets
  // no answer either.
  EXPECT_TRUE(
      ManageRspData::_parseManageInitResponse("Manage_Response_RebootResponse-responseCode", reply).value.isNull());
  EXPECT_TRUE(ManageRspData::_parseManageInitResponse(std::string(kInit) + "classID", reply).value.isNull());
}

// Leaves one text out of each reply and expects null at that entry and "t" in the other inputs. In
// these five tables a field's position in the reply is also its index in the table, so one number
// serves for both.
TEST(ManageFills, AFieldTheReplyLacksBecomesNull) {
  struct Case {
    const char* name;
    Table table;
    std::function<void(Entry&)> step;
    std::size_t lacking;  // the entry of the field left out
  };
  // Position 4 is left unset, which is the entry the case expects to be null.
  ManageTokenAdministrativeResponse token = allTexts<ManageTokenAdministrativeResponse>("t", {4});
  Case cases[] = {
      {"ClearCardBuffer", ManageRspData::clearCardBufferData(),
       ManageRspData::parseRspManageClearCardBufferResponse(allTexts<ManageClearCardBufferResponse>("t", {1})), 1},
      {"Reboot", ManageRspData::rebootData(),
       ManageRspData::parseRspManageRebootResponse(allTexts<ManageRebootResponse>("t", {0})), 0},
      {"CheckFile", ManageRspData::checkFileData(),
       ManageRspData::parseRspManageCheckFileResponse(allTexts<ManageCheckFileResponse>("t", {2})), 2},
      {"TokenAdministrative", ManageRspData::tokenAdministrativeData(),
       ManageRspData::parseRspManageTokenAdministrativeResponse(token), 4},
      {"InputAccount", ManageRspData::inputAccountData(),
       ManageRspData::parseRspManageInputAccountResponse(allTexts<ManageInputAccountResponse>("t", {2, 6})), 6},
  };
  // The cases are taken by reference because the fill changes the table stored in each of them.
  for (Case& c : cases) {
    fill(c.table, c.step);
    for (std::size_t i = 0; i < c.table.size(); ++i) {
      const FieldValue& v = (*c.table[i])["kValue"];
      // InputAccount leaves two fields unset but names just 6 as lacking. Position 2 is its menu,
      // which cannot hold a text, and the check on inputs passes over it.
      if (i == c.lacking)
        EXPECT_TRUE(v.isNull()) << c.name << " " << i;
      else if (*c.table[i]->type() == DataItemType::CellInput)
        EXPECT_EQ(v, FieldValue("t")) << c.name << " " << i;
      EXPECT_TRUE(isTrue((*c.table[i])["kShow"])) << c.name << " " << i;
    }
  }
}

TEST(ManageFills, VariablesFillTheirCellsAndLeaveTheMerchantGroupOpen) {
  Table table = ManageRspData::getVariableData();
  // Positions 4 and 7 are left unset: variableValue3 and the merchant record, which is then set by
  // hand. The record's two texts land in entries 8 and 9, right after their group at 7.
  ManageGetVariableResponse reply = allTexts<ManageGetVariableResponse>("value", {4, 7});
  reply.multiMerchant = ManageMultiMerchant(std::string("M7"), std::string("Patio"));
  fill(table, ManageRspData::parseRspManageGetVariableResponse(reply));
  EXPECT_EQ((*table[2])["kValue"], FieldValue("value"));
  EXPECT_TRUE((*table[4])["kValue"].isNull());
  EXPECT_EQ((*table[8])["kValue"], FieldValue("M7"));
  EXPECT_EQ((*table[9])["kValue"], FieldValue("Patio"));

  // A second run leaves nothing of the first: the merchant cells become null.
  reply.multiMerchant.reset();
  // The second reply swaps what is there: the first value goes from "value" to null and the third
  // from null to "third".
  reply.variableValue1.reset();
  reply.variableValue3 = "third";
  fill(table, ManageRspData::parseRspManageGetVariableResponse(reply));
  EXPECT_TRUE((*table[2])["kValue"].isNull());
  EXPECT_EQ((*table[4])["kValue"], FieldValue("third"));
  EXPECT_TRUE((*table[8])["kValue"].isNull());
  EXPECT_TRUE((*table[9])["kValue"].isNull());
  // The merchant group has no switch, so the fill leaves it as built: empty value, arrow open, and
  // no kBitmapEnable key added, even when the reply has no merchant.
  EXPECT_EQ((*table[7])["kValue"], FieldValue(""));
  EXPECT_EQ((*table[7])["kGroupArrowOpen"], FieldValue(true));
  EXPECT_FALSE(table[7]->has("kBitmapEnable"));

  Table set = ManageRspData::setVariableData();
  // The merchant here has an id but no name, so within one record the id is written to entry 3 and
  // the name at entry 4 becomes null.
  fill(set, ManageRspData::parseRspManageSetVariableResponse(ManageSetVariableResponse(
                std::string("000000"), std::string("OK"), ManageMultiMerchant(std::string("9"), std::nullopt))));
  EXPECT_EQ((*set[3])["kValue"], FieldValue("9"));
  EXPECT_TRUE((*set[4])["kValue"].isNull());
}

TEST(ManageFills, AReplyOfAnotherCommandEmptiesEveryValue) {
  // The reboot reply read into the token table: none of its kIDs is the reboot table's.
  Table table = ManageRspData::tokenAdministrativeData();
  // The reader compares full kIDs, prefix included. Both tables have a responseCode, yet the
  // reboot reply's "x" must not reach the token table, where all values turn to null.
  fill(table, ManageRspData::parseRspManageRebootResponse(allTexts<ManageRebootResponse>("x")));
  for (const EntryPtr& e : table) EXPECT_TRUE((*e)["kValue"].isNull()) << e->kID();
  // The same reply does answer its own table's kID, so the nulls above come from the foreign kIDs
  // and not from an empty reply.
  EXPECT_EQ(ManageRspData::_parseManageRebootResponse("Manage_Response_RebootResponse-responseCode",
                                                      allTexts<ManageRebootResponse>("x"))
                .value,
            FieldValue("x"));
}

}  // namespace
}  // namespace kestrio::poslink
