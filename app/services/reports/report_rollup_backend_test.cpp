// The reports' reads against the real gateway: the hourly rollup of seeded orders adds up
// to their summaries, a voided order counts only as voided, another store's member reads
// nothing, and reading in pages gives what one read gives.
#include <gtest/gtest.h>

#include <QUuid>
#include <map>

#include "app/platform/await_task_for_test.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/reports/report_reads.h"

namespace kestrio::reports {
namespace {

using events_test::createStore;
using events_test::Member;
using events_test::signIn;

// Each name is both a key in an order's facts and a column of hourly_rollup, so one loop can
// compare the two sides. The order, void and refund counts are left out because the facts have no
// such keys; rollupSums adds them by name.
const char* const kRollupSums[] = {"grand_total", "paid_total",  "cash_total",    "credit_total", "credit_refund",
                                   "credit_tip",  "grat_total",  "guest_count",   "cash_sale_count",
                                   "credit_sale_count", "credit_refund_count", "item_count", "mod_count",
                                   "split_count",       "credit_cd"};

// A sum may arrive as a JSON number or as text, and both read as a double. A null, as from an
// absent column, and text that is no number count as 0.
double rollupNumber(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) return QString::fromStdString(v.get<std::string>()).toDouble();
  return 0;
}

// The first row creates every key, even where a column is absent and adds 0, so at() on the result
// finds it. With no rows the map stays empty and at() throws.
std::map<std::string, double> rollupSums(const Json& rows) {
  std::map<std::string, double> sums;
  for (const Json& row : rows) {
    for (const char* key : kRollupSums) sums[key] += rollupNumber(row.value(key, Json()));
    sums["order_count"] += rollupNumber(row.value("order_count", Json()));
    sums["voided_count"] += rollupNumber(row.value("voided_count", Json()));
    sums["refunded_count"] += rollupNumber(row.value("refunded_count", Json()));
  }
  return sums;
}

// Orders are written with plain SQL through the harness but read through a member's own client, so
// a test sees what that member may see. The manager belongs to the first store only and the
// stranger to the second only.
class ReportRollup : public events_test::BackendTest {
 protected:
  void SetUp() override {
    events_test::BackendTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so without this check
    // the sign-ins would run on a backend that did not come up.
    if (HasFatalFailure()) return;
    manager = std::make_unique<Member>(signIn("rollup-manager"));
    stranger = std::make_unique<Member>(signIn("rollup-stranger"));
    storeId = createStore({manager.get()});
    otherStore = createStore({stranger.get()});
  }

  // The station goes into data beside the facts, apart from the station_id and station_name within
  // them. The statement takes source as $4 and type as $5, the reverse of the argument order here.
  // The returned id is what change() needs to find the order again.
  QString insert(const char* ymd, const char* type, const char* source, const char* station, const Json& facts) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Json data{{"id", id.toStdString()}, {"station", station}, {"facts", facts}};
    const Json rows = events_test::harness().query(
        "INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, source, type, data) "
        "VALUES ($1, $2::uuid, $3, 'togo', $4, $5, $6::jsonb) RETURNING id",
        {id, storeId, ymd, source, type, QString::fromStdString(data.dump())});
    // EXPECT, since the ASSERT macros return without a value and cannot be used in a function that
    // returns one.
    EXPECT_TRUE(rows.is_array() && rows.size() == 1) << rows.dump();
    return id;
  }
  // Replaces the whole facts object instead of merging into it: a key absent from the new facts is
  // gone, while the station beside them stays. An id that matches no order returns no row and
  // fails the check.
  void change(const QString& id, const Json& facts) {
    const Json rows = events_test::harness().query(
        "UPDATE app_public.order_tb SET data = jsonb_set(data, '{facts}', $2::jsonb), version = version + 1 "
        "WHERE id = $1 RETURNING id",
        {id, QString::fromStdString(facts.dump())});
    EXPECT_TRUE(rows.is_array() && rows.size() == 1) << rows.dump();
  }
  // The reader is a temporary that lives to the end of the full expression, so it is still there
  // while awaitTask runs the read. A smaller pageRows makes the same read take more pages.
  ReportRowsResult read(Member& who, const QString& store, const char* relation, const char* ymd,
                        qint64 pageRows = kReportPageRows) {
    return awaitTask(makeSupabaseReportReader(*who.client, pageRows)->dayRows(relation, store, ymd));
  }

  std::unique_ptr<Member> manager;
  std::unique_ptr<Member> stranger;
  QString storeId;
  QString otherStore;
};

