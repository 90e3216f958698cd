// The Zelmora intake: when the manager runs, what it fetches, accepts and hands over,
// and what the feed's messages do.
#include <gtest/gtest.h>

#include <limits>

#include <QCoro/QCoroSignal>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "app/platform/local_box.h"
#include "app/services/delivery/test/manager_fixture.h"
#include "app/services/delivery/zelmora_manager.h"
#include "app/services/live/incoming_order.h"

namespace kestrio {
namespace {

using delivery_test::FeedSession;
using delivery_test::Inputs;
using delivery_test::readersOf;

// What the platform and the handler saw, shared with the fakes the manager owns.
struct ZelmoraIntakeSeen {
  std::vector<Json> pending;  // what listOrders answers
  bool refuseList = false;
  std::vector<std::vector<std::string>> exclusions;  // one per listOrders
  std::vector<std::string> keys;                     // one per client made
  std::vector<std::string> accepted;
  int handOverFailures = 0;  // the next hand-overs that fail
  int handOverRefusals = 0;  // the next hand-overs that store the order but do not get it to the kitchen
  // Not owned: it points to a timer local to the test, which has to live until the accept has been
  // answered.
  QTimer* acceptGate = nullptr;  // when set, an accept answers once it fires
  delivery_test::Gate* handOverGate = nullptr;  // when set, a hand-over waits for it
  // Counts each hand-over begun, including those that wait, fail or are refused; handedOver gets
  // only those that succeed.
  int handOverCalls = 0;
  std::vector<std::string> handedOver;
  std::vector<Json> handedOrders;
  // The ids the manager passed to removeFromSynced, in order.
  std::vector<std::string> unsynced;
};

class ZelmoraIntakeApi final : public ZelmoraApi {
 public:
  explicit ZelmoraIntakeApi(ZelmoraIntakeSeen& seen) : seen_(seen) {}
  QCoro::Task<std::vector<Json>> listOrders(QDateTime start, QDateTime end,
                                            std::vector<std::string> exclusion) override {
    // The window asked for must begin at midnight and last exactly 86400 seconds.
    EXPECT_EQ(start.time(), QTime(0, 0));
    EXPECT_EQ(start.secsTo(end), 24 * 60 * 60);
    // Recorded before the refusal below, so the number of exclusions counts failed fetches too.
    seen_.exclusions.push_back(exclusion);
    if (seen_.refuseList) throw std::runtime_error("Failed to list orders: 500 - down");
    // The exclusion is not applied to the answer. A test can thus list an order again that was
    // already taken and see that the manager itself drops it.
    co_return seen_.pending;
  }
  QCoro::Task<> acceptOrder(std::string orderId) override {
    // Recorded before the wait, so a test can tell that the accept is under way while its answer
    // is still held back.
    seen_.accepted.push_back(orderId);
    // Nothing of this object is read after the wait, because the manager that asked may be gone by
    // the time the timer fires. Without a gate the coroutine ends without suspending.
    if (seen_.acceptGate) co_await qCoro(seen_.acceptGate, &QTimer::timeout);
  }

 private:
  ZelmoraIntakeSeen& seen_;
};

class ZelmoraIntakeHandler final : public IncomingOrderHandler {
 public:
  explicit ZelmoraIntakeHandler(ZelmoraIntakeSeen& seen) : seen_(seen) {}
  QCoro::Task<bool> handleIncoming(std::string orderId, Json order, std::optional<bool> isAutoStation) override {
    EXPECT_EQ(isAutoStation, std::optional<bool>(true));
    ++seen_.handOverCalls;
    // The gate is read once on entry. A test may clear the field while a hand-over waits, and only
    // later ones are then let straight through.
    if (delivery_test::Gate* gate = seen_.handOverGate) co_await gate->wait();
    // An exception stands for a hand-over that broke, and false below for one that was stored but
    // didn't reach the kitchen. If both counts are set, the failures are used up first.
    if (seen_.handOverFailures > 0) {
      --seen_.handOverFailures;
      throw std::runtime_error("backend unreachable");
    }
    if (seen_.handOverRefusals > 0) {
      --seen_.handOverRefusals;
      co_return false;
    }
    seen_.handedOver.push_back(orderId);
    seen_.handedOrders.push_back(order);
    co_return true;
  }

