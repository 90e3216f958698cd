// The Form group's field tables as built, their request builders and fills, and the
// record lists of the Form and Manage requests that the list queries know.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "app/poslink2/field_tables/message_access.h"
#include "app/poslink2/field_tables/request_queries.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "app/poslink2/field_tables/table_test_support.h"
#include "poslink/form_field_tables.h"
#include "poslink/form_messages.h"
#include "poslink/manage_messages.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkForm;
using namespace POSLinkManage;

// A kID is the group, the direction and the command up to the dash, then the field's path joined
// by underscores. Here googleServiceUpdate is a list inside the record googleSmartTapPushService.
constexpr const char* kUpdates = "Manage_Request_VasPushDataRequest-googleSmartTapPushService_googleServiceUpdate";
constexpr const char* kUsages = "Manage_Request_VasPushDataRequest-googleSmartTapPushService_googleServiceUsage";
constexpr const char* kNewServices = "Manage_Request_VasPushDataRequest-googleSmartTapPushService_googleNewService";
constexpr const char* kItemDetails = "Form_Request_ShowItemRequest-itemDetails";

// Wraps the cells as one row value. The entries are shared, not cloned, and an empty list is
// allowed: it makes a row without cells.
FieldValue row(std::initializer_list<EntryPtr> cells) { return FieldValue(FieldList(cells.begin(), cells.end())); }

// Copies the found records out as their concrete class so that tests can compare them with ==. The
// cast is unchecked, so R must be the item class of the queried list, and the query must have
// returned records, since the optional is dereferenced directly.
template <typename R>
std::vector<R> recordsAs(const QueryValue& found) {
  std::vector<R> out;
  for (const codec::RecordPtr& r : *found.records) out.push_back(static_cast<const R&>(*r));
  return out;
}

// Runs one query over four lists with different record classes. Cells are matched to fields by
// name, not by position: the new-service row gives its url before its type, while the record's
// constructor takes the type first.
TEST(FormManageListQueries, RowsBecomeRecordsOfTheListsClassCellByName) {
  const FieldList rows{
      row({cell("updateId", "u1"), cell("updateOperation", enumValueOf(ManageUpdateOperation::SetBalance)),
           cell("updatePayload", "10")}),
      row({cell("updatePayload", "first"), cell("updateOperation", enumValueOf(ManageUpdateOperation::Free)),
           cell("nowhere", "ignored"), cell("updatePayload", "later")}),
  };
  const auto updates =
      recordsAs<ManageServiceUpdate>(RequestListModelQuery::query(kUpdates, {listEntry(kUpdates, rows)}));
  // Must stop the test on a wrong size, because the next checks index both elements.
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[0], ManageServiceUpdate("u1", ManageUpdateOperation::SetBalance, "10"));
  // A cell named nowhere in the class is passed over; of two cells of one name the later one counts.
  EXPECT_EQ(updates[1], ManageServiceUpdate(std::nullopt, ManageUpdateOperation::Free, "later"));

  const FieldList usage{row({cell("usageId", "7"), cell("state", enumValueOf(ManageServiceState::InvalidValue)),
                             cell("title", "T"), cell("describe", "D")})};
  EXPECT_EQ(recordsAs<ManageServiceUsage>(RequestListModelQuery::query(kUsages, {listEntry(kUsages, usage)})),
            std::vector<ManageServiceUsage>{ManageServiceUsage("7", ManageServiceState::InvalidValue, "T", "D")});
  // The title cell is there but holds null, which gives the same nullopt in the record as having
  // no title cell at all.
  const FieldList added{
      row({cell("url", "https://x"), cell("type", enumValueOf(ManageNewServiceType::Survey)), cell("title", nullptr)})};
  EXPECT_EQ(recordsAs<ManageNewService>(RequestListModelQuery::query(kNewServices, {listEntry(kNewServices, added)})),
            std::vector<ManageNewService>{ManageNewService(ManageNewServiceType::Survey, std::nullopt, "https://x")});
  const FieldList items{row(
      {cell("productName", "Tea"), cell("unit", enumValueOf(FormItemDetailUnit::PerPound)), cell("quantity", "2")})};
  const auto details =
      recordsAs<FormItemDetail>(RequestListModelQuery::query(kItemDetails, {listEntry(kItemDetails, items)}));
  ASSERT_EQ(details.size(), 1u);
  EXPECT_EQ(details[0].productName, "Tea");
  EXPECT_EQ(details[0].unit, FormItemDetailUnit::PerPound);
  EXPECT_EQ(details[0].quantity, "2");
  // The row had no price cell, so the field has no value rather than an empty text.
  EXPECT_FALSE(details[0].price.has_value());
}

// Keeps three outcomes apart: a list without data gives no records, an empty list gives a present
// but empty vector, and a malformed cell throws.
TEST(FormManageListQueries, AbsentEmptyAndMalformedLists) {
  for (const char* kID : {kUsages, kUpdates, kItemDetails, kNewServices}) {
    SCOPED_TRACE(kID);
    // No data: absent, never the row template in kValue.
    auto bare = listEntry(kID, std::nullopt);
    bare->set("kValue", FieldList{FieldValue(cell("x", "template"))});
    const QueryValue none = RequestListModelQuery::query(kID, {bare});
    EXPECT_FALSE(none.records.has_value());
    EXPECT_TRUE(none.value.isNull());
    // With no entry for the kID in the table the answer is the same as for an entry without data.
    EXPECT_FALSE(RequestListModelQuery::query(kID, {}).records.has_value());
    const QueryValue empty = RequestListModelQuery::query(kID, {listEntry(kID, FieldList{})});
    ASSERT_TRUE(empty.records.has_value());
    EXPECT_TRUE(empty.records->empty());
    // A cell without a name fails, even with no value.
    auto unnamed = std::make_shared<Entry>(Entry{{"kValue", nullptr}});
    EXPECT_THROW(RequestListModelQuery::query(kID, {listEntry(kID, FieldList{row({unnamed})})}), FieldTypeError);
  }
  // A value of another enumeration fails the list, whatever came before it.
  const FieldList wrong{row({cell("usageId", "1")}),
                        row({cell("state", enumValueOf(ManageUpdateOperation::SetBalance))})};
  // The first row is valid on its own. The second puts a ManageUpdateOperation where a
  // ManageServiceState belongs, and the query then throws instead of returning the one good
  // record.
  EXPECT_THROW(RequestListModelQuery::query(kUsages, {listEntry(kUsages, wrong)}), FieldTypeError);
  // The kind of a plain field is checked as well: updateId is a text, and a flag is not converted
  // to one.
  EXPECT_THROW(RequestListModelQuery::query(kUpdates, {listEntry(kUpdates, FieldList{row({cell("updateId", true)})})}),
               FieldTypeError);
}

