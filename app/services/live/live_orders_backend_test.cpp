// Live order sync between two stations over the real gateway.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <QElapsedTimer>

#include "app/apps/payments/services/payment_recorder.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/events/store_events_service.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/live/live_order_coordinator.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_task_owner.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::harness;
using events_test::Member;
using events_test::signIn;
using supabase::testing::waitUntil;

// One station with its own signed-in member, local store and live sync. The members are declared
// in the order they are built, so the coordinator, which is made from the session and the events
// service, is destroyed before them.
struct Station {
  Member member;
  std::string name;
  std::unique_ptr<OrderBackend> backend;
  std::unique_ptr<OrderSession> orders;
  std::unique_ptr<StoreEventsService> events;
  std::unique_ptr<LiveOrderCoordinator> live;

  Station(const char* who, std::string station) : member(signIn(who)), name(std::move(station)) {}

  // Must run before any other use of the station, since the pointers are null until then. The
  // order matters: the session loads its stored orders first, and the coordinator is started
  // before the events service begins, so it is in place when the first event arrives.
  void open(const QTemporaryDir& dir, const QString& storeId) {
    backend = makeSupabaseOrderBackend(*member.client);
    // The station's name picks the file, such as a.sqlite and b.sqlite in the shared directory.
    // Two stations with one name would open the same box, and an order could then show up without
    // crossing the gateway.
    auto box = LocalBox::openFile(dir.filePath(QString::fromStdString(name) + ".sqlite"), QString::fromStdString(name));
    OrderSession::Deps deps{
        *backend, [](const std::string&) { return Json(nullptr); }, [n = name] { return n; }, nullptr, nullptr, {}, {}};
    orders = std::make_unique<OrderSession>(box, storeId.toStdString(), std::move(deps));
    (void)awaitTask(orders->load());
    events = std::make_unique<StoreEventsService>(storeId, *member.client);
    live =
        std::make_unique<LiveOrderCoordinator>(storeId, *orders, *events, *member.client, QString::fromStdString(name));
    EXPECT_TRUE(awaitTask(live->start()));
    QCoro::waitFor(events->start());
  }
  // Stops the coordinator before disposing of the events service and the session it was built
  // from. The checks cover a station that was never opened.
  ~Station() {
    if (live) live->stop();
    if (events) events->dispose();
    if (orders) orders->dispose();
  }
  // An order that has not arrived counts as version 0, so a wait for version 1 or 2 simply keeps
  // polling instead of dereferencing null.
  int versionOf(const std::string& id) const {
    const Json* order = orders->getById(id);
    return order ? order->value("version", 0) : 0;
  }
};

class LiveOrdersBackend : public events_test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    ASSERT_TRUE(dir.isValid());
  }
  QTemporaryDir dir;
};

