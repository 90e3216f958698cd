// The simulated terminal's printer, camera, card slot, MIFARE card, payload and
// PIN pad, through the plugins.
#include <functional>
#include <string>
#include <vector>

#include "host/terminal_bridge/device/device_test_support.h"

namespace kestrio::host {
namespace {

using namespace POSLinkDevice;
using terminal::ComText;
using terminal::SimulatedDeviceScript;
using terminal::SimulatedPrintout;
using MemberScript = terminal::SimulatedTerminalLibrary::MemberScript;

// Every test gets a new fixture, and with it a new library, session and set of plugins, so card
// blocks and printouts do not carry over from one test to the next. SetUp finishes the handshake
// before the test body runs; the tests here can call the plugins at once.
class DeviceSimulation : public testing::DeviceGroupsFixture {
 public:
  void SetUp() override { openTerminal(); }
  // Builds one card request and waits for its reply through run(). A null `value` or `update`
  // leaves that field absent instead of sending an empty text; the NoUpdateBlock step depends on
  // this to ask for an increase that names no target block. The key type is fixed to A, so a step
  // can only vary the password.
  DeviceMifareCardResponse card(DeviceM1CommandType command, const char* block, const char* value = nullptr,
                                const char* update = nullptr, const char* password = "FFFFFFFFFFFF") {
    DeviceMifareCardRequest r;
    r.m1Command = command;
    r.blockNumber = block;
    r.password = password;
    r.passwordType = DevicePasswordType::AType;
    if (value) r.blockValue = value;
    if (update) r.updateBlockNumber = update;
    return run(device, &POSLinkPluginDevice::mifareCard, r);
  }
};

// The steps share one card and must run in this order, since later ones read what earlier ones
// stored. Block 5 gets 100; increasing it by 25 leaves 5 alone and stores 125 in block 6;
// decreasing block 6 by 130 into itself gives 125 - 130 = -5; the backup copies 100 from block 5
// to block 7.
TEST_F(DeviceSimulation, TheMifareCardKeepsItsBlocksAndChangesValueBlocks) {
  using C = DeviceM1CommandType;
  struct Step {
    const char* name;
    // The fixture comes in as a parameter, so the table can use lambdas without captures and still
    // reach card().
    std::function<DeviceMifareCardResponse(DeviceSimulation&)> run;
    const char* code;
    const char* blockValue;
  };
  const Step steps[] = {
      {"AnUnwrittenBlockHoldsZero", [](DeviceSimulation& t) { return t.card(C::Read, "4"); }, "000000", "0"},
      {"Write", [](DeviceSimulation& t) { return t.card(C::Write, "4", "1234ABCD"); }, "000000", "1234ABCD"},
      {"ReadBack", [](DeviceSimulation& t) { return t.card(C::Read, "4"); }, "000000", "1234ABCD"},
      {"WriteAValue", [](DeviceSimulation& t) { return t.card(C::Write, "5", "100"); }, "000000", "100"},
      {"Increase", [](DeviceSimulation& t) { return t.card(C::OperateWithIncreaseValue, "5", "25", "6"); }, "000000",
       "125"},
      {"SourceUnchanged", [](DeviceSimulation& t) { return t.card(C::Read, "5"); }, "000000", "100"},
      {"ResultAtTheUpdateBlock", [](DeviceSimulation& t) { return t.card(C::Read, "6"); }, "000000", "125"},
      {"Decrease", [](DeviceSimulation& t) { return t.card(C::OperateWithDecreaseValue, "6", "130", "6"); },
       "000000", "-5"},
      {"Backup", [](DeviceSimulation& t) { return t.card(C::OperateWithBackupValue, "5", nullptr, "7"); }, "000000",
       "100"},
      {"SerialNeedsNoKey",
       [](DeviceSimulation& t) { return t.card(C::ReadTheSerialNumber, "", nullptr, nullptr, "wrong"); }, "000000",
       "04A2B3C4"},
      {"WrongKey", [](DeviceSimulation& t) { return t.card(C::Write, "4", "0", nullptr, "000000000000"); },
       "100011", ""},
      {"BlockPastTheCard", [](DeviceSimulation& t) { return t.card(C::Read, "64"); }, "100012", ""},
      {"BlockNotANumber", [](DeviceSimulation& t) { return t.card(C::Read, "4a"); }, "100012", ""},
      {"NoUpdateBlock", [](DeviceSimulation& t) { return t.card(C::OperateWithIncreaseValue, "5", "1"); }, "100012",
       ""},
      {"NotAValueBlock", [](DeviceSimulation& t) { return t.card(C::OperateWithIncreaseValue, "4", "1", "8"); },
       "100013", ""},
      {"NegativeAmount", [](DeviceSimulation& t) { return t.card(C::OperateWithIncreaseValue, "5", "-1", "8"); },
       "100015", ""},
      {"NoCommand", [](DeviceSimulation& t) { return t.card(C::NotSet, "4"); }, "100014", ""},
  };
  // A mismatch does not stop the loop, so one bad step can make later ones fail too; the first
  // trace name reported is the one to look at.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const DeviceMifareCardResponse r = s.run(*this);
    EXPECT_EQ(r.responseCode, s.code);
    EXPECT_EQ(r.blockValue, s.blockValue);
  }
  // The failed commands wrote nothing.
  const std::map<int, ComText> expected{{4, u"1234ABCD"}, {5, u"100"}, {6, u"-5"}, {7, u"100"}};
  // The whole map is compared, so a stray write shows up as well: NotAValueBlock and
  // NegativeAmount name block 8 as their target, and it must not appear. Block 4 still holding
  // 1234ABCD shows that the write of "0" with the wrong key was dropped.
  EXPECT_EQ(library.cardBlocks(), expected);
}

TEST_F(DeviceSimulation, ACommandTheScriptFailsLeavesTheCardAndThePrinterAsTheyWere) {
  MemberScript failing;
  // Result code 3 reaches the caller as the message "Connect Error", which is what both calls
  // below expect.
  failing.resultCode = 3;
  library.setMemberScript("device", "mifareCard", failing);
  library.setMemberScript("device", "printer", failing);
  EXPECT_EQ(card(DeviceM1CommandType::Write, "4", "99").responseMessage, "Connect Error");
  EXPECT_EQ(run(device, &POSLinkPluginDevice::printer, DevicePrinterRequest("1", "lost")).responseMessage,
            "Connect Error");
  // Nothing was stored before the failing calls, so empty stores prove that neither "99" nor
  // "lost" got through.
  EXPECT_TRUE(library.cardBlocks().empty());
  EXPECT_TRUE(library.printed().empty());
}

TEST_F(DeviceSimulation, ThePrinterKeepsWhatItPrintedInOrder) {
  // run() returns only after the reply, so the second printout cannot overtake the first.
  run(device, &POSLinkPluginDevice::printer, DevicePrinterRequest("2", "Table 4\nThank you"));
  run(device, &POSLinkPluginDevice::printer, DevicePrinterRequest(std::nullopt, "Second"));
  // The absent first argument is recorded as an empty text, and the line break stays inside a
  // single printout.
  EXPECT_EQ(library.printed(),
            (std::vector<SimulatedPrintout>{{u"2", u"Table 4\nThank you"}, {u"", u"Second"}}));
}

TEST_F(DeviceSimulation, TheCameraCardSlotPayloadAndPinPadAnswerTheirScript) {
  // Unscripted: a fixed QR code, no card, the payload back, the fixed cipher text.
  EXPECT_EQ(run(device, &POSLinkPluginDevice::cameraScan, DeviceCameraScanRequest()),
            DeviceCameraScanResponse("000000", "OK", "KESTRIO-SIM-BARCODE", DeviceBarcodeType::QrCode));
  EXPECT_EQ(run(device, &POSLinkPluginDevice::cardInsertDetection, DeviceCardInsertDetectionRequest()),
            DeviceCardInsertDetectionResponse("000000", "OK", DeviceCardInsertStatus::NoCardInserted));
  EXPECT_EQ(run(payload, &POSLinkPayload::POSLinkPluginPayload::payload, POSLinkPayload::PayloadPayloadRequest("ping")),
            POSLinkPayload::PayloadPayloadResponse("000000", "OK", "ping"));
  POSLinkPed::PedCustomDataEncryptionRequest secret;
  secret.userData = "4111111111111111";
  EXPECT_EQ(run(ped, &POSLinkPed::POSLinkPluginPed::customDataEncryption, secret).encryptionResultData,
            "5A1F3C7E9B2D4F60");

  // The script replaces the default answers on the terminal that is already open. Its plain
  // numbers must come back as enumeration values: barcode type 3 as ThreeDimensionalBarcode and
  // insert status 2 as EmvCardInserted.
  SimulatedDeviceScript script;
  script.barcodeData = u"0123456789012";
  script.barcodeType = 3;
  script.cardInsertStatus = 2;
  script.payloadAnswer = u"pong";
  script.encryptionResultData = u"00FF";
  library.setDeviceScript(script);
  EXPECT_EQ(run(device, &POSLinkPluginDevice::cameraScan, DeviceCameraScanRequest()),
            DeviceCameraScanResponse("000000", "OK", "0123456789012", DeviceBarcodeType::ThreeDimensionalBarcode));
  EXPECT_EQ(run(device, &POSLinkPluginDevice::cardInsertDetection, DeviceCardInsertDetectionRequest()).cardInsertStatus,
            DeviceCardInsertStatus::EmvCardInserted);
  // The request still says "ping", so "pong" shows that a scripted answer takes precedence over
  // the echo.
  EXPECT_EQ(
      run(payload, &POSLinkPayload::POSLinkPluginPayload::payload, POSLinkPayload::PayloadPayloadRequest("ping")).payload,
      "pong");
  EXPECT_EQ(run(ped, &POSLinkPed::POSLinkPluginPed::customDataEncryption, secret).encryptionResultData, "00FF");
}

}  // namespace
}  // namespace kestrio::host
