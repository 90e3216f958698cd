// The module's Manage client → the program's messenger → the bridge's Manage group
// → the simulated terminal, and back: all 23 commands as the terminal test console
// sends them, and what the terminal keeps between them.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QtGlobal>
#include <functional>
#include <mutex>

#include "app/poslink2/channels/poslink_manage_api.h"
#include "host/binary_messenger.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/manage/poslink_plugin_manage.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkManage;
using terminal::SimulatedTerminalLibrary;

class ManageChannelsE2E : public ::testing::Test {
 protected:
  void SetUp() override { POSLinkManage::POSLinkManageApi::SetUpChannels(messenger, &manageHost); }
  void openTerminal() {
    const auto setting = session.create<terminal::TcpSetting>(terminal::progid::kTcpSetting);
    session.setTerminal(session.posLinkSemi()->getTerminal(setting));
    ASSERT_NE(session.currentTerminal(), nullptr);
  }

  SimulatedTerminalLibrary library;
  host::TerminalSession session{library};
  POSLinkManage::POSLinkPluginManage manageHost{session};
  host::HostMessenger messenger;  // last: shut down first, so late replies are dropped
  POSLinkManageApi manage{messenger};
};

// A command's answer, as far as every command has one.
struct ManageSent {
  ChannelResult<std::optional<std::string>> code;
  std::optional<std::string> message;
  bool onlyMessage = false;
};

template <typename Response>
ManageSent manageSent(ChannelResult<Response> r) {
  if (!r) return {ChannelResult<std::optional<std::string>>::failureOf(r), std::nullopt, false};
  Response only;
  only.responseMessage = r.value().responseMessage;
  return {ChannelResult<std::optional<std::string>>::success(r.value().responseCode), r.value().responseMessage,
          r.value() == only};
}

using ManageSend = std::function<ManageSent(POSLinkManageApi&)>;

// Every command once, in slot order, each with a request the terminal carries out.
const std::vector<std::pair<const char*, ManageSend>>& everyManageCommand() {
  static const std::vector<std::pair<const char*, ManageSend>> commands = {
      {"deleteImage",
       [](POSLinkManageApi& m) {
         ManageDeleteImageRequest r;
         r.imageName = "banner.png";
         return manageSent(QCoro::waitFor(m.deleteImage(r)));
       }},
      {"uploadLogs",
       [](POSLinkManageApi& m) {
         return manageSent(QCoro::waitFor(m.uploadLogs(ManageUploadLogsRequest(ManageLogTimeRange::SevenCalendarDays))));
       }},
      {"doSignature",
       [](POSLinkManageApi& m) {
         ManageDoSignatureRequest r;
         r.uploadFlag = ManageUploadFlag::NotUploadToHost;
         r.edcType = ManageEdcType::Credit;
         r.timeout = "300";
         return manageSent(QCoro::waitFor(m.doSignature(r)));
       }},
      {"vasPushData", [](POSLinkManageApi& m) { return manageSent(QCoro::waitFor(m.vasPushData({}))); }},
      {"configurePin",
       [](POSLinkManageApi& m) {
         return manageSent(QCoro::waitFor(m.configurePin(ManageConfigurePinRequest(ManageConfigurePinType::ChangePin))));
       }},
      {"tokenAdministrative",
       [](POSLinkManageApi& m) {
         ManageTokenAdministrativeRequest r;
         r.tokenCommand = ManageTokenCommand::Lookup;
         r.token = "SIMTOKEN0001";
         return manageSent(QCoro::waitFor(m.tokenAdministrative(r)));
       }},
      {"printBatchReport",
       [](POSLinkManageApi& m) {
         return manageSent(
             QCoro::waitFor(m.printBatchReport(ManagePrintBatchReportRequest("7", ManageBatchReportPrintFlag::Full))));
       }},
      {"init", [](POSLinkManageApi& m) { return manageSent(QCoro::waitFor(m.init({}))); }},
      {"setGoogleSmartTapParameters",
       [](POSLinkManageApi& m) { return manageSent(QCoro::waitFor(m.setGoogleSmartTapParameters({}))); }},
      {"checkFile",
       [](POSLinkManageApi& m) {
         return manageSent(QCoro::waitFor(m.checkFile(ManageCheckFileRequest(std::string("logo.bmp")))));
       }},
      {"clearCardBuffer", [](POSLinkManageApi& m) { return manageSent(QCoro::waitFor(m.clearCardBuffer({}))); }},
      {"setSafParameters", [](POSLinkManageApi& m) { return manageSent(QCoro::waitFor(m.setSafParameters({}))); }},
      {"setApplePayVasParameters",
       [](POSLinkManageApi& m) { return manageSent(QCoro::waitFor(m.setApplePayVasParameters({}))); }},
      {"getSafParameters", [](POSLinkManageApi& m) { return manageSent(QCoro::waitFor(m.getSafParameters({}))); }},
      {"getSignature", [](POSLinkManageApi& m) { return manageSent(QCoro::waitFor(m.getSignature({}))); }},
      {"resetScreen", [](POSLinkManageApi& m) { return manageSent(QCoro::waitFor(m.resetScreen({}))); }},
      {"getVariable", [](POSLinkManageApi& m) { return manageSent(QCoro::waitFor(m.getVariable({}))); }},
      {"reprint",
       [](POSLinkManageApi& m) {
         ManageReprintRequest r;
         r.printLastReceipt = "1";
         r.receiptPrintFlag = ManageReceiptPrintFlag::CustomerOnly;
         return manageSent(QCoro::waitFor(m.reprint(r)));
       }},
      {"updateResourceFile",
       [](POSLinkManageApi& m) {
         ManageUpdateResourceFileRequest r;
         r.fileUrl = "https://files.example/resources/menu.png";
         r.fileType = ManageFileType::ResourceFile;
         return manageSent(QCoro::waitFor(m.updateResourceFile(r)));
       }},
      {"inputAccount", [](POSLinkManageApi& m) { return manageSent(QCoro::waitFor(m.inputAccount({}))); }},
      {"updatePaymentParameters",
       [](POSLinkManageApi& m) { return manageSent(QCoro::waitFor(m.updatePaymentParameters({}))); }},
      {"reboot", [](POSLinkManageApi& m) { return manageSent(QCoro::waitFor(m.reboot({}))); }},
      {"setVariable", [](POSLinkManageApi& m) { return manageSent(QCoro::waitFor(m.setVariable({}))); }},
  };
  return commands;
}