// Every record list of a message class, records inside records and lists included:
// its path and item class.
void forEachRecordList(const MessageClass& cls, const std::string& at,
                       const std::function<void(const std::string&, const MessageClass&)>& visit) {
  // Walks depth first, visiting a list before the lists inside its item class. The recursion has
  // no depth limit, so it relies on message classes that do not contain themselves.
  for (const MessageField& f : cls.fields) {
    // Builds the path the way kIDs spell it. With at = "googleSmartTapPushService" and a field
    // googleServiceUpdate the result is "googleSmartTapPushService_googleServiceUpdate", the part
    // of kUpdates after the dash.
    const std::string path = at.empty() ? std::string(f.name) : at + "_" + f.name;
    if (f.access == FieldAccess::Records) visit(path, f.target());
    // A single record is entered but not visited, since it is no list itself, though it may hold
    // some. A list of records is both visited and entered.
    if (f.access == FieldAccess::Records || f.access == FieldAccess::Record) forEachRecordList(f.target(), path, visit);
  }
}

// Derives the kIDs from the message classes instead of a written list, so a record list added to a
// registered request is tested without editing this test, apart from the total at the end.
TEST(FormManageListQueries, EveryRecordListOfEveryRequestIsOneTheQueryKnows) {
  int lists = 0;
  for (const GroupTables& group : builtInTables().groups) {
    for (const CommandTables& command : group.entries) {
      // Commands without a request class, or whose class the group's source does not find, are
      // passed over. The total below is what notices when too many are skipped.
      const MessageClass* cls = command.requestClass ? group.source().findClass(command.requestClass) : nullptr;
      if (cls == nullptr) continue;
      forEachRecordList(*cls, "", [&](const std::string& path, const MessageClass& item) {
        const std::string kID = command.requestPrefix + path;
        SCOPED_TRACE(kID);
        ++lists;
        // One row without cells is enough: it still yields one record, whose class can be checked
        // without knowing any of its fields.
        const QueryValue found = RequestListModelQuery::query(kID, {listEntry(kID, FieldList{row({})})});
        ASSERT_TRUE(found.records.has_value());
        // A failed ASSERT returns from the lambda only, so the walk goes on and the remaining
        // lists are still checked. It also guards the call to front() below.
        ASSERT_EQ(found.records->size(), 1u);
        // Compares the characters of the two class names; comparing the pointers would depend on
        // where each name is stored.
        EXPECT_STREQ(found.records->front()->className(), item.name);
      });
    }
  }
  // The seventeen Transaction lists, the three of the VAS push and the item details.
  EXPECT_EQ(lists, 21);
}

// ---- the tables as built

// One entry in short: its path (the kID after the table's prefix), its kind and what
// sets it apart: "digits" and the unit of a request cell, a menu's enumeration,
// default and option count, a list's kClass.
std::string shape(const Entry& e, const std::string& prefix) {
  // Reading from position 0 only, rfind tests whether the kID starts with the prefix. An entry
  // outside the prefix keeps its whole kID, which is how the command menu shows up as
  // "FormCommand".
  const std::string kID = e.kID();
  std::string out = (kID.rfind(prefix, 0) == 0 ? kID.substr(prefix.size()) : kID) + " " + dataItemTypeName(*e.type());
  // Only the value 1 is reported. The InputText request's minLength, for example, becomes
  // "minLength CellInput digits", while title cells with another value or no such key get no mark.
  if (const auto* a = e["kTextAttribute"].get<std::int64_t>(); a && *a == 1) out += " digits";
  if (const auto* u = e["kUnit"].get<std::string>(); u && !u->empty()) out += " " + *u;
  // Applies to entries whose kValue is an enumeration value, and those must carry their options in
  // data, since the list is dereferenced unchecked. A pinpad menu reads "pinpadType Menu
  // FormPinpadType=NotSet/5", where the 5 includes the NotSet option.
  if (const auto* v = e["kValue"].get<EnumValue>()) {
    out += std::string(" ") + v->enumeration->name + "=" + v->name() + "/" +
           std::to_string(e["data"].get<FieldList>()->size());
  }
  if (const auto* c = e["kClass"].get<std::string>()) out += " " + *c;
  return out;
}

// One expected table. The name is more than a label: it is put into the kID prefix, so it must
// match the command part of the kIDs exactly, and request decides between "Form_Request_" and
// "Form_Response_".
struct FormTable {
  const char* name;
  Table (*build)();
  bool request;
  std::vector<std::string> entries;  // shape() of each, in order
};

// The menu that opens the request tables. Its nine options match the nine commands listed in the
// dispatcher test below.
constexpr const char* kCommandMenu = "FormCommand Menu FormCommand=ShowMessageCenterRequest/9";
constexpr const char* kPinpads = "pinpadType Menu FormPinpadType=NotSet/5";
constexpr const char* kScreen = "continuousScreen Menu FormContinuousScreen=NotSet/3";
// The unit is a tenth of a second, so a typed "300" stands for 30 seconds.
constexpr const char* kTimeout = "timeout CellInput digits 0.1s";

