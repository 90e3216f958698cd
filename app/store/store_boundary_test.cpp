/*
 * Runs StoreBoundary and SnackBarHost without a real backend, terminal or waiting for the clock.
 * RecordingParts replaces the store's parts and writes their calls into one log, which the tests
 * clear before a step and compare afterwards, so order, omissions and repeats all show. The
 * fixture supplies a fake clock, a fake backend, box files in a temporary directory and a location
 * that navigation can change. Opening needs the event loop, so tests call waitOpen before they use
 * the session. The snack bar tests at the end need no store, only a shown page to float over.
 */
#include "app/store/store_boundary.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/state/settings_documents.h"
#include "app/state/store/biz_day_rollover_controller.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_parts.h"
#include "app/state/store/store_providers.h"
#include "app/state/store/store_task_owner.h"
#include "app/state/store/test/fake_clock.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/store/biz_day_dialog.h"
#include "app/store/idle_exit.h"
#include "app/store/snack_bar_host.h"
#include "app/widgets/ui_style.h"
#include "common/testing/qt_print.h"

namespace kestrio {
namespace {

// Parts that write every call into one log, "<part>.<call>", so the order of start-up
// and teardown can be read back.
class RecordingParts final : public StorePartsFactory {
 public:
  // Shared by all the parts, which hold a reference to this factory, so it must outlive the
  // sessions made from it.
  QStringList log;
  bool failOrderLoad = false;
  bool failLiveStart = false;

  class Day final : public DaySessionPart {
   public:
    Day(RecordingParts& p, QString n) : p_(p), n_(std::move(n)) { p_.log << n_ + ".new"; }
    QCoro::Task<ReloadResult> load() override {
      p_.log << n_ + ".load";
      // The three day sessions share this class, so the name decides: the flag fails the orders
      // and leaves timecards and waitlist loading.
      if (n_ == "order" && p_.failOrderLoad) co_return ReloadResult::failure(ReloadOutcome::failed, "offline");
      co_return ReloadResult::success(ReloadOutcome::reloaded, {});
    }
    QCoro::Task<ReloadResult> reloadForBizDay() override {
      p_.log << n_ + ".reloadForBizDay";
      co_return ReloadResult::success(ReloadOutcome::reloaded, {});
    }
    void setEventsService(StoreEventsPart*) override { p_.log << n_ + ".setEventsService"; }
    void dispose() override { p_.log << n_ + ".dispose"; }

   private:
    RecordingParts& p_;
    QString n_;
  };
  // One class serves six parts, told apart by the name each is made with. Calls are logged even
  // where they do nothing, so an unexpected start or re-check would break a comparison.
  class Service final : public StoreServicePart {
   public:
    Service(RecordingParts& p, QString n) : p_(p), n_(std::move(n)) { p_.log << n_ + ".new"; }
    void setEventsService(StoreEventsPart*) override { p_.log << n_ + ".setEventsService"; }
    void start() override { p_.log << n_ + ".start"; }
    void checkNow() override { p_.log << n_ + ".checkNow"; }
    void setStation(const QString& station) override { p_.log << n_ + ".setStation:" + station; }
    void dispose() override { p_.log << n_ + ".dispose"; }

   private:
    RecordingParts& p_;
    QString n_;
  };
  class Events final : public StoreEventsPart {
   public:
    explicit Events(RecordingParts& p) : p_(p) { p_.log << "events.new"; }
    QCoro::Task<> start() override {
      p_.log << "events.start";
      co_return;
    }
    void dispose() override { p_.log << "events.dispose"; }
    RecordingParts& p_;
  };
  class Sync final : public SettingsSyncPart {
   public:
    explicit Sync(RecordingParts& p) : p_(p) { p_.log << "sync.new"; }
    void attachTo(StoreContext&) override { p_.log << "sync.attachTo"; }
    QCoro::Task<> checkAndPullStale() override {
      p_.log << "sync.checkAndPullStale";
      co_return;
    }
    void enableRealtimeSync() override { p_.log << "sync.enableRealtimeSync"; }
    void dispose() override { p_.log << "sync.dispose"; }
    RecordingParts& p_;
  };
  class Live final : public LiveOrderPart {
   public:
    explicit Live(RecordingParts& p) : p_(p) { p_.log << "live.new"; }
    QCoro::Task<bool> start() override {
      p_.log << "live.start";
      // False is the answer of a start that did not succeed; it is not an exception.
      co_return !p_.failLiveStart;
    }
    // This part ends with stop where the others have dispose, which is why the filter for closing
    // calls further down accepts both.
    void stop() override { p_.log << "live.stop"; }
    bool active() const override { return false; }
    RecordingParts& p_;
  };