TEST_F(ManageChannelsE2E, EachCommandReachesItsMemberAndIsCarriedOut) {
  openTerminal();
  ASSERT_EQ(everyManageCommand().size(), 23u);
  for (const auto& [name, send] : everyManageCommand()) {
    const ManageSent s = send(manage);
    ASSERT_TRUE(s.code.ok()) << name;
    EXPECT_EQ(s.code.value(), "000000") << name;
    EXPECT_EQ(s.message, "OK") << name;
    ASSERT_FALSE(library.groupCalls().empty()) << name;
    EXPECT_EQ(library.groupCalls().back().member, name);
  }
}

TEST_F(ManageChannelsE2E, WithoutAHandshakeEveryCommandIsAnsweredWithTheNoTerminalText) {
  for (const auto& [name, send] : everyManageCommand()) {
    const ManageSent s = send(manage);
    ASSERT_TRUE(s.code.ok()) << name;
    EXPECT_EQ(s.message, "No terminal is open; shake hands first.") << name;
    EXPECT_TRUE(s.onlyMessage) << name;
  }
  EXPECT_TRUE(library.groupCalls().empty());
}

TEST_F(ManageChannelsE2E, WithoutTheProgramsHandlersEveryCommandFailsWithChannelError) {
  POSLinkManage::POSLinkManageApi::SetUpChannels(messenger, nullptr);
  for (const auto& [name, send] : everyManageCommand()) {
    const ManageSent s = send(manage);
    ASSERT_FALSE(s.code.ok()) << name;
    EXPECT_EQ(s.code.error().code, kChannelErrorCode) << name;
  }
}

TEST_F(ManageChannelsE2E, TheTerminalGivesItsIdentity) {
  openTerminal();
  const auto r = QCoro::waitFor(manage.init({}));
  ASSERT_TRUE(r.ok());
  const ManageInitResponse& id = r.value();
  EXPECT_EQ(id.sn, "SIM0001");
  EXPECT_EQ(id.modelName, "A920");
  EXPECT_EQ(id.touchscreen, ManageTouchscreenStatus::Use);
  EXPECT_EQ(id.appActivated, ManageAppActivated::Activated);
  EXPECT_EQ(id.protocolFlag, ManageProtocolFlag::Json);
  EXPECT_EQ(id.linesPerScreen, "16");
  ASSERT_TRUE(id.hardwareConfigurationBitmap);
  EXPECT_EQ(id.hardwareConfigurationBitmap->printer, true);
  EXPECT_EQ(id.hardwareConfigurationBitmap->laserScanner, false);
}

