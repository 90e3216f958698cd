/*
 * Drives the end time row of an ItemInspector with scripted pickers and a fixed clock, then checks
 * what the pickers were asked, what the draft of item i1 holds and what the row shows. The
 * fixture's open and tap serve the tests of a single flow. The table tests build a new document
 * and inspector for each case, so no draft carries over. The last test checks the text conversions
 * without widgets.
 */
#include "app/apps/admin/menu_edit/inspectors/out_of_stock_row.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QToolButton>

#include "app/apps/admin/menu_edit/inspectors/item_inspector.h"
#include "app/apps/admin/menu_edit/test/menu_edit_fixture.h"
#include "app/widgets/pickers/pick_date.h"

namespace kestrio::menu_edit {
namespace {

// Records what the pickers were asked and answers as scripted.
struct OutOfStockPickers {
  // An unset answer plays the user cancelling that picker.
  std::optional<QDate> dateAnswer;
  std::optional<QTime> timeAnswer;
  std::vector<DatePickRequest> dates;
  std::vector<QTime> times;
  QDateTime now;

  // The callbacks hold this object's address and read its members when called. A test may
  // therefore set now or the answers after the inspector is built, but this object must outlive
  // the inspector.
  EndTimeEnv env() {
    EndTimeEnv e;
    e.now = [this] { return now; };
    e.pickTime = [this](QWidget*, QTime initial) {
      times.push_back(initial);
      return timeAnswer;
    };
    return e;
  }
  DatePicker picker() {
    DatePicker p;
    p.date = [this](QWidget*, DatePickRequest request) -> QCoro::Task<std::optional<QDate>> {
      dates.push_back(request);
      co_return dateAnswer;
    };
    return p;
  }
};

class OutOfStockRowTest : public ::testing::Test {
 protected:
  // savedEnd goes into the data before it is opened and so becomes the saved value; draftEnd is
  // patched in afterwards and makes the draft differ from it. Null leaves the respective step out.
  ItemInspector& open(Json savedEnd, Json draftEnd = Json()) {
    Json data = testing::menuEditFixtureData();
    if (!savedEnd.is_null()) data["menu"]["i1"][kOutOfStockKey] = savedEnd;
    m.open(data);
    if (!draftEnd.is_null()) m.menu().patchNode("menu", "i1", Json{{kOutOfStockKey, draftEnd}});
    item = std::make_unique<ItemInspector>(m.deps(), "c1", "i1", pickers.env());
    item->show();
    settleAdminPage();
    return *item;
  }
  // The scripted date picker is installed for this scope, so the page has to settle before the
  // scope ends.
  void tap() {
    ScopedDatePicker scoped(pickers.picker());
    item->outOfStockRow()->box()->click();
    settleAdminPage();
  }
  Json stored() { return m.draftNode("i1")[kOutOfStockKey]; }

