// The coupon page's rules: the texts of a row, the list's search, sort and pages, and
// the editor's expiry, value and item rules.
#include "app/apps/admin/coupon/coupon_table.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace kestrio::coupon {
namespace {

// Feeds hand-built JSON rows to the coupon rules and compares the resulting texts, row orders and
// editor values, with no widget or service involved. The list tests use generated rows with codes
// from "C100" upwards and compare just the codes, so a wrong order shows directly. The date tests
// change the time zone of the whole process through TZ, call tzset() after each change and unset
// it at the end. They use EXPECT checks, which let a failing test run on to that reset.
std::vector<Json> couponTableRows(int count) {
  std::vector<Json> rows;
  for (int i = 0; i < count; ++i)
    rows.push_back(Json{{"id", std::to_string(i)}, {"code", "C" + std::to_string(100 + i)}, {"name", "Coupon"}});
  return rows;
}

// Each row must carry a text "code", since reading through a const row cannot add a missing key.
std::vector<std::string> couponTableCodes(const std::vector<const Json*>& rows) {
  std::vector<std::string> codes;
  for (const Json* row : rows) codes.push_back((*row)["code"].get<std::string>());
  return codes;
}

TEST(CouponTableText, ValueUsedAndItemTexts) {
  struct Case {
    Json row;
    const char* value;
    const char* used;
    const char* detail;
  };
  // Covers both roundings of a half (12.5 to 13, 7.5 to 8), a value sent as text, a missing value,
  // and a maximum that is null or absent, which both mean unlimited.
  const Case cases[] = {
      {Json{{"type", "dollar"}, {"value", 5}, {"redeemed_count", 3}, {"max_redemptions", 10}}, "$5.00", "3/10", "3 / 10"},
      {Json{{"type", "percent"}, {"value", 12.5}}, "13%", "0", "0 (unlimited)"},
      {Json{{"type", "percent"}, {"value", "7.5"}, {"redeemed_count", 2}}, "8%", "2", "2 (unlimited)"},
      {Json{{"type", "free"}, {"value", 9.5}, {"max_redemptions", nullptr}}, "-", "0", "0 (unlimited)"},
      {Json{{"type", "points"}, {"value", 0}}, "-", "0", "0 (unlimited)"},
      {Json{{"type", "checkin"}, {"value", 10}}, "10", "0", "0 (unlimited)"},
      {Json{{"type", "bogo"}, {"value", 2}}, "2.0", "0", "0 (unlimited)"},
      {Json{{"type", "dollar"}}, "$0.00", "0", "0 (unlimited)"},
  };
  for (const Case& c : cases) {
    // All cases share the same check lines, so the row is printed to tell which one failed.
    SCOPED_TRACE(c.row.dump());
    EXPECT_EQ(valueText(c.row), QString::fromUtf8(c.value));
    EXPECT_EQ(usedText(c.row), QString::fromUtf8(c.used));
    EXPECT_EQ(usedDetail(c.row), QString::fromUtf8(c.detail));
  }
  EXPECT_EQ(typeLabel(Json{{"type", "bogo"}}), "bogo");
  // The default texts are the English ones, so no catalogue has to be loaded here.
  EXPECT_EQ(scopeLabel(Json{{"scope", nullptr}}), "Any");
  EXPECT_EQ(scopeLabel(Json{{"scope", "item"}}), "Item");
  EXPECT_EQ(itemText(Json{{"data", Json{{"item_name", "Latte"}}}}), "Latte");
  // An item with an id but no name still shows as none.
  EXPECT_EQ(itemText(Json{{"data", Json{{"item_id", "x"}}}}), "-");
  EXPECT_EQ(itemText(Json{{"data", nullptr}}), "-");
}

// Singapore is at +08:00, so 20:00 UTC on the 30th is 04:00 on the 31st. A rule that skipped the
// conversion would answer the 30th.
TEST(CouponTableText, DatesAreTheLocalDayOfTheInstant) {
  qputenv("TZ", "Asia/Singapore");
  // Changing the variable alone does not make the C library read the zone again.
  tzset();
  EXPECT_EQ(dateText(Json("2025-12-30T20:00:00+00:00")), "2025-12-31");
  EXPECT_EQ(dateText(Json("2025-12-30 20:00:00+00")), "2025-12-31");
  EXPECT_EQ(dateTimeText(Json("2025-12-30T20:05:00Z")), "2025-12-31 04:05");
  EXPECT_EQ(dateText(Json(nullptr)), "-");
  EXPECT_EQ(dateText(Json("")), "-");
  // A text no reading accepts is shown as it is rather than hidden behind "-".
  EXPECT_EQ(dateText(Json("soon")), "soon");
  qunsetenv("TZ");
  tzset();
}

TEST(CouponTableList, PagesOfTen) {
  CouponTable table;
  // An empty list has no pages, yet page() still answers 0 for it.
  EXPECT_EQ(CouponTable::pageCount(0), 0);
  EXPECT_EQ(CouponTable::pageCount(10), 1);
  EXPECT_EQ(CouponTable::pageCount(11), 2);
  const std::vector<Json> rows = couponTableRows(11);
  table.setPage(1);
  // The second page of 11 rows holds just the last one, index 10, whose code is 100 + 10.
  EXPECT_EQ(couponTableCodes(table.pageRows(rows)), std::vector<std::string>{"C110"});
  // A reload leaving fewer rows shows the last page there is.
  const std::vector<Json> fewer = couponTableRows(3);
  // The index is still 1 from above; three rows make one page, so pageRows falls back to page 0
  // and shows all three.
  EXPECT_EQ(table.pageRows(fewer).size(), 3u);
  EXPECT_EQ(table.page(fewer.size()), 0);
}

TEST(CouponTableList, SearchOverCodeAndNameReturnsToFirstPage) {
  std::vector<Json> rows = couponTableRows(12);
  rows.push_back(Json{{"code", "SAVE10"}, {"name", "Ten off"}});
  rows.push_back(Json{{"code", "X1"}, {"name", "Big Save"}});
  // Has no name, so the search must cope with a missing field.
  rows.push_back(Json{{"code", "X2"}});
  CouponTable table;
  table.setPage(1);
  // The spaces and small letters check that the query is trimmed and case is ignored. It finds one
  // row by code and one by name.
  table.setQuery(QStringLiteral("  save "));
  // A hundred rows make ten pages, so page 1 would be allowed here. The 0 can come only from the
  // reset in setQuery.
  EXPECT_EQ(table.page(100), 0);
  EXPECT_EQ(couponTableCodes(table.filtered(rows)), (std::vector<std::string>{"SAVE10", "X1"}));
}

TEST(CouponTableList, SortFlipsTheSameColumnAndStartsAnotherAscending) {
  // "A" lacks a value and an expiry, which puts it first in those columns; the mixed case of the
  // codes shows the byte order.
  const std::vector<Json> rows = {
      Json{{"code", "b"}, {"value", 5}, {"active", true}, {"expires_at", "2025-01-01"}},
      Json{{"code", "A"}, {"active", false}},
      Json{{"code", "C"}, {"value", 2.5}, {"active", true}, {"expires_at", "2024-06-01"}},
  };
  CouponTable table;
  table.setPage(1);
  table.sort(4);
  EXPECT_EQ(table.page(100), 0);
  // By value: missing counts as 0, then 2.5, then 5.
  EXPECT_EQ(couponTableCodes(table.filtered(rows)), (std::vector<std::string>{"A", "C", "b"}));
  table.sort(4);
  EXPECT_FALSE(table.ascending());
  EXPECT_EQ(couponTableCodes(table.filtered(rows)), (std::vector<std::string>{"b", "C", "A"}));
  table.sort(0);
  EXPECT_TRUE(table.ascending());
  // Capitals come before small letters, so "C" precedes "b".
  EXPECT_EQ(couponTableCodes(table.filtered(rows)), (std::vector<std::string>{"A", "C", "b"}));
  table.sort(7);
  // The missing expiry sorts as "", then June 2024, then January 2025.
  EXPECT_EQ(couponTableCodes(table.filtered(rows)), (std::vector<std::string>{"A", "C", "b"}));
  table.sort(8);
  // The other two rows are both active and tie, so just the first place is checked.
  EXPECT_EQ(couponTableCodes(table.filtered(rows)).front(), "A");
  // Asking for the item column changes nothing; the sort stays on column 8.
  table.sort(kCouponItemColumn);
  EXPECT_EQ(table.sortColumn(), 8);
}

TEST(CouponEditorRules, ExpiryIsTheLocalMidnightWithItsOffset) {
  struct Zone {
    const char* name;
    const char* offset;
  };
  // One zone on each side of UTC: the same local midnight is 16:00 UTC on the 30th in Singapore
  // and 05:00 UTC on the 31st in Bogota, so a UTC day taken by mistake shows in the first.
  for (const Zone& zone : {Zone{"Asia/Singapore", "+08:00"}, Zone{"America/Bogota", "-05:00"}}) {
    SCOPED_TRACE(zone.name);
    qputenv("TZ", zone.name);
    tzset();
    const QDateTime instant = expiryInstant(QDate(2025, 12, 31));
    const QString text = instant.toString(Qt::ISODateWithMs);
    EXPECT_TRUE(text.startsWith(QStringLiteral("2025-12-31T00:00:00.000")));
    EXPECT_TRUE(text.endsWith(QLatin1String(zone.offset))) << text.toStdString();
    // What the backend answers, in UTC, reads back as the chosen day.
    const QString utc = instant.toUTC().toString(Qt::ISODate);
    // Must run while the zone is still set, because the day is read back in local time.
    EXPECT_EQ(storedDay(Json(utc.toStdString())), QDate(2025, 12, 31));
    EXPECT_EQ(dateText(Json(utc.toStdString())), "2025-12-31");
  }
  qunsetenv("TZ");
  tzset();
}

TEST(CouponEditorRules, CalendarOpensInsideTodayToTwentyThirty) {
  // A fixed day keeps the results independent of the clock.
  const QDate today(2026, 3, 1);
  EXPECT_EQ(calendarDay(std::nullopt, today), today);
  // A day already past is raised to today, and one beyond the calendar's end is lowered to it.
  EXPECT_EQ(calendarDay(QDate(2020, 1, 1), today), today);
  EXPECT_EQ(calendarDay(QDate(2031, 5, 5), today), QDate(2030, 1, 1));
  EXPECT_EQ(calendarDay(QDate(2027, 5, 5), today), QDate(2027, 5, 5));
}

TEST(CouponEditorRules, TypedValuesAndMaximum) {
  struct Case {
    const char* type;
    const char* text;
    std::optional<double> value;
  };
  // The whole-count types refuse "1.5" and "-3", while percent takes "12.5".
  const Case cases[] = {{"dollar", " 5.5 ", 5.5}, {"dollar", "5a", std::nullopt}, {"dollar", "", std::nullopt},
                        {"checkin", "12", 12},    {"checkin", "1.5", std::nullopt}, {"points", "-3", std::nullopt},
                        {"percent", "12.5", 12.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.text);
    EXPECT_EQ(typedValue(QString::fromUtf8(c.type), QString::fromUtf8(c.text)), c.value);
  }
  EXPECT_EQ(typedMaximum(QStringLiteral(" 5 ")), 5);
  EXPECT_EQ(typedMaximum(QStringLiteral("abc")), std::nullopt);
  EXPECT_EQ(typedMaximum(QString()), std::nullopt);
}

TEST(CouponEditorRules, ItemDataFromAMenuNode) {
  // The price is a text, the description is absent, the gallery has an empty and a null entry, and
  // "kind" must not be carried over.
  const Json node{{"name", "Latte"},
                  {"lan2", "拿铁"},
                  {"icon", "https://x/i.png"},
                  {"gallery", Json::array({"a", "", nullptr, "b"})},
                  {"prices", Json{{"unit_price", Json{{"price", "4.25"}}}}},
                  {"kind", "item"}};
  const Json data = itemData("n1", node);
  // Compares the whole object, so an extra key fails as much as a missing one.
  EXPECT_EQ(data, (Json{{"item_id", "n1"}, {"item_name", "Latte"}, {"item_lan2", "拿铁"}, {"item_description", ""},
                        {"item_price", 4.25}, {"icon", "https://x/i.png"}, {"gallery", Json::array({"a", "b"})}}));
  EXPECT_EQ(nodePrice(Json{{"prices", Json{{"unit_price", Json{{"price", 3}}}}}}), 3);
  EXPECT_EQ(nodePrice(Json{{"name", "No price"}}), 0);
  EXPECT_EQ(nodePrice(Json{{"prices", Json{{"unit_price", Json{{"price", "n/a"}}}}}}), 0);
  // A name without an id does not count as a stored item.
  EXPECT_TRUE(keptItem(Json{{"item_name", "Old"}}).is_null());
  EXPECT_EQ(keptItem(data), data);
}

}  // namespace
}  // namespace kestrio::coupon
