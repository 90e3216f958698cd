// The "Caller ID" entry over the program's reader on a pseudo-terminal modem.
#include "app/apps/admin/hardware_edit/caller_id_panel.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/platform/local_box.h"
#include "app/platform/preferences.h"
#include "app/services/caller_id/caller_id_service.h"
#include "app/services/caller_id/modem_simulator.h"

namespace kestrio {
namespace {

using namespace std::chrono_literals;

// Cuts the modem pause and the poll interval to 10 ms so that tests which start the reader and
// wait for modem output finish quickly. Options not set here keep the service's defaults.
CallerIdService::Options callerIdPanelFastOptions() {
  CallerIdService::Options o;
  o.modemPause = 10ms;
  o.pollInterval = 10ms;
  return o;
}

// Gives each test its own preferences file, simulated modem and reader. Members are destroyed in
// reverse order, so the reader goes before the modem it reads from, and the preferences go before
// the directory that holds their file. Panels are locals of the test bodies and are gone before
// all of these.
class CallerIdPanelTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test goes on with a modem that did
  // not come up.
  void SetUp() override {
    ASSERT_TRUE(modem.ok());
    prefs = std::make_unique<Preferences>(LocalBox::openFile(dir.filePath("prefs.db"), "prefs"));
  }
  // Whatever a test wants the panel to find, a saved port or a running reader, must be set up
  // before this call, because several tests check the state the panel has right after
  // construction.
  std::unique_ptr<CallerIdPanel> open(QStringList scanned = {}) {
    DevicePanelDeps deps;
    deps.callerId = &service;
    deps.preferences = prefs.get();
    // Both lists grow together, so messages[i] was shown with kinds[i].
    deps.tonedSnack = [this](const QString& m, DeviceMessageKind k) {
      messages << m;
      kinds.push_back(k);
    };
    // A fixed answer replaces the scan of the machine's real ports, so the results don't depend on
    // the hardware the tests run on.
    auto scan = [scanned]() -> QCoro::Task<QStringList> { co_return scanned; };
    return std::make_unique<CallerIdPanel>(std::move(deps), scan);
  }
  std::optional<QString> savedPort() const { return prefs->getString("caller_id_port"); }
  // The log's messages without their time stamps.
  static QStringList messagesOf(const CallerIdPanel& p) {
    QStringList out;
    for (const QString& line : p.log()) out << line.section("] ", 1);
    return out;
  }