TEST_F(ManageChannelsE2E, VariablesAreKeptPerEdcTypeAndName) {
  openTerminal();
  ManageSetVariableRequest set;
  set.edcType = ManageEdcType::Credit;
  set.variableName1 = "tipMode";
  set.variableValue1 = "2";
  set.variableName2 = "header";
  set.variableValue2 = "Kestrio Diner";
  set.multiMerchant = ManageMultiMerchant(std::string("M7"), std::string("Patio"));
  const auto stored = QCoro::waitFor(manage.setVariable(set));
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored.value().responseCode, "000000");
  EXPECT_EQ(stored.value().multiMerchant, set.multiMerchant);

  ManageGetVariableRequest get;
  get.edcType = ManageEdcType::Credit;
  get.variableName1 = "header";
  get.variableName2 = "tipMode";
  get.variableName3 = "neverSet";
  const auto read = QCoro::waitFor(manage.getVariable(get));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value().variableValue1, "Kestrio Diner");
  EXPECT_EQ(read.value().variableValue2, "2");
  EXPECT_EQ(read.value().variableValue3, "");
  EXPECT_EQ(read.value().variableValue4, "");
  EXPECT_FALSE(read.value().multiMerchant.has_value());

  get.edcType = ManageEdcType::Debit;  // another EDC type keeps its own
  EXPECT_EQ(QCoro::waitFor(manage.getVariable(get)).value().variableValue1, "");
}

TEST_F(ManageChannelsE2E, SafParametersComeBackAsSet) {
  openTerminal();
  ManageSetSafParametersRequest set;
  set.safMode = ManageSafMode::OfflineTillBatch;
  set.maxNumber = "50";
  set.totalCeilingAmount = "100000";
  ManageCardAmount ceilings;
  ceilings.visa = "5000";
  ceilings.masterCard = "4000";
  ceilings.amex = "3000";
  ceilings.sinclair = "10";
  set.ceilingAmountPerCardType = ceilings;
  set.uploadMode = ManageSafUploadMode::SilentAutoUpload;
  set.autoUploadIntervalTime = "30";
  set.deleteSafConfirmation = ManageDeleteSafConfirmation::WithoutPrompt;
  set.safUploadIndicator = ManageSafUploadIndicator::All;
  set.offlineInformation =
      ManageOfflineInformationRequest(std::string("20261217080000"), std::string("20261218080000"), std::string("1"));
  ASSERT_EQ(QCoro::waitFor(manage.setSafParameters(set)).value().responseCode, "000000");

  const auto got = QCoro::waitFor(manage.getSafParameters({}));
  ASSERT_TRUE(got.ok());
  const ManageGetSafParametersResponse& saf = got.value();
  EXPECT_EQ(saf.safMode, ManageSafMode::OfflineTillBatch);
  EXPECT_EQ(saf.maxNumber, "50");
  EXPECT_EQ(saf.totalCeilingAmount, "100000");
  // Every card type in its place, those not set read back empty.
  ManageCardAmount expected = ceilings;
  for (auto* amount : {&expected.diners, &expected.discover, &expected.jcb, &expected.enRoute, &expected.visaFleet,
                       &expected.masterCardFleet, &expected.fleetOne, &expected.fleetwide, &expected.fuelman,
                       &expected.gascard, &expected.voyager, &expected.wrightExpress, &expected.extended,
                       &expected.interac, &expected.cup, &expected.maestro}) {
    *amount = "";
  }
  EXPECT_EQ(saf.ceilingAmountPerCardType, expected);
  EXPECT_FALSE(saf.haloPerCardType.has_value());
  EXPECT_EQ(saf.uploadMode, ManageSafUploadMode::SilentAutoUpload);
  EXPECT_EQ(saf.autoUploadIntervalTime, "30");
  EXPECT_EQ(saf.deleteSafConfirmation, ManageDeleteSafConfirmation::WithoutPrompt);
  EXPECT_EQ(saf.safUploadIndicator, ManageSafUploadIndicator::All);
  EXPECT_EQ(saf.offlineInformation, ManageOfflineInformationResponse(std::string("20261217080000"),
                                                                     std::string("20261218080000"), std::string("1")));
}