 private:
  ZelmoraIntakeSeen& seen_;
};

// The status in the literal is only a placeholder and is always overwritten. One item at 10 with
// no tax makes 10 the total that pricing should arrive at.
Json zelmoraIntakeOrder(const std::string& id, const char* status = "APPROVED") {
  Json order = Json::parse(R"({"payment_status":"", "name":"Ann",
    "cartData":{"Cart":{"subTotal":10,"cart_total":10,
                        "cartItem":[{"itemId":1,"name":"Soup","price":10,"Total":10,"quantity":1}]},
                "Tax":{"totalTaxAmount":0}}})");
  order["order_id"] = id;
  order["payment_status"] = status;
  return order;
}

// An empty station lets the fixture's station "1" take the orders.
Json zelmoraIntakeSettings(const char* station = "") {
  return {{"api_key", "key-1"}, {"station", station}, {"auto_fetch", "0"}};
}

class ZelmoraIntake : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keeps only the manager's own log, as "message | detail", or the message alone when there is
    // no detail. Warnings go to one list and every other level to the other, so a test can also
    // check at which level something was logged.
    setLogSink([this](LogLevel level, const QString& tag, const QString& message, const QString& detail) {
      if (tag != QLatin1String("ZelmoraManager")) return;
      (level == LogLevel::warn ? warnings : lines) << message + (detail.isEmpty() ? QString() : " | " + detail);
    });
  }
  // The sink captures the fixture and must go before it does. The two lists are declared after the
  // manager and so are destroyed before it; a line logged from its destructor would otherwise be
  // written to a dead list.
  void TearDown() override { setLogSink({}); }

  // Each call makes new deps around the same box and the same record, so a second manager built in
  // a test finds the orders the first one kept.
  ZelmoraIntakeDeps deps() {
    ZelmoraIntakeDeps d;
    d.service = [this](const QString& key) {
      seen.keys.push_back(key.toStdString());
      return std::make_unique<ZelmoraIntakeApi>(seen);
    };
    d.handler = [this](const QString&) { return std::make_unique<ZelmoraIntakeHandler>(seen); };
    d.removeFromSynced = [this](const std::string& id) { seen.unsynced.push_back(id); };
    d.transformInput = [] {
      ZelmoraTransformInput in;
      in.order.storeId = "store-1";
      in.order.station = "1";
      return in;
    };
    d.box = box;
    return d;
  }
  void online(const Json& order) { socket.deliver({ZelmoraMessageKind::onlineOrder, order}); }

  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box =
      LocalBox::openFile(dir.filePath(QStringLiteral("zelmora_intake.db")), QStringLiteral("store_s1"));
  ZelmoraIntakeSeen seen;
  // The manager reads its settings through this object, so a test changes a field here and then
  // calls checkNow.
  Inputs in{zelmoraIntakeSettings(), QStringLiteral("1")};
  FeedSession socket;
  // Must stay below in, socket, seen and box: members are initialised in the order of declaration,
  // and deps() copies box while the manager is being built.
  ZelmoraManager manager{readersOf(in), socket, deps()};
  QStringList lines;
  QStringList warnings;
};

TEST_F(ZelmoraIntake, WhichStationTakesOrders) {
  struct Row {
    std::optional<std::string> named;
    const char* station;
    bool takes;
  };
  // A missing or empty station name lets station "1" take orders; a name must otherwise match, so
  // "2" shuts station "1" out.
  const Row rows[] = {{"", "1", true}, {std::nullopt, "1", true}, {"1", "1", true}, {"2", "1", false}};
  for (const Row& r : rows) {
    Json settings = zelmoraIntakeSettings();
    // The default settings carry an empty station, so the key is removed first; otherwise the
    // nullopt row would only repeat the empty one.
    settings.erase("station");
    if (r.named) settings["station"] = *r.named;
    in = {settings, QString::fromLatin1(r.station)};
    EXPECT_EQ(manager.isAutoStation(), r.takes) << r.named.value_or("<none>");
  }
}

