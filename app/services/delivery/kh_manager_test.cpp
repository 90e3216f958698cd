// What only the KitchenHub manager does; what it shares with the Zelmora
// manager is tested over both in delivery_manager_test.cpp.
#include "app/services/delivery/kh_manager.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/platform/local_box.h"
#include "app/services/delivery/test/manager_fixture.h"
#include "app/services/live/incoming_order.h"

namespace kestrio {
namespace {

using delivery_test::DeliveryManagerTest;
using delivery_test::KhSide;

StoreEvent khOrderEvent() {
  StoreEvent e;
  e.eventType = StoreEventType::insert;
  e.entityType = StoreEntityType::khOrder;
  e.entityId = QStringLiteral("kh-1");
  e.createdAt = QDateTime::currentDateTimeUtc();
  return e;
}

// A store channel that is not the events service (a stand-in).
class OtherEvents final : public StoreEventsPart {
 public:
  QCoro::Task<> start() override { co_return; }
  void dispose() override {}
};

TEST(KhManager, ProcessedOrderIdsAreReadFromTheBox) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char* name;
    std::optional<Json> stored;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a list", Json::array({"o1", "o2"}), {"o1", "o2"}},
      {"an empty list", Json::array(), {}},
      {"a list with a null", Json::array({"o1", nullptr}), {"o1"}},
      {"a text", Json("o1"), {}},
      {"a map", Json{{"o1", true}}, {}},
      {"nothing stored", std::nullopt, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    auto box = LocalBox::openFile(dir.filePath(QStringLiteral("store%1.db").arg(++n)), QStringLiteral("store_s1"));
    ASSERT_TRUE(box && box->isOpen());
    if (c.stored) {
      ASSERT_TRUE(box->putSync("kh_processed_order_ids", *c.stored).ok());
    }
    KhManager manager({}, box);
    EXPECT_EQ(manager.processedOrderIds(), c.expected) << c.name;
  }
  EXPECT_TRUE(KhManager({}, nullptr).processedOrderIds().empty());
}

class KhManagerTest : public DeliveryManagerTest<KhSide> {
 protected:
  void logged(const QString& tag, const QString& message) override {
    if (tag == QLatin1String("StoreEvents") && message.contains(QLatin1String("Handlers for")))
      handlerCounts << message;
  }

