// Guest orders that reached the backend while the station did not listen, taken in when
// the station opens: the live-order coordinator over the online-order handler of the
// station that processes guest orders.
#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <chrono>

#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/supabase_options.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/services/events/store_events_service.h"
#include "app/services/kitchen/auto_kitchen_service.h"
#include "app/services/kitchen/test/counting_order_backend.h"
#include "app/services/live/live_order_coordinator.h"
#include "app/services/live/online_order_handler.h"
#include "app/services/live/test/forwarding_order_backend.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/test/fake_clock.h"

namespace kestrio {
namespace {

using supabase::testing::waitUntil;

// The same day as the guest order's `y_m_d`, so the session's clock counts that order as today's.
const QDateTime kNow(QDate(2026, 3, 4), QTime(12, 0));
const std::string kId = "33333333-3333-3333-3333-333333333333";

// One store's order rows: it numbers orders, takes every save, answers the day's list and
// order_tb by id. Its numbering can be held, to catch a handling half way.
class StoreRows final : public OrderBackend {
 public:
  std::map<std::string, Json> rows;  // id -> data, with its version
  // The last number given out; it goes up by one per answered request, so 1 at the end of a test
  // means the order was numbered once.
  int seq = 0;
  // Counted before the hold, so a test can see that a handling has reached the numbering while it
  // is still stuck there.
  int numberingAsked = 0;
  bool holdNumbering = false;
  int reads = 0;

  QCoro::Task<OrderBackendResult> rpc(std::string function, Json params) override {
    if (function == "next_daily_seq") {
      ++numberingAsked;
      while (holdNumbering) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
      co_return OrderBackendResult::success(OrderBackendOutcome::ok, Json(++seq));
    }
    if (function == "upsert_order_if_version") {
      Json data = params["p_row"]["data"];
      // A save without an expected version stores version 1, and one expecting 1 stores 2. The
      // expected version is not compared with the stored row, so no save is turned down for a
      // conflict.
      const int version = params["p_expected_version"].is_null() ? 1 : params["p_expected_version"].get<int>() + 1;
      // Written into the data as well as the reply, so that later reads by list or by id carry the
      // new version.
      data["version"] = version;
      rows[params["p_row"]["id"].get<std::string>()] = data;
      co_return OrderBackendResult::success(OrderBackendOutcome::ok,
                                            Json{{"ok", true}, {"row", {{"data", data}, {"version", version}}}});
    }
    Json list = Json::array();
    if (function == "fetch_today_all_orders")
      for (const auto& [id, data] : rows) list.push_back(Json{{"data", data}});
    co_return OrderBackendResult::success(OrderBackendOutcome::ok, std::move(list));
  }
  QCoro::Task<OrderBackendResult> selectOne(std::string, std::string, Json match, std::string) override {
    ++reads;
    auto it = rows.find(match.value("id", std::string()));
    if (it == rows.end()) co_return OrderBackendResult::success(OrderBackendOutcome::ok, nullptr);
    co_return OrderBackendResult::success(OrderBackendOutcome::ok, Json{{"data", it->second}});
  }
};

class LiveOrderIntakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    supabase::SupabaseOptions options;
    options.url = QStringLiteral("http://127.0.0.1:9");
    options.anonKey = QStringLiteral("anon");
    client = std::make_unique<supabase::SupabaseClient>(options);
    events = std::make_unique<StoreEventsService>(QStringLiteral("s1"), *client);
    // Built once per test and kept across close() and open(), so tickets sent in several openings
    // add up in one count.
    kitchen = std::make_unique<KitchenWork>(KitchenWork::Deps{[] { return nullptr; },
                                                              [] { return KitchenStation{}; },
                                                              [] { return std::nullopt; },
                                                              [] { return Json::object(); },
                                                              {},
                                                              {}});
    // Records each sendFinished signal; its size is the number of tickets the tests compare.
    tickets = std::make_unique<QSignalSpy>(kitchen.get(), &KitchenWork::sendFinished);
  }
  void TearDown() override { close(); }

  void close() {
    coordinator.reset();
    // The first open() calls close() before there is a session, hence the check. The coordinator
    // goes first because it refers to the session.
    if (orders) orders->dispose();
    orders.reset();
  }