TEST_F(ZelmoraIntake, StartFetchesAcceptsAndHandsOverOnce) {
  // Two payment statuses, since a pending payment is to be accepted just like an approved one.
  seen.pending = {zelmoraIntakeOrder("z1"), zelmoraIntakeOrder("z2", "PENDING")};
  // The fakes answer without suspending and QCoro tasks run at once until they first suspend, so
  // the fetch, both accepts and both hand-overs are done when start returns.
  manager.start();
  EXPECT_TRUE(manager.isInitialised());
  EXPECT_EQ(seen.keys, std::vector<std::string>{"key-1"});
  EXPECT_EQ(seen.accepted, (std::vector<std::string>{"z1", "z2"}));
  EXPECT_EQ(seen.handedOver, (std::vector<std::string>{"z1", "z2"}));
  EXPECT_EQ(manager.processedOrderIds(), (std::vector<std::string>{"z1", "z2"}));
  ASSERT_EQ(seen.exclusions.size(), 1u);
  EXPECT_TRUE(seen.exclusions[0].empty());
  // Priced on the way: pricing wrote the facts.
  EXPECT_EQ(seen.handedOrders[0]["facts"]["order_id"], "z1");
  EXPECT_EQ(seen.handedOrders[0]["source"], "zelmora");
  // The feed is subscribed and connected with the key.
  EXPECT_EQ(socket.apiKey(), "key-1");
  EXPECT_EQ(socket.subscriberCount(), 1u);

  // Zelmora still lists z1: the exclusion carries both, and nothing is taken twice.
  seen.pending = {zelmoraIntakeOrder("z1")};
  // The exclusion list comes from the processed ids, but the fake lists z1 all the same. The
  // unchanged counts below show that the manager also checks the ids it gets back.
  QCoro::waitFor(manager.fetchOrders());
  ASSERT_EQ(seen.exclusions.size(), 2u);
  EXPECT_EQ(seen.exclusions[1], (std::vector<std::string>{"z1", "z2"}));
  EXPECT_EQ(seen.accepted.size(), 2u);
  EXPECT_EQ(seen.handedOver.size(), 2u);
}

TEST_F(ZelmoraIntake, AHandOverThatFailsAfterAcceptingIsRetriedUntilItLands) {
  struct Case {
    const char* name;
    int failures;
    int refusals;
    const char* logged;
  } cases[] = {
      {"the handler fails", 1, 0, "Error auto-accepting order | backend unreachable"},
      {"the kitchen has not got it", 0, 1, "Order accepted, not yet taken in; kept for the next fetch | z1"},
  };
  for (const Case& c : cases) {
    // The record is reset by assignment, not replaced, because the fakes hold a reference to it.
    ZelmoraIntakeSeen fresh;
    seen = fresh;
    warnings.clear();
    lines.clear();
    // Stopping forgets the processed ids, so the second case can use "z1" again. In the first case
    // the manager has not been started yet, and stopping it does nothing that matters here.
    manager.stop();
    seen.pending = {zelmoraIntakeOrder("z1")};
    seen.handOverFailures = c.failures;
    seen.handOverRefusals = c.refusals;
    manager.start();
    // Looks in both lists, as the test is about the text and not about the level it is logged at.
    EXPECT_TRUE(lines.contains(c.logged) || warnings.contains(c.logged)) << c.name;
    EXPECT_TRUE(manager.processedOrderIds().empty()) << c.name;
    EXPECT_TRUE(manager.acceptedOrders().contains("z1")) << c.name;

    // Accepted, so Zelmora lists it no more; the next fetch hands the kept order over.
    seen.pending.clear();
    // With nothing pending, the order can only come from the box, and it is handed over without a
    // second accept.
    QCoro::waitFor(manager.fetchOrders());
    EXPECT_EQ(seen.accepted, std::vector<std::string>{"z1"}) << c.name;
    EXPECT_EQ(seen.handedOver, std::vector<std::string>{"z1"}) << c.name;
    EXPECT_EQ(manager.processedOrderIds(), std::vector<std::string>{"z1"}) << c.name;
    EXPECT_FALSE(manager.acceptedOrders().contains("z1")) << c.name;

    QCoro::waitFor(manager.fetchOrders());
    EXPECT_EQ(seen.handedOver.size(), 1u) << c.name;
  }
}