  QCoro::Task<> startFileLogger(StoreContext& ctx) override {
    // Carries the store id, so a log that spans two stores shows which one an opening belongs to.
    log << "fileLogger.initialize:" + ctx.storeId();
    co_return;
  }
  std::unique_ptr<DaySessionPart> orderSession(std::shared_ptr<LocalBox>, StoreContext&) override {
    return std::make_unique<Day>(*this, "order");
  }
  std::unique_ptr<DaySessionPart> timecardSession(StoreContext&) override {
    return std::make_unique<Day>(*this, "timecard");
  }
  std::unique_ptr<DaySessionPart> waitlistSession(StoreContext&) override {
    return std::make_unique<Day>(*this, "waitlist");
  }
  std::unique_ptr<StoreEventsPart> eventsService(const QString&) override { return std::make_unique<Events>(*this); }
  std::unique_ptr<SettingsSyncPart> syncService(StoreEventsPart&, StoreContext&) override {
    return std::make_unique<Sync>(*this);
  }
  std::unique_ptr<StoreServicePart> kdsManager(std::shared_ptr<LocalBox>, StoreContext&, StoreEventsPart&) override {
    return std::make_unique<Service>(*this, "kds");
  }
  std::unique_ptr<StoreServicePart> msgSession(StoreEventsPart&, const QString&, const QString&) override {
    return std::make_unique<Service>(*this, "msg");
  }
  std::unique_ptr<StoreServicePart> printJobSession(const QString& station, StoreContext&, StoreEventsPart&) override {
    // The constructor has just written "printJobs.new" as the last entry, and the station is added
    // to it, giving "printJobs.new:unknown" for example. Nothing may be logged between these two
    // lines.
    auto made = std::make_unique<Service>(*this, "printJobs");
    log.back() += ":" + station;
    return made;
  }
  std::unique_ptr<LiveOrderPart> liveOrderCoordinator(StoreContext&, DaySessionPart&, StoreEventsPart&) override {
    return std::make_unique<Live>(*this);
  }
  std::unique_ptr<StoreServicePart> zelmoraSocket() override {
    return std::make_unique<Service>(*this, "zelmoraSocket");
  }
  std::unique_ptr<StoreServicePart> zelmoraManager(StoreContext&, DaySessionPart&, StoreServicePart&) override {
    return std::make_unique<Service>(*this, "zelmora");
  }
  std::unique_ptr<StoreServicePart> khManager(StoreContext&, DaySessionPart&, std::shared_ptr<LocalBox>) override {
    return std::make_unique<Service>(*this, "kh");
  }
};

// The full opening, 28 entries, compared with the details after the colon removed. The day
// sessions are all made before the first one loads, settings are checked for stale data before the
// services get their events, and the events start after the message, print and live parts exist.
const QStringList kOpening = {"fileLogger.initialize",
                              "order.new",
                              "timecard.new",
                              "waitlist.new",
                              "order.load",
                              "timecard.load",
                              "waitlist.load",
                              "events.new",
                              "sync.new",
                              "kds.new",
                              "sync.attachTo",
                              "sync.checkAndPullStale",
                              "waitlist.setEventsService",
                              "timecard.setEventsService",
                              "kds.setEventsService",
                              "msg.new",
                              "printJobs.new",
                              "printJobs.setEventsService",
                              "live.new",
                              "live.start",
                              "sync.enableRealtimeSync",
                              "events.start",
                              "zelmoraSocket.new",
                              "zelmora.new",
                              "zelmora.start",
                              "kh.new",
                              "kh.setEventsService",
                              "kh.start"};
// The full closing, 12 entries. Live orders stop before the order session they work on is
// disposed, and the zelmora manager goes before the socket it was given.
const QStringList kClosing = {"live.stop",        "order.dispose",  "timecard.dispose",
                              "waitlist.dispose", "events.dispose", "sync.dispose",
                              "zelmora.dispose",  "kh.dispose",     "zelmoraSocket.dispose",
                              "kds.dispose",      "msg.dispose",    "printJobs.dispose"};

class StoreBoundaryTest : public ::testing::Test {
 protected:
  // Noon, ahead of the 12:10 day start that the rollover tests set, so the prompt appears when
  // they move the clock and not at opening.
  StoreBoundaryTest() : clock(QDateTime(QDate(2026, 6, 1), QTime(12, 0))) {}

