// The analytics tabs over rollup rows: the reading rules, each tab's aggregation and
// what its widgets show, the hourly bars, and the details' open card and item.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QPushButton>
#include <QValueAxis>

#include "app/apps/analytics/views/analytics_cards.h"
#include "app/apps/analytics/views/detail_tab.h"
#include "app/apps/analytics/views/hourly_tab.h"
#include "app/apps/analytics/views/overview_tab.h"
#include "app/apps/analytics/views/source_tab.h"

namespace kestrio::analytics {
namespace {

// Builds an item row: it has no mod_id, which detail::_aggregate takes as the sign of an item row.
// Each one carries order_count 1, so the expected order counts below equal the number of these
// rows.
Json tabsItem(const char* id, Json qty, Json sales, Json extra = Json::object()) {
  Json row{{"item_id", id}, {"item_name", std::string("Item ") + id}, {"item_qty", qty}, {"item_sales", sales},
           {"order_count", 1}, {"cat_id", "c1"}, {"order_kind", "dinein"}, {"order_source", "pos"}, {"hour", 12}};
  // `extra` is written last and so wins over the defaults: {{"hour", 13}} replaces hour 12. It can
  // change or add a field but not remove one, so tests that need a field absent erase it
  // afterwards.
  for (auto it = extra.begin(); it != extra.end(); ++it) row[it.key()] = it.value();
  return row;
}

// Builds a modifier row, told apart by its non-empty mod_id. It has no order_count, item_qty or
// item_sales, so whatever an aggregation reports for orders or items cannot come from here.
Json tabsMod(const char* itemId, const char* modId, Json qty, Json sales, Json extra = Json::object()) {
  Json row{{"item_id", itemId}, {"item_name", std::string("Item ") + itemId}, {"cat_id", "c1"}, {"mod_id", modId},
           {"mod_name", std::string("Mod ") + modId}, {"mod_qty", qty}, {"mod_sales", sales}, {"hour", 12}};
  for (auto it = extra.begin(); it != extra.end(); ++it) row[it.key()] = it.value();
  return row;
}

// Each call makes a new list object, even for equal contents. DetailTab::setRows compares the
// pointers, so a test that needs "the same rows" has to keep and pass the same RollupRows.
RollupRows tabsRows(Json rows) { return std::make_shared<const Json>(std::move(rows)); }

// The search goes through the whole tree below `root` in child order, so the texts come out in the
// order the widgets were built. Comparing whole lists therefore checks both the count and the
// order of the lines.
QStringList tabsTexts(const QWidget& root, const char* name) {
  QStringList texts;
  for (QLabel* label : root.findChildren<QLabel*>(QString::fromLatin1(name))) texts << label->text();
  return texts;
}

QString tabsCell(const QAbstractItemModel& model, int row, int column) {
  return model.data(model.index(row, column)).toString();
}

// One value is read in three ways: as an integer with 0 for unusable input, as an integer that may
// be missing, and as a real number.
TEST(AnalyticsReadingRules, ValuesAsTheTabsCountThem) {
  struct Case {
    const char* name;
    Json value;
    std::int64_t asInt;
    std::optional<std::int64_t> asIntNull;
    double asNum;
  };
  // Text and numbers differ on fractions: the number 2.9 is truncated to 2, while the text "3.5"
  // is no integer at all and gives 0 or nullopt, though it still reads as 3.5. A boolean counts as
  // nothing in all three readings.
  const Case cases[] = {
      {"integer", 3, 3, 3, 3},
      {"text integer", "3", 3, 3, 3},
      {"text with a decimal point", "3.5", 0, std::nullopt, 3.5},
      {"real truncated", 2.9, 2, 2, 2.9},
      {"negative real truncated toward zero", -2.9, -2, -2, -2.9},
      {"money text", "4.50", 0, std::nullopt, 4.5},
      {"unparsable text", "abc", 0, std::nullopt, 0},
      {"none", nullptr, 0, std::nullopt, 0},
      {"a flag", true, 0, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(_asInt(c.value), c.asInt) << c.name;
    EXPECT_EQ(_asIntNull(c.value), c.asIntNull) << c.name;
    EXPECT_DOUBLE_EQ(_asNum(c.value), c.asNum) << c.name;
  }
  // A missing field must read like a null one; rows without an hour depend on it.
  EXPECT_EQ(_asIntNull(rollupField(Json::object(), "hour")), std::nullopt) << "absent";
}

// An empty array still has to build each tab completely: figures show zero instead of vanishing,
// and each list or chart is replaced by its own "No data" text.
TEST(AnalyticsTabs, NoRowsShowZerosAndNoData) {
  const RollupRows rows = tabsRows(Json::array());
  OverviewTab overview(rows);
  for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
           {"overviewOrdersValue", "0"},
           {"overviewItemsSoldValue", "0"},
           {"overviewItemSalesValue", "$0.00"},
           {"overviewModifiersValue", "0"},
           {"overviewModSalesValue", "$0.00"}})
    EXPECT_EQ(tabsTexts(overview, name), QStringList{QString::fromLatin1(value)}) << name;
  // One text for the item list and one for the modifier list.
  EXPECT_EQ(tabsTexts(overview, "analyticsNoData").size(), 2);
  SourceTab source(rows, {});
  EXPECT_EQ(tabsTexts(source, "analyticsNoData").size(), 2);
  HourlyTab hourly(rows);
  EXPECT_EQ(tabsTexts(hourly, "analyticsNoData").size(), 1);
  // With no hours there is no chart, so callers of bars() have to expect null.
  EXPECT_EQ(hourly.bars(), nullptr);
  DetailTab detail(rows, {});
  EXPECT_EQ(tabsTexts(detail, "analyticsNoData").size(), 1);
}

// Items and modifiers are counted apart: rows that only have modifiers must leave the order and
// item figures at zero.
TEST(AnalyticsTabs, OnlyModifierRowsFillOnlyTheModifierFigures) {
  const RollupRows rows = tabsRows(Json::array({tabsMod("a", "m1", 2, 1.5), tabsMod("b", "m1", 1, 0.75)}));
  const overview::_Agg agg = overview::_aggregate(*rows);
  EXPECT_EQ(agg.orderCount, 0);
  EXPECT_EQ(agg.itemQty, 0);
  EXPECT_TRUE(agg.topItems.empty());
  EXPECT_EQ(agg.modQty, 3);
  EXPECT_DOUBLE_EQ(agg.modSales, 2.25);
  // One entry per modifier id, whatever item it was sold with.
  ASSERT_EQ(agg.topMods.size(), 1u);
  // 2 sold with item a and 1 with item b make 3 for m1; the sales add up the same way, 1.50 + 0.75
  // = 2.25.
  EXPECT_EQ(agg.topMods[0].qty, 3);

  OverviewTab overview(rows);
  EXPECT_EQ(tabsTexts(overview, "overviewModSalesValue"), QStringList{"$2.25"});
  EXPECT_EQ(tabsTexts(overview, "analyticsNoData").size(), 1) << "the item list only";
  SourceTab source(rows, {});
  // Both breakdowns and the hourly chart are built from item rows alone, so rows are present here
  // and they still say "No data".
  EXPECT_EQ(tabsTexts(source, "analyticsNoData").size(), 2);
  HourlyTab hourly(rows);
  EXPECT_EQ(tabsTexts(hourly, "analyticsNoData").size(), 1);
}

TEST(AnalyticsTabs, TopListsRankTheTenMostSoldStably) {
  Json rows = Json::array();
  // Quantities 1 to 12 leave more items than the list holds, so the cut after ten is exercised as
  // well as the order.
  for (int i = 1; i <= 12; ++i) rows.push_back(tabsItem(std::to_string(i).c_str(), i, i * 2.0));
  // Two more with equal quantities: they keep the order they were first seen in.
  rows.push_back(tabsItem("tie-b", 20, 1.0));
  rows.push_back(tabsItem("tie-a", 20, 1.0));
  // A later row of the same id adds to it and keeps its first name.
  rows.push_back(tabsItem("12", 1, 0.5, {{"item_name", "Renamed"}}));
  // The quantities rank as 20, 20, 13, 11, 10, 9, 8, 7, 6, 5. The last place therefore goes to
  // item 5, and items 1 to 4 drop out. The tie stays b before a, which an alphabetical order would
  // reverse.
  const overview::_Agg agg = overview::_aggregate(rows);
  ASSERT_EQ(agg.topItems.size(), 10u);
  EXPECT_EQ(agg.topItems[0].name, "Item tie-b");
  EXPECT_EQ(agg.topItems[1].name, "Item tie-a");
  EXPECT_EQ(agg.topItems[2].name, "Item 12");
  EXPECT_EQ(agg.topItems[2].qty, 13);
  EXPECT_DOUBLE_EQ(agg.topItems[2].sales, 24.5);
  EXPECT_EQ(agg.topItems[9].name, "Item 5");
  // 12 numbered rows, 2 tied rows and the repeated item 12 give 15: the count covers all rows,
  // including those of items cut from the list.
  EXPECT_EQ(agg.orderCount, 15) << "one per item row";

  TopListModel model(agg.topItems, Qt::red, Qt::gray);
  // The tester exercises the model's index and role contract while it lives; in this mode it logs
  // what it finds as warnings.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
  ASSERT_EQ(model.rowCount(), 10);
  // Column 0 is the rank counted from 1, not the row index.
  for (int r = 0; r < 10; ++r) EXPECT_EQ(tabsCell(model, r, 0), QString::number(r + 1));
  EXPECT_EQ(tabsCell(model, 2, 3), "$24.50");
  // Accent and bold apply to rows 0 to 2; row 3, the fourth place, is the first dimmed one, so the
  // checks sit on both sides of that limit.
  EXPECT_EQ(model.data(model.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red)) << "top 3 accent";
  EXPECT_TRUE(model.data(model.index(1, 1), Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(model.data(model.index(3, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray)) << "4 on dimmed";
  EXPECT_FALSE(model.data(model.index(3, 1), Qt::FontRole).value<QFont>().bold());
}

TEST(AnalyticsTabs, MissingNamesAndKeysTakeTheirDefaults) {
  Json nameless = tabsItem("x", 1, 1.0);
  // Erasing makes the field absent, while the empty order_source below stays present; both cases
  // must end in the same default label.
  nameless.erase("item_name");
  nameless.erase("order_kind");
  nameless["order_source"] = "";
  Json modless = tabsMod("x", "m", 1, 1.0);
  modless.erase("mod_name");
  const Json rows = Json::array({nameless, modless});
  const overview::_Agg agg = overview::_aggregate(rows);
  ASSERT_EQ(agg.topItems.size(), 1u);
  EXPECT_EQ(agg.topItems[0].name, "Unknown");
  ASSERT_EQ(agg.topMods.size(), 1u);
  EXPECT_EQ(agg.topMods[0].name, "Modifier");
  // The label function would add "!" to a key it was given. The plain "(none)" shows that a
  // missing key bypasses it.
  const auto kinds = source::_aggregateBy(rows, "order_kind", [](const QString& k) { return k + "!"; });
  ASSERT_EQ(kinds.size(), 1u);
  EXPECT_EQ(kinds[0].label, "(none)");
  // An empty label function is allowed.
  const auto sources = source::_aggregateBy(rows, "order_source", {});
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0].label, "(none)");
}

// Buckets are formed by the raw key and labelled afterwards, so two keys that get the same label
// are not merged.
TEST(AnalyticsTabs, BreakdownBucketsAndShares) {
  // Two keys with one label stay two buckets; most sales first.
  const Json rows = Json::array({tabsItem("a", 1, 10.0, {{"order_kind", "togo"}}),
                                 tabsItem("b", 2, 30.0, {{"order_kind", "dinein"}}),
                                 tabsItem("c", 1, 0.0, {{"order_kind", "DINEIN"}}),
                                 tabsMod("a", "m", 5, 99.0, {{"order_kind", "togo"}})});
  // "dinein" and "DINEIN" both become the label "dinein" but keep 30.00 and 0.00 apart. The togo
  // modifier row with 99.00 would put togo first if it were counted.
  const auto buckets = source::_aggregateBy(rows, "order_kind", [](const QString& k) { return k.toLower(); });
  ASSERT_EQ(buckets.size(), 3u);
  EXPECT_EQ(buckets[0].label, "dinein");
  EXPECT_DOUBLE_EQ(buckets[0].sales, 30.0);
  EXPECT_EQ(buckets[0].qty, 2);
  EXPECT_EQ(buckets[1].label, "togo");
  EXPECT_DOUBLE_EQ(buckets[1].sales, 10.0) << "modifier rows are left out";
  EXPECT_EQ(buckets[2].label, "dinein");

  BreakdownModel model(buckets);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
  // The shares are taken of 30 + 10 + 0 = 40, so 30 gives 75.0% and 10 gives 25.0%. A bucket
  // without sales shows 0.0% here because the total is positive.
  EXPECT_EQ(tabsCell(model, 0, 4), "75.0%");
  EXPECT_EQ(tabsCell(model, 1, 4), "25.0%");
  EXPECT_EQ(tabsCell(model, 2, 4), "0.0%");

  struct Case {
    const char* name;
    double sales;
    double total;
    const char* text;
  };
  // The dash depends on the total, not on the share: a total of zero or less has no meaningful
  // percentage, whereas negative sales within a positive total keep their sign. 12.25 tells
  // rounding half up (12.3) from rounding half to even (12.2).
  const Case cases[] = {
      {"three quarters", 30, 40, "75.0%"},   {"an exact half goes up", 12.25, 100, "12.3%"},
      {"a third", 1, 3, "33.3%"},            {"all zero", 0, 0, "-"},
      {"negative total", 5, -1, "-"},        {"a negative share", -5, 100, "-5.0%"},
  };
  for (const Case& c : cases) EXPECT_EQ(_shareText(c.sales, c.total), QString::fromLatin1(c.text)) << c.name;

  SourceTab tab(tabsRows(rows), [](const QString& k) { return k == "dinein" ? QStringLiteral("Dine In") : k; });
  // The table is looked up inside this card, since a search from the tab could return the other
  // card's table.
  auto* kindCard = tab.findChild<QWidget*>("byOrderKind");
  ASSERT_NE(kindCard, nullptr);
  auto* table = kindCard->findChild<AnalyticsTable*>();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(tabsCell(*table->model(), 0, 0), "Dine In");
  EXPECT_EQ(tabsCell(*table->model(), 0, 3), "$30.00");
}

// Follows hours from the rows through the grouping to the labels and the chart, whose categories
// run opposite to the label lines.
TEST(AnalyticsTabs, HourLinesLabelsAndBars) {
  struct LabelCase {
    int hour;
    const char* label;
  };
  // Hours 0 and 12 are the special ones: both show as 12, where a plain remainder by 12 would give
  // 0.
  for (const LabelCase& c : {LabelCase{0, "12 AM"}, {1, "1 AM"}, {11, "11 AM"}, {12, "12 PM"}, {13, "1 PM"},
                             {23, "11 PM"}})
    EXPECT_EQ(hourly::_hourLabel(c.hour), QString::fromLatin1(c.label)) << c.hour;

  Json hourless = tabsItem("n", 7, 7.0);
  hourless.erase("hour");
  // The rows are out of order and one hour is text, so the ascending labels below must come from
  // sorting by the numeric hour and not by "8" against "13".
  const RollupRows rows = tabsRows(Json::array({
      tabsItem("a", 4, 8.0, {{"hour", 13}}),
      tabsItem("b", 2, 4.0, {{"hour", "8"}}),
      tabsItem("c", 1, 1.0, {{"hour", 22}}),
      tabsItem("d", 2, 2.0, {{"hour", 18}}),
      hourless,
  }));
  // Five rows give four hours: the one without an hour is left out instead of landing at 0, which
  // would show as 12 AM. The Overview total keeps it: 4 + 2 + 1 + 2 + 7 = 16.
  const auto hours = hourly::_aggregateByHour(*rows);
  ASSERT_EQ(hours.size(), 4u);
  EXPECT_EQ(hours.at(13).qty, 4);
  EXPECT_EQ(overview::_aggregate(*rows).itemQty, 16) << "a row without hour still counts in the Overview";

  HourlyTab tab(rows);
  EXPECT_EQ(tabsTexts(tab, "hourLabel"), (QStringList{"8 AM", "1 PM", "6 PM", "10 PM"}));
  HourlyBarsView* view = tab.bars();
  ASSERT_NE(view, nullptr);
  const auto seriesList = view->chart()->series();
  ASSERT_EQ(seriesList.size(), 1);
  auto* series = qobject_cast<QHorizontalStackedBarSeries*>(seriesList[0]);
  ASSERT_NE(series, nullptr);
  const QList<QBarSet*> sets = series->barSets();
  // One set per part of the day, each with a value for every hour. An hour's quantity sits in a
  // single set and the other three hold 0, so the stacked bar appears in one colour.
  ASSERT_EQ(sets.size(), 4);
  const auto axes = view->chart()->axes(Qt::Horizontal);
  ASSERT_EQ(axes.size(), 1);
  auto* valueAxis = qobject_cast<QValueAxis*>(axes[0]);
  ASSERT_NE(valueAxis, nullptr);
  EXPECT_FALSE(valueAxis->isVisible());
  EXPECT_FALSE(view->chart()->legend()->isVisible());
  // Lines 8 AM (morning), 1 PM (lunch), 6 PM (dinner), 10 PM (other); the series holds
  // them from the bottom bar up, so the first line's bar is the last category.
  const int expectedSet[] = {0, 1, 2, 3};
  // Indexed by line from the top, in the order of the labels above.
  const double quantity[] = {2, 4, 2, 1};
  for (int line = 0; line < 4; ++line)
    for (int s = 0; s < 4; ++s)
      EXPECT_DOUBLE_EQ(sets[s]->at(3 - line), s == expectedSet[line] ? quantity[line] : 0.0) << line << " " << s;
  auto* hoursAxis = qobject_cast<QBarCategoryAxis*>(view->chart()->axes(Qt::Vertical).value(0));
  ASSERT_NE(hoursAxis, nullptr);
  EXPECT_EQ(hoursAxis->categories(), (QStringList{"10 PM", "6 PM", "1 PM", "8 AM"}));
  // The axis ends exactly at the largest quantity, with no rounding up to a nicer number, so 8 AM
  // with 2 of 4 fills half the width.
  EXPECT_DOUBLE_EQ(valueAxis->max(), 4.0) << "the largest hour fills its bar";
  EXPECT_DOUBLE_EQ(sets[0]->at(3), valueAxis->max() / 2) << "half the quantity, half the bar";

  // Quantities below 1 give empty bars.
  HourlyTab empty(tabsRows(Json::array({tabsItem("z", 0, 5.0)})));
  // The hour exists although nothing was sold in it, so there is a chart; it is missing only when
  // no hour was found.
  ASSERT_NE(empty.bars(), nullptr);
  auto* zero = qobject_cast<QHorizontalStackedBarSeries*>(empty.bars()->chart()->series()[0]);
  for (QBarSet* set : zero->barSets()) EXPECT_DOUBLE_EQ(set->at(0), 0.0);
}

// Checks the grouping on its own first, then the same rows through the tab, where positions in the
// sorted result serve as the indexes of cards and items.
TEST(AnalyticsDetail, GroupsByCategoryItemAndModifier) {
  Json uncategorized = tabsItem("u", 1, 1.0);
  uncategorized["cat_id"] = "";
  const Json rows = Json::array({
      // A modifier row before its item's row creates the item.
      tabsMod("burger", "cheese", 2, 2.0, {{"cat_id", "mains"}}),
      tabsItem("burger", 2, 20.0, {{"cat_id", "mains"}}),
      tabsItem("steak", 5, 10.0, {{"cat_id", "mains"}}),
      // Only modifier rows: listed with 0 and $0.00.
      tabsMod("side", "gravy", 1, 0.5, {{"cat_id", "mains"}}),
      // One id under two categories is two items.
      tabsItem("burger", 1, 9.0, {{"cat_id", "kids"}}),
      tabsMod("burger", "free", 1, 0.0, {{"cat_id", "kids"}}),
      tabsMod("burger", "minus", 0, -1.0, {{"cat_id", "kids"}}),
      tabsMod("burger", "plus", 2, 1.0, {{"cat_id", "kids"}}),
      uncategorized,
  });
  // Records the ids passed to the name function. They arrive in the order the categories were
  // first seen, before sorting, and the empty id is passed on too, so the caller decides what it
  // is called.
  QStringList asked;
  const auto categories = detail::_aggregate(rows, [&asked](const QString& id) {
    asked << id;
    return id.isEmpty() ? QStringLiteral("Uncategorized") : id.toUpper();
  });
  EXPECT_EQ(asked, (QStringList{"mains", "kids", ""})) << "once per category";
  ASSERT_EQ(categories.size(), 3u);
  EXPECT_EQ(categories[0].name, "MAINS");
  EXPECT_DOUBLE_EQ(categories[0].sales, 30.0) << "modifiers never count into the category";
  // Burger 2, steak 5 and side 0 make 7; the three modifiers sold there do not count.
  EXPECT_EQ(categories[0].qty, 7);
  ASSERT_EQ(categories[0].items.size(), 3u);
  // Categories rank by sales but items by quantity: steak with 5 for $10.00 comes before burger
  // with 2 for $20.00.
  EXPECT_EQ(categories[0].items[0].name, "Item steak") << "most quantity first, though less sales";
  EXPECT_EQ(categories[0].items[2].name, "Item side");
  EXPECT_EQ(categories[0].items[2].qty, 0);
  EXPECT_EQ(categories[1].name, "KIDS");
  EXPECT_EQ(categories[2].name, "Uncategorized");
  const detail::_ItemAgg& kidsBurger = categories[1].items[0];
  // Quantities are 1 + 0 + 2 = 3, while the sales 0.00 - 1.00 + 1.00 cancel out. The tab must then
  // show a count next to a dash for the money.
  EXPECT_EQ(kidsBurger.modQty(), 3);
  EXPECT_DOUBLE_EQ(kidsBurger.modSales(), 0.0);
  const auto mods = kidsBurger.sortedMods();
  ASSERT_EQ(mods.size(), 3u);
  EXPECT_EQ(mods[0].name, "Mod plus");
  EXPECT_EQ(mods[1].name, "Mod free") << "equal quantities keep the first-seen order";

  DetailTab tab(tabsRows(rows), [](const QString& id) { return id.isEmpty() ? QStringLiteral("Uncategorized") : id; });
  EXPECT_EQ(tabsTexts(tab, "detailItemsChip"), (QStringList{"3 items", "1 item", "1 item"}));
  // Index 1 is the kids card and item 0 its burger. Closed cards contain no item lines, so the
  // texts found next belong to this card alone.
  tab._toggleCategory(1);
  tab._toggleItem(0);
  // Modifier sales summing to zero show "-"; a modifier of quantity 0 has no average.
  EXPECT_EQ(tabsTexts(tab, "detailItemModSales"), QStringList{"-"});
  // In sorted order: plus 1.00 / 2 = $0.50, free 0.00 / 1 = $0.00, and minus with quantity 0,
  // where a division is not possible.
  EXPECT_EQ(tabsTexts(tab, "detailModAvg"), (QStringList{"$0.50", "$0.00", "-"}));
  tab._toggleCategory(0);
  EXPECT_EQ(tab.expandedCat(), 0);
  EXPECT_EQ(tab.expandedItem(), std::nullopt) << "opening another card closes the open item";
  // Lines in item order: steak without modifiers, burger with cheese, then side, which was sold
  // only through its modifier row.
  EXPECT_EQ(tabsTexts(tab, "detailItemModSales"), (QStringList{"-", "$2.00", "$0.50"}));
  EXPECT_EQ(tabsTexts(tab, "detailItemMods"), (QStringList{"-", "2", "1"}));
}

// Drives the tab through its pressable widgets where it can, so the callbacks set while building
// are covered along with the toggles.
TEST(AnalyticsDetail, TapsAndNewRowsMoveTheOpenCardAndItem) {
  const RollupRows rows = tabsRows(Json::array({tabsItem("a", 3, 3.0, {{"cat_id", "x"}}),
                                                tabsMod("a", "m", 1, -0.5, {{"cat_id", "x"}}),
                                                tabsItem("b", 1, 1.0, {{"cat_id", "y"}})}));
  DetailTab tab(rows, {});
  EXPECT_EQ(tab.expandedCat(), std::nullopt);
  auto headers = tab.findChildren<DetailPressable*>("detailCategoryHeader");
  ASSERT_EQ(headers.size(), 2);
  // A click rebuilds the page, so the pointers in `headers` belong to the old page from here on;
  // the item lines have to be searched for anew.
  headers[0]->click();
  EXPECT_EQ(tab.expandedCat(), 0);
  // An item with modifiers opens on a tap; its negative sum shows as money.
  auto items = tab.findChildren<DetailPressable*>("detailItem");
  ASSERT_EQ(items.size(), 1);
  items[0]->click();
  EXPECT_EQ(tab.expandedItem(), 0);
  EXPECT_EQ(tabsTexts(tab, "detailItemModSales"), QStringList{"-$0.50"});
  EXPECT_EQ(tab.findChildren<QWidget*>("detailModifiers").size(), 1);
  // The same list object keeps what is open; a new one closes it.
  tab.setRows(rows);
  EXPECT_EQ(tab.expandedCat(), 0);
  EXPECT_EQ(tab.expandedItem(), 0);
  // Equal contents in a new object: what counts is the identity of the list, not its values.
  tab.setRows(tabsRows(*rows));
  EXPECT_EQ(tab.expandedCat(), std::nullopt);
  EXPECT_EQ(tab.expandedItem(), std::nullopt);
  // Tapping the open card closes it.
  tab._toggleCategory(1);
  tab._toggleCategory(1);
  EXPECT_EQ(tab.expandedCat(), std::nullopt);
}

// 720 is the first width of the wide layout and 719 the last of the narrow one, for the pair and
// the card flow alike.
TEST(AnalyticsLayout, TwoCardsSideBySideFrom720) {
  for (const auto& [width, side] : {std::pair{720, true}, std::pair{719, false}}) {
    AnalyticsPair pair(new QWidget, new QWidget);
    pair.resize(width, 300);
    // Qt holds back the resize event of a hidden widget until it is shown, so the layout switches
    // on show() and not on resize().
    pair.show();
    EXPECT_EQ(pair.sideBySide(), side) << width;
    AnalyticsCardFlow flow({new QWidget, new QWidget});
    flow.resize(width, 100);
    flow.show();
    EXPECT_EQ(flow.cardWidth(), side ? 180 : 140) << width;
  }
}

}  // namespace
}  // namespace kestrio::analytics
