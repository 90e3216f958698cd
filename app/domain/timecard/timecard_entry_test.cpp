// The time card rules: which entry is open, and the times and durations the time
// clock, the all-time-cards page and the print-out show.
#include "app/domain/timecard/timecard_entry.h"

#include <gtest/gtest.h>

namespace kestrio::timecard {
namespace {

const QDateTime kTimecardNow(QDate(2026, 3, 10), QTime(12, 0, 0));

Json timecardEntry(Json start, std::optional<Json> end) {
  Json e{{"start", std::move(start)}};
  if (end) e["end"] = *end;
  return e;
}

TEST(TimecardEntry, OneOpenRuleForEveryEnd) {
  struct Case {
    const char* name;
    std::optional<Json> end;
    bool open;
  } cases[] = {
      {"no end key", std::nullopt, true},
      {"null", Json(nullptr), true},
      {"empty text", Json(""), true},
      {"blanks only", Json("   "), true},
      {"a tab and spaces", Json(" \t "), true},
      {"a time", Json("2026-03-10 17:00:00"), false},
      {"text that is not a time", Json("later"), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isOpenEntry(timecardEntry("2026-03-10 09:00:00", c.end)), c.open) << c.name;
}

TEST(TimecardEntry, RowsAndEntriesAreReadTolerantly) {
  const std::vector<Json> rows = {
      Json{{"employee_id", "e2"}, {"data", {{"data", Json::array({Json{{"end", "x"}}, 5, Json{{"end", ""}}})}}}},
      Json{{"employee_id", 7}, {"data", "not a map"}},
      Json{{"employee_id", "e2"}, {"data", {{"data", Json::array()}}}},
  };
  ASSERT_NE(rowOfEmployee(rows, "e2"), nullptr);
  EXPECT_EQ(rowOfEmployee(rows, "e2"), &rows[0]) << "the first row of the employee";
  EXPECT_EQ(rowOfEmployee(rows, "7"), &rows[1]) << "a number id compares as text";
  EXPECT_EQ(rowOfEmployee(rows, "e9"), nullptr);
  EXPECT_EQ(entriesOf(rows[0]).size(), 2u) << "only the map elements";
  EXPECT_TRUE(hasOpenEntry(rows[0]));
  EXPECT_TRUE(entriesOf(rows[1]).empty());
  EXPECT_FALSE(hasOpenEntry(rows[1]));
}

TEST(TimecardEntry, TimestampsShowAsLocalTimeOrAsStored) {
  const QString utcNoon =
      QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC).toLocalTime().toString("yyyy-MM-dd HH:mm:ss");
  struct Case {
    const char* name;
    Json value;
    QString shown;
  } cases[] = {
      {"absent", Json(nullptr), ""},
      {"empty", Json(""), ""},
      {"blanks", Json("  "), ""},
      {"stored local time", Json("2026-03-10 09:05:07"), "2026-03-10 09:05:07"},
      {"ISO with T", Json("2026-03-10T09:05:07"), "2026-03-10 09:05:07"},
      {"with a fraction", Json("2026-03-10T09:05:07.123456"), "2026-03-10 09:05:07"},
      {"UTC", Json("2026-03-10T12:00:00Z"), utcNoon},
      {"with an offset", Json("2026-03-10T14:00:00+02:00"), utcNoon},
      {"a date alone", Json("2026-03-10"), "2026-03-10 00:00:00"},
      {"not a time", Json("later"), "later"},
      {"an impossible date", Json("2026-02-30 10:00:00"), "2026-02-30 10:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatTs(c.value), c.shown) << c.name;
}

TEST(TimecardEntry, DurationsInBothForms) {
  struct Case {
    const char* name;
    Json start;
    Json end;
    QString hoursMinutes;
    QString shortForm;
  } cases[] = {
      {"a closed shift, seconds dropped", "2026-03-10 09:00:00", "2026-03-10 17:45:59", "8 Hours 45 Minutes", "8h 45m"},
      {"an open entry runs to now", "2026-03-10 09:55:00", Json(""), "2 Hours 5 Minutes", "2h 5m"},
      {"an unreadable end runs to now", "2026-03-10 11:00:30", "later", "0 Hours 59 Minutes", "0h 59m"},
      {"an unreadable start", "soon", "2026-03-10 10:00:00", "", ""},
      {"no start", Json(nullptr), Json(""), "", ""},
      {"a start 30 minutes ahead", "2026-03-10 12:30:00", Json(""), "0 Hours 30 Minutes", "-0h 30m"},
      {"a start 90 minutes ahead", "2026-03-10 13:30:00", Json(""), "-1 Hours 30 Minutes", "-1h 30m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hoursMinutesText(c.start, c.end, kTimecardNow), c.hoursMinutes) << c.name;
    EXPECT_EQ(shortDurationText(c.start, c.end, kTimecardNow), c.shortForm) << c.name;
  }
}

TEST(TimecardEntry, TotalsTruncateEachEntryAndCountNegativesAsNone) {
  struct Case {
    const char* name;
    Json entries;
    QString total;
  } cases[] = {
      {"no entries", Json::array(), "0h 0m"},
      {"one shift", Json::array({Json{{"start", "2026-03-10 09:00:00"}, {"end", "2026-03-10 17:45:59"}}}), "8h 45m"},
      {"two of 59:59 each",
       Json::array({Json{{"start", "2026-03-10 08:00:00"}, {"end", "2026-03-10 08:59:59"}},
                    Json{{"start", "2026-03-10 10:00:00"}, {"end", "2026-03-10 10:59:59"}}}),
       "1h 58m"},
      {"an open entry counts to now", Json::array({Json{{"start", "2026-03-10 09:55:00"}, {"end", ""}}}), "2h 5m"},
      {"a start 30 minutes ahead", Json::array({Json{{"start", "2026-03-10 12:30:00"}, {"end", ""}}}), "0h 0m"},
      {"an unreadable start adds nothing",
       Json::array({Json{{"start", "?"}, {"end", "2026-03-10 10:00:00"}},
                    Json{{"start", "2026-03-10 11:00:00"}, {"end", "2026-03-10 11:10:00"}}}),
       "0h 10m"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(formatTotalDuration(totalMinutes(c.entries, kTimecardNow)), c.total) << c.name;
  EXPECT_EQ(formatTotalDuration(6000), "100h 0m");
}

}  // namespace
}  // namespace kestrio::timecard
