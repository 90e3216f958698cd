// KitchenHub on the real gateway: the store map, orders delivered through the webhook,
// the proxy answering only members of the mapped store, and the intake taking an order
// in once and marking its row.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <stdexcept>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/services/delivery/kh_manager.h"
#include "app/services/delivery/kh_service.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/kitchen/auto_kitchen_service.h"
#include "app/services/kitchen/test/printers_fixture.h"
#include "app/services/live/incoming_order.h"
#include "app/services/live/online_order_handler.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"
#include "app/state/printers_settings_session.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::harness;
using events_test::Member;
using events_test::rows;
using events_test::signIn;

// Adds nothing to the shared backend fixture but a suite name for these tests.
class KhBackend : public events_test::BackendTest {};

// A client with the anonymous key and an empty session in memory, so what it sends is not sent as
// one of the signed-in members.
std::unique_ptr<supabase::SupabaseClient> khGuestClient() {
  supabase::SupabaseOptions options;
  options.url = harness().url();
  options.anonKey = harness().anonKey();
  options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
  return std::make_unique<supabase::SupabaseClient>(options);
}

// Reads the secret from the directory of the harness's own secret file. The result is empty while
// the file cannot be opened, which is why a test checks it before relying on it.
QByteArray khDeploymentSecret() {
  QFile file(QFileInfo(harness().secretFile()).absolutePath() + QStringLiteral("/kh_webhook_secret"));
  return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// KitchenHub posting one paid order; the HTTP status of the answer.
int khDeliver(const std::string& khStore, const std::string& orderId, const QByteArray& secret, bool paid = true,
              const char* status = "new") {
  auto guest = khGuestClient();
  // The amounts agree with each other: 14.50 for the one item plus 1.16 tax makes the total of
  // 15.66. The payload names only the KitchenHub store, so the backend has to find the matching
  // store itself.
  Json payload{{"store_id", khStore},
               {"order", {{"id", orderId}, {"paid", paid}, {"status", status}, {"asap", true}, {"daily_number", 3}}},
               {"provider", {{"id", "doordash"}, {"name", "DoorDash"}}},
               {"charges", {{"subtotal", "14.50"}, {"total", "15.66"}, {"tax", "1.16"}}},
               {"customer", {{"name", "Pat O'Brien"}}},
               {"items", Json::array({Json{{"id", "kh-item-1"}, {"name", "Beef Pho"}, {"price", "14.50"}}})}};
  supabase::HeaderList headers;
  supabase::addHeader(headers, "x-kh-webhook-secret", secret);
  const auto answer =
      QCoro::waitFor(guest->functions().invoke(QStringLiteral("kh-webhook"), payload, "POST", headers));
  // A refusal arrives as an error that still carries its HTTP status, so callers compare 401 and
  // 200 in the same way.
  return answer.ok() ? answer.value().status : answer.error().status;
}

// Reads with the rights of the client passed in, so the result also tells which rows that member
// may see.
Json khRows(supabase::SupabaseClient& client) {
  return rows(client.from("kh_orders").select("order_id,store_id,kestrio_store_id,status"));
}

// Records the orders handed over in place of a real order session. Both members are shared
// pointers because the test's factory creates the handlers: replaced with the test's own, they
// keep the results readable after a handler is gone.
class KhTestHandler final : public IncomingOrderHandler {
 public:
  std::shared_ptr<std::vector<Json>> handed = std::make_shared<std::vector<Json>>();
  std::shared_ptr<int> failuresLeft = std::make_shared<int>(0);
  QCoro::Task<bool> handleIncoming(std::string, Json order, std::optional<bool>) override {
    // Fails before recording, so a failed order leaves nothing in handed. With failuresLeft at 1,
    // the first call throws and the second records its order.
    if (*failuresLeft > 0) {
      --*failuresLeft;
      throw std::runtime_error("the order session went away");
    }
    handed->push_back(std::move(order));
    co_return true;
  }
};

std::string khRowStatus(supabase::SupabaseClient& client, const std::string& orderId) {
  for (const Json& row : khRows(client))
    if (row["order_id"] == orderId) return row["status"].get<std::string>();
  // Also the answer when the row exists but this client cannot see it.
  return "none";
}

TEST_F(KhBackend, WebhookOrdersReachOnlyTheMappedStoresMembers) {
  Member ann = signIn("kh-ann");
  Member bob = signIn("kh-bob");
  const QString annStore = createStore({&ann});
  const QString bobStore = createStore({&bob});
  QStringList errors;
  // upsertStoreMap() gives the caller no result, so its failures are observed through the log. The
  // sink refers to the local errors list and has to be removed before the test ends.
  setLogSink([&](LogLevel level, const QString&, const QString& message, const QString&) {
    if (level == LogLevel::error) errors << message;
  });

  QCoro::waitFor(KhService::upsertStoreMap(*ann.client, QStringLiteral("kh-s1"), QStringLiteral("S1"), annStore));
  EXPECT_TRUE(errors.isEmpty());
  // Bob owns the target store, but "kh-s1" already belongs to Ann's, so the existing mapping must
  // hold.
  QCoro::waitFor(KhService::upsertStoreMap(*bob.client, QStringLiteral("kh-s1"), std::nullopt, bobStore));
  EXPECT_EQ(errors, QStringList{"Error upserting kh_store_map"}) << "mapped to another organisation";
  errors.clear();
  // The reverse case: "kh-s2" is still free, but the target store is Ann's.
  QCoro::waitFor(KhService::upsertStoreMap(*bob.client, QStringLiteral("kh-s2"), std::nullopt, annStore));
  EXPECT_EQ(errors, QStringList{"Error upserting kh_store_map"}) << "not bob's store";
  errors.clear();

  // The webhook: the secret of this deployment, or nothing.
  EXPECT_EQ(khDeliver("kh-s1", "kh-order-0", "not-the-secret"), 401);
  const QByteArray secret = khDeploymentSecret();
  ASSERT_FALSE(secret.isEmpty()) << "made on the first delivery";
  EXPECT_EQ(khDeliver("kh-s1", "kh-order-1", secret), 200);
  EXPECT_EQ(khDeliver("kh-s1", "kh-order-1", secret), 200) << "a repeated delivery is one row";

  const Json annRows = khRows(*ann.client);
  ASSERT_EQ(annRows.size(), 1u) << annRows.dump();
  EXPECT_EQ(annRows[0]["order_id"], "kh-order-1");
  // The payload did not contain this id; it follows from the "kh-s1" entry Ann made above.
  EXPECT_EQ(annRows[0]["kestrio_store_id"], annStore.toStdString()) << "the store comes from the map";
  EXPECT_EQ(annRows[0]["status"], "received");
  EXPECT_TRUE(khRows(*bob.client).empty());
  // Asks the database directly for the event of the new row. One event for two deliveries shows
  // that the repeated one announced nothing.
  const Json events = harness().query(
      "SELECT filter_key, payload->>'status' AS status FROM app_public.store_events "
      "WHERE entity_type = 'kh_order' AND entity_id = 'kh-order-1'");
  ASSERT_EQ(events.size(), 1u) << events.dump();
  // The part after the colon is the station name given when the store was mapped.
  EXPECT_EQ(events[0]["filter_key"], annStore.toStdString() + ":S1");
  EXPECT_EQ(events[0]["status"], "received");

  // The proxy answers members of the mapped store only.
  KhService annService(QStringLiteral("kh-s1"), annStore, *ann.client);
  const Json store = QCoro::waitFor(annService.getStore());
  EXPECT_EQ(store["result"]["name"], "KitchenHub Demo Kitchen");
  const Json menu = QCoro::waitFor(annService.getMenu());
  EXPECT_TRUE(menu["result"].is_object());
  const Json accepted = QCoro::waitFor(annService.acceptOrder(QStringLiteral("kh-order-1"), 20));
  EXPECT_EQ(accepted["result"]["prep_time_minutes"], 20);
  // Caught inside a coroutine: waitFor does not come back from a task that throws.
  const auto refused = [](KhService& service) {
    // Stays in place when the call succeeds, so the search for the expected error text then fails
    // with a readable message.
    std::string what = "no failure";
    // Service and text are passed as reference parameters; both outlive the task because waitFor()
    // returns only once it has finished.
    QCoro::waitFor([](KhService& s, std::string& out) -> QCoro::Task<> {
      try {
        co_await s.getStore();
      } catch (const std::exception& e) {
        out = e.what();
      }
    }(service, what));
    return what;
  };
  // The mapping is right here, but Bob does not belong to Ann's store.
  KhService bobForAnn(QStringLiteral("kh-s1"), annStore, *bob.client);
  const std::string notMember = refused(bobForAnn);
  EXPECT_NE(notMember.find("not a member of this store"), std::string::npos) << notMember;
  // Now Bob belongs to the store he names, but "kh-s1" is mapped to another one, so the proxy
  // refuses for a different reason.
  KhService bobOwn(QStringLiteral("kh-s1"), bobStore, *bob.client);
  const std::string notMapped = refused(bobOwn);
  EXPECT_NE(notMapped.find("not mapped"), std::string::npos) << notMapped;

  // Marking: only the store's members move a row.
  KhService bobMarks(QStringLiteral("kh-s1"), bobStore, *bob.client);
  // The call returns normally although it may not move the row, so the effect is checked through
  // Ann's client.
  QCoro::waitFor(bobMarks.markOrderFetched(QStringLiteral("kh-order-1")));
  EXPECT_EQ(khRows(*ann.client)[0]["status"], "received");
  EXPECT_EQ(QCoro::waitFor(annService.fetchReceivedOrders({QStringLiteral("kh-s1")})).size(), 1u);
  // Bob asks for the same KitchenHub store as Ann did and gets an empty list rather than an error.
  EXPECT_EQ(QCoro::waitFor(bobMarks.fetchReceivedOrders({QStringLiteral("kh-s1")})).size(), 0u);
  // Needed because the sink still refers to the local errors list.
  setLogSink({});
}

TEST_F(KhBackend, TheIntakeTakesADeliveredOrderInOnceAndMarksItsRow) {
  Member ann = signIn("kh-intake-ann");
  const QString store = createStore({&ann});
  QCoro::waitFor(KhService::upsertStoreMap(*ann.client, QStringLiteral("kh-s9"), QStringLiteral("S1"), store));
  EXPECT_EQ(khDeliver("kh-s9", "kh-order-9", khDeploymentSecret()), 200);

  // The key is the KitchenHub store id mapped above, and "S1" is the only station whose manager
  // should take the order.
  std::optional<Json> settings = Json{{"api_key", "kh-s9"}, {"station", "S1"}, {"prep_time", "20"}};
  std::optional<QString> station = QStringLiteral("S1");
  // The readers refer to the local variables, so assigning to station below changes what a manager
  // reads next. The variables have to outlive both managers.
  DeliveryReaders readers{[&] { return settings; }, [&] { return station; }};
  auto handed = std::make_shared<std::vector<Json>>();
  KhIntakeDeps deps;
  deps.service = [&](const QString& key) { return std::make_unique<KhService>(key, store, *ann.client); };
  // Captures the shared list by value, so handlers made for either manager record into the same
  // one.
  deps.handler = [handed](const QString&) -> std::unique_ptr<IncomingOrderHandler> {
    auto handler = std::make_unique<KhTestHandler>();
    handler->handed = handed;
    return handler;
  };
  {
    // Another station of the store initialises and leaves the order to S1.
    station = QStringLiteral("S2");
    KhManager other(readers, nullptr, deps);
    other.start();
    ASSERT_TRUE(supabase::testing::waitUntil([&] { return other.isInitialised(); }, 10000));
    // Even a catch-up asked for directly leaves the row alone, since the settings name "S1" and
    // this station is "S2".
    QCoro::waitFor(other.catchUp());
    EXPECT_TRUE(handed->empty());
    EXPECT_EQ(khRows(*ann.client)[0]["status"], "received");
    station = QStringLiteral("S1");
  }
  {
    KhManager manager(readers, nullptr, deps);
    manager.start();
    ASSERT_TRUE(supabase::testing::waitUntil([&] { return manager.isInitialised(); }, 10000));
    // Nobody has called catchUp() on this manager: starting it was enough to take in the order
    // that was already waiting.
    ASSERT_EQ(handed->size(), 1u);
    EXPECT_EQ(handed->front()["kh_order_id"], "kh-order-9");
    EXPECT_EQ(handed->front()["data"]["customer"]["name"], "Pat O'Brien");
    // No transformInput is set in this test, and the item comes out with no kitchen assigned.
    EXPECT_EQ(handed->front()["data"]["details"][0]["kitchen"], Json::array());
    // The row is marked after the hand-over, so its status may lag behind the list checked above.
    ASSERT_TRUE(supabase::testing::waitUntil([&] { return khRows(*ann.client)[0]["status"] == "fetched"; }, 10000));
    QCoro::waitFor(manager.catchUp());
    EXPECT_EQ(handed->size(), 1u) << "a fetched row is not taken again";
  }
}

// What the intake makes of each row on the real tables: ignored orders are marked "fetched"
// without being taken in; a failed hand-over stays "received" for the next catch-up,
// which takes it in once.
TEST_F(KhBackend, RowsTheIntakeIgnoresOrFailsOn) {
  Member ann = signIn("kh-rows-ann");
  const QString store = createStore({&ann});
  QCoro::waitFor(KhService::upsertStoreMap(*ann.client, QStringLiteral("kh-s7"), QStringLiteral("S1"), store));
  // Refused on purpose: this delivery makes sure the secret file exists before it is read on the
  // next line.
  EXPECT_EQ(khDeliver("kh-s7", "kh-refused", "wrong"), 401);
  const QByteArray secret = khDeploymentSecret();
  struct Row {
    const char* id;
    bool paid;
    const char* status;
    const char* after;  // the row's status after the first catch-up
  };
  // The first two rows are ignored for what they contain. The third is an ordinary paid order that
  // stays "received" only because its handler fails.
  const Row table[] = {
      {"kh-unpaid", false, "new", "fetched"},
      {"kh-canceled", true, "canceled", "fetched"},
      {"kh-fails-once", true, "new", "received"},
  };
  for (const Row& row : table) ASSERT_EQ(khDeliver("kh-s7", row.id, secret, row.paid, row.status), 200) << row.id;

  std::optional<Json> settings = Json{{"api_key", "kh-s7"}, {"station", "S1"}};
  std::optional<QString> station = QStringLiteral("S1");
  DeliveryReaders readers{[&] { return settings; }, [&] { return station; }};
  auto handed = std::make_shared<std::vector<Json>>();
  // One failure shared by all handlers. Ignored orders do not reach a handler, so it is
  // "kh-fails-once" that uses it up.
  auto failuresLeft = std::make_shared<int>(1);
  KhIntakeDeps deps;
  deps.service = [&](const QString& key) { return std::make_unique<KhService>(key, store, *ann.client); };
  deps.handler = [handed, failuresLeft](const QString&) -> std::unique_ptr<IncomingOrderHandler> {
    auto handler = std::make_unique<KhTestHandler>();
    handler->handed = handed;
    handler->failuresLeft = failuresLeft;
    return handler;
  };
  KhManager manager(readers, nullptr, deps);
  manager.start();
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return manager.isInitialised(); }, 10000));
  // Read without further waiting: being initialised includes having gone through the waiting rows
  // once.
  for (const Row& row : table) EXPECT_EQ(khRowStatus(*ann.client, row.id), row.after) << row.id;
  EXPECT_TRUE(handed->empty());
  EXPECT_TRUE(manager.processedOrderIds().empty()) << "neither ignored nor failed orders count as taken in";

  // The failure is used up and the other two rows are already "fetched", so this pass has one
  // order to hand over and it succeeds.
  QCoro::waitFor(manager.catchUp());
  ASSERT_EQ(handed->size(), 1u);
  EXPECT_EQ(handed->front()["kh_order_id"], "kh-fails-once");
  EXPECT_EQ(khRowStatus(*ann.client, "kh-fails-once"), "fetched");
  QCoro::waitFor(manager.catchUp());
  EXPECT_EQ(handed->size(), 1u) << "taken in once";
}

