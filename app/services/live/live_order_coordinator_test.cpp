/*
 * Drives a real coordinator, order session and events service over an in-memory backend, and
 * checks where an announced order ends up. Tests put rows into the fake backend, dispatch events
 * with announce() and poll with waitUntil, because the coordinator does its work in tasks that
 * announce() does not wait for. What happened is read from three places: the session's synced
 * orders, the calls recorded by the incoming handler, and the reads and procedures recorded by the
 * backend. The routing table is tested by itself, without the fixture.
 */
#include "app/services/live/live_order_coordinator.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/supabase_options.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/services/events/store_events_service.h"
#include "app/services/live/test/forwarding_order_backend.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

using supabase::testing::waitUntil;

TEST(OrderRoute, BySourceAndProcessed) {
  struct Case {
    Json order;
    OrderRoute route;
  };
  // Only a boolean true counts as processed: the string "true" on a scan order still routes to
  // incoming. A source that is missing or not a string is treated like the station's own order and
  // synced.
  const Case cases[] = {
      {Json{{"source", "pos"}}, OrderRoute::sync},
      {Json{{"source", "pos"}, {"processed", false}}, OrderRoute::sync},
      {Json::object(), OrderRoute::sync},
      {Json{{"source", 5}}, OrderRoute::sync},
      {Json{{"source", "onlineorder"}}, OrderRoute::incoming},
      {Json{{"source", "scanorder"}, {"processed", false}}, OrderRoute::incoming},
      {Json{{"source", "onlineorder"}, {"processed", true}}, OrderRoute::sync},
      {Json{{"source", "scanorder"}, {"processed", "true"}}, OrderRoute::incoming},
      {Json{{"source", "zelmora"}}, OrderRoute::incomingNotAuto},
      {Json{{"source", "thirdparty"}, {"processed", false}}, OrderRoute::incomingNotAuto},
      {Json{{"source", "thirdparty"}, {"processed", true}}, OrderRoute::sync},
  };
  for (const Case& c : cases) EXPECT_EQ(routeOf(c.order), c.route) << c.order.dump();
}

// order_tb by id, and a record of the procedures the order session calls.
class FakeBackend final : public OrderBackend {
 public:
  std::map<std::string, Json> orders;  // id -> data
  // Holds the bare order data; rpc wraps each entry as {"data": ...}, the row shape the session
  // expects.
  std::vector<Json> today;             // the rows of fetch_today_all_orders
  // One entry per read as table:columns:id, for example "order_tb:data:o1". It is written before
  // the failure flags are looked at, so failed reads count too.
  std::vector<std::string> reads;
  std::vector<std::string> procedures;
  // A refusal is an answer, so the coordinator does not try again; `unanswered` below gives the
  // unreachable outcome, which it does retry.
  bool failing = false;
  bool unanswered = false;

  QCoro::Task<OrderBackendResult> rpc(std::string function, Json) override {
    procedures.push_back(function);
    Json rows = Json::array();
    if (function == "fetch_today_all_orders")
      for (const Json& data : today) rows.push_back(Json{{"data", data}});
    co_return OrderBackendResult::success(OrderBackendOutcome::ok, std::move(rows));
  }
  QCoro::Task<OrderBackendResult> selectOne(std::string table, std::string columns, Json match, std::string) override {
    reads.push_back(table + ":" + columns + ":" + match.value("id", std::string()));
    if (failing) co_return OrderBackendResult::failure(OrderBackendOutcome::failed, "refused");
    if (unanswered) co_return OrderBackendResult::failure(OrderBackendOutcome::unreachable, "timed out");
    auto it = orders.find(match.value("id", std::string()));
    // An unknown id is a success with a null row, not a failure, which takes the coordinator's
    // path for an order that is not there.
    if (it == orders.end()) co_return OrderBackendResult::success(OrderBackendOutcome::ok, nullptr);
    co_return OrderBackendResult::success(OrderBackendOutcome::ok, Json{{"data", it->second}});
  }
};

struct IncomingCall {
  std::string orderId;
  std::optional<bool> isAutoStation;
};

