// The module's Form client → the program's messenger → the bridge's Form group →
// the simulated terminal's screen and customer, and back: all nine commands, as
// the terminal test console's Form tab sends them.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <functional>

#include "app/poslink2/channels/form_client_fixture.h"
#include "app/poslink2/channels/group_call_test_support.h"

namespace kestrio::poslink {
namespace {

using namespace POSLinkForm;
using terminal::ComText;
using terminal::PropertyValue;
using terminal::SimulatedTerminalLibrary;

using FormChannelsE2E = testing::FormClientFixture;

// The commands run in turn on one terminal. formScreen() shows the latest screen, so each screen
// check has to come before the next command is sent, and clearMessage goes last because it takes
// the screen away.
TEST_F(FormChannelsE2E, EachCommandReachesTheTerminalScreenAndAnswers) {
  // Without this the commands would still give ok() replies, holding just the no-terminal text, so
  // the checks on the reply fields matter as much as those on ok().
  openTerminal();
  FormShowMessageCenterRequest centre;
  centre.title = "Kestrio";
  centre.message1 = "Welcome";
  centre.pinpadType = FormPinpadType::InternalPinpad;
  const auto centred = QCoro::waitFor(form.showMessageCenter(centre));
  ASSERT_TRUE(centred.ok());
  EXPECT_EQ(centred.value().pinpadType, FormPinpadType::InternalPinpad);
  // Stops the test on a missing screen before the next line dereferences it.
  ASSERT_TRUE(library.formScreen());
  EXPECT_EQ(library.formScreen()->value("message1"), PropertyValue(ComText(u"Welcome")));

  FormInputTextRequest guests;
  guests.title = FormInputTextPrompt::EnterTheNumberOfGuests;
  guests.inputType = FormInputType::Numeric;
  guests.defaultValue = "2";
  const auto typed = QCoro::waitFor(form.inputText(guests));
  ASSERT_TRUE(typed.ok());
  EXPECT_EQ(typed.value().text, "2");
  // An enum field reaches the screen as its number, here 4 for EnterTheNumberOfGuests, while the
  // text typed is the request's default value, 2, handed back.
  EXPECT_EQ(library.formScreen()->value("title"), PropertyValue(std::int32_t{4}));

  FormItemDetail burger;
  burger.productName = "Burger";
  burger.price = "1250";
  FormShowItemRequest items;
  items.title = "Your order";
  items.itemDetails = std::vector<std::optional<FormItemDetail>>{burger};
  items.itemIndices = std::vector<std::optional<std::string>>{"1", std::nullopt};
  const auto shown = QCoro::waitFor(form.showItem(items));
  ASSERT_TRUE(shown.ok());
  EXPECT_EQ(shown.value().responseCode, "000000");
  EXPECT_EQ(shown.value().responseMessage, "OK");
  // get_if returns a pointer into the variant it is given, so the value is held in a named local
  // for as long as shownItems is used.
  const PropertyValue itemsShown = library.formScreen()->value("itemDetails");
  const auto* shownItems = std::get_if<terminal::ObjectArray>(&itemsShown);
  ASSERT_NE(shownItems, nullptr);
  ASSERT_EQ(shownItems->size(), 1u);
  // The absent index is left out of the list the screen is handed.
  EXPECT_EQ(library.formScreen()->value("itemIndices"), PropertyValue(terminal::TextArray{terminal::ComText(u"1")}));

  // A request with no field set is still answered.
  ASSERT_TRUE(QCoro::waitFor(form.showMessage({})).ok());

  // The script makes the simulated customer press the second button, and it has to be set before
  // showDialog is called.
  SimulatedTerminalLibrary::MemberScript secondButton;
  secondButton.properties = {{"buttonNumber", ComText(u"2")}};
  library.setMemberScript("form", "showDialog", secondButton);
  FormShowDialogRequest tip;
  tip.title = "Add a tip?";
  tip.button1 = FormSdButton{"No"};
  tip.button2 = FormSdButton{"Yes"};
  const auto chose = QCoro::waitFor(form.showDialog(tip));
  ASSERT_TRUE(chose.ok());
  EXPECT_EQ(chose.value().buttonNumber, "2");

  FormShowTextBoxRequest sign;
  sign.title = "Please sign";
  sign.signatureBox = FormSignatureBoxType::TerminalPreference;
  sign.hardKeyList = std::vector<std::optional<std::string>>{"KEYENTER", "KEYCANCEL"};
  const auto signedBox = QCoro::waitFor(form.showTextBox(sign));
  ASSERT_TRUE(signedBox.ok());
  EXPECT_EQ(signedBox.value().signStatus, FormSignatureStatus::SignatureProvided);
  EXPECT_EQ(signedBox.value().signatureData, "10,20^30,40^0,65535^50,60~");
  // The key names arrive as key numbers in the order of the list: KEYENTER becomes 13 and
  // KEYCANCEL becomes 12.
  EXPECT_EQ(library.formScreen()->value("hardKeyList"), PropertyValue(terminal::IntegerArray{13, 12}));

  const auto labels = QCoro::waitFor(form.showDialogForm({}));
  ASSERT_TRUE(labels.ok());
  EXPECT_EQ(labels.value().labelSelected, "1");

  FormRemoveCardRequest remove;
  remove.message1 = "Please remove the card";
  remove.pinpadType = FormPinpadType::ExternalPinpadFirst;
  const auto removed = QCoro::waitFor(form.removeCard(remove));
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(removed.value().pinpadType, FormPinpadType::ExternalPinpadFirst);

  ASSERT_TRUE(QCoro::waitFor(form.clearMessage({})).ok());
  EXPECT_EQ(library.formScreen(), nullptr);

  // The library's own record shows that each command went to its own member once, in the order
  // sent, with no extra calls in between.
  std::vector<std::string> members;
  for (const auto& call : library.groupCalls()) members.push_back(call.member);
  EXPECT_EQ(members,
            (std::vector<std::string>{"showMessageCenter", "inputText", "showItem", "showMessage", "showDialog",
                                      "showTextBox", "showDialogForm", "removeCard", "clearMessage"}));
}

using testing::Sent;
using testing::sent;

// Each command of the nine, sent with an empty request.

const std::vector<std::pair<const char*, std::function<Sent(POSLinkFormApi&)>>>& everyCommand() {
  // The lambdas hide nine different request and response types behind one signature, which lets a
  // test loop over them. The list is a function-local static, built on the first call, so the
  // returned reference stays valid after the function ends.
  static const std::vector<std::pair<const char*, std::function<Sent(POSLinkFormApi&)>>> commands = {
      {"showMessageCenter", [](POSLinkFormApi& f) { return sent(QCoro::waitFor(f.showMessageCenter({}))); }},
      {"inputText", [](POSLinkFormApi& f) { return sent(QCoro::waitFor(f.inputText({}))); }},
      {"clearMessage", [](POSLinkFormApi& f) { return sent(QCoro::waitFor(f.clearMessage({}))); }},
      {"showItem", [](POSLinkFormApi& f) { return sent(QCoro::waitFor(f.showItem({}))); }},
      {"showMessage", [](POSLinkFormApi& f) { return sent(QCoro::waitFor(f.showMessage({}))); }},
      {"showDialog", [](POSLinkFormApi& f) { return sent(QCoro::waitFor(f.showDialog({}))); }},
      {"showTextBox", [](POSLinkFormApi& f) { return sent(QCoro::waitFor(f.showTextBox({}))); }},
      {"showDialogForm", [](POSLinkFormApi& f) { return sent(QCoro::waitFor(f.showDialogForm({}))); }},
      {"removeCard", [](POSLinkFormApi& f) { return sent(QCoro::waitFor(f.removeCard({}))); }},
  };
  return commands;
}

// A missing terminal is an answer, not a channel failure: ok() holds and the text sits in
// responseMessage. The onlyMessage check compares the reply with a default response that has just
// that message set, so a response code beside it would fail the test.
TEST_F(FormChannelsE2E, WithoutAHandshakeEveryCommandIsAnsweredWithTheNoTerminalText) {
  for (const auto& [name, send] : everyCommand()) {
    const Sent s = send(form);
    ASSERT_TRUE(s.message.ok()) << name;
    EXPECT_EQ(s.message.value(), "No terminal is open; shake hands first.") << name;
    EXPECT_TRUE(s.onlyMessage) << name;
  }
  // The refusal is made before any group call reaches the terminal library.
  EXPECT_TRUE(library.groupCalls().empty());
}

TEST_F(FormChannelsE2E, WithoutTheProgramsHandlersEveryCommandFailsWithChannelError) {
  // Passing null takes away the handlers that SetUp registered. Each call then ends as a failure
  // with the fixed channel error code and message, unlike the missing terminal above, which is a
  // reply.
  POSLinkForm::POSLinkFormApi::SetUpChannels(messenger, nullptr);
  for (const auto& [name, send] : everyCommand()) {
    const Sent s = send(form);
    ASSERT_FALSE(s.message.ok()) << name;
    EXPECT_EQ(s.message.error().code, kChannelErrorCode) << name;
    EXPECT_EQ(s.message.error().message, kChannelErrorMessage) << name;
  }
}

}  // namespace
}  // namespace kestrio::poslink
