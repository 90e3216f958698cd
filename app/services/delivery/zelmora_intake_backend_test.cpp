// Zelmora orders end to end: the local Zelmora lists an order, the station's manager
// accepts it there and the incoming-order handler takes it into the backend, once.
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/delivery/stand_in/zelmora_stand_in.h"
#include "app/services/delivery/zelmora_manager.h"
#include "app/services/delivery/zelmora_service.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/kitchen/auto_kitchen_service.h"
#include "app/services/kitchen/test/printers_fixture.h"
#include "app/services/live/online_order_handler.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"
#include "app/state/printers_settings_session.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::harness;
using events_test::Member;
using events_test::signIn;
using supabase::testing::waitUntil;

// The amounts agree with each other (one line of 12.75, zero tax, total 12.75), and itemId "i1" is
// the key the printer test later uses to route the dish. The id is set apart from the literal, so
// each test can use its own and count its own rows.
Json zelmoraBackendOrder(const std::string& id) {
  Json order = Json::parse(R"({"payment_status":"APPROVED","restaurant_readable_id":7,"service_type":"Pickup",
    "name":"O'Brien","payment_type":"cash",
    "cartData":{"Cart":{"subTotal":12.75,"cart_total":12.75,
                        "cartItem":[{"itemId":"i1","name":"Pad Thai","price":12.75,"Total":12.75,"quantity":1}]},
                "Tax":{"totalTaxAmount":0}}})");
  order["order_id"] = id;
  return order;
}

// Answers -1 when the query gives no array, so a failed query can't pass for "no rows" where a
// test expects 0.
int zelmoraOrderRows(const std::string& id) {
  const Json rows = harness().query(QStringLiteral("SELECT id FROM app_public.order_tb WHERE id = $1"),
                                    {QString::fromStdString(id)});
  return rows.is_array() ? static_cast<int>(rows.size()) : -1;
}

// Fails the first hand-overs it is told to, then hands over for real.
class ZelmoraFlakyHandler final : public IncomingOrderHandler {
 public:
  // The count is held by reference to the fixture's field, so a failure spent in one handler stays
  // spent if the manager asks for another handler.
  ZelmoraFlakyHandler(std::unique_ptr<IncomingOrderHandler> real, int& failures) : real_(std::move(real)), failures_(failures) {}
  QCoro::Task<bool> handleIncoming(std::string orderId, Json order, std::optional<bool> isAutoStation) override {
    // The throw comes before the real handler is called, so a failed hand-over leaves nothing in
    // the order session or the backend.
    if (failures_ > 0) {
      --failures_;
      throw std::runtime_error("the backend went away");
    }
    co_return co_await real_->handleIncoming(std::move(orderId), std::move(order), isAutoStation);
  }

 private:
  std::unique_ptr<IncomingOrderHandler> real_;
  int& failures_;
};

