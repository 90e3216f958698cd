/*
 * Drives the handler against a real order session, a counting backend and a fixed clock, and
 * checks what is stored, sent and printed. The tests hand in deliveries of one order, often
 * several times, and read the result back through a snapshot. Kitchen work goes through
 * KitchenWork, whose signals serve as the count of sends and failures. Most tests do without
 * printers; one uses a loopback printer to see a refused ticket and its retry.
 */
#include "app/services/live/online_order_handler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <stdexcept>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/kitchen/auto_kitchen_service.h"
#include "app/services/kitchen/test/counting_order_backend.h"
#include "app/services/kitchen/test/printers_fixture.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/state/printers_settings_session.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/test/fake_clock.h"

namespace kestrio {
namespace {

// Noon on the order's own date; the expected hold times are worked out from it.
const QDateTime kNow(QDate(2026, 3, 4), QTime(12, 0));
const std::string kId = "22222222-2222-2222-2222-222222222222";

// Whether the task ended in an exception; caught inside a coroutine, since waitFor does
// not carry one out.
bool throws(QCoro::Task<bool> task) {
  bool threw = false;
  QCoro::waitFor([&]() -> QCoro::Task<> {
    try {
      co_await std::move(task);
    } catch (const std::exception&) {
      threw = true;
    }
  }());
  return threw;
}

class OnlineOrderHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orders = kestrio::testing::stationOrderSession(QDir(dir.path()), backend, clock);
    // The first callback gives no printer settings, so the tests that keep this instance need no
    // printer for a send to finish.
    work = std::make_unique<KitchenWork>(KitchenWork::Deps{[] { return nullptr; }, [] { return KitchenStation{}; },
                                                           [] { return std::nullopt; }, [] { return Json::object(); },
                                                           {}, {}});
  }

  // The station is always "front", so `auto_station` in `admin` decides whether this handler
  // processes orders. No messaging templates are set, so no notices go out, and t1 is the one
  // table with a name.
  std::unique_ptr<OnlineOrderHandler> handler(Json admin) {
    OnlineOrderHandler::Deps deps{*orders, QStringLiteral("front")};
    deps.scanAndOrder = [admin] { return Json{{"data", admin}}; };
    deps.tableName = [](const std::string& id) -> std::optional<std::string> {
      if (id == "t1") return "Patio 1";
      return std::nullopt;
    };
    deps.kitchen = work.get();
    deps.now = [] { return kNow; };
    return std::make_unique<OnlineOrderHandler>(std::move(deps));
  }

  // An unnumbered, unprocessed order with one PENDING line, l1. `extra` replaces whole top-level
  // fields, so a "data" in it would drop the line; the tests change nested fields afterwards
  // instead.
  static Json incoming(const char* source, Json extra = Json::object()) {
    Json o = {{"uuid", kId}, {"id", kId}, {"store_id", "s1"}, {"y_m_d", "2026-03-04"}, {"source", source},
              {"kind", "pickup"}, {"table_id", "t1"}, {"processed", false}, {"daily_seq", -1},
              {"data", {{"order", Json::object()},
                        {"details", {Json{{"uuid", "l1"}, {"id", "l1"}, {"kind", "ITEM"}, {"name", "Pho"},
                                          {"count", "1"}, {"unit_price", "9.00"}, {"status", "PENDING"}}}}}}};
    for (auto& [k, v] : extra.items()) o[k] = v;
    return o;
  }

  // The directory, backend and clock are declared ahead of the session made from them, so they are
  // destroyed after it.
  QTemporaryDir dir;
  kestrio::testing::CountingOrderBackend backend;
  kestrio::testing::FakeClock clock{kNow};
  std::unique_ptr<OrderSession> orders;
  std::unique_ptr<KitchenWork> work;
};

TEST_F(OnlineOrderHandlerTest, AnotherStationOnlyMergesNamesRepricesAndStores) {
  auto h = handler(Json{{"auto_station", "kitchen-pc"}});
  QSignalSpy sends(work.get(), &KitchenWork::sendFinished);
  // The settings name another station, so handleLocked stops after storing the order and returns
  // true, with no number taken and no send started.
  EXPECT_TRUE(QCoro::waitFor(h->handleIncoming(kId, incoming("scanorder"), std::nullopt)))
      << "nothing left for this station to do";
  const Json stored = *orders->snapshot(kId);
  EXPECT_EQ(stored["data"]["order"]["table"], "Patio 1");
  EXPECT_EQ(stored["data"]["table_name"], "Patio 1");
  EXPECT_EQ(stored["facts"]["table_name"], "Patio 1");
  EXPECT_EQ(stored["processed"], false);
  EXPECT_EQ(stored["daily_seq"], -1);
  EXPECT_TRUE(stored.contains("facts")) << "repriced";
  EXPECT_EQ(backend.seq, 0);
  EXPECT_EQ(sends.size(), 0);
}

