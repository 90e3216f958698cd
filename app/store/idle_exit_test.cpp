/*
 * Checks the idle exit on a fake clock and the pointer filter on real widgets. The timer tests
 * build an IdleRig, whose hooks read and write its plain fields, then reset the timer, advance the
 * clock by hand and look at the recorded navigations. The filter test needs shown windows, because
 * it sends its presses through Qt's own event delivery.
 */
#include "app/store/idle_exit.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/state/store/test/fake_clock.h"

namespace kestrio {
namespace {

TEST(IdleExit, MinutesFromTheWorkflow) {
  struct Case {
    const char* name;
    Json value;  // discarded: key absent
    int minutes;
  };
  // Numbers and booleans go through their JSON text before parsing: 15 becomes "15" and gives 15,
  // while 1.5 and true become "1.5" and "true", which are no whole numbers and give 0. -3 does
  // parse, but only values above 0 count.
  const Case cases[] = {
      {"absent", Json::value_t::discarded, 0},
      {"null", nullptr, 0},
      {"zero", 0, 0},
      {"empty text", "", 0},
      {"text 15", "15", 15},
      {"number 15", 15, 15},
      {"number 5", 5, 5},
      {"text 1.5", "1.5", 0},
      {"number 1.5", 1.5, 0},
      {"negative", -3, 0},
      {"words", "ten", 0},
      {"boolean", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json workflow = Json::object();
    if (!c.value.is_discarded()) workflow["idle_exit"] = c.value;
    EXPECT_EQ(idleExitMinutes(workflow), c.minutes);
  }
  // A null document is not an object, so it gives 0 before any key is looked up.
  EXPECT_EQ(idleExitMinutes(Json()), 0);
}

// A store "st1" on an order page, with the clock starting at noon. The timer is the last field, so
// it is destroyed first, while the clock and the fields its hooks capture by this still exist.
struct IdleRig {
  explicit IdleRig(Json idle) : clock(QDateTime(QDate(2026, 1, 1), QTime(12, 0))) {
    workflow["idle_exit"] = std::move(idle);
    timer =
        std::make_unique<IdleExitTimer>("st1",
                                        IdleExitTimer::Hooks{[this] { return workflow; }, [this] { return location; },
                                                             [this](const QString& to) {
                                                               went << to;
                                                               // Moves the location as real navigation would, so a
                                                               // further firing would find the store already at its
                                                               // home.
                                                               location = to;
                                                             },
                                                             [this] { return busy; }},
                                        clock);
  }
  testing::FakeClock clock;
  Json workflow = Json::object();
  QString location = "/s/st1/orders/o1";
  bool busy = false;
  QStringList went;
  std::unique_ptr<IdleExitTimer> timer;
};

TEST(IdleExit, ReturnsHomeAfterTheMinutesWithoutActivity) {
  IdleRig rig(5);
  rig.timer->reset();
  rig.clock.advanceSecs(4 * 60 + 59);
  rig.timer->reset();  // a tap restarts the five minutes
  // 9:58 have passed in all but only 4:59 since the reset; without the restart the exit would have
  // come at 5:00.
  rig.clock.advanceSecs(4 * 60 + 59);
  EXPECT_TRUE(rig.went.isEmpty());
  rig.clock.advanceSecs(1);
  EXPECT_EQ(rig.went, QStringList{"/s/st1"});
  // A fired timer waits for the next activity.
  EXPECT_FALSE(rig.timer->isActive());
  rig.clock.advanceSecs(3600);
  EXPECT_EQ(rig.went.size(), 1);
}

TEST(IdleExit, WaitsAnotherPeriodWhileAMoneyOperationRuns) {
  IdleRig rig(5);
  rig.busy = true;
  rig.timer->reset();
  // The timer fires here, finds busy set and resets itself, so the next exit is due a full five
  // minutes later, not as soon as busy clears.
  rig.clock.advanceSecs(5 * 60);
  EXPECT_TRUE(rig.went.isEmpty()) << "a card is still being charged";
  EXPECT_TRUE(rig.timer->isActive());
  rig.busy = false;
  rig.clock.advanceSecs(5 * 60 - 1);
  EXPECT_TRUE(rig.went.isEmpty()) << "the whole period again";
  rig.clock.advanceSecs(1);
  EXPECT_EQ(rig.went, QStringList{"/s/st1"});
}

TEST(IdleExit, OnlyLeavesLocationsOtherThanTheHome) {
  struct Case {
    const char* name;
    const char* location;
    bool navigates;
  };
  // The location is compared whole with "/s/st1", so a query is enough to make it differ:
  // "/s/st1?tab=2" navigates and drops the query.
  const Case cases[] = {
      {"order page", "/s/st1/orders/o1", true},
      {"app page", "/s/st1/app/kds", true},
      {"home with a query", "/s/st1?tab=2", true},
      {"the home itself", "/s/st1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text "1" gives one minute, so the 60 seconds below reach the firing exactly.
    IdleRig rig("1");
    rig.location = c.location;
    rig.timer->reset();
    rig.clock.advanceSecs(60);
    EXPECT_EQ(rig.went.size(), c.navigates ? 1 : 0);
  }
}

TEST(IdleExit, OffStartsNoTimer) {
  for (Json off : {Json(0), Json(""), Json("1.5"), Json(nullptr)}) {
    IdleRig rig(off);
    rig.timer->reset();
    EXPECT_FALSE(rig.timer->isActive());
  }
}

TEST(PointerActivity, PressesAndWheelInsideTheScopeCount) {
  QWidget outside;
  QWidget shell;
  auto* layout = new QVBoxLayout(&shell);
  auto* button = new QPushButton("tap", &shell);
  layout->addWidget(button);
  // The dialog is a window of its own, yet its parentWidget() is the shell, which is how the
  // filter's walk up the parents finds the scope. Like the filter below, it is declared after the
  // shell so that it is destroyed first and leaves the shell's child list.
  QWidget dialog(&shell, Qt::Dialog);
  dialog.resize(100, 100);
  shell.resize(200, 200);
  shell.show();
  outside.show();
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));

  int activity = 0;
  PointerActivityFilter filter(&shell, [&] { ++activity; });
  QTest::mouseClick(button, Qt::LeftButton);
  // At least one, not exactly one: a press that a widget ignores is delivered again to its parent,
  // and the filter counts each delivery.
  EXPECT_GE(activity, 1);
  activity = 0;
  QTest::mouseClick(&dialog, Qt::LeftButton);
  EXPECT_GE(activity, 1);
  activity = 0;
  QWheelEvent wheel(QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(button, &wheel);
  EXPECT_GE(activity, 1);
  activity = 0;
  QTest::mouseClick(&outside, Qt::LeftButton);
  QTest::keyClick(button, Qt::Key_A);  // keyboard alone is not activity
  EXPECT_EQ(activity, 0);
}

}  // namespace
}  // namespace kestrio