// Orders that must count are kept in `live`, and the expected sums are worked out from it. The
// void, the other day's order and the empty one are inserted but never added there, so any amount
// they leak into the rollup shows as a difference.
TEST_F(ReportRollup, RollupEqualsTheSumsOfTheOrders) {
  std::vector<Json> live = {
      {{"hour", 11}, {"station_id", "st-a"}, {"station_name", "Counter"}, {"grand_total", 20}, {"paid_total", 20},
       {"cash_total", 20}, {"guest_count", 2}, {"cash_sale_count", 1}},
      {{"hour", 11}, {"station_id", "st-a"}, {"station_name", "Counter"}, {"grand_total", 30.5}, {"paid_total", 30.5},
       {"credit_total", 30.5}, {"credit_tip", 4}, {"grat_total", 3}, {"guest_count", 3}, {"credit_sale_count", 1}},
      {{"hour", 14}, {"station_id", "st-b"}, {"station_name", "Bar"}, {"grand_total", 15}, {"paid_total", 15},
       {"credit_total", 15}, {"credit_refund", 5}, {"credit_refund_count", 1}, {"guest_count", 1},
       {"credit_sale_count", 1}, {"refunded", true}, {"item_count", 3}, {"mod_count", 1}},
      // Items with modifiers, split in two, paid by card at the cash-discount price.
      {{"hour", 11}, {"station_id", "st-a"}, {"station_name", "Counter"}, {"grand_total", 41.2}, {"paid_total", 41.2},
       {"credit_total", 41.2}, {"credit_cd", 1.2}, {"item_count", 4}, {"mod_count", 5}, {"split_count", 2},
       {"splitted", true}, {"guest_count", 2}, {"credit_sale_count", 2}},
  };
  insert("2026-03-10", "instore", "pos", "c1", live[0]);
  insert("2026-03-10", "instore", "pos", "c1", live[1]);
  insert("2026-03-10", "online", "onlineorder", "c2", live[2]);
  insert("2026-03-10", "instore", "pos", "c1", live[3]);
  // A void counts as voided and adds nothing else, its refund and counts neither.
  insert("2026-03-10", "instore", "pos", "c1",
         {{"hour", 11}, {"station_id", "st-a"}, {"station_name", "Counter"}, {"order_voided", true}, {"grand_total", 99},
          {"cash_total", 99}, {"refunded", true}, {"item_count", 7}, {"mod_count", 7}, {"split_count", 3},
          {"credit_cd", 9}});
  // Changed twice: only the last summary counts.
  const QString changed = insert("2026-03-10", "instore", "pos", "c2", {{"hour", 14}, {"grand_total", 1}});
  // The three versions carry 1, 2 and 12.25 as grand_total. A rollup that added each version would
  // hold 15.25 for this order instead of 12.25.
  change(changed, {{"hour", 14}, {"station_id", "st-b"}, {"grand_total", 2}});
  // Joins `live` only in its final form, and the same object is then written to the order, so what
  // is stored and what is expected cannot drift apart.
  live.push_back({{"hour", 14}, {"station_id", "st-b"}, {"station_name", "Bar"}, {"grand_total", 12.25},
                  {"paid_total", 12.25}, {"cash_total", 12.25}, {"guest_count", 2}, {"cash_sale_count", 1}});
  change(changed, live.back());
  // Another day does not count.
  insert("2026-03-11", "instore", "pos", "c1", {{"hour", 9}, {"grand_total", 500}});
  // An order opened and left with nothing sold is no order of the day.
  insert("2026-03-10", "instore", "pos", "c1",
         {{"hour", 11}, {"station_id", "st-a"}, {"station_name", "Counter"}, {"item_count", 0}, {"grand_total", 0},
          {"paid_total", 0}});

  auto rows = read(*manager, storeId, "hourly_rollup", "2026-03-10");
  ASSERT_TRUE(rows.ok()) << rows.message();
  const auto sums = rollupSums(rows.value());
  // Facts without a key add 0 to the expected sum. For grand_total that gives 20 + 30.5 + 15 +
  // 41.2 + 12.25 = 118.95; the void's 99 and the next day's 500 must not appear in it.
  for (const char* key : kRollupSums) {
    double expected = 0;
    for (const Json& f : live) expected += rollupNumber(f.value(key, Json()));
    EXPECT_DOUBLE_EQ(sums.at(key), expected) << key;
  }
  // The five in `live`: four inserted as they stand and the one changed twice. The void and the
  // order with nothing sold are not among them.
  EXPECT_EQ(sums.at("order_count"), 5);
  EXPECT_EQ(sums.at("voided_count"), 1);
  // Only the online order. The void is marked refunded too, and would make this 2 if it were
  // counted.
  EXPECT_EQ(sums.at("refunded_count"), 1);
  // The case above must carry every one of the statement's sums, or the loop proves nothing.
  EXPECT_DOUBLE_EQ(sums.at("item_count"), 7);
  // The online order's 1 and the split order's 5; the void's 7 would make it 13.
  EXPECT_DOUBLE_EQ(sums.at("mod_count"), 6);
  EXPECT_DOUBLE_EQ(sums.at("split_count"), 2);
  EXPECT_DOUBLE_EQ(sums.at("credit_cd"), 1.2);

  // One row per hour, type, source and station.
  ASSERT_EQ(rows.value().size(), 3u) << rows.value().dump();
  // The three groups are hour 11 instore at c1, hour 14 online at c2 and hour 14 instore at c2.
  // Two rows share hour 14, so only hour 11 picks out a single row to check by its hour.
  for (const Json& row : rows.value()) {
    if (row["hour"] == 11) {
      EXPECT_EQ(row["station_id"], "st-a");
      EXPECT_EQ(row["station"], "c1");
      EXPECT_EQ(row["order_type"], "instore");
      // Three live orders fall in this group. The void shares their hour, type, source and
      // station, so it lands in the same row but raises voided_count alone.
      EXPECT_EQ(rollupNumber(row["order_count"]), 3);
      EXPECT_EQ(rollupNumber(row["voided_count"]), 1);
      EXPECT_DOUBLE_EQ(rollupNumber(row["cash_total"]), 20);
    }
  }

  // The order summaries carry the same columns, for the per-order reports.
  auto facts = read(*manager, storeId, "order_facts", "2026-03-10");
  ASSERT_TRUE(facts.ok()) << facts.message();
  // Seven summaries against five counted orders: order_facts also keeps the void and the order
  // with nothing sold.
  ASSERT_EQ(facts.value().size(), 7u);
  for (const Json& f : facts.value()) {
    if (f["order_id"] == changed.toStdString()) {
      EXPECT_DOUBLE_EQ(rollupNumber(f["grand_total"]), 12.25);
      // The type comes from the order's own column, as the facts written by change() carry none.
      EXPECT_EQ(f["order_type"], "instore");
      EXPECT_EQ(f["hour"], 14);
      EXPECT_EQ(f["guest_count"], 2);
    }
  }
}