// The expected entries of each command's request table and reply table. Order counts, and the
// tests below rely on two patterns in it: request tables start with the command menu, reply tables
// with responseCode.
const FormTable kFormTables[] = {
    {"ShowMessageCenterRequest",
     &FormReqData::showMessageCenterData,
     true,
     {kCommandMenu, "title CellInput", "message1 CellInput", "message2 CellInput", kTimeout, kPinpads,
      "iconName CellInput"}},
    {"ShowMessageCenterResponse",
     &FormRspData::showMessageCenterData,
     false,
     {"responseCode CellInput", "responseMessage CellInput", kPinpads}},
    {"ShowMessageRequest",
     &FormReqData::showMessageData,
     true,
     {kCommandMenu, "title CellInput", "displayMessage1 CellInput", "displayMessage2 CellInput",
      "textPushedMode Menu FormTextPushedMode=NotSet/3", "taxLine CellInput", "totalLine CellInput",
      "imageName CellInput", "imageDescription CellInput", "lineItemAction Menu FormLineItemAction=NotSet/4",
      "itemIndices StringList"}},
    {"ShowMessageResponse",
     &FormRspData::showMessageData,
     false,
     {"responseCode CellInput", "responseMessage CellInput"}},
    {"ClearMessageRequest", &FormReqData::clearMessageData, true, {kCommandMenu}},
    {"ClearMessageResponse",
     &FormRspData::clearMessageData,
     false,
     {"responseCode CellInput", "responseMessage CellInput"}},
    {"ShowItemRequest",
     &FormReqData::showItemData,
     true,
     {kCommandMenu, "title CellInput", "textPushedMode Menu FormTextPushedMode=NotSet/3", "taxLine CellInput",
      "totalLine CellInput", "itemDetails ModelList ItemDetail", "lineItemAction Menu FormLineItemAction=NotSet/4",
      "itemIndices StringList"}},
    {"ShowItemResponse", &FormRspData::showItemData, false, {"responseCode CellInput", "responseMessage CellInput"}},
    {"ShowDialogRequest",
     &FormReqData::showDialogData,
     true,
     {kCommandMenu, "title CellInput", "button1 Group", "button1_name CellInput", "button2 Group",
      "button2_name CellInput", "button3 Group", "button3_name CellInput", "button4 Group", "button4_name CellInput",
      kTimeout, kScreen}},
    {"ShowDialogResponse",
     &FormRspData::showDialogData,
     false,
     {"responseCode CellInput", "responseMessage CellInput", "buttonNumber CellInput"}},
    {"RemoveCardRequest",
     &FormReqData::removeCardData,
     true,
     {kCommandMenu, "message1 CellInput", "message2 CellInput", kScreen, kPinpads, "icon CellInput"}},
    {"RemoveCardResponse",
     &FormRspData::removeCardData,
     false,
     {"responseCode CellInput", "responseMessage CellInput", kPinpads}},
    {"ShowTextBoxRequest",
     &FormReqData::showTextBoxData,
     true,
     {kCommandMenu,
      "title CellInput",
      "text CellInput",
      "button1 Group",
      "button1_name CellInput",
      "button1_color CellInput",
      "button1_hardKey Menu FormHardKey=NotSet/14",
      "button2 Group",
      "button2_name CellInput",
      "button2_color CellInput",
      "button2_hardKey Menu FormHardKey=NotSet/14",
      "button3 Group",
      "button3_name CellInput",
      "button3_color CellInput",
      "button3_hardKey Menu FormHardKey=NotSet/14",
      kTimeout,
      "enableKeyType Menu FormEnableKeyType=NotSet/3",
      "hardKeyList ModelList HardKey",
      "signatureBox Menu FormSignatureBoxType=NotSet/5",
      kScreen,
      "barcodeName Menu FormBarcodeName=NotSet/8",
      "barcodeData CellInput",
      "inputTextTitle CellInput",
      "inputText Menu FormInputTextType=NotSet/3",
      "inputType Menu FormInputType=NotSet/9",
      "minLength CellInput digits",
      "maxLength CellInput digits"}},
    {"ShowTextBoxResponse",
     &FormRspData::showTextBoxData,
     false,
     {"responseCode CellInput", "responseMessage CellInput", "buttonNumber CellInput",
      "signStatus Menu FormSignatureStatus=NotSet/3", "signatureData CellInput", "text CellInput"}},
    {"InputTextRequest",
     &FormReqData::inputTextData,
     true,
     {kCommandMenu, "title Menu FormInputTextPrompt=NotSet/32", "inputType Menu FormInputType=NotSet/9",
      "minLength CellInput digits", "maxLength CellInput digits", "defaultValue CellInput", kTimeout, kScreen}},
    {"InputTextResponse",
     &FormRspData::inputTextData,
     false,
     {"responseCode CellInput", "responseMessage CellInput", "text CellInput"}},
    {"ShowDialogFormRequest",
     &FormReqData::showDialogFormData,
     true,
     {kCommandMenu, "title CellInput", "label1 CellInput", "label1Property Menu FormLabelProperty=NotSet/3",
      "label2 CellInput", "label2Property Menu FormLabelProperty=NotSet/3", "label3 CellInput",
      "label3Property Menu FormLabelProperty=NotSet/3", "label4 CellInput",
      "label4Property Menu FormLabelProperty=NotSet/3", "buttonType Menu FormButtonType=NotSet/3", kTimeout, kScreen}},
    {"ShowDialogFormResponse",
     &FormRspData::showDialogFormData,
     false,
     {"responseCode CellInput", "responseMessage CellInput", "labelSelected CellInput"}},
};

// Builds each table and compares it as a list of short texts, so that a missing, extra, moved or
// retyped entry fails in one comparison that prints both lists.
TEST(FormTables, EachTableHoldsItsEntriesInOrder) {
  for (const FormTable& t : kFormTables) {
    SCOPED_TRACE(t.name);
    // For ShowItemRequest this gives "Form_Request_ShowItemRequest-", which shape() cuts off to
    // leave paths such as "itemDetails".
    const std::string prefix = std::string("Form_") + (t.request ? "Request_" : "Response_") + t.name + "-";
    const Table table = t.build();
    std::vector<std::string> shapes;
    for (const EntryPtr& e : table) shapes.push_back(shape(*e, prefix));
    EXPECT_EQ(shapes, t.entries);
  }
}

// Checks the keys that shape() leaves out, against rules that follow from the entry's kind and the
// table's direction instead of a value per entry.
TEST(FormTables, EveryEntryHasTheStandardShapeOfItsKind) {
  for (const FormTable& t : kFormTables) {
    SCOPED_TRACE(t.name);
    const Table table = t.build();
    // Entry 0 of a request table is the command menu, whose kID does not carry the table's prefix,
    // so the rules below do not apply to it. Reply tables have no such entry and start at 0.
    for (std::size_t i = t.request ? 1 : 0; i < table.size(); ++i) {
      const Entry& e = *table[i];
      const std::string kID = e.kID();
      SCOPED_TRACE(kID);
      // The part after the dash gives both name and level. "button1_name" splits into button1 and
      // name, so the entry is called "name" and sits at level 2; "title" has one segment and sits
      // at level 1.
      const std::vector<std::string> path = pathSegments(kID.substr(kID.find('-') + 1));
      EXPECT_EQ(e.name(), path.back());
      EXPECT_EQ(e.level(), static_cast<std::int64_t>(path.size()));
      // Entries can be edited in a request table and are read-only in a reply table.
      EXPECT_EQ(e["kEnable"], FieldValue(t.request));
      EXPECT_EQ(e["kShow"], FieldValue(true));
      switch (*e.type()) {
        case DataItemType::CellInput:
          EXPECT_EQ(e["kValue"], FieldValue(t.request ? "" : " "));
          // Tests whether the key exists, not what it holds: a request cell has both keys even
          // when it has no unit, and a reply cell has neither.
          EXPECT_EQ(e.has("kTextAttribute"), t.request);
          EXPECT_EQ(e.has("kUnit"), t.request);
          break;
        // The braces are needed because this case declares initialised locals, and C++ does not
        // allow a jump to a later case label past them in the same scope.
        case DataItemType::Menu: {
          EXPECT_EQ(e["kMenuID"], FieldValue(kID + "_menubtn"));
          const FieldList& options = *e["data"].get<FieldList>();
          const EnumValue shown = *e["kValue"].get<EnumValue>();
          // The whole enumeration, in its order, each option on the menu's kID.
          ASSERT_EQ(options.size(), shown.enumeration->count);
          for (std::size_t o = 0; o < options.size(); ++o) {
            const Entry& option = **options[o].get<EntryPtr>();
            // The option at position o must carry index o of the menu's own enumeration, so a
            // shuffled menu fails even when all its options are there.
            EXPECT_EQ(option["data"], FieldValue(EnumValue{shown.enumeration, static_cast<std::int32_t>(o)}));
            // An option's kID is the menu's kID plus the member name, as in
            // "Form_Request_ShowTextBoxRequest-button1_hardKey_Key0".
            EXPECT_EQ(option.kID(), kID + "_" + shown.enumeration->values[o]);
          }
          break;
        }
        case DataItemType::Group:
          EXPECT_EQ(e["kValue"], FieldValue(""));
          EXPECT_EQ(e["kGroupArrowOpen"], FieldValue(true));
          // The key is missing in a new table. The dialog test below sets it by hand to show that
          // it has no effect on the request.
          EXPECT_FALSE(e.has("kBitmapEnable"));
          break;
        case DataItemType::StringList:
          EXPECT_EQ(e["kValue"], FieldValue(" "));
          // No data key at all, which the request builders turn into an absent list instead of an
          // empty one.
          EXPECT_FALSE(e.has("data"));
          break;
        // The kValue of a model list is its row template, which differs from list to list and has
        // tests of its own below. Rows are added under data, so a new table must not have that
        // key.
        case DataItemType::ModelList:
          EXPECT_FALSE(e.has("data"));
          break;
        // Form tables use five kinds. An entry of a sixth fails here by name instead of passing
        // without a check.
        default:
          ADD_FAILURE() << "a Form table holds no " << dataItemTypeName(*e.type());
      }
    }
  }
}

