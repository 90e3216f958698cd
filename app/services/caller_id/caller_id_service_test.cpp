/*
 * Tests CallerIdService against two kinds of port. ModemSimulator gives it a pseudo-terminal that
 * is opened through the real serial port code, while ScriptedPort replays a list of poll results
 * to control failures exactly. Calls arrive from timer polls, so the tests run the event loop and
 * wait on signal spies with a time limit. A spy made after startOn() misses the signals of that
 * start, and the expected counts depend on this.
 */
#include "app/services/caller_id/caller_id_service.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <QSignalSpy>
#include <QTest>
#include <deque>

#include "app/services/caller_id/modem_simulator.h"

namespace kestrio {
namespace {

using namespace std::chrono_literals;

// Two pauses of 10 ms replace the default 500 ms ones, so a start takes about 20 ms instead of a
// second.
CallerIdService::Options fastOptions() {
  CallerIdService::Options o;
  o.modemPause = 10ms;
  o.pollInterval = 10ms;
  return o;
}

// Runs an event loop until the task ends; the pauses inside start() need one to finish.
bool startOn(CallerIdService& s, const QString& port) { return QCoro::waitFor(s.start(port)); }

// Runs the event loop until pred holds (false after 3 s).
template <typename Pred>
bool waitUntil(Pred pred) {
  // The predicate is tested before the deadline, so a condition that already holds succeeds
  // without waiting.
  QDeadlineTimer deadline(3000);
  while (!pred()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(5);
  }
  return true;
}

// Waits until the spy has at least n signals.
bool waitCount(QSignalSpy& spy, int n) {
  // The 3 s limit applies to each wait for a further signal, not to the total. Signals already
  // recorded count towards n.
  while (spy.count() < n)
    if (!spy.wait(3000)) return false;
  return true;
}

// Members are destroyed in reverse order, so the service closes its port while the simulator still
// exists.
class CallerIdModem : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without a pseudo-terminal.
  void SetUp() override { ASSERT_TRUE(modem.ok()); }
  ModemSimulator modem;
  CallerIdService service{fastOptions()};
};

TEST_F(CallerIdModem, StartResetsModemAndTurnsOnCallerId) {
  QSignalSpy status(&service, &CallerIdService::statusChanged);
  ASSERT_TRUE(startOn(service, modem.portName()));
  EXPECT_TRUE(service.isRunning());
  EXPECT_EQ(service.currentPort(), modem.portName());
  // One signal, not two: the stop() inside start() emits nothing when the service was not running.
  ASSERT_EQ(status.count(), 1);
  EXPECT_TRUE(status.at(0).at(0).toBool());
  // The bytes reach the simulator through its own notifier, so they may arrive after start() has
  // returned.
  EXPECT_TRUE(waitUntil([&] { return modem.received() == QByteArray("ATZ\rAT+VCID=1\r"); }));
}

TEST_F(CallerIdModem, LineSplitOverTwoReadsIsParsedOnce) {
  ASSERT_TRUE(startOn(service, modem.portName()));
  QSignalSpy raw(&service, &CallerIdService::rawDataReceived);
  QSignalSpy calls(&service, &CallerIdService::callReceived);
  // No line end yet, so the text stays in the line buffer; the second part completes it to "NMBR =
  // 5551234567".
  modem.send("NMBR = 55512");
  ASSERT_TRUE(waitCount(raw, 1));
  EXPECT_EQ(calls.count(), 0);
  modem.send("34567\r\n");
  ASSERT_TRUE(waitCount(calls, 1));
  EXPECT_EQ(raw.count(), 2);
  EXPECT_EQ(raw.at(0).at(0).toString(), "NMBR = 55512");
  EXPECT_EQ(raw.at(1).at(0).toString(), "34567\r\n");
  const auto call = calls.at(0).at(0).value<CallerIdData>();
  EXPECT_EQ(call.phoneNumber, "5551234567");
  EXPECT_FALSE(call.name.has_value());
  ASSERT_EQ(service.history().size(), 1);
  EXPECT_EQ(service.history().front().phoneNumber, "5551234567");
}

TEST_F(CallerIdModem, AnnouncementBlockYieldsCallsInOrder) {
  ASSERT_TRUE(startOn(service, modem.portName()));
  QSignalSpy calls(&service, &CallerIdService::callReceived);
  // One block of a formatted report, then a bare number line and a RING line.
  modem.send(
      "\r\nRING\r\nDATE = 1216\r\nTIME = 1745\r\nNMBR = 5551230001\r\n5551230002\r\n"
      "TIME 5551239999\r\nRING 5551230003\r\ncid: 5551230004\r\nNMBR=77");
  // Four of the lines yield a call. The DATE and TIME lines yield none, not even "TIME 5551239999"
  // with its ten digits.
  ASSERT_TRUE(waitCount(calls, 4));
  QStringList got;
  for (const auto& args : calls) got << args.at(0).value<CallerIdData>().phoneNumber;
  EXPECT_EQ(got, (QStringList{"5551230001", "5551230002", "5551230003", "5551230004"}));
  // Newest first; the trailing partial line is still waiting.
  EXPECT_EQ(service.history().front().phoneNumber, "5551230004");
  // A line feed alone ends the waiting "NMBR=77", and two digits are enough for a number after
  // NMBR.
  modem.send("\n");
  ASSERT_TRUE(waitCount(calls, 5));
  EXPECT_EQ(service.history().front().phoneNumber, "77");
}

TEST_F(CallerIdModem, HangUpStopsAfterReadErrorsAndRestartWorks) {
  ASSERT_TRUE(startOn(service, modem.portName()));
  // Created after the start, so the first signal it records is the false sent by stop().
  QSignalSpy status(&service, &CallerIdService::statusChanged);
  modem.hangUp();
  // Ten failed polls at 10 ms each are needed first, about 100 ms.
  ASSERT_TRUE(waitCount(status, 1));
  EXPECT_FALSE(status.at(0).at(0).toBool());
  EXPECT_FALSE(service.isRunning());
  EXPECT_FALSE(service.currentPort().has_value());

  // hangUp() closes both ends for good, so the restart needs a fresh simulator with its own port.
  ModemSimulator second;
  ASSERT_TRUE(second.ok());
  QSignalSpy calls(&service, &CallerIdService::callReceived);
  ASSERT_TRUE(startOn(service, second.portName()));
  second.send("NMBR = 5550000001\r\n");
  ASSERT_TRUE(waitCount(calls, 1));
  EXPECT_EQ(calls.at(0).at(0).value<CallerIdData>().phoneNumber, "5550000001");
}

TEST_F(CallerIdModem, StartOnSamePortKeepsRunOnOtherPortRestarts) {
  ASSERT_TRUE(startOn(service, modem.portName()));
  // 14 is 4 bytes for "ATZ\r" plus 10 for "AT+VCID=1\r". Waiting for them here keeps late bytes of
  // the first start apart from those of a second reset.
  EXPECT_TRUE(waitUntil([&] { return modem.received().size() == qsizetype(14); }));
  QSignalSpy status(&service, &CallerIdService::statusChanged);
  ASSERT_TRUE(startOn(service, modem.portName()));
  EXPECT_EQ(status.count(), 0);
  QTest::qWait(50);
  EXPECT_EQ(modem.received(), QByteArray("ATZ\rAT+VCID=1\r"));  // not reset again

  ModemSimulator other;
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE(startOn(service, other.portName()));
  // Changing ports passes through stop(), which reports false, before the new run reports true.
  ASSERT_EQ(status.count(), 2);
  EXPECT_FALSE(status.at(0).at(0).toBool());
  EXPECT_TRUE(status.at(1).at(0).toBool());
  EXPECT_EQ(service.currentPort(), other.portName());
}

TEST_F(CallerIdModem, OverlappingStartsRunOneAfterAnother) {
  // The first task runs up to its first pause as soon as it is called, so starting_ is already set
  // when the second begins. The second waits for startSettled, finds the service running on the
  // same port and returns true without sending commands.
  auto first = service.start(modem.portName());
  auto second = service.start(modem.portName());
  EXPECT_TRUE(QCoro::waitFor(std::move(first)));
  EXPECT_TRUE(QCoro::waitFor(std::move(second)));
  QTest::qWait(50);
  EXPECT_EQ(modem.received(), QByteArray("ATZ\rAT+VCID=1\r"));
}

TEST_F(CallerIdModem, TestCommandOnlyWhileRunning) {
  // No port is open yet, so nothing is written; the exact comparison below would show a stray
  // "AT\r".
  service.sendTestCommand();
  modem.setAnswerCommands(true);
  ASSERT_TRUE(startOn(service, modem.portName()));
  QSignalSpy raw(&service, &CallerIdService::rawDataReceived);
  EXPECT_TRUE(waitUntil([&] { return modem.received() == QByteArray("ATZ\rAT+VCID=1\r"); }));
  service.sendTestCommand();
  EXPECT_TRUE(waitUntil([&] { return modem.received().endsWith("AT+VCID=1\rAT\r"); }));
  EXPECT_TRUE(waitUntil([&] { return !raw.isEmpty(); }));
  service.stop();
  // Taken after stop(), so a later difference could come from the command sent next.
  const QByteArray before = modem.received();
  service.sendTestCommand();
  QTest::qWait(50);
  EXPECT_EQ(modem.received(), before);
}

TEST(CallerIdServiceStart, MissingPortFailsWithoutStatus) {
  CallerIdService service(fastOptions());
  QSignalSpy status(&service, &CallerIdService::statusChanged);
  EXPECT_FALSE(startOn(service, QStringLiteral("COM3")));  // a name from another system
  EXPECT_FALSE(service.isRunning());
  EXPECT_EQ(status.count(), 0);
  service.stop();  // stopping a stopped service emits nothing
  EXPECT_EQ(status.count(), 0);
}

// A port whose polls follow a script: -1 is a failed poll, otherwise bytes waiting.
class ScriptedPort : public CallerIdPort {
 public:
  // The test owns the script and must keep it alive longer than the service; the tests declare it
  // first.
  explicit ScriptedPort(std::deque<QByteArray>* script) : script_(script) {}
  OpenStep open(const QString&, int*) override {
    open_ = true;
    return OpenStep::ok;
  }
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  // A "fail" entry is used up here, while a data entry stays in front until read() takes it. An
  // empty entry would report 0 on each poll and block those behind it.
  qint64 waiting() override {
    if (script_->empty()) return 0;
    if (script_->front() == "fail") {
      script_->pop_front();
      return -1;
    }
    return script_->front().size();
  }
  // Called after waiting() gave a positive size, so a front entry exists. The limit is ignored,
  // which is why long input has to be split in the script itself.
  QByteArray read(qint64) override {
    QByteArray b = script_->front();
    script_->pop_front();
    return b;
  }
  void write(const QByteArray&) override {}

