// The Manage field tables against the simulated terminal: a request table edited as
// the console edits it, built into its message, sent through the module's Manage
// client and the bridge, and the reply filled into the command's response table.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/poslink2/channels/poslink_manage_api.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "host/binary_messenger.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/manage/poslink_plugin_manage.h"
#include "host/terminal_library/simulated_terminal_library.h"
#include "poslink/manage_field_tables.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkManage;
using terminal::SimulatedTerminalLibrary;

class ManageTablesE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    POSLinkManage::POSLinkManageApi::SetUpChannels(messenger, &manageHost);
    const auto setting = session.create<terminal::TcpSetting>(terminal::progid::kTcpSetting);
    session.setTerminal(session.posLinkSemi()->getTerminal(setting));
    ASSERT_NE(session.currentTerminal(), nullptr);
  }

  // The reply of a call, filled into a fresh response table.
  template <typename Response>
  Table filled(Table table, ChannelResult<Response> reply,
               std::function<void(Entry&)> (*step)(Response)) {
    EXPECT_TRUE(reply.ok());
    if (!reply.ok()) return table;
    fillTable(table, step(reply.value()), "Manage response table");
    return table;
  }

  SimulatedTerminalLibrary library;
  host::TerminalSession session{library};
  POSLinkManage::POSLinkPluginManage manageHost{session};
  host::HostMessenger messenger;  // last: shut down first, so late replies are dropped
  POSLinkManageApi manage{messenger};
};

const FieldValue& valueAt(const Table& table, const std::string& kID) {
  const EntryPtr e = findEntry(table, kID);
  static const FieldValue kMissing("<no such entry>");
  return e ? (*e)["kValue"] : kMissing;
}

void put(Table& table, const std::string& kID, FieldValue value) {
  const EntryPtr e = findEntry(table, kID);
  ASSERT_NE(e, nullptr) << kID;
  e->set("kValue", std::move(value));
}

TEST_F(ManageTablesE2E, InitFillsTheTerminalsDescriptionAndOpensItsBitmap) {
  const Table request = ManageReqData::initData();
  const Table table = filled(ManageRspData::initData(), QCoro::waitFor(manage.init(ManageReqData::formInitRequest(request))),
                             &ManageRspData::parseRspManageInitResponse);
  constexpr const char* kRsp = "Manage_Response_InitResponse-";
  EXPECT_EQ(valueAt(table, std::string(kRsp) + "responseCode"), FieldValue("000000"));
  EXPECT_EQ(valueAt(table, std::string(kRsp) + "sn"), FieldValue("SIM0001"));
  EXPECT_EQ(valueAt(table, std::string(kRsp) + "touchscreen"), FieldValue(enumValueOf(ManageTouchscreenStatus::Use)));
  EXPECT_EQ(valueAt(table, std::string(kRsp) + "hardwareConfigurationBitmap_printer"), FieldValue(true));
  EXPECT_EQ(valueAt(table, std::string(kRsp) + "hardwareConfigurationBitmap_laserScanner"), FieldValue(false));
  const Entry& bitmap = *findEntry(table, std::string(kRsp) + "hardwareConfigurationBitmap");
  EXPECT_EQ(bitmap["kBitmapEnable"], FieldValue(true));
  EXPECT_EQ(bitmap["kGroupArrowOpen"], FieldValue(true));
  // Every entry holds the reply's value: nothing is left at its starting blank.
  for (const EntryPtr& e : table) EXPECT_NE((*e)["kValue"], FieldValue(" ")) << e->kID();
}