  QTemporaryDir dir;
  std::unique_ptr<Preferences> prefs;
  ModemSimulator modem;
  CallerIdService service{callerIdPanelFastOptions()};
  QStringList messages;
  std::vector<DeviceMessageKind> kinds;
};

TEST_F(CallerIdPanelTest, OpeningWhileTheReaderRunsShowsItsPortAndSavesIt) {
  // Differs from the modem's port on purpose: the checks below can then tell that the running
  // reader wins over the saved value and replaces it.
  prefs->setString("caller_id_port", "ttyS0");
  ASSERT_TRUE(QCoro::waitFor(service.start(modem.portName())));
  auto p = open();
  EXPECT_EQ(p->pill()->text(), "Connected");
  // The scan would answer with an empty list, so this single entry can only come from the running
  // reader.
  EXPECT_EQ(p->ports(), QStringList{modem.portName()});
  EXPECT_EQ(p->selected(), modem.portName());
  EXPECT_EQ(p->portBox()->currentText(), modem.portName() + " - " + modem.portName());
  EXPECT_FALSE(p->portBox()->isEnabled());
  EXPECT_EQ(savedPort(), modem.portName());
  EXPECT_TRUE(p->connectButton()->isHidden());

  // Closing the panel leaves the reader serving the rest of the program.
  p.reset();
  EXPECT_TRUE(service.isRunning());
  service.stop();
}

TEST_F(CallerIdPanelTest, ASavedPortWithTheReaderStoppedCanBeConnected) {
  prefs->setString("caller_id_port", modem.portName());
  auto p = open();
  EXPECT_EQ(p->pill()->text(), "Disconnected");
  EXPECT_EQ(p->ports(), QStringList{modem.portName()});
  EXPECT_TRUE(p->connectButton()->isEnabled());

  // waitFor runs the event loop until the coroutine has ended, so the checks below see the settled
  // state.
  QCoro::waitFor(p->_connect());
  EXPECT_TRUE(service.isRunning());
  EXPECT_EQ(p->pill()->text(), "Connected");
  EXPECT_EQ(messagesOf(*p), (QStringList{"Connecting to " + modem.portName() + "...", "Connected successfully"}));
  EXPECT_FALSE(p->disconnectButton()->isHidden());

  p->_disconnect();
  EXPECT_FALSE(service.isRunning());
  EXPECT_EQ(p->pill()->text(), "Disconnected");
  EXPECT_EQ(savedPort(), modem.portName()) << "disconnecting leaves the preference";
  // Skips the two lines logged while connecting, which were checked above, and compares what
  // disconnecting added.
  EXPECT_EQ(messagesOf(*p).mid(2), (QStringList{"Disconnecting...", "Disconnected"}));
}

TEST_F(CallerIdPanelTest, ARefreshWithoutTheSavedPortClearsTheSelectionOnly) {
  prefs->setString("caller_id_port", "ttyUSB3");
  auto p = open({"ttyS0", "ttyUSB0"});
  EXPECT_EQ(p->selected(), "ttyUSB3");
  QCoro::waitFor(p->_refreshPorts());
  EXPECT_EQ(p->ports(), (QStringList{"ttyS0", "ttyUSB0"}));
  EXPECT_FALSE(p->selected());
  // An index of -1 is Qt's value for a combo box with no current row.
  EXPECT_EQ(p->portBox()->currentIndex(), -1);
  EXPECT_FALSE(p->connectButton()->isEnabled());
  EXPECT_EQ(savedPort(), "ttyUSB3");

  // Choosing a port saves it at once.
  p->portBox()->setCurrentIndex(1);
  // setCurrentIndex alone doesn't emit activated, which Qt reserves for a choice by the user, so
  // the test emits it in place of a click.
  emit p->portBox()->activated(1);
  EXPECT_EQ(p->selected(), "ttyUSB0");
  EXPECT_EQ(savedPort(), "ttyUSB0");
}

TEST_F(CallerIdPanelTest, APortThatWontOpenSaysSo) {
  prefs->setString("caller_id_port", "/dev/no-such-modem");
  auto p = open();
  QCoro::waitFor(p->_connect());
  EXPECT_FALSE(service.isRunning());
  EXPECT_EQ(messagesOf(*p).last(), "Connection failed");
  EXPECT_EQ(messages, QStringList{"Failed to connect to /dev/no-such-modem"});
  EXPECT_EQ(kinds, std::vector{DeviceMessageKind::failure});
  // The failed port stays selected, so the next attempt needs no new choice.
  EXPECT_EQ(p->selected(), "/dev/no-such-modem");
}

TEST_F(CallerIdPanelTest, TheLogKeepsTheLastHundredLinesAndMarksCalls) {
  auto p = open();
  for (int i = 1; i <= CallerIdPanel::kLogLimit + 1; ++i) p->_addLog(QString("line %1").arg(i));
  ASSERT_EQ(p->log().size(), CallerIdPanel::kLogLimit);
  EXPECT_EQ(messagesOf(*p).first(), "line 2");
  EXPECT_EQ(messagesOf(*p).last(), "line 101");
  EXPECT_TRUE(QRegularExpression("^\\[\\d\\d:\\d\\d:\\d\\d\\] line 101$").match(p->log().last()).hasMatch());
  p->clearLog();
  EXPECT_TRUE(p->log().isEmpty());
  EXPECT_EQ(p->logView()->count(), 0);

  // A call read from the modem has no name; one with a name shows it in brackets.
  ASSERT_TRUE(QCoro::waitFor(service.start(modem.portName())));
  modem.send("NMBR = 5551234567\r\n");
  // The reader picks the text up while the event loop runs, so the test waits up to three seconds
  // instead of checking at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return messagesOf(*p).contains("CALLER ID: 5551234567"); }, 3000));
  EXPECT_TRUE(messagesOf(*p).first().startsWith("RAW: NMBR")) << "the modem's text comes first, as read";
  // Emitted straight from the service, because the line sent through the modem above carries a
  // number and no name.
  emit service.callReceived(CallerIdData{"5550001111", QString("Ada"), QDateTime::currentDateTime()});
  EXPECT_EQ(messagesOf(*p).last(), "CALLER ID: 5550001111 (Ada)");
  QListWidgetItem* call = p->logView()->item(p->logView()->count() - 1);
  EXPECT_TRUE(call->font().bold());
  // Row 0 is the raw modem text; it must keep the normal weight for calls to stand out.
  EXPECT_FALSE(p->logView()->item(0)->font().bold());
  service.stop();
}

TEST_F(CallerIdPanelTest, TheTestCommandReachesTheModem) {
  modem.setAnswerCommands(true);
  ASSERT_TRUE(QCoro::waitFor(service.start(modem.portName())));
  auto p = open();
  p->_sendTest();
  // The line is in the log as soon as _sendTest returns, while the bytes need the event loop to
  // reach the modem.
  EXPECT_EQ(messagesOf(*p).first(), "Sending AT command...");
  // Only the end is compared, since the modem may already have received other commands when the
  // reader started.
  ASSERT_TRUE(QTest::qWaitFor([&] { return modem.received().endsWith("AT\r"); }, 3000));
  service.stop();
}

}  // namespace
}  // namespace kestrio
