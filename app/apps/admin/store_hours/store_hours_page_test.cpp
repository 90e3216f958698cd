/*
 * Runs the opening-hours page against a real settings document from the admin fixture. Tests load
 * a document, click the page's widgets by object name, then compare three things: what the page
 * shows, its working copy and the stored document. The time picker is a stub that answers with
 * whatever the test last put in picked, so no dialog opens. Because the page rebuilds its content
 * after edits, widgets are looked up again for every step instead of being kept.
 */
#include "app/apps/admin/store_hours/store_hours_page.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

// Builds one day entry in the stored shape. For example {{"09:00", "17:00"}} becomes {"enabled":
// true, "slots": [{"open": "09:00", "close": "17:00"}]}.
Json storeHoursTestDay(std::initializer_list<std::pair<const char*, const char*>> periods, bool enabled = true) {
  Json list = Json::array();
  for (const auto& [open, close] : periods) list.push_back(Json{{"open", open}, {"close", close}});
  return Json{{"enabled", enabled}, {"slots", list}};
}

// Members are destroyed in reverse order, so page goes before f, which owns the document and
// services the page was built on. Keep f declared first.
class StoreHours : public ::testing::Test {
 protected:
  StoreSettingsSession& doc() { return f.context->documents().store(); }
  // The document has to be filled before the page is built, since the page takes its working copy
  // from it. A second call in the same test replaces the page, which is how one test can go
  // through several documents.
  StoreHoursPage& open(Json data) {
    f.setData(doc(), std::move(data));
    // The stub reads picked at the moment of the click, so a test sets it before clicking; an
    // empty picked stands for a cancelled dialog. Each initial time is recorded in order,
    // cancelled calls included.
    page = std::make_unique<StoreHoursPage>(f.deps(doc()), [this](QWidget*, QTime initial) {
      pickerOpenedAt << initial;
      return picked;
    });
    return *page;
  }
  Json stored() { return doc().curr({"data"}); }
  template <typename T>
  T* find(const QString& name) {
    settleAdminPage();  // the previous content goes on the next turn
    return page->findChild<T*>(name);
  }
  QString slotText(const char* day, int i, const char* key) {
    auto* button = find<QPushButton>(QStringLiteral("slot_%1_%2_%3").arg(day).arg(i).arg(key));
    return button ? button->text().section(QLatin1Char(' '), 0, 0) : QStringLiteral("<none>");
  }
  // Counts upwards from index 0 until an open button is missing, so it relies on slots being
  // numbered without gaps. A closed day and an open day without slots both give 0.
  int slotRows(const char* day) {
    int n = 0;
    while (find<QPushButton>(QStringLiteral("slot_%1_%2_open").arg(day).arg(n))) ++n;
    return n;
  }

  AdminPageFixture f;
  std::unique_ptr<StoreHoursPage> page;
  std::optional<QTime> picked;
  QList<QTime> pickerOpenedAt;
};