class ZelmoraIntakeBackend : public events_test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    staff = std::make_unique<Member>(signIn("zelmora-intake-staff"));
    storeId = createStore({staff.get()});
    // This key must equal the api_key that the managers' settings readers return.
    standIn.addRestaurant(QStringLiteral("zk-intake-key-000001"), Json{{"restaurant_id", "r-1"}});
    box = LocalBox::openFile(dir.filePath("station.db"), "station");
    orderBackend = makeSupabaseOrderBackend(*staff->client);
    // The session works on *orderBackend without owning it; orderBackend is declared before orders
    // and is therefore destroyed after it.
    OrderSession::Deps deps{*orderBackend, [](const std::string&) { return Json(nullptr); },
                            [] { return std::string("front"); }, nullptr, nullptr, {}, {}};
    orders = std::make_unique<OrderSession>(box, storeId.toStdString(), std::move(deps));
    (void)awaitTask(orders->load());
    socket = std::make_unique<ZelmoraWebSocketSession>(standIn.feedBase());
    manager = std::make_unique<ZelmoraManager>(
        DeliveryReaders{[] { return std::optional<Json>(Json{{"api_key", "zk-intake-key-000001"}, {"station", ""}}); },
                        [] { return std::optional<QString>(QStringLiteral("front")); }},
        *socket, intakeDeps());
  }
  // The lambdas capture the fixture and read its fields when they are called, so a test can set
  // failures, routing or work after SetUp. The fixture must outlive any manager built from this.
  ZelmoraIntakeDeps intakeDeps() {
    ZelmoraIntakeDeps d;
    d.service = [this](const QString& key) {
      return std::make_unique<ZelmoraService>(key, ZelmoraEndpoints{standIn.apiBase(), standIn.gatewayBase(), {}, {}},
                                              network);
    };
    d.handler = [this](const QString& station) -> std::unique_ptr<IncomingOrderHandler> {
      OnlineOrderHandler::Deps h{*orders, station};
      // Null unless the test has built a KitchenWork. The pointer is borrowed, so work has to stay
      // alive as long as a handler may use it.
      h.kitchen = work.get();
      return std::make_unique<ZelmoraFlakyHandler>(std::make_unique<OnlineOrderHandler>(std::move(h)), failures);
    };
    d.transformInput = [this] {
      ZelmoraTransformInput in;
      in.order.storeId = storeId.toStdString();
      in.order.station = "front";
      in.routing = routing;
      return in;
    };
    d.box = box;
    return d;
  }
  // The manager goes first because its handlers borrow work and it was given the socket by
  // reference. The check on orders matters when SetUp stops at its first assertion: TearDown still
  // runs, with orders null.
  void TearDown() override {
    manager.reset();
    work.reset();
    socket.reset();
    if (orders) orders->dispose();
  }
  // False both for an order the session doesn't hold and for one held without the flag, so it can
  // be polled before the order has arrived.
  bool processed(const std::string& id) {
    const Json* held = orders->getById(id);
    return held && held->value("processed", false) == true;
  }

  QTemporaryDir dir;
  std::unique_ptr<Member> staff;
  QString storeId;
  ZelmoraStandIn standIn;
  QNetworkAccessManager network;
  std::shared_ptr<LocalBox> box;
  std::unique_ptr<OrderBackend> orderBackend;
  std::unique_ptr<OrderSession> orders;
  std::unique_ptr<ZelmoraWebSocketSession> socket;
  int failures = 0;
  // The kitchen the handler sends to; none: no kitchen send.
  Json routing = Json::object();
  // Read by work through a lambda at call time, and declared before work so that it is destroyed
  // later.
  std::shared_ptr<PrintersSettingsSession> printers;
  std::unique_ptr<KitchenWork> work;
  std::unique_ptr<ZelmoraManager> manager;
};

TEST_F(ZelmoraIntakeBackend, APendingOrderIsAcceptedAndTakenInOnce) {
  standIn.addPending(zelmoraBackendOrder("z-e2e-1"));
  manager->start();
  // The session's flag and the backend row are waited for separately, since the flag in the local
  // session alone doesn't prove that the row is there.
  ASSERT_TRUE(waitUntil([&] { return processed("z-e2e-1"); }, 15000));
  EXPECT_EQ(standIn.accepted(), QList<QByteArray>{"z-e2e-1"});
  EXPECT_TRUE(standIn.pending().empty());
  ASSERT_TRUE(waitUntil([&] { return zelmoraOrderRows("z-e2e-1") == 1; }, 15000));
  EXPECT_EQ((*orders->getById("z-e2e-1"))["data"]["customer"]["first_name"], "O'Brien");

  // Another fetch finds nothing new.
  QCoro::waitFor(manager->fetchOrders());
  EXPECT_EQ(standIn.accepted().size(), 1);
  EXPECT_EQ(zelmoraOrderRows("z-e2e-1"), 1);
  // The feed is open with the key.
  EXPECT_TRUE(waitUntil([&] { return socket->isConnected(); }, 5000));
}

TEST_F(ZelmoraIntakeBackend, AHandOverFailingAfterAcceptanceLandsAtTheNextFetch) {
  // The order is accepted first and handed over second, so this single failure hits an order that
  // Zelmora already counts as taken.
  failures = 1;
  standIn.addPending(zelmoraBackendOrder("z-e2e-2"));
  manager->start();
  ASSERT_TRUE(waitUntil([&] { return standIn.accepted().size() == 1; }, 15000));
  ASSERT_TRUE(waitUntil([&] { return manager->acceptedOrders().contains("z-e2e-2"); }, 5000));
  EXPECT_EQ(zelmoraOrderRows("z-e2e-2"), 0);
  EXPECT_TRUE(standIn.pending().empty()) << "Zelmora lists it no more";

  QCoro::waitFor(manager->fetchOrders());
  ASSERT_TRUE(waitUntil([&] { return processed("z-e2e-2"); }, 15000));
  ASSERT_TRUE(waitUntil([&] { return zelmoraOrderRows("z-e2e-2") == 1; }, 15000));
  EXPECT_FALSE(manager->acceptedOrders().contains("z-e2e-2"));
  EXPECT_EQ(standIn.accepted().size(), 1) << "accepted once";
  QCoro::waitFor(manager->fetchOrders());
  EXPECT_EQ(zelmoraOrderRows("z-e2e-2"), 1);
}