  StoreSession::Deps deps() {
    return StoreSession::Deps{
        parts, backend, clock, clock, nullptr, [this](const QString& name) -> std::shared_ptr<LocalBox> {
          // Returns before the name is noted, so boxes lists the attempts that went on to open a
          // file.
          if (failBox) return nullptr;
          boxes << name;
          return LocalBox::openFile(dir.filePath(name + ".db"), name);
        }};
  }
  // The value of snacks is taken here, so a test that wants messages must set it first. The
  // callbacks capture the fixture, which outlives the boundary each test keeps locally.
  std::unique_ptr<StoreBoundary> make(const QString& storeId) {
    auto b = std::make_unique<StoreBoundary>(
        storeId, deps(),
        [this](StoreProviders& p, QWidget* parent) -> QWidget* {
          // Checked while the shell is being made: the context and a settings document must be
          // readable from inside the factory.
          shellReads = p.read<StoreContext>() != nullptr && p.read<WorkflowSettingsSession>() != nullptr;
          return new QLabel("shell", parent);
        },
        StoreBoundary::Navigation{[this] { return location; },
                                  [this](const QString& to) {
                                    went << to;
                                    // The location follows the navigation, so the next question
                                    // about where the screen is gets the new place.
                                    location = to;
                                  }},
        snacks);
    return b;
  }
  // Cuts each entry at its first colon: "fileLogger.initialize:B" becomes "fileLogger.initialize",
  // and an entry without a colon stays whole.
  static QStringList names(const QStringList& log) {
    QStringList out;
    for (const QString& l : log) out << l.section(':', 0, 0);
    return out;
  }
  // A failed opening ends the wait too, so that the failure test can use it; tests that need an
  // open store assert the stage themselves. After setStoreId this waits for the new store, because
  // the old session has already been replaced.
  void waitOpen(StoreBoundary& b) {
    QTRY_VERIFY_WITH_TIMEOUT(b.session() && (b.session()->stage() == StoreSession::Stage::open ||
                                             b.session()->stage() == StoreSession::Stage::failed),
                             5000);
  }

