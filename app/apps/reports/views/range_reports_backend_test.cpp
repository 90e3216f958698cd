// The statement, voided-orders and tip-range reads against the real gateway: a month's
// statement per channel equals the sums of its orders' summaries, read in pages or at
// once; the filters of the tip ranges and the voided list mean on the backend what the
// views expect; a day's order tiles are the store's own, newest first.
#include <gtest/gtest.h>

#include <QUuid>
#include <map>

#include "app/apps/reports/views/server_tip_range_report.h"
#include "app/apps/reports/views/statement_report.h"
#include "app/apps/reports/views/voided_orders_report.h"
#include "app/domain/orders/order_pricing.h"
#include "app/domain/orders/order_split_rules.h"
#include "app/domain/orders/test/order_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/events/test/backend_fixture.h"

namespace kestrio::reports {
namespace {

// One order to seed. `type`, `kind` and `ymd` go to columns, `facts` into the ticket's JSON.
// `createdAt` does not follow `ymd`: the February seeds of the 1st and the 28th both keep the
// default timestamp of the 10th, so a read that picked its days by `created_at` instead of `y_m_d`
// would fail these tests.
struct RangeSeedOrder {
  const char* ymd;
  const char* type;  // the channel
  const char* kind;
  Json facts;
  const char* createdAt = "2026-02-10T12:00:00Z";
};

// Signs in two members and makes two stores for each test, so the sums of one test never include
// the orders of another. The manager is given to both stores and does all the reading, so a row of
// `otherStore` missing from a result speaks for the store filter and not for membership.
class RangeReports : public events_test::BackendTest {
 protected:
  void SetUp() override {
    events_test::BackendTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // sign-ins below would run against a fixture that is not ready.
    if (HasFatalFailure()) return;
    manager = std::make_unique<events_test::Member>(events_test::signIn("range-manager"));
    other = std::make_unique<events_test::Member>(events_test::signIn("range-other"));
    storeId = events_test::createStore({manager.get()});
    otherStore = events_test::createStore({manager.get(), other.get()});
  }

  // Wraps the bare facts in the smallest ticket these tests need; a test with a complete ticket
  // calls insertData itself.
  QString insert(const QString& store, const RangeSeedOrder& o) {
    return insertData(store, o, Json{{"station", "c1"}, {"facts", o.facts}});
  }

  // The order row as a station saves it: `data` the whole ticket, its facts among it.
  QString insertData(const QString& store, const RangeSeedOrder& o, Json data) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // `data` came in by value, so the id is written to a copy and the caller's ticket stays as it
    // was. The row id and the id inside the ticket are the same string.
    data["id"] = id.toStdString();
    const Json rows = events_test::harness().query(
        "INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, source, type, data, created_at) "
        "VALUES ($1, $2::uuid, $3, $4, 'pos', $5, $6::jsonb, $7::timestamptz) RETURNING id",
        {id, store, o.ymd, o.kind, o.type, QString::fromStdString(data.dump()), o.createdAt});
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns the id.
    EXPECT_TRUE(rows.is_array() && rows.size() == 1) << rows.dump();
    return id;
  }

  // Runs one query to its end as the manager. The reader is a temporary, which is enough because
  // it lives until awaitTask has returned.
  ReportRowsResult read(ReportQuery query, qint64 pageRows = kReportPageRows) {
    return awaitTask(makeSupabaseReportReader(*manager->client, pageRows)->read(std::move(query)));
  }