// Writes into the fixture's vector, so the calls can still be read after the coordinator has
// destroyed its handler. It does not add the order to the session, which lets a test tell a
// hand-over from a sync.
class RecordingIncoming final : public IncomingOrderHandler {
 public:
  explicit RecordingIncoming(std::vector<IncomingCall>& calls) : calls_(calls) {}
  QCoro::Task<bool> handleIncoming(std::string orderId, Json, std::optional<bool> isAutoStation) override {
    calls_.push_back({std::move(orderId), isAutoStation});
    co_return true;
  }

 private:
  std::vector<IncomingCall>& calls_;
};

class LiveOrderCoordinatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    supabase::SupabaseOptions options;
    options.url = QStringLiteral("http://127.0.0.1:9");
    options.anonKey = QStringLiteral("anon");
    // Needed to construct the events service; the order reads in these tests go to the fake
    // backend instead.
    client = std::make_unique<supabase::SupabaseClient>(options);
    events = std::make_unique<StoreEventsService>(QStringLiteral("s1"), *client);
    auto box = LocalBox::openFile(dir.filePath("box.sqlite"), "box");
    OrderSession::Deps deps{backend,
                            [](const std::string&) { return Json(nullptr); },
                            [] { return std::string("b"); },
                            nullptr,
                            nullptr,
                            {},
                            {}};
    orders = std::make_unique<OrderSession>(box, "s1", std::move(deps));
  }
  void TearDown() override {
    // The coordinator holds a reference to the session, so it goes before the session is disposed
    // of.
    coordinator.reset();
    orders->dispose();
  }

  LiveOrderCoordinator& start(bool recordIncoming = true) {
    // Left empty when recordIncoming is false, which makes the coordinator fall back to its
    // sync-only handler.
    LiveOrderCoordinator::IncomingFactory factory;
    if (recordIncoming) {
      factory = [this](OrderSession&, const std::optional<QString>& station) {
        EXPECT_EQ(station, QStringLiteral("b"));
        return std::make_unique<RecordingIncoming>(incoming);
      };
    }
    // The coordinator owns its backend, while the fixture has to keep its own to inspect it; the
    // forwarding wrapper bridges the two.
    coordinator = std::make_unique<LiveOrderCoordinator>(QStringLiteral("s1"), *orders, *events,
                                                         std::make_unique<testing::ForwardingOrderBackend>(backend),
                                                         QStringLiteral("b"), std::move(factory));
    EXPECT_TRUE(awaitTask(coordinator->start()));
    return *coordinator;
  }

  // The default payload matters just for not being null, which makes the coordinator read the
  // order. The order is identified by entityId, so the "x" inside the payload plays no part.
  void announce(const std::string& id, StoreEventType type, Json payload = Json{{"id", "x"}}) {
    StoreEvent event;
    event.eventType = type;
    event.entityType = StoreEntityType::orderState;
    event.entityId = QString::fromStdString(id);
    event.payload = std::move(payload);
    event.createdAt = QDateTime::currentDateTimeUtc();
    events->dispatch(event);
  }
  bool synced(const std::string& id) const { return orders->getById(id) != nullptr; }
  void putSynced(const std::string& id) {
    const Json order{{"uuid", id}, {"version", 1}};
    // awaitTask is given a task with a result, hence the wrapper returning 0. The lambda and the
    // references it captures live until the whole statement ends, so the coroutine can use them
    // while it runs.
    awaitTask([&]() -> QCoro::Task<int> {
      co_await orders->addToSynced(id, order);
      co_return 0;
    }());
  }

  // Members are destroyed in reverse order: the directory and the backend are declared first and
  // so outlive the session and the coordinator that use them.
  QTemporaryDir dir;
  FakeBackend backend;
  std::unique_ptr<supabase::SupabaseClient> client;
  std::unique_ptr<StoreEventsService> events;
  std::unique_ptr<OrderSession> orders;
  std::unique_ptr<LiveOrderCoordinator> coordinator;
  std::vector<IncomingCall> incoming;
};

