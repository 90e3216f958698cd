// The Form tab's round trip: a request table edited as the console edits it → the
// request builder → the module's Form client → the program's messenger and bridge →
// the simulated terminal's screen and customer → the reply's fill of the command's
// response table, for all nine commands.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "app/poslink2/channels/form_client_fixture.h"
#include "app/poslink2/field_tables/request_data_base.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "app/poslink2/field_tables/table_test_support.h"
#include "poslink/form_field_tables.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkForm;
using terminal::ComText;
using terminal::PropertyValue;
using terminal::SimulatedTerminalLibrary;

using Fill = std::function<void(Entry&)>;

// Builds the command's request from the table, sends it and gives the reply's fill,
// or nothing when the channel failed.
template <auto Form, auto Call, auto Parse>
std::optional<Fill> run(POSLinkFormApi& api, const Table& table) {
  // The three template arguments are the table-to-request builder, the client's member function
  // and the reply-to-fill parser. Since they are fixed at compile time, every instance has the
  // same plain signature and can be stored in RoundTrip::run, although the request and response
  // types differ.
  const auto reply = QCoro::waitFor((api.*Call)(Form(table)));
  // Nothing is returned only when the channel itself failed. A refusal that comes as a response is
  // an ok() reply and still yields a fill.
  if (!reply.ok()) return std::nullopt;
  return Parse(reply.value());
}

// The key is kValue for a single field and data for a list's rows. A missing id throws, and
// GoogleTest reports the escaped exception as a failure and ends the test, so a mistyped id cannot
// pass as an unedited field.
void set(Table& table, const std::string& kID, const std::string& key, FieldValue value) {
  const EntryPtr e = findEntry(table, kID);
  if (!e) throw std::out_of_range(kID);
  e->set(key, std::move(value));
}

// One command's whole trip as data: the test's loop makes the request table, edits it, sends it,
// fills the response table and looks at the screen, in that order. Covering another command takes
// one more row and no new loop code.
struct RoundTrip {
  // The library member's name with a capital first letter; the test lowers that letter and
  // compares the result with the recorded calls.
  const char* name;
  Table (*request)();
  std::function<void(Table&)> edit;
  std::optional<Fill> (*run)(POSLinkFormApi&, const Table&);
  Table (*response)();
  // Needs one value for every entry, in the table's order, because the whole lists are compared.
  std::vector<FieldValue> shown;  // the response table's values after the reply
  std::function<void(const SimulatedTerminalLibrary&)> screen;
};

// With no screen up this gives a default PropertyValue, so a check against an expected text fails
// with a message instead of dereferencing null.
PropertyValue onScreen(const SimulatedTerminalLibrary& library, const char* property) {
  const auto screen = library.formScreen();
  return screen ? screen->value(property) : PropertyValue();
}

constexpr const char* kSignature = "10,20^30,40^0,65535^50,60~";

