// The Device, PED and Payload tables run as the terminal test console runs them:
// the stores' current tables, a command chosen on the menu, entries edited, the
// request built and sent through the group's client to the simulated terminal, and
// the reply filled into the current response table.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "app/poslink2/channels/device_groups_test_fixture.h"
#include "app/poslink2/field_tables/base_view_model.h"
#include "app/poslink2/field_tables/request_data_base.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "app/poslink2/field_tables/transaction_data.h"
#include "poslink/device_field_tables.h"
#include "poslink/payload_field_tables.h"
#include "poslink/ped_field_tables.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkDevice;

// Adds the console's request and response stores to the fixture. GoogleTest builds a new instance
// for each test, so every test has its own terminal, session and stores.
class DeviceTablesE2E : public testing::DeviceGroupsFixture {
 protected:
  // Finds the entry by its full id and overwrites its kValue. The assertion returns from this
  // helper only, so a mistyped id is reported with its text while the test body goes on with
  // nothing edited.
  static void set(Table& table, const std::string& kID, FieldValue value) {
    const EntryPtr entry = findEntry(table, kID);
    ASSERT_TRUE(entry) << kID;
    entry->set("kValue", std::move(value));
  }
  // What the response table shows, entry by entry: texts as they are, menus by
  // their value's name.
  static std::vector<std::string> shown(const Table& table) {
    // One text is pushed for every entry, whatever it holds, so an index in the result is the
    // entry's position in the table. A value that is neither text nor menu shows as its kind's
    // name instead of vanishing.
    std::vector<std::string> out;
    for (const EntryPtr& e : table) {
      const FieldValue& v = (*e)["kValue"];
      if (const auto* text = v.get<std::string>())
        out.push_back(*text);
      else if (const auto* menu = v.get<EnumValue>())
        out.push_back(menu->name());
      else
        out.push_back(v.isNull() ? "null" : v.kindName());
    }
    return out;
  }
  // The console's command menu: both current tables replaced by the command's.
  void choose(Command group, std::int32_t command) {
    // The command number is a position in the group's command list: the tests below pass 1 for the
    // camera scan, 2 for the printer and 3 for card insert detection.
    BaseViewModel pane;
    pane.command = group;
    pane.checkCmd(requests, responses, EnumValue{groupTables(group).commands, command}, nullptr);
  }
  template <typename Reply>
  static void fill(Table& table, const ChannelResult<Reply>& reply, std::function<void(Entry&)> (*step)(Reply)) {
    // Reply is deduced from the answer and from the parser alike, so pairing a command with the
    // parser of another response type does not compile. A failed channel call returns here, before
    // value() is read. The parser turns the reply into a function that fills the entries, and
    // nullopt stands for a fill without an error.
    ASSERT_TRUE(reply.ok());
    ASSERT_EQ(fillResponseTable(table, step(reply.value())), std::nullopt);
  }

  RequestDataBase requests;
  ResponseDataBase responses;
};

TEST_F(DeviceTablesE2E, AMifareBlockWrittenFromTheTableReadsBackIntoIt) {
  Table& request = requests.deviceData();
  // The store built the default command's table once.
  EXPECT_EQ(&requests.deviceData(), &request);
  EXPECT_EQ(requests.deviceData().front(), request.front());
  ASSERT_EQ(request.size(), 8u);
  const std::string at = "Device_Request_MifareCardRequest-";
  set(request, at + "m1Command", enumValueOf(DeviceM1CommandType::Write));
  set(request, at + "blockNumber", "4");
  set(request, at + "password", "FFFFFFFFFFFF");
  set(request, at + "passwordType", enumValueOf(DevicePasswordType::AType));
  set(request, at + "blockValue", "0A0B0C0D");
  set(request, at + "timeout", "300");
  fill(responses.deviceData(), QCoro::waitFor(device.mifareCard(DeviceReqData::formMifareCardRequest(request))),
       &DeviceRspData::parseRspDeviceMifareCardResponse);
  EXPECT_EQ(shown(responses.deviceData()), (std::vector<std::string>{"000000", "OK", "0A0B0C0D"}));

  set(request, at + "m1Command", enumValueOf(DeviceM1CommandType::Read));
  set(request, at + "blockValue", "");
  // Only the command and the block value were edited since the write. The block number, key and
  // key type are still those of the first request, because the store keeps handing out this one
  // table.
  EXPECT_EQ(&requests.deviceData(), &request);
  fill(responses.deviceData(),
       QCoro::waitFor(device.mifareCard(DeviceReqData::formMifareCardRequest(requests.deviceData()))),
       &DeviceRspData::parseRspDeviceMifareCardResponse);
  EXPECT_EQ(shown(responses.deviceData()), (std::vector<std::string>{"000000", "OK", "0A0B0C0D"}));

  // A wrong key: the terminal's refusal replaces the block value read before.
  set(request, at + "password", "000000000000");
  fill(responses.deviceData(), QCoro::waitFor(device.mifareCard(DeviceReqData::formMifareCardRequest(request))),
       &DeviceRspData::parseRspDeviceMifareCardResponse);
  // The fill above still expects ok(): a refusal by the terminal travels as an ordinary reply with
  // another response code, not as a channel failure. Position 0 is the response code and position
  // 2 the block value.
  EXPECT_NE(shown(responses.deviceData())[0], "000000");
  EXPECT_NE(shown(responses.deviceData())[2], "0A0B0C0D");
}

