// The Manage field tables against the simulated terminal: a request table edited as
// the console edits it, built into its message, sent through the module's Manage
// client and the bridge, and the reply filled into the command's response table.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QtGlobal>
#include <mutex>

#include "app/poslink2/channels/poslink_manage_api.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "app/poslink2/field_tables/table_test_support.h"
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
  Table filled(Table table, ChannelResult<Response> reply, std::function<void(Entry&)> (*step)(Response)) {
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

std::mutex capturedMutex;
std::string captured;

void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
  std::lock_guard lock(capturedMutex);
  captured += message.toStdString() + "\n";
}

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
  const Table table =
      filled(ManageRspData::initData(), QCoro::waitFor(manage.init(ManageReqData::formInitRequest(request))),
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
  const Table looked =
      filled(ManageRspData::tokenAdministrativeData(),
             QCoro::waitFor(manage.tokenAdministrative(ManageReqData::formTokenAdministrativeRequest(token))),
             &ManageRspData::parseRspManageTokenAdministrativeResponse);
  EXPECT_EQ(valueAt(looked, "Manage_Response_TokenAdministrativeResponse-responseCode"), FieldValue("000000"));
  EXPECT_EQ(valueAt(looked, "Manage_Response_TokenAdministrativeResponse-expiryDate"), FieldValue("1228"));
  EXPECT_EQ(valueAt(looked, "Manage_Response_TokenAdministrativeResponse-maskedPan"), FieldValue("411111******1111"));

  // The card's number and tracks reach the table for the response pane, and no log line.
  const QtMessageHandler previous = qInstallMessageHandler(&capture);
  const Table account = filled(
      ManageRspData::inputAccountData(),
      QCoro::waitFor(manage.inputAccount(ManageReqData::formInputAccountRequest(ManageReqData::inputAccountData()))),
      &ManageRspData::parseRspManageInputAccountResponse);
  qInstallMessageHandler(previous);
  EXPECT_EQ(valueAt(account, "Manage_Response_InputAccountResponse-entryMode"),
            FieldValue(enumValueOf(ManageEntryMode::Swipe)));
  EXPECT_EQ(valueAt(account, "Manage_Response_InputAccountResponse-pan"), FieldValue("4111111111111111"));
  const auto* track2 = valueAt(account, "Manage_Response_InputAccountResponse-track2Data").get<std::string>();
  ASSERT_NE(track2, nullptr);
  std::lock_guard lock(capturedMutex);
  for (const std::string& secret : {std::string("4111111111111111"), *track2}) {
    EXPECT_EQ(captured.find(secret), std::string::npos) << captured;
  }
}