  StoreEventsService& events = rig.events;
  QStringList handlerCounts;
};

TEST_F(KhManagerTest, AddsTheNamedStationsFilterKeyAndRemovesItOnDispose) {
  events.addFilterKey(QStringLiteral("s1:bar"));  // another session of this station
  in = {Json{{"station", "bar"}}, QStringLiteral("bar")};
  manager.setEventsService(&events);
  EXPECT_EQ(events.filterList(), (QStringList{"s1", "s1:bar"}));
  EXPECT_TRUE(lines.contains(QStringLiteral("KH: Added filter key s1:bar")));

  manager.dispose();
  EXPECT_EQ(events.filterList(), (QStringList{"s1", "s1:bar"})) << "the other session's use is kept";
  events.removeFilterKey(QStringLiteral("s1:bar"));
  EXPECT_EQ(events.filterList(), (QStringList{"s1"}));
}

TEST_F(KhManagerTest, NoStationNamedAddsNoFilterKey) {
  in = {Json{{"station", ""}}, QStringLiteral("bar")};
  manager.setEventsService(&events);
  EXPECT_EQ(events.filterList(), (QStringList{"s1"}));
  EXPECT_FALSE(lines.join('\n').contains(QLatin1String("Added filter key")));
  events.dispatch(khOrderEvent());
  EXPECT_EQ(handlerCounts, (QStringList{"  Handlers for StoreEntityType.khOrder: 1"}));
}

TEST_F(KhManagerTest, DisposeUnregistersTheHandlerAndStopsListening) {
  in = {Json{{"station", "bar"}}, QStringLiteral("bar")};
  manager.setEventsService(&events);
  manager.start();
  ASSERT_TRUE(manager.intake().running);
  const int before = notified;

  manager.dispose();
  EXPECT_FALSE(manager.intake().running);
  handlerCounts.clear();
  events.dispatch(khOrderEvent());  // the service notifies its listeners
  EXPECT_EQ(handlerCounts, (QStringList{"  Handlers for StoreEntityType.khOrder: 0"}));
  EXPECT_EQ(events.filterList(), (QStringList{"s1"}));
  EXPECT_EQ(notified, before);
  manager.setEventsService(&events);
  EXPECT_EQ(events.filterList(), (QStringList{"s1"})) << "a disposed manager attaches nothing";
}

TEST_F(KhManagerTest, IsConnectedWhileTheAttachedEventsServiceIsStarted) {
  EXPECT_FALSE(manager.isConnected()) << "no service";
  OtherEvents standIn;
  manager.setEventsService(&standIn);
  EXPECT_FALSE(manager.isConnected()) << "not the events service";

  in = {Json{{"station", "bar"}}, QStringLiteral("bar")};
  manager.setEventsService(&events);
  EXPECT_FALSE(manager.isConnected()) << "not started";
  const int before = notified;
  events.start();  // completes at once; the channel is never joined
  EXPECT_TRUE(manager.isConnected());
  EXPECT_GT(notified, before);

  manager.setEventsService(&standIn);
  EXPECT_FALSE(manager.isConnected()) << "the part given in its place counts";
  EXPECT_EQ(events.filterList(), (QStringList{"s1"})) << "the old service is left as found";
}

// KitchenHub as the intake sees it: the kh_orders rows and the proxy's accept.
class FakeKhApi final : public KhApi {
 public:
  std::map<std::string, Json> rows;  // by order_id
  std::vector<std::pair<std::string, int>> accepts;
  bool refuseAccept = false;
  int catchUps = 0;
  delivery_test::Gate* acceptGate = nullptr;  // when set, an accept answers once it opens

  QCoro::Task<Json> getMenu() override { co_return Json::object(); }
  QCoro::Task<Json> getStore() override { co_return Json::object(); }
  QCoro::Task<Json> acceptOrder(QString id, int prep) override {
    accepts.emplace_back(id.toStdString(), prep);
    if (acceptGate) co_await acceptGate->wait();
    if (refuseAccept) throw std::runtime_error("kh-api-proxy error: closed");
    co_return Json{{"result", "ok"}};
  }
  QCoro::Task<> markOrderFetched(QString id) override {
    auto it = rows.find(id.toStdString());
    if (it != rows.end()) it->second["status"] = "fetched";
    co_return;
  }
  QCoro::Task<std::vector<Json>> fetchReceivedOrders(std::vector<QString> stores) override {
    ++catchUps;
    std::vector<Json> out;
    for (const auto& [id, row] : rows)
      if (row["status"] == "received" && stores.size() == 1 && row["store_id"] == stores[0].toStdString())
        out.push_back(row);
    co_return out;
  }
  QCoro::Task<std::optional<Json>> fetchOrderById(QString id) override {
    auto it = rows.find(id.toStdString());
    if (it == rows.end()) co_return std::nullopt;
    Json copy = it->second;  // co_return moves from what it is given
    co_return copy;
  }