// The rows run from top to bottom on one terminal. ShowDialog's expected 2 is not in its request:
// it comes from the script the test sets before the loop.
std::vector<RoundTrip> roundTrips() {
  // Every expected list opens with these two, the response code and the response message.
  const FieldValue ok("000000"), okText("OK");
  return {
      {"ShowMessageCenter",
       &FormReqData::showMessageCenterData,
       [](Table& t) {
         set(t, "Form_Request_ShowMessageCenterRequest-message1", "kValue", "Welcome");
         set(t, "Form_Request_ShowMessageCenterRequest-pinpadType", "kValue",
             enumValueOf(FormPinpadType::ExternalPinpad));
       },
       &run<&FormReqData::formShowMessageCenterRequest, &POSLinkFormApi::showMessageCenter,
            &FormRspData::parseRspFormShowMessageCenterResponse>,
       &FormRspData::showMessageCenterData,
       {ok, okText, enumValueOf(FormPinpadType::ExternalPinpad)},
       [](const SimulatedTerminalLibrary& l) {
         EXPECT_EQ(onScreen(l, "message1"), PropertyValue(ComText(u"Welcome")));
       }},
      {"InputText",
       &FormReqData::inputTextData,
       [](Table& t) {
         set(t, "Form_Request_InputTextRequest-title", "kValue",
             enumValueOf(FormInputTextPrompt::EnterTheNumberOfGuests));
         set(t, "Form_Request_InputTextRequest-defaultValue", "kValue", "4");
       },
       &run<&FormReqData::formInputTextRequest, &POSLinkFormApi::inputText,
            &FormRspData::parseRspFormInputTextResponse>,
       &FormRspData::inputTextData,
       {ok, okText, "4"},
       [](const SimulatedTerminalLibrary& l) { EXPECT_EQ(onScreen(l, "title"), PropertyValue(std::int32_t{4})); }},
      {"ShowItem",
       &FormReqData::showItemData,
       [](Table& t) {
         // A list entry keeps its rows under data. templateRow makes a row from the list's own
         // entry with the named fields filled in, so the two rows can set different fields: a
         // price for one, a unit for the other.
         const std::string list = "Form_Request_ShowItemRequest-itemDetails";
         set(t, list, "data",
             FieldList{templateRow(*findEntry(t, list), {{"productName", "Burger"}, {"price", "1250"}}),
                       templateRow(*findEntry(t, list),
                                   {{"productName", "Beans"}, {"unit", enumValueOf(FormItemDetailUnit::PerPound)}})});
         set(t, "Form_Request_ShowItemRequest-itemIndices", "data", FieldList{FieldValue("1"), FieldValue("2")});
       },
       &run<&FormReqData::formShowItemRequest, &POSLinkFormApi::showItem, &FormRspData::parseRspFormShowItemResponse>,
       &FormRspData::showItemData,
       {ok, okText},
       [](const SimulatedTerminalLibrary& l) {
         const PropertyValue items = onScreen(l, "itemDetails");
         const auto* shown = std::get_if<terminal::ObjectArray>(&items);
         ASSERT_NE(shown, nullptr);
         EXPECT_EQ(shown->size(), 2u);
         // The indices were given as plain values, not as template rows, and arrive as a text
         // array in the same order.
         EXPECT_EQ(onScreen(l, "itemIndices"), PropertyValue(terminal::TextArray{ComText(u"1"), ComText(u"2")}));
       }},
      {"ShowMessage",
       &FormReqData::showMessageData,
       [](Table& t) { set(t, "Form_Request_ShowMessageRequest-displayMessage1", "kValue", "Burger 12.50"); },
       &run<&FormReqData::formShowMessageRequest, &POSLinkFormApi::showMessage,
            &FormRspData::parseRspFormShowMessageResponse>,
       &FormRspData::showMessageData,
       {ok, okText},
       [](const SimulatedTerminalLibrary& l) {
         EXPECT_EQ(onScreen(l, "displayMessage1"), PropertyValue(ComText(u"Burger 12.50")));
       }},
      {"ShowDialog",
       &FormReqData::showDialogData,
       [](Table& t) {
         set(t, "Form_Request_ShowDialogRequest-title", "kValue", "Add a tip?");
         set(t, "Form_Request_ShowDialogRequest-button1_name", "kValue", "No");
         set(t, "Form_Request_ShowDialogRequest-button2_name", "kValue", "Yes");
       },
       &run<&FormReqData::formShowDialogRequest, &POSLinkFormApi::showDialog,
            &FormRspData::parseRspFormShowDialogResponse>,
       &FormRspData::showDialogData,
       {ok, okText, "2"},
       [](const SimulatedTerminalLibrary& l) {
         EXPECT_EQ(onScreen(l, "title"), PropertyValue(ComText(u"Add a tip?")));
       }},
      {"ShowTextBox",
       &FormReqData::showTextBoxData,
       [](Table& t) {
         // The field inside each row has the same name as the list, hardKeyList, and each row
         // holds one key.
         const std::string list = "Form_Request_ShowTextBoxRequest-hardKeyList";
         set(t, "Form_Request_ShowTextBoxRequest-signatureBox", "kValue",
             enumValueOf(FormSignatureBoxType::TerminalPreference));
         set(t, list, "data",
             FieldList{templateRow(*findEntry(t, list), {{"hardKeyList", enumValueOf(FormHardKey::Ok)}}),
                       templateRow(*findEntry(t, list), {{"hardKeyList", enumValueOf(FormHardKey::Cancel)}})});
       },
       &run<&FormReqData::formShowTextBoxRequest, &POSLinkFormApi::showTextBox,
            &FormRspData::parseRspFormShowTextBoxResponse>,
       &FormRspData::showTextBoxData,
       {ok, okText, "1", enumValueOf(FormSignatureStatus::SignatureProvided), kSignature, ""},
       [](const SimulatedTerminalLibrary& l) {
         // The row order is kept: Ok goes out as 13 and Cancel as 12.
         EXPECT_EQ(onScreen(l, "hardKeyList"), PropertyValue(terminal::IntegerArray{13, 12}));
       }},
      {"ShowDialogForm",
       &FormReqData::showDialogFormData,
       [](Table& t) {
         set(t, "Form_Request_ShowDialogFormRequest-label1", "kValue", "Cash");
         set(t, "Form_Request_ShowDialogFormRequest-buttonType", "kValue", enumValueOf(FormButtonType::RadioButton));
       },
       &run<&FormReqData::formShowDialogFormRequest, &POSLinkFormApi::showDialogForm,
            &FormRspData::parseRspFormShowDialogFormResponse>,
       &FormRspData::showDialogFormData,
       {ok, okText, "1"},
       [](const SimulatedTerminalLibrary& l) { EXPECT_EQ(onScreen(l, "label1"), PropertyValue(ComText(u"Cash"))); }},
      {"RemoveCard",
       &FormReqData::removeCardData,
       [](Table& t) {
         set(t, "Form_Request_RemoveCardRequest-message1", "kValue", "Please remove the card");
         set(t, "Form_Request_RemoveCardRequest-pinpadType", "kValue", enumValueOf(FormPinpadType::InternalPinpad));
       },
       &run<&FormReqData::formRemoveCardRequest, &POSLinkFormApi::removeCard,
            &FormRspData::parseRspFormRemoveCardResponse>,
       &FormRspData::removeCardData,
       {ok, okText, enumValueOf(FormPinpadType::InternalPinpad)},
       [](const SimulatedTerminalLibrary& l) {
         // ShowMessageCenter also fills message1, but with Welcome, so a screen left over from it
         // would not pass here.
         EXPECT_EQ(onScreen(l, "message1"), PropertyValue(ComText(u"Please remove the card")));
       }},
      {"ClearMessage",
       &FormReqData::clearMessageData,
       [](Table&) {},
       &run<&FormReqData::formClearMessageRequest, &POSLinkFormApi::clearMessage,
            &FormRspData::parseRspFormClearMessageResponse>,
       &FormRspData::clearMessageData,
       {ok, okText},
       [](const SimulatedTerminalLibrary& l) { EXPECT_EQ(l.formScreen(), nullptr); }},
  };
}

