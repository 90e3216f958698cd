// The server's report and order list against the real gateway, at 01:30 before the
// 03:00 day start: the server's orders of the business day are summed and listed, and
// nobody else's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QUuid>

#include "app/apps/orders/ticket/recall_tile_data.h"
#include "app/apps/timecard/my_report/my_orders_list_page.h"
#include "app/apps/timecard/my_report/my_report_page.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/state/store/test/fake_clock.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::Member;
using events_test::signIn;

// Two signed-in members, each with a store of their own. The manager's client reads the orders
// under test, and the stranger's shows what someone outside that store gets.
class MyReportBackend : public events_test::BackendTest {
 protected:
  void SetUp() override {
    events_test::BackendTest::SetUp();
    // A fatal failure in the base SetUp() only returns from that function, so without this check
    // the sign-ins would go on without a working backend.
    if (HasFatalFailure()) return;
    manager = std::make_unique<Member>(signIn("my-report-manager"));
    stranger = std::make_unique<Member>(signIn("my-report-stranger"));
    storeId = createStore({manager.get()});
    otherStore = createStore({stranger.get()});
  }

  // Writes an order straight through SQL. `ymd` is the business day and `created` the moment,
  // given apart so that a test can let them differ.
  void insert(const QString& store, const char* ymd, const char* created, Json facts) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // `facts` is a copy, so the new id goes into this order only; the row, the data and the facts
    // then carry the same id.
    facts["order_id"] = id.toStdString();
    const Json data{{"id", id.toStdString()}, {"facts", facts}};
    const Json rows = events_test::harness().query(
        "INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, source, type, data, created_at, daily_seq) "
        "VALUES ($1, $2::uuid, $3, 'togo', 'pos', 'instore', $4::jsonb, $5::timestamptz, $6::integer) RETURNING id",
        {id, store, ymd, QString::fromStdString(data.dump()), created,
         QString::number(facts.value("daily_seq", 0))});
    // RETURNING id hands back one row per insert, which is what is counted here.
    EXPECT_TRUE(rows.is_array() && rows.size() == 1) << rows.dump();
  }

  // The orders of two business days, of two servers and two stores.
  void seed() {
    // Grand total, subtotal and cash are the same amount and the sale count is 1, so the expected
    // sums can be added up from the calls below.
    auto mine = [](const char* status, double cash, int seq) {
      Json f{{"server_id", "e1"}, {"server_name", "Ann"}, {"daily_seq", seq}, {"grand_total", cash},
             {"sub_total", cash}, {"cash_total", cash}, {"cash_sale_count", 1}};
      // A null status leaves the key out altogether, which is the case of an order with no status.
      if (status) f["status"] = status;
      return f;
    };
    // Three spellings of closed. Were case or spaces to matter, the last two would be counted as
    // open and the open count would be 4, not 2.
    insert(storeId, "2026-03-09", "2026-03-09T20:00:00Z", mine("closed", 10, 1));
    insert(storeId, "2026-03-09", "2026-03-09T21:00:00Z", mine("CLOSED", 20, 2));
    insert(storeId, "2026-03-09", "2026-03-09T22:00:00Z", mine(" closed ", 30, 3));
    insert(storeId, "2026-03-09", "2026-03-09T23:00:00Z", mine("open", 40, 4));
    // Created on the 10th by the calendar but stored under the 9th, so a read by creation date
    // would miss it.
    insert(storeId, "2026-03-09", "2026-03-10T00:30:00Z", mine(nullptr, 50, 5));
    Json voided = mine("closed", 60, 6);
    voided["order_voided"] = true;
    insert(storeId, "2026-03-09", "2026-03-10T01:00:00Z", voided);
    // The calendar date's orders, another server's and another store's.
    insert(storeId, "2026-03-10", "2026-03-10T01:10:00Z", mine("open", 700, 7));
    // The orders that must stay out are worth 700 to 900, so a single one leaking in would be
    // plain against an expected cash sum of 150.
    Json other = mine("open", 800, 8);
    other["server_id"] = "e2";
    insert(storeId, "2026-03-09", "2026-03-09T20:30:00Z", other);
    insert(otherStore, "2026-03-09", "2026-03-09T20:40:00Z", mine("open", 900, 9));
  }

  static void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  std::unique_ptr<Member> manager;
  std::unique_ptr<Member> stranger;
  QString storeId;
  QString otherStore;
  testing::FakeClock clock{QDateTime(QDate(2026, 3, 10), QTime(1, 30))};
};