  void add(const std::string& id, bool paid = true, const std::string& status = "new") {
    Json payload{{"order", {{"id", id}, {"paid", paid}, {"status", status}, {"asap", true}, {"daily_number", 4}}},
                 {"provider", {{"id", "ubereats"}, {"name", "Uber Eats"}}},
                 {"charges", {{"subtotal", "10.00"}, {"total", "10.80"}}},
                 {"items", Json::array({Json{{"id", "i1"}, {"name", "Pho"}, {"price", "10.00"}}})}};
    rows[id] = Json{{"order_id", id}, {"store_id", "KH-STORE"}, {"status", "received"}, {"raw_payload", payload}};
  }
  std::string status(const std::string& id) { return rows[id]["status"].get<std::string>(); }
};

class FakeHandler final : public IncomingOrderHandler {
 public:
  struct Handed {
    std::string id;
    Json order;
    std::optional<bool> autoStation;
  };
  std::shared_ptr<std::vector<Handed>> handed = std::make_shared<std::vector<Handed>>();
  std::shared_ptr<int> failuresLeft = std::make_shared<int>(0);
  std::shared_ptr<int> refusalsLeft = std::make_shared<int>(0);  // stored, but the kitchen has it not
  // When set, a hand-over waits for it.
  std::shared_ptr<delivery_test::Gate*> gate = std::make_shared<delivery_test::Gate*>(nullptr);
  std::shared_ptr<int> calls = std::make_shared<int>(0);
  QCoro::Task<bool> handleIncoming(std::string id, Json order, std::optional<bool> autoStation) override {
    ++*calls;
    if (delivery_test::Gate* wait = *gate) co_await wait->wait();
    if (*failuresLeft > 0) {
      --*failuresLeft;
      throw std::runtime_error("kitchen printer offline");
    }
    if (*refusalsLeft > 0) {
      --*refusalsLeft;
      co_return false;
    }
    handed->push_back({std::move(id), std::move(order), autoStation});
    co_return true;
  }
};

StoreEvent khReceivedEvent(const char* id, const char* status = "received") {
  StoreEvent e = khOrderEvent();
  e.entityId = QString::fromLatin1(id);
  e.payload = Json{{"status", status}};
  return e;
}

class KhIntake : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    box = LocalBox::openFile(dir.filePath("store.db"), QStringLiteral("store_s1"));
    setLogSink([this](LogLevel, const QString& tag, const QString& message, const QString& detail) {
      if (tag == QLatin1String("KhManager")) lines << (detail.isEmpty() ? message : message + ": " + detail);
    });
  }
  void TearDown() override {
    manager.reset();
    setLogSink({});
  }
  KhIntakeDeps deps() {
    KhIntakeDeps d;
    d.service = [this](const QString& key) -> std::unique_ptr<KhApi> {
      keys << key;
      return std::make_unique<Forward>(api);
    };
    d.handler = [this](const QString& station) -> std::unique_ptr<IncomingOrderHandler> {
      handlerStations << station;
      auto h = std::make_unique<FakeHandler>();
      h->handed = handed;
      h->failuresLeft = failuresLeft;
      h->refusalsLeft = refusalsLeft;
      h->gate = handOverGate;
      h->calls = handOvers;
      return h;
    };
    if (noHandler) d.handler = nullptr;
    d.retryEvery = retryEvery;
    return d;
  }
  KhManager& open(Json settings, QString station) {
    in = {std::move(settings), std::move(station)};
    manager = std::make_unique<KhManager>(delivery_test::readersOf(in), box, deps());
    manager->setEventsService(&events);
    manager->start();
    return *manager;
  }
  int linesWith(const QString& text) const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); }));
  }

  // The manager owns its service; the test keeps the data.
  class Forward final : public KhApi {
   public:
    explicit Forward(FakeKhApi& api) : api_(api) {}
    QCoro::Task<Json> getMenu() override { return api_.getMenu(); }
    QCoro::Task<Json> getStore() override { return api_.getStore(); }
    QCoro::Task<Json> acceptOrder(QString id, int prep) override { return api_.acceptOrder(id, prep); }
    QCoro::Task<> markOrderFetched(QString id) override { return api_.markOrderFetched(id); }
    QCoro::Task<std::vector<Json>> fetchReceivedOrders(std::vector<QString> s) override {
      return api_.fetchReceivedOrders(std::move(s));
    }
    QCoro::Task<std::optional<Json>> fetchOrderById(QString id) override { return api_.fetchOrderById(id); }

   private:
    FakeKhApi& api_;
  };

  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box;
  std::unique_ptr<supabase::SupabaseClient> client = delivery_test::offlineClient();
  StoreEventsService events{QStringLiteral("s1"), *client};
  delivery_test::Inputs in;
  FakeKhApi api;
  std::shared_ptr<std::vector<FakeHandler::Handed>> handed = std::make_shared<std::vector<FakeHandler::Handed>>();
  std::shared_ptr<int> failuresLeft = std::make_shared<int>(0);
  std::shared_ptr<int> refusalsLeft = std::make_shared<int>(0);
  std::shared_ptr<delivery_test::Gate*> handOverGate = std::make_shared<delivery_test::Gate*>(nullptr);
  std::shared_ptr<int> handOvers = std::make_shared<int>(0);
  std::chrono::milliseconds retryEvery{std::chrono::seconds(30)};
  bool noHandler = false;
  QStringList keys;
  QStringList handlerStations;
  QStringList lines;
  std::unique_ptr<KhManager> manager;
};