// The kIDs of a menu's options in menu order. The entry must hold a list of entries in data, as
// neither lookup is checked for null.
std::vector<std::string> optionIDs(const Entry& menu) {
  std::vector<std::string> ids;
  for (const FieldValue& o : *menu["data"].get<FieldList>()) ids.push_back((*o.get<EntryPtr>())->kID());
  return ids;
}

// Sorted so that the result does not depend on the order in which an entry keeps its values.
// Expected lists must therefore be written in sorted order, capitals before small letters.
std::vector<std::string> keysOf(const Entry& e) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : e.values()) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The same hard key enumeration appears in four places of the text box table, three button menus
// and the row template of a list, and must give the same options on each one's own kID.
TEST(FormTables, TheHardKeyMenusAndTheirListsRowTemplate) {
  const Table box = FormReqData::showTextBoxData();
  const std::string prefix = "Form_Request_ShowTextBoxRequest-";
  // The fourteen names behind the "/14" of the table's shape. Key0 stands at index 1 because
  // NotSet comes first, and Clear follows Key9 at index 11; both positions are used below.
  const std::vector<std::string> keys{"NotSet", "Key0", "Key1", "Key2", "Key3",  "Key4",   "Key5",
                                      "Key6",   "Key7", "Key8", "Key9", "Clear", "Cancel", "Ok"};
  const auto optionsOn = [&](const std::string& kID) {
    std::vector<std::string> ids;
    for (const std::string& k : keys) ids.push_back(kID + "_" + k);
    return ids;
  };
  for (const char* button : {"button1", "button2", "button3"}) {
    const std::string kID = prefix + button + "_hardKey";
    EXPECT_EQ(optionIDs(entryAt(box, kID)), optionsOn(kID)) << button;
  }
  // Written out in full because the comparison above builds its expected texts by joining parts;
  // this fixes the exact spelling.
  EXPECT_EQ(optionIDs(entryAt(box, prefix + "button1_hardKey")).at(1),
            "Form_Request_ShowTextBoxRequest-button1_hardKey_Key0");

  // One menu cell on the list's own kID, with exactly these keys.
  const Entry& list = entryAt(box, RequestListEnumShowTextBoxHardKeyListQuery::kHardKeyListID);
  // In a model list kValue holds one row as a list of cells, the pattern for rows to be added, and
  // not a value to send.
  const FieldList& cells = *list["kValue"].get<FieldList>();
  ASSERT_EQ(cells.size(), 1u);
  const Entry& cell = **cells[0].get<EntryPtr>();
  EXPECT_EQ(keysOf(cell), (std::vector<std::string>{"data", "kID", "kShow", "kValue", "level", "name", "type"}));
  EXPECT_EQ(cell["type"], FieldValue(DataItemType::Menu));
  // A list of single values has one cell that shares the list's kID. The item detail cells below,
  // which belong to a record with several fields, add "_" and their name instead.
  EXPECT_EQ(cell.kID(), list.kID());
  EXPECT_EQ(cell.name(), "hardKeyList");
  EXPECT_EQ(cell["kShow"], FieldValue(true));
  EXPECT_EQ(cell.level(), 1);
  EXPECT_EQ(cell["kValue"], FieldValue(enumValueOf(FormHardKey::NotSet)));
  EXPECT_EQ(optionIDs(cell), optionsOn(list.kID()));
  EXPECT_EQ(optionIDs(cell).at(11), "Form_Request_ShowTextBoxRequest-hardKeyList_Clear");
}

// Checks the nine cells of an item row. Only unit is a menu with a preset value; the others are
// bare text cells.
TEST(FormTables, TheItemDetailRowTemplate) {
  const Table items = FormReqData::showItemData();
  const Entry& list = entryAt(items, kItemDetails);
  std::vector<std::string> names;
  for (const FieldValue& c : *list["kValue"].get<FieldList>()) {
    const Entry& cell = **c.get<EntryPtr>();
    names.push_back(cell.name());
    EXPECT_EQ(cell.kID(), std::string(kItemDetails) + "_" + cell.name());
    if (cell.name() != "unit") {
      // Exactly three keys, so there is no kValue. That is why a text cell left untouched in a new
      // row is absent from the record, while unit goes out as NotSet.
      EXPECT_EQ(keysOf(cell), (std::vector<std::string>{"kID", "name", "type"})) << cell.name();
      EXPECT_EQ(cell["type"], FieldValue(DataItemType::CellInput)) << cell.name();
      continue;
    }
    EXPECT_EQ(keysOf(cell), (std::vector<std::string>{"data", "kID", "kShow", "kValue", "level", "name", "type"}));
    EXPECT_EQ(cell["type"], FieldValue(DataItemType::Menu));
    EXPECT_EQ(cell["kValue"], FieldValue(enumValueOf(FormItemDetailUnit::NotSet)));
    const std::string unit = std::string(kItemDetails) + "_unit";
    EXPECT_EQ(optionIDs(cell),
              (std::vector<std::string>{unit + "_NotSet", unit + "_PerItem", unit + "_PerPound", unit + "_PerFoot"}));
    EXPECT_EQ(optionIDs(cell).at(2), "Form_Request_ShowItemRequest-itemDetails_unit_PerPound");
  }
  // Compared after the loop, so the column order is checked and an empty template, for which the
  // loop would check nothing, fails as well.
  EXPECT_EQ(names, (std::vector<std::string>{"productName", "pluCode", "price", "unit", "unitPrice", "tax", "quantity",
                                             "productImageName", "productImageDescription"}));
}