TEST_F(ZelmoraIntake, AStoreClosedWhileZelmoraAcceptsKeepsTheOrderForTheNextStart) {
  QTimer gate;
  gate.setSingleShot(true);
  seen.acceptGate = &gate;
  seen.pending = {zelmoraIntakeOrder("z9")};
  FeedSession otherSocket;
  // A second manager with its own feed but the same box as the fixture's one, which plays the part
  // of the next start.
  auto closing = std::make_unique<ZelmoraManager>(readersOf(in), otherSocket, deps());
  closing->start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.accepted.size() == 1; }, 5000));
  EXPECT_TRUE(closing->acceptingOrders().contains("z9")) << "in the box before Zelmora answers";
  // The manager is disposed of and destroyed while its accept still waits on the timer, so what
  // follows must not depend on the manager being alive.
  closing->dispose();
  closing.reset();
  // Zelmora takes it off its pending list and answers after the store has gone.
  seen.pending.clear();
  // The timer fires once the event loop runs. The accept then ends, and the order moves from
  // accepting to accepted in the shared box, where the fixture's manager can see it.
  gate.start(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return manager.acceptedOrders().contains("z9"); }, 5000));
  EXPECT_FALSE(manager.acceptingOrders().contains("z9"));
  EXPECT_TRUE(seen.handedOver.empty());

  // The single-shot timer has fired, and an accept waiting on it now would never be answered.
  seen.acceptGate = nullptr;
  manager.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.handedOver.size() == 1; }, 5000));
  EXPECT_EQ(seen.handedOver, std::vector<std::string>{"z9"});
  EXPECT_EQ(seen.accepted.size(), 1u) << "accepted once";
  EXPECT_FALSE(manager.acceptedOrders().contains("z9"));
}

TEST_F(ZelmoraIntake, AFailedFetchIsLoggedAndTheNextOneTakesTheOrders) {
  seen.refuseList = true;
  manager.start();
  // Found among the ordinary lines, not the warnings: a failed fetch is logged below or above the
  // warning level, but not at it.
  EXPECT_TRUE(lines.contains("Error fetching orders | Failed to list orders: 500 - down"));
  seen.refuseList = false;
  seen.pending = {zelmoraIntakeOrder("z1")};
  QCoro::waitFor(manager.fetchOrders());
  EXPECT_EQ(seen.handedOver, std::vector<std::string>{"z1"});
}

TEST_F(ZelmoraIntake, FeedMessages) {
  manager.start();
  online(zelmoraIntakeOrder("z1"));
  EXPECT_EQ(seen.handedOver, std::vector<std::string>{"z1"});

  // The same order again: its id is among the processed ones, so it is neither accepted nor handed
  // over a second time.
  online(zelmoraIntakeOrder("z1"));
  EXPECT_TRUE(lines.contains("Order already processed, skipping | z1"));
  EXPECT_EQ(seen.accepted.size(), 1u);

  // A decline takes it out of the processed and the synced orders; it can come again.
  online(zelmoraIntakeOrder("z1", "DECLINED"));
  EXPECT_EQ(seen.unsynced, std::vector<std::string>{"z1"});
  EXPECT_TRUE(manager.processedOrderIds().empty());
  online(zelmoraIntakeOrder("z1"));
  EXPECT_EQ(seen.handedOver, (std::vector<std::string>{"z1", "z1"}));

  // No data, a pong and a declined scan order do nothing; other kinds only warn.
  socket.deliver({ZelmoraMessageKind::onlineOrder, std::nullopt});
  // The pong carries a complete order on purpose: the kind decides, and the data is ignored.
  socket.deliver({ZelmoraMessageKind::pong, zelmoraIntakeOrder("z9")});
  socket.deliver({ZelmoraMessageKind::scanOrder, zelmoraIntakeOrder("z8", "DECLINED")});
  EXPECT_TRUE(warnings.isEmpty());
  socket.deliver({ZelmoraMessageKind::kitchenHubTest, Json::object()});
  EXPECT_EQ(warnings, QStringList{"ZelmoraManager: Unknown message kind | ZelmoraMessageKind.kitchenHubTest"});
  EXPECT_EQ(seen.handedOver.size(), 2u);

  // A scan order keeps its own totals: its facts come from them, not from pricing.
  Json scan = zelmoraIntakeOrder("z7");
  // The only item still costs 10, so pricing would give 10. A grand_total of 99 can only have come
  // from the order's own cart_total.
  scan["cartData"]["Cart"]["cart_total"] = 99;
  socket.deliver({ZelmoraMessageKind::scanOrder, scan});
  ASSERT_EQ(seen.handedOver.size(), 3u);
  EXPECT_EQ(seen.handedOrders.back()["facts"]["grand_total"], 99.0);
}

