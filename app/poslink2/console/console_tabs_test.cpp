// The console's link, log-setting and raw-command tabs over the store's shared models,
// the stored values in a real preferences store and the terminal host's answers canned
// per channel; and its toasts on a fake clock.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/platform/local_box.h"
#include "app/platform/preferences.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/poslink2/channels/log_setting_view_model.h"
#include "app/poslink2/console/bluetooth_dialog.h"
#include "app/poslink2/console/console_controls.h"
#include "app/poslink2/console/log_setting_view.h"
#include "app/poslink2/console/send_command_view.h"
#include "app/poslink2/console/setting_view.h"
#include "app/poslink2/console/test/canned_messenger.h"
#include "app/poslink2/console/toast_util.h"
#include "app/utils/log.h"
#include "poslink/android_messages.h"
#include "poslink/log_set_messages.h"
#include "poslink/set_messages.h"

namespace kestrio::poslink {
namespace {

using codec::List;
using codec::Value;

using testing::CannedMessenger;
using testing::channel;
using testing::encoded;

// Gives each test its own temporary preferences file and its own messenger, with the answers most
// tabs need already canned. Replies are keyed by channel name, so a later answer for the same
// channel replaces the earlier one. Models keep using the messenger and the preferences after
// construction; the tests hold them as locals, which are gone before these members are.
class ConsoleTabs : public ::testing::Test {
 protected:
  // Stores only what lets a model load and save: the eight link setters succeed, no serial device
  // is listed and the handshake succeeds. A channel without an entry here fails when called, which
  // some tests rely on.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    box = LocalBox::openFile(dir.filePath("prefs.db"), "prefs");
    prefs = std::make_unique<Preferences>(box);
    const auto& set = POSLinkSet::POSLinkSetApiCodecSerializer::instance();
    // A successful reply is a list of one element, the result. These setters return nothing, so
    // that element is an empty value.
    for (const char* setter : {"setTCPSetting", "setHttpSetting", "setHttpsSetting", "setSslSetting",
                               "setUartSetting", "setBTSetting", "setUsbSetting", "setAIDLSetting"})
      messenger.replies.insert(channel("Set", setter), encoded(set, Value(List{Value()})));
    answerUartDevices({});
    answerHandshake(true);
  }
  // The toast's screen is set through a static call and outlives the fixture. A test may have
  // passed a local view that is already destroyed, so the next test must not find it there.
  void TearDown() override { ToastUtil::init(nullptr); }

