/*
 * Small hand-written rollup rows go through DashboardData::fromRollup, and the result through the
 * "By Type" and "By Source" builders, whose rows are compared by position, label and shown text.
 * The station test goes straight from rows to stationLines, and the tip setting is read by
 * excludeTipOf on its own. Expected lists are put together from two one-line helpers, and a third
 * turns a list into text for failure messages. Amounts are compared as formatted text, which is
 * why the fixture fixes the locale before each test.
 */
#include "app/domain/reports/dashboard_rows.h"

#include <gtest/gtest.h>
#include <QLocale>

namespace kestrio::reports {
namespace {

using DashboardRowList = std::vector<SummaryRow>;

// A header row has an empty value. SummaryRow compares all three fields, so a header never equals
// a plain line with the same label.
SummaryRow dashboardHead(const char* label) { return {label, {}, true}; }
SummaryRow dashboardLine(const char* label, const char* value) { return {label, value, false}; }

// One text line per row, with "# " before a header, so that two long lists can be told apart row
// by row when a comparison fails.
std::string dashboardRowsText(const DashboardRowList& rows) {
  std::string out;
  for (const auto& r : rows) out += (r.header ? "# " : "  ") + r.label.toStdString() + " | " + r.value.toStdString() + "\n";
  return out;
}

class DashboardRows : public ::testing::Test {
 protected:
  // The expected texts are in US English form, such as "$20.00", whatever locale the machine has.
  // The default is process-wide and stays set after the test.
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

// Every amount differs, so a figure taken from the wrong field changes the result. The grand total
// of 30 is cash 10 plus credit 20, with refunds not taken off and tips not added.
const Json kPosInstore = {{"source", "pos"},       {"order_type", "instore"}, {"cash_total", 10},
                          {"cash_refund", 2},      {"credit_total", 20},      {"credit_refund", 5},
                          {"credit_tip", 3},       {"grat_total", 4},         {"order_count", 1},
                          {"grand_total", 30}};

// A day without rows still gets its summary with both tenders at zero, but no refund, type or
// source section.
TEST_F(DashboardRows, NoRowsGiveOnlyTheSummaryAtZero) {
  const auto data = DashboardData::fromRollup(Json::array());
  EXPECT_DOUBLE_EQ(data.tenderTotal(), 0);
  const DashboardRowList summary{dashboardHead("< SUMMARY >"), dashboardLine("Credit", "$0.00"), dashboardLine("Cash", "$0.00")};
  EXPECT_EQ(buildTypeSummaryRows(data, false), summary);
  EXPECT_EQ(buildSummaryRows(data, false), summary);
}

TEST_F(DashboardRows, PosInstoreBySourceWithAndWithoutTips) {
  const auto data = DashboardData::fromRollup(Json::array({kPosInstore}));
  const DashboardRowList refunds{dashboardHead("< REFUNDS >"), dashboardLine("Credit Refund", "$5.00"), dashboardLine("Cash Refund", "$2.00")};
  // The summary shows the tenders before refunds, 20 and 10. The credit refund gets its own line
  // in parentheses, while the cash refund of 2 appears only in the refund section.
  const DashboardRowList summary{dashboardHead("< SUMMARY >"), dashboardLine("Credit", "$20.00"), dashboardLine("Credit Refund", "($5.00)"),
                     dashboardLine("Cash", "$10.00")};
  DashboardRowList withTips = refunds;
  // Credit in Bank is 20 - 5 + 3 = 18, tip included. Cash in Drawer is 10 - 2 = 8. Cash + Credit
  // is 15 + 8 = 23, without the tip. Gratuity 4 and tip 3 make 7, and the drawer's 8 less 7 leaves
  // 1. The last three lines are expected at a pos source even when they are zero.
  for (const auto& r : DashboardRowList{dashboardHead("< POS >"), dashboardLine("Credit in Bank", "$18.00"), dashboardLine("Credit Refund", "($5.00)"),
                            dashboardLine("Cash in Drawer", "$8.00"), dashboardLine("Cash + Credit", "$23.00"),
                            dashboardLine("Grat. & Tip", "($4.00 + $3.00) $7.00"), dashboardLine("Cash - Total Tip", "$1.00"),
                            dashboardLine("Gift Card", "$0.00"), dashboardLine("On House", "$0.00"), dashboardLine("Online Pay", "$0.00")})
    withTips.push_back(r);
  withTips.insert(withTips.end(), summary.begin(), summary.end());
  EXPECT_EQ(buildSummaryRows(data, false), withTips) << dashboardRowsText(buildSummaryRows(data, false));

  // Excluding tips drops just these two lines; Credit in Bank keeps its $18.00.
  DashboardRowList withoutTips;
  for (const auto& r : withTips)
    if (r.label != "Grat. & Tip" && r.label != "Cash - Total Tip") withoutTips.push_back(r);
  EXPECT_EQ(buildSummaryRows(data, true), withoutTips) << dashboardRowsText(buildSummaryRows(data, true));

  // By type: net amounts, the tips line only when tips count, and the order count.
  const DashboardRowList byType = buildTypeSummaryRows(data, false);
  // Credit is 20 - 5 = 15 here, without the tip that Credit in Bank includes. Tenders at zero have
  // no line in this list.
  EXPECT_EQ(dashboardRowsText(byType), dashboardRowsText([&] {
              DashboardRowList r = refunds;
              for (const auto& x : DashboardRowList{dashboardHead("< IN-STORE >"), dashboardLine("Credit", "$15.00"), dashboardLine("Credit Refund", "($5.00)"),
                                        dashboardLine("Cash", "$8.00"), dashboardLine("Grat. & Tip", "$7.00"), dashboardLine("Orders", "1")})
                r.push_back(x);
              r.insert(r.end(), summary.begin(), summary.end());
              return r;
            }()));
  const DashboardRowList byTypeNoTips = buildTypeSummaryRows(data, true);
  EXPECT_EQ(byTypeNoTips.size(), byType.size() - 1);
  // The cards and the summary do not change.
  EXPECT_DOUBLE_EQ(DashboardData::fromRollup(Json::array({kPosInstore})).tenderTotal(), 30);
}

// A kiosk section lists cash under the plain label "Cash" and leaves out the tenders at zero. With
// nothing refunded or voided, the refund section is absent too.
TEST_F(DashboardRows, KioskHidesZeroTenderLines) {
  const auto data = DashboardData::fromRollup(Json::array({{{"source", "kiosk"}, {"order_type", "instore"},
                                                            {"cash_total", 5}, {"order_count", 1}}}));
  const DashboardRowList rows = buildSummaryRows(data, false);
  const DashboardRowList expected{dashboardHead("< KIOSK >"), dashboardLine("Cash", "$5.00"), dashboardHead("< SUMMARY >"), dashboardLine("Credit", "$0.00"),
                      dashboardLine("Cash", "$5.00")};
  EXPECT_EQ(rows, expected) << dashboardRowsText(rows);
}

TEST_F(DashboardRows, TypeAndSourceOrders) {
  const Json rows = Json::array({
      {{"source", "zz-custom"}, {"order_type", "online"}, {"grand_total", 1}},
      {{"source", "pos"}, {"order_type", "catering"}, {"grand_total", 2}},
      {{"source", "pos"}, {"order_type", "instore"}, {"grand_total", 3}},
      {{"source", "kiosk"}, {"order_type", "instore"}, {"grand_total", 4}},
      {{"source", "aa-custom"}},
  });
  // The rows are met in neither expected order. "instore" and "online" come before "catering", and
  // "pos" and "kiosk" before the two custom sources, which follow alphabetically although
  // "zz-custom" was met first. The last row has no order_type, so it adds a source but no type
  // line.
  const auto data = DashboardData::fromRollup(rows);
  std::vector<std::string> types, sources;
  for (const auto& t : data.types) types.push_back(t.orderType);
  for (const auto& s : data.sources) sources.push_back(s.source);
  EXPECT_EQ(types, (std::vector<std::string>{"instore", "online", "catering"}));
  EXPECT_EQ(sources, (std::vector<std::string>{"pos", "kiosk", "aa-custom", "zz-custom"}));
  // Two types at one source give a sales line each, in the order met.
  const DashboardRowList bySource = buildSummaryRows(data, true);
  ASSERT_GE(bySource.size(), 3u);
  EXPECT_EQ(bySource[0], dashboardHead("< POS >"));
  // A type without a label of its own keeps its spelling in a sales line, but is upper-cased in
  // its section header.
  EXPECT_EQ(bySource[1], dashboardLine("catering Sales", "$2.00"));
  EXPECT_EQ(bySource[2], dashboardLine("In-Store Sales", "$3.00"));
  const DashboardRowList byType = buildTypeSummaryRows(data, false);
  EXPECT_EQ(byType[0], dashboardHead("< IN-STORE >"));
  EXPECT_NE(std::find(byType.begin(), byType.end(), dashboardHead("< CATERING >")), byType.end());
  // Table labels need not resemble the source: "onlineorder" is shown as "WEB", which upper-casing
  // alone would not give.
  EXPECT_EQ(sourceHeaderLabel("scanorder"), "SCAN ORDER");
  EXPECT_EQ(sourceHeaderLabel("onlineorder"), "WEB");
  EXPECT_EQ(sourceHeaderLabel("zelmora"), "ONLINE");
}

TEST_F(DashboardRows, CountsRoundedPerRowBeforeAdding) {
  // 2.5 counts as 3 and the text "1.4" as 1, so the single type line holds 4.
  const auto data = DashboardData::fromRollup(Json::array({{{"order_type", "instore"}, {"order_count", 2.5}},
                                                           {{"order_type", "instore"}, {"order_count", "1.4"}}}));
  ASSERT_EQ(data.types.size(), 1u);
  EXPECT_EQ(data.types[0].orderCount, 4);
}

TEST_F(DashboardRows, OnlyVoidedOpensTheRefundSection) {
  // Without an order_type or a source the row opens no section of its own, so the summary follows
  // the voided line directly.
  const auto data = DashboardData::fromRollup(Json::array({{{"voided_count", 1}}}));
  const DashboardRowList rows = buildTypeSummaryRows(data, false);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], dashboardHead("< REFUNDS >"));
  EXPECT_EQ(rows[1], dashboardLine("Order Voided", "1"));
  EXPECT_EQ(rows[2], dashboardHead("< SUMMARY >"));
}

TEST_F(DashboardRows, StationLines) {
  const Json rows = Json::array({
      {{"station_id", " s1 "}, {"station_name", "Counter"}, {"paid_total", 70}, {"grand_total", 80}, {"order_count", 2}},
      {{"station_id", "s1"}, {"station_name", "Other name"}, {"paid_total", 50}, {"order_count", 1}},
      {{"station", "bar"}, {"paid_total", 300}, {"order_count", 0}},
      {{"paid_total", 5}, {"order_count", 1}},
      {{"station_id", ""}, {"station_name", "Late"}, {"paid_total", 1}},
  });
  // Five rows make three stations: " s1 " is trimmed and joins "s1", and an empty station_id falls
  // to "unknown" like an absent one.
  const auto lines = stationLines(rows);
  ASSERT_EQ(lines.size(), 3u);
  // Largest net first.
  EXPECT_EQ(lines[0].key, "bar");
  EXPECT_EQ(lines[0].name, "bar");
  // No orders gives an average of 0 instead of a division by zero.
  EXPECT_DOUBLE_EQ(lines[0].average(), 0);
  EXPECT_EQ(lines[1].key, "s1");
  EXPECT_EQ(lines[1].name, "Counter");
  // Net adds up paid_total, 70 + 50 = 120, not the grand_total of 80. Over 2 + 1 orders that
  // averages 40.
  EXPECT_DOUBLE_EQ(lines[1].net, 120);
  EXPECT_EQ(lines[1].orders, 3);
  EXPECT_DOUBLE_EQ(lines[1].average(), 40);
  // Without station fields: "unknown", named by nothing the first of them has.
  EXPECT_EQ(lines[2].key, "unknown");
  EXPECT_EQ(lines[2].name, "unknown");
  EXPECT_DOUBLE_EQ(lines[2].net, 6);

  // The first row of the group has a station_name, so the group is shown as "Patio" although its
  // key is still "unknown".
  const auto named = stationLines(Json::array({{{"station_name", "Patio"}, {"paid_total", 1}}, {{"paid_total", 2}}}));
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0].name, "Patio");
  EXPECT_TRUE(stationLines(Json::array()).empty());
}

TEST_F(DashboardRows, ExcludeTipOnlyWhenTrue) {
  EXPECT_TRUE(excludeTipOf({{"exclude_tip", true}}));
  EXPECT_FALSE(excludeTipOf({{"exclude_tip", "true"}}));
  EXPECT_FALSE(excludeTipOf(Json::object()));
  EXPECT_FALSE(excludeTipOf(Json()));
}

}  // namespace
}  // namespace kestrio::reports