  // The station opens: its order session reads the day's orders from its box and the
  // backend, then the coordinator starts. Station "front" processes guest orders.
  void open() {
    close();
    orders = kestrio::testing::stationOrderSession(QDir(dir.path()), backend, clock);
    // Has to finish before the coordinator starts, which hands over what the session holds at that
    // moment.
    ASSERT_TRUE(awaitTask(orders->load()).ok());
    auto factory = [this](OrderSession& session, const std::optional<QString>& station) {
      OnlineOrderHandler::Deps deps{session, station};
      // Names the same station the coordinator is given below, so the handler processes the guest
      // order here.
      deps.scanAndOrder = [] { return Json{{"data", {{"auto_station", "front"}}}}; };
      deps.tableName = [](const std::string& id) -> std::optional<std::string> {
        if (id == "t1") return "Patio 1";
        return std::nullopt;
      };
      // With this template active the handler tells the guest that the order is confirmed; the
      // call ends up in `notices`.
      deps.messagingTemplates = [] { return std::optional<Json>(Json{{"order_confirmed", {{"is_active", true}}}}); };
      deps.notices = NoticeStore{QStringLiteral("s1"), QStringLiteral("Demo"),
                                 [this](QString function, Json body) -> QCoro::Task<> {
                                   // Keeps the order status of the message, or the function's name
                                   // when the body has none, so an unexpected call would show in
                                   // the list too.
                                   notices.push_back(body.value("order_status", function.toStdString()));
                                   co_return;
                                 }};
      deps.kitchen = kitchen.get();
      deps.now = [] { return kNow; };
      return std::make_unique<OnlineOrderHandler>(std::move(deps));
    };
    coordinator = std::make_unique<LiveOrderCoordinator>(QStringLiteral("s1"), *orders, *events,
                                                         std::make_unique<testing::ForwardingOrderBackend>(backend),
                                                         QStringLiteral("front"), std::move(factory));
    ASSERT_TRUE(awaitTask(coordinator->start()));
  }

  // Taken in and its push answered.
  bool takenIn() const {
    // Asks for three things: the session's copy is processed, it has no unsaved change, and the
    // backend's row says processed as well. rows.at throws without the row, so a test stores the
    // order before it asks.
    const Json* o = orders->getById(kId);
    return o && o->value("processed", Json(false)) == Json(true) && !orders->isDirty(kId) &&
           backend.rows.at(kId).value("processed", Json(false)) == Json(true);
  }
  // Whatever else would still come of it.
  void settle() {
    // The condition stays false, so this runs for the full 200 ms and gives a surplus ticket,
    // notice or numbering time to appear before the counts are checked.
    waitUntil([] { return false; }, 200);
  }

  // Untouched by a station: unprocessed, `daily_seq` at -1 and its one line PENDING. Taking it in
  // changes all three, and `table_id` t1 resolves to "Patio 1".
  static Json guestOrder() {
    return Json{{"uuid", kId},
                {"id", kId},
                {"store_id", "00000000-0000-0000-0000-000000000001"},
                {"y_m_d", "2026-03-04"},
                {"source", "onlineorder"},
                {"kind", "pickup"},
                {"table_id", "t1"},
                {"processed", false},
                {"daily_seq", -1},
                {"version", 1},
                {"data",
                 {{"order", Json::object()},
                  {"details",
                   {Json{{"uuid", "l1"},
                         {"id", "l1"},
                         {"kind", "ITEM"},
                         {"name", "Pho"},
                         {"count", "1"},
                         {"unit_price", "9.00"},
                         {"status", "PENDING"}}}}}}};
  }
  void announce(const std::string& id) {
    StoreEvent event;
    event.eventType = StoreEventType::update;
    event.entityType = StoreEntityType::orderState;
    event.entityId = QString::fromStdString(id);
    // Not null, so the coordinator reads the row instead of removing the order.
    event.payload = Json{{"id", id}};
    event.createdAt = QDateTime::currentDateTimeUtc();
    events->dispatch(event);
  }

  QTemporaryDir dir;
  StoreRows backend;
  kestrio::testing::FakeClock clock{kNow};
  std::unique_ptr<supabase::SupabaseClient> client;
  std::unique_ptr<StoreEventsService> events;
  std::unique_ptr<KitchenWork> kitchen;
  std::unique_ptr<QSignalSpy> tickets;
  std::unique_ptr<OrderSession> orders;
  std::unique_ptr<LiveOrderCoordinator> coordinator;
  std::vector<std::string> notices;
};