TEST_F(OnlineOrderHandlerTest, AScheduledOrderHoldsItsLinesUntilItsPrepTime) {
  auto h = handler(Json{{"auto_station", "front"}, {"prep_time", "30"}});
  QSignalSpy sends(work.get(), &KitchenWork::sendFinished);
  const Json order = incoming("onlineorder", Json{{"service_kind", "SCHEDULED"},
                                                  {"service_time", kNow.addSecs(2 * 3600).toString("yyyy-MM-dd HH:mm:ss").toStdString()}});
  EXPECT_TRUE(QCoro::waitFor(h->handleIncoming(kId, order, std::nullopt))) << "held lines are not owed to the kitchen yet";
  const Json stored = *orders->snapshot(kId);
  EXPECT_EQ(stored["data"]["details"][0]["status"], "HOLD");
  // Service is at 14:00 and the preparation time, given as the text "30", takes off 30 minutes.
  // That gives 13:30, which is 90 minutes after kNow.
  EXPECT_EQ(stored["data"]["details"][0]["hold_till"], kNow.addSecs(90 * 60).toString("yyyy-MM-dd HH:mm:ss").toStdString());
  // The hold keeps back the kitchen send alone: the order still gets its number and is marked
  // processed.
  EXPECT_EQ(stored["daily_seq"], 1);
  EXPECT_EQ(stored["processed"], true);
  EXPECT_EQ(sends.size(), 0);
}

TEST_F(OnlineOrderHandlerTest, TwoDeliveriesAtOnceSendTheOrderOnce) {
  auto h = handler(Json{{"auto_station", "front"}});
  QSignalSpy sends(work.get(), &KitchenWork::sendFinished);
  // Both deliveries are started before either is awaited, so the second has to wait for the
  // order's mutex. When it gets its turn the order is processed and brings nothing new, so it is
  // stored without a second number or send.
  auto first = h->handleIncoming(kId, incoming("onlineorder"), std::nullopt);
  auto second = h->handleIncoming(kId, incoming("onlineorder"), std::nullopt);
  QCoro::waitFor(std::move(first));
  QCoro::waitFor(std::move(second));
  // Waits up to 20 times 50 ms, about a second, for the signal and stops as soon as it has come.
  for (int i = 0; i < 20 && sends.size() < 1; ++i) sends.wait(50);
  EXPECT_EQ(sends.size(), 1);
  const Json stored = *orders->snapshot(kId);
  EXPECT_EQ(stored["data"]["details"][0]["status"], "PLACED");
  EXPECT_EQ(stored["processed"], true);
  EXPECT_EQ(backend.seq, 1);
}

TEST_F(OnlineOrderHandlerTest, AGuestsLaterRoundIsSentAndARepeatedDeliveryIsNot) {
  auto h = handler(Json{{"auto_station", "front"}});
  QSignalSpy sends(work.get(), &KitchenWork::sendFinished);
  QCoro::waitFor(h->handleIncoming(kId, incoming("scanorder"), std::nullopt));
  for (int i = 0; i < 20 && sends.size() < 1; ++i) sends.wait(50);
  ASSERT_EQ(sends.size(), 1);
  Json round = incoming("scanorder");
  // The backend's copy after the station's push and the guest's send: the station's number.
  round["version"] = 3;
  round["daily_seq"] = (*orders->snapshot(kId))["daily_seq"];
  round["data"]["details"][0]["status"] = "PLACED";
  // The new uuid l2 makes bringsNewLines true, so the processed order is taken in again. l1 is
  // already PLACED, which leaves l2 as the line to send.
  round["data"]["details"].push_back(Json{{"uuid", "l2"}, {"id", "l2"}, {"kind", "ITEM"}, {"name", "Tea"},
                                          {"count", "1"}, {"unit_price", "3.00"}, {"status", "PENDING"}});
  struct Delivery {
    const char* name;
    int sends;
  } deliveries[] = {{"the later round", 2}, {"the same round again", 2}};
  // The first pass adds l2 and raises the sends from 1 to 2. In the second pass l2 is known, so
  // the same round must leave the count at 2.
  for (const Delivery& d : deliveries) {
    QCoro::waitFor(h->handleIncoming(kId, round, std::nullopt));
    for (int i = 0; i < 20 && sends.size() < d.sends; ++i) sends.wait(50);
    EXPECT_EQ(sends.size(), d.sends) << d.name;
    const Json stored = *orders->snapshot(kId);
    ASSERT_EQ(stored["data"]["details"].size(), 2u) << d.name;
    EXPECT_EQ(stored["data"]["details"][1]["status"], "PLACED") << d.name;
    EXPECT_EQ(stored["processed"], true) << d.name;
  }
  EXPECT_EQ(backend.seq, 1) << "numbered once";
}