TEST_F(ZelmoraIntake, ChecksThatCleanUpOrDoNothing) {
  manager.start();
  ASSERT_TRUE(manager.isInitialised());
  // The settings are the same as at the start, so neither a new client is made nor another list
  // asked for.
  manager.checkNow();
  EXPECT_EQ(seen.exclusions.size(), 1u) << "unchanged: no refetch";
  EXPECT_EQ(seen.keys.size(), 1u);

  // The settings now name station "2" while this one is still "1", so the running manager has to
  // give up its subscription.
  in.settings = Json{{"api_key", "key-1"}, {"station", "2"}, {"auto_fetch", "0"}};
  manager.checkNow();
  EXPECT_FALSE(manager.isInitialised());
  EXPECT_TRUE(lines.contains("Zelmora: Not auto station (1 != 2), cleaning up"));
  EXPECT_EQ(socket.subscriberCount(), 0u);
  EXPECT_EQ(socket.apiKey(), "key-1") << "the feed is the store's";

  in.settings = zelmoraIntakeSettings();
  manager.checkNow();
  ASSERT_TRUE(manager.isInitialised());
  // A key made of spaces counts as no key at all.
  in.settings = Json{{"api_key", "   "}, {"station", ""}};
  manager.checkNow();
  EXPECT_FALSE(manager.isInitialised());
  // Exactly one warning in the whole test: the change of station above was logged as an ordinary
  // line.
  EXPECT_EQ(warnings, QStringList{"Zelmora: No valid settings, cleaning up"});
}

TEST_F(ZelmoraIntake, AutoFetchMinutes) {
  // Whole minutes, as text or number, become milliseconds; "5.5", "abc" and null give 0. The limit
  // lies between 35791 minutes, which is 2147460000 ms and still fits an int, and 35792, which is
  // 2147520000 ms and exceeds 2147483647, so it is held at the largest int.
  const std::pair<Json, int> rows[] = {{"5", 300 * 1000},
                                       {5, 300 * 1000},
                                       {"5.5", 0},
                                       {"abc", 0},
                                       {Json(), 0},
                                       {"35791", 35791 * 60 * 1000},
                                       {"35792", std::numeric_limits<int>::max()},
                                       {"2000000", std::numeric_limits<int>::max()}};
  for (const auto& [minutes, interval] : rows) {
    in.settings = zelmoraIntakeSettings();
    (*in.settings)["auto_fetch"] = minutes;
    manager.start();
    manager.checkNow();
    EXPECT_EQ(manager.autoFetchIntervalMs(), interval) << minutes.dump();
    manager.stop();
  }
}

TEST_F(ZelmoraIntake, StopThenStartChecksAfresh) {
  seen.pending = {zelmoraIntakeOrder("z1")};
  manager.start();
  ASSERT_EQ(manager.processedOrderIds().size(), 1u);
  manager.stop();
  EXPECT_FALSE(manager.isInitialised());
  EXPECT_TRUE(manager.processedOrderIds().empty());
  manager.start();
  EXPECT_TRUE(manager.isInitialised());
  ASSERT_EQ(seen.exclusions.size(), 2u);
  // Empty because stopping dropped the processed ids; had they survived, this fetch would have
  // excluded z1.
  EXPECT_TRUE(seen.exclusions[1].empty());
}