TEST(KhProxy, BodyKeysInOrderAndTheReplysFailures) {
  const Json body = khProxyBody("acceptOrder", "s1", Json{{"order_id", "o1"}, {"is_demo", true}});
  EXPECT_EQ(body.dump(), R"({"action":"acceptOrder","is_demo":true,"kestrio_store_id":"s1","order_id":"o1"})")
      << "a parameter replaces an earlier key in its place";
  struct Case {
    std::optional<Json> data;
    const char* failure;  // none: the object comes back
  };
  const Case cases[] = {
      {std::nullopt, "No data from kh-api-proxy (getMenu)"},
      {Json(), "No data from kh-api-proxy (getMenu)"},
      {Json{{"error", "x"}}, "kh-api-proxy error: x"},
      {Json{{"error", 5}}, "kh-api-proxy error: 5"},
      {Json::array({1}), "Unexpected response type: list"},
      {Json("ok"), "Unexpected response type: text"},
      {Json{{"result", Json::array()}}, nullptr},
  };
  for (const Case& c : cases) {
    try {
      const Json reply = khProxyReply("getMenu", c.data);
      EXPECT_EQ(c.failure, nullptr) << "no failure for " << (c.data ? c.data->dump() : "none");
      EXPECT_EQ(reply, *c.data);
    } catch (const std::exception& e) {
      ASSERT_NE(c.failure, nullptr) << e.what();
      EXPECT_STREQ(e.what(), c.failure);
    }
  }
}

TEST_F(KhIntake, OnlyTheNamedStationTakesOrders) {
  api.add("kh-1");
  open(Json{{"api_key", " KH-STORE "}, {"station", "S1"}}, "S2");
  EXPECT_TRUE(manager->isInitialised()) << "every station initialises";
  EXPECT_EQ(keys, QStringList{"KH-STORE"});
  EXPECT_EQ(handlerStations, QStringList{"S2"});
  EXPECT_EQ(api.catchUps, 0);
  events.dispatch(khReceivedEvent("kh-1"));
  EXPECT_TRUE(handed->empty());
  EXPECT_EQ(events.filterList(), (QStringList{"s1", "s1:S1"}));

  open(Json{{"api_key", "KH-STORE"}, {"station", ""}}, "S1");
  EXPECT_EQ(events.filterList(), (QStringList{"s1"})) << "no station named, no key";
  EXPECT_EQ(api.catchUps, 0);
  EXPECT_TRUE(handed->empty());

  open(Json{{"api_key", "KH-STORE"}, {"station", "S1"}}, "S1");
  EXPECT_EQ(api.catchUps, 1);
  ASSERT_EQ(handed->size(), 1u);
  const FakeHandler::Handed& order = handed->front();
  EXPECT_EQ(order.autoStation, std::optional<bool>(true));
  EXPECT_EQ(order.order["kh_order_id"], "kh-1");
  EXPECT_EQ(order.order["cashier"], "S1");
  EXPECT_EQ(order.id, order.order["uuid"].get<std::string>());
  EXPECT_EQ(api.accepts, (std::vector<std::pair<std::string, int>>{{"kh-1", 15}}));
  EXPECT_EQ(api.status("kh-1"), "fetched");
  EXPECT_EQ(manager->processedOrderIds(), (std::vector<std::string>{"kh-1"}));
}

