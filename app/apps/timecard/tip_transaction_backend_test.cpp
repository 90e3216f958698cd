// The tip transaction service against the real gateway: the day's listing with its source
// and server filters, and the version-checked tip write, also when another station saves
// the same order in between.
#include <gtest/gtest.h>

#include <QUuid>

#include "app/apps/timecard/tip_transaction_service.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/events/test/backend_fixture.h"

namespace kestrio::tips {
namespace {

using events_test::createStore;
using events_test::Member;
using events_test::signIn;

// save() and the hand-built rows spell this date out as "2026-03-14"; change them together.
const QDate kTipBackendDay(2026, 3, 14);

// The real backend, with a hook just before each write.
class TipBackendWithHook final : public TipBackend {
 public:
  explicit TipBackendWithHook(supabase::SupabaseClient& client) : real_(makeSupabaseTipBackend(client)) {}
  std::function<void()> beforeWrite;

  QCoro::Task<TipRows> orderFacts(QString s, QString y, std::optional<QString> id) override {
    co_return co_await real_->orderFacts(std::move(s), std::move(y), std::move(id));
  }
  QCoro::Task<TipRows> ordersByIds(QStringList ids, QString columns) override {
    co_return co_await real_->ordersByIds(std::move(ids), std::move(columns));
  }
  QCoro::Task<TipRows> approvedTips(QString s, QString a, QString b) override {
    co_return co_await real_->approvedTips(std::move(s), std::move(a), std::move(b));
  }
  QCoro::Task<TipRows> orderRow(QString id) override { co_return co_await real_->orderRow(std::move(id)); }
  QCoro::Task<TipWrite> writeOrderIfVersion(Json row, qint64 version) override {
    // The exchange empties the hook before running it, so it fires for one write only and a retry
    // in the same test goes through undisturbed.
    if (beforeWrite) std::exchange(beforeWrite, nullptr)();
    co_return co_await real_->writeOrderIfVersion(std::move(row), version);
  }

 private:
  std::unique_ptr<TipBackend> real_;
};

// Gives each test a signed-in manager, a store created for that member, and a service whose calls
// pass through the hooked backend. The members are declared in the order they depend on each
// other, so the service goes before the backend and the backend before the manager's client.
class TipTransactionBackend : public events_test::BackendTest {
 protected:
  void SetUp() override {
    events_test::BackendTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function; without this check the
    // sign-in would run on a fixture that is not ready.
    if (HasFatalFailure()) return;
    manager = std::make_unique<Member>(signIn("tips-manager"));
    storeId = createStore({manager.get()});
    backend = std::make_unique<TipBackendWithHook>(*manager->client);
    service = std::make_unique<TipTransactionService>(*backend);
  }

  // An order of the day as a station first saves it (version 1).
  QString save(int seq, const char* source, const char* server, Json data) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    data["id"] = id.toStdString();
    Json row{{"id", id.toStdString()}, {"store_id", storeId.toStdString()}, {"y_m_d", "2026-03-14"},
             {"kind", "dinein"},       {"source", source},                 {"type", "POS"},
             {"daily_seq", seq},       {"data", std::move(data)}};
    // The server goes into the order's own facts, which are created here if the data has none.
    row["data"]["facts"]["server_id"] = server;
    // A null expected version marks a first save. The tests count from there: one tip update later
    // the version is 2.
    const Json args{{"p_row", row}, {"p_expected_version", nullptr}};
    const Json answer = events_test::rows(manager->client->rpc("upsert_order_if_version", args));
    EXPECT_TRUE(answer.is_object() && answer.value("ok", false)) << answer.dump();
    return id;
  }

  // Reads by SQL through the harness, not through a member's client. The join needs a facts row,
  // so an order without one fails the expectation; the empty object returned then lets the test go
  // on to its own checks.
  Json stored(const QString& id) {
    const Json rows = events_test::harness().query(
        "SELECT o.version, o.data, f.facts FROM app_public.order_tb o "
        "JOIN app_public.order_facts f ON f.order_id = o.id WHERE o.id = $1",
        {id});
    EXPECT_TRUE(rows.is_array() && rows.size() == 1) << rows.dump();
    return rows.is_array() && !rows.empty() ? rows[0] : Json::object();
  }

  // An untipped payment, so the total equals the amount. Money is text with two decimals.
  static Json card(const char* id, const char* amount) {
    return Json{{"id", id}, {"method", "CREDIT"}, {"action", "PAY"}, {"amount", amount}, {"tip", "0.00"},
                {"total", amount}};
  }
  // Wraps payments as an order's data; the same shape serves as one split of a split order.
  static Json paidBy(Json pay, double grat = 0) {
    return Json{{"data", {{"pay", std::move(pay)}}}, {"facts", {{"credit_pay", true}, {"grat_total", grat}}}};
  }