TEST_F(LiveOrderCoordinatorTest, AnnouncedOrdersAreReadBackIntoTheSyncedList) {
  start();
  // `processed` is false here, yet the order is synced directly, because its source is the
  // station's own.
  backend.orders["o1"] = Json{{"uuid", "o1"}, {"source", "pos"}, {"processed", false}, {"version", 2}};
  announce("o1", StoreEventType::insert);
  ASSERT_TRUE(waitUntil([&] { return synced("o1"); }));
  EXPECT_EQ(orders->getById("o1")->value("version", 0), 2);
  EXPECT_EQ(backend.reads, (std::vector<std::string>{"order_tb:data:o1"}));

  // An id order_tb does not hold, and a read that fails, change nothing.
  announce("gone", StoreEventType::update);
  backend.failing = true;
  backend.orders["o1"]["version"] = 3;
  announce("o1", StoreEventType::update);
  // Three reads in all: the first one of o1, the one of the unknown id, and the refused one.
  ASSERT_TRUE(waitUntil([&] { return backend.reads.size() == 3; }));
  EXPECT_FALSE(synced("gone"));
  EXPECT_EQ(orders->getById("o1")->value("version", 0), 2);
}

TEST_F(LiveOrderCoordinatorTest, AReadWithoutAnswerIsTriedAgainAFewTimes) {
  auto& live = start();
  // Short delays keep the test quick; two of them allow three reads per event.
  live.setRetryDelays({std::chrono::milliseconds(10), std::chrono::milliseconds(10)});
  // A guest's new order announced while order_tb does not answer: no later event comes.
  backend.orders["web"] = Json{{"uuid", "web"}, {"source", "onlineorder"}};
  backend.unanswered = true;
  announce("web", StoreEventType::insert);
  // The first read has to fail before the backend answers again, or the order would arrive without
  // a retry.
  ASSERT_TRUE(waitUntil([&] { return backend.reads.size() == 1; }));
  backend.unanswered = false;
  ASSERT_TRUE(waitUntil([&] { return incoming.size() == 1; }));
  EXPECT_EQ(incoming.at(0).orderId, "web");

  // Bounded: once the tries are spent the order waits for its next event.
  backend.unanswered = true;
  backend.reads.clear();
  announce("o1", StoreEventType::update);
  // One read for the event and one for each of the two delays.
  ASSERT_TRUE(waitUntil([&] { return backend.reads.size() == 3; }));
  // The 200 ms are far longer than a 10 ms delay, so a fourth read would show up within them.
  EXPECT_FALSE(waitUntil([&] { return backend.reads.size() > 3; }, 200));
}

TEST_F(LiveOrderCoordinatorTest, DeletesAndEventsWithoutPayloadRemoveWithoutReading) {
  start();
  for (StoreEventType type : {StoreEventType::remove, StoreEventType::insert, StoreEventType::update}) {
    putSynced("o1");
    ASSERT_TRUE(synced("o1"));
    // The backend still holds the order, in a newer version: if the event caused a read, the order
    // would come back and the read would be recorded.
    backend.orders["o1"] = Json{{"uuid", "o1"}, {"version", 9}};
    // A delete removes the order whatever payload it carries.
    announce("o1", type, type == StoreEventType::remove ? Json{{"id", "o1"}} : Json(nullptr));
    ASSERT_TRUE(waitUntil([&] { return !synced("o1"); })) << toText(type).toStdString();
  }
  EXPECT_TRUE(backend.reads.empty());
}

TEST_F(LiveOrderCoordinatorTest, UnprocessedGuestAndPlatformOrdersGoToTheIncomingHandler) {
  start();
  backend.orders["web"] = Json{{"uuid", "web"}, {"source", "onlineorder"}};
  backend.orders["web-done"] = Json{{"uuid", "web-done"}, {"source", "onlineorder"}, {"processed", true}};
  backend.orders["zel"] = Json{{"uuid", "zel"}, {"source", "zelmora"}, {"processed", false}};
  for (const char* id : {"web", "web-done", "zel"}) announce(id, StoreEventType::insert);
  // The processed order is awaited in the session and the other two in the handler, so the checks
  // below run after all three have arrived.
  ASSERT_TRUE(waitUntil([&] { return incoming.size() == 2 && synced("web-done"); }));
  EXPECT_EQ(incoming.at(0).orderId, "web");
  EXPECT_EQ(incoming.at(0).isAutoStation, std::nullopt);
  EXPECT_EQ(incoming.at(1).orderId, "zel");
  EXPECT_EQ(incoming.at(1).isAutoStation, std::optional<bool>(false));
  // The recording handler adds nothing to the session, so this shows that the coordinator did not
  // sync the order itself.
  EXPECT_FALSE(synced("web"));
}