// Checks that two builds share no entries, and that the lookups by command name reach the right
// request and reply tables.
TEST(FormTables, EachBuildIsANewTableAndTheDispatchersFollowTheMenu) {
  const Table first = FormReqData::showDialogData();
  const Table second = FormReqData::showDialogData();
  // Entry 3 is button1_name, after the command menu, title and button1. Tables hold pointers to
  // their entries, so a builder that handed out one stored table twice would show "Yes" in the
  // second as well.
  first[3]->set("kValue", "Yes");
  EXPECT_EQ((*second[3])["kValue"], FieldValue(""));
  // Starts as null pointers, so a command with no request table in kFormTables is caught by the
  // ASSERT_NE below.
  const FormTable* requests[9] = {};
  const char* commands[] = {"ShowMessageCenterRequest", "InputTextRequest",      "ClearMessageRequest",
                            "ShowItemRequest",          "ShowMessageRequest",    "ShowDialogRequest",
                            "ShowTextBoxRequest",       "ShowDialogFormRequest", "RemoveCardRequest"};
  for (const FormTable& t : kFormTables) {
    for (int i = 0; i < 9; ++i) {
      if (t.request && std::string(t.name) == commands[i]) requests[i] = &t;
    }
  }
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(commands[i]);
    ASSERT_NE(requests[i], nullptr);
    const std::string text = std::string("FormCommand.") + commands[i];
    // Compared through their descriptions, because the two tables come from separate builds and
    // hold different entry objects.
    EXPECT_EQ(describe(*FormReqData::queryDataByString(text)), describe(requests[i]->build()));
    // Swaps the last seven characters, "Request", for "Response". ShowItemRequest has 15
    // characters, so the replacement starts at 8 and gives ShowItemResponse.
    const std::string reply = std::string(commands[i]).replace(std::strlen(commands[i]) - 7, 7, "Response");
    // The reply table is found by the request's command name, here with other text before and
    // after it to show that the middle part decides.
    const Table response = *FormRspData::queryDataByString("x." + std::string(commands[i]) + ".y");
    // Guards front(), which must not be called on an empty table.
    ASSERT_FALSE(response.empty());
    EXPECT_EQ(response.front()->kID(), "Form_Response_" + reply + "-responseCode");
  }
}

// ---- the request builders

using Leaves = std::map<std::string, int>;

// Each command's request from a table, encoded: what the terminal is sent.
struct FormCommandCase {
  // Pairs a table's builder with the function that turns the table into an encoded request. The
  // leaf counts are keyed by text: "text:" is a text with nothing in it, "int:0" a menu at NotSet,
  // and "null" an absent field.
  const char* name;
  Table (*build)();
  codec::List (*form)(const Table&);
  Leaves fresh;  // the leaves of the request built from an untouched table
};

// The builders return different request classes, so their pointers have different types. Taking
// the builder as a template argument gives each a wrapper of one common type, which lets them
// share an array.
template <auto Form>
codec::List encoded(const Table& table) {
  return Form(table).encode();
}

// The counts follow from the table shapes, without the command menu and the group entries.
// ShowTextBox has 13 texts: title, text, three names, three colours, timeout, barcodeData,
// inputTextTitle, minLength and maxLength. Its 9 menus are three hard keys and six others, and
// hardKeyList is the one absent field.
const FormCommandCase kFormCommands[] = {
    {"ShowMessageCenter",
     &FormReqData::showMessageCenterData,
     &encoded<&FormReqData::formShowMessageCenterRequest>,
     {{"text:", 5}, {"int:0", 1}}},
    {"InputText",
     &FormReqData::inputTextData,
     &encoded<&FormReqData::formInputTextRequest>,
     {{"text:", 4}, {"int:0", 3}}},
    {"ClearMessage", &FormReqData::clearMessageData, &encoded<&FormReqData::formClearMessageRequest>, {{"null", 1}}},
    // The item list and the indices stay absent while the console has added no rows.
    {"ShowItem",
     &FormReqData::showItemData,
     &encoded<&FormReqData::formShowItemRequest>,
     {{"text:", 3}, {"int:0", 2}, {"null", 2}}},
    {"ShowMessage",
     &FormReqData::showMessageData,
     &encoded<&FormReqData::formShowMessageRequest>,
     {{"text:", 7}, {"int:0", 2}, {"null", 1}}},
    {"ShowDialog",
     &FormReqData::showDialogData,
     &encoded<&FormReqData::formShowDialogRequest>,
     {{"text:", 6}, {"int:0", 1}}},
    {"ShowTextBox",
     &FormReqData::showTextBoxData,
     &encoded<&FormReqData::formShowTextBoxRequest>,
     {{"text:", 13}, {"int:0", 9}, {"null", 1}}},
    {"ShowDialogForm",
     &FormReqData::showDialogFormData,
     &encoded<&FormReqData::formShowDialogFormRequest>,
     {{"text:", 6}, {"int:0", 6}}},
    {"RemoveCard",
     &FormReqData::removeCardData,
     &encoded<&FormReqData::formRemoveCardRequest>,
     {{"text:", 3}, {"int:0", 2}}},
};

TEST(FormRequests, AnUntouchedTableGivesEmptyTextsAndNotSetMenus) {
  for (const FormCommandCase& c : kFormCommands) {
    SCOPED_TRACE(c.name);
    const Table table = c.build();
    // The description is taken before the request is built, since the builder gets the same
    // entries and a change to one of them would show only by comparing with an earlier state.
    const std::string before = describe(table);
    EXPECT_EQ(leafCounts(c.form(table)), c.fresh);
    EXPECT_EQ(describe(table), before);  // read, never written
  }
}

// A kID contains its command's name, so a builder reading another command's table finds none of
// its fields and must give nulls instead of failing or picking up a field with a similar name,
// such as title.
TEST(FormRequests, ATableOfAnotherCommandGivesEveryFieldAbsent) {
  for (std::size_t i = 0; i < std::size(kFormCommands); ++i) {
    const FormCommandCase& c = kFormCommands[i];
    // Takes the next case, and the modulo pairs the last one with the first, so no command is
    // tested against its own table.
    const FormCommandCase& other = kFormCommands[(i + 1) % std::size(kFormCommands)];
    SCOPED_TRACE(std::string(c.name) + " over " + other.name);
    // Records that are built regardless, such as the dialog's buttons, do not disturb this: the
    // fields inside them are null leaves too.
    for (const auto& [leaf, count] : leafCounts(c.form(other.build()))) EXPECT_EQ(leaf, "null") << count;
  }
}

TEST(FormRequests, TheMessageCentreSendsWhatWasTyped) {
  Table table = FormReqData::showMessageCenterData();
  const std::string at = "Form_Request_ShowMessageCenterRequest-";
  entryAt(table, at + "title").set("kValue", "Kestrio");
  entryAt(table, at + "timeout").set("kValue", "300");
  entryAt(table, at + "pinpadType").set("kValue", enumValueOf(FormPinpadType::RnibPinpad));
  const FormShowMessageCenterRequest r = FormReqData::formShowMessageCenterRequest(table);
  // The arguments follow the record's own order: title, two messages, timeout, pinpad type, icon
  // name. The three entries that were not set keep their initial text and are sent, not left out.
  EXPECT_EQ(r, FormShowMessageCenterRequest("Kestrio", "", "", "300", FormPinpadType::RnibPinpad, ""));
  // A menu holding a value of another enumeration fails the build.
  entryAt(table, at + "pinpadType").set("kValue", enumValueOf(FormContinuousScreen::Default));
  // The kind alone would be right here, since both are enumeration values. It is the enumeration
  // behind the value that does not match.
  EXPECT_THROW(FormReqData::formShowMessageCenterRequest(table), FieldTypeError);
}

