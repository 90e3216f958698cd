// The link and log settings view models over a real preferences store, applied
// through the program's bridge to the simulated terminal.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "app/platform/local_box.h"
#include "app/platform/preferences.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/poslink2/channels/log_setting_view_model.h"
#include "host/binary_messenger.h"
#include "host/terminal_bridge/core/terminal_session.h"
#include "host/terminal_bridge/log_set/poslink_plugin_log_set.h"
#include "host/terminal_bridge/set/poslink_plugin_set.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace kestrio::poslink {
namespace {

using terminal::SimulatedTerminalLibrary;
namespace progid = terminal::progid;

// Lets queued work run until `done` holds, for at most 10 s.
template <typename Done>
bool processUntil(Done done) {
  // The condition is tested before events are processed, so one that holds already returns without
  // running queued work. A pass spends about 20 ms at most on events, which keeps the 10 s limit
  // effective.
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // Asking once more counts a condition that became true in the last pass.
  return done();
}

// Members are destroyed in reverse order, so the messenger goes before the hosts it calls, the
// hosts before their session, and the session before the library it refers to.
class SettingsViewModels : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion in SetUp keeps the test body from running, so no test works on a store
    // that did not open.
    ASSERT_TRUE(dir.isValid());
    box = LocalBox::openFile(dir.filePath("prefs.db"), "prefs");
    ASSERT_TRUE(box && box->isOpen());
    prefs = std::make_unique<Preferences>(box);
    // Set and LogSet are the two groups registered here. A call to another group, such as the
    // Android one in the last test, finds nobody to answer it.
    POSLinkSet::POSLinkSetApi::SetUpChannels(messenger, &setHost);
    POSLinkLogSet::POSLinkLogSetApi::SetUpChannels(messenger, &logSetHost);
  }

  // A setting shows up in the library at the handshake and not when it is sent, so this shakes
  // hands first and then takes the latest one. If none was seen, the empty value makes the
  // caller's comparison fail instead of reading the back of an empty list.
  SimulatedTerminalLibrary::CommSettingSeen appliedAtHandshake(CommSettingViewModel& vm) {
    const auto shook = QCoro::waitFor(vm.handshake());
    EXPECT_TRUE(shook.ok() && shook.value());
    return library.settingsSeen().empty() ? SimulatedTerminalLibrary::CommSettingSeen{} : library.settingsSeen().back();
  }

  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box;
  std::unique_ptr<Preferences> prefs;
  SimulatedTerminalLibrary library;
  host::TerminalSession session{library};
  POSLinkSet::POSLinkPluginSet setHost{session};
  POSLinkLogSet::POSLinkPluginLogSet logSetHost{session};
  host::HostMessenger messenger;
};

TEST_F(SettingsViewModels, NothingStoredAppliesTheTcpDefaults) {
  CommSettingViewModel vm(messenger, *prefs);
  ASSERT_TRUE(QCoro::waitFor(vm.setSetting()).ok());
  EXPECT_EQ(appliedAtHandshake(vm),
            (SimulatedTerminalLibrary::CommSettingSeen{std::string(progid::kTcpSetting), u"", 10009, 60000}));
}

TEST_F(SettingsViewModels, SetSettingAppliesTheStoredValuesNotUnsavedEdits) {
  CommSettingViewModel vm(messenger, *prefs);
  vm.setType(CommSettingType::HTTPS);
  vm.ip = "10.1.1.1";
  vm.port = "8443";
  vm.timeout = 5000;
  ASSERT_TRUE(QCoro::waitFor(vm.save()).ok());
  // The edit comes after save, so the store still holds 10.1.1.1. setSetting reloads the fields
  // from the store before it applies them, which is why vm.ip changes back.
  vm.ip = "unsaved";
  ASSERT_TRUE(QCoro::waitFor(vm.setSetting()).ok());
  EXPECT_EQ(vm.ip, "10.1.1.1");
  EXPECT_EQ(appliedAtHandshake(vm),
            (SimulatedTerminalLibrary::CommSettingSeen{std::string(progid::kHttpsSetting), u"10.1.1.1", 8443, 5000}));
  EXPECT_EQ(prefs->getInt("TYPE"), 3);
}

TEST_F(SettingsViewModels, SaveStoresAnAbsentIpAsTheEmptyText) {
  CommSettingViewModel vm(messenger, *prefs);
  ASSERT_TRUE(QCoro::waitFor(vm.save()).ok());
  // In Qt a null QString equals an empty one, so this comparison accepts either form.
  EXPECT_EQ(prefs->getString("IP"), QString());
  EXPECT_EQ(vm.ip, std::optional<std::string>(""));
  EXPECT_EQ(prefs->getBool("SHOW_AIDL_HOST"), false);
}

// The type and the serial port are the two stored keys, so 9600 and 60000 are defaults. The device
// path takes the place that holds the address of a TCP link, and 9600 that of its port.
TEST_F(SettingsViewModels, StoredUartAppliesTheSerialSetting) {
  prefs->setInt("TYPE", 6);
  prefs->setString("SERIAL_PORT", "/dev/ttyS1");
  CommSettingViewModel vm(messenger, *prefs);
  ASSERT_TRUE(QCoro::waitFor(vm.setSetting()).ok());
  EXPECT_EQ(appliedAtHandshake(vm),
            (SimulatedTerminalLibrary::CommSettingSeen{std::string(progid::kUartSetting), u"/dev/ttyS1", 9600, 60000}));
}

