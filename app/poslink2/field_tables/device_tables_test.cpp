// The Device, PED and Payload tables: their rows, the dispatch of the five groups
// that share their conventions, the requests built from them and the replies
// filled into them.
#include <gtest/gtest.h>

#include "app/poslink2/field_tables/request_data_base.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "app/poslink2/field_tables/table_test_support.h"
#include "app/poslink2/field_tables/transaction_data.h"
#include "poslink/device_field_tables.h"
#include "poslink/fixture_field_tables.h"
#include "poslink/manage_field_tables.h"
#include "poslink/payload_field_tables.h"
#include "poslink/ped_field_tables.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkDevice;
using POSLinkPayload::PayloadPayloadRequest;
using POSLinkPayload::PayloadPayloadResponse;
using POSLinkPed::PedCustomDataEncryptionRequest;
using POSLinkPed::PedCustomDataEncryptionResponse;
using POSLinkPed::PedCustomDataEncryptionType;
using POSLinkPed::PedCustomDataWorkMode;
using Leaves = std::map<std::string, int>;

// One entry as the console sees it: kind, path, level, input, value, options, and
// "hidden" when not shown.
std::string row(const Entry& e) {
  const std::string kID = e.kID();
  // The kID splits at its first dash, so "Payload_Request_PayloadRequest-payload" shows as
  // "payload". A kID without a dash is kept whole rather than cut.
  const auto dash = kID.find('-');
  // type() returns a pointer that is null when "type" holds no entry kind, and it is dereferenced
  // here at once, so row() may be given only entries that carry a kind.
  std::string out = std::string(dataItemTypeName(*e.type())) + " " +
                    (dash == std::string::npos ? kID : kID.substr(dash + 1)) + " " + std::to_string(e.level());
  // Only the number 1 prints "digits"; another number prints "text". An entry with no number under
  // the key prints neither word, which is how the response cells appear in the expected rows.
  if (const auto* attribute = e["kTextAttribute"].get<std::int64_t>()) out += *attribute == 1 ? " digits" : " text";
  if (const auto* unit = e["kUnit"].get<std::string>(); unit != nullptr && !unit->empty()) out += " " + *unit;
  out += " =" + describe(e["kValue"]);
  // An entry whose "data" is not a list gets no brackets at all, while an empty list would print
  // "[]". The options must themselves be entries with an enumeration value under "data", because
  // both pointers are dereferenced without a test.
  if (const auto* options = e["data"].get<FieldList>()) {
    out += " [";
    for (std::size_t i = 0; i < options->size(); ++i)
      out += (i ? "|" : "") + std::string((**(*options)[i].get<EntryPtr>())["data"].get<EnumValue>()->name());
    out += "]";
  }
  // A missing key reads as the null value, which differs from true, so an entry that never had
  // "kShow" set is reported as hidden too.
  if (e["kShow"] != FieldValue(true)) out += " hidden";
  return out;
}

// Table order is kept, so comparing the result with an expected vector also pins the position of
// the rows. The entries must not be null.
std::vector<std::string> rowsOf(const Table& table) {
  std::vector<std::string> out;
  for (const EntryPtr& e : table) out.push_back(row(*e));
  return out;
}

// The four device request tables all begin with this row, and the value is MifareCardRequest even
// in the camera, printer and card-insert tables: building a command's table does not move the menu
// to that command.
constexpr const char* kDeviceMenu =
    "Menu DeviceCommand 1 =DeviceCommand.MifareCardRequest "
    "[MifareCardRequest|CameraScanRequest|PrinterRequest|CardInsertDetectionRequest]";
// Response cells start with a single space, whereas request cells start with an empty text. A fill
// that skipped a cell would therefore leave a visible " " behind instead of null.
constexpr const char* kCode = "CellInput responseCode 1 =\" \"";
constexpr const char* kMessage = "CellInput responseMessage 1 =\" \"";

// The table is held as a function pointer, so it is built inside the loop, just before it is
// compared with its rows.
struct WholeTable {
  const char* name;
  Table (*build)();
  std::vector<std::string> rows;
};