  QTemporaryDir dir;
  RecordingParts parts;
  testing::FakeStoreBackend backend;
  testing::FakeClock clock;
  bool failBox = false;
  QStringList boxes;
  bool shellReads = false;
  // An order page inside store A, so that the idle exit has somewhere to leave.
  QString location = "/s/A/orders/o1";
  QStringList went;
  // Null unless a test sets it, and then the boundary provides no sink to the store.
  SnackSink* snacks = nullptr;
};

// Keeps every snack bar shown.
class RecordingSnacks final : public SnackSink {
 public:
  // Moved into the list with its callbacks, so a test can press the action later. The closing
  // callback is not run here.
  void showSnackBar(SnackBar snack) override { shown.push_back(std::move(snack)); }
  std::vector<SnackBar> shown;
};

TEST_F(StoreBoundaryTest, OpensInOrderAndSwitchingDisposesTheOldStore) {
  auto b = make("A");
  waitOpen(*b);
  ASSERT_EQ(b->session()->stage(), StoreSession::Stage::open) << b->session()->errorText().toStdString();
  EXPECT_EQ(names(parts.log), kOpening);
  EXPECT_EQ(boxes, QStringList{"store_A"});
  EXPECT_TRUE(shellReads);
  EXPECT_FALSE(b->session()->offline());

  // Rebuilds of the store context reach the two managers' re-checks.
  parts.log.clear();
  (void)awaitTask(b->session()->context()->setTheme("dark"));
  // A theme change touches neither station nor services, so the two re-checks must be the whole
  // log.
  EXPECT_EQ(parts.log, (QStringList{"zelmora.checkNow", "kh.checkNow"}));

  // Kept for comparing addresses; it must not be read through after the switch.
  StoreContext* oldContext = b->session()->context();
  parts.log.clear();
  b->setStoreId("B");
  waitOpen(*b);
  // The slices below mean something only if the log is at least as long as the closing.
  ASSERT_GE(parts.log.size(), kClosing.size());
  EXPECT_EQ(parts.log.mid(0, kClosing.size()), kClosing) << "store A is released before B opens";
  EXPECT_EQ(names(parts.log.mid(kClosing.size())), kOpening);
  // With 12 closing entries at 0 to 11, index 12 is the first of the new store, and its id must be
  // B.
  EXPECT_EQ(parts.log.value(kClosing.size()), "fileLogger.initialize:B");
  EXPECT_EQ(boxes, (QStringList{"store_A", "store_B"}));
  EXPECT_NE(b->session()->context(), oldContext);

  parts.log.clear();
  // With no task running, destroying the boundary closes the store on the spot, so the log can be
  // checked without waiting.
  b.reset();
  EXPECT_EQ(parts.log, kClosing);
}

// A first open has no station until one is chosen on the open store; the messages move
// to it and the print jobs are made again for it, once per change, without a reopen.
TEST_F(StoreBoundaryTest, TheStationsMessagesAndPrintJobsFollowTheStationChosen) {
  auto b = make("A");
  waitOpen(*b);
  ASSERT_EQ(b->session()->stage(), StoreSession::Stage::open);
  // With no station chosen, the print jobs are made for the name "unknown".
  EXPECT_TRUE(parts.log.contains("printJobs.new:unknown")) << parts.log.join(", ").toStdString();
  StoreContext& context = *b->session()->context();
  struct Step {
    const char* name;
    std::function<void()> change;
    QStringList log;
  };
  // Any rebuild of the context ends in these two, whether or not the station changed.
  const QStringList rechecks{"zelmora.checkNow", "kh.checkNow"};
  // The steps build on each other and cannot be reordered: "the same again" repeats the station
  // that "chosen" set, and proves that an unchanged station leaves messages and print jobs alone.
  // The old print jobs are disposed before new ones are made.
  const Step steps[] = {
      {"chosen", [&] { (void)awaitTask(context.setStation(QStringLiteral("Counter 1"))); },
       QStringList{"msg.setStation:Counter 1", "printJobs.dispose", "printJobs.new:Counter 1",
                   "printJobs.setEventsService"} + rechecks},
      {"another change", [&] { (void)awaitTask(context.setTheme("dark")); }, rechecks},
      {"the same again", [&] { (void)awaitTask(context.setStation(QStringLiteral("Counter 1"))); }, rechecks},
      {"another station", [&] { (void)awaitTask(context.setStation(QStringLiteral("Bar"))); },
       QStringList{"msg.setStation:Bar", "printJobs.dispose", "printJobs.new:Bar", "printJobs.setEventsService"} +
           rechecks},
  };
  for (const Step& step : steps) {
    parts.log.clear();
    step.change();
    EXPECT_EQ(parts.log, step.log) << step.name;
  }
  parts.log.clear();
  b.reset();
  // The closing list holds a single "printJobs.dispose", so a leftover session from an earlier
  // station would show as an extra entry.
  EXPECT_EQ(parts.log, kClosing) << "the sessions of stations left were disposed when left";
}

TEST_F(StoreBoundaryTest, LeavingAStoreWithMoneyMovingWaitsForItBehindANotice) {
  auto b = make("A");
  waitOpen(*b);
  // Replaces the default limit, which is at least 65 seconds, so the test can run past it.
  b->setFinishLimit(std::chrono::milliseconds(200));
  // Still usable after the switch, because the session that owns it is kept as long as the hold
  // lasts.
  StoreTaskOwner& tasks = b->session()->tasks();
  // Stands for a sale at the terminal: while this object lives, the store counts as having a
  // running task.
  StoreTaskOwner::MoneyHold sale = tasks.holdMoney();
  parts.log.clear();
  // Returns at once: store A waits in the background while B starts to open, so the entries of
  // both stores mix in the log from here.
  b->setStoreId("B");

  // The notice has no parent, so it is looked for among the top-level windows, not below the
  // boundary.
  auto notice = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "storeFinishingNotice" && w->isVisible()) return w;
    return static_cast<QWidget*>(nullptr);
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return notice() != nullptr; }, 2000));
  EXPECT_FALSE(parts.log.contains("order.dispose")) << "the sale still needs store A's orders";
  // Inside the limit the tasks are not yet told that the store is being left.
  EXPECT_FALSE(tasks.closing());

  // Past the limit the screen is free; what the sale records now goes to the box.
  ASSERT_TRUE(QTest::qWaitFor([&] { return notice() == nullptr; }, 2000));
  // Passing the limit removes the notice and marks the tasks as closing, but releases nothing
  // while the hold is still there.
  EXPECT_TRUE(tasks.closing());
  EXPECT_FALSE(parts.log.contains("order.dispose"));

  // Store A goes once its sale has ended.
  sale.reset();
  // The background wait goes in rounds of one minute, so a release within two seconds shows that
  // the end of the last task wakes it, not the end of a round.
  ASSERT_TRUE(QTest::qWaitFor([&] { return parts.log.contains("order.dispose"); }, 2000));
  // Store B's opening calls are in the same log. Keeping the entries that end in "dispose" or
  // "stop" leaves A's closing, whose order can then be compared.
  const QStringList closing = parts.log.filter(QRegularExpression("\\.(dispose|stop)$"));
  EXPECT_EQ(closing.mid(0, kClosing.size()), kClosing) << parts.log.join(" ").toStdString();
  waitOpen(*b);
  EXPECT_EQ(b->session()->stage(), StoreSession::Stage::open);
}

