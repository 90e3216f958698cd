#include "app/utils/biz_date.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <cstdlib>
#include <ctime>

namespace kestrio {
namespace {

struct DayStartCase {
  const char* name;
  Json value;
  std::pair<int, int> expected;
};

TEST(BizDate, ParseDayStart) {
  const DayStartCase cases[] = {
      {"none", Json(), {3, 0}},
      {"text", "07:30", {7, 30}},
      {"hour only", "7", {7, 0}},
      {"unreadable", "x:y", {3, 0}},
      {"empty", "", {3, 0}},
      {"map with miniute", {{"hour", 5}, {"miniute", 15}}, {5, 15}},
      {"map hour only", {{"hour", 5}}, {5, 0}},
      {"map text values", {{"hour", "6"}, {"miniute", "x"}}, {6, 0}},
      {"number", 4, {3, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_parseDayStart(c.value), c.expected) << c.name;
  }
}

QDateTime at(int y, int m, int d, int hh, int mm) { return QDateTime(QDate(y, m, d), QTime(hh, mm)); }

struct BizDayCase {
  const char* name;
  Json workflow;
  QDateTime now;
  const char* date;
};

TEST(BizDate, EitherSideOfDayStart) {
  const BizDayCase cases[] = {
      {"before 04:00", {{"day_start", "04:00"}}, at(2024, 3, 2, 3, 59), "2024-03-01"},
      {"at 04:00", {{"day_start", "04:00"}}, at(2024, 3, 2, 4, 0), "2024-03-02"},
      {"default 03:00 before", Json::object(), at(2024, 3, 2, 2, 59), "2024-03-01"},
      {"default 03:00 at", Json::object(), at(2024, 3, 2, 3, 0), "2024-03-02"},
      {"map start 05:00 before", {{"day_start", {{"hour", 5}}}}, at(2024, 3, 2, 4, 59), "2024-03-01"},
      {"across new year", {{"day_start", "04:00"}}, at(2025, 1, 1, 1, 0), "2024-12-31"},
      {"across leap day", {{"day_start", "04:00"}}, at(2024, 3, 1, 0, 30), "2024-02-29"},
      {"late evening", {{"day_start", "04:00"}}, at(2024, 3, 2, 23, 59), "2024-03-02"},
      {"25:00 carries to next day", {{"day_start", "25:00"}}, at(2024, 3, 2, 12, 0), "2024-03-02"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(y_m_d(c.workflow, c.now), c.date) << c.name;
  }
  // 25:00 starts the day at 01:00 of the next calendar day: before it, the start is
  // 01:00 of the same day.
  EXPECT_EQ(startOfBizDay({{"day_start", "25:00"}}, at(2024, 3, 2, 12, 0)), at(2024, 3, 2, 1, 0));
}

// On the spring-forward day the previous day's start is one calendar day back at the
// same wall-clock time, not 24 hours back.
TEST(BizDate, ClockChangeDayKeepsWallClockStart) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", "America/New_York", 1);
  tzset();
  // 2024-03-10: clocks go from 02:00 to 03:00. With the day starting at 01:00, at
  // 00:30 on the 11th the business day began at 01:00 on the 10th (23 hours
  // earlier); 24 hours back would land on 00:00.
  const QDateTime start = startOfBizDay({{"day_start", "01:00"}}, at(2024, 3, 11, 0, 30));
  EXPECT_EQ(start.date(), QDate(2024, 3, 10));
  EXPECT_EQ(start.time(), QTime(1, 0));
  EXPECT_EQ(y_m_d({{"day_start", "01:00"}}, at(2024, 3, 11, 0, 30)), "2024-03-10");
  // The zone really changed clocks that night: 24 hours before 01:00 is not 01:00.
  EXPECT_NE(at(2024, 3, 11, 1, 0).addSecs(-86400).time(), QTime(1, 0));
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// A time in a named zone is the business day of that zone's wall clock, whatever zone
// the machine runs in: the backend files a store's orders on the store's clock.
TEST(BizDate, AZonedTimeCountsOnItsOwnClock) {
  const QTimeZone honolulu("Pacific/Honolulu");
  ASSERT_TRUE(honolulu.isValid());
  // 23:23 in Honolulu is 09:23 the next day in UTC.
  const QDateTime late(QDate(2026, 12, 27), QTime(23, 23), honolulu);
  const Json workflow{{"day_start", "04:00"}};
  for (const QDateTime& same : {late, late.toTimeZone(QTimeZone("Pacific/Kiritimati"))}) {
    const QDateTime inZone = same.toTimeZone(honolulu);
    EXPECT_EQ(y_m_d(workflow, inZone), "2026-12-27");
    EXPECT_EQ(startOfBizDay(workflow, inZone), QDateTime(QDate(2026, 12, 27), QTime(4, 0), honolulu));
  }
  // 02:00 in Honolulu is before its day start: still the 26th there.
  EXPECT_EQ(y_m_d(workflow, QDateTime(QDate(2026, 12, 27), QTime(2, 0), honolulu)), "2026-12-26");
}

}  // namespace
}  // namespace kestrio