// The table holds nothing but the command menu, so no entry supplies classID and the field stays
// absent.
TEST(FormRequests, ClearMessageNeverSendsItsPlaceholder) {
  const Table table = FormReqData::clearMessageData();
  ASSERT_EQ(table.size(), 1u);
  EXPECT_FALSE(FormReqData::formClearMessageRequest(table).classID.has_value());
}

// Each button is a record inside the request, built whether or not the table has entries for it.
// What the table decides is whether the name in it is a text or absent.
TEST(FormRequests, TheDialogsFourButtonsAreAlwaysBuilt) {
  const std::string at = "Form_Request_ShowDialogRequest-";
  const FormSdButton unnamed{""};
  const FormShowDialogRequest fresh = FormReqData::formShowDialogRequest(FormReqData::showDialogData());
  EXPECT_EQ(fresh, FormShowDialogRequest("", unnamed, unnamed, unnamed, unnamed, "", FormContinuousScreen::NotSet));

  Table named = FormReqData::showDialogData();
  entryAt(named, at + "button2_name").set("kValue", "Yes");
  const FormShowDialogRequest yes = FormReqData::formShowDialogRequest(named);
  // The new text must arrive in the second button, although all four name entries are called
  // "name" and differ only in their kIDs.
  EXPECT_EQ(yes.button2, FormSdButton{"Yes"});
  // Folding or altering a button's group entry changes nothing that is sent.
  for (const char* group : {"button1", "button2", "button3", "button4"}) {
    // Changes the group entries themselves. The request reads the name entry below each group, so
    // the result must equal the one built before these changes.
    Entry& g = entryAt(named, at + group);
    g.set("kGroupArrowOpen", false);
    g.set("kBitmapEnable", false);
    g.set("kValue", "changed");
  }
  EXPECT_EQ(FormReqData::formShowDialogRequest(named), yes);

  // Without the name entries the four records still go out, their names absent.
  Table bare;
  for (const EntryPtr& e : FormReqData::showDialogData()) {
    // The name of "button1_name" is its last segment, "name", so this drops the four button texts
    // and keeps their group entries.
    if (e->name() != "name") bare.push_back(e);
  }
  // Twelve entries less the four names leave eight, which confirms that the filter removed what it
  // was meant to.
  ASSERT_EQ(bare.size(), 8u);
  const FormSdButton nameless{std::nullopt};
  // Fields whose entries are still in the table keep their values; only the names inside the four
  // records become absent.
  EXPECT_EQ(FormReqData::formShowDialogRequest(bare),
            FormShowDialogRequest("", nameless, nameless, nameless, nameless, "", FormContinuousScreen::NotSet));
}

// Follows the text box request through three states: untouched, with hard keys and a filled third
// button, and without any button entries.
TEST(FormRequests, TheTextBoxsButtonsAndHardKeys) {
  const std::string at = "Form_Request_ShowTextBoxRequest-";
  Table table = FormReqData::showTextBoxData();
  // A button from an untouched table: its texts are present and its key is NotSet. It differs from
  // the default-constructed button further down, whose fields are absent.
  const FormStbButton blank{"", "", FormHardKey::NotSet};
  const FormShowTextBoxRequest fresh = FormReqData::formShowTextBoxRequest(table);
  EXPECT_EQ(fresh,
            FormShowTextBoxRequest("", "", blank, blank, blank, "", FormEnableKeyType::NotSet, std::nullopt,
                                   FormSignatureBoxType::NotSet, FormContinuousScreen::NotSet, FormBarcodeName::NotSet,
                                   "", "", FormInputTextType::NotSet, FormInputType::NotSet, "", ""));

  Entry& list = entryAt(table, RequestListEnumShowTextBoxHardKeyListQuery::kHardKeyListID);
  list.set("data", FieldList{});
  // Data that is an empty list gives a present, empty vector, while the untouched table above gave
  // nullopt.
  EXPECT_EQ(FormReqData::formShowTextBoxRequest(table).hardKeyList, std::vector<std::optional<std::string>>{});
  list.set("data", FieldList{templateRow(list, {{"hardKeyList", enumValueOf(FormHardKey::Key1)}}),
                             templateRow(list, {{"hardKeyList", enumValueOf(FormHardKey::Ok)}}),
                             templateRow(list, {{"hardKeyList", enumValueOf(FormHardKey::NotSet)}})});
  entryAt(table, at + "button3_name").set("kValue", "Done");
  entryAt(table, at + "button3_color").set("kValue", "00FF00");
  entryAt(table, at + "button3_hardKey").set("kValue", enumValueOf(FormHardKey::Key9));
  entryAt(table, at + "button3").set("kGroupArrowOpen", false);
  const FormShowTextBoxRequest keyed = FormReqData::formShowTextBoxRequest(table);
  // The list is sent as texts, and these are not the member names: Key1 becomes "KEY1", Ok becomes
  // "KEYENTER" and NotSet an empty text that still keeps its place. The hard key of a button stays
  // an enumeration value, as the next check shows.
  EXPECT_EQ(keyed.hardKeyList, (std::vector<std::optional<std::string>>{"KEY1", "KEYENTER", ""}));
  EXPECT_EQ(keyed.button3, FormStbButton("Done", "00FF00", FormHardKey::Key9));
  EXPECT_EQ(keyed.button1, blank);

  // Without the button entries the three records are still built, their fields absent.
  Table bare;
  for (const EntryPtr& e : table) {
    // The dash limits the match to paths that begin with "button", which covers the groups and the
    // fields inside them.
    if (e->kID().find("-button") == std::string::npos) bare.push_back(e);
  }
  // The table has 27 entries. Each of the three buttons has four, the group, name, colour and hard
  // key, so 27 - 12 = 15 remain.
  ASSERT_EQ(bare.size(), 15u);
  const FormShowTextBoxRequest buttonless = FormReqData::formShowTextBoxRequest(bare);
  const FormStbButton empty{};
  EXPECT_EQ(buttonless.button1, empty);
  EXPECT_EQ(buttonless.button2, empty);
  EXPECT_EQ(buttonless.button3, empty);
  // The key list has its own entry, so removing the buttons must not affect it.
  EXPECT_EQ(buttonless.hardKeyList, keyed.hardKeyList);
}

