// The cashier tip's saves on a fake clock, with a save that can be held open.
#include "app/apps/timecard/my_report/cashier_tip_saver.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>
#include <QCoreApplication>
#include <QObject>

#include "app/state/store/test/fake_clock.h"

namespace kestrio {
namespace {

// Takes the place of the store write. `started` grows on entry and `finished` just before the
// answer, so a test can tell a save that began from one that ran to its end.
class TipSaveGate final : public QObject {
  Q_OBJECT
 public:
  bool hold = false;
  bool answer = true;
  QStringList started;
  QStringList finished;
  // Resumes the held save and lets the loop run what follows it.
  void release() {
    emit released();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  QCoro::Task<bool> save(QString amount) {
    started << amount;
    // `hold` is read once, as the save gets here; clearing it later does not free a save already
    // waiting, only released() does.
    if (hold) co_await qCoro(this, &TipSaveGate::released);
    finished << amount;
    co_return answer;
  }

 signals:
  void released();
};

class CashierTipSaverTest : public ::testing::Test {
 protected:
  std::shared_ptr<CashierTipSaver> make() {
    TipSaveGate* g = &gate;
    // The lambda keeps a bare pointer to the gate, so the gate must outlive the saves. The fake
    // clock is the timer factory, so waits end only when a test advances it.
    auto saver = CashierTipSaver::make([g](QString amount) { return g->save(std::move(amount)); }, &clock, nullptr);
    saver->onFailed = [this] { ++failures; };
    return saver;
  }
  void key(CashierTipSaver& saver, const char* field) {
    saver.setAmount(field);
    saver._scheduleSaveCashierTip();
  }

  testing::FakeClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0))};
  TipSaveGate gate;
  int failures = 0;
};

TEST_F(CashierTipSaverTest, ARunOfKeysSavesOnce450msAfterTheLast) {
  auto saver = make();
  const char* fields[] = {"0.01", "0.12", "1.25", "12.50", "125.00"};
  for (const char* field : fields) {
    key(*saver, field);
    clock.advance(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(gate.started.isEmpty());
  // The last key came at 400 ms and the loop went on to 500, so 349 more makes 449 ms since that
  // key and the next step makes 450.
  clock.advance(std::chrono::milliseconds(349));
  EXPECT_TRUE(gate.started.isEmpty()) << "449 ms after the last key";
  clock.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(gate.started, QStringList{"125.00"});
  // Waits left over from the four earlier keys would show up here as extra saves.
  clock.advance(std::chrono::seconds(2));
  EXPECT_EQ(gate.finished, QStringList{"125.00"});
}

TEST_F(CashierTipSaverTest, AKeyDuringASaveIsSavedWhenItEnds) {
  auto saver = make();
  gate.hold = true;
  key(*saver, "1.00");
  clock.advance(std::chrono::milliseconds(450));
  ASSERT_EQ(gate.started, QStringList{"1.00"});
  key(*saver, "2.00");
  clock.advance(std::chrono::milliseconds(450));
  // The wait for 2.00 has already run out behind the held save. Both later changes end in one
  // follow-up save, which reads the field only when it starts, hence 2.50 and no 2.00.
  key(*saver, "2.50");  // the field moves on while the first save still runs
  clock.advance(std::chrono::milliseconds(450));
  EXPECT_EQ(gate.started, QStringList{"1.00"}) << "saves do not overlap";
  // Cleared before the release, or the follow-up save would be held as well.
  gate.hold = false;
  gate.release();
  EXPECT_EQ(gate.finished, (QStringList{"1.00", "2.50"})) << "the field's value when the first save ended";
  EXPECT_FALSE(saver->saving());
}

TEST_F(CashierTipSaverTest, SaveNowWaitsForTheRunningSaveAndSavesTheFieldAfterIt) {
  auto saver = make();
  gate.hold = true;
  key(*saver, "3.00");
  clock.advance(std::chrono::milliseconds(450));
  // Sets the text without starting a wait, so only the explicit call below can save 4.00.
  saver->setAmount("4.00");
  bool done = false;
  bool result = false;
  // All comes in as parameters, which are copied into the coroutine's frame; the shared pointer
  // there keeps the saver alive while the call waits.
  auto waitForSave = [](std::shared_ptr<CashierTipSaver> s, bool* out, bool* flag) -> QCoro::Task<> {
    *out = co_await s->_saveCashierTipNow();
    *flag = true;
  };
  // A QCoro task starts at once, so the call is already queued behind the 3.00 save when control
  // comes back.
  auto task = waitForSave(saver, &result, &done);
  EXPECT_FALSE(done);
  gate.hold = false;
  gate.release();
  EXPECT_TRUE(done);
  EXPECT_TRUE(result);
  EXPECT_EQ(gate.finished, (QStringList{"3.00", "4.00"}));
}

TEST_F(CashierTipSaverTest, ClosingSavesAWaitingChangeAndTheSaveOutlivesThePage) {
  auto saver = make();
  gate.hold = true;
  key(*saver, "7.25");
  // Only 200 of the 450 ms have passed, so the change is still waiting when flush() runs.
  clock.advance(std::chrono::milliseconds(200));
  saver->flush();
  std::weak_ptr<CashierTipSaver> alive = saver;
  saver.reset();  // the page has gone
  EXPECT_EQ(gate.started, QStringList{"7.25"});
  EXPECT_FALSE(alive.expired()) << "the running save keeps it";
  gate.release();
  EXPECT_EQ(gate.finished, QStringList{"7.25"});
  EXPECT_TRUE(alive.expired());
  clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(gate.started.size(), 1) << "the cancelled wait does not save again";
}

TEST_F(CashierTipSaverTest, AFailedSaveIsSaidAndTheAmountHasTwoDecimals) {
  auto saver = make();
  gate.answer = false;
  key(*saver, " 5 ");
  clock.advance(std::chrono::milliseconds(450));
  EXPECT_EQ(gate.finished, QStringList{"5.00"});
  EXPECT_EQ(failures, 1);
  // The wait has run out, and a failed save does not count as a waiting change, so closing does
  // not try it again.
  saver->flush();
  EXPECT_EQ(gate.started.size(), 1) << "nothing waits: closing saves nothing";
}

}  // namespace
}  // namespace kestrio

#include "cashier_tip_saver_test.moc"