TEST_F(MyReportBackend, TheServersBusinessDayIsSummedAndListed) {
  seed();
  MyReportPageDeps deps;
  deps.readFacts = makeSupabaseMyFactsRead(*manager->client);
  deps.clock = &clock;
  deps.timers = &clock;
  auto page = std::make_unique<MyReportPage>(storeId, "e1", "Ann", std::move(deps));
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return !page->loading(); }, 15000));
  ASSERT_TRUE(page->error().isEmpty()) << page->error().toStdString();
  const my_report::MyReportSums& sums = page->summary().sums;
  EXPECT_EQ(sums.voidedCount, 1);
  // The voided 60 appears here and nowhere else. Open is 40 + 50 = 90, and cash is 10 + 20 + 30 +
  // 40 + 50 = 150 from five sales, since open orders count in the cash too.
  EXPECT_DOUBLE_EQ(sums.voidedTotal, 60);
  EXPECT_EQ(sums.openCount, 2) << "\"open\" and no status";
  EXPECT_DOUBLE_EQ(sums.openTotal, 90);
  EXPECT_DOUBLE_EQ(sums.cash, 150);
  EXPECT_EQ(sums.cashSales, 5);

  auto list = [&](MyOrdersListFilter filter) {
    MyOrdersListPageDeps d;
    d.readFacts = makeSupabaseMyFactsRead(*manager->client);
    auto p = std::make_unique<MyOrdersListPage>(storeId, "e1", "Ann", QDate(2026, 3, 9), filter, std::move(d));
    // The page starts its load in the constructor, so the tiles and the error are final once
    // loading() is false.
    EXPECT_TRUE(supabase::testing::waitUntil([&] { return !p->loading(); }, 15000));
    EXPECT_TRUE(p->error().isEmpty()) << p->error().toStdString();
    std::vector<std::string> seqs;
    for (const RecallTileData& t : p->tiles()) seqs.push_back(t.daily_seq);
    return seqs;
  };
  // Order 5 was created at 00:30, after order 4 at 23:00. Order 6 is voided and therefore not in
  // this list.
  EXPECT_EQ(list(MyOrdersListFilter::openNotClosed), (std::vector<std::string>{"5", "4"})) << "newest first";
  EXPECT_EQ(list(MyOrdersListFilter::voided), std::vector<std::string>{"6"});

  // Another store's member reads none of these; no match shows "No orders".
  MyOrdersListPageDeps d;
  // Store, server, date and filter are those of the manager's list, which had two orders; only the
  // client differs, so the empty result comes from who is asking.
  d.readFacts = makeSupabaseMyFactsRead(*stranger->client);
  MyOrdersListPage foreign(storeId, "e1", "Ann", QDate(2026, 3, 9), MyOrdersListFilter::openNotClosed, std::move(d));
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return !foreign.loading(); }, 15000));
  settle();
  EXPECT_TRUE(foreign.tiles().empty());
  // This label is drawn only when there is no error text, so it also shows that the read gave no
  // rows rather than failing. rebuild() takes old bodies out of the page, so the search sees the
  // current one.
  EXPECT_NE(foreign.findChild<QWidget*>("myOrdersEmpty"), nullptr);
}

TEST_F(MyReportBackend, TheServersDayHasItsIndex) {
  const Json rows = events_test::harness().query(
      "SELECT indexdef FROM pg_indexes WHERE schemaname = 'app_public' AND indexname = 'order_facts_store_server_day'",
      {});
  ASSERT_TRUE(rows.is_array() && rows.size() == 1) << rows.dump();
  // The column order matters: a lookup by store and server, narrowed by day, can use the index
  // from its first column on.
  EXPECT_NE(rows[0].dump().find("(store_id, server_id, y_m_d)"), std::string::npos) << rows.dump();
}

}  // namespace
}  // namespace kestrio