TEST_F(SettingsViewModels, StoredBluetoothIsRefusedOnThisSystem) {
  // The value 7 is a known type, so it is kept and refused with an error. An unknown one such as 9
  // falls back to TCP instead, as a later test shows.
  prefs->setInt("TYPE", 7);
  CommSettingViewModel vm(messenger, *prefs);
  const auto applied = QCoro::waitFor(vm.setSetting());
  ASSERT_FALSE(applied.ok());
  EXPECT_EQ(applied.error().code, "unsupported-link");
}

TEST_F(SettingsViewModels, ChoosingUartNotifiesAgainWhenTheDevicesArrive) {
  CommSettingViewModel vm(messenger, *prefs);
  ASSERT_TRUE(processUntil([] { return true; }));
  int notified = 0;
  QObject::connect(&vm, &CommSettingViewModel::changed, &vm, [&] { ++notified; });
  vm.setType(CommSettingType::UART);
  // The first notification belongs to the choice itself and the second to the device answer, which
  // needs the event loop to run. The list is empty here, so the count is the sign that the answer
  // came.
  EXPECT_TRUE(processUntil([&] { return notified == 2; }));
  EXPECT_TRUE(vm.uartDevices.empty());
}

TEST_F(SettingsViewModels, TheTwentiethSaveRevealsTheAidlHostField) {
  CommSettingViewModel vm(messenger, *prefs);
  for (int i = 0; i < 19; ++i) vm.clickSaved();
  // The flag is optional, and after 19 clicks it may be absent or false.
  EXPECT_FALSE(vm.showAidlHost.value_or(false));
  vm.clickSaved();
  EXPECT_EQ(vm.showAidlHost, true);
  EXPECT_EQ(prefs->getBool("SHOW_AIDL_HOST"), true);
  CommSettingViewModel later(messenger, *prefs);
  // A new view model takes the flag from the store, possibly after its constructor has returned,
  // hence the wait.
  EXPECT_TRUE(processUntil([&] { return later.showAidlHost == true; }));
}

TEST_F(SettingsViewModels, LogSettingsSaveThenReachTheLibrary) {
  LogSettingViewModel vm(messenger, *prefs);
  ASSERT_TRUE(QCoro::waitFor(vm.save()).ok());
  ASSERT_EQ(library.logSettingsApplied().size(), 1u);
  const auto seen = library.logSettingsApplied().back();
  EXPECT_EQ(seen.fileName, u"POSLog");
  EXPECT_EQ(seen.level, 1);
  EXPECT_EQ(prefs->getInt("LOG_LEVEL"), 1);
  EXPECT_EQ(prefs->getString("LOG_FILE_PATH"), QString());

  // The level is written behind the view model's back. A new one reports it straight after
  // construction, with no events processed in between; 0 stands for ERROR and 1 for DEBUG.
  prefs->setInt("LOG_LEVEL", 0);
  LogSettingViewModel stored(messenger, *prefs);
  EXPECT_EQ(stored.level(), POSLinkLogSet::LogLevel::ERROR);
}

TEST_F(SettingsViewModels, AStoredValueOutsideItsListFallsBackAndTheOtherKeysLoad) {
  // Level 2 matches no entry, so DEBUG is used, yet loading succeeds and the 7 days are still
  // read. The link settings behave alike: type 9 becomes TCP while the stored address and port are
  // kept.
  prefs->setInt("LOG_LEVEL", 2);
  prefs->setInt("LOG_DAYS", 7);
  LogSettingViewModel log(messenger, *prefs);
  EXPECT_TRUE(log.loadLocalData().ok());
  EXPECT_EQ(log.level(), POSLinkLogSet::LogLevel::DEBUG);
  EXPECT_EQ(log.days, 7);

  prefs->setInt("TYPE", 9);
  prefs->setString("IP", "10.1.2.3");
  prefs->setString("PORT", "10010");
  CommSettingViewModel link(messenger, *prefs);
  ASSERT_TRUE(QCoro::waitFor(link.setSetting()).ok());
  EXPECT_EQ(link.type(), CommSettingType::TCP);
  EXPECT_EQ(link.ip, "10.1.2.3");
  EXPECT_EQ(link.port, "10010");
  const auto seen = appliedAtHandshake(link);
  EXPECT_EQ(seen.progId, progid::kTcpSetting);
  EXPECT_EQ(seen.address, u"10.1.2.3");
  EXPECT_EQ(seen.port, 10010);
}

TEST_F(SettingsViewModels, ALogSettingTheLibraryRefusesReachesTheCallerOfSave) {
  // The library now fails to create the log setting object, so nothing is applied and the failure
  // comes back as the result of save.
  library.setCreatable(progid::kLogSetting, false);
  LogSettingViewModel vm(messenger, *prefs);
  const auto saved = QCoro::waitFor(vm.save());
  EXPECT_FALSE(saved.ok());
  EXPECT_TRUE(library.logSettingsApplied().empty());
  EXPECT_EQ(prefs->getInt("LOG_LEVEL"), 1);  // the keys are written all the same
}

TEST_F(SettingsViewModels, RawCommandWithoutAnAndroidHostFails) {
  AndroidViewModel vm(messenger);
  vm.rawResult = "old";
  const auto sent = QCoro::waitFor(vm.sendRawCommand());
  EXPECT_EQ(sent.error().code, "channel-error");
  // The old answer is replaced by empty text even though the call failed, so it cannot be taken
  // for the answer to the new command.
  EXPECT_EQ(vm.rawResult, "");
}

}  // namespace
}  // namespace kestrio::poslink