TEST_F(KhIntake, EventsAndPayloadsThatAreIgnored) {
  open(Json{{"api_key", "KH-STORE"}, {"station", "S1"}}, "S1");
  api.add("kh-2");
  events.dispatch(khReceivedEvent("kh-2", "fetched"));
  EXPECT_EQ(linesWith("KH: Ignoring kh_order event with status: fetched"), 1);
  EXPECT_TRUE(handed->empty());

  api.add("unpaid", false);
  events.dispatch(khReceivedEvent("unpaid"));
  EXPECT_EQ(linesWith("KH: Order is not paid, ignoring: unpaid"), 1);
  EXPECT_EQ(api.status("unpaid"), "fetched") << "an ignored row leaves the catch-up";
  api.add("gone", true, "canceled");
  events.dispatch(khReceivedEvent("gone"));
  EXPECT_EQ(linesWith("KH: Order canceled, ignoring: gone"), 1);
  EXPECT_EQ(api.status("gone"), "fetched");
  EXPECT_TRUE(manager->processedOrderIds().empty());
  EXPECT_TRUE(handed->empty());
  EXPECT_TRUE(api.accepts.empty());

  events.dispatch(khReceivedEvent("nowhere"));
  EXPECT_EQ(linesWith("KH: Could not fetch kh_order: nowhere"), 1);
}

TEST_F(KhIntake, AnOrderDeliveredTwiceIsTakenInOnce) {
  open(Json{{"api_key", "KH-STORE"}, {"station", "S1"}, {"prep_time", "20"}}, "S1");
  api.add("kh-3");
  events.dispatch(khReceivedEvent("kh-3"));
  ASSERT_EQ(handed->size(), 1u);
  api.rows["kh-3"]["status"] = "received";  // the catch-up read it before the mark
  QCoro::waitFor(manager->catchUp());
  events.dispatch(khReceivedEvent("kh-3"));
  EXPECT_EQ(handed->size(), 1u);
  EXPECT_EQ(linesWith("KH: Duplicate kh_order detected: kh-3"), 1);
  EXPECT_EQ(api.status("kh-3"), "fetched");
  EXPECT_EQ(api.accepts, (std::vector<std::pair<std::string, int>>{{"kh-3", 20}}));
}

TEST_F(KhIntake, PreparationMinutesSent) {
  struct Case {
    Json prep;
    int sent;
  };
  int n = 0;
  for (const Case& c : {Case{"20", 20}, Case{"abc", 15}, Case{Json(), 15}, Case{30, 30}, Case{"", 15}}) {
    const std::string id = "p" + std::to_string(++n);
    api.add(id);
    Json settings{{"api_key", "KH-STORE"}, {"station", "S1"}};
    if (!c.prep.is_null()) settings["prep_time"] = c.prep;
    api.accepts.clear();
    open(settings, "S1");
    EXPECT_EQ(api.accepts, (std::vector<std::pair<std::string, int>>{{id, c.sent}})) << c.prep.dump();
  }
}

TEST_F(KhIntake, ProcessedIdsSurviveARestart) {
  api.add("kh-4");
  open(Json{{"api_key", "KH-STORE"}, {"station", "S1"}}, "S1");
  ASSERT_EQ(handed->size(), 1u);
  manager.reset();
  api.rows["kh-4"]["status"] = "received";
  open(Json{{"api_key", "KH-STORE"}, {"station", "S1"}}, "S1");
  EXPECT_EQ(manager->processedOrderIds(), (std::vector<std::string>{"kh-4"}));
  EXPECT_EQ(handed->size(), 1u) << "not taken in again after the restart";
  EXPECT_EQ(api.status("kh-4"), "fetched");
}