TEST_F(ManageTablesE2E, AResourceFileNamedInItsTableIsThenFoundByCheckFile) {
  Table update = ManageReqData::updateResourceFileData();
  put(update, "Manage_Request_UpdateResourceFileRequest-fileUrl", "https://files.example/resources/menu.png");
  const Table updated =
      filled(ManageRspData::updateResourceFileData(),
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

TEST_F(ManageTablesE2E, SafParametersSetThroughTheirTableComeBackInTheGetTable) {
  Table set = ManageReqData::setSafParametersData();
  constexpr const char* kSet = "Manage_Request_SetSafParametersRequest-";
  put(set, std::string(kSet) + "safMode", enumValueOf(ManageSafMode::OfflineTillBatch));
  put(set, std::string(kSet) + "maxNumber", "50");
  put(set, std::string(kSet) + "ceilingAmountPerCardType_visa", "5000");
  put(set, std::string(kSet) + "haloPerCardType_sinclair", "10");
  put(set, std::string(kSet) + "uploadMode", enumValueOf(ManageSafUploadMode::SilentAutoUpload));
  put(set, std::string(kSet) + "offlineInformation_durationOfflineInDays", "2");
  const Table stored = filled(ManageRspData::setSafParametersData(),
                              QCoro::waitFor(manage.setSafParameters(ManageReqData::formSetSafParametersRequest(set))),
                              &ManageRspData::parseRspManageSetSafParametersResponse);
  EXPECT_EQ(valueAt(stored, "Manage_Response_SetSafParametersResponse-responseCode"), FieldValue("000000"));

  const Table got = filled(
      ManageRspData::getSafParametersData(),
      QCoro::waitFor(manage.getSafParameters(ManageReqData::formGetSafParametersRequest(ManageReqData::initData()))),
      &ManageRspData::parseRspManageGetSafParametersResponse);
  constexpr const char* kGet = "Manage_Response_GetSafParametersResponse-";
  EXPECT_EQ(valueAt(got, std::string(kGet) + "safMode"), FieldValue(enumValueOf(ManageSafMode::OfflineTillBatch)));
  EXPECT_EQ(valueAt(got, std::string(kGet) + "maxNumber"), FieldValue("50"));
  EXPECT_EQ(valueAt(got, std::string(kGet) + "ceilingAmountPerCardType_visa"), FieldValue("5000"));
  EXPECT_EQ(valueAt(got, std::string(kGet) + "ceilingAmountPerCardType_amex"), FieldValue(""));
  EXPECT_EQ(valueAt(got, std::string(kGet) + "haloPerCardType_sinclair"), FieldValue("10"));
  EXPECT_EQ(valueAt(got, std::string(kGet) + "uploadMode"),
            FieldValue(enumValueOf(ManageSafUploadMode::SilentAutoUpload)));
  EXPECT_EQ(valueAt(got, std::string(kGet) + "offlineInformation_durationOfflineInDays"), FieldValue("2"));
}

TEST_F(ManageTablesE2E, ASignatureTakenThroughItsTableFillsTheSignatureCell) {
  const Table taken = filled(
      ManageRspData::doSignatureData(),
      QCoro::waitFor(manage.doSignature(ManageReqData::formDoSignatureRequest(ManageReqData::doSignatureData()))),
      &ManageRspData::parseRspManageDoSignatureResponse);
  EXPECT_EQ(valueAt(taken, "Manage_Response_DoSignatureResponse-responseCode"), FieldValue("000000"));
  const Table read =
      filled(ManageRspData::getSignatureData(),
             QCoro::waitFor(manage.getSignature(ManageReqData::formGetSignatureRequest(ManageReqData::initData()))),
             &ManageRspData::parseRspManageGetSignatureResponse);
  EXPECT_EQ(valueAt(read, "Manage_Response_GetSignatureResponse-signatureData"),
            FieldValue("10,20^30,40^0,65535^50,60~"));
  EXPECT_EQ(valueAt(read, "Manage_Response_GetSignatureResponse-expandButton"), FieldValue("View Signature"));
}

TEST_F(ManageTablesE2E, TheVasCommandsWithARowPerListFillTheirReplyTables) {
  Table google = ManageReqData::setGoogleSmartTapParametersData();
  put(google, "Manage_Request_SetGoogleSmartTapParametersRequest-googleSmartTapData_collectId", "12345");
  put(google, "Manage_Request_SetGoogleSmartTapParametersRequest-googleSmartTapData_merchantName", "Kestrio Diner");
  const Table googleReply = filled(
      ManageRspData::setGoogleSmartTapParametersData(),
      QCoro::waitFor(manage.setGoogleSmartTapParameters(ManageReqData::formSetGoogleSmartTapParametersRequest(google))),
      &ManageRspData::parseRspManageSetGoogleSmartTapParametersResponse);

  Table apple = ManageReqData::setApplePayVasParametersData();
  put(apple, "Manage_Request_SetApplePayVasParametersRequest-applePayVasData_merchantId", "pass.example.kestrio");
  findEntry(apple, "Manage_Request_SetApplePayVasParametersRequest-applePayVasData_keyFileMapping")
      ->set("data", FieldList{"pass.example.kestrio=keys/a.pem"});
  const Table appleReply =
      filled(ManageRspData::setApplePayVasParametersData(),
             QCoro::waitFor(manage.setApplePayVasParameters(ManageReqData::formSetApplePayVasParametersRequest(apple))),
             &ManageRspData::parseRspManageSetApplePayVasParametersResponse);

  Table push = ManageReqData::vasPushDataData();
  constexpr const char* kPush = "Manage_Request_VasPushDataRequest-googleSmartTapPushService_";
  const std::pair<const char*, std::map<std::string, FieldValue>> rows[] = {
      {"googleServiceUsage", {{"usageId", "1"}, {"state", enumValueOf(ManageServiceState::Success)}}},
      {"googleServiceUpdate", {{"updateId", "2"}, {"updatePayload", "5.00"}}},
      {"googleNewService", {{"type", enumValueOf(ManageNewServiceType::Receipt)}, {"url", "https://kestrio.example"}}}};
  for (const auto& [list, values] : rows) {
    const EntryPtr entry = findEntry(push, std::string(kPush) + list);
    ASSERT_NE(entry, nullptr) << list;
    entry->set("data", FieldList{templateRow(*entry, values)});
  }
  const ManageVasPushDataRequest pushRequest = ManageReqData::formVasPushDataRequest(push);
  ASSERT_EQ(pushRequest.googleSmartTapPushService->googleServiceUsage->size(), 1u);
  ASSERT_EQ(pushRequest.googleSmartTapPushService->googleNewService->size(), 1u);
  EXPECT_EQ((*pushRequest.googleSmartTapPushService->googleNewService)[0]->type, ManageNewServiceType::Receipt);
  EXPECT_EQ((*pushRequest.googleSmartTapPushService->googleServiceUpdate)[0]->updatePayload, "5.00");
  const Table pushReply = filled(ManageRspData::vasPushDataData(), QCoro::waitFor(manage.vasPushData(pushRequest)),
                                 &ManageRspData::parseRspManageVasPushDataResponse);

  for (const Table* reply : {&googleReply, &appleReply, &pushReply}) {
    ASSERT_EQ(reply->size(), 2u);
    EXPECT_EQ((*(*reply)[0])["kValue"], FieldValue("000000")) << (*reply)[0]->kID();
    EXPECT_EQ((*(*reply)[1])["kValue"], FieldValue("OK")) << (*reply)[1]->kID();
  }
}

}  // namespace
}  // namespace kestrio::poslink
