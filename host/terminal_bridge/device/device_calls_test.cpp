// The Device, Payload and PED groups on the terminal call runner: what their
// builders put on the library's requests, the one answer of every call and its
// failure forms, and the Device group reached through its command objects.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/terminal_bridge/device/device_test_support.h"

namespace kestrio::host {
namespace {

using namespace POSLinkDevice;
using POSLinkPayload::PayloadPayloadRequest;
using POSLinkPayload::PayloadPayloadResponse;
using POSLinkPayload::POSLinkPluginPayload;
using POSLinkPed::PedCustomDataEncryptionRequest;
using POSLinkPed::PedCustomDataEncryptionResponse;
using POSLinkPed::POSLinkPluginPed;
using terminal::ComText;
using terminal::PropertyValue;
using terminal::SimulatedTerminalLibrary;
using MemberScript = SimulatedTerminalLibrary::MemberScript;
using testing::DeviceGroupsFixture;

// What came back from one call: whether only `responseMessage` is set, and it.
struct Answer {
  bool onlyMessage;
  std::optional<std::string> message;
};

// One operation of the three groups, run with an empty request.
struct Operation {
  const char* accessor;
  const char* member;
  const char* progId;  // of its library request; nullptr without one
  std::function<Answer(DeviceGroupsFixture&)> run;
};

// Packs one plugin method into an Operation of a single type, so that methods with different
// request and response classes fit in one table. The plugin is given as a pointer to a fixture
// member, not as an object, because the table outlives each test's fixture and has to be applied
// to the current one.
template <typename Plugin, typename Request, typename Response>
Operation operation(const char* accessor, const char* member, const char* progId, Plugin DeviceGroupsFixture::*plugin,
                    void (Plugin::*call)(const Request&, std::function<void(ErrorOr<Response>)>)) {
  return {accessor, member, progId, [plugin, call](DeviceGroupsFixture& f) {
            const Response reply = f.run(f.*plugin, call, Request());
            // A fresh response that takes over only the message equals the reply exactly when
            // every other field of the reply is unset. A field added to a response class is
            // covered as soon as its equality operator compares it.
            Response onlyMessage;
            onlyMessage.responseMessage = reply.responseMessage;
            return Answer{reply == onlyMessage, reply.responseMessage};
          }};
}

const std::vector<Operation>& operations() {
  // Built once and shared by the tests. The accessor and member texts are the keys under which the
  // simulation stores scripts and records calls, so they have to match its names;
  // cardInsertDetection has no progId because it makes no library request.
  static const std::vector<Operation> ops = {
      operation("device", "mifareCard", "POSLinkAdmin.Device.MifareCardRequest", &DeviceGroupsFixture::device,
                &POSLinkPluginDevice::mifareCard),
      operation("device", "cameraScan", "POSLinkAdmin.Device.CameraScanRequest", &DeviceGroupsFixture::device,
                &POSLinkPluginDevice::cameraScan),
      operation("device", "printer", "POSLinkAdmin.Device.PrinterRequest", &DeviceGroupsFixture::device,
                &POSLinkPluginDevice::printer),
      operation("device", "cardInsertDetection", nullptr, &DeviceGroupsFixture::device,
                &POSLinkPluginDevice::cardInsertDetection),
      operation("payload", "payload", "POSLinkAdmin.Payload.PayloadRequest", &DeviceGroupsFixture::payload,
                &POSLinkPluginPayload::payload),
      operation("ped", "customDataEncryption", "POSLinkAdmin.Ped.CustomDataEncryptionRequest",
                &DeviceGroupsFixture::ped, &POSLinkPluginPed::customDataEncryption),
  };
  return ops;
}

class DeviceGroupCalls : public DeviceGroupsFixture {};

TEST_F(DeviceGroupCalls, EveryOperationAnswersACallTheLibraryDidNotCarryOutWithTheMessageAlone) {
  struct Case {
    // The table crosses nine cases with six operations. Each case says whether a terminal is
    // opened, how the simulation is set up for the operation and which message has to come back.
    const char* name;
    bool handshake;
    std::function<void(SimulatedTerminalLibrary&, const Operation&)> script;
    std::function<std::string(const Operation&)> message;
  };
  // Starts from a default script and changes just what `fill` touches, so a case differs from a
  // successful call in one respect. The script is made when the case runs, since the accessor and
  // member are known only then.
  const auto scripted = [](std::function<void(MemberScript&)> fill) {
    return [fill](SimulatedTerminalLibrary& l, const Operation& op) {
      MemberScript s;
      fill(s);
      l.setMemberScript(op.accessor, op.member, s);
    };
  };
  // With code(3), for example, the simulation's result carries 3, the runner leaves the outcome's
  // response unset because the code is not 0, and the message is then the text of code 3, "Connect
  // Error".
  const auto code = [&](std::int32_t c) { return scripted([c](MemberScript& s) { s.resultCode = c; }); };
  const auto text = [](const char* t) { return [t](const Operation&) { return std::string(t); }; };
  const Case cases[] = {
      // The simulation's response comes with the code too, and is dropped.
      {"ConnectErrorBesideAResponse", true, code(3), text("Connect Error")},
      {"ReceiveDataTimeout", true, code(2), text("Receive Data Timeout")},
      {"UnlistedCode", true, code(42), text("")},
      {"AnotherUnlistedCode", true, code(12), text("")},
      {"UnknownError", true, code(-1), text("Unknown Error")},
      {"OkWithoutResponse", true, scripted([](MemberScript& s) { s.noResponse = true; }), text("OK")},
      {"NoExecutionResult", true, scripted([](MemberScript& s) { s.noResult = true; }), text("Unknown Error")},
      {"NoGroupObject", true,
       [](SimulatedTerminalLibrary& l, const Operation& op) { l.setHasGroup(op.accessor, false); },
       text("Unknown Error")},
      {"NoHandshake", false, [](SimulatedTerminalLibrary&, const Operation&) {},
       text("No terminal is open; shake hands first.")},
  };
  for (const Case& c : cases) {
    for (const Operation& op : operations()) {
      SCOPED_TRACE(std::string(c.name) + " " + op.member);
      // All combinations share one fixture, so each starts by undoing the last one. Without this,
      // the NoGroupObject case run for mifareCard would leave the "device" group missing for
      // whatever runs next on it. The terminal is dropped even when a new one is opened, so that
      // NoHandshake really starts without one.
      session.clearTerminal();
      if (c.handshake) openTerminal();
      library.setMemberScript(op.accessor, op.member, std::nullopt);
      library.setHasGroup(op.accessor, true);
      c.script(library, op);
      // The record of calls grows over the whole test, so the check below compares it with its
      // size before this operation instead of expecting it to be empty.
      const std::size_t callsBefore = library.groupCalls().size();
      const Answer answer = op.run(*this);
      EXPECT_TRUE(answer.onlyMessage);
      EXPECT_EQ(answer.message, c.message(op));
      // Without a terminal the runner answers before any group member is called.
      if (!c.handshake) EXPECT_EQ(library.groupCalls().size(), callsBefore);
    }
  }
}

TEST_F(DeviceGroupCalls, ARequestClassTheLibraryCannotMakeIsNamedInTheAnswer) {
  openTerminal();
  for (const Operation& op : operations()) {
    // An operation without a library request has no class that could fail to be created.
    if (op.progId == nullptr) continue;
    SCOPED_TRACE(op.member);
    // The request builder throws for this class, and the runner turns the exception's text into
    // the message of an ordinary response, so the caller sees a reply and not a channel error.
    library.setCreatable(op.progId, false);
    const Answer answer = op.run(*this);
    // Restored at once, so each round has a single class missing.
    library.setCreatable(op.progId, true);
    EXPECT_TRUE(answer.onlyMessage);
    EXPECT_EQ(answer.message, "The terminal library could not create " + std::string(op.progId) + ".");
  }
  // The request is built ahead of the member call, so a failed build must leave no call recorded
  // for any operation.
  EXPECT_TRUE(library.groupCalls().empty());
}

TEST_F(DeviceGroupCalls, BuildersPutEveryPropertyInFieldOrderWithAbsentTextsEmpty) {
  openTerminal();
  const auto text = [](const char16_t* t) { return PropertyValue(ComText(t)); };
  const auto code = [](std::int32_t c) { return PropertyValue(c); };
  struct Case {
    const char* name;
    std::function<void(DeviceGroupsFixture&)> run;
    // The values expected on the library's request, in the order they are put: enumerations as
    // 32-bit codes and the rest as texts.
    std::vector<PropertyValue> puts;
  };
  const Case cases[] = {
      {"PrinterWithoutCopies",
       [](DeviceGroupsFixture& f) {
         // The copies field is left unset and still has its put: the builder writes an empty text
         // in first place and does not skip it, so the data to print stays second.
         DevicePrinterRequest r;
         r.printData = "Thank you";
         f.run(f.device, &POSLinkPluginDevice::printer, r);
       },
       {text(u""), text(u"Thank you")}},
      {"MifareCardWithItsTwoEnumerations",
       [](DeviceGroupsFixture& f) {
         // Seven puts come from three set fields: Write gives code 2 in first place, the block
         // number "4" follows, an unset text fills the third place, BType gives code 2 in fourth,
         // and three more unset texts close the list.
         DeviceMifareCardRequest r;
         r.m1Command = DeviceM1CommandType::Write;
         r.blockNumber = "4";
         r.passwordType = DevicePasswordType::BType;
         f.run(f.device, &POSLinkPluginDevice::mifareCard, r);
       },
       {code(2), text(u"4"), text(u""), code(2), text(u""), text(u""), text(u"")}},
      {"CameraScan",
       [](DeviceGroupsFixture& f) {
         // FrontCamera is put as code 2, ahead of the text "30".
         f.run(f.device, &POSLinkPluginDevice::cameraScan, DeviceCameraScanRequest(DeviceReaderType::FrontCamera, "30"));
       },
       {code(2), text(u"30")}},
      {"PayloadWithoutPayload",
       [](DeviceGroupsFixture& f) { f.run(f.payload, &POSLinkPluginPayload::payload, PayloadPayloadRequest()); },
       {text(u"")}},
      {"PedWithThreeAbsentTexts",
       [](DeviceGroupsFixture& f) {
         // DesOrTdes becomes code 1 and DesOrTdesCbc code 2; the three texts left unset follow
         // them.
         PedCustomDataEncryptionRequest r;
         r.dataEncryptionType = POSLinkPed::PedCustomDataEncryptionType::DesOrTdes;
         r.workMode = POSLinkPed::PedCustomDataWorkMode::DesOrTdesCbc;
         f.run(f.ped, &POSLinkPluginPed::customDataEncryption, r);
       },
       {code(1), code(2), text(u""), text(u""), text(u"")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.run(*this);
    EXPECT_EQ(putsOfLastCall(), c.puts);
    const auto calls = library.groupCalls();
    ASSERT_FALSE(calls.empty());
    ASSERT_TRUE(calls.back().request);
    // Equal values alone would not show two neighbouring empty texts put in the wrong order, as in
    // the last three of the MIFARE card's request. The recorded places settle it: they have to run
    // from 1 to the number of puts, so 1 to 7 for that card and 1 to 2 for the camera.
    std::vector<int> places;
    for (const auto& put : calls.back().request->puts()) places.push_back(put.place);
    std::vector<int> inOrder;
    for (std::size_t i = 1; i <= c.puts.size(); ++i) inOrder.push_back(static_cast<int>(i));
    EXPECT_EQ(places, inOrder);
  }
}

TEST_F(DeviceGroupCalls, CardInsertDetectionRunsWithoutARequestWhateverItsClassIdHolds) {
  openTerminal();
  // An empty id, one that looks like a real class name and a bare number must all lead to the same
  // call with a null request; the id is never used to create a library object.
  for (const char* classId : {"", "POSLinkAdmin.Device.CardInsertDetectionRequest", "7"}) {
    SCOPED_TRACE(classId);
    const DeviceCardInsertDetectionResponse r =
        run(device, &POSLinkPluginDevice::cardInsertDetection, DeviceCardInsertDetectionRequest(classId));
    EXPECT_EQ(r, DeviceCardInsertDetectionResponse("000000", "OK", DeviceCardInsertStatus::NoCardInserted));
    const auto calls = library.groupCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().member, "cardInsertDetection");
    EXPECT_EQ(calls.back().request, nullptr);
  }
}

TEST_F(DeviceGroupCalls, ResponsesAreReadWhole) {
  openTerminal();
  // A successful scan with an empty barcode keeps it present, and the type's code as it came.
  MemberScript scan;
  // Only the two barcode properties are scripted; the "000000" and "OK" expected below are what
  // the simulation gives by itself.
  scan.properties = {{"barcodeData", ComText()}, {"barcodeType", std::int32_t{2}}};
  library.setMemberScript("device", "cameraScan", scan);
  EXPECT_EQ(run(device, &POSLinkPluginDevice::cameraScan, DeviceCameraScanRequest()),
            DeviceCameraScanResponse("000000", "OK", "", DeviceBarcodeType::TwoDimensionalBarcode));
  // Each of the four properties is read once, in the order of its place.
  EXPECT_EQ(library.groupCalls().back().response->gets(), (std::vector<int>{1, 2, 3, 4}));
  // The PED's response with code 0 comes back as the library gave it.
  MemberScript encrypted;
  // The script leaves the execution result's code at success and changes only the response's own
  // code. The runner decides on the first of these alone, so a response that itself reports
  // "000100" is handed on whole and not replaced by a failure response.
  encrypted.properties = {{"responseCode", ComText(u"000100")},
                          {"responseMessage", ComText(u"KEY MISSING")},
                          {"encryptionResultData", ComText(u"")}};
  library.setMemberScript("ped", "customDataEncryption", encrypted);
  EXPECT_EQ(run(ped, &POSLinkPluginPed::customDataEncryption, PedCustomDataEncryptionRequest()),
            PedCustomDataEncryptionResponse("000100", "KEY MISSING", ""));
}

TEST_F(DeviceGroupCalls, TheDeviceGroupRunsItsCommandsOnlyThroughCommandObjects) {
  openTerminal();
  const auto group = session.currentTerminal()->group("device");
  ASSERT_NE(group, nullptr);
  // Calling a slot on the group object directly is refused in this group; a member is reached by
  // asking the same object for its command interface and running the command found there.
  EXPECT_THROW(group->call(0, nullptr), std::logic_error);
  const auto commands = terminal::queryInterface<terminal::CommandGroupObject>(group);
  ASSERT_NE(commands, nullptr);
  // The group has four commands in slots 0 to 3, so 4 is the first slot past the end and gives
  // null.
  EXPECT_EQ(commands->command(4), nullptr);
  // The library's order: printer, cameraScan, cardInsertDetection, mifareCard.
  const auto detection = commands->command(2);
  ASSERT_NE(detection, nullptr);
  detection->run(nullptr);
  // Exactly one call is recorded, which also shows that the refused direct call above left no
  // trace.
  ASSERT_EQ(library.groupCalls().size(), 1u);
  EXPECT_EQ(library.groupCalls().back().member, "cardInsertDetection");
  // The plugin's calls go the same way, each to its own member.
  run(device, &POSLinkPluginDevice::printer, DevicePrinterRequest());
  EXPECT_EQ(library.groupCalls().back().member, "printer");
}

TEST_F(DeviceGroupCalls, TwoScansBackToBackEachGetTheirOwnAnswer) {
  openTerminal();
  // Holding the answers keeps the first scan unfinished while the second is started, which is the
  // situation this test needs.
  library.holdAnswers();
  auto front = std::make_shared<testing::Replies<DeviceCameraScanResponse>>();
  auto rear = std::make_shared<testing::Replies<DeviceCameraScanResponse>>();
  device.cameraScan(DeviceCameraScanRequest(DeviceReaderType::FrontCamera, "10"), front->callback());
  device.cameraScan(DeviceCameraScanRequest(DeviceReaderType::RearCamera, "20"), rear->callback());
  // Both wait in the terminal at once: neither waits for the other.
  ASSERT_TRUE(library.waitForHeldCalls(2));
  library.releaseAnswers();
  // Each scan has its own collector, so an answer delivered to the wrong callback would leave one
  // of them short.
  for (const auto& replies : {front, rear}) {
    const auto got = replies->waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got.front().value().barcodeType, DeviceBarcodeType::QrCode);
  }
  // The two workers reach the library in no fixed order, so the reader codes are looked up rather
  // than compared by position. The reader is the first put of a scan's request: 2 for the front
  // camera and 1 for the rear one.
  std::vector<PropertyValue> readers;
  for (const auto& call : library.groupCalls()) readers.push_back(call.request->puts().front().value);
  EXPECT_EQ(readers.size(), 2u);
  EXPECT_NE(std::find(readers.begin(), readers.end(), PropertyValue(std::int32_t{1})), readers.end());
  EXPECT_NE(std::find(readers.begin(), readers.end(), PropertyValue(std::int32_t{2})), readers.end());
}

}  // namespace
}  // namespace kestrio::host
