// All of the day's time cards offscreen over a station whose time cards a loopback
// backend keeps, on a fake clock. With KESTRIO_SCREENSHOT_DIR set the grabs are saved.
#include "app/apps/timecard/all_cards/all_timecard_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "app/apps/timecard/test/timecard_station.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

using supabase::testing::waitUntil;
using timecard_test::TimecardStation;

// The page gets raw pointers into this fixture's station, so a page must be gone before the
// fixture is. The tests keep it in a local unique_ptr, which ends with the test body, ahead of the
// members.
class AllTimecardPageTest : public ::testing::Test {
 protected:
  // The default width of 900 lies above the 600 pixel switch, so tests that pass no width see the
  // wide layout.
  std::unique_ptr<AllTimecardPage> open(int width = 900) {
    AllTimecardPageDeps deps;
    deps.session = station.session.get();
    deps.clock = &station.clock;
    // The fake clock also hands out the timers, so advancing it both moves the time and fires the
    // page's tick. With a null here the page would fall back to Qt timers and the live texts would
    // not follow the fake time.
    deps.timers = &station.clock;
    deps.back = [this] { ++backs; };
    auto page = std::make_unique<AllTimecardPage>(std::move(deps));
    page->resize(width, 700);
    page->show();
    settle();
    return page;
  }
  // Handling one event can queue the next, such as a redraw followed by its layout, so a single
  // pass is not enough. The outcome of a clock-out is awaited with waitUntil instead.
  static void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  // The labels come in the order of the widget tree, so comparing the whole list checks the order
  // of the cards and entries as well as their texts.
  static QStringList texts(QWidget& page, const char* name) {
    QStringList out;
    for (QLabel* label : page.findChildren<QLabel*>(QString::fromLatin1(name))) out << label->text();
    return out;
  }
  // Two employees: one still in, one gone home, and one with a row but no entries.
  void storeDay() {
    station.store({
        station.row("e3", Json::array()),
        station.row("e2", Json::array({TimecardStation::entry("2026-03-10 09:00:00", "2026-03-10 17:45:59", "Bar",
                                                              "Bo")})),
        station.row("e1", Json::array({TimecardStation::entry("2026-03-10 09:55:00", ""),
                                       TimecardStation::entry("2026-03-10 06:00:00", "2026-03-10 08:59:59", "",
                                                              "")})),
    });
  }

  TimecardStation station;
  int backs = 0;
};

// With no rows both badges still stand there with a zero, and a placeholder takes the place of the
// cards.
TEST_F(AllTimecardPageTest, NoRowsShowNoCards) {
  auto page = open();
  EXPECT_EQ(texts(*page, "allTimecardOpenText"), QStringList{"0 Open"});
  EXPECT_EQ(texts(*page, "allTimecardClosedText"), QStringList{"0 Closed"});
  EXPECT_EQ(texts(*page, "allTimecardEmpty"), QStringList{"No time card entries for today"});
  EXPECT_EQ(texts(*page, "allTimecardClock"), QStringList{"12:00:00"});
  EXPECT_EQ(texts(*page, "allTimecardDate"), QStringList{"Tuesday, 2026-03-10"});
}