TEST_F(DeviceTablesE2E, TheOtherDeviceCommandsRunFromTheTablesTheMenuChooses) {
  // Each choice has to precede its edits. The ids carry the request's name, so a PrinterRequest id
  // is not found while the camera scan's table is current.
  choose(Command::DEVICE, 1);
  set(requests.deviceData(), "Device_Request_CameraScanRequest-reader", enumValueOf(DeviceReaderType::RearCamera));
  set(requests.deviceData(), "Device_Request_CameraScanRequest-timeout", "50");
  fill(responses.deviceData(),
       QCoro::waitFor(device.cameraScan(DeviceReqData::formCameraScanRequest(requests.deviceData()))),
       &DeviceRspData::parseRspDeviceCameraScanResponse);
  EXPECT_EQ(shown(responses.deviceData()), (std::vector<std::string>{"000000", "OK", "KESTRIO-SIM-BARCODE", "QrCode"}));

  choose(Command::DEVICE, 2);
  set(requests.deviceData(), "Device_Request_PrinterRequest-printCopy", "2");
  set(requests.deviceData(), "Device_Request_PrinterRequest-printData", "Table 7\nPaid");
  fill(responses.deviceData(), QCoro::waitFor(device.printer(DeviceReqData::formPrinterRequest(requests.deviceData()))),
       &DeviceRspData::parseRspDevicePrinterResponse);
  EXPECT_EQ(shown(responses.deviceData()), (std::vector<std::string>{"000000", "OK"}));
  // The count must hold before front() is called. It also shows that two copies are one print job
  // carrying printCopy 2, not two jobs.
  ASSERT_EQ(library.printed().size(), 1u);
  EXPECT_EQ(library.printed().front().printCopy, u"2");
  EXPECT_EQ(library.printed().front().printData, u"Table 7\nPaid");

  choose(Command::DEVICE, 3);
  // This command's table is a single menu entry, so there is no field to edit and the request is
  // built from the untouched table.
  ASSERT_EQ(requests.deviceData().size(), 1u);
  EXPECT_EQ(*requests.deviceData().front()->type(), DataItemType::Menu);
  fill(responses.deviceData(),
       QCoro::waitFor(device.cardInsertDetection(DeviceReqData::formCardInsertDetectionRequest(requests.deviceData()))),
       &DeviceRspData::parseRspDeviceCardInsertDetectionResponse);
  EXPECT_EQ(shown(responses.deviceData()), (std::vector<std::string>{"000000", "OK", "NoCardInserted"}));
}

// No command is chosen here, so this covers the tables the PED and Payload stores give on their
// first read.
TEST_F(DeviceTablesE2E, ThePinPadAndPayloadRunFromTheirFirstTables) {
  Table& encryption = requests.pedData();
  const std::string at = "Ped_Request_CustomDataEncryptionRequest-";
  set(encryption, at + "dataEncryptionType", enumValueOf(POSLinkPed::PedCustomDataEncryptionType::DesOrTdes));
  set(encryption, at + "workMode", enumValueOf(POSLinkPed::PedCustomDataWorkMode::DesOrTdesEcb));
  set(encryption, at + "keyIndex", "1");
  set(encryption, at + "userData", "00112233");
  fill(responses.pedData(),
       QCoro::waitFor(ped.customDataEncryption(PedReqData::formCustomDataEncryptionRequest(encryption))),
       &PedRspData::parseRspPedCustomDataEncryptionResponse);
  EXPECT_EQ(shown(responses.pedData()), (std::vector<std::string>{"000000", "OK", "5A1F3C7E9B2D4F60"}));

  set(requests.payloadData(), "Payload_Request_PayloadRequest-payload", "{\"order\":12}");
  fill(responses.payloadData(),
       QCoro::waitFor(payload.payload(PayloadReqData::formPayloadRequest(requests.payloadData()))),
       &PayloadRspData::parseRspPayloadPayloadResponse);
  EXPECT_EQ(shown(responses.payloadData()), (std::vector<std::string>{"000000", "OK", "{\"order\":12}"}));
}

}  // namespace
}  // namespace kestrio::poslink