TEST(DeviceTables, EveryTableRowByRow) {
  const WholeTable cases[] = {
      {"PedRequest",
       &PedReqData::customDataEncryptionData,
       {"Menu PedCommand 1 =PedCommand.CustomDataEncryptionRequest [CustomDataEncryptionRequest]",
        "Menu dataEncryptionType 1 =PedCustomDataEncryptionType.NotSet [NotSet|DesOrTdes]",
        "Menu workMode 1 =PedCustomDataWorkMode.NotSet [NotSet|DesOrTdesEcb|DesOrTdesCbc]",
        "CellInput keyIndex 1 digits =\"\"", "CellInput userData 1 text =\"\"", "CellInput initVector 1 text =\"\""}},
      {"PedResponse",
       &PedRspData::customDataEncryptionData,
       {kCode, kMessage, "CellInput encryptionResultData 1 =\" \""}},
      {"PayloadRequest",
       &PayloadReqData::payloadData,
       {"Menu PayloadCommand 1 =PayloadCommand.PayloadRequest [PayloadRequest]", "CellInput payload 1 text =\"\""}},
      {"PayloadResponse", &PayloadRspData::payloadData, {kCode, kMessage, "CellInput payload 1 =\" \""}},
      {"MifareRequest",
       &DeviceReqData::mifareCardData,
       {kDeviceMenu,
        "Menu m1Command 1 =DeviceM1CommandType.NotSet [NotSet|Read|Write|OperateWithIncreaseValue|"
        "OperateWithDecreaseValue|OperateWithBackupValue|ReadTheSerialNumber]",
        "CellInput blockNumber 1 digits =\"\"", "CellInput password 1 text =\"\"",
        "Menu passwordType 1 =DevicePasswordType.NotSet [NotSet|AType|BType]", "CellInput blockValue 1 text =\"\"",
        "CellInput updateBlockNumber 1 digits =\"\"", "CellInput timeout 1 digits 0.1s =\"\""}},
      {"MifareResponse", &DeviceRspData::mifareCardData, {kCode, kMessage, "CellInput blockValue 1 =\" \""}},
      {"CameraRequest",
       &DeviceReqData::cameraScanData,
       {kDeviceMenu, "Menu reader 1 =DeviceReaderType.NotSet [NotSet|RearCamera|FrontCamera]",
        "CellInput timeout 1 digits 0.1s =\"\""}},
      {"CameraResponse",
       &DeviceRspData::cameraScanData,
       {kCode, kMessage, "CellInput barcodeData 1 =\" \"",
        "Menu barcodeType 1 =DeviceBarcodeType.NotSet "
        "[NotSet|QrCode|TwoDimensionalBarcode|ThreeDimensionalBarcode]"}},
      {"PrinterRequest",
       &DeviceReqData::printerData,
       {kDeviceMenu, "CellInput printCopy 1 digits =\"\"", "CellInput printData 1 text =\"\""}},
      {"PrinterResponse", &DeviceRspData::printerData, {kCode, kMessage}},
      {"CardInsertRequest", &DeviceReqData::cardInsertDetectionData, {kDeviceMenu}},
      {"CardInsertResponse",
       &DeviceRspData::cardInsertDetectionData,
       {kCode, kMessage,
        "Menu cardInsertStatus 1 =DeviceCardInsertStatus.NotSet "
        "[NotSet|NoCardInserted|EmvCardInserted|CardInserted]"}},
  };
  // The whole vectors are compared, so a missing, extra, renamed or reordered row fails the case,
  // as does a changed default value or option list.
  for (const WholeTable& c : cases) EXPECT_EQ(rowsOf(c.build()), c.rows) << c.name;

  // The payload's two entries are told apart by their kIDs.
  EXPECT_EQ(PayloadReqData::payloadData()[1]->kID(), "Payload_Request_PayloadRequest-payload");
  EXPECT_EQ(PayloadRspData::payloadData()[2]->kID(), "Payload_Response_PayloadResponse-payload");
  // Both kIDs end in "payload", so a lookup that compared only the part after the dash would
  // return "p" here. Null shows that the request's prefix is enough to miss.
  EXPECT_TRUE(PayloadRspData::_parsePayloadPayloadResponse("Payload_Request_PayloadRequest-payload",
                                                           PayloadPayloadResponse("0", "OK", "p"))
                  .value.isNull());
}