TEST_F(OnlineOrderHandlerTest, LinesHeldForTheHostedCheckoutReachTheKitchenOnceItIsPaid) {
  auto h = handler(Json{{"auto_station", "front"}});
  QSignalSpy sends(work.get(), &KitchenWork::sendFinished);
  Json held = incoming("onlineorder");
  held["data"]["details"][0]["status"] = "HOLD";
  held["data"]["details"][0]["hold_for"] = "payment";
  // The same line l1, now PENDING and without `hold_for`, which is how the backend's copy looks
  // once the checkout is settled.
  Json paid = incoming("onlineorder");
  paid["version"] = 3;
  struct Delivery {
    const char* name;
    Json order;
    int sends;
    const char* status;
  } deliveries[] = {{"the order with its checkout open", held, 0, "HOLD"},
                    {"the same order again", held, 0, "HOLD"},
                    {"the order once the checkout is paid", paid, 1, "PLACED"},
                    {"the paid order again", paid, 1, "PLACED"}};
  // The held order is marked processed after its first delivery, so the paid copy is taken in
  // again only because releasesPaymentHolds finds l1 released. After that no local line is held
  // for payment, and the last repeat sends nothing.
  for (const Delivery& d : deliveries) {
    QCoro::waitFor(h->handleIncoming(kId, d.order, std::nullopt));
    // Where no send is expected the loop still waits for one, using up its full second, so that a
    // wrong send has time to show. Where one is expected it stops when that arrives.
    for (int i = 0; i < 20 && sends.size() < std::max(1, d.sends); ++i) sends.wait(50);
    EXPECT_EQ(sends.size(), d.sends) << d.name;
    const Json stored = *orders->snapshot(kId);
    ASSERT_EQ(stored["data"]["details"].size(), 1u) << d.name;
    EXPECT_EQ(stored["data"]["details"][0]["status"], d.status) << d.name;
    EXPECT_EQ(stored["data"]["details"][0].contains("hold_for"), d.sends == 0) << d.name;
  }
}

TEST_F(OnlineOrderHandlerTest, AnOrderWhoseNumberingFailedIsTakenUpAgain) {
  auto h = handler(Json{{"auto_station", "front"}});
  // Makes one numbering attempt fail, so the first delivery throws and the second succeeds.
  backend.seqFailures = 1;
  QSignalSpy sends(work.get(), &KitchenWork::sendFinished);
  EXPECT_TRUE(throws(h->handleIncoming(kId, incoming("onlineorder"), std::nullopt)));
  // The order is found in the store although the delivery threw, because it is stored before it is
  // numbered.
  EXPECT_EQ(orders->snapshot(kId)->value("processed", Json()), false) << "left for the next delivery";
  EXPECT_TRUE(QCoro::waitFor(h->handleIncoming(kId, incoming("onlineorder"), std::nullopt)));
  for (int i = 0; i < 20 && sends.size() < 1; ++i) sends.wait(50);
  EXPECT_EQ(sends.size(), 1);
  EXPECT_EQ(orders->snapshot(kId)->value("processed", Json()), true);
  EXPECT_EQ(orders->snapshot(kId)->value("daily_seq", Json()), 1);
}

