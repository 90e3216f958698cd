// What the time clock shows, from the session's rows and the screen's state.
#include "app/apps/timecard/home/timecard_home_content.h"

#include <gtest/gtest.h>

namespace kestrio::timecard {
namespace {

// Stands in for the current time in the tile tests, so an open entry started at 09:55 has run 2
// hours 5 minutes and one started at 11:00 exactly 1 hour.
const QDateTime kContentNow(QDate(2026, 3, 10), QTime(12, 0, 0));

// The group sizes are what the group test rests on: e1 is in Kitchen, bar and Host, e2 in Kitchen
// and the nameless g-x, e9 in Office alone. The e1 row is of kind EMPLOYEE and has no subs, so it
// must not turn up as a group.
Json contentUsers() {
  return Json{{"e1", {{"kind", "EMPLOYEE"}, {"code", "1111"}}},
              {"g-k", {{"kind", "GROUP"}, {"name", "Kitchen"}, {"subs", {"e1", "e2"}}}},
              {"g-b", {{"kind", "GROUP"}, {"name", "bar"}, {"subs", {"e1"}}}},
              {"g-h", {{"kind", "GROUP"}, {"name", "Host"}, {"subs", {"e1"}}}},
              {"g-x", {{"kind", "GROUP"}, {"subs", {"e2"}}}},
              {"g-o", {{"kind", "GROUP"}, {"name", "Office"}, {"subs", {"e9"}}}}};
}

// Mixed case in the names makes the sort rule visible: a case-sensitive sort would give Host,
// Kitchen, bar, because capitals come before small letters.
TEST(TimecardHomeContent, GroupsSortByLowerCasedNameAndOnlyASingleOneIsPreselected) {
  const auto three = _groupsForUser(contentUsers(), "e1");
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0].name, "bar");
  EXPECT_EQ(three[1].name, "Host");
  EXPECT_EQ(three[2].name, "Kitchen");
  EXPECT_EQ(onlyGroupId(three), std::nullopt);
  const auto two = _groupsForUser(contentUsers(), "e2");
  ASSERT_EQ(two.size(), 2u);
  // The id takes part in the sort as the name does, so "g-x" comes before "kitchen".
  EXPECT_EQ(two[0].id, "g-x") << "a group without a name goes by its id";
  EXPECT_EQ(two[0].name, "g-x");
  const auto one = _groupsForUser(contentUsers(), "e9");
  EXPECT_EQ(onlyGroupId(one), std::optional<QString>("g-o"));
  EXPECT_TRUE(_groupsForUser(contentUsers(), "nobody").empty());
}

TEST(TimecardHomeContent, NamesAndTheEmployeeLine) {
  EXPECT_EQ(employeeDisplayName(Json{{"first_name", "Ann"}, {"name", "Ann Lee"}}, "e1"), "Ann");
  EXPECT_EQ(employeeDisplayName(Json{{"first_name", ""}, {"name", "Ann Lee"}}, "e1"), "Ann Lee");
  EXPECT_EQ(employeeDisplayName(Json::object(), "e1"), "e1");
  EXPECT_EQ(employeeLine(std::nullopt, std::nullopt), "");
  EXPECT_EQ(employeeLine(QString("e1"), QString("Ann")), "Ann (e1)");
  EXPECT_EQ(employeeLine(QString("e1"), QString("e1")), "e1");
  EXPECT_EQ(employeeLine(QString("e1"), std::nullopt), "e1");
}

// The selection is a zero-based index. With 2 chosen, a list of three keeps it, while a list of
// two ends at index 1 and so falls back to 0.
TEST(TimecardHomeContent, TheSelectionFallsBackToTheFirstEntry) {
  struct Case {
    const char* name;
    std::optional<int> selected;
    int count;
    std::optional<int> effective;
  } cases[] = {
      {"none chosen", std::nullopt, 3, 0},
      {"still in the list", 2, 3, 2},
      {"the list shrank below it", 2, 2, 0},
      {"no entries", 1, 0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(effectiveSelection(c.selected, c.count), c.effective) << c.name;
}

TEST(TimecardHomeContent, ClockInNeedsAGroupNoOpenEntryAndNoRunningAction) {
  // The three lists differ only in their end: a time, a text that is no time, and spaces. Just the
  // last leaves the entry open.
  const Json closed = Json::array({Json{{"start", "2026-03-10 08:00:00"}, {"end", "2026-03-10 09:00:00"}}});
  const Json later = Json::array({Json{{"start", "2026-03-10 08:00:00"}, {"end", "later"}}});
  const Json blank = Json::array({Json{{"start", "2026-03-10 08:00:00"}, {"end", "  "}}});
  EXPECT_TRUE(clockInEnabled(QString("g1"), Json::array(), false));
  EXPECT_TRUE(clockInEnabled(QString("g1"), closed, false));
  EXPECT_TRUE(clockInEnabled(QString("g1"), later, false)) << "an end that is not a time closes the entry";
  EXPECT_FALSE(clockInEnabled(QString("g1"), blank, false));
  EXPECT_FALSE(clockInEnabled(std::nullopt, closed, false));
  EXPECT_FALSE(clockInEnabled(QString("g1"), closed, true));
}

TEST(TimecardHomeContent, EntryTiles) {
  const TimecardEntryTile open = entryTile(
      Json{{"start", "2026-03-10 09:55:00"}, {"end", ""}, {"user_name", "Ann"}, {"group_name", ""}}, QString("g2"),
      kContentNow);
  EXPECT_EQ(open.title, "Ann (g2)") << "no group name: the chosen group's id";
  EXPECT_EQ(open.clockIn, "2026-03-10 09:55:00");
  EXPECT_EQ(open.clockOut, "");
  EXPECT_EQ(open.duration, "2 Hours 5 Minutes");
  EXPECT_EQ(open.notes, "Notes: -");
  EXPECT_TRUE(open.open);

  // The end closes the entry but gives no time to subtract, so the duration runs from 11:00 to the
  // fixed noon.
  const TimecardEntryTile later = entryTile(
      Json{{"start", "2026-03-10 11:00:00"}, {"end", "later"}, {"user_name", "Ann"}, {"group_name", "Bar"},
           {"note", "fixed by the manager"}},
      std::nullopt, kContentNow);
  EXPECT_EQ(later.title, "Ann (Bar)");
  EXPECT_EQ(later.clockOut, "later");
  EXPECT_EQ(later.duration, "1 Hours 0 Minutes") << "counted to now";
  EXPECT_EQ(later.notes, "Notes: fixed by the manager");
  EXPECT_FALSE(later.open);

  // A start that cannot be read as a time is still shown as it is, but yields an empty duration.
  // The end made of spaces counts as blank, so the tile stays open without a "Clock out" row.
  const TimecardEntryTile blank =
      entryTile(Json{{"start", "x"}, {"end", "   "}, {"user_name", "Ann"}}, std::nullopt, kContentNow);
  // With neither a group name nor a chosen group the brackets stay, empty.
  EXPECT_EQ(blank.title, "Ann ()");
  EXPECT_EQ(blank.clockIn, "x");
  EXPECT_EQ(blank.clockOut, "");
  EXPECT_EQ(blank.duration, "");
  EXPECT_TRUE(blank.open);
}

}  // namespace
}  // namespace kestrio::timecard