TEST_F(StoreBoundaryTest, FailuresAndOfflineOpening) {
  failBox = true;
  auto broken = make("A");
  waitOpen(*broken);
  EXPECT_TRUE(broken->pageText().startsWith("Storage error: ")) << broken->pageText().toStdString();
  // Without the box nothing of the store is made, not even its file logger.
  EXPECT_TRUE(parts.log.isEmpty());

  failBox = false;
  // Both switches are set before the store is made, as the parts read them when they load or
  // start.
  parts.failOrderLoad = true;
  parts.failLiveStart = true;
  auto offline = make("C");
  waitOpen(*offline);
  EXPECT_EQ(offline->session()->stage(), StoreSession::Stage::open) << "an unreachable backend still opens the store";
  EXPECT_TRUE(offline->session()->offline());
  // An offline store counts as open: its shell is shown, and there is no error text to report.
  EXPECT_EQ(offline->pageText(), "");
}

TEST_F(StoreBoundaryTest, IdleExitAndBusinessDayRolloverRunOverTheOpenStore) {
  auto b = make("A");
  waitOpen(*b);
  SettingSession& workflow = b->session()->context()->documents().workflow();
  workflow.set_curr({"data", "idle_exit"}, "5");
  // The setting is changed after the opening had already started the timer, so the countdown is
  // started again under the new value.
  b->idleTimer()->reset();
  // The setting counts minutes: "5" runs out after 300 seconds on the fake clock, and the screen
  // moves from the order page to the store's home.
  clock.advanceSecs(5 * 60);
  EXPECT_EQ(went, QStringList{"/s/A"});

  // The rollover reloads the three day sessions side by side.
  parts.log.clear();
  workflow.set_curr({"data", "day_start"}, "12:10");
  // Ten minutes past the new day start, so the check finds a new business day and puts up the
  // prompt.
  clock.setWallClock(QDateTime(QDate(2026, 6, 1), QTime(12, 20)));
  b->session()->rollover()->checkNow();
  EXPECT_TRUE(b->session()->rollover()->promptVisible());
  // The countdown takes 30 seconds. When nobody answers, the switch runs by itself.
  clock.advanceSecs(30);
  // Clearing the log before the rollover makes this the complete list: each day session reloads
  // once, and no part is disposed or made again.
  EXPECT_EQ(parts.log, (QStringList{"order.reloadForBizDay", "timecard.reloadForBizDay", "waitlist.reloadForBizDay"}));
}

