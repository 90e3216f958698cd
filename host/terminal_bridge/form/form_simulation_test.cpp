// The nine Form commands end to end on the simulated terminal: its screen, the
// customer's default and scripted answers, a customer who has not answered yet,
// and the typed text kept out of the logs.
#include <QtGlobal>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/terminal_bridge/form/form_test_support.h"
#include "host/terminal_library/library_classes.h"

namespace POSLinkForm {
namespace {

using kestrio::terminal::ComText;
using kestrio::terminal::PropertyValue;
using kestrio::terminal::SimulatedTerminalLibrary;
using MemberScript = SimulatedTerminalLibrary::MemberScript;
using testing::FormFixture;

class FormSimulation : public FormFixture {
 protected:
  void SetUp() override { openTerminal(); }
};

// One command with a request, what the customer answers by default, and what it
// answers when scripted.
struct Command {
  const char* member;
  std::function<std::string(FormFixture&)> run;  // the reply's dump
  std::vector<std::string> byDefault;            // parts of that dump
  std::vector<std::pair<std::string, PropertyValue>> script;
  std::vector<std::string> scripted;
};

template <typename Request, typename Response>
std::function<std::string(FormFixture&)> runner(void (POSLinkPluginForm::*call)(const Request&, Reply<Response>),
                                                Request request) {
  return [call, request](FormFixture& f) { return f.run(call, request).dump(); };
}

std::vector<Command> commands() {
  FormInputTextRequest input;
  input.defaultValue = "4";
  input.title = FormInputTextPrompt::EnterTheNumberOfGuests;
  FormShowTextBoxRequest plainBox;
  FormShowTextBoxRequest signatureBox;
  signatureBox.signatureBox = FormSignatureBoxType::HorizontalDisplay;
  FormRemoveCardRequest card;
  card.pinpadType = FormPinpadType::ExternalPinpad;
  FormShowMessageCenterRequest centre;
  centre.pinpadType = FormPinpadType::RnibPinpad;
  const auto ok = std::vector<std::string>{"responseCode: \"000000\"", "responseMessage: \"OK\""};
  const auto plus = [&](std::vector<std::string> more) {
    more.insert(more.begin(), ok.begin(), ok.end());
    return more;
  };
  return {
      {"showDialog",
       runner(&POSLinkPluginForm::showDialog, FormShowDialogRequest()),
       plus({"buttonNumber: \"1\""}),
       {{"buttonNumber", ComText(u"3")}},
       {"buttonNumber: \"3\""}},
      {"showDialogForm",
       runner(&POSLinkPluginForm::showDialogForm, FormShowDialogFormRequest()),
       plus({"labelSelected: \"1\""}),
       {{"labelSelected", ComText(u"2,4")}},
       {"labelSelected: \"2,4\""}},
      // The typed text is hidden in the dump; its presence shows.
      {"inputText",
       runner(&POSLinkPluginForm::inputText, input),
       plus({"text: <hidden>"}),
       {{"responseCode", ComText(u"100001")}},
       {"responseCode: \"100001\""}},
      {"showTextBox",
       runner(&POSLinkPluginForm::showTextBox, plainBox),
       plus({"buttonNumber: \"1\"", "signStatus: FormSignatureStatus.SignatureNotProvided", "signatureData: \"\""}),
       {{"buttonNumber", ComText(u"2")}},
       {"buttonNumber: \"2\""}},
      {"showTextBox",
       runner(&POSLinkPluginForm::showTextBox, signatureBox),
       plus({"signStatus: FormSignatureStatus.SignatureProvided", "signatureData: \"10,20^30,40^0,65535^50,60~\""}),
       {{"signStatus", std::int32_t{1}}, {"signatureData", ComText()}},
       {"signStatus: FormSignatureStatus.SignatureNotProvided", "signatureData: \"\""}},
      {"removeCard",
       runner(&POSLinkPluginForm::removeCard, card),
       plus({"pinpadType: FormPinpadType.ExternalPinpad"}),
       {{"pinpadType", std::int32_t{1}}},
       {"pinpadType: FormPinpadType.InternalPinpad"}},
      {"showMessageCenter",
       runner(&POSLinkPluginForm::showMessageCenter, centre),
       plus({"pinpadType: FormPinpadType.RnibPinpad"}),
       {{"pinpadType", std::int32_t{4}}},
       {"pinpadType: FormPinpadType.ExternalPinpadFirst"}},
      {"showItem",
       runner(&POSLinkPluginForm::showItem, FormShowItemRequest()),
       ok,
       {{"responseMessage", ComText(u"CANCELLED")}},
       {"responseMessage: \"CANCELLED\""}},
      {"showMessage",
       runner(&POSLinkPluginForm::showMessage, FormShowMessageRequest()),
       ok,
       {{"responseCode", ComText(u"100002")}},
       {"responseCode: \"100002\""}},
      {"clearMessage",
       runner(&POSLinkPluginForm::clearMessage, FormClearMessageRequest()),
       ok,
       {{"responseMessage", ComText(u"DONE")}},
       {"responseMessage: \"DONE\""}},
  };
}

TEST_F(FormSimulation, TheCustomerAnswersEveryCommandByDefaultAndAsScripted) {
  for (const Command& c : commands()) {
    SCOPED_TRACE(c.member);
    library.setMemberScript("form", c.member, std::nullopt);
    const std::string byDefault = c.run(*this);
    for (const std::string& part : c.byDefault) EXPECT_NE(byDefault.find(part), std::string::npos) << byDefault;
    MemberScript script;
    script.properties = c.script;
    library.setMemberScript("form", c.member, script);
    const std::string scripted = c.run(*this);
    for (const std::string& part : c.scripted) EXPECT_NE(scripted.find(part), std::string::npos) << scripted;
    library.setMemberScript("form", c.member, std::nullopt);
  }
}

TEST_F(FormSimulation, TheInputTextTypedIsTheDefaultValueAndTheScreenKeepsTheLastRequest) {
  FormInputTextRequest input;
  input.defaultValue = "12";
  EXPECT_EQ(run(&POSLinkPluginForm::inputText, input).text, "12");
  EXPECT_EQ(run(&POSLinkPluginForm::inputText, FormInputTextRequest()).text, "");

  EXPECT_EQ(library.formScreen()->libraryClass().name, std::string("POSLinkAdmin.Form.InputTextRequest"));
  FormShowMessageRequest message;
  message.title = "Welcome";
  message.displayMessage1 = "Table 4";
  run(&POSLinkPluginForm::showMessage, message);
  auto screen = library.formScreen();
  ASSERT_TRUE(screen);
  EXPECT_STREQ(screen->libraryClass().name, "POSLinkAdmin.Form.ShowMessageRequest");
  EXPECT_EQ(screen->value("title"), PropertyValue(ComText(u"Welcome")));
  EXPECT_EQ(screen->value("displayMessage1"), PropertyValue(ComText(u"Table 4")));
  ASSERT_FALSE(screen->puts().empty());
  EXPECT_EQ(screen->puts().front().place, 1);

  // A command the terminal did not carry out leaves the screen as it was.
  MemberScript failing;
  failing.resultCode = 3;
  library.setMemberScript("form", "showDialog", failing);
  run(&POSLinkPluginForm::showDialog, FormShowDialogRequest());
  EXPECT_EQ(library.formScreen(), screen);

  run(&POSLinkPluginForm::clearMessage, FormClearMessageRequest());
  EXPECT_EQ(library.formScreen(), nullptr);
}

// Starts one command with an empty request; the returned call waits for its
// replies and gives how many came.
using Started = std::function<std::size_t(std::size_t)>;
template <typename Request, typename Response>
std::function<Started(POSLinkPluginForm&)> starter(void (POSLinkPluginForm::*call)(const Request&, Reply<Response>)) {
  return [call](POSLinkPluginForm& plugin) -> Started {
    auto replies = std::make_shared<kestrio::host::testing::Replies<Response>>();
    (plugin.*call)(Request(), replies->callback());
    return [replies](std::size_t count) { return replies->waitFor(count).size(); };
  };
}

TEST_F(FormSimulation, ACustomerWhoHasNotAnsweredHoldsTheCallUntilCancelAndItIsAnsweredOnce) {
  const std::pair<const char*, std::function<Started(POSLinkPluginForm&)>> members[] = {
      {"showMessageCenter", starter(&POSLinkPluginForm::showMessageCenter)},
      {"inputText", starter(&POSLinkPluginForm::inputText)},
      {"clearMessage", starter(&POSLinkPluginForm::clearMessage)},
      {"showItem", starter(&POSLinkPluginForm::showItem)},
      {"showMessage", starter(&POSLinkPluginForm::showMessage)},
      {"showDialog", starter(&POSLinkPluginForm::showDialog)},
      {"showTextBox", starter(&POSLinkPluginForm::showTextBox)},
      {"showDialogForm", starter(&POSLinkPluginForm::showDialogForm)},
      {"removeCard", starter(&POSLinkPluginForm::removeCard)},
  };
  for (const auto& [member, start] : members) {
    SCOPED_TRACE(member);
    MemberScript hold;
    hold.hold = true;
    library.setMemberScript("form", member, hold);
    const std::size_t before = library.groupCalls().size();
    const Started started = start(plugin);
    ASSERT_TRUE(library.waitForHeldCalls(1));
    EXPECT_EQ(library.groupCalls().size(), before);  // no answer yet
    session.currentTerminal()->cancel();
    EXPECT_EQ(started(1), 1u);
    EXPECT_EQ(library.groupCalls().size(), before + 1);
    EXPECT_EQ(library.groupCalls().back().member, member);
    library.setMemberScript("form", member, std::nullopt);
  }
}

TEST_F(FormSimulation, TwoCommandsBackToBackEachGetTheirOwnReply) {
  MemberScript hold;
  hold.hold = true;
  library.setMemberScript("form", "showDialog", hold);
  auto dialog = std::make_shared<kestrio::host::testing::Replies<FormShowDialogResponse>>();
  auto typed = std::make_shared<kestrio::host::testing::Replies<FormInputTextResponse>>();
  plugin.showDialog({}, dialog->callback());
  ASSERT_TRUE(library.waitForHeldCalls(1));
  FormInputTextRequest input;
  input.defaultValue = "7";
  plugin.inputText(input, typed->callback());
  // The later command is answered while the first still waits for its customer.
  const auto typedReplies = typed->waitFor(1);
  ASSERT_EQ(typedReplies.size(), 1u);
  EXPECT_EQ(typedReplies.front().value().text, "7");
  session.currentTerminal()->cancel();
  const auto dialogReplies = dialog->waitFor(1);
  ASSERT_EQ(dialogReplies.size(), 1u);
  EXPECT_EQ(dialogReplies.front().value().buttonNumber, "1");
}

std::mutex gLogMutex;
std::string gLog;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& message) {
  std::lock_guard lock(gLogMutex);
  gLog += message.toStdString() + "\n";
}

TEST_F(FormSimulation, APasswordTypedAtTheTerminalStaysOutOfTheLog) {
  const char* secret = "hunter2-4711";
  MemberScript typed;
  typed.properties = {{"text", ComText(u"hunter2-4711")}};
  library.setMemberScript("form", "inputText", typed);
  library.setMemberScript("form", "showTextBox", typed);
  const QtMessageHandler previous = qInstallMessageHandler(captureLog);
  FormInputTextRequest input;
  input.title = FormInputTextPrompt::EnterPassword;
  input.inputType = FormInputType::Password;
  const FormInputTextResponse reply = run(&POSLinkPluginForm::inputText, input);
  FormShowTextBoxRequest box;
  box.inputType = FormInputType::SocialSecurity;
  const FormShowTextBoxResponse boxReply = run(&POSLinkPluginForm::showTextBox, box);
  qWarning("[Form] reply %s", reply.dump().c_str());
  qWarning("[Form] reply %s", boxReply.dump().c_str());
  qInstallMessageHandler(previous);
  EXPECT_EQ(reply.text, secret);  // the module still gets it
  EXPECT_EQ(boxReply.text, secret);
  std::lock_guard lock(gLogMutex);
  EXPECT_NE(gLog.find("text: <hidden>"), std::string::npos) << gLog;
  EXPECT_EQ(gLog.find(secret), std::string::npos) << gLog;
}

}  // namespace
}  // namespace POSLinkForm