 private:
  std::deque<QByteArray>* script_;
  bool open_ = false;
};

CallerIdService::Options scripted(std::deque<QByteArray>* script) {
  auto o = fastOptions();
  // Each start gets a new port object, but they share one script and go on where the last one left
  // off.
  o.makePort = [script] { return std::make_unique<ScriptedPort>(script); };
  return o;
}

TEST(CallerIdServicePoll, NineFailuresThenSuccessKeepRunning) {
  std::deque<QByteArray> script(9, "fail");
  script.push_back("NMBR=1\n");
  CallerIdService service(scripted(&script));
  QSignalSpy calls(&service, &CallerIdService::callReceived);
  ASSERT_TRUE(startOn(service, "modem"));
  ASSERT_TRUE(waitCount(calls, 1));
  EXPECT_TRUE(service.isRunning());
  // The good poll reset the count from 9 to 0 before its line was parsed.
  EXPECT_EQ(service.readErrorCount(), 0);
}

TEST(CallerIdServicePoll, TenthFailureStops) {
  std::deque<QByteArray> script(10, "fail");
  CallerIdService service(scripted(&script));
  QSignalSpy status(&service, &CallerIdService::statusChanged);
  ASSERT_TRUE(startOn(service, "modem"));
  // The first signal is the true from start(), the second the false after the tenth failure.
  ASSERT_TRUE(waitCount(status, 2));
  EXPECT_FALSE(status.at(1).at(0).toBool());
  EXPECT_FALSE(service.isRunning());
}

TEST(CallerIdServiceHistory, KeepsNewestHundredAndSampleEmitsNothing) {
  std::deque<QByteArray> script;
  QByteArray block;
  for (int i = 0; i <= 100; ++i) block += "NMBR=" + QByteArray::number(i) + "\n";
  script.push_back(block.left(256));
  // Reads take at most 256 bytes: feed the rest in later chunks.
  for (int at = 256; at < block.size(); at += 256) script.push_back(block.mid(at, 256));
  CallerIdService service(scripted(&script));
  QSignalSpy calls(&service, &CallerIdService::callReceived);
  ASSERT_TRUE(startOn(service, "modem"));
  ASSERT_TRUE(waitCount(calls, 101));
  const auto history = service.history();
  ASSERT_EQ(history.size(), 100);
  EXPECT_EQ(history.front().phoneNumber, "100");
  EXPECT_EQ(history.back().phoneNumber, "1");  // call 0 was dropped

  service.clearHistory();
  service.addSampleCall();
  // Still 101, because a sample call enters the history without callReceived.
  EXPECT_EQ(calls.count(), 101);
  ASSERT_EQ(service.history().size(), 1);
  EXPECT_EQ(service.history().front().name, QStringLiteral("Sample Customer"));
  EXPECT_EQ(service.history().front().phoneNumber.size(), 10);
}

TEST(CallerIdDataForm, JsonAndText) {
  CallerIdData call{"5551234567", std::nullopt, QDateTime(QDate(2026, 12, 16), QTime(9, 5, 1))};
  EXPECT_EQ(call.toText(), "CallerIdData(phone: 5551234567, name: null)");
  const Json j = call.toJson();
  // Compares the whole text, so key order, the explicit null name and the zero-padded time with
  // milliseconds all count.
  EXPECT_EQ(j.dump(), R"({"phoneNumber":"5551234567","name":null,"timestamp":"2026-12-16T09:05:01.000"})");
}

}  // namespace
}  // namespace kestrio