TEST_F(LiveOrderIntakeTest, AnOrderPlacedWhileTheStationWasClosedIsTakenInOnOpen) {
  backend.rows[kId] = guestOrder();
  open();
  ASSERT_TRUE(waitUntil([&] { return takenIn(); }));
  settle();
  // A copy, so the checks below look at one state of the order.
  const Json stored = *orders->snapshot(kId);
  // Was -1 in the guest's row; the backend's first number replaced it.
  EXPECT_EQ(stored["daily_seq"], 1);
  EXPECT_EQ(stored["data"]["details"][0]["status"], "PLACED");
  EXPECT_EQ(stored["data"]["order"]["table"], "Patio 1");
  EXPECT_EQ(tickets->size(), 1);
  EXPECT_EQ(notices, std::vector<std::string>{"CONFIRMED"});
  EXPECT_EQ(backend.seq, 1);
}

// The guest's later steps store the order with `processed` false again, the station's
// marks kept: the station closed meanwhile finds it so on its next open.
TEST_F(LiveOrderIntakeTest, AnOrderStoredAgainUnprocessedIsNotTakenInTwice) {
  backend.rows[kId] = guestOrder();
  open();
  ASSERT_TRUE(waitUntil([&] { return takenIn(); }));
  settle();
  ASSERT_EQ(tickets->size(), 1);
  struct Step {
    const char* name;
    bool newRound;  // else a payment: nothing new to cook
    // The total since the test began, not the number for this step: the payment leaves it at 1 and
    // the new round raises it to 2.
    int tickets;
  } steps[] = {{"a payment", false, 1}, {"a later round", true, 2}};
  for (const Step& s : steps) {
    // The row is changed while no coordinator runs, so no event announces it and the next opening
    // has to find it.
    close();
    Json& row = backend.rows[kId];
    if (s.newRound)
      row["data"]["details"].push_back(Json{{"uuid", "l2"},
                                            {"id", "l2"},
                                            {"kind", "ITEM"},
                                            {"name", "Tea"},
                                            {"count", "1"},
                                            {"unit_price", "3.00"},
                                            {"status", "PENDING"}});
    // The lines already marked PLACED and the number stay in the row; they are what tells the
    // handler that this part of the order was taken in before.
    row["processed"] = false;
    // Makes the row newer than the copy the station had when it closed.
    row["version"] = row["version"].get<int>() + 1;
    open();
    // The row was set to unprocessed above, so this becomes true after the handler has dealt with
    // the order again.
    ASSERT_TRUE(waitUntil([&] { return takenIn(); })) << s.name;
    settle();
    EXPECT_EQ(tickets->size(), s.tickets) << s.name;
    EXPECT_EQ(notices, std::vector<std::string>{"CONFIRMED"}) << s.name << ": the guest was told once";
    EXPECT_EQ(backend.seq, 1) << s.name << ": numbered once";
    // Covers the added line too: "l2" starts as PENDING and has to be sent, while "l1" stays as it
    // was.
    for (const Json& line : (*orders->snapshot(kId))["data"]["details"])
      EXPECT_EQ(line["status"], "PLACED") << s.name << " " << line["uuid"];
  }
}

TEST_F(LiveOrderIntakeTest, AnEventDuringTheOpeningsHandlingDoesNotTakeTheOrderInTwice) {
  backend.rows[kId] = guestOrder();
  // Set before the opening, so that its handling stops at the numbering, with the order still
  // unprocessed in the backend.
  backend.holdNumbering = true;
  open();
  // The opening's handling is numbering the order when the guest's event comes.
  ASSERT_TRUE(waitUntil([&] { return backend.numberingAsked == 1; }));
  announce(kId);
  ASSERT_TRUE(waitUntil([&] { return backend.reads == 1; })) << "the event read the unprocessed row";
  // Gives the event's hand-over time to reach the handler while the first handling is still held.
  settle();
  backend.holdNumbering = false;
  ASSERT_TRUE(waitUntil([&] { return takenIn(); }));
  settle();
  // A second handling would have asked for another number; one request, one ticket and one notice
  // show that the event added nothing.
  EXPECT_EQ(backend.numberingAsked, 1);
  EXPECT_EQ(tickets->size(), 1);
  EXPECT_EQ(notices, std::vector<std::string>{"CONFIRMED"});
  EXPECT_EQ((*orders->snapshot(kId))["daily_seq"], 1);
}

}  // namespace
}  // namespace kestrio