// ---- dispatch

TEST(DeviceTables, TheFiveGroupsDispatchOnTheSecondPartAlone) {
  // Counts the groups that pass the filter below. Without the check after the loop, a dispatch
  // list that had lost a group would pass unnoticed.
  int groups = 0;
  for (const GroupDispatch& g : everyGroupDispatch()) {
    const GroupTables& tables = groupTables(g.group);
    // Eight groups less these three leaves Manage, Device, Form, Payload and Ped.
    if (g.group == Command::TRANSACTION || g.group == Command::BATCH || g.group == Command::REPORT) continue;
    ++groups;
    SCOPED_TRACE(tables.group);
    const std::string name = tables.commands->name;
    // None of these texts has a dot, so there is no second part to dispatch on and the answer is
    // nullopt, even where the text is the exact name of a command, such as "PayloadRequest" for
    // the Payload group.
    for (const char* text : {"", "CustomDataEncryptionRequest", "PayloadRequest"}) {
      EXPECT_FALSE(g.request(text).has_value()) << text;
      EXPECT_FALSE(g.response(text).has_value()) << text;
    }
    // A second part no command of the group has.
    const std::string other = g.group == Command::PED ? "PayloadRequest" : "CustomDataEncryptionRequest";
    // For the Ped group these are "PedCommand.", "PedCommand.PayloadRequest" and
    // "PedCommand.NoSuchRequest.PayloadRequest". A second part exists in all three, if only an
    // empty one, so the answer is a present but empty table, which callers can tell from the
    // nullopt above.
    for (const std::string& text : {name + ".", name + "." + other, name + ".NoSuchRequest." + other}) {
      ASSERT_TRUE(g.request(text).has_value()) << text;
      EXPECT_TRUE(g.request(text)->empty()) << text;
      EXPECT_TRUE(g.response(text)->empty()) << text;
    }
    // Every command of the group: its own tables, whatever the first and third parts.
    for (const CommandTables& c : tables.entries) {
      // For the camera command this gives "Anything.CameraScanRequest.more": the first part need
      // not name the group's command enumeration, and whatever follows the second dot is ignored.
      const std::string text = "Anything." + std::string(c.command) + ".more";
      const std::optional<Table> request = g.request(text);
      const std::optional<Table> response = g.response(text);
      // Both results are dereferenced below, so a missing one has to end the test here.
      ASSERT_TRUE(request && response) << text;
      // The described texts are compared instead of the tables, because entries compare by
      // identity and two separately built tables would differ even with equal content.
      EXPECT_EQ(describe(*request), describe(buildTable(tables, c.requestTable))) << text;
      EXPECT_EQ(describe(*response), describe(buildTable(tables, c.responseTable))) << text;
    }
  }
  EXPECT_EQ(groups, 5);
  // The loop reached Ped through the dispatch list; this line calls the class's own lookup and
  // names the expected builder directly.
  EXPECT_EQ(describe(*PedReqData::queryDataByString("Anything.CustomDataEncryptionRequest.more")),
            describe(PedReqData::customDataEncryptionData()));
  // The loop above takes its expected tables from the registry. These rows name the builder
  // functions outright, so a device command wired to another command's table shows up here.
  struct Row {
    const char* text;
    Table (*request)();
    Table (*response)();
  };
  const Row rows[] = {
      {"DeviceCommand.MifareCardRequest", &DeviceReqData::mifareCardData, &DeviceRspData::mifareCardData},
      {"DeviceCommand.CameraScanRequest", &DeviceReqData::cameraScanData, &DeviceRspData::cameraScanData},
      {"DeviceCommand.PrinterRequest", &DeviceReqData::printerData, &DeviceRspData::printerData},
      {"DeviceCommand.CardInsertDetectionRequest", &DeviceReqData::cardInsertDetectionData,
       &DeviceRspData::cardInsertDetectionData},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(describe(*DeviceReqData::queryDataByString(r.text)), describe(r.request())) << r.text;
    EXPECT_EQ(describe(*DeviceRspData::queryDataByString(r.text)), describe(r.response())) << r.text;
  }
  // Reboot shares the parameterless commands' request table: the command menu alone,
  // at the group's default until the console sets it.
  const std::optional<Table> reboot = ManageReqData::queryDataByString("ManageCommand.RebootRequest");
  ASSERT_TRUE(reboot.has_value());
  // The size has to be settled before front() is called, which is undefined on an empty table.
  ASSERT_EQ(reboot->size(), 1u);
  // rfind with position 0 can match only at the very start, so this is a prefix test. The row is
  // checked up to the opening bracket, leaving the list of manage commands unpinned.
  EXPECT_EQ(row(*reboot->front()).rfind("Menu ManageCommand 1 =ManageCommand.DeleteImageRequest [", 0), 0u);
}