TEST_F(ManageTablesE2E, AVariableSetThroughItsTableIsReadBackThroughTheOther) {
  Table set = ManageReqData::setVariableData();
  constexpr const char* kSet = "Manage_Request_SetVariableRequest-";
  put(set, std::string(kSet) + "edcType", enumValueOf(ManageEdcType::Credit));
  put(set, std::string(kSet) + "variableName1", "header");
  put(set, std::string(kSet) + "variableValue1", "Kestrio Diner");
  put(set, std::string(kSet) + "multiMerchant_multiMerchantId", "7");
  const Table stored = filled(ManageRspData::setVariableData(),
                              QCoro::waitFor(manage.setVariable(ManageReqData::formSetVariableRequest(set))),
                              &ManageRspData::parseRspManageSetVariableResponse);
  EXPECT_EQ(valueAt(stored, "Manage_Response_SetVariableResponse-responseCode"), FieldValue("000000"));
  EXPECT_EQ(valueAt(stored, "Manage_Response_SetVariableResponse-multiMerchant_multiMerchantId"), FieldValue("7"));

  Table get = ManageReqData::getVariableData();
  constexpr const char* kGet = "Manage_Request_GetVariableRequest-";
  put(get, std::string(kGet) + "edcType", enumValueOf(ManageEdcType::Credit));
  put(get, std::string(kGet) + "variableName2", "header");
  const Table read = filled(ManageRspData::getVariableData(),
                            QCoro::waitFor(manage.getVariable(ManageReqData::formGetVariableRequest(get))),
                            &ManageRspData::parseRspManageGetVariableResponse);
  EXPECT_EQ(valueAt(read, "Manage_Response_GetVariableResponse-variableValue2"), FieldValue("Kestrio Diner"));
  EXPECT_EQ(valueAt(read, "Manage_Response_GetVariableResponse-variableValue1"), FieldValue(""));
}

TEST_F(ManageTablesE2E, ATokenLookupAndACardEntryFillTheirTables) {
  Table token = ManageReqData::tokenAdministrativeData();
  put(token, "Manage_Request_TokenAdministrativeRequest-tokenCommand", enumValueOf(ManageTokenCommand::Lookup));
  put(token, "Manage_Request_TokenAdministrativeRequest-token", "SIMTOKEN0001");
  const Table looked = filled(ManageRspData::tokenAdministrativeData(),
                              QCoro::waitFor(manage.tokenAdministrative(ManageReqData::formTokenAdministrativeRequest(token))),
                              &ManageRspData::parseRspManageTokenAdministrativeResponse);
  EXPECT_EQ(valueAt(looked, "Manage_Response_TokenAdministrativeResponse-responseCode"), FieldValue("000000"));
  EXPECT_EQ(valueAt(looked, "Manage_Response_TokenAdministrativeResponse-expiryDate"), FieldValue("1228"));
  EXPECT_EQ(valueAt(looked, "Manage_Response_TokenAdministrativeResponse-maskedPan"), FieldValue("411111******1111"));

  const Table account = filled(
      ManageRspData::inputAccountData(),
      QCoro::waitFor(manage.inputAccount(ManageReqData::formInputAccountRequest(ManageReqData::inputAccountData()))),
      &ManageRspData::parseRspManageInputAccountResponse);
  EXPECT_EQ(valueAt(account, "Manage_Response_InputAccountResponse-entryMode"), FieldValue(enumValueOf(ManageEntryMode::Swipe)));
  EXPECT_EQ(valueAt(account, "Manage_Response_InputAccountResponse-pan"), FieldValue("4111111111111111"));
  EXPECT_TRUE(valueAt(account, "Manage_Response_InputAccountResponse-track2Data").is<std::string>());
}

TEST_F(ManageTablesE2E, AResourceFileNamedInItsTableIsThenFoundByCheckFile) {
  Table update = ManageReqData::updateResourceFileData();
  put(update, "Manage_Request_UpdateResourceFileRequest-fileUrl", "https://files.example/resources/menu.png");
  const Table updated = filled(
      ManageRspData::updateResourceFileData(),
      QCoro::waitFor(manage.updateResourceFile(ManageReqData::formUpdateResourceFileRequest(update))),
      &ManageRspData::parseRspManageUpdateResourceFileResponse);
  EXPECT_EQ(valueAt(updated, "Manage_Response_UpdateResourceFileResponse-responseCode"), FieldValue("000000"));
  EXPECT_TRUE(valueAt(updated, "Manage_Response_UpdateResourceFileResponse-responseMessage").is<std::string>());

  Table check = ManageReqData::checkFileData();
  put(check, "Manage_Request_CheckFileRequest-fileName", "menu.png");
  const Table checked = filled(ManageRspData::checkFileData(),
                               QCoro::waitFor(manage.checkFile(ManageReqData::formCheckFileRequest(check))),
                               &ManageRspData::parseRspManageCheckFileResponse);
  EXPECT_EQ(valueAt(checked, "Manage_Response_CheckFileResponse-responseCode"), FieldValue("000000"));
  const auto* sum = valueAt(checked, "Manage_Response_CheckFileResponse-checkSum").get<std::string>();
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->size(), 8u);
}

}  // namespace
}  // namespace kestrio::poslink