TEST_F(LiveOrdersBackend, AnOrderSavedByOneStationReachesTheOthersSyncedList) {
  Station a("live-a", "a"), b("live-b", "b");
  const QString storeId = createStore({&a.member, &b.member});
  a.open(dir, storeId);
  b.open(dir, storeId);
  // Station b is the receiver, so its connection is the one waited for; the save below then
  // happens while b is already listening.
  ASSERT_TRUE(waitUntil([&] { return events_test::connected(*b.events); }, 15000));

  const std::string id = awaitTask(a.orders->createOrder(storeId.toStdString(), {}, "dinein"))["uuid"];
  const Json line{{"id", "L1"},           {"kind", "ITEM"}, {"status", "PENDING"}, {"name", "Tea"},
                  {"unit_price", "4.00"}, {"count", "1"},   {"tax", "0.00"},       {"subs", Json::array()}};
  auto addLine = [&line](Json& t) { t["data"]["details"].push_back(line); };
  auto setTable = [](Json& t) { t["table_id"] = "T7"; };
  // The lambda object lives until awaitTask returns, so its reference captures stay valid while
  // the coroutine is suspended.
  awaitTask([&]() -> QCoro::Task<int> {
    co_await a.orders->editOrder(id, addLine);
    co_return 0;
  }());
  ASSERT_EQ(awaitTask(a.orders->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  // The first save is version 1 and the edit below makes it 2, so each wait ends on its own save
  // and not on an earlier one.
  ASSERT_TRUE(waitUntil([&] { return b.versionOf(id) == 1; }, 15000));
  EXPECT_EQ(b.orders->getById(id)->at("data")["details"][0]["name"], "Tea");

  // A later save brings the newer version.
  awaitTask([&]() -> QCoro::Task<int> {
    co_await a.orders->editOrder(id, setTable);
    co_return 0;
  }());
  ASSERT_EQ(awaitTask(a.orders->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  ASSERT_TRUE(waitUntil([&] { return b.versionOf(id) == 2; }, 15000));
  EXPECT_EQ(b.orders->getById(id)->at("table_id"), "T7");

  // The row deleted at the backend leaves the station's list.
  harness().query("DELETE FROM app_public.order_tb WHERE id = $1", {QString::fromStdString(id)});
  // The row was removed by plain SQL, with no session taking part, so station b can learn of it
  // only from the backend.
  ASSERT_TRUE(waitUntil([&] { return b.orders->getById(id) == nullptr; }, 15000));
}

// A payment void recorded at one station is pushed at once, as the payment was: the
// other station sees the order open with its money due within a second, without the
// first leaving its page.
TEST_F(LiveOrdersBackend, APaymentVoidReachesTheOtherStationWithinASecond) {
  Station a("void-a", "a"), b("void-b", "b");
  const QString storeId = createStore({&a.member, &b.member});
  a.open(dir, storeId);
  b.open(dir, storeId);
  ASSERT_TRUE(waitUntil([&] { return events_test::connected(*b.events); }, 15000));

  const std::string id = awaitTask(a.orders->createOrder(storeId.toStdString(), {}, "togo"))["uuid"];
  const Json line{{"id", "L1"},           {"kind", "ITEM"}, {"status", "PLACED"}, {"name", "Tea"},
                  {"unit_price", "4.00"}, {"count", "1"},   {"tax", "0.00"},      {"subs", Json::array()}};
  const Json cash{{"id", "pay-1"}, {"type", "DEBIT"}, {"status", "APPROVED"}, {"action", "SALE"},
                  {"method", "CASH"}, {"amount", "4.00"}, {"tip", "0.00"},     {"cd", "0.00"}};
  // One tea at 4.00 with no tax, paid by 4.00 in cash, leaves nothing due; once that payment is
  // void, the whole 4.00 is due again.
  auto paid = [&](Json& t) {
    t["data"]["details"].push_back(line);
    t["data"]["pay"] = Json::array({cash});
    t["status"] = "CLOSED";
    t["open"] = false;
  };
  awaitTask([&]() -> QCoro::Task<int> {
    co_await a.orders->editOrder(id, paid);
    co_return 0;
  }());
  ASSERT_EQ(awaitTask(a.orders->upsertOrderRemote(id)).outcome(), SaveOutcome::synced);
  ASSERT_TRUE(waitUntil([&] { return b.orders->getById(id) && b.orders->getById(id)->value("status", "") == "CLOSED"; },
                        15000));

  StoreTaskOwner tasks;
  PaymentRecorder recorder(PaymentRecorder::Deps{*a.orders, tasks, {}});
  QElapsedTimer clock;
  // Started just before the void is recorded, so the measured time covers the local edit, the push
  // and the delivery to station b.
  clock.start();
  const RecordedPayment voided = awaitTask(PaymentRecorder::outcome(
      recorder.markPayment({id, -1, "pay-1", Json{{"action", "VOID"}, {"voided", true}}, std::nullopt})));
  ASSERT_TRUE(voided.recorded);
  // Both the status and the money due must match, since a reopened order with a stale balance
  // would still be wrong. A missing status or balance reads as empty text and does not match.
  auto openWithMoneyDue = [](const Json* order) {
    return order && order->value("status", "") == "OPEN" && order->at("data").at("order").value("remaining", "") == "4.00";
  };
  // The wait allows 5 seconds although the limit is 1, so a slow delivery fails on the next check
  // with its measured time instead of as a bare timeout.
  ASSERT_TRUE(waitUntil([&] { return openWithMoneyDue(b.orders->getById(id)); }, 5000))
      << "the other station still holds a paid order: " << (b.orders->getById(id) ? b.orders->getById(id)->dump() : "");
  EXPECT_LT(clock.elapsed(), 1000) << "the void reached the other station only after " << clock.elapsed() << " ms";
  // Reads the table itself, so the reopened status is confirmed at the backend as well as in
  // station b's list.
  const Json row = harness().query("SELECT status FROM app_public.order_tb WHERE id = $1", {QString::fromStdString(id)});
  EXPECT_EQ(row[0]["status"], "OPEN");
}

}  // namespace
}  // namespace kestrio