TEST(DeviceTables, TheStoresStartWithTheDefaultCommandsTables) {
  RequestDataBase requests;
  ResponseDataBase responses;
  struct Case {
    const char* name;
    // A pointer to a member of the shared base, so one case can read the same group's slot from
    // both the request store and the response store.
    Table& (FieldTableSlots::*slot)();
    Table (*request)();
    Table (*response)();
  };
  const Case cases[] = {
      {"Device", &FieldTableSlots::deviceData, &DeviceReqData::mifareCardData, &DeviceRspData::mifareCardData},
      {"Ped", &FieldTableSlots::pedData, &PedReqData::customDataEncryptionData, &PedRspData::customDataEncryptionData},
      {"Payload", &FieldTableSlots::payloadData, &PayloadReqData::payloadData, &PayloadRspData::payloadData},
  };
  for (const Case& c : cases) {
    // This first read is what builds the table. It must stay a reference: a copy would have its
    // own address and the identity check below would fail.
    Table& first = (requests.*c.slot)();
    EXPECT_EQ(describe(first), describe(c.request())) << c.name;
    EXPECT_EQ(&(requests.*c.slot)(), &first) << c.name;
    EXPECT_EQ((requests.*c.slot)().front(), first.front()) << c.name;
    // The same accessor on the other store gives the response table: the side belongs to the
    // store, not to the call.
    EXPECT_EQ(describe((responses.*c.slot)()), describe(c.response())) << c.name;
  }
}

// ---- requests

TEST(DeviceTables, UntouchedTablesGiveEmptyTextsAndNotSetMenus) {
  // Holds the encoded fields of a request and how many leaves of each kind and value they should
  // contain.
  struct Case {
    const char* name;
    codec::List fields;
    Leaves leaves;
  };
  // The command menu is not part of the request: the Mifare table has eight rows but encodes to
  // seven leaves, two NotSet menus as "int:0" and five empty texts. The card-insert table has
  // nothing besides that menu, and its request encodes to a single null.
  const Case cases[] = {
      {"Ped",
       PedReqData::formCustomDataEncryptionRequest(PedReqData::customDataEncryptionData()).encode(),
       {{"int:0", 2}, {"text:", 3}}},
      {"Payload", PayloadReqData::formPayloadRequest(PayloadReqData::payloadData()).encode(), {{"text:", 1}}},
      {"Mifare",
       DeviceReqData::formMifareCardRequest(DeviceReqData::mifareCardData()).encode(),
       {{"int:0", 2}, {"text:", 5}}},
      {"Camera",
       DeviceReqData::formCameraScanRequest(DeviceReqData::cameraScanData()).encode(),
       {{"int:0", 1}, {"text:", 1}}},
      {"Printer", DeviceReqData::formPrinterRequest(DeviceReqData::printerData()).encode(), {{"text:", 2}}},
      {"CardInsert",
       DeviceReqData::formCardInsertDetectionRequest(DeviceReqData::cardInsertDetectionData()).encode(),
       {{"null", 1}}},
  };
  // Counting leaves ignores their position, so two swapped texts would still pass. The record
  // comparisons that follow pin the order of the fields for Ped and Mifare.
  for (const Case& c : cases) EXPECT_EQ(leafCounts(c.fields), c.leaves) << c.name;
  const PedCustomDataEncryptionRequest ped =
      PedReqData::formCustomDataEncryptionRequest(PedReqData::customDataEncryptionData());
  EXPECT_EQ(ped, PedCustomDataEncryptionRequest(PedCustomDataEncryptionType::NotSet, PedCustomDataWorkMode::NotSet, "",
                                                "", ""));
  EXPECT_EQ(DeviceReqData::formMifareCardRequest(DeviceReqData::mifareCardData()),
            DeviceMifareCardRequest(DeviceM1CommandType::NotSet, "", "", DevicePasswordType::NotSet, "", "", ""));
}