TEST_F(KhIntake, AFailedHandOverStaysReceivedForTheNextCatchUp) {
  *failuresLeft = 1;
  api.add("kh-5");
  open(Json{{"api_key", "KH-STORE"}, {"station", "S1"}}, "S1");
  EXPECT_TRUE(handed->empty());
  EXPECT_EQ(api.status("kh-5"), "received");
  EXPECT_TRUE(manager->processedOrderIds().empty());
  EXPECT_EQ(linesWith("KH: Error handing over order kh-5: kitchen printer offline"), 1);

  QCoro::waitFor(manager->catchUp());
  ASSERT_EQ(handed->size(), 1u);
  EXPECT_EQ(api.status("kh-5"), "fetched");
  QCoro::waitFor(manager->catchUp());
  EXPECT_EQ(handed->size(), 1u) << "taken in once";
}

TEST_F(KhIntake, AnOrderTheKitchenHasNotGotStaysReceivedAndIsAcceptedOnce) {
  *refusalsLeft = 2;
  api.add("kh-7");
  open(Json{{"api_key", "KH-STORE"}, {"station", "S1"}}, "S1");
  EXPECT_TRUE(handed->empty());
  EXPECT_EQ(api.status("kh-7"), "received");
  EXPECT_TRUE(manager->processedOrderIds().empty()) << "the processed mark is cleared";
  QCoro::waitFor(manager->catchUp());
  EXPECT_EQ(api.status("kh-7"), "received");
  // A restart in between: the accept on KitchenHub is remembered in the box.
  manager.reset();
  open(Json{{"api_key", "KH-STORE"}, {"station", "S1"}}, "S1");
  ASSERT_EQ(handed->size(), 1u);
  EXPECT_EQ(api.status("kh-7"), "fetched");
  EXPECT_EQ(api.accepts.size(), 1u) << "a retried row is not accepted again";
  QCoro::waitFor(manager->catchUp());
  EXPECT_EQ(handed->size(), 1u);
}

TEST_F(KhIntake, WithoutAHandlerTheRowStaysReceived) {
  noHandler = true;
  api.add("kh-8");
  open(Json{{"api_key", "KH-STORE"}, {"station", "S1"}}, "S1");
  EXPECT_EQ(api.status("kh-8"), "received");
  EXPECT_TRUE(manager->processedOrderIds().empty());
  EXPECT_TRUE(api.accepts.empty()) << "not accepted where it cannot be taken in";
  noHandler = false;
  manager.reset();
  open(Json{{"api_key", "KH-STORE"}, {"station", "S1"}}, "S1");
  EXPECT_EQ(handed->size(), 1u);
  EXPECT_EQ(api.status("kh-8"), "fetched");
}

TEST_F(KhIntake, ARefusedAcceptStillHandsTheOrderOver) {
  api.refuseAccept = true;
  api.add("kh-6");
  open(Json{{"api_key", "KH-STORE"}, {"station", "S1"}}, "S1");
  EXPECT_EQ(handed->size(), 1u);
  EXPECT_EQ(linesWith("KH: Error accepting order on KitchenHub: kh-api-proxy error: closed"), 1);
  EXPECT_EQ(api.status("kh-6"), "fetched");
  // Kept as not accepted there, with KitchenHub's reason, for the store's page to show.
  ASSERT_EQ(manager->notAcceptedOnKh().size(), 1u);
  EXPECT_EQ(manager->notAcceptedOnKh()[0].reason, "kh-api-proxy error: closed");
  EXPECT_FALSE(manager->notAcceptedOnKh()[0].orderId.empty());
  const std::string orderId = manager->notAcceptedOnKh()[0].orderId;
  // A restart still knows the provider waits for that accept.
  manager.reset();
  open(Json{{"api_key", "KH-STORE"}, {"station", "S1"}}, "S1");
  EXPECT_EQ(handed->size(), 1u);
  ASSERT_EQ(manager->notAcceptedOnKh().size(), 1u);
  EXPECT_EQ(manager->notAcceptedOnKh()[0].khOrderId, "kh-6");
  EXPECT_EQ(manager->notAcceptedOnKh()[0].orderId, orderId);
  EXPECT_EQ(manager->notAcceptedOnKh()[0].reason, "kh-api-proxy error: closed");
}