TEST_F(ZelmoraIntakeBackend, AnOrderTheKitchenPrinterRefusedStaysAcceptedAndPrintsOnceWhenItIsBack) {
  using kestrio::testing::LoopbackPrinter;
  // Nothing listens on this port yet, so printing fails; the printer that comes up later must use
  // the same number for the stored settings to reach it.
  const quint16 port = LoopbackPrinter::closedPort();
  printers = kestrio::testing::loadedPrinters(
      dir.filePath("printers.db"),
      Json{{"kitchen", {{"printers", Json::array({Json{{"name", "Grill"}, {"enable", true},
                                                       {"printer", {{"type", "network"}, {"ip", "127.0.0.1"},
                                                                    {"port", port}}}}})}}}});
  work = std::make_unique<KitchenWork>(KitchenWork::Deps{
      [this] { return static_cast<const PrintersSettingsSession*>(printers.get()); },
      [] { return KitchenStation{}; }, [] { return std::nullopt; }, [] { return Json::object(); }, {}, {}});
  // Sends item "i1" of the test order to the printer named "Grill"; both names must match the
  // order and the printer settings above.
  routing = Json{{"i1", "Grill"}};
  // Attached before the manager starts, so the first refusal can't be missed.
  QSignalSpy refused(work.get(), &KitchenWork::kitchenPrintFailed);
  ZelmoraIntakeDeps d = intakeDeps();
  // A short interval, so that the retry comes soon after the printer is back.
  d.retryEvery = std::chrono::milliseconds(300);
  // Replaces the manager from SetUp, which was never started, because retryEvery is part of the
  // deps handed over at construction.
  manager = std::make_unique<ZelmoraManager>(
      DeliveryReaders{[] { return std::optional<Json>(Json{{"api_key", "zk-intake-key-000001"}, {"station", ""}}); },
                      [] { return std::optional<QString>(QStringLiteral("front")); }},
      *socket, std::move(d));
  standIn.addPending(zelmoraBackendOrder("z-e2e-3"));
  manager->start();
  // At least one, not exactly one: the retry may have met the closed port several times already.
  ASSERT_TRUE(waitUntil([&] { return refused.size() >= 1; }, 30000));
  ASSERT_TRUE(waitUntil([&] { return standIn.accepted().size() == 1; }, 5000));
  EXPECT_TRUE(manager->acceptedOrders().contains("z-e2e-3")) << "kept for the next fetch";
  EXPECT_FALSE(processed("z-e2e-3"));

  // The printer is back; nobody fetches (no auto-fetch is set) and no feed message comes.
  LoopbackPrinter grill(port);
  ASSERT_TRUE(grill.listening()) << grill.errorString().toStdString();
  ASSERT_TRUE(waitUntil([&] { return processed("z-e2e-3"); }, 30000));
  EXPECT_FALSE(manager->isRetrying());
  EXPECT_FALSE(manager->acceptedOrders().contains("z-e2e-3"));
  // A fetch after the order is processed must not print it again; the ticket count below covers
  // both the retries and this fetch.
  QCoro::waitFor(manager->fetchOrders());
  ASSERT_TRUE(waitUntil([&] { return !grill.prints().empty(); }, 5000));
  EXPECT_EQ(grill.prints().size(), 1u) << "one ticket";
  EXPECT_TRUE(grill.prints()[0].contains("Pad Thai"));
  EXPECT_EQ(standIn.accepted().size(), 1) << "accepted once";
  EXPECT_TRUE(waitUntil([] { return zelmoraOrderRows("z-e2e-3") == 1; }, 15000));
}

}  // namespace
}  // namespace kestrio