TEST(DeviceTables, EditedEntriesGoOutAsTypedAndChosen) {
  Table mifare = DeviceReqData::mifareCardData();
  const std::string at = "Device_Request_MifareCardRequest-";
  // The menu takes an enumeration value, not its name, since the builder checks which enumeration
  // the value belongs to.
  entryAt(mifare, at + "m1Command").set("kValue", enumValueOf(DeviceM1CommandType::OperateWithIncreaseValue));
  entryAt(mifare, at + "blockNumber").set("kValue", "8");
  entryAt(mifare, at + "password").set("kValue", "FFFFFFFFFFFF");
  entryAt(mifare, at + "passwordType").set("kValue", enumValueOf(DevicePasswordType::BType));
  entryAt(mifare, at + "blockValue").set("kValue", "250");
  entryAt(mifare, at + "updateBlockNumber").set("kValue", "9");
  // Digit cells hold text, so the leading zero of "0300" survives into the request; a number would
  // have lost it.
  entryAt(mifare, at + "timeout").set("kValue", "0300");
  EXPECT_EQ(DeviceReqData::formMifareCardRequest(mifare),
            DeviceMifareCardRequest(DeviceM1CommandType::OperateWithIncreaseValue, "8", "FFFFFFFFFFFF",
                                    DevicePasswordType::BType, "250", "9", "0300"));
  // The table is only read.
  EXPECT_EQ((*mifare[7])["kValue"], FieldValue("0300"));

  Table ped = PedReqData::customDataEncryptionData();
  entryAt(ped, "Ped_Request_CustomDataEncryptionRequest-workMode")
      .set("kValue", enumValueOf(PedCustomDataWorkMode::DesOrTdesCbc));
  entryAt(ped, "Ped_Request_CustomDataEncryptionRequest-initVector").set("kValue", "0011223344556677");
  const PedCustomDataEncryptionRequest request = PedReqData::formCustomDataEncryptionRequest(ped);
  // The two edited fields are checked on their own; the other three keep the defaults tested
  // earlier.
  EXPECT_EQ(request.workMode, PedCustomDataWorkMode::DesOrTdesCbc);
  EXPECT_EQ(request.initVector, "0011223344556677");

  // A value of another kind than its field is refused.
  Table camera = DeviceReqData::cameraScanData();
  // "RearCamera" is the name of one of the menu's options, but as a text it is still refused:
  // names are not converted to enumeration values.
  entryAt(camera, "Device_Request_CameraScanRequest-reader").set("kValue", "RearCamera");
  EXPECT_THROW(DeviceReqData::formCameraScanRequest(camera), FieldTypeError);
  // The reverse case, an enumeration value in a text cell. The earlier edits to this table were
  // accepted by the builder, so this value alone causes the throw.
  entryAt(ped, "Ped_Request_CustomDataEncryptionRequest-keyIndex").set("kValue", enumValueOf(DeviceReaderType::NotSet));
  EXPECT_THROW(PedReqData::formCustomDataEncryptionRequest(ped), FieldTypeError);
}