// The same three states of a plain text list, checked for both commands that have one: no data,
// two items and an empty list.
TEST(FormRequests, ItemIndicesComeFromTheListsData) {
  // The lambdas below capture nothing, so they convert to plain function pointers and cases of two
  // different request classes fit into one array.
  struct Case {
    const char* name;
    Table (*build)();
    std::optional<std::vector<std::optional<std::string>>> (*indices)(const Table&);
  };
  const Case cases[] = {
      {"ShowMessage", &FormReqData::showMessageData,
       [](const Table& t) { return FormReqData::formShowMessageRequest(t).itemIndices; }},
      {"ShowItem", &FormReqData::showItemData,
       [](const Table& t) { return FormReqData::formShowItemRequest(t).itemIndices; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table table = c.build();
    EXPECT_FALSE(c.indices(table).has_value());  // no data: absent, not empty
    Entry& list = entryAt(table, std::string("Form_Request_") + c.name + "Request-itemIndices");
    list.set("data", FieldList{FieldValue("3"), FieldValue("1")});
    // The order is the order of the data: "3" stays before "1", with no sorting.
    EXPECT_EQ(c.indices(table), (std::vector<std::optional<std::string>>{"3", "1"}));
    list.set("data", FieldList{});
    EXPECT_EQ(c.indices(table), std::vector<std::optional<std::string>>{});
  }
}

// Checks the path from added rows to records, including which cells of a row send a value when
// they were not filled in.
TEST(FormRequests, ItemDetailsAreOneRecordPerRowInRowOrder) {
  Table table = FormReqData::showItemData();
  EXPECT_FALSE(FormReqData::formShowItemRequest(table).itemDetails.has_value());
  Entry& list = entryAt(table, kItemDetails);
  list.set("data", FieldList{});
  EXPECT_EQ(FormReqData::formShowItemRequest(table).itemDetails, std::vector<std::optional<FormItemDetail>>{});
  // The rows start from the list's own template and replace the named cells, so these are complete
  // rows of nine cells and not just the ones given here.
  list.set("data", FieldList{templateRow(list, {{"productName", "Coffee"}, {"price", "350"}, {"quantity", "2"}}),
                             templateRow(list, {{"productName", "Beans"},
                                                {"unit", enumValueOf(FormItemDetailUnit::PerPound)},
                                                {"unitPrice", "1299"},
                                                {"productImageDescription", "A bag"}})});
  const auto details = FormReqData::formShowItemRequest(table).itemDetails;
  ASSERT_TRUE(details.has_value());
  ASSERT_EQ(details->size(), 2u);
  // Template cells the console left alone send nothing.
  EXPECT_EQ((*details)[0], FormItemDetail("Coffee", std::nullopt, "350", FormItemDetailUnit::NotSet, std::nullopt,
                                          std::nullopt, "2", std::nullopt, std::nullopt));
  // Values land by cell name: four cells were given, and the text fields between them stay absent
  // instead of moving up.
  EXPECT_EQ((*details)[1], FormItemDetail("Beans", std::nullopt, std::nullopt, FormItemDetailUnit::PerPound, "1299",
                                          std::nullopt, std::nullopt, std::nullopt, "A bag"));
}

// In these two forms menus decide fields that could be taken for free text, such as the title of a
// text input.
TEST(FormRequests, TextInputAndDialogFormFromTheirMenus) {
  Table input = FormReqData::inputTextData();
  const std::string in = "Form_Request_InputTextRequest-";
  EXPECT_EQ(FormReqData::formInputTextRequest(input),
            FormInputTextRequest(FormInputTextPrompt::NotSet, FormInputType::NotSet, "", "", "", "",
                                 FormContinuousScreen::NotSet));
  entryAt(input, in + "title").set("kValue", enumValueOf(FormInputTextPrompt::EnterPassword));
  entryAt(input, in + "maxLength").set("kValue", "12");
  const FormInputTextRequest typed = FormReqData::formInputTextRequest(input);
  EXPECT_EQ(typed.title, FormInputTextPrompt::EnterPassword);
  EXPECT_EQ(typed.maxLength, "12");
  // The title is a prompt, never a free text.
  entryAt(input, in + "title").set("kValue", "Enter your name");
  // The title accepts a value of FormInputTextPrompt. A text in its place fails the build and is
  // not matched against the prompt names.
  EXPECT_THROW(FormReqData::formInputTextRequest(input), FieldTypeError);

  Table dialog = FormReqData::showDialogFormData();
  const std::string df = "Form_Request_ShowDialogFormRequest-";
  EXPECT_EQ(FormReqData::formShowDialogFormRequest(dialog),
            FormShowDialogFormRequest("", "", FormLabelProperty::NotSet, "", FormLabelProperty::NotSet, "",
                                      FormLabelProperty::NotSet, "", FormLabelProperty::NotSet, FormButtonType::NotSet,
                                      "", FormContinuousScreen::NotSet));
  entryAt(dialog, df + "label3").set("kValue", "Extra napkins");
  entryAt(dialog, df + "label3Property").set("kValue", enumValueOf(FormLabelProperty::Checked));
  entryAt(dialog, df + "buttonType").set("kValue", enumValueOf(FormButtonType::CheckBox));
  const FormShowDialogFormRequest chosen = FormReqData::formShowDialogFormRequest(dialog);
  EXPECT_EQ(chosen.label3, "Extra napkins");
  EXPECT_EQ(chosen.label3Property, FormLabelProperty::Checked);
  // Label texts and their properties are separate entries in a row of similar names, so this makes
  // sure that ticking label3 did not reach its neighbour.
  EXPECT_EQ(chosen.label2Property, FormLabelProperty::NotSet);
  EXPECT_EQ(chosen.buttonType, FormButtonType::CheckBox);
}

// ---- the replies

struct FormFillCase {
  // One reply table with two fills to apply to it. Each fill is called with one entry at a time
  // and holds its reply. The values need one item per entry in table order, because their count
  // also sets the expected size after the second fill.
  const char* name;
  Table (*build)();
  std::function<void(Entry&)> full;     // a reply with every field
  std::vector<FieldValue> values;       // what the table then holds, in order
  std::function<void(Entry&)> partial;  // a reply with only its response code
};

// Each reply is written as a braced list in the order of its fields, with the table's expected
// values beside it. Enumeration fields are expected as enumeration values, other fields as the
// same text that came in.
std::vector<FormFillCase> fillCases() {
  const FieldValue ok("000000"), done("Done");
  return {
      {"ShowMessageCenter",
       &FormRspData::showMessageCenterData,
       FormRspData::parseRspFormShowMessageCenterResponse({"000000", "Done", FormPinpadType::ExternalPinpad}),
       {ok, done, enumValueOf(FormPinpadType::ExternalPinpad)},
       FormRspData::parseRspFormShowMessageCenterResponse({"100001", std::nullopt, std::nullopt})},
      {"InputText",
       &FormRspData::inputTextData,
       FormRspData::parseRspFormInputTextResponse({"000000", "Done", "42"}),
       {ok, done, "42"},
       FormRspData::parseRspFormInputTextResponse({"100001", std::nullopt, std::nullopt})},
      {"ClearMessage",
       &FormRspData::clearMessageData,
       FormRspData::parseRspFormClearMessageResponse({"000000", "Done"}),
       {ok, done},
       FormRspData::parseRspFormClearMessageResponse({"100001", std::nullopt})},
      {"ShowItem",
       &FormRspData::showItemData,
       FormRspData::parseRspFormShowItemResponse({"000000", "Done"}),
       {ok, done},
       FormRspData::parseRspFormShowItemResponse({"100001", std::nullopt})},
      {"ShowMessage",
       &FormRspData::showMessageData,
       FormRspData::parseRspFormShowMessageResponse({"000000", "Done"}),
       {ok, done},
       FormRspData::parseRspFormShowMessageResponse({"100001", std::nullopt})},
      {"ShowDialog",
       &FormRspData::showDialogData,
       FormRspData::parseRspFormShowDialogResponse({"000000", "Done", "2"}),
       {ok, done, "2"},
       FormRspData::parseRspFormShowDialogResponse({"100001", std::nullopt, std::nullopt})},
      {"ShowTextBox",
       &FormRspData::showTextBoxData,
       FormRspData::parseRspFormShowTextBoxResponse(
           {"000000", "Done", "1", FormSignatureStatus::SignatureProvided, "10,20^30,40~", "typed"}),
       {ok, done, "1", enumValueOf(FormSignatureStatus::SignatureProvided), "10,20^30,40~", "typed"},
       FormRspData::parseRspFormShowTextBoxResponse({"100001", {}, {}, {}, {}, {}})},
      {"ShowDialogForm",
       &FormRspData::showDialogFormData,
       FormRspData::parseRspFormShowDialogFormResponse({"000000", "Done", "3"}),
       {ok, done, "3"},
       FormRspData::parseRspFormShowDialogFormResponse({"100001", std::nullopt, std::nullopt})},
      {"RemoveCard",
       &FormRspData::removeCardData,
       FormRspData::parseRspFormRemoveCardResponse({"000000", "Done", FormPinpadType::InternalPinpad}),
       {ok, done, enumValueOf(FormPinpadType::InternalPinpad)},
       FormRspData::parseRspFormRemoveCardResponse({"100001", std::nullopt, std::nullopt})},
  };
}

// Reads kValue from each entry in table order; an entry that a fill has emptied contributes a
// null, so the positions stay aligned.
std::vector<FieldValue> valuesOf(const Table& table) {
  std::vector<FieldValue> values;
  for (const EntryPtr& e : table) values.push_back((*e)["kValue"]);
  return values;
}

// Fills one table twice. The second reply has no more than a response code, so anything else still
// in the table would be left over from the first.
TEST(FormFills, EachReplyFillsItsTableAndASecondReplyLeavesNothingOfTheFirst) {
  for (const FormFillCase& c : fillCases()) {
    SCOPED_TRACE(c.name);
    Table table = c.build();
    fillTable(table, c.full, c.name);
    EXPECT_EQ(valuesOf(table), c.values);
    fillTable(table, c.partial, c.name);
    // Fields missing from the reply become null. They neither keep the old value nor return to the
    // text the table was built with.
    std::vector<FieldValue> rest(c.values.size(), FieldValue());
    // Index 0 is responseCode, the first entry of each reply table and the one field the partial
    // reply has.
    rest[0] = FieldValue("100001");
    EXPECT_EQ(valuesOf(table), rest);
    // Emptying an entry does not hide it: kShow stays true whether or not the reply had a value
    // for it.
    for (const EntryPtr& e : table) EXPECT_EQ((*e)["kShow"], FieldValue(true)) << e->kID();
  }
}

// A fill knows the kIDs of its own reply only. Over the next command's table it finds no match, so
// even responseCode, which both tables have under different prefixes, ends up null.
TEST(FormFills, AFillOverAnotherCommandsTableEmptiesIt) {
  const std::vector<FormFillCase> cases = fillCases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const FormFillCase& other = cases[(i + 1) % cases.size()];
    SCOPED_TRACE(std::string(cases[i].name) + " over " + other.name);
    Table table = other.build();
    fillTable(table, cases[i].full, other.name);
    // A vector made from a size alone holds default FieldValue objects, which are null, one for
    // each entry.
    EXPECT_EQ(valuesOf(table), std::vector<FieldValue>(table.size()));
  }
}

// Calls the lookups behind the fills directly, first with kIDs of their own reply and then with
// ones that come close.
TEST(FormFills, TheLookupsAnswerTheirOwnKIDsOnly) {
  const FormShowMessageCenterResponse centre{"000000", "Done", FormPinpadType::RnibPinpad};
  EXPECT_EQ(
      FormRspData::_parseFormShowMessageCenterResponse("Form_Response_ShowMessageCenterResponse-pinpadType", centre)
          .value,
      FieldValue(enumValueOf(FormPinpadType::RnibPinpad)));
  const FormShowTextBoxResponse box{"000000", "Done", "2", FormSignatureStatus::SignatureNotProvided, "", "x"};
  EXPECT_EQ(FormRspData::_parseFormShowTextBoxResponse("Form_Response_ShowTextBoxResponse-signStatus", box).value,
            FieldValue(enumValueOf(FormSignatureStatus::SignatureNotProvided)));
  EXPECT_EQ(FormRspData::_parseFormShowTextBoxResponse("Form_Response_ShowTextBoxResponse-text", box).value,
            FieldValue("x"));
  // Near misses: the same field in another reply, the same field on the request side, the field
  // without its prefix, and the prefix without a field. A lookup that compared only the end or the
  // start of the kID would accept some of them.
  for (const char* kID :
       {"Form_Response_RemoveCardResponse-pinpadType", "Form_Request_ShowMessageCenterRequest-pinpadType", "pinpadType",
        "Form_Response_ShowMessageCenterResponse-", ""}) {
    EXPECT_TRUE(FormRspData::_parseFormShowMessageCenterResponse(kID, centre).value.isNull()) << kID;
  }
  // Both replies have a buttonNumber, so this pair checks in both directions that the command part
  // of the kID is compared too.
  EXPECT_TRUE(
      FormRspData::_parseFormShowTextBoxResponse("Form_Response_ShowDialogResponse-buttonNumber", box).value.isNull());
  EXPECT_TRUE(FormRspData::_parseFormShowDialogResponse("Form_Response_ShowTextBoxResponse-buttonNumber",
                                                        FormShowDialogResponse{"0", "m", "2"})
                  .value.isNull());
}

// A fill needs an entry with a type and a kID that is a text, and throws when either is missing or
// of another kind.
TEST(FormFills, AnEntryWithoutAKindOrATextKIDFailsTheFill) {
  const auto fill = FormRspData::parseRspFormShowDialogResponse({"000000", "Done", "2"});
  // The kID is one this reply knows, so the missing type alone must cause the error.
  Entry untyped{{"kID", "Form_Response_ShowDialogResponse-buttonNumber"}, {"kValue", " "}};
  EXPECT_THROW(fill(untyped), FieldTypeError);
  // Here the type is present and the kID is a number, which must not be taken for an unknown kID
  // and simply emptied.
  Entry numbered{{"type", DataItemType::CellInput}, {"kID", 7}, {"kValue", " "}};
  EXPECT_THROW(fill(numbered), FieldTypeError);
  // The error comes before anything is written, so the entry keeps the value it had.
  EXPECT_EQ(numbered["kValue"], FieldValue(" "));
}

}  // namespace
}  // namespace kestrio::poslink
