/*
 * Covers the value readers with a table of input kinds, then the hourly and server figures built
 * on them, using rows that mix numbers and numeric texts. Money results are mostly checked through
 * moneyGrouped, as shown text to the cent, while plain sums are compared as numbers. The tests
 * share no state and can run in any order.
 */
#include "app/domain/reports/report_values.h"

#include <gtest/gtest.h>

#include "app/utils/money.h"

namespace kestrio::reports {
namespace {

// One input with the result expected from each of the three readers, so their differences stand
// side by side.
struct ReportReadCase {
  const char* name;
  Json value;
  double amount;
  std::int64_t count;
  std::int64_t whole;
};

TEST(ReportValues, ReadersOverEveryKindOfValue) {
  // 2.5 reads as amount 2.5, count 3 and whole 2, since counts round and whole numbers truncate;
  // -2.5 gives -3 and -2. "12.50" is a count of 13 but a whole 0, because a text with a decimal
  // point doesn't parse as an integer. A boolean is no number to any reader.
  const ReportReadCase cases[] = {
      {"integer", 3, 3, 3, 3},
      {"half up", 2.5, 2.5, 3, 2},
      {"negative half", -2.5, -2.5, -3, -2},
      {"below half", 1.4, 1.4, 1, 1},
      {"numeric text", "12.50", 12.5, 13, 0},
      {"whole text", " 7 ", 7, 7, 7},
      {"text count", "1.4", 1.4, 1, 0},
      {"not a number", "abc", 0, 0, 0},
      {"null", nullptr, 0, 0, 0},
      {"boolean", true, 0, 0, 0},
      {"object", Json::object(), 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(readAmount(c.value), c.amount) << c.name;
    EXPECT_EQ(readCount(c.value), c.count) << c.name;
    EXPECT_EQ(readWhole(c.value), c.whole) << c.name;
  }
}

TEST(HourPerformance, RowsOfOneHourAddUp) {
  const Json rows = Json::array({
      {{"hour", 11}, {"grand_total", 100}, {"order_count", 3}, {"guest_count", 4}},
      {{"hour", 11}, {"grand_total", "50.25"}, {"order_count", 2}, {"guest_count", 0}},
  });
  // One amount is a number and the other a text; both add up to 150.25 under a single hour.
  const auto hours = hourlyData(rows);
  ASSERT_EQ(hours.size(), 1u);
  EXPECT_EQ(formatHour(hours[0].hour), "11:00 AM");
  EXPECT_EQ(moneyGrouped(hours[0].sales, ","), "$150.25");
  EXPECT_EQ(hours[0].orders, 5);
  EXPECT_EQ(hours[0].guests, 4);
  // 150.25 over 3 + 2 orders is 30.05. A count of 0 gives 0 instead of a division by zero.
  EXPECT_EQ(moneyGrouped(perCount(hours[0].sales, hours[0].orders), ","), "$30.05");
  EXPECT_EQ(moneyGrouped(perCount(hours[0].sales, 0), ","), "$0.00");
}

TEST(HourPerformance, HoursSortedWithoutGapsAndUnreadableHoursAtMidnight) {
  const Json rows = Json::array({
      {{"hour", 14}, {"grand_total", 20}},
      {{"hour", "7"}, {"grand_total", 5}},
      {{"hour", 9}, {"grand_total", 10}},
      {{"hour", "late"}, {"grand_total", 1}},
  });
  // "7" is read as 7, and "late" as 0, so that row's sale of 1 leads the list as 12 AM. The hours
  // between 9 and 14 are not filled in.
  const auto hours = hourlyData(rows);
  ASSERT_EQ(hours.size(), 4u);
  std::vector<QString> shortTexts, longTexts;
  for (const auto& h : hours) {
    shortTexts.push_back(formatHourShort(h.hour));
    longTexts.push_back(formatHour(h.hour));
  }
  EXPECT_EQ(shortTexts, (std::vector<QString>{"12A", "7A", "9A", "2P"}));
  EXPECT_EQ(longTexts, (std::vector<QString>{"12:00 AM", "7:00 AM", "9:00 AM", "2:00 PM"}));
  EXPECT_DOUBLE_EQ(hours[0].sales, 1);
  EXPECT_TRUE(hourlyData(Json::array()).empty());
  EXPECT_TRUE(hourlyData(Json()).empty());
}

TEST(HourPerformance, HourTexts) {
  // Takes in both sides of noon and both hours shown as 12, where the change from AM to PM and the
  // step from 0 to 12 matter.
  const struct {
    std::int64_t hour;
    const char* full;
    const char* brief;
  } cases[] = {{0, "12:00 AM", "12A"}, {9, "9:00 AM", "9A"},   {11, "11:00 AM", "11A"},
               {12, "12:00 PM", "12P"}, {13, "1:00 PM", "1P"}, {23, "11:00 PM", "11P"}};
  for (const auto& c : cases) {
    EXPECT_EQ(formatHour(c.hour), c.full) << c.hour;
    EXPECT_EQ(formatHourShort(c.hour), c.brief) << c.hour;
  }
}

TEST(HourPerformance, SalesAxis) {
  // These hours have orders but no sales, and the axis looks at sales alone, so it stays at its
  // default.
  const auto zero = salesAxis({HourData{9, 0, 1, 0}, HourData{10, 0, 2, 0}});
  EXPECT_DOUBLE_EQ(zero.top, 1);
  EXPECT_DOUBLE_EQ(zero.gridStep, 0);
  EXPECT_TRUE(zero.labels.empty());
  EXPECT_DOUBLE_EQ(salesAxis({}).top, 1);

  // The top hour of 12000 gives an end of 13200 and a step of 2400. Labels round to whole
  // thousands, so 2400, 4800, 7200, 9600 and 12000 read 2, 5, 7, 10 and 12, and their gaps look
  // uneven.
  const auto axis = salesAxis({HourData{9, 1000, 1, 0}, HourData{14, 12000, 2, 0}});
  EXPECT_DOUBLE_EQ(axis.top, 13200);
  EXPECT_DOUBLE_EQ(axis.gridStep, 2400);
  std::vector<QString> texts;
  for (const auto& [value, text] : axis.labels) texts.push_back(text);
  // Every fifth of the top hour up to the axis' end; 0 has no label.
  EXPECT_EQ(texts, (std::vector<QString>{"$2k", "$5k", "$7k", "$10k", "$12k"}));
}

// A server whose orders are all voided is left out, not listed with zeros.
TEST(ServerPerformance, VoidedOnlyGivesNoServers) {
  const Json rows = Json::array({{{"order_voided", true}, {"server_id", "e1"}, {"grand_total", 10}}});
  EXPECT_TRUE(serverData(rows).empty());
}

TEST(ServerPerformance, NetAndAveragesOfOneServer) {
  Json rows = Json::array();
  // Payment and refunds are spread over different rows: paid 100 and cash refund 10 on the first,
  // and a credit refund of 5, given as text, on the second.
  for (int i = 0; i < 3; ++i)
    rows.push_back({{"server_id", "e1"}, {"server_name", "Ann"}, {"grand_total", 40}, {"paid_total", i == 0 ? 100 : 0},
                    {"cash_refund", i == 0 ? 10 : 0}, {"credit_refund", i == 1 ? "5" : "0"}, {"order_voided", false}});
  const auto servers = serverData(rows);
  ASSERT_EQ(servers.size(), 1u);
  // 100 - 10 - 5 = 85, and 85 over three orders is 28.33. The rows have no guest_count, so the
  // average per guest is 0.
  EXPECT_EQ(moneyGrouped(servers[0].net(), ","), "$85.00");
  EXPECT_EQ(moneyGrouped(servers[0].averageTicket(), ","), "$28.33");
  EXPECT_EQ(servers[0].guests, 0);
  EXPECT_EQ(moneyGrouped(servers[0].averagePerGuest(), ","), "$0.00");
  EXPECT_EQ(servers[0].orders, 3);
}

TEST(ServerPerformance, GroupingByIdThenNameThenUnknown) {
  const Json rows = Json::array({
      {{"server_id", " e1 "}, {"server_name", ""}, {"grand_total", "12.50"}},
      {{"server_id", "e1"}, {"server_name", "Ann"}, {"grand_total", "x"}},
      {{"server_id", "e1"}, {"server_name", "Annie"}, {"grand_total", 1}},
      {{"server_name", "Bob"}, {"grand_total", 100}},
      {{"server_id", "e2"}, {"server_name", "Bob"}, {"grand_total", 50}},
      {{"grand_total", 5}, {"order_voided", "true"}},
      {{"server_id", "  "}, {"grand_total", 2}},
  });
  // The seven rows make four groups. Bob without an id and Bob with "e2" stay apart, because the
  // id is the key whenever there is one. Their gross figures are 100, 50, 13.5 and 7.
  const auto servers = serverData(rows);
  ASSERT_EQ(servers.size(), 4u);
  // Highest gross first.
  EXPECT_EQ(servers[0].shownName(), "Bob");
  EXPECT_TRUE(servers[0].serverId.isEmpty());
  EXPECT_EQ(servers[1].serverId, "e2");
  EXPECT_EQ(servers[2].serverId, "e1");
  EXPECT_EQ(servers[2].shownName(), "Ann");  // the first name met
  // 12.50 + 0 + 1: the text "x" adds nothing, yet its row still counts as an order.
  EXPECT_DOUBLE_EQ(servers[2].gross, 13.5);
  EXPECT_EQ(servers[2].orders, 3);
  // Neither id nor name; a text "true" is not a void.
  EXPECT_EQ(servers[3].shownName(), "Unknown");
  // The blank server_id trims to empty and joins the row that has neither field, 5 + 2 = 7.
  EXPECT_EQ(servers[3].orders, 2);
  EXPECT_DOUBLE_EQ(servers[3].gross, 7);
}

}  // namespace
}  // namespace kestrio::reports