// A member of another store gets a successful, empty answer, not an error. The manager's read of
// the same relation shows that the row exists, so the empty answer cannot come from missing data.
TEST_F(ReportRollup, AnotherStoresMemberReadsNothing) {
  insert("2026-03-10", "instore", "pos", "c1", {{"hour", 10}, {"grand_total", 8}});
  for (const char* relation : {"hourly_rollup", "order_facts"}) {
    auto theirs = read(*stranger, storeId, relation, "2026-03-10");
    ASSERT_TRUE(theirs.ok()) << theirs.message();
    EXPECT_TRUE(theirs.value().empty()) << relation << theirs.value().dump();
    auto ours = read(*manager, storeId, relation, "2026-03-10");
    ASSERT_TRUE(ours.ok()) << ours.message();
    EXPECT_EQ(ours.value().size(), 1u) << relation;
  }
}

// The order ids include the store id, so they stay distinct between stores. Each order has its own
// grand_total, so a row skipped at a page's edge and another read twice would keep the count at
// 250 but change the sum.
TEST_F(ReportRollup, PagesOfAHundredGiveTheSameSums) {
  // 250 orders over 10 hours and as many stations: 250 summaries and 250 rollup rows.
  const Json rows = events_test::harness().query(
      "INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, source, type, data) "
      "SELECT 'p-' || $1 || '-' || i, $1::uuid, '2026-04-01', 'togo', 'pos', 'instore', "
      "jsonb_build_object('station', 'c1', 'facts', jsonb_build_object('hour', i % 10, 'station_id', 'st-' || i,"
      " 'grand_total', i * 1.25, 'cash_total', i, 'guest_count', i % 4)) "
      "FROM generate_series(1, 250) AS i RETURNING id",
      {storeId});
  ASSERT_TRUE(rows.is_array() && rows.size() == 250) << rows.dump().substr(0, 300);
  for (const char* relation : {"order_facts", "hourly_rollup"}) {
    auto whole = read(*manager, storeId, relation, "2026-04-01", 100000);
    // At 100 rows a page, 250 rows need at least three pages, so the read has to continue past a
    // last row in both relations' orders.
    auto paged = read(*manager, storeId, relation, "2026-04-01", 100);
    ASSERT_TRUE(whole.ok() && paged.ok()) << whole.message() << paged.message();
    EXPECT_EQ(whole.value().size(), 250u) << relation;
    EXPECT_EQ(paged.value().size(), whole.value().size()) << relation;
    const auto a = rollupSums(whole.value());
    const auto b = rollupSums(paged.value());
    // The numbers 1 to 250 add up to 31375, times 1.25 is 39218.75.
    EXPECT_DOUBLE_EQ(a.at("grand_total"), 1.25 * 250 * 251 / 2) << relation;
    // Exact equality works here because whole numbers and multiples of 1.25 of this size have
    // exact doubles, so adding them brings no rounding.
    EXPECT_EQ(a, b) << relation;
  }
}

}  // namespace
}  // namespace kestrio::reports
