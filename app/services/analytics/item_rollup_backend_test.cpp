// The item rollup against the real gateway: voided orders and void lines do not count,
// modifiers form rows of their own that add up with the item to the line, both range
// bounds are included, and no store reads another's sales.
#include <gtest/gtest.h>

#include <QUuid>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/platform/await_task_for_test.h"
#include "app/services/analytics/item_rollup_reader.h"
#include "app/services/events/test/backend_fixture.h"

namespace kestrio::analytics {
namespace {

// Takes a JSON number or a numeric string. Null, a missing value read as null, or text that does
// not parse comes out as 0, so an expected 0 also passes on a null column.
double itemRollupNumber(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) return QString::fromStdString(v.get<std::string>()).toDouble();
  return 0;
}

// A missing key, a null and a value that is not a string all come out as "". The tests lean on
// this to tell item rows, which have no mod_id, from modifier rows.
std::string itemRollupText(const Json& row, const char* key) {
  const Json v = row.value(key, Json());
  return v.is_string() ? v.get<std::string>() : std::string();
}

// A counted line: item, category, count and what it charged, with its modifiers.
Json itemRollupLine(const char* itemId, const char* catId, const char* count, const char* subTotal,
                    Json subs = Json::array(), Json extra = Json::object()) {
  // Count and money are passed as strings, and the line id is built from the item id, so two lines
  // of one item in the same order would share an id.
  Json line{{"id", std::string("l-") + itemId}, {"kind", "ITEM"},       {"status", "PLACED"},
            {"item_id", itemId},                {"cat_id", catId},      {"name", std::string("Name ") + itemId},
            {"count", count},                   {"sub_total", subTotal}, {"subs", std::move(subs)}};
  // The extra fields are applied last and replace the defaults: passing {"status", "VOID"} turns
  // the PLACED line into a voided one.
  for (auto it = extra.begin(); it != extra.end(); ++it) line[it.key()] = it.value();
  return line;
}

// Count and sub_total are for one unit of the line's item, not for the whole line: cheese with
// count 1 and 1.00 on a line of two burgers is expected as quantity 2 and sales 2.00.
Json itemRollupMod(const char* id, const char* name, const char* count, const char* subTotal,
                   Json extra = Json::object()) {
  Json mod{{"id", id}, {"kind", "MOD"}, {"type", "DEBIT"}, {"status", "PLACED"},
           {"name", name}, {"count", count}, {"sub_total", subTotal}};
  for (auto it = extra.begin(); it != extra.end(); ++it) mod[it.key()] = it.value();
  return mod;
}

// Each test gets two signed-in members with a store each. Orders are written straight to order_tb
// through the harness and read back through the reader with a member's own client, so what a
// member may see is part of the result.
class ItemRollup : public events_test::BackendTest {
 protected:
  void SetUp() override {
    events_test::BackendTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // sign-ins would run on a backend that did not come up.
    if (HasFatalFailure()) return;
    manager = std::make_unique<events_test::Member>(events_test::signIn("item-rollup-manager"));
    stranger = std::make_unique<events_test::Member>(events_test::signIn("item-rollup-stranger"));
    storeId = events_test::createStore({manager.get()});
    otherStore = events_test::createStore({stranger.get()});
  }

  // Stores one order in the shape the rollup is built from: facts at the top level of the
  // document, the lines under data.details. The caller can set the hour or void the whole order
  // through facts.
  void insert(const QString& store, const char* ymd, Json lines, Json facts = Json{{"hour", 12}},
              const char* kind = "dinein", const char* source = "pos") {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Json data{{"id", id.toStdString()}, {"facts", facts}, {"data", {{"details", std::move(lines)}}}};
    const Json rows = events_test::harness().query(
        "INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, source, type, data) "
        "VALUES ($1, $2::uuid, $3, $4, $5, 'instore', $6::jsonb) RETURNING id",
        {id, store, ymd, kind, source, QString::fromStdString(data.dump())});
    // A failed ASSERT here leaves only this helper. The calling test is marked as failed but runs
    // on.
    ASSERT_TRUE(rows.is_array() && rows.size() == 1) << rows.dump();
  }

  // Builds a new reader for each call. The temporary reader lives until the end of the full
  // expression, so it is still there while awaitTask runs the coroutine that uses its members.
  reports::ReportRowsResult read(events_test::Member& who, const QString& store, const char* start,
                                 const char* end, qint64 pageRows = kItemRollupPageRows) {
    return awaitTask(makeSupabaseItemRollupReader(*who.client, pageRows)->rangeRows(store, start, end));
  }