TEST(DeviceTables, ARequestOverAnotherCommandsTableIsAllAbsent) {
  // The order matters, because the guards in the loop name tables by index: 0 Mifare, 1 camera, 2
  // printer, 3 card insert, 4 Ped, 5 Payload.
  const Table tables[] = {DeviceReqData::mifareCardData(),        DeviceReqData::cameraScanData(),
                          DeviceReqData::printerData(),           DeviceReqData::cardInsertDetectionData(),
                          PedReqData::customDataEncryptionData(), PayloadReqData::payloadData()};
  // Requires one null leaf per top-level field. An empty text or a NotSet menu would count under
  // "text:" or "int:0" and break the equality, so this tells absent from empty.
  const auto allNull = [](const codec::List& fields) {
    return leafCounts(fields) == Leaves{{"null", static_cast<int>(fields.size())}};
  };
  for (std::size_t i = 0; i < std::size(tables); ++i) {
    const Table& t = tables[i];
    SCOPED_TRACE(i);
    // A builder is skipped only for its own table, where the fields would be found. The
    // card-insert table at index 3 has no guard, as its request is tested against all six tables
    // below.
    if (i != 0) EXPECT_TRUE(allNull(DeviceReqData::formMifareCardRequest(t).encode()));
    if (i != 1) EXPECT_TRUE(allNull(DeviceReqData::formCameraScanRequest(t).encode()));
    if (i != 2) EXPECT_TRUE(allNull(DeviceReqData::formPrinterRequest(t).encode()));
    if (i != 4) EXPECT_TRUE(allNull(PedReqData::formCustomDataEncryptionRequest(t).encode()));
    if (i != 5) EXPECT_TRUE(allNull(PayloadReqData::formPayloadRequest(t).encode()));
    // No table has the card-insert request's placeholder, whatever command its menu shows.
    Table chosen = t;
    // Index 3 is where the device menu lists CardInsertDetectionRequest, counting from 0. Copying
    // a table shares its entries, so this also changes the menu in tables[i]; it therefore comes
    // after the other builders have read the table.
    chosen.front()->set("kValue", EnumValue{groupTables(Command::DEVICE).commands, 3});
    EXPECT_TRUE(allNull(DeviceReqData::formCardInsertDetectionRequest(chosen).encode()));
  }
}

// ---- fills

void fill(Table& table, const std::function<void(Entry&)>& step) {
  // A fill that succeeds returns nullopt. ASSERT_EQ leaves only this helper, so after a failed
  // fill the calling test goes on to its own checks.
  ASSERT_EQ(fillResponseTable(table, step), std::nullopt);
}

