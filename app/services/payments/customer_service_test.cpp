// The customer records' pure rules: the display map, the stored form of a typed last
// visit and the check-in wait.
#include "app/services/payments/customer_service.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

// The record leaves out most columns and has null in others, so absent and null are both tried.
TEST(CustomerDisplay, EveryKeyIsFilledAndTheLastVisitIsItsDate) {
  const Json shown = CustomerService::formatForUI(Json{{"phone", "555-0100"},
                                                       {"name", nullptr},
                                                       {"point", 12},
                                                       {"spending", nullptr},
                                                       {"pvt_msg", "allergic to nuts"},
                                                       {"last_visit", "2024-05-01T18:30:00"}});
  EXPECT_EQ(shown["spending"], "0");
  EXPECT_EQ(shown["pvt"], "allergic to nuts");
  EXPECT_EQ(shown["last_visit"], "2024-05-01");
  EXPECT_EQ(shown["name"], "");
  EXPECT_EQ(shown["point"], 12);
  // "ticket" is not in the record at all; a missing counter must read as the number 0, not as "".
  EXPECT_EQ(shown["ticket"], 0);
  for (const char* key : {"phone", "name", "point", "ticket", "checkin", "spending", "street", "city", "state", "zip",
                          "pvt", "email", "last_visit", "source"}) {
    // Stops the test at a missing key, since indexing the const object by it in the next check
    // would not be allowed.
    ASSERT_TRUE(shown.contains(key)) << key;
    EXPECT_FALSE(shown[key].is_null()) << key;
  }
}

TEST(CustomerDisplay, LastVisitAndSpendingTexts) {
  struct Case {
    const char* name;
    Json value;
    std::string shown;
  };
  // The two zoned rows pull apart the UTC date and the written one: 22:30 at -05:00 is already 2
  // May in UTC, while 23:30 at +00:00 stays on 1 May.
  const Case visits[] = {
      {"none", nullptr, ""},
      {"stored in UTC keeps its UTC date", "2024-05-01T23:30:00+00:00", "2024-05-01"},
      {"an offset is taken to UTC", "2024-05-01T22:30:00-05:00", "2024-05-02"},
      {"a space before the time", "2024-05-01 08:00:00.123456+00", "2024-05-01"},
      {"no time is shown as stored", "yesterday", "yesterday"},
  };
  for (const Case& c : visits) EXPECT_EQ(CustomerService::formatLastVisit(c.value), c.shown) << c.name;
  // 12 and 12.0 are equal as numbers but must print differently, so the kind of JSON number has to
  // survive up to the text.
  const Case spending[] = {{"integer", 12, "12"}, {"decimal", 12.5, "12.5"}, {"whole decimal", 12.0, "12.0"},
                           {"numeric text", "12.50", "12.50"}};
  for (const Case& c : spending)
    EXPECT_EQ(CustomerService::formatForUI(Json{{"spending", c.value}})["spending"], c.shown) << c.name;
}

// Covers both branches: texts without a zone keep their clock time and gain the local offset,
// texts with one are moved to UTC.
TEST(CustomerLastVisit, TypedTextsAreStoredInIsoFormOrRefused) {
  const QDateTime localMidnight(QDate(2024, 5, 1), QTime(0, 0));
  // The expected offset is worked out on the machine that runs the test, so the cases hold in any
  // time zone. It is taken at local midnight of 1 May 2024, the day which the local cases use.
  const std::string offset = localMidnight.toOffsetFromUtc(localMidnight.offsetFromUtc()).toString(Qt::ISODate).right(6).toStdString();
  const std::string zone = offset[0] == '+' || offset[0] == '-' ? offset : "Z";
  struct Case {
    const char* name;
    std::string typed;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {"a date alone is local midnight", "2024-05-01", "2024-05-01T00:00:00.000" + zone},
      {"date and time with a space", "2024-05-01 18:30", "2024-05-01T18:30:00.000" + zone},
      {"UTC is written with Z", "2024-05-01T18:30:00Z", "2024-05-01T18:30:00.000Z"},
      {"an offset is taken to UTC", "2024-05-01T18:30:00+02:00", "2024-05-01T16:30:00.000Z"},
      {"microseconds are kept", "2024-05-01T18:30:00.123456Z", "2024-05-01T18:30:00.123456Z"},
      {"no such month or day", "2024-13-45", std::nullopt},
      {"no date", "soon", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(normaliseLastVisit(c.typed), c.stored) << c.name;
}

// Both times are in UTC, so no daylight saving change can stretch or shorten the hours counted.
TEST(CustomerCheckIn, TheWaitCountsWholeDaysSinceTheLastVisit) {
  const QDateTime last(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
  struct Case {
    const char* name;
    std::int64_t frequency;
    int hours;
    // Also states whether a message is expected, which works because a real wait is at least one
    // day.
    std::int64_t left;  // 0: no wait
  };
  // 25 hours hold one full period, so 3 - 1 = 2 days are left; 23 hours hold none, so a frequency
  // of 1 still leaves 1.
  const Case cases[] = {
      {"23 hours of one day", 1, 23, 1}, {"24 hours", 1, 24, 0},   {"25 hours of three days", 3, 25, 2},
      {"just now, three days", 3, 0, 3}, {"switched off", 0, 0, 0}, {"negative is off", -2, 0, 0},
  };
  for (const Case& c : cases) {
    std::int64_t left = 0;
    const auto message = checkInTooSoon(last, last.addSecs(c.hours * 3600), c.frequency, &left);
    EXPECT_EQ(message.has_value(), c.left != 0) << c.name;
    // Compared only with a message, as the function leaves `left` untouched otherwise.
    if (message) EXPECT_EQ(left, c.left) << c.name;
  }
  std::int64_t left = 0;
  // One hour is no full period, so all 3 days remain; the whole sentence is checked, with its
  // plural "days".
  EXPECT_EQ(checkInTooSoon(last, last.addSecs(3600), 3, &left), "Please wait 3 more days before checking in again");
}

}  // namespace
}  // namespace kestrio