  // The readers hold a reference to a member's client, so the members stay in the fixture for the
  // whole test.
  std::unique_ptr<events_test::Member> manager;
  std::unique_ptr<events_test::Member> stranger;
  // Created with the manager alone. The stranger is a member of otherStore only, which is what the
  // access check relies on.
  QString storeId;
  QString otherStore;
};

// Every live line here has the same day, hour, kind, source, category, item and name, so the two
// live orders must merge into one item row, with one row more for each modifier that was sold.
TEST_F(ItemRollup, CountsLiveLinesAndTheirModifiers) {
  // Two burgers at 12.00 with cheese (1.00 a burger) and bacon: 24 + 2 + 3 = 29.00.
  insert(storeId, "2026-03-01",
         {itemRollupLine("burger", "mains", "2", "29.00",
                         {itemRollupMod("cheese", "Cheese", "1", "1.00"), itemRollupMod("bacon", "Bacon", "1", "1.50"),
                          // A line discount and a voided modifier are no modifiers sold.
                          itemRollupMod("DISC", "$1.00 OFF", "1", "1.00", {{"kind", "DISC"}, {"type", "CREDIT"}}),
                          itemRollupMod("onion", "Onion", "1", "0.50", {{"status", "VOID"}})}),
          itemRollupLine("void-soup", "starters", "1", "6.00", Json::array(), {{"status", "VOID"}}),
          itemRollupLine("gone-soup", "starters", "1", "6.00", Json::array(), {{"status", "to_void"}}),
          itemRollupLine("note", "", "1", "0.00", Json::array(), {{"kind", "NOTE"}}),
          itemRollupLine("sep", "", "1", "0.00", Json::array(), {{"kind", "SEPARATOR"}})},
         {{"hour", 13}});
  // A second order with one burger, in the same hour.
  insert(storeId, "2026-03-01", {itemRollupLine("burger", "mains", "1", "12.00")}, {{"hour", 13}});
  // A voided order counts nowhere.
  insert(storeId, "2026-03-01", {itemRollupLine("burger", "mains", "5", "60.00")},
         {{"hour", 13}, {"order_voided", true}});

  auto rows = read(*manager, storeId, "2026-03-01", "2026-03-01");
  ASSERT_TRUE(rows.ok()) << rows.message();
  // One row for the burger, one for cheese and one for bacon. A fourth row would mean that a
  // voided line, a note, a separator, the discount or the voided onion got in.
  ASSERT_EQ(rows.value().size(), 3u) << rows.value().dump();
  double itemSales = 0;
  double modSales = 0;
  for (const Json& row : rows.value()) {
    EXPECT_EQ(itemRollupText(row, "item_id"), "burger");
    EXPECT_EQ(itemRollupText(row, "cat_id"), "mains");
    EXPECT_EQ(itemRollupText(row, "order_kind"), "dinein");
    EXPECT_EQ(itemRollupText(row, "order_source"), "pos");
    EXPECT_EQ(itemRollupNumber(row["hour"]), 13);
    itemSales += itemRollupNumber(row["item_sales"]);
    modSales += itemRollupNumber(row["mod_sales"]);
    const std::string mod = itemRollupText(row, "mod_id");
    if (mod.empty()) {
      // 2 from the first order and 1 from the second. The voided order would have made it 8
      // burgers in 3 orders.
      EXPECT_EQ(itemRollupNumber(row["item_qty"]), 3);
      EXPECT_EQ(itemRollupNumber(row["order_count"]), 2);
      EXPECT_EQ(itemRollupText(row, "item_name"), "Name burger");
    } else if (mod == "cheese") {
      EXPECT_EQ(itemRollupText(row, "mod_name"), "Cheese");
      // One cheese on each of the two burgers. The burger of the second order has no modifiers and
      // adds nothing.
      EXPECT_EQ(itemRollupNumber(row["mod_qty"]), 2);
      EXPECT_DOUBLE_EQ(itemRollupNumber(row["mod_sales"]), 2.0);
      // The burgers are counted on the item row alone. Repeating them on the modifier rows would
      // count them again in any sum over item_qty.
      EXPECT_EQ(itemRollupNumber(row["item_qty"]), 0);
    } else {
      // Any other modifier id lands here, so a row for the discount or the onion fails on its
      // name. Bacon is 1.50 on each of two burgers, 3.00 in all.
      EXPECT_EQ(mod, "bacon");
      EXPECT_DOUBLE_EQ(itemRollupNumber(row["mod_sales"]), 3.0);
    }
  }
  // Items and modifiers add up to what the lines charged.
  EXPECT_DOUBLE_EQ(itemSales + modSales, 29.0 + 12.0);
  // 2.00 for cheese and 3.00 for bacon. With the total of 41.00 this leaves 36.00 on the item row,
  // which is three burgers at 12.00.
  EXPECT_DOUBLE_EQ(modSales, 5.0);
}

TEST_F(ItemRollup, BothBoundsIncludedAndNoOtherStore) {
  // One order on each of five days, so the range asked for below has a day just outside it at
  // either end.
  for (const char* day : {"2026-02-28", "2026-03-01", "2026-03-02", "2026-03-03", "2026-03-04"})
    insert(storeId, day, {itemRollupLine("tea", "drinks", "1", "3.00")});
  // Falls inside the range with a different quantity, so a read that ignored the store would pick
  // it up.
  insert(otherStore, "2026-03-02", {itemRollupLine("tea", "drinks", "7", "21.00")});

  auto rows = read(*manager, storeId, "2026-03-01", "2026-03-03");
  ASSERT_TRUE(rows.ok()) << rows.message();
  std::vector<std::string> days;
  for (const Json& row : rows.value()) {
    days.push_back(itemRollupText(row, "y_m_d"));
    EXPECT_EQ(itemRollupText(row, "store_id"), storeId.toStdString());
  }
  // Sorted because this test is about which days come back, not their order. Comparing a vector
  // rather than a set also catches a day that is returned twice.
  std::sort(days.begin(), days.end());
  EXPECT_EQ(days, (std::vector<std::string>{"2026-03-01", "2026-03-02", "2026-03-03"}));

  // Asking for another store's rows gives nothing.
  auto theirs = read(*stranger, storeId, "2026-03-01", "2026-03-03");
  // The read is expected to succeed with no rows, not to fail: the rows of a store one does not
  // belong to are simply not there.
  ASSERT_TRUE(theirs.ok()) << theirs.message();
  EXPECT_TRUE(theirs.value().empty()) << theirs.value().dump();
}

// Saves one order again and again under the same id and checks after each save that the rollup
// holds its latest state and not a sum of all its states.
TEST_F(ItemRollup, FollowsAnOrderAsItChanges) {
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  auto save = [&](const Json& lines, const Json& facts) {
    const Json data{{"id", id.toStdString()}, {"facts", facts}, {"data", {{"details", lines}}}};
    // The first save inserts; later ones hit the same id and replace only the document and raise
    // the version. The store, day, kind and source stay as first written.
    const Json rows = events_test::harness().query(
        "INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, source, type, data) "
        "VALUES ($1, $2::uuid, '2026-05-01', 'togo', 'kiosk', 'instore', $3::jsonb) "
        "ON CONFLICT (id) DO UPDATE SET data = EXCLUDED.data, version = order_tb.version + 1 RETURNING id",
        {id, storeId, QString::fromStdString(data.dump())});
    ASSERT_TRUE(rows.is_array() && rows.size() == 1) << rows.dump();
  };
  // Uses EXPECT because a fatal assertion cannot be used in a function that returns a value. After
  // a failed read it returns an empty map, which then fails the comparison as well.
  auto itemQty = [&]() -> std::map<std::string, double> {
    auto rows = read(*manager, storeId, "2026-05-01", "2026-05-01");
    EXPECT_TRUE(rows.ok()) << rows.message();
    std::map<std::string, double> qty;
    if (!rows.ok()) return qty;
    for (const Json& row : rows.value()) {
      const std::string mod = itemRollupText(row, "mod_id");
      // The "mod:" prefix keeps a modifier apart from an item with the same id. Adding up makes
      // the result independent of how many rows an item is spread over.
      qty[mod.empty() ? itemRollupText(row, "item_id") : "mod:" + mod] +=
          mod.empty() ? itemRollupNumber(row["item_qty"]) : itemRollupNumber(row["mod_qty"]);
    }
    return qty;
  };
  // Another order of the same item stays counted throughout.
  insert(storeId, "2026-05-01", {itemRollupLine("tea", "drinks", "1", "3.00")}, {{"hour", 9}}, "togo", "kiosk");
  // This order has the same hour, kind and source as the one inserted above, so their tea shares a
  // rollup row. Later changes must take this order's share out of that row without dropping the
  // row.
  save({itemRollupLine("tea", "drinks", "2", "6.00"),
        itemRollupLine("cake", "sweets", "1", "5.00", {itemRollupMod("cream", "Cream", "1", "1.00")})},
       {{"hour", 9}});
  // Tea is 1 from the other order and 2 from this one.
  EXPECT_EQ(itemQty(), (std::map<std::string, double>{{"tea", 3}, {"cake", 1}, {"mod:cream", 1}}));
  // The cake voided: its line and modifier go, the tea stays.
  save({itemRollupLine("tea", "drinks", "2", "6.00"),
        itemRollupLine("cake", "sweets", "1", "5.00", {itemRollupMod("cream", "Cream", "1", "1.00")},
                       {{"status", "VOID"}})},
       {{"hour", 9}});
  EXPECT_EQ(itemQty(), (std::map<std::string, double>{{"tea", 3}}));
  // The whole order voided, then deleted: only the other order is left.
  save(Json::array({itemRollupLine("tea", "drinks", "2", "6.00")}), {{"hour", 9}, {"order_voided", true}});
  // This order's 2 teas are taken out of 3, which leaves the other order's 1.
  EXPECT_EQ(itemQty(), (std::map<std::string, double>{{"tea", 1}}));
  // Saving without order_voided brings the order back, now with 4 teas instead of 2, so the
  // expected total is 1 + 4 = 5.
  save(Json::array({itemRollupLine("tea", "drinks", "4", "12.00")}), {{"hour", 9}});
  EXPECT_EQ(itemQty(), (std::map<std::string, double>{{"tea", 5}}));
  // Deleting the row must take its 4 teas out again, although no new document is saved.
  events_test::harness().query("DELETE FROM app_public.order_tb WHERE id = $1 RETURNING id", {id});
  EXPECT_EQ(itemQty(), (std::map<std::string, double>{{"tea", 1}}));
}

TEST_F(ItemRollup, PagesGiveWhatOneReadGives) {
  // 300 orders with one item and one modifier each. The hour repeats every 12 orders and the item
  // every 25, and as these have no common factor no two orders share both, so the rollup cannot
  // fold them into a few rows. The store id in the order id keeps the ids of different stores
  // apart.
  const Json made = events_test::harness().query(
      "INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, source, type, data) "
      "SELECT 'ir-' || $1 || '-' || i, $1::uuid, '2026-04-01', 'togo', 'pos', 'instore', "
      "jsonb_build_object('facts', jsonb_build_object('hour', i % 12), 'data', jsonb_build_object('details', "
      "jsonb_build_array(jsonb_build_object('kind', 'ITEM', 'item_id', 'it-' || (i % 25), 'cat_id', 'c', "
      "'name', 'Item', 'count', '1', 'sub_total', '2.50', 'subs', jsonb_build_array(jsonb_build_object("
      "'id', 'm-' || (i % 3), 'name', 'M', 'count', '1', 'sub_total', '0.50')))))) "
      "FROM generate_series(1, 300) AS i RETURNING id",
      {storeId});
  ASSERT_TRUE(made.is_array() && made.size() == 300) << made.dump().substr(0, 300);
  auto whole = read(*manager, storeId, "2026-04-01", "2026-04-01", 100000);
  // A range of one day is not cut into spans, so the two reads differ only in page size. 37
  // divides neither 300 nor 600, so the last page is a short one.
  auto paged = read(*manager, storeId, "2026-04-01", "2026-04-01", 37);
  ASSERT_TRUE(whole.ok() && paged.ok()) << whole.message() << paged.message();
  // Makes sure the small page size really needs more than one page; otherwise the comparison would
  // show nothing.
  EXPECT_GT(whole.value().size(), 37u);
  ASSERT_EQ(paged.value().size(), whole.value().size());
  auto sums = [](const Json& rows) {
    double sales = 0;
    for (const Json& row : rows) sales += itemRollupNumber(row["item_sales"]) + itemRollupNumber(row["mod_sales"]);
    return sales;
  };
  // A line's 2.50 already includes its modifier's 0.50, so item and modifier sales together give
  // 2.50 an order, 750.00 in all.
  EXPECT_DOUBLE_EQ(sums(whole.value()), 300 * 2.5);
  EXPECT_DOUBLE_EQ(sums(paged.value()), sums(whole.value()));
}

// Pages start past the last row's keys: rows that share the first keys (one day, one hour,
// one kind), rows without an hour or a modifier, and names the filter syntax reserves are
// each read once, whatever the page size, in the rollup's key order.
TEST_F(ItemRollup, EveryRowOnceAcrossPagesWhenKeysTie) {
  // The remainders of i decide what each order has. Order 12, for example, falls on 2026-04-01,
  // has no hour, and sells it-3 under the name with the comma and quotes, with modifier m-0. Every
  // fourth order has no hour and every fifth no modifier, so nulls meet ties in the other keys.
  const Json made = events_test::harness().query(
      "INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, source, type, data) "
      "SELECT 'ir-tie-' || $1 || '-' || i, $1::uuid, '2026-04-0' || (1 + i % 2), 'togo', 'pos', 'instore', "
      "jsonb_build_object('facts', CASE WHEN i % 4 = 0 THEN '{}'::jsonb ELSE jsonb_build_object('hour', 11) END, "
      "'data', jsonb_build_object('details', jsonb_build_array(jsonb_build_object('kind', 'ITEM', "
      "'item_id', 'it-' || (i % 9), 'cat_id', 'c', 'name', (ARRAY['Tea, \"large\"', 'Tea (hot).', 'Tea'])[1 + i % 3], "
      "'count', '1', 'sub_total', '2.50', 'subs', CASE WHEN i % 5 = 0 THEN '[]'::jsonb ELSE jsonb_build_array("
      "jsonb_build_object('id', 'm-' || (i % 4), 'name', 'M', 'count', '1', 'sub_total', '0.50')) END))))"
      "FROM generate_series(1, 120) AS i RETURNING id",
      {storeId});
  ASSERT_TRUE(made.is_array() && made.size() == 120) << made.dump().substr(0, 300);
  // Joins the same eight columns the reader pages by. Dumping each value as JSON keeps a null
  // apart from an empty string and escapes the quotes inside names.
  auto key = [](const Json& row) {
    std::string out;
    for (const char* column : {"y_m_d", "hour", "order_kind", "order_source", "cat_id", "item_id", "item_name", "mod_id"})
      out += row.value(column, Json()).dump() + '|';
    return out;
  };
  auto whole = read(*manager, storeId, "2026-04-01", "2026-04-02", 100000);
  ASSERT_TRUE(whole.ok()) << whole.message();
  std::vector<std::string> expected;
  for (const Json& row : whole.value()) expected.push_back(key(row));
  // More rows than the largest page size tried below, so each of the sizes has to page.
  ASSERT_GT(expected.size(), 50u);
  // Shows that the eight columns do tell all rows apart. If two rows shared them, a page could not
  // start exactly after one of the two.
  EXPECT_EQ(std::set<std::string>(expected.begin(), expected.end()).size(), expected.size());
  bool anyEmptyHour = false;
  // Checks that the data really produced rows with a null hour, the case where a plain "greater
  // than" comparison would lose rows.
  for (const Json& row : whole.value()) anyEmptyHour = anyEmptyHour || row["hour"].is_null();
  EXPECT_TRUE(anyEmptyHour);
  // With pages of 1 every row is the last of its page, so paging has to resume after each kind of
  // row, those with nulls and reserved characters included.
  for (qint64 pageRows : {1, 2, 7, 50}) {
    auto paged = read(*manager, storeId, "2026-04-01", "2026-04-02", pageRows);
    ASSERT_TRUE(paged.ok()) << pageRows << ": " << paged.message();
    std::vector<std::string> got;
    for (const Json& row : paged.value()) got.push_back(key(row));
    // Comparing the whole lists catches a missing row, a repeated row and a changed order alike.
    EXPECT_EQ(got, expected) << "pages of " << pageRows;
  }
}

// A range is read as spans of days side by side: the spans' rows follow each other in
// the days' order, an empty span among them included, and pages inside each span too.
TEST_F(ItemRollup, SpansOfDaysReadInTheDaysOrder) {
  // The days are assigned out of order, 2026-05-02 to order 3 and 2026-05-09 to order 4, so the
  // order of insertion cannot pass for the order of days.
  const Json made = events_test::harness().query(
      "INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, source, type, data) "
      "SELECT 'ir-span-' || $1 || '-' || i, $1::uuid, (ARRAY['2026-05-09','2026-05-01','2026-05-05','2026-05-02'])[1 + i % 4], "
      "'togo', 'pos', 'instore', jsonb_build_object('facts', jsonb_build_object('hour', i % 5), 'data', "
      "jsonb_build_object('details', jsonb_build_array(jsonb_build_object('kind', 'ITEM', 'item_id', 'it-' || (i % 6), "
      "'cat_id', 'c', 'name', 'Item', 'count', '1', 'sub_total', '1.00')))) "
      "FROM generate_series(1, 80) AS i RETURNING id",
      {storeId});
  ASSERT_TRUE(made.is_array() && made.size() == 80) << made.dump().substr(0, 300);
  // Counts the rollup rows directly through the harness, so the expected number does not come from
  // the reader under test. Orders 60 apart, such as 1 and 61, share day, hour and item, so there
  // are fewer rows than orders.
  const Json counted = events_test::harness().query(
      "SELECT count(*) AS n FROM app_public.item_rollup WHERE store_id = $1::uuid AND y_m_d BETWEEN '2026-05-01' AND "
      "'2026-05-09'",
      {storeId});
  ASSERT_TRUE(counted.is_array() && counted.size() == 1);
  const auto monthRows = static_cast<std::size_t>(counted[0]["n"].get<long long>());
  ASSERT_GT(monthRows, 20u);
  // Nine days in four spans: 1-3, 4-5 (day 5 only), 6-7 (none), 8-9 (day 9 only).
  for (qint64 pageRows : {3, 100000}) {
    auto got = read(*manager, storeId, "2026-05-01", "2026-05-09", pageRows);
    ASSERT_TRUE(got.ok()) << got.message();
    ASSERT_EQ(got.value().size(), monthRows) << "pages of " << pageRows;
    std::vector<std::string> days;
    for (const Json& row : got.value()) days.push_back(row["y_m_d"].get<std::string>());
    // ISO dates sort as text in the order of the days. This would fail if the spans were joined in
    // the order they finish.
    EXPECT_TRUE(std::is_sorted(days.begin(), days.end())) << "pages of " << pageRows;
    EXPECT_EQ(std::set<std::string>(days.begin(), days.end()),
              (std::set<std::string>{"2026-05-01", "2026-05-02", "2026-05-05", "2026-05-09"}));
  }
}

// Needs no backend: it checks the day arithmetic alone, with the edges where a span could come out
// empty, overlap its neighbour or leave a day out.
TEST(ItemRollupSpans, WholeDaysInOrder) {
  using Spans = std::vector<std::pair<QString, QString>>;
  auto spans = [](const char* start, const char* end, int most) {
    Spans out;
    for (const auto& [from, to] :
         itemRollupDaySpans(QDate::fromString(start, Qt::ISODate), QDate::fromString(end, Qt::ISODate), most))
      out.emplace_back(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
    return out;
  };
  // 30 days in 4 spans are 7 each with 2 left over, so the first two spans get 8 days.
  EXPECT_EQ(spans("2026-03-01", "2026-03-30", 4), (Spans{{"2026-03-01", "2026-03-08"}, {"2026-03-09", "2026-03-16"},
                                                        {"2026-03-17", "2026-03-23"}, {"2026-03-24", "2026-03-30"}}));
  EXPECT_EQ(spans("2026-02-27", "2026-03-02", 4), (Spans{{"2026-02-27", "2026-02-27"}, {"2026-02-28", "2026-02-28"},
                                                        {"2026-03-01", "2026-03-01"}, {"2026-03-02", "2026-03-02"}}));
  // Fewer days than spans allowed: one span a day, and no empty ones to fill up to four.
  EXPECT_EQ(spans("2026-04-01", "2026-04-02", 4), (Spans{{"2026-04-01", "2026-04-01"}, {"2026-04-02", "2026-04-02"}}));
  EXPECT_EQ(spans("2026-04-01", "2026-04-01", 4), (Spans{{"2026-04-01", "2026-04-01"}}));
  // A limit of one keeps the range whole, across the end of the year too.
  EXPECT_EQ(spans("2026-12-30", "2027-01-02", 1), (Spans{{"2026-12-30", "2027-01-02"}}));
  EXPECT_TRUE(spans("2026-04-02", "2026-04-01", 4).empty());
  // April has no 31st, so the text parses to an invalid date and nothing is returned.
  EXPECT_TRUE(spans("2026-04-31", "2026-05-02", 4).empty());
  EXPECT_TRUE(spans("2026-04-01", "2026-04-09", 0).empty());
}

}  // namespace
}  // namespace kestrio::analytics
