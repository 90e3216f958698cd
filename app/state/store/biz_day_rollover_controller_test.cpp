#include "app/state/store/biz_day_rollover_controller.h"

#include <gtest/gtest.h>

#include "app/state/store/test/fake_clock.h"

namespace kestrio {
namespace {

using testing::FakeClock;

QDateTime at(const char* text) { return QDateTime::fromString(QString::fromUtf8(text), Qt::ISODate); }

// A controller over a fake clock whose rollover action records the dates it gets and
// answers from a script (true: reloaded).
struct Rig {
  explicit Rig(const char* start, Json workflow = Json::object())
      : clock(at(start)),
        workflow(std::move(workflow)),
        controller(
            [this](QString ymd) -> QCoro::Task<ReloadResult> {
              rolled << ymd;
              const bool ok = script.empty() ? true : script.front();
              if (!script.empty()) script.erase(script.begin());
              co_return ok ? ReloadResult::success(ReloadOutcome::reloaded, {})
                           : ReloadResult::failure(ReloadOutcome::failed, "backend unreachable");
            },
            [this] { return this->workflow; }, clock, clock) {}

  FakeClock clock;
  Json workflow;
  std::vector<bool> script;
  QStringList rolled;
  BizDayRolloverController controller;
};

TEST(BizDayRollover, PromptsAtTheDayStartOfEachForm) {
  struct Case {
    const char* name;
    Json dayStart;  // null: absent
    const char* justBefore;
  };
  const Case cases[] = {
      {"absent", Json(), "2026-03-05T02:59:59"},
      {"text 4:30", "4:30", "2026-03-05T04:29:59"},
      {"map 5 and miniute 15", Json{{"hour", 5}, {"miniute", 15}}, "2026-03-05T05:14:59"},
      {"map with numeric texts", Json{{"hour", "6"}, {"miniute", "45"}}, "2026-03-05T06:44:59"},
      {"map with a non-numeric hour", Json{{"hour", "x"}, {"miniute", 0}}, "2026-03-05T02:59:59"},
      {"bare number", 6, "2026-03-05T02:59:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json workflow = Json::object();
    if (!c.dayStart.is_null()) workflow["day_start"] = c.dayStart;
    Rig rig(c.justBefore, workflow);
    rig.controller.start();
    EXPECT_EQ(rig.controller.actualYmd(rig.clock.now()), "2026-03-04");
    EXPECT_FALSE(rig.controller.pending());
    rig.clock.advanceSecs(1);
    EXPECT_TRUE(rig.controller.pending());
    EXPECT_TRUE(rig.controller.promptVisible());
    EXPECT_EQ(rig.controller.secondsLeft(), 30);
    EXPECT_EQ(rig.controller.actualYmd(rig.clock.now()), "2026-03-05");
  }
}

TEST(BizDayRollover, CountsDownAndRollsOverThirtySecondsAfterTheBoundary) {
  Rig rig("2026-03-05T02:00:00");
  int notifications = 0;
  QObject::connect(&rig.controller, &BizDayRolloverController::changed, [&] { ++notifications; });
  rig.controller.start();
  rig.clock.advanceSecs(3600);
  ASSERT_TRUE(rig.controller.promptVisible());
  notifications = 0;
  rig.clock.advanceSecs(10);
  EXPECT_EQ(rig.controller.secondsLeft(), 20);
  EXPECT_GE(notifications, 10);  // one per tick at least
  EXPECT_TRUE(rig.rolled.isEmpty());
  rig.clock.advanceSecs(20);
  EXPECT_EQ(rig.rolled, QStringList{"2026-03-05"});
  EXPECT_FALSE(rig.controller.pending());
  EXPECT_FALSE(rig.controller.promptVisible());
  EXPECT_FALSE(rig.controller.actionAt().has_value());
  EXPECT_EQ(rig.controller.bizStart(), at("2026-03-05T03:00:00"));
  // The next boundary is the next day's start.
  rig.clock.advanceSecs(24 * 3600 - 31);
  EXPECT_FALSE(rig.controller.pending());
  rig.clock.advanceSecs(1);
  EXPECT_TRUE(rig.controller.pending());
}

TEST(BizDayRollover, DelayMovesTheRolloverFiveMinutesAndPromptsAgainBeforeIt) {
  Rig rig("2026-03-05T02:59:50");
  rig.controller.start();
  rig.clock.advanceSecs(10 + 12);  // 12 s into the countdown
  rig.controller.delay();
  EXPECT_FALSE(rig.controller.promptVisible());
  EXPECT_EQ(rig.controller.delayedUntil(), at("2026-03-05T03:05:12"));
  EXPECT_EQ(rig.controller.actionAt(), at("2026-03-05T03:05:12"));
  rig.clock.advanceSecs(269);
  EXPECT_FALSE(rig.controller.promptVisible());
  rig.clock.advanceSecs(1);
  EXPECT_TRUE(rig.controller.promptVisible());
  EXPECT_EQ(rig.controller.secondsLeft(), 30);
  EXPECT_TRUE(rig.rolled.isEmpty());
  // Delaying again restarts the five minutes from now.
  rig.controller.delay();
  rig.clock.advanceSecs(299);
  EXPECT_TRUE(rig.rolled.isEmpty());
  rig.clock.advanceSecs(1);
  EXPECT_EQ(rig.rolled.size(), 1);
  EXPECT_FALSE(rig.controller.delayedUntil().has_value());
}

TEST(BizDayRollover, ShowAfterDelayCountsTowardsTheDelayedTime) {
  Rig rig("2026-03-05T02:59:59");
  rig.controller.start();
  rig.clock.advanceSecs(1);
  rig.controller.delay();
  rig.clock.advanceSecs(100);
  rig.controller.showPromptNow();
  EXPECT_TRUE(rig.controller.promptVisible());
  EXPECT_EQ(rig.controller.secondsLeft(), 200);
}

TEST(BizDayRollover, SwitchNowRunsOnceEvenWhenTheTimerAlsoFires) {
  Rig rig("2026-03-05T02:59:59");
  rig.controller.start();
  rig.clock.advanceSecs(1);
  QCoro::waitFor(rig.controller.rolloverNow());
  QCoro::waitFor(rig.controller.rolloverNow());
  rig.clock.advanceSecs(60);
  EXPECT_EQ(rig.rolled.size(), 1);
}

TEST(BizDayRollover, FailedReloadIsRetriedAndTheNextBoundaryStaysScheduled) {
  Rig rig("2026-03-05T02:59:59");
  rig.script = {false, false, true};
  rig.controller.start();
  rig.clock.advanceSecs(1 + 30);
  ASSERT_EQ(rig.rolled.size(), 1);
  EXPECT_TRUE(rig.controller.retrying());
  EXPECT_FALSE(rig.controller.pending());
  EXPECT_FALSE(rig.controller.promptVisible());
  rig.clock.advanceSecs(BizDayRolloverController::kRetrySeconds);
  EXPECT_EQ(rig.rolled.size(), 2);
  EXPECT_TRUE(rig.controller.retrying());
  rig.clock.advanceSecs(BizDayRolloverController::kRetrySeconds);
  EXPECT_EQ(rig.rolled, (QStringList{"2026-03-05", "2026-03-05", "2026-03-05"}));
  EXPECT_FALSE(rig.controller.retrying());
  // Without further failures nothing more runs until the next day, which is noticed.
  rig.clock.advanceSecs(3600);
  EXPECT_EQ(rig.rolled.size(), 3);
  rig.clock.setWallClock(at("2026-03-06T02:59:00"));
  rig.controller.checkNow();  // re-arms the boundary from the corrected time
  rig.clock.advanceSecs(60);
  EXPECT_TRUE(rig.controller.pending());
}

TEST(BizDayRollover, ClockChanges) {
  // Set back an hour just before the boundary: the timer falls due on elapsed time,
  // finds the same business day and waits for the real boundary.
  {
    Rig rig("2026-03-05T02:00:00");
    rig.controller.start();
    rig.clock.advanceSecs(1800);
    rig.clock.setWallClock(at("2026-03-05T01:30:00"));
    rig.clock.advanceSecs(1800);
    EXPECT_FALSE(rig.controller.pending());
    rig.clock.advanceSecs(3599);
    EXPECT_FALSE(rig.controller.pending());
    rig.clock.advanceSecs(1);
    EXPECT_TRUE(rig.controller.pending());
  }
  // Asleep past the boundary: the resume check prompts at once, the rollover follows 30 s later.
  {
    Rig rig("2026-03-05T22:00:00");
    rig.controller.start();
    rig.clock.setWallClock(at("2026-03-06T08:00:00"));
    rig.controller.checkNow();
    EXPECT_TRUE(rig.controller.promptVisible());
    rig.clock.advanceSecs(30);
    EXPECT_EQ(rig.rolled, QStringList{"2026-03-06"});
  }
  // Asleep past the action time while pending: the next check rolls over at once.
  {
    Rig rig("2026-03-05T02:59:59");
    rig.controller.start();
    rig.clock.advanceSecs(1);
    rig.clock.setWallClock(at("2026-03-05T09:00:00"));
    rig.controller.checkNow();
    EXPECT_EQ(rig.rolled.size(), 1);
  }
  // A daylight-saving night (the test runs in Europe/Berlin; in the night to 25 October
  // 2026 03:00 falls back to 02:00): the next start is 03:00 the next day, 25 hours later.
  {
    ASSERT_EQ(QDateTime(QDate(2026, 10, 24), QTime(3, 0)).secsTo(QDateTime(QDate(2026, 10, 25), QTime(3, 0))),
              25 * 3600)
        << "needs TZ=Europe/Berlin";
    Rig rig("2026-10-24T03:00:00");
    rig.controller.start();
    rig.clock.advanceSecs(25 * 3600 - 1);
    EXPECT_FALSE(rig.controller.pending());
    rig.clock.advanceSecs(1);
    EXPECT_TRUE(rig.controller.pending());
  }
}

TEST(BizDayRollover, StopThenStartDoesNotPromptForADayChangeWhileStopped) {
  Rig rig("2026-03-05T02:00:00");
  rig.controller.start();
  rig.controller.stop();
  rig.clock.advanceSecs(7200);
  EXPECT_FALSE(rig.controller.pending());
  rig.controller.start();
  rig.controller.checkNow();
  EXPECT_FALSE(rig.controller.pending());
  EXPECT_EQ(rig.controller.bizStart(), at("2026-03-05T03:00:00"));
  // Calls while stopped do nothing.
  rig.controller.stop();
  rig.controller.delay();
  rig.controller.showPromptNow();
  rig.controller.checkNow();
  EXPECT_EQ(rig.clock.activeTimers(), 0);
}

}  // namespace
}  // namespace kestrio