  // The names are wrapped twice: the inner list is the result and the outer one is the reply
  // around it. COM1 and COM2 travel as [[COM1, COM2]], and no names as [[]], an empty result
  // rather than a failed call.
  void answerUartDevices(const std::vector<std::string>& names) {
    List list;
    for (const auto& n : names) list.emplace_back(n);
    messenger.replies.insert(channel("Set", "getUartDevices"),
                             encoded(POSLinkSet::POSLinkSetApiCodecSerializer::instance(), Value(List{Value(list)})));
  }
  // With false the call itself still succeeds and carries a negative result. That is a different
  // path from a channel with no reply at all.
  void answerHandshake(bool answered) {
    messenger.replies.insert(channel("Set", "handshake"),
                             encoded(POSLinkSet::POSLinkSetApiCodecSerializer::instance(), Value(List{Value(answered)})));
  }
  // Results on these channels can be devices or raw responses, so they must be encoded with the
  // Android serializer and not with the one the Set channels use.
  void answerAndroid(const char* method, const Value& result) {
    messenger.replies.insert(channel("Android", method),
                             encoded(POSLinkAndroid::POSLinkAndroidApiCodecSerializer::instance(), Value(List{result})));
  }
  // Runs the event loop once after construction, so that work the constructor left queued is done
  // before a view is built on the model. Stored values and canned answers must be in place before
  // this call.
  std::unique_ptr<CommSettingViewModel> commModel() {
    auto model = std::make_unique<CommSettingViewModel>(messenger, *prefs);
    QCoreApplication::processEvents();
    return model;
  }

  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box;
  std::unique_ptr<Preferences> prefs;
  CannedMessenger messenger;
};

// The rows shown, top to bottom.
QStringList shownRows(const SettingView& view) {
  // The order of this table is the order of the returned names, so it has to follow the tab's
  // layout for the comparisons to mean top to bottom.
  const std::pair<const char*, QWidget*> rows[] = {
      {"type", view.typeRow()},
      {"timeout", view.timeoutField()},
      {"aidlHost", view.aidlHostRow()},
      {"ip", view.ipField()},
      {"port", view.portField()},
      {"serialChooser", view.serialPortChooser()},
      {"serialField", view.serialPortField()},
      {"baudRate", view.baudRateRow()},
      {"mac", view.macField()},
  };
  QStringList shown;
  // isVisibleTo tells whether a row would be visible if the view were shown, so callers can check
  // rows without opening a window.
  for (const auto& [name, row] : rows)
    if (row->isVisibleTo(&view)) shown << QString::fromLatin1(name);
  return shown;
}

// Which rows appear depends on the stored type, the flag for the host row and, for a serial link,
// whether the terminal host lists devices: with devices a chooser appears, without them a plain
// text field.
TEST_F(ConsoleTabs, LinkTabRowsFollowTheStoredType) {
  struct Case {
    const char* name;
    std::function<void(Preferences&)> store;
    std::vector<std::string> uartDevices;
    QStringList rows;
  };
  // As the case names tell, the stored type numbers are 0 for AIDL, 5 for USB, 6 for UART and 7
  // for Bluetooth. The last case stores no type and gets the address and port rows.
  const Case cases[] = {
      {"AidlWithoutFlag", [](Preferences& p) { p.setInt("TYPE", 0); }, {}, {"type"}},
      {"AidlWithFlag",
       [](Preferences& p) {
         p.setInt("TYPE", 0);
         p.setBool("SHOW_AIDL_HOST", true);
       },
       {},
       {"type", "aidlHost"}},
      {"Usb", [](Preferences& p) { p.setInt("TYPE", 5); }, {}, {"type", "timeout"}},
      {"Bluetooth", [](Preferences& p) { p.setInt("TYPE", 7); }, {}, {"type", "timeout", "mac"}},
      {"UartNoDevices", [](Preferences& p) { p.setInt("TYPE", 6); }, {}, {"type", "timeout", "serialField", "baudRate"}},
      {"UartStoredPortNotListed",
       [](Preferences& p) {
         p.setInt("TYPE", 6);
         p.setString("SERIAL_PORT", "COM9");
       },
       {"COM1", "COM2"},
       {"type", "timeout", "serialChooser", "baudRate"}},
      {"NothingStored", [](Preferences&) {}, {}, {"type", "timeout", "ip", "port"}},
  };
  for (const Case& c : cases) {
    // The cases share one preferences store. Without these removals the 6 stored by the last
    // serial case would still be there for NothingStored, which would then show serial rows.
    prefs->remove("TYPE");
    prefs->remove("SHOW_AIDL_HOST");
    prefs->remove("SERIAL_PORT");
    c.store(*prefs);
    // Has to come before the model is built, and also runs for cases without devices, so that a
    // list canned by an earlier case is replaced by an empty one.
    answerUartDevices(c.uartDevices);
    auto model = commModel();
    SettingView view(model.get());
    EXPECT_EQ(shownRows(view), c.rows) << c.name;
    // The menu offers the same five types in every case, even where the stored type is not one of
    // them.
    EXPECT_EQ(view.typeRow()->choices(), (QStringList{"TCP", "SSL", "HTTP", "HTTPS", "UART"})) << c.name;
    // Only the case with COM1 and COM2 listed gets here. Its stored COM9 stays the chooser's value
    // although it is not among the choices.
    if (!c.uartDevices.empty()) {
      EXPECT_EQ(view.serialPortChooser()->value(), "COM9") << c.name;
      EXPECT_EQ(view.serialPortChooser()->choices(), (QStringList{"COM1", "COM2"})) << c.name;
    }
  }
}

// Picking a type changes the model and the visible rows at once, while the stored type stays
// untouched.
TEST_F(ConsoleTabs, ChoosingATypeFromTheMenuShowsItsRowsAndStoresNothing) {
  // One listed device is enough for the chooser to take the place of the serial text field in the
  // rows expected below.
  answerUartDevices({"ttyS0"});
  auto model = commModel();
  SettingView view(model.get());
  view.show();
  view.typeRow()->open();
  ASSERT_NE(view.typeRow()->menu(), nullptr);
  // Actions follow the order TCP, SSL, HTTP, HTTPS, UART, so index 4 is the fifth and last entry.
  view.typeRow()->menu()->actions().at(4)->trigger();  // UART
  EXPECT_EQ(model->type(), CommSettingType::UART);
  EXPECT_EQ(shownRows(view), (QStringList{"type", "timeout", "serialChooser", "baudRate"}));
  // No type was stored beforehand, so a value here could only come from the menu choice.
  EXPECT_FALSE(prefs->getInt("TYPE").has_value());
  view.baudRateRow()->open();
  view.baudRateRow()->menu()->actions().at(1)->trigger();
  EXPECT_EQ(model->baudRate, "115200");
  EXPECT_EQ(view.baudRateRow()->value(), "115200");
}

// The text is sent as key events, so the field's input filter sees each character as it would from
// a keyboard.
TEST_F(ConsoleTabs, TimeoutFieldReadsWholeNumbersAndEverythingElseAsZero) {
  auto model = commModel();
  SettingView view(model.get());
  QLineEdit* timeout = view.timeoutField()->edit();
  EXPECT_EQ(timeout->text(), "60000");
  // Letters are dropped, so 12a3 becomes 123, and input stops at nine characters, so the final 0
  // of 1234567890 is lost. A lone minus or 1-2 stays visible as typed but is no whole number, so
  // the model gets 0.
  const struct {
    const char* typed;
    const char* shown;
    std::int64_t stored;
  } cases[] = {
      {"", "", 0}, {"5000", "5000", 5000}, {"-", "-", 0}, {"1-2", "1-2", 0}, {"-5", "-5", -5},
      {"12a3", "123", 123}, {"1234567890", "123456789", 123456789},
  };
  for (const auto& c : cases) {
    // Clears what the previous case left; otherwise 5000 would be typed onto the end of older
    // text. For the empty case this clearing is the whole edit, and it alone must bring the model
    // to 0.
    timeout->selectAll();
    QTest::keyClick(timeout, Qt::Key_Backspace);
    QTest::keyClicks(timeout, QString::fromLatin1(c.typed));
    EXPECT_EQ(timeout->text(), QLatin1String(c.shown)) << c.typed;
    EXPECT_EQ(model->timeout, c.stored) << c.typed;
  }
  // A zero timeout shows as an empty field when the model announces it.
  model->timeout = 0;
  // The field is given a 0 first, so the empty text checked below can only come from the model's
  // announcement.
  timeout->setText("0");
  emit model->changed();
  EXPECT_EQ(timeout->text(), "");
}

// The port is held as text in the model, unlike the timeout, which is a number. The second half
// checks that a view built earlier picks up values loaded afterwards.
TEST_F(ConsoleTabs, PortKeepsDigitsAsTextAndStoredValuesFillTheSameTab) {
  auto model = commModel();
  SettingView view(model.get());
  QLineEdit* port = view.portField()->edit();
  EXPECT_EQ(view.portField()->label(), "Port");
  EXPECT_EQ(port->placeholderText(), "Within five digits");
  port->selectAll();
  QTest::keyClick(port, Qt::Key_Backspace);
  // The two letters are dropped while typing, which leaves 8009 in the field and in the model
  // alike.
  QTest::keyClicks(port, "8a0b09");
  EXPECT_EQ(port->text(), "8009");
  EXPECT_EQ(model->port, "8009");
  QTest::keyClicks(view.ipField()->edit(), "192.168.1.9");
  EXPECT_EQ(model->ip, "192.168.1.9");

  // Stored values read in later reach the existing fields.
  prefs->setString("IP", "10.0.0.5");
  prefs->setString("PORT", "9000");
  prefs->setInt("TIMEOUT", 30000);
  // Loading is a coroutine, so waitFor runs the event loop until it has finished. The fields are
  // read only after that.
  ASSERT_TRUE(QCoro::waitFor(model->getLocalData()).ok());
  EXPECT_EQ(view.ipField()->edit()->text(), "10.0.0.5");
  EXPECT_EQ(port->text(), "9000");
  EXPECT_EQ(view.timeoutField()->edit()->text(), "30000");
  // A field that already holds the model's value is left alone: the caret stays.
  port->setCursorPosition(1);
  emit model->changed();
  EXPECT_EQ(port->cursorPosition(), 1);
}

// Focus needs an active window.
bool showActive(QWidget& view) {
  view.resize(480, 640);
  view.show();
  QApplication::setActiveWindow(&view);
  // Gives false when the window does not become active in time. Callers assert on it, because the
  // focus checks that follow would otherwise fail for an unrelated reason.
  return QTest::qWaitForWindowActive(&view);
}

// The search button acts in two steps: a click while the address field lacks focus only moves
// focus there, and a click while it has focus asks the host whether Bluetooth is on. The three
// clicks below depend on that order.
TEST_F(ConsoleTabs, SearchFocusesFirstThenChecksBluetooth) {
  prefs->setInt("TYPE", 7);
  prefs->setString("MAC_ADDR", "AA:BB");
  auto model = commModel();
  SettingView view(model.get());
  ASSERT_TRUE(showActive(view));
  EXPECT_EQ(view.macField()->edit()->text(), "AA:BB");
  QStringList errors;
  // Collects only the errors this view logs, so messages from other parts do not disturb the count
  // below.
  setLogSink([&](LogLevel level, const QString& tag, const QString& message, const QString&) {
    if (level == LogLevel::error && tag == QLatin1String("SettingView")) errors << message;
  });

  view.searchButton()->click();
  EXPECT_TRUE(view.macField()->edit()->hasFocus());
  EXPECT_FALSE(messenger.sent.contains(channel("Android", "checkBluetoothEnable")));

  // No host serves the Android channels here: the check fails and nothing opens.
  view.searchButton()->click();
  // Lets the failed reply reach the view before the log is checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(messenger.sent.contains(channel("Android", "checkBluetoothEnable")));
  EXPECT_EQ(errors.size(), 1);
  EXPECT_EQ(view.bluetoothDialog(), nullptr);

  ToastUtil::init(&view);
  answerAndroid("checkBluetoothEnable", Value(false));
  // The field still has focus from the first click, so this one goes straight to the check. The
  // host now answers, but with false, which brings a toast instead of a logged error.
  view.searchButton()->click();
  ASSERT_NE(ToastUtil::shownToast(), nullptr);
  EXPECT_EQ(ToastUtil::shownToast()->text(), "Bluetooth disabled");
  EXPECT_EQ(view.bluetoothDialog(), nullptr);
  // The sink refers to the local list of errors, so it has to be removed before the test returns.
  setLogSink({});
}

// Follows the dialog through both ways out: closing it ends the search and leaves the address
// alone, and choosing a row replaces the address in the model and the field.
TEST_F(ConsoleTabs, BluetoothDialogSearchesWhileOpenAndCloseKeepsTheAddress) {
  prefs->setInt("TYPE", 7);
  prefs->setString("MAC_ADDR", "AA:BB");
  auto model = commModel();
  SettingView view(model.get());
  ASSERT_TRUE(showActive(view));
  answerAndroid("checkBluetoothEnable", Value(true));
  answerAndroid("startSearchBluetooth", Value(true));
  answerAndroid("stopSearchBluetooth", Value(true));
  // Name and address are both optional, as a device may report no name.
  auto device = [](std::optional<std::string> name, std::optional<std::string> address) {
    return Value(std::make_shared<POSLinkAndroid::BluetoothDevice>(std::move(name), std::move(address)));
  };
  // Three entries: a full device, an empty value and a device without a name. The dialog should
  // list two, so the third entry is found at index 1.
  answerAndroid("getBluetoothDeviceList",
                Value(List{device("A920", "11:22"), Value(), device(std::nullopt, "33:44")}));

  // Focus is set first because a click without it would only focus the field. The event loop then
  // delivers the positive Bluetooth check, after which the dialog exists.
  auto openDialog = [&]() -> BluetoothDialog* {
    view.macField()->edit()->setFocus();
    view.searchButton()->click();
    QCoreApplication::processEvents();
    return view.bluetoothDialog();
  };
  BluetoothDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(messenger.sent.contains(channel("Android", "startSearchBluetooth")));
  EXPECT_TRUE(dialog->timer()->isActive());
  EXPECT_EQ(dialog->timer()->interval(), 1000);
  // Called directly, so the test need not wait a second for the timer.
  dialog->refreshDevices();
  ASSERT_EQ(dialog->devices().size(), 2u);  // the absent entry is skipped
  EXPECT_EQ(dialog->devices()[1].address, "33:44");

  // A QPointer becomes null when its object is destroyed, so it shows that closing deletes the
  // dialog and does not merely hide it.
  QPointer<BluetoothDialog> closing(dialog);
  dialog->findChild<QPushButton*>("bluetoothDialogClose")->click();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // Deferred deletions are not carried out by a plain processEvents call made from here, so they
  // are sent explicitly.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closing.isNull());
  EXPECT_TRUE(messenger.sent.contains(channel("Android", "stopSearchBluetooth")));
  EXPECT_EQ(model->macAddress, "AA:BB");

  dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->refreshDevices();
  // Row 0 is the device at 11:22.
  dialog->chooseRow(0);
  EXPECT_EQ(model->macAddress, "11:22");
  EXPECT_EQ(view.macField()->edit()->text(), "11:22");
}

// Nothing is stored at first, so the first checks show the defaults: logging on, level DEBUG, 30
// days, file name POSLog and no path. After that, each edit must reach the model.
TEST_F(ConsoleTabs, LogTabShowsTheStoredSettingsAndEditsTheModel) {
  LogSettingViewModel model(messenger, *prefs);
  auto comm = commModel();
  LogSettingView view(&model, comm.get());
  EXPECT_TRUE(view.enableSwitch()->isChecked());
  EXPECT_EQ(view.levelRow()->value(), "DEBUG");
  EXPECT_EQ(view.daysField()->edit()->text(), "30");
  EXPECT_EQ(view.fileNameField()->edit()->text(), "POSLog");
  EXPECT_EQ(view.filePathField()->edit()->text(), "");

  view.levelRow()->open();
  // ERROR is the first entry of the level menu.
  view.levelRow()->menu()->actions().at(0)->trigger();
  EXPECT_EQ(model.level(), POSLinkLogSet::LogLevel::ERROR);
  EXPECT_EQ(view.levelRow()->value(), "ERROR");

  // An emptied days field keeps the days until a number is typed.
  QLineEdit* days = view.daysField()->edit();
  days->selectAll();
  QTest::keyClick(days, Qt::Key_Backspace);
  EXPECT_EQ(model.days, 30);
  QTest::keyClicks(days, "7x");
  EXPECT_EQ(days->text(), "7");
  EXPECT_EQ(model.days, 7);
  days->selectAll();
  // The first key replaces the selected 7. Ten digits are typed but nine are kept, so 3000000000
  // becomes 300000000, which fits a 32-bit int where the full number would not.
  QTest::keyClicks(days, "3000000000");
  EXPECT_EQ(days->text(), "300000000");
  EXPECT_EQ(model.days, 300000000);

  // The chooser is a static hook standing in for the folder dialog, so the click returns at once
  // with a known path.
  LogSettingView::setFolderChooser([](QWidget*, const QString&) { return QStringLiteral("/var/log/pos"); });
  view.selectButton()->click();
  EXPECT_EQ(view.filePathField()->edit()->text(), "/var/log/pos");
  // The path has 12 characters, so the caret stands at its end.
  EXPECT_EQ(view.filePathField()->edit()->cursorPosition(), 12);
  EXPECT_EQ(model.filePath, "/var/log/pos");
  // An empty answer means no folder was chosen, and the earlier path has to stay.
  LogSettingView::setFolderChooser([](QWidget*, const QString&) { return QString(); });
  view.selectButton()->click();
  EXPECT_EQ(model.filePath, "/var/log/pos");
}

// The host row belongs to the AIDL type, hence the stored 0. Saves are counted by the model:
// nineteen change nothing visible, and the twentieth shows the row and stores the flag, so the row
// also appears in later sessions.
TEST_F(ConsoleTabs, TwentiethLogSaveRevealsTheAidlHostRow) {
  prefs->setInt("TYPE", 0);
  auto comm = commModel();
  SettingView view(comm.get());
  for (int i = 0; i < 19; ++i) comm->clickSaved();
  EXPECT_EQ(shownRows(view), QStringList{"type"});
  EXPECT_EQ(prefs->getBool("SHOW_AIDL_HOST"), false);
  comm->clickSaved();
  EXPECT_EQ(shownRows(view), (QStringList{"type", "aidlHost"}));
  EXPECT_EQ(prefs->getBool("SHOW_AIDL_HOST"), true);
  view.aidlHostRow()->open();
  // Index 7 is the eighth host in the menu, Tsys.
  view.aidlHostRow()->menu()->actions().at(7)->trigger();
  EXPECT_EQ(comm->aidlHost, "Tsys");
}

// Upload asks for a handshake first. If that is refused, no upload is sent and no dialog opens;
// otherwise the outcome is shown in a result dialog or an error dialog.
TEST_F(ConsoleTabs, UploadShowsTheResultOrTheErrorAndNothingWithoutAHandshake) {
  LogSettingViewModel model(messenger, *prefs);
  auto comm = commModel();
  QWidget window;
  window.resize(600, 400);
  // The window owns the view. It is declared after both models and so destroyed before them, which
  // means the view never outlives what it points to.
  auto* view = new LogSettingView(&model, comm.get(), &window);
  window.show();
  // Looks up the label inside the named dialog. The marker text for a missing label makes a failed
  // comparison readable instead of dereferencing null.
  auto dialogText = [&](const char* name) -> QString {
    auto* label = view->findChild<QLabel*>(QString::fromLatin1(name) + "Text");
    return label ? label->text() : QStringLiteral("<none>");
  };
  const auto& logSet = POSLinkLogSet::POSLinkLogSetApiCodecSerializer::instance();

  answerHandshake(false);
  view->upload();
  EXPECT_FALSE(messenger.sent.contains(channel("LogSet", "upload")));
  EXPECT_EQ(view->findChild<QDialog*>(), nullptr);

  answerHandshake(true);
  // A default result has no field set, so each name in the dialog is followed by nothing.
  messenger.replies.insert(channel("LogSet", "upload"),
                           encoded(logSet, Value(List{Value(std::make_shared<POSLinkLogSet::UploadResult>())})));
  view->upload();
  EXPECT_EQ(dialogText("logUploadResult"),
            "isSuccessful:, sn:, terminalUploadErrorCode:, posLinkUploadErrorCode:");
  view->findChild<QPushButton*>("logUploadResultConfirm")->click();
  // Carries out the deletion that confirming only scheduled, so the dialog is gone before the next
  // upload opens another.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(view->progressDialog(), nullptr);

  // Without a canned reply the channel counts as not connected, and the messenger's own error text
  // has to reach the dialog.
  messenger.replies.remove(channel("LogSet", "upload"));
  view->upload();
  EXPECT_EQ(dialogText("logUploadError"), "Unable to establish connection on channel.");
}

// An absent field keeps its name and leaves the value blank. False is a value and is printed, so a
// failed upload reads differently from one whose outcome is unknown.
TEST(LogUploadResult, TextNamesEveryFieldEmptyWhenAbsent) {
  const std::pair<POSLinkLogSet::UploadResult, const char*> cases[] = {
      {{}, "isSuccessful:, sn:, terminalUploadErrorCode:, posLinkUploadErrorCode:"},
      {{true, "S1", "0", "OK"}, "isSuccessful:true, sn:S1, terminalUploadErrorCode:0, posLinkUploadErrorCode:OK"},
      {{false, std::nullopt, "E7", std::nullopt}, "isSuccessful:false, sn:, terminalUploadErrorCode:E7, posLinkUploadErrorCode:"},
  };
  for (const auto& [result, text] : cases) EXPECT_EQ(LogSettingView::uploadResultText(result), QLatin1String(text));
}

// Control characters are written as bracketed hex tokens: the STX button adds [02] and the GS
// button adds [1d].
TEST_F(ConsoleTabs, SendTabAppendsTokensAndShowsRawReplies) {
  AndroidViewModel model(messenger);
  SendCommandView view(&model);
  QLineEdit* request = view.requestField();
  EXPECT_EQ(request->text(), "[02]A00[1c]1.59[03]M");
  view.tokenButton("STX")->click();
  EXPECT_EQ(request->text(), "[02]A00[1c]1.59[03]M[02]");
  EXPECT_EQ(request->cursorPosition(), request->text().size());
  // The caret is moved to the front and Q typed there, yet the next token still lands at the end.
  // Tokens are appended and not inserted at the caret.
  request->setCursorPosition(0);
  QTest::keyClicks(request, "Q");
  view.tokenButton("GS")->click();
  EXPECT_EQ(model.rawCommand, "Q[02]A00[1c]1.59[03]M[02][1d]");
  EXPECT_EQ(request->text(), QString::fromStdString(model.rawCommand));

  auto raw = [](std::optional<bool> ok, std::optional<std::string> error, std::optional<std::string> response) {
    return Value(std::make_shared<POSLinkAndroid::RawResponse>(ok, std::move(error), std::move(response)));
  };
  // An empty reply reads No Response. When the flag is true the response is shown, even if empty,
  // and any error text is ignored. When the flag is false or missing the error is shown, with
  // Error Response where there is no error text.
  const std::pair<Value, const char*> replies[] = {
      {Value(), "No Response"},
      {raw(true, std::nullopt, std::nullopt), ""},
      {raw(true, "ignored", "[06]"), "[06]"},
      {raw(false, std::nullopt, std::nullopt), "Error Response"},
      {raw(std::nullopt, "bad LRC", std::nullopt), "bad LRC"},
  };
  for (const auto& [reply, shown] : replies) {
    // Old text is planted so that the case expecting an empty view proves the view was really
    // rewritten.
    view.responseView()->setPlainText("stale");
    answerAndroid("sendRawCommand", reply);
    ASSERT_TRUE(QCoro::waitFor(model.sendRawCommand()).ok()) << shown;
    EXPECT_EQ(view.responseView()->toPlainText(), QLatin1String(shown));
  }

  // An empty response still copies.
  ToastUtil::init(&view);
  // The old content makes it visible that copying an empty response overwrites the clipboard.
  QApplication::clipboard()->setText("old");
  answerAndroid("sendRawCommand", raw(true, std::nullopt, std::nullopt));
  ASSERT_TRUE(QCoro::waitFor(model.sendRawCommand()).ok());
  view.copyResponse();
  EXPECT_EQ(QApplication::clipboard()->text(), "");
  ASSERT_NE(ToastUtil::shownToast(), nullptr);
  EXPECT_EQ(ToastUtil::shownToast()->text(), "Copy to clipboard successful");
}

// Time passes only when the test calls the stored callback, so lengths and endings are checked
// without waiting.
TEST(ConsoleToast, LastsByLengthOnTheFakeClockAndPrintsBeforeInit) {
  std::vector<std::chrono::milliseconds> started;
  std::function<void()> end;
  // Keeps the length of each toast but only the newest callback, so end belongs to the toast shown
  // last.
  ToastUtil::setScheduler([&](std::chrono::milliseconds length, QObject*, std::function<void()> done) {
    started.push_back(length);
    end = std::move(done);
  });
  QStringList printed;
  setLogSink([&](LogLevel, const QString&, const QString& message, const QString&) { printed << message; });

  // Without a screen a toast goes to the log, and no timer is started for it.
  ToastUtil::init(nullptr);
  ToastUtil::showToast("before init");
  EXPECT_TRUE(printed.contains("Toast: before init"));
  EXPECT_EQ(ToastUtil::shownToast(), nullptr);
  EXPECT_TRUE(started.empty());

  QWidget screen;
  screen.resize(400, 300);
  screen.show();
  ToastUtil::init(&screen);
  ToastUtil::showToast("long one", ToastLength::LONG);
  // Shown while the long toast is still up and replaces it. The default length is two seconds,
  // against four for LONG.
  ToastUtil::showToast("short one");
  EXPECT_EQ(started, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(4), std::chrono::seconds(2)}));
  ASSERT_NE(ToastUtil::shownToast(), nullptr);
  EXPECT_EQ(ToastUtil::shownToast()->text(), "short one");
  EXPECT_EQ(screen.findChildren<QLabel*>("consoleToast").size(), 1);  // one at a time
  EXPECT_GT(ToastUtil::shownToast()->y(), screen.height() / 2);      // at the bottom
  // Stands for the two seconds of the short toast running out.
  end();
  EXPECT_EQ(ToastUtil::shownToast(), nullptr);
  EXPECT_FALSE(printed.contains("Toast: short one"));
  // The screen, the scheduler and the sink are static and refer to locals of this test, so all
  // three are released before it ends.
  ToastUtil::init(nullptr);
  ToastUtil::setScheduler({});
  setLogSink({});
}

}  // namespace
}  // namespace kestrio::poslink