// An order accepted but not handed over (the kitchen refused it, the backend was away) is
// tried again on the retry, with no fetch and no feed message: handed over once,
// accepted once, and the retry stops once the box keeps nothing.
TEST_F(ZelmoraIntake, AnOrderNotHandedOverIsRetriedWithoutAFetch) {
  struct Case {
    const char* name;
    // Two bad hand-overs in each case: the first falls to the start, the second to the first
    // retry, and the next retry succeeds. One failure alone would not show that the retry goes on.
    int failures;
    int refusals;
  } cases[] = {{"the kitchen has not got it", 0, 2}, {"the hand-over fails", 2, 0}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZelmoraIntakeSeen fresh;
    seen = fresh;
    // Gives "z41" and then "z42". The cases share one box, so with separate ids nothing kept by
    // the first can affect the second.
    const std::string id = "z4" + std::to_string(++n);
    seen.pending = {zelmoraIntakeOrder(id)};
    seen.handOverFailures = c.failures;
    seen.handOverRefusals = c.refusals;
    ZelmoraIntakeDeps d = deps();
    d.retryEvery = std::chrono::milliseconds(50);
    FeedSession feed;
    // Needs its own manager because the fixture's was built without this short retry interval.
    ZelmoraManager retrying(readersOf(in), feed, std::move(d));
    retrying.start();
    EXPECT_TRUE(seen.handedOver.empty());
    EXPECT_TRUE(retrying.acceptedOrders().contains(id));
    EXPECT_TRUE(retrying.isRetrying());
    seen.pending.clear();  // accepted: Zelmora lists it no more
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.handedOver.size() == 1; }, 5000));
    EXPECT_EQ(seen.handedOver, std::vector<std::string>{id});
    EXPECT_EQ(seen.exclusions.size(), 1u) << "no fetch but the start's";
    EXPECT_EQ(seen.accepted, std::vector<std::string>{id}) << "accepted once";
    EXPECT_FALSE(retrying.acceptedOrders().contains(id));
    EXPECT_FALSE(retrying.isRetrying());
    // Three retry intervals, long enough for a retry that had not stopped to hand the order over
    // again.
    QTest::qWait(150);
    EXPECT_EQ(seen.handedOver.size(), 1u);
  }
}

// The same order arriving again (the feed, a fetch) while its hand-over runs is left to it.
TEST_F(ZelmoraIntake, TheSameOrderTwiceDuringAHandOverIsHandedOverOnce) {
  delivery_test::Gate gate;
  seen.handOverGate = &gate;
  // Nothing is pending yet, so the first hand-over is the one the feed brings and not one from the
  // starting fetch.
  manager.start();
  online(zelmoraIntakeOrder("z5"));
  ASSERT_EQ(seen.handOverCalls, 1);
  // The first hand-over waits at the gate, so the id is not yet among the processed ones; the
  // order has to be recognised as still in hand.
  online(zelmoraIntakeOrder("z5"));
  seen.pending = {zelmoraIntakeOrder("z5")};
  QCoro::waitFor(manager.fetchOrders());
  EXPECT_EQ(seen.handOverCalls, 1);
  EXPECT_EQ(seen.accepted, std::vector<std::string>{"z5"});
  // Cleared before the gate opens, so that a wrongly started second hand-over would run through
  // and be counted.
  seen.handOverGate = nullptr;
  gate.open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.handedOver.size() == 1; }, 5000));
  // Leaves the event loop time to run a second hand-over, if one had been queued behind the first.
  QTest::qWait(50);
  EXPECT_EQ(seen.handOverCalls, 1);
  EXPECT_EQ(manager.processedOrderIds(), std::vector<std::string>{"z5"});
}

}  // namespace
}  // namespace kestrio
