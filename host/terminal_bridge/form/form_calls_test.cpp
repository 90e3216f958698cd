// The Form group on the terminal call runner: what each builder put into the
// library request (from the recorded puts), what the readers make of the
// library's response, and the failure answers whose only field is the message.
#include <functional>
#include <string>
#include <vector>

#include "host/terminal_bridge/core/terminal_call.h"
#include "host/terminal_bridge/form/form_conversions.h"
#include "host/terminal_bridge/form/form_test_support.h"
#include "host/terminal_library/library_classes.h"
#include "poslink/form_samples.h"

namespace POSLinkForm {
namespace {

using kestrio::terminal::ComText;
using kestrio::terminal::IntegerArray;
using kestrio::terminal::LibraryObject;
using kestrio::terminal::ObjectArray;
using kestrio::terminal::PropertyValue;
using kestrio::terminal::SimulatedObject;
using kestrio::terminal::SimulatedTerminalLibrary;
using kestrio::terminal::TextArray;
using MemberScript = SimulatedTerminalLibrary::MemberScript;
using testing::FormFixture;

// What a failure answer of any Form response looks like: the message alone.
struct Answer {
  // True when the reply equals a response in which nothing but the message was set; one further
  // field with a value makes it false.
  bool onlyMessage;
  // Kept as an optional because an empty message and an absent one are different answers, and the
  // cases below expect the empty one for some result codes.
  std::optional<std::string> message;
};

// One Form operation, run with an empty request.
struct Operation {
  // Also the key under which the test sets the library's script, so it has to name the same member
  // that `run` calls.
  const char* member;
  std::function<Answer(FormFixture&)> run;
};

// Request and Response are deduced from the member pointer and then hidden behind std::function,
// which lets operations with different types share one vector. The lambda holds the pointer by
// value, so it stays valid after this function returns.
template <typename Request, typename Response>
Operation operation(const char* member, void (POSLinkPluginForm::*call)(const Request&, Reply<Response>)) {
  // Instead of checking each response's fields by name, this copies the reply's message into a
  // default response and compares the two. The same few lines therefore serve all nine response
  // types, and a field added to a response is covered as soon as its equality operator includes
  // it.
  return {member, [call](FormFixture& f) {
            const Response reply = f.run(call, Request());
            Response onlyMessage;
            onlyMessage.responseMessage = reply.responseMessage;
            return Answer{reply == onlyMessage, reply.responseMessage};
          }};
}

// Built once, on first use, and shared by reference afterwards. An operation missing from this
// list is not covered by the failure test that loops over it.
const std::vector<Operation>& operations() {
  static const std::vector<Operation> ops = {
      operation("showMessageCenter", &POSLinkPluginForm::showMessageCenter),
      operation("inputText", &POSLinkPluginForm::inputText),
      operation("clearMessage", &POSLinkPluginForm::clearMessage),
      operation("showItem", &POSLinkPluginForm::showItem),
      operation("showMessage", &POSLinkPluginForm::showMessage),
      operation("showDialog", &POSLinkPluginForm::showDialog),
      operation("showTextBox", &POSLinkPluginForm::showTextBox),
      operation("showDialogForm", &POSLinkPluginForm::showDialogForm),
      operation("removeCard", &POSLinkPluginForm::removeCard),
  };
  return ops;
}

// Reads requests back from the puts that the library recorded. It does not open the terminal
// itself: each test does so when it needs to, because the NoHandshake case has to run without one.
class FormCalls : public FormFixture {
 protected:
  // The value put at `place`, or nothing when the place was not written.
  static std::optional<PropertyValue> putAt(const SimulatedObject& object, int place) {
    // The loop does not stop at the first match, so if a place is written twice the last value is
    // returned, as the later put would win. No value at all means that the place was never
    // written, which differs from a place that received an empty text or a null object.
    std::optional<PropertyValue> value;
    for (const auto& put : object.puts()) {
      if (put.place == place) value = put.value;
    }
    return value;
  }
  // Keeps the order of writing and any repeats, so comparing with a list of places also checks the
  // builder's order and that no place was put twice.
  static std::vector<int> placesPut(const SimulatedObject& object) {
    std::vector<int> places;
    for (const auto& put : object.puts()) places.push_back(put.place);
    return places;
  }
};

// Runs five cases against nine operations on one fixture, 45 calls in all, so each round has to
// undo what the round before it left in the session.
TEST_F(FormCalls, EveryOperationAnswersACallTheLibraryDidNotCarryOutWithTheMessageAlone) {
  struct Case {
    const char* name;
    // When false, no terminal is opened, and the call must be answered without reaching the
    // library.
    bool handshake;
    std::function<void(MemberScript&)> script;
    const char* message;
  };
  // The message does not always describe a failure: a call whose response is missing still answers
  // "OK", and codes 10 and -2 answer with a text that is present but empty.
  const Case cases[] = {
      {"ConnectErrorBesideAResponse", true, [](MemberScript& s) { s.resultCode = 3; }, "Connect Error"},
      {"OkWithoutResponse", true, [](MemberScript& s) { s.noResponse = true; }, "OK"},
      {"CodeTen", true, [](MemberScript& s) { s.resultCode = 10; }, ""},
      {"CodeMinusTwo", true, [](MemberScript& s) { s.resultCode = -2; }, ""},
      {"NoHandshake", false, [](MemberScript&) {}, kestrio::host::kNoTerminalText},
  };
  for (const Case& c : cases) {
    for (const Operation& op : operations()) {
      SCOPED_TRACE(std::string(c.name) + " " + op.member);
      // Drops the terminal of the previous round. Without this, the NoHandshake case would still
      // find the one opened for CodeMinusTwo and its call would go through.
      session.clearTerminal();
      if (c.handshake) openTerminal();
      // A new script for each round keeps a result code or a missing response from leaking into
      // the next case.
      MemberScript script;
      c.script(script);
      library.setMemberScript("form", op.member, script);
      // The record of calls grows over the whole test, so only the difference counts. With a
      // handshake it is 1 even when the library reports an error, since the call was made; without
      // a handshake it is 0.
      const std::size_t callsBefore = library.groupCalls().size();
      const Answer answer = op.run(*this);
      EXPECT_TRUE(answer.onlyMessage);
      EXPECT_EQ(answer.message, std::optional<std::string>(c.message));
      EXPECT_EQ(library.groupCalls().size(), callsBefore + (c.handshake ? 1 : 0));
    }
  }
}

TEST_F(FormCalls, TheClearRequestCarriesNoPropertyAndTextsGoCutAndNeverAbsent) {
  openTerminal();
  FormClearMessageRequest clear;
  // Set on purpose although it must not arrive: the builder of this request puts nothing, as the
  // empty list of puts below shows.
  clear.classID = "placeholder";
  run(&POSLinkPluginForm::clearMessage, clear);
  ASSERT_TRUE(lastRequest());
  EXPECT_STREQ(lastRequest()->libraryClass().name, "POSLinkAdmin.Form.ClearMessageRequest");
  EXPECT_TRUE(lastRequest()->puts().empty());

  FormRemoveCardRequest card;
  card.message2 = "";
  // The length is given because the text contains a NUL: 6 + 1 + 4 = 11 characters. Built from the
  // literal alone, the string would already end after REMOVE, and the check at place 5 could not
  // show that the cut happens on the way to the library.
  card.icon = std::string("REMOVE\0CARD", 11);
  card.pinpadType = FormPinpadType::RnibPinpad;
  run(&POSLinkPluginForm::removeCard, card);
  ASSERT_TRUE(lastRequest());
  EXPECT_EQ(putAt(*lastRequest(), 1), PropertyValue(ComText()));  // absent
  EXPECT_EQ(putAt(*lastRequest(), 2), PropertyValue(ComText()));  // empty
  EXPECT_EQ(putAt(*lastRequest(), 3), std::nullopt);              // an absent enumeration keeps the library's own
  EXPECT_EQ(putAt(*lastRequest(), 4), PropertyValue(std::int32_t{3}));
  EXPECT_EQ(putAt(*lastRequest(), 5), PropertyValue(ComText(u"REMOVE")));

  // The same enumeration value is sent as 3 here as well, but at place 5 instead of place 4;
  // places belong to each request class and cannot be carried over from one to another.
  FormShowMessageCenterRequest centre;
  centre.pinpadType = FormPinpadType::RnibPinpad;
  run(&POSLinkPluginForm::showMessageCenter, centre);
  EXPECT_EQ(putAt(*lastRequest(), 5), PropertyValue(std::int32_t{3}));
}

TEST_F(FormCalls, ListsAreWrittenOnlyWhenPresentAndTheSkippedPlacesNever) {
  openTerminal();
  struct Case {
    const char* name;
    std::function<void(FormFixture&)> run;
    // In these pairs an empty optional means that the place must not have been written, while an
    // empty array means that it was written with no elements.
    std::vector<std::pair<int, std::optional<PropertyValue>>> expected;
  };
  const Case cases[] = {
      {"ShowItemAbsent",
       [](FormFixture& f) { f.run(&POSLinkPluginForm::showItem, FormShowItemRequest()); },
       {{5, std::nullopt}, {8, std::nullopt}}},
      {"ShowItemEmpty",
       [](FormFixture& f) {
         FormShowItemRequest r;
         r.itemDetails = std::vector<std::optional<FormItemDetail>>{};
         r.itemIndices = std::vector<std::optional<std::string>>{};
         f.run(&POSLinkPluginForm::showItem, r);
       },
       {{5, PropertyValue(ObjectArray{})}, {8, PropertyValue(TextArray{})}}},
      {"ShowMessageEmpty",
       [](FormFixture& f) {
         FormShowMessageRequest r;
         r.itemIndices = std::vector<std::optional<std::string>>{};
         f.run(&POSLinkPluginForm::showMessage, r);
       },
       {{11, PropertyValue(TextArray{})}}},
      {"ShowMessageIndices",
       [](FormFixture& f) {
         FormShowMessageRequest r;
         r.itemIndices = std::vector<std::optional<std::string>>{"2", "5"};
         f.run(&POSLinkPluginForm::showMessage, r);
       },
       {{11, PropertyValue(TextArray{ComText(u"2"), ComText(u"5")})}}},
      {"ShowItemAbsentIndex",
       [](FormFixture& f) {
         FormShowItemRequest r;
         // An absent element is left out and the rest move up, so three entries become two texts.
         r.itemIndices = std::vector<std::optional<std::string>>{"3", std::nullopt, "7"};
         f.run(&POSLinkPluginForm::showItem, r);
       },
       {{8, PropertyValue(TextArray{ComText(u"3"), ComText(u"7")})}}},
      {"TextBoxAbsent",
       [](FormFixture& f) { f.run(&POSLinkPluginForm::showTextBox, FormShowTextBoxRequest()); },
       {{8, std::nullopt}}},
      {"TextBoxEmpty",
       [](FormFixture& f) {
         FormShowTextBoxRequest r;
         r.hardKeyList = std::vector<std::optional<std::string>>{};
         f.run(&POSLinkPluginForm::showTextBox, r);
       },
       {{8, PropertyValue(IntegerArray{})}}},
      {"TextBoxKeys",
       [](FormFixture& f) {
         FormShowTextBoxRequest r;
         // Texts that match no key are not left out: they become 0 and hold their position, so
         // four entries give the four codes 1, 13, 0, 0.
         r.hardKeyList = std::vector<std::optional<std::string>>{"KEY0", "KEYENTER", "", "key1"};
         f.run(&POSLinkPluginForm::showTextBox, r);
       },
       {{8, PropertyValue(IntegerArray{1, 13, 0, 0})}}},
      {"TextBoxAbsentKey",
       [](FormFixture& f) {
         FormShowTextBoxRequest r;
         // Unlike an unknown text, an absent key takes no position: the result is 2 and 11,
         // without a 0 between them.
         r.hardKeyList = std::vector<std::optional<std::string>>{"KEY1", std::nullopt, "KEYCLEAR"};
         f.run(&POSLinkPluginForm::showTextBox, r);
       },
       {{8, PropertyValue(IntegerArray{2, 11})}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.run(*this);
    ASSERT_TRUE(lastRequest());
    for (const auto& [place, value] : c.expected) EXPECT_EQ(putAt(*lastRequest(), place), value) << place;
  }

  // Every field set: place 7 of the item request and 10 of the message request stay untouched.
  run(&POSLinkPluginForm::showItem, samples::sampleFormShowItemRequest(2));
  EXPECT_EQ(placesPut(*lastRequest()), (std::vector<int>{1, 2, 3, 4, 5, 6, 8}));
  // putAt returns a copy, and `items` below points into it. The copy needs a name of its own to
  // outlive that statement; taking the pointer from a temporary would leave it dangling.
  const std::optional<PropertyValue> itemsPut = putAt(*lastRequest(), 5);
  ASSERT_TRUE(itemsPut);
  const auto* items = std::get_if<ObjectArray>(&*itemsPut);
  ASSERT_NE(items, nullptr);
  // Stops the test before front() is called on an empty list, which would be undefined.
  ASSERT_FALSE(items->empty());
  const auto item = std::dynamic_pointer_cast<SimulatedObject>(items->front());
  ASSERT_TRUE(item);
  EXPECT_STREQ(item->libraryClass().name, "POSLinkAdmin.Util.ItemDetail");
  EXPECT_EQ(placesPut(*item), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  run(&POSLinkPluginForm::showMessage, samples::sampleFormShowMessageRequest(2));
  EXPECT_EQ(placesPut(*lastRequest()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11}));
}

// Covers three states of a button: absent, present without a name, and present with one. Each has
// its own result at the library, so none may be folded into another.
TEST_F(FormCalls, ButtonsArePutAsTheirObjectsOrNull) {
  openTerminal();
  FormShowDialogRequest dialog;
  dialog.button1 = FormSdButton{};
  dialog.button1->name = "Yes";
  dialog.button3 = FormSdButton{};  // present, without a name
  dialog.button4 = FormSdButton{};
  dialog.button4->name = "No";
  run(&POSLinkPluginForm::showDialog, dialog);
  ASSERT_TRUE(lastRequest());
  // Looks up the last request anew on each call, so after the text box call it reads that request
  // and no longer the dialog's. It returns null for an unwritten place, for a value that is not an
  // object and for a null object alike, which is why the absent button2 is checked through putAt
  // instead.
  const auto button = [&](int place) -> std::shared_ptr<SimulatedObject> {
    const auto value = putAt(*lastRequest(), place);
    if (!value) return nullptr;
    const auto* object = std::get_if<std::shared_ptr<LibraryObject>>(&*value);
    return object ? std::dynamic_pointer_cast<SimulatedObject>(*object) : nullptr;
  };
  // In the dialog request each button sits one place after its number: button1 at 2, button3 at 4,
  // button4 at 5.
  ASSERT_TRUE(button(2));
  EXPECT_STREQ(button(2)->libraryClass().name, "POSLinkAdmin.Util.SdButton");
  EXPECT_EQ(button(2)->value("name"), PropertyValue(ComText(u"Yes")));
  // The absent button2 is a null object, put all the same.
  ASSERT_TRUE(putAt(*lastRequest(), 3));
  EXPECT_EQ(*putAt(*lastRequest(), 3), PropertyValue(std::shared_ptr<LibraryObject>()));
  ASSERT_TRUE(button(4));
  EXPECT_EQ(button(4)->value("name"), PropertyValue(ComText()));
  ASSERT_TRUE(button(5));
  EXPECT_EQ(button(5)->value("name"), PropertyValue(ComText(u"No")));

  FormShowTextBoxRequest box;
  box.button2 = FormStbButton{};
  box.button2->name = "Enter";
  box.button2->hardKey = FormHardKey::Ok;
  run(&POSLinkPluginForm::showTextBox, box);
  // Here button2 is at place 4, not 3 as in the dialog. Its key Ok is sent as 13, the code that
  // the text KEYENTER gives in a key list, and the color that was never set goes as an empty text.
  const auto stb = button(4);
  ASSERT_TRUE(stb);
  EXPECT_STREQ(stb->libraryClass().name, "POSLinkAdmin.Util.StbButton");
  EXPECT_EQ(stb->value("hardKey"), PropertyValue(std::int32_t{13}));
  EXPECT_EQ(stb->value("color"), PropertyValue(ComText()));
}

// The readers turn a null from the library into a present, empty text. Absent fields are thus left
// to mean that the call brought no response at all, as in the failure test above.
TEST_F(FormCalls, NullTextsFromTheLibraryArePresentAndEmpty) {
  openTerminal();
  MemberScript nulls;
  for (const char* field : {"responseCode", "responseMessage", "text"})
    nulls.properties.emplace_back(field, PropertyValue());
  library.setMemberScript("form", "inputText", nulls);
  const FormInputTextResponse typed = run(&POSLinkPluginForm::inputText, FormInputTextRequest());
  EXPECT_EQ(typed.responseCode, std::optional<std::string>(""));
  EXPECT_EQ(typed.responseMessage, std::optional<std::string>(""));
  EXPECT_EQ(typed.text, std::optional<std::string>(""));

  // responseMessage is left out of the nulls, so it keeps the library's own "OK"; this shows that
  // a null in one field does not disturb its neighbours.
  MemberScript boxNulls;
  for (const char* field : {"responseCode", "buttonNumber", "signatureData", "text"})
    boxNulls.properties.emplace_back(field, PropertyValue());
  library.setMemberScript("form", "showTextBox", boxNulls);
  const FormShowTextBoxResponse box = run(&POSLinkPluginForm::showTextBox, FormShowTextBoxRequest());
  EXPECT_EQ(box.responseCode, std::optional<std::string>(""));
  EXPECT_EQ(box.responseMessage, std::optional<std::string>("OK"));
  EXPECT_EQ(box.buttonNumber, std::optional<std::string>(""));
  EXPECT_EQ(box.signStatus, FormSignatureStatus::SignatureNotProvided);
  EXPECT_EQ(box.signatureData, std::optional<std::string>(""));
  EXPECT_EQ(box.text, std::optional<std::string>(""));
}

// A digit key's code is its digit plus one, so KEY5 gives 6. The match is exact: lower case, a
// space on either side or a second digit all give 0. KEY10 must not become 11, which is the code
// of KEYCLEAR.
TEST(FormConversions, HardKeysByExactText) {
  const std::pair<const char*, std::int32_t> keys[] = {
      {"KEY0", 1}, {"KEY5", 6},  {"KEY9", 10}, {"KEYCLEAR", 11}, {"KEYCANCEL", 12}, {"KEYENTER", 13}, {"", 0},
      {"key1", 0}, {"KEY10", 0}, {"KEY", 0},   {" KEY1", 0},     {"KEYENTER ", 0},  {"Ok", 0},
  };
  for (const auto& [text, code] : keys) EXPECT_EQ(hardKeyCode(text), code) << text;
  // An absent list stays absent instead of becoming an empty one, in line with the TextBoxAbsent
  // case, where place 8 is not written.
  EXPECT_EQ(hardKeyCodesToLibrary(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace POSLinkForm