TEST_F(AllTimecardPageTest, OneCardPerRowWithItsEntriesAndTotals) {
  storeDay();
  auto page = open();
  EXPECT_EQ(texts(*page, "allTimecardOpenText"), QStringList{"1 Open"});
  // e3 has no entries and counts as closed next to e2, whose only entry has ended. e1 is open
  // although its earlier entry is closed, as one open entry is enough.
  EXPECT_EQ(texts(*page, "allTimecardClosedText"), QStringList{"2 Closed"});
  EXPECT_EQ(texts(*page, "allTimecardEmployee"),
            (QStringList{"Employee: e3", "Employee: e2", "Employee: e1"}));
  // The letter comes from the employee id and not from the name: Bo and Ann would give B and A.
  EXPECT_EQ(texts(*page, "allTimecardAvatar"), (QStringList{"E", "E", "E"}));
  EXPECT_EQ(texts(*page, "allTimecardEntryCount"), (QStringList{"0 entries", "1 entry", "2 entries"}));
  // Seconds are dropped. e2 worked 8:45:59, shown as 8h 45m, and its end after the fake noon
  // changes nothing. For e1 the open entry runs from 09:55 to 12:00, 2:05:00, and with the closed
  // 2:59:59 that makes 5:04:59, shown as 5h 4m.
  EXPECT_EQ(texts(*page, "allTimecardTotal"), (QStringList{"0h 0m", "8h 45m", "5h 4m"}));
  EXPECT_EQ(texts(*page, "allTimecardEntryName"), (QStringList{"Bo", "Ann", "e1"})) << "no name: the employee id";
  EXPECT_EQ(texts(*page, "allTimecardEntryEnd"),
            (QStringList{"↩ 2026-03-10 17:45:59", "🕘 Active", "↩ 2026-03-10 08:59:59"}));
  EXPECT_EQ(texts(*page, "allTimecardEntryDuration"), (QStringList{"8h 45m", "2h 5m", "2h 59m"}));
  EXPECT_EQ(page->findChildren<QPushButton*>("allTimecardClockOut").size(), 1);
  // A minute later the open entry and its total count on without a reload.
  station.clock.advanceSecs(60);
  // No settle() is needed here: the tick runs inside the advance of the fake clock. Only the open
  // entry moves, from 2h 5m to 2h 6m.
  EXPECT_EQ(texts(*page, "allTimecardEntryDuration"), (QStringList{"8h 45m", "2h 6m", "2h 59m"}));
  EXPECT_EQ(texts(*page, "allTimecardTotal"), (QStringList{"0h 0m", "8h 45m", "5h 5m"}));
  EXPECT_EQ(texts(*page, "allTimecardClock"), QStringList{"12:01:00"});
}

TEST_F(AllTimecardPageTest, AnotherStationsClockOutRedrawsAndClockOutNeedsNoConfirmation) {
  storeDay();
  auto page = open();
  EXPECT_EQ(texts(*page, "allTimecardOpenText"), QStringList{"1 Open"});
  // Another station clocks e1 out: the session's read redraws the page without a tap.
  station.store({station.row("e1", Json::array({TimecardStation::entry("2026-03-10 09:55:00",
                                                                       "2026-03-10 11:55:00")}))});
  settle();
  EXPECT_EQ(texts(*page, "allTimecardOpenText"), QStringList{"0 Open"});
  // Storing replaces the whole day. If the new row were merged into the old ones, e2 and e3 would
  // still be there and the badge would read 3.
  EXPECT_EQ(texts(*page, "allTimecardClosedText"), QStringList{"1 Closed"});
  EXPECT_TRUE(page->findChildren<QPushButton*>("allTimecardClockOut").isEmpty());

  station.store({station.row("e2", Json::array({TimecardStation::entry("2026-03-10 11:00:00", "")}))});
  settle();
  // This has to be an ASSERT, as the click below goes through the found pointer and would crash
  // without a button.
  ASSERT_EQ(page->findChildren<QPushButton*>("allTimecardClockOut").size(), 1);
  page->findChild<QPushButton*>("allTimecardClockOut")->click();
  // The click only starts the clock-out, which ends after the backend has answered, so the snack
  // text is the sign that it is done.
  ASSERT_TRUE(waitUntil([&] { return page->snacks()->current() == "Clocked out successfully"; }));
  EXPECT_FALSE(station.session->isClockedIn("e2"));
  settle();
  EXPECT_EQ(texts(*page, "allTimecardOpenText"), QStringList{"0 Open"});

  // A double tap closes one entry, not the one before it too.
  station.store({station.row("e2", Json::array({TimecardStation::entry("2026-03-10 11:00:00", ""),
                                                TimecardStation::entry("2026-03-10 07:00:00", "")}))});
  settle();
  // The clock-out above has already written, so the double tap is measured against the count
  // reached so far.
  const int before = station.writes;
  // The last success message must go first, or the wait below would be met by it at once, before
  // the new clock-out has ended.
  page->snacks()->dismiss();
  page->findChild<QPushButton*>("allTimecardClockOut")->click();
  // The button is looked up again because a redraw may have replaced it. The first clock-out is
  // still on its way, so this tap must do nothing.
  page->findChild<QPushButton*>("allTimecardClockOut")->click();
  ASSERT_TRUE(waitUntil([&] { return page->snacks()->current() == "Clocked out successfully"; }));
  settle();
  EXPECT_EQ(station.writes, before + 1);
  // The entry from 11:00 is closed and the one from 07:00 stays. A second write would have closed
  // that one too and clocked e2 out.
  EXPECT_TRUE(station.session->isClockedIn("e2")) << "the older entry stays open";

  station.store({station.row("e2", Json::array({TimecardStation::entry("2026-03-10 11:00:00", "")}))});
  settle();
  station.refuseWrites = true;
  // This click also needs e2 to be free again after the earlier clock-outs: an id left in the set
  // of pending ones would swallow the tap and no message would come.
  page->findChild<QPushButton*>("allTimecardClockOut")->click();
  ASSERT_TRUE(waitUntil([&] { return page->snacks()->current() == "Clock-out failed"; }));
  EXPECT_TRUE(station.session->isClockedIn("e2"));
  EXPECT_EQ(texts(*page, "allTimecardOpenText"), QStringList{"1 Open"});
}