  std::unique_ptr<Member> manager;
  QString storeId;
  std::unique_ptr<TipBackendWithHook> backend;
  std::unique_ptr<TipTransactionService> service;
};

TEST_F(TipTransactionBackend, TheDaysListingLeavesOtherChannelsAndServersOut) {
  save(1, "pos", "s1", paidBy(Json::array({card("a", "10.00")})));
  save(2, "pos", "s2", paidBy(Json::array({card("b", "12.00")}), 3));
  // These four have a card payment and a gratuity of 2, so only their source can keep them out of
  // both lists.
  for (const char* source : {"zelmora", "scanorder", "onlineorder", "thirdparty"})
    save(3, source, "s1", paidBy(Json::array({card("x", "9.00")}), 2));
  const TipTransactionResult all = awaitTask(service->fetchAll(kTipBackendDay, storeId));
  ASSERT_EQ(all.transactions.size(), 2u);
  EXPECT_EQ(all.transactions[0].paymentId, QStringLiteral("a"));
  EXPECT_EQ(all.transactions[1].paymentId, QStringLiteral("b"));
  // Only order 2 was saved with a gratuity (3); order 1 has 0 and is listed for its payment alone.
  ASSERT_EQ(all.gratuityOrders.size(), 1u);
  EXPECT_EQ(all.gratuityOrders[0].dailySeq, 2);
  const TipTransactionResult mine = awaitTask(service->fetchByServerId(kTipBackendDay, "s2", storeId));
  ASSERT_EQ(mine.transactions.size(), 1u);
  EXPECT_EQ(mine.transactions[0].serverId, QStringLiteral("s2"));
  // The same store a day later has no orders, which shows that the date filters too.
  EXPECT_TRUE(awaitTask(service->fetchAll(kTipBackendDay.addDays(1), storeId)).isEmpty());
}

TEST_F(TipTransactionBackend, UpdateTipRepricesAndAdvancesTheVersion) {
  const QString whole = save(5, "pos", "s1", paidBy(Json::array({card("p", "20.00")})));
  // Only the ids are filled in: the amount that is repriced comes from the stored order.
  TipTransaction t;
  t.orderId = whole;
  t.paymentId = "p";
  // No value means the tip was saved; otherwise the result is the message. Here 20.00 and a tip of
  // 3 make 23.00.
  EXPECT_EQ(awaitTask(service->updateTip(t, 3)), std::nullopt);
  Json row = stored(whole);
  EXPECT_EQ(row["version"], 2);
  const Json& pay = row["data"]["data"]["pay"][0];
  EXPECT_EQ(pay["tip"], "3.00");
  EXPECT_EQ(pay["total"], "23.00");
  EXPECT_EQ(row["facts"], row["data"]["facts"]) << "order_facts follows the write";

  // Split tickets: the split is repriced and the root's facts sum the splits'.
  Json split = Json::object();
  // The root has no payments of its own, so the payment can only be found through the split.
  split["data"] = Json::object();
  split["splits"] = Json::array({paidBy(Json::array({card("s0", "10.00")})), paidBy(Json::array({card("s1", "15.00")}))});
  split["facts"] = {{"credit_pay", true}};
  const QString splitId = save(6, "pos", "s1", split);
  t.orderId = splitId;
  t.paymentId = "s1";
  // Split indexes count from 0: this is the 15.00 ticket, which a tip of 2 brings to 17.00.
  t.splitIndex = 1;
  EXPECT_EQ(awaitTask(service->updateTip(t, 2)), std::nullopt);
  row = stored(splitId);
  EXPECT_EQ(row["data"]["splits"][1]["data"]["pay"][0]["total"], "17.00");
  EXPECT_EQ(row["data"]["facts"], row["facts"]);

  // The first case names an existing split without that payment, the second a real payment with an
  // index past the two splits. Both must end before the write, so the version stays at the 2 left
  // by the update above.
  for (const auto& [payment, index, message] :
       {std::tuple{"nope", std::optional<int>(1), "Payment not found"}, std::tuple{"s0", std::optional<int>(4),
                                                                                  "Split not found"}}) {
    t.paymentId = payment;
    t.splitIndex = index;
    EXPECT_EQ(awaitTask(service->updateTip(t, 9)), QString::fromLatin1(message));
  }
  EXPECT_EQ(stored(splitId)["version"], 2) << "nothing written";
}

TEST_F(TipTransactionBackend, AnotherStationsSaveIsNeverOverwritten) {
  const QString id = save(7, "pos", "s1", paidBy(Json::array({card("p", "20.00")})));
  // Another station saves between the read and the write.
  backend->beforeWrite = [id] {
    events_test::harness().query(
        "UPDATE app_public.order_tb SET data = jsonb_set(data, '{note}', '\"theirs\"'), version = version + 1 "
        "WHERE id = $1",
        {id});
  };
  TipTransaction t;
  t.orderId = id;
  t.paymentId = "p";
  // The service read version 1, the hook moved the row to 2, and the write still expecting 1 is
  // turned down. The other station's note stays and the tip remains 0.00.
  EXPECT_EQ(awaitTask(service->updateTip(t, 4)), QString::fromLatin1(kTipConflict));
  Json row = stored(id);
  EXPECT_EQ(row["data"]["note"], "theirs");
  EXPECT_EQ(row["data"]["data"]["pay"][0]["tip"], "0.00");

  // The tip goes in on the next try; a station still holding version 2 then meets a conflict.
  EXPECT_EQ(awaitTask(service->updateTip(t, 4)), std::nullopt);
  row = stored(id);
  // Save 1, the other station's update 2, the retried tip 3.
  EXPECT_EQ(row["version"], 3);
  // The order with its tip still at 0.00, as it stood at version 2; accepting it would wipe out
  // the 4.00 just saved.
  Json older{{"id", id.toStdString()}, {"store_id", storeId.toStdString()}, {"y_m_d", "2026-03-14"},
             {"kind", "dinein"},       {"source", "pos"},                  {"type", "POS"},
             {"daily_seq", 7},         {"data", paidBy(Json::array({card("p", "20.00")}))}};
  const Json answer = events_test::rows(
      manager->client->rpc("upsert_order_if_version", Json{{"p_row", older}, {"p_expected_version", 2}}));
  // The default is true, so an answer without "ok" fails the test instead of passing as a refusal.
  EXPECT_FALSE(answer.value("ok", true)) << answer.dump();
  EXPECT_EQ(stored(id)["data"]["data"]["pay"][0]["tip"], "4.00");
}

TEST_F(TipTransactionBackend, QrTipsOfTheStationsDayForMembersOnly) {
  const QString order = save(12, "pos", "s1", paidBy(Json::array()));
  // The database runs in UTC; the station 5 hours behind it.
  struct TipRow {
    const char* id;
    const char* status;
    const char* createdAt;
  };
  // Five hours behind UTC, 14 March runs from 05:00:00 UTC to 05:00:00 the next day. "before" is a
  // second early, "last" a second inside, and "after" falls exactly on the excluded end.
  // "declined" lies within the day, so only its status can drop it.
  const TipRow tips[] = {{"before", "APPROVED", "2026-03-14 04:59:59+00"},
                         {"first", "APPROVED", "2026-03-14 05:00:00+00"},
                         {"declined", "DECLINED", "2026-03-14 12:00:00+00"},
                         {"last", "APPROVED", "2026-03-15 04:59:59+00"},
                         {"after", "APPROVED", "2026-03-15 05:00:00+00"}};
  // Inserted by SQL through the harness, since a member's client may not add tips, as the end of
  // this test checks.
  for (const TipRow& r : tips)
    events_test::harness().query(
        "INSERT INTO app_public.tip_payments (id, store_id, order_id, tip_amount, gateway, status, paid_at, "
        "created_at) VALUES ($1, $2::uuid, $3, 2.5, 'stripe', $4, $5::timestamptz, $5::timestamptz)",
        {QString::fromLatin1(r.id), storeId, order, QString::fromLatin1(r.status), QString::fromLatin1(r.createdAt)});
  // A fixed offset of -18000 seconds keeps the bounds free of daylight saving changes.
  const auto [start, end] = qrTipDayBounds(kTipBackendDay, QTimeZone(-5 * 3600));
  const TipRows rows = awaitTask(backend->approvedTips(storeId, start, end));
  ASSERT_TRUE(rows.ok) << rows.error.toStdString();
  QStringList ids;
  for (const Json& r : rows.rows) ids << QString::fromStdString(r.value("id", ""));
  // The comparison covers order as well: oldest first.
  EXPECT_EQ(ids, (QStringList{"first", "last"}));

  // Signed in but no member of the store: the read succeeds with no rows rather than failing, so
  // an empty list is the only sign of missing access.
  Member stranger = signIn("tips-stranger");
  auto theirs = makeSupabaseTipBackend(*stranger.client);
  const TipRows none = awaitTask(theirs->approvedTips(storeId, start, end));
  EXPECT_TRUE(none.ok && none.rows.empty()) << none.rows.dump();
  const auto write = stranger.client->from("tip_payments")
                         .insert(Json{{"id", "forged"}, {"store_id", storeId.toStdString()}, {"order_id", "x"},
                                      {"status", "APPROVED"}});
  EXPECT_FALSE(awaitTask(write.execute()).ok());
  // The same insert from the store's own manager, so that the refusal cannot be put down to
  // membership.
  const auto ownWrite = manager->client->from("tip_payments")
                            .insert(Json{{"id", "forged"}, {"store_id", storeId.toStdString()}, {"order_id", "x"},
                                         {"status", "APPROVED"}});
  EXPECT_FALSE(awaitTask(ownWrite.execute()).ok()) << "only the backend writes tips";
}

}  // namespace
}  // namespace kestrio::tips