TEST_F(OnlineOrderHandlerTest, AnOrderTheKitchenPrinterRefusedIsNotTakenInAndPrintsOnceWhenItIsBack) {
  using kestrio::testing::LoopbackPrinter;
  // A port with no listener, so the first ticket is refused; the loopback printer opens on the
  // same port later.
  const quint16 port = LoopbackPrinter::closedPort();
  auto printers = kestrio::testing::loadedPrinters(
      dir.filePath("printers.db"),
      Json{{"kitchen", {{"printers", Json::array({Json{{"name", "Grill"}, {"enable", true},
                                                       {"printer", {{"type", "network"}, {"ip", "127.0.0.1"},
                                                                    {"port", port}}}}})}}}});
  // Replaces the fixture's instance before handler() is called, as the handler takes the raw
  // pointer at that moment.
  work = std::make_unique<KitchenWork>(KitchenWork::Deps{
      [&printers] { return static_cast<const PrintersSettingsSession*>(printers.get()); },
      [] { return KitchenStation{}; }, [] { return std::nullopt; }, [] { return Json::object(); }, {}, {}});
  auto h = handler(Json{{"auto_station", "front"}});
  QSignalSpy failed(work.get(), &KitchenWork::kitchenPrintFailed);
  Json order = incoming("zelmora", Json{{"kind", "delivery"}});
  // Routes the line to the printer named "Grill" in the settings above.
  order["data"]["details"][0]["kitchen"] = {"Grill"};

  // The refused print comes back as false, which ends the handling before `processed` is set. The
  // line stays PENDING, so the same delivery can send it later.
  EXPECT_FALSE(QCoro::waitFor(h->handleIncoming(kId, order, std::nullopt))) << "the kitchen has not got it";
  Json stored = *orders->snapshot(kId);
  EXPECT_EQ(stored["processed"], false);
  EXPECT_EQ(stored["data"]["details"][0]["status"], "PENDING") << "still owed to the kitchen";
  EXPECT_TRUE(orders->needsKitchenPrint(kId));
  ASSERT_EQ(failed.size(), 1);
  // The signal's third argument lists the printers that failed.
  EXPECT_EQ(failed[0][2].toStringList(), QStringList{"Grill"});

  LoopbackPrinter grill(port);  // the printer is back
  ASSERT_TRUE(grill.listening()) << grill.errorString().toStdString();
  QSignalSpy sends(work.get(), &KitchenWork::sendFinished);
  EXPECT_TRUE(QCoro::waitFor(h->handleIncoming(kId, order, std::nullopt)));
  for (int i = 0; i < 40 && sends.size() < 1; ++i) sends.wait(50);
  // The order is processed by now and this delivery has no new line, so it must not reach the
  // printer.
  EXPECT_TRUE(QCoro::waitFor(h->handleIncoming(kId, order, std::nullopt))) << "a repeated delivery";
  // Runs the event loop for a while longer so that a wrong second ticket could still arrive before
  // the count is checked.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_EQ(grill.prints().size(), 1u) << "one ticket";
  EXPECT_TRUE(grill.prints()[0].contains("Pho"));
  stored = *orders->snapshot(kId);
  EXPECT_EQ(stored["processed"], true);
  EXPECT_EQ(stored["data"]["details"][0]["status"], "PLACED");
  EXPECT_EQ(backend.seq, 1) << "numbered once";
}

TEST_F(OnlineOrderHandlerTest, MergeKeepsTheLocalLinesAndAddsNewOnes) {
  auto h = handler(Json::object());
  Json local = incoming("onlineorder", Json{{"kitchened", true}, {"notified_states", {"CONFIRMED"}}});
  local["data"]["details"][0]["status"] = "PLACED";
  // Stored directly, without the handler, so that the merge finds a local copy whose states differ
  // from the update.
  QCoro::waitFor(orders->addToSynced(kId, local));
  Json update = incoming("onlineorder");
  update["data"]["details"].push_back(Json{{"uuid", "l2"}, {"name", "Tea"}, {"status", "PENDING"}});
  // Has no uuid to match it by, so the merge leaves it out: three incoming lines end up as two.
  update["data"]["details"].push_back(Json{{"name", "no uuid"}});
  const Json merged = h->_mergeWithLocal(kId, update);
  ASSERT_EQ(merged["data"]["details"].size(), 2u);
  EXPECT_EQ(merged["data"]["details"][0]["status"], "PLACED");
  EXPECT_EQ(merged["data"]["details"][1]["uuid"], "l2");
  // The update has neither this field nor `notified_states`, so both must come from the local
  // copy.
  EXPECT_EQ(merged["kitchened"], true);
  EXPECT_EQ(merged["notified_states"], Json::array({"CONFIRMED"}));
}

}  // namespace
}  // namespace kestrio