class FormTablesE2E : public testing::FormClientFixture {
 protected:
  // The base call registers the handlers; leaving it out would make every command fail on the
  // channel. The handshake is needed too, since without a terminal the replies hold only the
  // no-terminal text.
  void SetUp() override {
    FormClientFixture::SetUp();
    openTerminal();
  }
};

TEST_F(FormTablesE2E, EachCommandsTableReachesTheScreenAndItsReplyFillsTheResponseTable) {
  SimulatedTerminalLibrary::MemberScript secondButton;
  secondButton.properties = {{"buttonNumber", ComText(u"2")}};
  library.setMemberScript("form", "showDialog", secondButton);
  std::vector<std::string> members;
  for (const RoundTrip& c : roundTrips()) {
    SCOPED_TRACE(c.name);
    Table request = c.request();
    c.edit(request);
    const std::optional<Fill> fill = c.run(form, request);
    // Stops before the fill is dereferenced when the channel failed; the trace names the command.
    ASSERT_TRUE(fill.has_value());
    Table response = c.response();
    fillTable(response, *fill, c.name);
    // Both sides are turned into texts by describe, so texts and menu values fit one comparison
    // and a mismatch can be read in the output.
    std::vector<std::string> values, shown;
    for (const EntryPtr& e : response) values.push_back(describe((*e)["kValue"]));
    for (const FieldValue& v : c.shown) shown.push_back(describe(v));
    EXPECT_EQ(values, shown);
    // The screen has to be checked before the next row puts up its own.
    c.screen(library);
    std::string member = c.name;
    // ShowItem becomes showItem. The cast to unsigned char is needed because tolower is undefined
    // for negative char values.
    member[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(member[0])));
    members.push_back(member);
  }
  std::vector<std::string> called;
  for (const auto& call : library.groupCalls()) called.push_back(call.member);
  // Equal lists mean one library call for each row, in row order, and no others.
  EXPECT_EQ(called, members);
}

TEST_F(FormTablesE2E, TheStoresHoldTheMessageCentreTablesFromTheirFirstRead) {
  RequestDataBase requests;
  ResponseDataBase responses;
  // Held as a reference, so that the edit below lands in the store's table and not in a copy.
  Table& first = requests.formData();
  EXPECT_EQ(&requests.formData(), &first);
  ASSERT_EQ(first.size(), FormReqData::showMessageCenterData().size());
  // The table opens with the command menu, ahead of the request's own fields.
  EXPECT_EQ(first.front()->kID(), "FormCommand");
  set(first, "Form_Request_ShowMessageCenterRequest-title", "kValue", "Kestrio");
  // The second read is the same list, edits and all: it goes out as typed.
  const auto fill = run<&FormReqData::formShowMessageCenterRequest, &POSLinkFormApi::showMessageCenter,
                        &FormRspData::parseRspFormShowMessageCenterResponse>(form, requests.formData());
  ASSERT_TRUE(fill.has_value());
  EXPECT_EQ(onScreen(library, "title"), PropertyValue(ComText(u"Kestrio")));
  Table& shown = responses.formData();
  EXPECT_EQ(&responses.formData(), &shown);
  fillTable(shown, *fill, "Form response table");
  EXPECT_EQ((*shown[0])["kValue"], FieldValue("000000"));
  // Position 2 comes after the response code and message. It reads NotSet here, where the
  // request's pinpad type was not edited.
  EXPECT_EQ((*shown[2])["kValue"], FieldValue(enumValueOf(FormPinpadType::NotSet)));
}

}  // namespace
}  // namespace kestrio::poslink