TEST_F(ManageChannelsE2E, ASignatureTakenIsTheDrawingRead) {
  openTerminal();
  EXPECT_EQ(QCoro::waitFor(manage.getSignature({})).value().signatureData, "");
  ASSERT_EQ(QCoro::waitFor(manage.doSignature({})).value().responseCode, "000000");
  EXPECT_EQ(QCoro::waitFor(manage.getSignature({})).value().signatureData, "10,20^30,40^0,65535^50,60~");
}

TEST_F(ManageChannelsE2E, TokensFilesAndImagesAreKeptOnTheTerminal) {
  openTerminal();
  const auto token = [&](ManageTokenCommand command, const char* value, const char* expiry = nullptr) {
    ManageTokenAdministrativeRequest r;
    r.tokenCommand = command;
    r.token = value;
    if (expiry) r.expiryDate = expiry;
    return QCoro::waitFor(manage.tokenAdministrative(r)).value();
  };
  const ManageTokenAdministrativeResponse copy = token(ManageTokenCommand::Duplicate, "SIMTOKEN0001");
  EXPECT_EQ(copy.responseCode, "000000");
  ASSERT_TRUE(copy.token);
  EXPECT_NE(copy.token, "SIMTOKEN0001");
  EXPECT_EQ(copy.maskedPan, "411111******1111");
  EXPECT_EQ(token(ManageTokenCommand::Update, copy.token->c_str(), "0130").expiryDate, "0130");
  EXPECT_EQ(token(ManageTokenCommand::Lookup, copy.token->c_str()).expiryDate, "0130");
  EXPECT_EQ(token(ManageTokenCommand::Lookup, "SIMTOKEN0001").expiryDate, "1228");
  EXPECT_EQ(token(ManageTokenCommand::Delete, copy.token->c_str()).responseCode, "000000");
  EXPECT_EQ(token(ManageTokenCommand::Lookup, copy.token->c_str()).responseCode, "100001");

  const auto check = [&](const char* name) {
    return QCoro::waitFor(manage.checkFile(ManageCheckFileRequest(std::string(name)))).value();
  };
  EXPECT_EQ(check("menu.png").responseCode, "100001");
  ManageUpdateResourceFileRequest update;
  update.fileUrl = "https://files.example/resources/menu.png";
  ASSERT_EQ(QCoro::waitFor(manage.updateResourceFile(update)).value().responseCode, "000000");
  const ManageCheckFileResponse menu = check("menu.png");
  EXPECT_EQ(menu.responseCode, "000000");
  ASSERT_TRUE(menu.checkSum);
  EXPECT_EQ(menu.checkSum->size(), 8u);
  EXPECT_NE(menu.checkSum, check("logo.bmp").checkSum);
  // A location names a file on the terminal only: a host path finds nothing.
  EXPECT_EQ(check("/etc/passwd").responseCode, "100001");

  const auto removeImage = [&](const char* name) {
    return QCoro::waitFor(manage.deleteImage(ManageDeleteImageRequest(std::string(name)))).value().responseCode;
  };
  EXPECT_EQ(removeImage("logo.bmp"), "000000");
  EXPECT_EQ(removeImage("logo.bmp"), "100001");
  EXPECT_EQ(removeImage(""), "100001");
}

std::mutex capturedMutex;
std::string captured;

void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
  std::lock_guard lock(capturedMutex);
  captured += message.toStdString() + "\n";
}

TEST_F(ManageChannelsE2E, ACardEntryLeavesNoCardNumberOrTrackDataInTheLog) {
  openTerminal();
  const QtMessageHandler previous = qInstallMessageHandler(&capture);
  const auto r = QCoro::waitFor(manage.inputAccount({}));
  ASSERT_TRUE(r.ok());
  // What a log line of the reply would show.
  const std::string dumped = r.value().dump();
  qInfo("%s", dumped.c_str());
  qInstallMessageHandler(previous);
  EXPECT_EQ(r.value().pan, "4111111111111111");
  EXPECT_EQ(r.value().entryMode, ManageEntryMode::Swipe);
  ASSERT_TRUE(r.value().track2Data);
  std::lock_guard lock(capturedMutex);
  EXPECT_NE(captured.find("ManageInputAccountResponse"), std::string::npos) << captured;
  for (const std::string& secret :
       {*r.value().pan, *r.value().track1Data, *r.value().track2Data, *r.value().ksn, std::string("=2812")}) {
    EXPECT_EQ(captured.find(secret), std::string::npos) << secret << " in " << captured;
  }
}

}  // namespace
}  // namespace kestrio::poslink