TEST(StoreHoursTime, ParsesLenientlyAndFormatsTwoDigits) {
  struct Case {
    const char* name;
    const char* text;
    QTime parsed;
  };
  // Each part falls back on its own: "ab:30" keeps its minute and becomes 09:30, while "10:xy"
  // keeps its hour and becomes 10:00.
  const Case cases[] = {
      {"plain", "07:05", QTime(7, 5)},
      {"one-digit parts", "7:5", QTime(7, 5)},
      {"hour not a number", "ab:30", QTime(9, 30)},
      {"minute not a number", "10:xy", QTime(10, 0)},
      {"no minute", "18", QTime(18, 0)},
      {"empty", "", QTime(9, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(_parseTime(c.text), c.parsed) << c.name;
  EXPECT_EQ(_formatTime(QTime(7, 5)), "07:05");
  EXPECT_EQ(_formatTime(QTime(17, 0)), "17:00");
  EXPECT_EQ(_formatTime(QTime(0, 0)), "00:00");
}

TEST_F(StoreHours, WithoutHoursSevenOpenDaysAreShownAndSaveStoresExactlyThem) {
  // Null, an empty map, a string and an empty array all count as having no hours. The null case
  // leaves the "hours" key out altogether.
  for (const Json& hours : {Json(), Json::object(), Json("9-5"), Json::array()}) {
    Json data{{"name", "Noodle Bar"}, {"store_init_page", {"dinein"}}};
    if (!hours.is_null()) data["hours"] = hours;
    open(data);
    for (const char* day : kStoreHoursDays) {
      EXPECT_TRUE(find<QCheckBox>(QStringLiteral("dayToggle_") + day)->isChecked()) << day << hours.dump();
      EXPECT_EQ(slotRows(day), 1) << day;
      EXPECT_EQ(slotText(day, 0, "open"), "09:00") << day;
      EXPECT_EQ(slotText(day, 0, "close"), "17:00") << day;
    }
    // Showing the default week must not write it: a bad value such as "9-5" stays in the document
    // until Save.
    EXPECT_EQ(stored()["hours"], data.value("hours", Json())) << "nothing is stored before Save";
    page->saveButton()->click();
    settleAdminPage();
    Json expected = Json::object();
    for (const char* day : kStoreHoursDays) expected[day] = storeHoursTestDay({{"09:00", "17:00"}});
    EXPECT_EQ(stored()["hours"], expected) << hours.dump();
    // Save replaces the hours only; the other fields of the same document have to survive it.
    EXPECT_EQ(stored()["name"], "Noodle Bar");
    EXPECT_EQ(stored()["store_init_page"], Json::array({"dinein"}));
    EXPECT_EQ(page->lastSnack(), "Store hours saved");
    EXPECT_EQ(f.sync->getStatus("store"), SyncStatus::dirty);
  }
}

// The default week applies only when there are no hours at all. Once one day is stored, the others
// aren't filled in: they show as open, because a missing entry counts as enabled, but with no
// slots.
TEST_F(StoreHours, OnlyMondayStoredShowsTheOtherDaysOpenWithoutSlots) {
  open(Json{{"hours", {{"monday", storeHoursTestDay({{"10:00", "14:00"}, {"17:30", "22:00"}})}}}});
  EXPECT_EQ(slotRows("monday"), 2);
  EXPECT_EQ(slotText("monday", 1, "open"), "17:30");
  for (const char* day : kStoreHoursDays) {
    if (std::string(day) == "monday") continue;
    EXPECT_TRUE(find<QCheckBox>(QStringLiteral("dayToggle_") + day)->isChecked()) << day;
    EXPECT_EQ(slotRows(day), 0) << day;
    EXPECT_NE(find<QPushButton>(QStringLiteral("addSlot_") + day), nullptr) << day;
  }
  // Adding to a day without an entry creates it with the default period.
  find<QPushButton>("addSlot_friday")->click();
  EXPECT_EQ(slotRows("friday"), 1);
  // The new entry holds slots and no "enabled" key, so adding a period doesn't write a flag that
  // nobody set.
  EXPECT_EQ(page->hours()["friday"], Json({{"slots", Json::array({Json{{"open", "09:00"}, {"close", "17:00"}}})}}));
}

TEST_F(StoreHours, TheOnlySlotOfADayCannotBeRemoved) {
  open(Json::object());
  find<QToolButton>("removeSlot_tuesday_0")->click();
  EXPECT_EQ(slotRows("tuesday"), 1);
  find<QPushButton>("addSlot_tuesday")->click();
  // Both slots start out as 09:00 to 17:00; changing the second one's opening time makes it
  // possible to tell which of them was removed.
  page->_updateSlot("tuesday", 1, "open", "18:00");
  find<QToolButton>("removeSlot_tuesday_0")->click();
  EXPECT_EQ(slotRows("tuesday"), 1);
  EXPECT_EQ(slotText("tuesday", 0, "open"), "18:00") << "the first slot went, the second stayed";
}

// Closing a day must keep its slots in the working copy, otherwise reopening it could not bring
// back 08:00 and 20:00.
TEST_F(StoreHours, ClosingADayHidesItsSlotsAndOpeningItShowsThemAgain) {
  open(Json{{"hours", {{"sunday", storeHoursTestDay({{"08:00", "12:00"}, {"13:00", "20:00"}})}}}});
  find<QCheckBox>("dayToggle_sunday")->click();
  EXPECT_EQ(slotRows("sunday"), 0);
  ASSERT_NE(find<QLabel>("closed_sunday"), nullptr);
  EXPECT_EQ(find<QLabel>("closed_sunday")->text(), "Closed");
  EXPECT_EQ(find<QPushButton>("addSlot_sunday"), nullptr);
  find<QCheckBox>("dayToggle_sunday")->click();
  EXPECT_EQ(find<QLabel>("closed_sunday"), nullptr);
  EXPECT_EQ(slotRows("sunday"), 2);
  EXPECT_EQ(slotText("sunday", 0, "open"), "08:00");
  EXPECT_EQ(slotText("sunday", 1, "close"), "20:00");
}

TEST_F(StoreHours, APickedTimeIsStoredWithTwoDigitsAndACancelChangesNothing) {
  // This slot has an unreadable opening time and no closing time, and its day has no "enabled"
  // key, so the fallbacks for all three are used.
  open(Json{{"hours", {{"monday", Json{{"slots", Json::array({Json{{"open", "late"}}})}}}}}});
  picked = std::nullopt;
  find<QPushButton>("slot_monday_0_open")->click();
  EXPECT_EQ(pickerOpenedAt.value(0), QTime(9, 0)) << "an unreadable time opens the picker at the default";
  // The button shows the stored text as it is; the 09:00 fallback is only where the picker starts
  // and isn't written on a cancel.
  EXPECT_EQ(slotText("monday", 0, "open"), "late");
  picked = QTime(7, 5);
  find<QPushButton>("slot_monday_0_open")->click();
  picked = QTime(21, 30);
  find<QPushButton>("slot_monday_0_close")->click();
  // Index 2 is the third opening of the picker: the cancelled one, the 07:05 one, then this one
  // for the closing time.
  EXPECT_EQ(pickerOpenedAt.value(2), QTime(17, 0)) << "a missing closing time shows as 17:00";
  page->_save();
  settleAdminPage();
  EXPECT_EQ(stored()["hours"]["monday"]["slots"], Json::array({Json{{"open", "07:05"}, {"close", "21:30"}}}));
}

TEST_F(StoreHours, LeavingWithoutSaveLeavesTheDocumentAsItWas) {
  const Json data{{"hours", {{"monday", storeHoursTestDay({{"10:00", "14:00"}})}}}, {"phone", "555"}};
  open(data);
  picked = QTime(11, 0);
  find<QPushButton>("slot_monday_0_open")->click();
  find<QCheckBox>("dayToggle_monday")->click();
  find<QPushButton>("addSlot_wednesday")->click();
  // Proves that the edits did reach the working copy, so the unchanged document below isn't merely
  // the result of clicks that did nothing.
  EXPECT_EQ(page->hours()["monday"]["slots"][0]["open"], "11:00");
  page.reset();
  settleAdminPage();
  EXPECT_EQ(stored(), data);
  // The current and the original side of the session are both compared, so neither a pending edit
  // nor a saved one can slip through.
  EXPECT_EQ(doc().orig({"data"}), data);
}

}  // namespace
}  // namespace kestrio