// KitchenHub's accepts counted on their way to the real proxy.
class KhCountingService final : public KhApi {
 public:
  // Takes ownership of the real service but shares the counter, so the test can still read it
  // after the manager has dropped the service.
  KhCountingService(std::unique_ptr<KhApi> real, std::shared_ptr<int> accepts)
      : real_(std::move(real)), accepts_(std::move(accepts)) {}
  QCoro::Task<Json> getMenu() override { return real_->getMenu(); }
  QCoro::Task<Json> getStore() override { return real_->getStore(); }
  QCoro::Task<Json> acceptOrder(QString id, int prep) override {
    // Counted before the call goes out, so an accept that fails would count as well.
    ++*accepts_;
    return real_->acceptOrder(id, prep);
  }
  QCoro::Task<> markOrderFetched(QString id) override { return real_->markOrderFetched(id); }
  QCoro::Task<std::vector<Json>> fetchReceivedOrders(std::vector<QString> s) override {
    return real_->fetchReceivedOrders(std::move(s));
  }
  QCoro::Task<std::optional<Json>> fetchOrderById(QString id) override { return real_->fetchOrderById(id); }

 private:
  std::unique_ptr<KhApi> real_;
  std::shared_ptr<int> accepts_;
};

// The real hand-over: an order whose kitchen ticket the printer refused is not taken in;
// with the printer back the retry, with nobody calling a catch-up, prints it once, marks
// the row and accepts the order on KitchenHub once.
TEST_F(KhBackend, AnOrderTheKitchenPrinterRefusedStaysReceivedAndPrintsOnceWhenItIsBack) {
  using kestrio::testing::LoopbackPrinter;
  Member ann = signIn("kh-kitchen-ann");
  const QString store = createStore({&ann});
  QCoro::waitFor(KhService::upsertStoreMap(*ann.client, QStringLiteral("kh-s5"), QStringLiteral("S1"), store));
  ASSERT_EQ(khDeliver("kh-s5", "kh-order-5", khDeploymentSecret()), 200);

  // Declared before the box and the printer settings whose files lie in it, so the directory is
  // removed after they are gone.
  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box = LocalBox::openFile(dir.filePath("station.db"), "station");
  std::unique_ptr<OrderBackend> orderBackend = makeSupabaseOrderBackend(*ann.client);
  OrderSession orders(box, store.toStdString(),
                      OrderSession::Deps{*orderBackend, [](const std::string&) { return Json(nullptr); },
                                         [] { return std::string("S1"); }, nullptr, nullptr, {}, {}});
  (void)awaitTask(orders.load());
  // Nothing listens on this port yet, so the first tickets are refused. The same number is used
  // later to bring the printer up where the settings expect it.
  const quint16 port = LoopbackPrinter::closedPort();
  auto printers = kestrio::testing::loadedPrinters(
      dir.filePath("printers.db"),
      Json{{"kitchen", {{"printers", Json::array({Json{{"name", "Grill"}, {"enable", true},
                                                       {"printer", {{"type", "network"}, {"ip", "127.0.0.1"},
                                                                    {"port", port}}}}})}}}});
  KitchenWork work(KitchenWork::Deps{[&printers] { return static_cast<const PrintersSettingsSession*>(printers.get()); },
                                     [] { return KitchenStation{}; }, [] { return std::nullopt; },
                                     [] { return Json::object(); }, {}, {}});
  // The only sign that a ticket was really tried and refused, rather than not sent yet.
  QSignalSpy refused(&work, &KitchenWork::kitchenPrintFailed);

  std::optional<Json> settings = Json{{"api_key", "kh-s5"}, {"station", "S1"}};
  std::optional<QString> station = QStringLiteral("S1");
  DeliveryReaders readers{[&] { return settings; }, [&] { return station; }};
  auto accepts = std::make_shared<int>(0);
  KhIntakeDeps deps;
  deps.service = [&](const QString& key) -> std::unique_ptr<KhApi> {
    // A service may be created more than once; the shared counter adds up the accepts of all of
    // them.
    return std::make_unique<KhCountingService>(std::make_unique<KhService>(key, store, *ann.client), accepts);
  };
  // Retries come every 300 milliseconds, well within the waits below.
  deps.retryEvery = std::chrono::milliseconds(300);
  deps.handler = [&](const QString& at) -> std::unique_ptr<IncomingOrderHandler> {
    OnlineOrderHandler::Deps h{orders, at};
    // Connects the handler to the kitchen work, so that a refused ticket can make the hand-over
    // fail.
    h.kitchen = &work;
    return std::make_unique<OnlineOrderHandler>(std::move(h));
  };
  deps.transformInput = [&] {
    KhTransformInput in;
    in.order.storeId = store.toStdString();
    // Assigns the item id that khDeliver() sends to the printer named "Grill" in the settings
    // above; without it the ticket would have no printer to go to.
    in.kitchen = Json{{"Grill", {"kh-item-1"}}};
    return in;
  };
  {
    KhManager manager(readers, nullptr, deps);
    manager.start();
    ASSERT_TRUE(supabase::testing::waitUntil([&] { return manager.isInitialised(); }, 10000));
    // At least one, not exactly one: with retries running, further refusals may be counted before
    // this wait looks.
    ASSERT_TRUE(supabase::testing::waitUntil([&] { return refused.size() >= 1; }, 30000));
    EXPECT_EQ(khRowStatus(*ann.client, "kh-order-5"), "received") << "the kitchen has not got it";
    EXPECT_TRUE(manager.processedOrderIds().empty());

    // The order is neither taken in nor forgotten: it waits in the list that the retry works from.
    EXPECT_EQ(manager.heldForRetry(), std::vector<std::string>{"kh-order-5"});

    // Opens the port that was closed until now, so the next retry finds a listening printer.
    LoopbackPrinter grill(port);  // the printer is back; nobody calls a catch-up
    ASSERT_TRUE(grill.listening()) << grill.errorString().toStdString();
    ASSERT_TRUE(supabase::testing::waitUntil([&] { return khRowStatus(*ann.client, "kh-order-5") == "fetched"; }, 30000));
    // Waited for separately, because the printer's side may record the ticket later than the row
    // changes its status.
    ASSERT_TRUE(supabase::testing::waitUntil([&] { return !grill.prints().empty(); }, 5000));
    EXPECT_EQ(manager.processedOrderIds(), std::vector<std::string>{"kh-order-5"});
    EXPECT_TRUE(manager.heldForRetry().empty());
    QCoro::waitFor(manager.catchUp());
    (void)supabase::testing::waitUntil([&] { return grill.prints().size() > 1; }, 1000);
    // The wait before this line gives a second ticket time to appear. Running into its time limit
    // is the good outcome, so its result is ignored.
    EXPECT_EQ(grill.prints().size(), 1u) << "one ticket";
    EXPECT_TRUE(grill.prints()[0].contains("Beef Pho"));
    // The tries that the printer refused must not have accepted the order, and neither may the
    // extra catch-up.
    EXPECT_EQ(*accepts, 1) << "accepted on KitchenHub once";
  }
  // Called after the block has destroyed the manager, whose handlers hold a reference to this
  // session.
  orders.dispose();
}

}  // namespace
}  // namespace kestrio