TEST_F(StoreBoundaryTest, BusinessDayDialogDelaysToASnackAndComesBackFromIt) {
  RecordingSnacks recorded;
  // Before make, which hands the sink to the boundary.
  snacks = &recorded;
  auto b = make("A");
  waitOpen(*b);
  BizDayRolloverController& rollover = *b->session()->rollover();
  auto dialogs = [&b] {
    // A finished dialog is deleted through the event loop. Delivering those deletions first keeps
    // a closed dialog out of the count, and the visibility check drops one that is merely hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<BizDayDialog*> open;
    for (BizDayDialog* d : b->findChildren<BizDayDialog*>())
      if (d->isVisible()) open << d;
    return open;
  };

  SettingSession& workflow = b->session()->context()->documents().workflow();
  workflow.set_curr({"data", "day_start"}, "12:10");
  clock.setWallClock(QDateTime(QDate(2026, 6, 1), QTime(12, 20)));
  rollover.checkNow();
  ASSERT_EQ(dialogs().size(), 1);
  // Every notification of the countdown rebuilds the one dialog; none opens beside it.
  clock.advanceSecs(5);
  ASSERT_EQ(dialogs().size(), 1);
  // Five of the 30 seconds have passed, so 25 are left.
  EXPECT_EQ(dialogs().first()->text(), "Switching in 25s. You can delay if you need more time.");
  EXPECT_EQ(dialogs().first()->mainButtonText(), "Switch now");

  // Closes the dialog and hands the sink a snack that leads back to it.
  dialogs().first()->pressDelay();
  EXPECT_TRUE(dialogs().isEmpty());
  ASSERT_EQ(recorded.shown.size(), 1u);
  // Refers into the list, so it holds only as long as no further snack is recorded.
  const SnackBar& snack = recorded.shown.front();
  ASSERT_TRUE(rollover.delayedUntil().has_value());
  EXPECT_GT(*rollover.delayedUntil(), clock.now());
  EXPECT_EQ(snack.message, "Business day rollover delayed until " + rollover.delayedUntil()->toString("HH:mm"));
  EXPECT_TRUE(snack.persistent) << "the snack stays until it is used or dismissed";
  EXPECT_EQ(snack.actionLabel, "Show");
  EXPECT_TRUE(parts.log.filter("reloadForBizDay").isEmpty()) << "a delay runs no rollover";

  ASSERT_TRUE(snack.onAction);
  // Called directly, as the bar's button would do it. The dialog must return without waiting for a
  // tick of the clock.
  snack.onAction();
  ASSERT_EQ(dialogs().size(), 1) << "Show brings the dialog back at once";
  // The next tick sends another change, and that must not open a second dialog.
  clock.advanceSecs(1);
  EXPECT_EQ(dialogs().size(), 1);
}

TEST(SnackBarHostTest, ActionAndDismissEndTheSnack) {
  QWidget page;
  page.resize(800, 600);
  // The page has to be on screen, because the bar reports its message only while it is visible.
  page.show();
  SnackBarHost host(&page);
  int used = 0;
  // After the message come the colour of its own (none here), the duration in milliseconds,
  // whether it is persistent, the action's label and what the action does. The duration plays no
  // part for a persistent snack.
  host.showSnackBar(
      SnackBar{"Business day rollover delayed until 04:05", std::nullopt, 2000, true, "Show", [&] { ++used; }});
  EXPECT_EQ(host.current(), "Business day rollover delayed until 04:05");
  EXPECT_EQ(host.actionLabel(), "Show");
  EXPECT_LE(host.geometry().bottom(), page.height()) << "the bar sits inside the page";
  host.pressAction();
  EXPECT_EQ(used, 1);
  // Pressing the action also closes a persistent bar.
  EXPECT_EQ(host.current(), "");

  host.showSnackBar(SnackBar{"Saved", std::nullopt, 2000, false, {}, {}});
  EXPECT_EQ(host.actionLabel(), "") << "no action, no button";
  host.dismiss();
  EXPECT_EQ(host.current(), "");
  host.pressAction();
  EXPECT_EQ(used, 1) << "a dismissed snack's action is gone";

  // Told once the bar has gone, whichever way it went.
  std::vector<std::string> closed;
  // Persistent, so no timer can close one and add a name by itself. The name is copied into the
  // callback, while the list is shared.
  auto bar = [&](const char* name) {
    return SnackBar{"Kept", std::nullopt, 2000, true, "OK", {}, [&closed, name] { closed.push_back(name); }};
  };
  host.showSnackBar(bar("action"));
  host.pressAction();
  host.showSnackBar(bar("dismissed"));
  host.dismiss();
  host.showSnackBar(bar("replaced"));
  // Replaces the third bar, which must be told so. This snack has no closing callback, so
  // dismissing it adds nothing.
  host.showSnackBar(SnackBar{"Saved", std::nullopt, 2000, false, {}, {}});
  host.dismiss();
  // Three bars, three ways to go, one entry for each: none is told twice.
  EXPECT_EQ(closed, (std::vector<std::string>{"action", "dismissed", "replaced"}));
}