TEST(DeviceTables, RepliesFillTheirTablesAndAbsentFieldsBecomeNull) {
  Table ped = PedRspData::customDataEncryptionData();
  // The result field is passed as {} and so is absent. The cell's initial " " must turn into null,
  // not stay as it was and not become an empty text.
  fill(ped, PedRspData::parseRspPedCustomDataEncryptionResponse(PedCustomDataEncryptionResponse("000000", "OK", {})));
  EXPECT_EQ(rowsOf(ped),
            (std::vector<std::string>{"CellInput responseCode 1 =\"000000\"", "CellInput responseMessage 1 =\"OK\"",
                                      "CellInput encryptionResultData 1 =null"}));

  Table camera = DeviceRspData::cameraScanData();
  fill(camera, DeviceRspData::parseRspDeviceCameraScanResponse(DeviceCameraScanResponse(
                   "000000", "OK", "4006381333931", DeviceBarcodeType::TwoDimensionalBarcode)));
  // The first 60 characters run up to and including the space after the value, which checks the
  // chosen option without repeating the option list.
  EXPECT_EQ(row(*camera[3]).substr(0, 60), "Menu barcodeType 1 =DeviceBarcodeType.TwoDimensionalBarcode ");
  // A second reply leaves nothing of the first.
  fill(camera, DeviceRspData::parseRspDeviceCameraScanResponse(DeviceCameraScanResponse("100001", {}, {}, {})));
  EXPECT_EQ((*camera[0])["kValue"], FieldValue("100001"));
  // Only the response code was given in the second reply, so the message, barcode data and barcode
  // type from the first must all have been overwritten with null.
  for (std::size_t i = 1; i < camera.size(); ++i) EXPECT_TRUE((*camera[i])["kValue"].isNull()) << i;

  Table printer = DeviceRspData::printerData();
  fill(printer, DeviceRspData::parseRspDevicePrinterResponse(DevicePrinterResponse("000000", "Printed")));
  EXPECT_EQ(rowsOf(printer), (std::vector<std::string>{"CellInput responseCode 1 =\"000000\"",
                                                       "CellInput responseMessage 1 =\"Printed\""}));

  Table card = DeviceRspData::cardInsertDetectionData();
  fill(card, DeviceRspData::parseRspDeviceCardInsertDetectionResponse(
                 DeviceCardInsertDetectionResponse("000000", "OK", DeviceCardInsertStatus::EmvCardInserted)));
  // Enumeration values compare by their enumeration and index, so the same index from another
  // enumeration would not pass.
  EXPECT_EQ((*card[2])["kValue"], FieldValue(enumValueOf(DeviceCardInsertStatus::EmvCardInserted)));

  Table mifare = DeviceRspData::mifareCardData();
  fill(mifare, DeviceRspData::parseRspDeviceMifareCardResponse(DeviceMifareCardResponse("000000", "OK", "0A0B")));
  EXPECT_EQ((*mifare[2])["kValue"], FieldValue("0A0B"));

  Table payload = PayloadRspData::payloadData();
  fill(payload, PayloadRspData::parseRspPayloadPayloadResponse(PayloadPayloadResponse("000000", "OK", "{\"a\":1}")));
  // The payload stays one text, quotes and braces included; it is not parsed into a list or an
  // entry.
  EXPECT_EQ((*payload[2])["kValue"], FieldValue("{\"a\":1}"));
}