TEST_F(KhIntake, KhOrderEventsReachTheIntakeOnlyWhileItRuns) {
  in = {Json{{"api_key", "KH-STORE"}, {"station", "bar"}}, QStringLiteral("bar")};
  manager = std::make_unique<KhManager>(delivery_test::readersOf(in), box, deps());
  manager->setEventsService(&events);
  api.add("kh-7");
  events.dispatch(khReceivedEvent("kh-7"));
  EXPECT_TRUE(handed->empty()) << "ignored before start";

  api.add("kh-8");
  manager->start();
  ASSERT_EQ(handed->size(), 2u) << "the catch-up takes both";
  api.add("kh-9");
  events.dispatch(khReceivedEvent("kh-9"));
  EXPECT_EQ(handed->size(), 3u);

  in.station = QStringLiteral("other");
  manager->checkNow();
  api.add("kh-10");
  events.dispatch(khReceivedEvent("kh-10"));
  EXPECT_EQ(handed->size(), 3u) << "ignored once another station is named";
  EXPECT_EQ(api.status("kh-10"), "received");
}

TEST_F(KhIntake, MissingKeyOrStationCleansUpAndStopThenStartChecksAfresh) {
  open(Json{{"api_key", "KH-STORE"}, {"station", "S1"}}, "S1");
  ASSERT_TRUE(manager->isInitialised());
  in.settings = Json{{"api_key", "  "}, {"station", "S1"}};
  manager->checkNow();
  EXPECT_FALSE(manager->isInitialised());
  EXPECT_EQ(linesWith("KH: API key missing, cleaning up"), 1);
  in.settings = Json{{"api_key", "KH-STORE"}, {"station", "S1"}};
  manager->checkNow();
  EXPECT_TRUE(manager->isInitialised());
  const int before = api.catchUps;
  manager->checkNow();
  EXPECT_EQ(api.catchUps, before) << "an unchanged check does nothing";
  in.station.reset();
  manager->checkNow();
  EXPECT_EQ(linesWith("KH: Settings or station missing, cleaning up"), 1);
  in.station = QStringLiteral("S1");
  manager->stop();
  manager->start();
  EXPECT_TRUE(manager->isInitialised());
  EXPECT_EQ(api.catchUps, before + 1);
}

// The manager goes (the store closes) while KitchenHub has not answered the accept: the
// late answer touches nothing of it, and the order was not counted as taken in, so the
// next start hands it over, without a second accept.
TEST_F(KhIntake, AManagerDisposedDuringADelayedAcceptLeavesTheOrderForTheNextStart) {
  delivery_test::Gate gate;
  api.acceptGate = &gate;
  api.add("kh-20");
  open(Json{{"api_key", "KH-STORE"}, {"station", "S1"}}, "S1");
  ASSERT_EQ(api.accepts.size(), 1u);
  ASSERT_EQ(gate.waiting(), 1u);
  manager->dispose();
  manager.reset();
  gate.open();  // KitchenHub answers after the store has gone
  QTest::qWait(50);
  EXPECT_TRUE(handed->empty());
  EXPECT_EQ(api.status("kh-20"), "received");
  EXPECT_EQ(box->get(KhManager::kProcessedKey).value_or(Json::array()), Json::array()) << "not taken in";
  EXPECT_EQ(box->get(KhManager::kAcceptedKey).value_or(Json::array()), Json::array({"kh-20"}))
      << "the accept is remembered";

  api.acceptGate = nullptr;
  open(Json{{"api_key", "KH-STORE"}, {"station", "S1"}}, "S1");
  ASSERT_EQ(handed->size(), 1u);
  EXPECT_EQ(api.accepts.size(), 1u) << "accepted once";
  EXPECT_EQ(api.status("kh-20"), "fetched");
  EXPECT_EQ(manager->processedOrderIds(), std::vector<std::string>{"kh-20"});
}