TEST(SnackBarHostTest, ButtonsOnlyForAnActionOrAPersistentSnack) {
  QWidget page;
  page.resize(800, 600);
  page.show();
  SnackBarHost host(&page);
  struct Case {
    const char* name;
    bool persistent;
    QString action;
    bool actionShown, closeShown;
  };
  // The four combinations of persistent and action label. The timed message without an action is
  // the one case with no button, and so the one that lets taps through.
  const Case cases[] = {
      {"a timed message", false, {}, false, false},
      {"a timed message with an action", false, "Undo", true, false},
      {"a persistent message", true, {}, false, true},
      {"a persistent message with an action", true, "Show", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same bar is used throughout, so a button left over from the case before would be
    // noticed.
    host.showSnackBar(SnackBar{"Saved", std::nullopt, 2000, c.persistent, c.action, [] {}});
    EXPECT_EQ(host.findChild<QPushButton*>("snackAction")->isVisible(), c.actionShown);
    EXPECT_EQ(host.findChild<QPushButton*>("snackClose")->isVisible(), c.closeShown);
    EXPECT_EQ(host.testAttribute(Qt::WA_TransparentForMouseEvents), !c.actionShown && !c.closeShown)
        << "a bar without buttons lets taps through to the screen";
  }
}

TEST(SnackBarHostTest, ColoursComeFromTheThemeOfTheScreenBelow) {
  // The bar floats over a frame that holds the themed screen, as over the store's boundary.
  QWidget holder;
  auto* layout = new QVBoxLayout(&holder);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* screen = new QWidget;
  layout->addWidget(screen);
  // Made after the screen and beside it, so the bar has to look past itself to find the widget
  // whose theme it takes.
  SnackBarHost host(&holder);
  holder.resize(800, 600);
  holder.show();
  const auto shownColour = [&] {
    // Shown again for each reading, because the colours are worked out when a snack is shown, not
    // when the screen's theme changes.
    host.showSnackBar(SnackBar{"Business day rollover delayed until 04:05", std::nullopt, 2000, true, "Show", [] {}});
    // Four pixels from the left edge at half height: below the rounded corner and left of the
    // text, which starts 16 pixels in, so the pixel is plain background.
    return host.grab().toImage().pixel(4, host.height() / 2);
  };
  const ui::Palette dark = ui::paletteFor(QStringLiteral("dark"));
  ui::applyStyle(screen, dark);
  EXPECT_EQ(shownColour(), dark.surfaceContainerHighest.rgb());
  EXPECT_EQ(host.findChild<QLabel*>()->palette().color(QPalette::WindowText).rgb(), dark.onSurface.rgb());
  ui::applyStyle(screen, ui::paletteFor(QStringLiteral("modern")));
  // Under a theme that is not dark the bar does not take the palette's colours but its fixed dark
  // grey with white text.
  EXPECT_EQ(shownColour(), qRgb(0x32, 0x32, 0x32));
  EXPECT_EQ(host.findChild<QLabel*>()->palette().color(QPalette::WindowText).rgb(), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace kestrio