TEST(DeviceTables, EachLookupAnswersOnlyItsOwnKIDs) {
  // All the cases below ask this one reply, so a null answer comes from the kID and not from a
  // field the reply lacks.
  const DeviceCameraScanResponse scan("000000", "OK", "data", DeviceBarcodeType::QrCode);
  struct Case {
    const char* kID;
    FieldValue expected;
  };
  // The null cases are near misses: the request side of the same command, another command's
  // response with a shared field name, the right prefix with nothing after the dash, and a field
  // name without its prefix.
  const Case cases[] = {
      {"Device_Response_CameraScanResponse-responseCode", FieldValue("000000")},
      {"Device_Response_CameraScanResponse-barcodeData", FieldValue("data")},
      {"Device_Response_CameraScanResponse-barcodeType", FieldValue(enumValueOf(DeviceBarcodeType::QrCode))},
      {"Device_Request_CameraScanRequest-reader", {}},
      {"Device_Response_MifareCardResponse-responseCode", {}},
      {"Device_Response_CameraScanResponse-", {}},
      {"barcodeData", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DeviceRspData::_parseDeviceCameraScanResponse(c.kID, scan).value, c.expected) << c.kID;
  const PedCustomDataEncryptionResponse ped("000000", "OK", "9F3A");
  EXPECT_EQ(PedRspData::_parsePedCustomDataEncryptionResponse("Ped_Response_CustomDataEncryptionResponse-"
                                                              "encryptionResultData",
                                                              ped)
                .value,
            FieldValue("9F3A"));
  // The reply is complete, so null here comes from the request-side kID alone.
  EXPECT_TRUE(PedRspData::_parsePedCustomDataEncryptionResponse("Ped_Request_CustomDataEncryptionRequest-userData", ped)
                  .value.isNull());
  EXPECT_EQ(DeviceRspData::_parseDevicePrinterResponse("Device_Response_PrinterResponse-responseMessage",
                                                       DevicePrinterResponse("1", "Paper out"))
                .value,
            FieldValue("Paper out"));
  // The answer is the enumeration value itself, not its name or its number, so it can go straight
  // into the menu's "kValue".
  EXPECT_EQ(DeviceRspData::_parseDeviceCardInsertDetectionResponse(
                "Device_Response_CardInsertDetectionResponse-cardInsertStatus",
                DeviceCardInsertDetectionResponse("0", "OK", DeviceCardInsertStatus::CardInserted))
                .value,
            FieldValue(enumValueOf(DeviceCardInsertStatus::CardInserted)));
}

TEST(DeviceTables, AFillOverAnotherCommandsTableLeavesEveryValueAbsent) {
  // The step is kept and run later, when the temporary reply it was made from is gone, so it has
  // to carry its own copy of the reply.
  const auto printer = DeviceRspData::parseRspDevicePrinterResponse(DevicePrinterResponse("000000", "OK"));
  const auto payload = PayloadRspData::parseRspPayloadPayloadResponse(PayloadPayloadResponse("000000", "OK", "text"));
  const auto card = DeviceRspData::parseRspDeviceCardInsertDetectionResponse(
      DeviceCardInsertDetectionResponse("000000", "OK", DeviceCardInsertStatus::CardInserted));
  struct Case {
    const char* name;
    Table table;
    std::function<void(Entry&)> step;
  };
  // The printer reply and the Mifare table both have a responseCode, but their kIDs differ in the
  // prefix, so even that cell ends up null instead of taking "000000".
  Case cases[] = {
      {"PrinterOverMifare", DeviceRspData::mifareCardData(), printer},
      {"PayloadOverPed", PedRspData::customDataEncryptionData(), payload},
      {"CardInsertOverCamera", DeviceRspData::cameraScanData(), card},
      {"PrinterOverPayload", PayloadRspData::payloadData(), printer},
  };
  for (Case& c : cases) {
    // The size is noted before the fill to show that the reply's unmatched fields are not appended
    // as new rows.
    const std::size_t size = c.table.size();
    fill(c.table, c.step);
    ASSERT_EQ(c.table.size(), size) << c.name;
    // These cells started as " " or NotSet. Null in all of them means the fill visits entries it
    // has no value for, so no stale content remains.
    for (const EntryPtr& e : c.table) EXPECT_TRUE((*e)["kValue"].isNull()) << c.name << ": " << e->kID();
  }
}

TEST(DeviceTables, AReplyShowsTheResponseFlagsItHadNoValueFor) {
  using POSLinkFixture::FixtureAlphaResponse;
  Table table = FixtureRspData::alphaData();
  const std::string status = "Fixture_Response_AlphaResponse-status";
  // Holds shared pointers to the table's own entries, so changes the fill makes to those entries
  // are visible here without searching the table again.
  std::vector<EntryPtr> flags;
  for (const EntryPtr& e : table) {
    // The added underscore keeps the status group itself out of the list and takes just the flags
    // below it.
    if (e->kID().rfind(status + "_", 0) == 0) flags.push_back(e);
  }
  ASSERT_EQ(flags.size(), 3u);
  // " =false hidden" is 14 characters long, so this checks the end of the row: the flags start as
  // false and not shown.
  for (const EntryPtr& f : flags) EXPECT_EQ(row(*f).substr(row(*f).size() - 14), " =false hidden");
  // Only the response code is set, so the reply carries no status at all.
  FixtureAlphaResponse reply;
  reply.responseCode = "000000";
  fill(table, FixtureRspData::parseRspFixtureAlphaResponse(reply));
  for (const EntryPtr& f : flags) {
    // The flags become visible although they have no value, and their initial false gives way to
    // null, so an unset flag is not mistaken for one reported as false.
    EXPECT_EQ((*f)["kShow"], FieldValue(true)) << f->kID();
    EXPECT_TRUE((*f)["kValue"].isNull()) << f->kID();
  }
  // The group is switched on and opened by the fill as well, even though the reply had no status.
  EXPECT_EQ(entryAt(table, status)["kBitmapEnable"], FieldValue(true));
  EXPECT_EQ(entryAt(table, status)["kGroupArrowOpen"], FieldValue(true));
}

}  // namespace
}  // namespace kestrio::poslink