  std::unique_ptr<events_test::Member> manager;
  std::unique_ptr<events_test::Member> other;
  QString storeId;
  QString otherStore;
};

// Adds up the seeded facts by hand and compares them with the rollup, for all channels together
// and for each one alone. Over all channels the gross is 20 + 15.5 + 31.25 + 40 + 12 = 118.75, and
// the net received is 4 less for the one card refund, 114.75.
TEST_F(RangeReports, AMonthsStatementPerChannelEqualsItsOrders) {
  const std::vector<RangeSeedOrder> february = {
      {"2026-02-01", "instore", "dinein", {{"hour", 11}, {"grand_total", 20}, {"paid_total", 20}, {"cash_total", 20}, {"guest_count", 2}}},
      {"2026-02-01", "online", "pickup", {{"hour", 12}, {"grand_total", 15.5}, {"paid_total", 15.5}, {"online_total", 15.5}}},
      {"2026-02-14", "instore", "togo", {{"hour", 18}, {"grand_total", 31.25}, {"paid_total", 31.25}, {"credit_total", 31.25},
                                         {"credit_tip", 5}, {"sub_total", 28}, {"tax_total", 3.25}}},
      {"2026-02-28", "thirdparty", "delivery", {{"hour", 19}, {"grand_total", 40}, {"paid_total", 40}, {"credit_total", 40},
                                                {"credit_refund", 4}}},
      {"2026-02-28", "instore", "dinein", {{"hour", 20}, {"grand_total", 12}, {"paid_total", 12}, {"cash_total", 12}, {"grat_total", 2}}},
  };
  for (const auto& o : february) insert(storeId, o);
  // The days around the month and another store do not count.
  insert(storeId, {"2026-01-31", "instore", "dinein", {{"hour", 11}, {"grand_total", 500}}});
  insert(storeId, {"2026-03-01", "instore", "dinein", {{"hour", 11}, {"grand_total", 700}}});
  insert(otherStore, {"2026-02-10", "instore", "dinein", {{"hour", 11}, {"grand_total", 900}}});

  // No value stands for all channels: the loop below then skips no order, and the query gets no
  // channel to filter by.
  const std::optional<QString> channels[] = {std::nullopt, QStringLiteral("instore"), QStringLiteral("online"),
                                             QStringLiteral("thirdparty")};
  for (const auto& channel : channels) {
    double gross = 0, paid = 0, cash = 0, credit = 0, tip = 0, refunds = 0;
    std::int64_t orders = 0;
    for (const auto& o : february) {
      if (channel && *channel != QLatin1String(o.type)) continue;
      // A fact that an order does not carry counts as 0, so the seeds list only the amounts that
      // matter to them.
      gross += o.facts.value("grand_total", 0.0);
      paid += o.facts.value("paid_total", 0.0);
      cash += o.facts.value("cash_total", 0.0);
      credit += o.facts.value("credit_total", 0.0);
      tip += o.facts.value("credit_tip", 0.0);
      refunds += o.facts.value("credit_refund", 0.0);
      ++orders;
    }
    const QString label = statementChannelLabel(channel);
    // The totals must not depend on how the rows are cut into pages, so each channel is read with
    // two rows a page and again with the default size.
    for (const qint64 pageRows : {qint64{2}, kReportPageRows}) {
      // The 17th has no order of its own; in monthly mode the date only names the month. The query
      // is built anew in each pass because read takes it by move.
      ReportQuery query = statementQuery(storeId, QDate(2026, 2, 17), StatementDateMode::monthly, channel);
      query.pageRows = pageRows;
      auto rows = read(std::move(query));
      ASSERT_TRUE(rows.ok()) << rows.message();
      const StatementTotals t = StatementTotals::fromRollup(rows.value());
      EXPECT_DOUBLE_EQ(t.gross, gross) << label.toStdString() << " pages of " << pageRows;
      EXPECT_DOUBLE_EQ(t.paid, paid) << label.toStdString();
      EXPECT_DOUBLE_EQ(t.creditTip, tip) << label.toStdString();
      EXPECT_DOUBLE_EQ(t.netReceived(), paid - refunds) << label.toStdString();
      EXPECT_EQ(t.orders, orders) << label.toStdString();
      // The payment mix is checked by position: cash comes first, credit second. Reordering it
      // breaks these two lines even when the amounts are right.
      EXPECT_DOUBLE_EQ(t.paymentMix[0].second, cash) << label.toStdString();
      EXPECT_DOUBLE_EQ(t.paymentMix[1].second, credit) << label.toStdString();
    }
  }
  // One day of the month.
  auto day = read(statementQuery(storeId, QDate(2026, 2, 28), StatementDateMode::daily, std::nullopt));
  ASSERT_TRUE(day.ok()) << day.message();
  // Two orders fall on the 28th, 40 from the third party and 12 in store, which makes 52.
  EXPECT_DOUBLE_EQ(StatementTotals::fromRollup(day.value()).gross, 52);
}

// Two live orders and one voided on the same day. The voided one has 30 items, a refund flag and a
// 5.00 credit_cd, which would show up at once in the figures if voided orders were counted
// anywhere but under Voided.
TEST_F(RangeReports, TheStatementsCountsAndCashDiscountAreTheOrders) {
  insert(storeId, {"2026-02-20", "instore", "dinein",
                   {{"hour", 12}, {"grand_total", 41.2}, {"credit_total", 41.2}, {"credit_cd", 1.2}, {"item_count", 4},
                    {"mod_count", 5}, {"split_count", 2}}});
  insert(storeId, {"2026-02-20", "instore", "togo",
                   {{"hour", 18}, {"grand_total", 9}, {"cash_total", 9}, {"cash_refund", 9}, {"refunded", true},
                    {"item_count", 1}, {"mod_count", 2}, {"credit_cd", 0.35}}});
  insert(storeId, {"2026-02-20", "instore", "togo",
                   {{"hour", 18}, {"order_voided", true}, {"refunded", true}, {"item_count", 30}, {"credit_cd", 5}}});

  auto day = read(statementQuery(storeId, QDate(2026, 2, 20), StatementDateMode::daily, std::nullopt));
  ASSERT_TRUE(day.ok()) << day.message();
  // Keyed by label so that the order of the rows does not matter. A label that is missing reads as
  // an empty string and fails its comparison.
  std::map<QString, QString> shown;
  for (const SummaryRow& row : statementRows(StatementTotals::fromRollup(day.value()))) shown[row.label] = row.value;
  // Items are 4 + 1, mods 5 + 2, and Credit CD is 1.20 + 0.35 = 1.55. Refunded is 1, although two
  // of the orders carry the flag.
  EXPECT_EQ(shown["Items"], "5");
  EXPECT_EQ(shown["Mods"], "7");
  EXPECT_EQ(shown["Splits"], "2");
  EXPECT_EQ(shown["Refunded"], "1");
  EXPECT_EQ(shown["Voided"], "1");
  EXPECT_EQ(shown["Credit CD"], "$1.55");
}

// Table 9, 26.50 and 2.38 tax, split evenly in three and paid 9.63 cash, 9.63 card and
// 9.62 gift card: the day's statement sells what it was paid and the tile reads the check.
TEST_F(RangeReports, AnEvenSplitPaidByThreeTendersSellsWhatItWasPaid) {
  testing::OrderFixture table("dinein");
  table.line(18.50, "0.09", 1, {{"name", "Truffle Burger"}}).modifier(1.50, {{"name", "Extra Bacon"}});
  table.line(6.50, "0.09", 1, {{"name", "Spring Rolls"}});
  Json order = table.priced();
  order_split::ensureSplitTickets(order, 3);
  // The callback names the lines made for the splits from its two numbers, for example "even-01"
  // for 0 and 1.
  order_split::distributeEvenly(order, 3, [](int t, int k) { return "even-" + std::to_string(t) + std::to_string(k); });
  const char* methods[] = {"CASH", "CREDIT", "GIFTCARD"};
  for (int t = 0; t < 3; ++t) {
    // A reference into the order, so the payment and the new prices land in the ticket that is
    // saved later.
    Json& split = order["splits"][t];
    // Each payment is the split's own grand total with no tip, which leaves every split paid in
    // full by one tender.
    split["data"]["pay"].push_back({{"id", "p" + std::to_string(t)}, {"status", "APPROVED"}, {"action", "SALE"},
                                    {"method", methods[t]}, {"amount", split["data"]["order"]["grand_total"]},
                                    {"tip", "0.00"}, {"subs", Json::array()}});
    calcPrices(split, false);
  }
  // The whole ticket is priced after its splits, once all three hold their payments, so that the
  // saved order is worked out from paid splits.
  calcPrices(order);
  order["facts"]["hour"] = 19;
  // The seed's facts stay empty here: insertData saves the ticket it is handed and takes only the
  // columns from the seed.
  const QString id = insertData(storeId, {"2026-02-12", "instore", "dinein", {}, "2026-02-12T19:00:00Z"}, order);

  auto day = read(statementQuery(storeId, QDate(2026, 2, 12), StatementDateMode::daily, std::nullopt));
  ASSERT_TRUE(day.ok()) << day.message();
  const StatementTotals t = StatementTotals::fromRollup(day.value());
  // The three payments add up again to the check: 9.63 + 9.63 + 9.62 = 28.88, which is also 26.50
  // + 2.38. No cent may be lost or gained by the split.
  EXPECT_DOUBLE_EQ(t.paid, 28.88);
  EXPECT_DOUBLE_EQ(t.gross, t.paid);
  EXPECT_DOUBLE_EQ(t.tax, 2.38);
  EXPECT_DOUBLE_EQ(t.subtotal, 26.50);
  // The two lines count as two items, not as six, although each was spread over three splits.
  EXPECT_EQ(t.items, 2);
  std::map<QString, double> byKind(t.grossByKind.begin(), t.grossByKind.end());
  EXPECT_DOUBLE_EQ(byKind[QStringLiteral("dinein")], 28.88);

  ReportContext context;
  context.storeId = storeId;
  // The context holds only a bare pointer to the reader. Declared before the view, the reader is
  // destroyed after it.
  auto reader = makeSupabaseReportReader(*manager->client);
  context.reader = reader.get();
  ServerTipRangeReport view(context);
  auto tiles = awaitTask(view._fetchOrderTiles({id}, "2026-02-12"));
  ASSERT_TRUE(tiles.ok()) << tiles.message();
  ASSERT_EQ(tiles.value().size(), 1u);
  EXPECT_EQ(tiles.value()[0].grand_total, "28.88");
}

// Six orders that differ in one respect each: a tip, only a gratuity, neither, voided, another
// day, another store. Each of the three reads below must pick its own subset of them.
TEST_F(RangeReports, TipAndVoidFiltersAndTheDaysTilesOnTheBackend) {
  const QString tipped = insert(storeId, {"2026-02-10", "instore", "dinein",
                                          {{"hour", 11}, {"server_id", "s1"}, {"server_name", "Ann"}, {"credit_tip", 3}, {"grand_total", 20}},
                                          "2026-02-10T11:00:00Z"});
  const QString gratOnly = insert(storeId, {"2026-02-10", "instore", "dinein",
                                            {{"hour", 13}, {"server_id", "s1"}, {"server_name", "Ann"}, {"grat_total", 2.5}, {"grand_total", 30}},
                                            "2026-02-10T13:00:00Z"});
  // Neither tip nor gratuity: this order is what keeps the expected count of the tip line at 2
  // instead of 3.
  insert(storeId, {"2026-02-10", "instore", "dinein", {{"hour", 12}, {"server_id", "s1"}, {"grand_total", 10}}});
  const QString voided = insert(storeId, {"2026-02-10", "instore", "togo",
                                          {{"hour", 14}, {"server_id", "s1"}, {"credit_tip", 9}, {"order_voided", true}, {"grand_total", 7}},
                                          "2026-02-10T14:00:00Z"});
  const QString otherDay = insert(storeId, {"2026-02-11", "instore", "dinein",
                                            {{"hour", 11}, {"server_id", "s1"}, {"credit_tip", 1}}, "2026-02-11T11:00:00Z"});
  const QString elsewhere = insert(otherStore, {"2026-02-10", "instore", "dinein",
                                                {{"hour", 11}, {"server_id", "s1"}, {"credit_tip", 50}}, "2026-02-10T15:00:00Z"});

  auto tips = read(tipRangeQuery(storeId, {QDate(2026, 2, 10), QDate(2026, 2, 10)}, serverTipRule()));
  ASSERT_TRUE(tips.ok()) << tips.message();
  const auto lines = tipRangeLines(tips.value(), serverTipRule());
  // One line for s1, with the 3 of the first order and the 2.5 of the second. The voided order's
  // 9, the next day's 1 and the other store's 50 would each change the sums.
  ASSERT_EQ(lines.size(), 1u) << tips.value().dump();
  EXPECT_DOUBLE_EQ(lines[0].creditTip, 3);
  EXPECT_DOUBLE_EQ(lines[0].gratuity, 2.5);
  EXPECT_EQ(lines[0].orders, 2);

  auto voids = read(voidedOrdersQuery(storeId, QDate(2026, 2, 10)));
  ASSERT_TRUE(voids.ok()) << voids.message();
  ASSERT_EQ(voids.value().size(), 1u);
  EXPECT_EQ(voids.value()[0]["order_id"], voided.toStdString());

  // The tiles of the day's orders: this store's, newest first, the other day's left out.
  ReportContext context;
  context.storeId = storeId;
  auto reader = makeSupabaseReportReader(*manager->client);
  context.reader = reader.get();
  ServerTipRangeReport view(context);
  // The ids include one from another day, one from another store and an empty one. None of these
  // may give a tile or make the read fail.
  auto tiles = awaitTask(view._fetchOrderTiles({tipped, gratOnly, voided, otherDay, elsewhere, QString()}, "2026-02-10"));
  ASSERT_TRUE(tiles.ok()) << tiles.message();
  std::vector<std::string> ids;
  for (const RecallTileData& t : tiles.value()) ids.push_back(t.order_id);
  // Newest first by creation time: 14:00, 13:00, 11:00. A voided order still gets its tile, unlike
  // in the tip line above.
  EXPECT_EQ(ids, (std::vector<std::string>{voided.toStdString(), gratOnly.toStdString(), tipped.toStdString()}));
  EXPECT_EQ(tiles.value()[1].grand_total, "30.00");
}

}  // namespace
}  // namespace kestrio::reports