TEST_F(LiveOrderCoordinatorTest, WithoutAnIncomingHandlerGuestOrdersAreSyncedUnprocessed) {
  start(false);
  backend.orders["web"] = Json{{"uuid", "web"}, {"source", "scanorder"}};
  announce("web", StoreEventType::insert);
  ASSERT_TRUE(waitUntil([&] { return synced("web"); }));
}

TEST_F(LiveOrderCoordinatorTest, StartingTwiceRegistersOnceAndStopUnregisters) {
  auto& live = start();
  // A second start returns true without building another watcher; with two watchers the event
  // below would be read twice.
  EXPECT_TRUE(awaitTask(live.start()));
  EXPECT_TRUE(live.active());
  backend.orders["o1"] = Json{{"uuid", "o1"}};
  announce("o1", StoreEventType::insert);
  ASSERT_TRUE(waitUntil([&] { return synced("o1"); }));
  EXPECT_EQ(backend.reads.size(), 1u);

  live.stop();
  EXPECT_FALSE(live.active());
  // Both triggers come after the stop: a live watcher would remove o1, and a live gap connection
  // would call fetch_today_all_orders.
  announce("o1", StoreEventType::remove);
  emit events->gapTooLarge();
  QCoreApplication::processEvents();
  EXPECT_TRUE(synced("o1"));
  EXPECT_TRUE(backend.procedures.empty());
}

// Guest orders placed while no station listened bring no event of their own.
TEST_F(LiveOrderCoordinatorTest, GuestOrdersNotTakenInAreHandedOverOnStartAndAfterAGap) {
  const std::string today = orders->currentBizDate();
  // The given fields overwrite the defaults, which is how the "yesterday" row gets its old date.
  const auto row = [&](const char* id, Json fields) {
    Json o{{"uuid", id}, {"y_m_d", today}, {"version", 1}};
    for (auto& [k, v] : fields.items()) o[k] = v;
    return o;
  };
  backend.today = {row("web", {{"source", "onlineorder"}}),
                   row("scan", {{"source", "scanorder"}, {"processed", false}}),
                   row("scan-done", {{"source", "scanorder"}, {"processed", true}}),
                   row("pos", {{"source", "pos"}}),
                   row("zel", {{"source", "zelmora"}}),
                   row("yesterday", {{"source", "onlineorder"}, {"y_m_d", "2001-01-01"}})};
  // Loaded before the start, because the hand-over works from the orders the session holds and
  // does not read them itself.
  ASSERT_TRUE(awaitTask(orders->load()).ok());
  start();
  const auto handed = [&] {
    std::vector<std::string> ids;
    for (const IncomingCall& c : incoming) {
      ids.push_back(c.orderId);
      EXPECT_EQ(c.isAutoStation, std::nullopt) << c.orderId << ": the handler decides";
    }
    return ids;
  };
  ASSERT_TRUE(waitUntil([&] { return incoming.size() == 2; }));
  EXPECT_FALSE(waitUntil([&] { return incoming.size() > 2; }, 200));
  // Of the six rows two remain: the processed, station and platform orders route elsewhere, and
  // the one with the old date is not among the session's orders of the day.
  EXPECT_EQ(handed(), (std::vector<std::string>{"web", "scan"}));
  EXPECT_TRUE(backend.reads.empty()) << "the session's copies, read on open";

  // An outage too long to back-fill: an order placed during it, and those still waiting.
  incoming.clear();
  backend.today.push_back(row("outage", {{"source", "onlineorder"}}));
  emit events->gapTooLarge();
  // The recording handler leaves the orders unprocessed, so "web" and "scan" are handed over again
  // together with the new one.
  ASSERT_TRUE(waitUntil([&] { return incoming.size() == 3; }));
  EXPECT_FALSE(waitUntil([&] { return incoming.size() > 3; }, 200));
  EXPECT_EQ(handed(), (std::vector<std::string>{"web", "scan", "outage"}));
}

TEST_F(LiveOrderCoordinatorTest, AGapTooLargeToBackfillRereadsTheOrders) {
  start();
  emit events->gapTooLarge();
  ASSERT_TRUE(waitUntil([&] { return !backend.procedures.empty(); }));
  // One gap leads to one reading of the day's list, and nothing else is called on the backend.
  EXPECT_EQ(backend.procedures, (std::vector<std::string>{"fetch_today_all_orders"}));
}

}  // namespace
}  // namespace kestrio