// A second arrival of a row (its event again, a catch-up) while its first hand-over runs
// leaves it to the first: if that one fails, the row is still "received" and held.
TEST_F(KhIntake, TheSameRowTwiceDuringAHandOverIsLeftToTheFirst) {
  retryEvery = std::chrono::milliseconds(50);
  open(Json{{"api_key", "KH-STORE"}, {"station", "S1"}}, "S1");
  delivery_test::Gate gate;
  *handOverGate = &gate;
  *refusalsLeft = 1;  // the first hand-over does not reach the kitchen
  api.add("kh-21");
  events.dispatch(khReceivedEvent("kh-21"));
  ASSERT_EQ(*handOvers, 1);
  events.dispatch(khReceivedEvent("kh-21"));
  QCoro::waitFor(manager->catchUp());
  EXPECT_EQ(*handOvers, 1) << "the second arrivals wait for the first";
  EXPECT_EQ(api.status("kh-21"), "received") << "not marked while the hand-over runs";
  EXPECT_TRUE(manager->processedOrderIds().empty());
  EXPECT_EQ(linesWith("KH: Order is being handed over: kh-21"), 2);

  *handOverGate = nullptr;
  gate.open();  // the first hand-over is refused
  ASSERT_TRUE(QTest::qWaitFor([&] { return handed->size() == 1; }, 5000)) << "the retry hands it over";
  ASSERT_TRUE(QTest::qWaitFor([&] { return api.status("kh-21") == "fetched"; }, 5000));
  EXPECT_EQ(api.accepts.size(), 1u) << "accepted once";
  EXPECT_TRUE(manager->heldForRetry().empty());
  EXPECT_EQ(manager->processedOrderIds(), std::vector<std::string>{"kh-21"});
}

// The kitchen refuses (the handler stores the order but cannot print it), then takes it:
// nobody calls a catch-up, the retry hands it over once.
TEST_F(KhIntake, AnOrderNotHandedOverIsRetriedWithoutACatchUp) {
  struct Case {
    const char* name;
    int failures;
    int refusals;
  } cases[] = {{"the kitchen has not got it", 0, 2}, {"the hand-over fails", 2, 0}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    retryEvery = std::chrono::milliseconds(50);
    handed->clear();
    api.accepts.clear();
    *failuresLeft = c.failures;
    *refusalsLeft = c.refusals;
    const std::string id = "kh-3" + std::to_string(++n);
    api.add(id);
    open(Json{{"api_key", "KH-STORE"}, {"station", "S1"}}, "S1");
    EXPECT_TRUE(handed->empty());
    EXPECT_EQ(manager->heldForRetry(), std::vector<std::string>{id});
    const int catchUps = api.catchUps;
    ASSERT_TRUE(QTest::qWaitFor([&] { return handed->size() == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return api.status(id) == "fetched"; }, 5000));
    EXPECT_EQ(api.catchUps, catchUps) << "no catch-up was needed";
    EXPECT_EQ(api.accepts.size(), 1u) << "accepted once";
    EXPECT_TRUE(manager->heldForRetry().empty()) << "nothing held: the retry stops";
    QTest::qWait(150);
    EXPECT_EQ(handed->size(), 1u) << "taken in once";
  }
}

}  // namespace
}  // namespace kestrio