  // Members are destroyed in reverse order: the inspector goes first, while the pickers and the
  // document it uses still exist.
  testing::MenuEditFixture m;
  OutOfStockPickers pickers;
  std::unique_ptr<ItemInspector> item;
};

TEST_F(OutOfStockRowTest, ThePickersStartAnHourFromNowOrAtTheStoredTime) {
  struct Case {
    const char* name;
    Json saved;
    QDateTime now;
    QDate initialDate;
    QTime initialTime;
  };
  const Case cases[] = {
      {"nothing stored", nullptr, QDateTime(QDate(2026, 12, 10), QTime(10, 15)), QDate(2026, 12, 10), QTime(11, 15)},
      {"after 23:00", nullptr, QDateTime(QDate(2026, 12, 10), QTime(23, 30)), QDate(2026, 12, 11), QTime(0, 30)},
      {"a stored time", "2026-12-20T08:05:00.000", QDateTime(QDate(2026, 12, 10), QTime(10, 15)), QDate(2026, 12, 20),
       QTime(8, 5)},
      {"unreadable text", "soon", QDateTime(QDate(2026, 12, 10), QTime(9, 0)), QDate(2026, 12, 10), QTime(10, 0)},
      {"a time before today", "2026-11-01T12:00:00.000", QDateTime(QDate(2026, 12, 10), QTime(9, 0)),
       QDate(2026, 12, 10), QTime(12, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MenuEditFixture fresh;
    OutOfStockPickers p;
    p.now = c.now;
    // The date has to be answered or the time picker would not be reached; the unset time then
    // ends the flow without a patch.
    p.dateAnswer = c.initialDate;
    p.timeAnswer = std::nullopt;
    Json data = testing::menuEditFixtureData();
    if (!c.saved.is_null()) data["menu"]["i1"][kOutOfStockKey] = c.saved;
    fresh.open(data);
    ItemInspector inspector(fresh.deps(), "c1", "i1", p.env());
    ScopedDatePicker scoped(p.picker());
    inspector.outOfStockRow()->box()->click();
    settleAdminPage();
    // ASSERT stops the test here, since reading element 0 of an empty list below would be
    // undefined.
    ASSERT_EQ(p.dates.size(), 1u);
    EXPECT_EQ(p.dates[0].initial, c.initialDate);
    // The range starts today even where the stored time is earlier.
    EXPECT_EQ(p.dates[0].first, c.now.date());
    EXPECT_EQ(p.dates[0].last, c.now.date().addDays(365));
    ASSERT_EQ(p.times.size(), 1u);
    EXPECT_EQ(p.times[0], c.initialTime);
    // The time picker was cancelled: nothing changes.
    EXPECT_EQ(fresh.draftNode("i1").value(kOutOfStockKey, Json()), c.saved);
  }
}

TEST_F(OutOfStockRowTest, APickedDateAndTimeAreStoredAndShown) {
  ItemInspector& i = open(nullptr);
  EXPECT_EQ(i.outOfStockRow()->box()->text(), "Tap to set end time");
  // isVisible is also false for a child of a hidden window, so this check means something because
  // open() shows the inspector.
  EXPECT_FALSE(i.outOfStockRow()->clearButton()->isVisible());
  pickers.now = QDateTime(QDate(2026, 12, 10), QTime(10, 0));
  pickers.dateAnswer = QDate(2026, 12, 14);
  pickers.timeAnswer = QTime(17, 30);
  tap();
  EXPECT_EQ(stored(), "2026-12-14T17:30:00.000");
  EXPECT_EQ(i.outOfStockRow()->box()->text(), "Dec 14, 2026 5:30 PM");
  EXPECT_TRUE(i.outOfStockRow()->clearButton()->isVisible());
  // The saved item has no end time, so any text in the draft marks the row as changed.
  EXPECT_TRUE(i.outOfStockRow()->dirty());
  // The flag is a row of its own and stays as it was.
  EXPECT_FALSE(m.draftNode("i1").contains("out_of_stock"));
}

TEST_F(OutOfStockRowTest, CancellingTheDateAsksNoTimeAndChangesNothing) {
  open("2026-12-20T08:05:00.000");
  pickers.now = QDateTime(QDate(2026, 12, 10), QTime(10, 0));
  pickers.dateAnswer = std::nullopt;
  // Scripted although it must stay unused: if the time picker were asked, its call would show up
  // in times.
  pickers.timeAnswer = QTime(1, 2);
  tap();
  EXPECT_TRUE(pickers.times.empty());
  EXPECT_EQ(stored(), "2026-12-20T08:05:00.000");
}

TEST_F(OutOfStockRowTest, ClearAndRevertStoreTexts) {
  struct Case {
    const char* name;
    Json saved;
    Json draft;
    const char* action;  // "clear" or "revert"
    const char* stored;
    bool dirty;
  };
  // Clearing a saved time leaves "" against a saved text, which is a change. Reverting to no saved
  // time also writes "", but that equals a missing key in the comparison, so the row is unchanged.
  const Case cases[] = {
      {"clear a saved time", "2026-12-20T08:05:00.000", nullptr, "clear", "", true},
      {"revert to no saved time", nullptr, "2026-12-20T08:05:00.000", "revert", "", false},
      {"revert to a saved time", "2026-12-20T08:05:00.000", "2026-12-21T09:00:00.000", "revert",
       "2026-12-20T08:05:00.000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MenuEditFixture fresh;
    Json data = testing::menuEditFixtureData();
    if (!c.saved.is_null()) data["menu"]["i1"][kOutOfStockKey] = c.saved;
    fresh.open(data);
    if (!c.draft.is_null()) fresh.menu().patchNode("menu", "i1", Json{{kOutOfStockKey, c.draft}});
    ItemInspector inspector(fresh.deps(), "c1", "i1");
    inspector.show();
    OutOfStockScheduleRow* row = inspector.outOfStockRow();
    if (std::string(c.action) == "clear") {
      row->clearButton()->click();
    } else {
      // The row must be changed beforehand, or an unchanged row after the revert would prove
      // nothing.
      ASSERT_TRUE(row->dirty());
      // The button is found by the start of its tooltip; with other wording nothing would be
      // clicked and the draft value would fail the checks below.
      for (auto* b : row->findChildren<QToolButton*>())
        if (b->toolTip().startsWith("Revert")) b->click();
    }
    const Json node = fresh.draftNode("i1");
    // Both actions keep the key with a text, possibly empty, and do not remove it.
    ASSERT_TRUE(node.contains(kOutOfStockKey));
    EXPECT_EQ(node[kOutOfStockKey], c.stored);
    EXPECT_EQ(row->dirty(), c.dirty);
    EXPECT_EQ(row->clearButton()->isVisible(), std::string(c.stored) != "");
    if (std::string(c.stored).empty()) EXPECT_EQ(row->box()->text(), "Tap to set end time");
  }
}

TEST(OutOfStockTexts, ReadWriteAndShow) {
  EXPECT_EQ(writeEndTime(QDateTime(QDate(2026, 1, 5), QTime(9, 7, 33))), "2026-01-05T09:07:00.000");
  // Midnight is hour 12 on the 12-hour clock.
  EXPECT_EQ(showEndTime(QDateTime(QDate(2026, 1, 5), QTime(0, 7))), "Jan 5, 2026 12:07 AM");
  EXPECT_EQ(readEndTime("2026-01-05T09:07:00.000"), QDateTime(QDate(2026, 1, 5), QTime(9, 7)));
  // Text without seconds is accepted too, although writeEndTime does not produce it.
  EXPECT_EQ(readEndTime("2026-01-05T09:07"), QDateTime(QDate(2026, 1, 5), QTime(9, 7)));
  EXPECT_EQ(readEndTime(""), std::nullopt);
  EXPECT_EQ(readEndTime("tomorrow"), std::nullopt);
}

}  // namespace
}  // namespace kestrio::menu_edit