TEST_F(AllTimecardPageTest, BadgesMoveToTheirOwnLineBelowSixHundred) {
  storeDay();
  auto page = open(599);
  // The local name hides the fixture's open() from here on, so the page is resized below instead
  // of opened a second time.
  QWidget* open = page->findChild<QWidget*>("allTimecardOpen");
  QWidget* clock = page->findChild<QWidget*>("allTimecardClock");
  ASSERT_TRUE(open && clock);
  // The two widgets may have different parents, so both positions are mapped to the page before
  // they are compared. Narrow means that the badge starts below the middle of the clock.
  EXPECT_GT(open->mapTo(page.get(), QPoint()).y(), clock->mapTo(page.get(), QPoint()).y() + clock->height() / 2);
  page->resize(600, 700);
  settle();
  // Crossing the width can redraw the page and delete the old widgets, so both pointers are
  // fetched anew.
  open = page->findChild<QWidget*>("allTimecardOpen");
  clock = page->findChild<QWidget*>("allTimecardClock");
  // On a shared line the tops may still differ a little, as the widgets need not be equally high,
  // hence the 20 pixels.
  EXPECT_LT(std::abs(open->mapTo(page.get(), QPoint()).y() - clock->mapTo(page.get(), QPoint()).y()), 20);
}

TEST_F(AllTimecardPageTest, Screenshots) {
  storeDay();
  for (const char* theme : {"modern", "dark"}) {
    for (const auto& [layout, size] : {std::pair{"narrow", QSize(480, 820)}, std::pair{"wide", QSize(1000, 640)}}) {
      auto page = open(size.width());
      page->resize(size);
      const ThemeData& data = getThemeData(QString::fromLatin1(theme));
      applyTheme(page.get(), data);
      ui::applyStyle(page.get(), ui::paletteFor(data));
      settle();
      // The condition is never true, so this is a plain wait that keeps events running until the
      // limit, and its result is ignored on purpose.
      waitUntil([] { return false; }, 300);
      const QImage image = page->grab().toImage();
      // A grab is measured in device pixels: at a ratio of 2 the 480 x 820 page gives a 960 x 1640
      // image, so the ratio is divided out.
      EXPECT_EQ(image.size() / image.devicePixelRatio(), size);
      const QString out = qEnvironmentVariable("KESTRIO_SCREENSHOT_DIR");
      // Without a directory the drawing and the size check still run for all four combinations,
      // and only the saving is left out.
      if (out.isEmpty()) continue;
      QDir().mkpath(out);
      image.save(QDir(out).filePath(QStringLiteral("all_timecard_%1_%2.png").arg(layout, theme)));
    }
  }
}

}  // namespace
}  // namespace kestrio
