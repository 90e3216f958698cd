/*
 * Drives the send to the kitchen end to end: an order goes into a real OrderSession, sendToKitchen
 * runs on its snapshot, and the tests then read the order back together with what the printers,
 * the display and the receipt callback got. Tickets and slips travel over loopback sockets, while
 * display rows and receipts land in vectors of the fixture. The send returns before its background
 * part is done, so a test first waits for sendFinished and then pumps the event loop until the
 * bytes arrive. The service's dependencies are callbacks that look up the fixture's members on
 * each call, which lets a test swap the printers between two sends.
 */
#include "app/services/kitchen/auto_kitchen_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/state/orders/order_session.h"
#include "app/services/kitchen/test/counting_order_backend.h"
#include "app/services/kitchen/test/printers_fixture.h"
#include "app/state/store/test/fake_clock.h"

namespace kestrio {
namespace {

using testing::LoopbackPrinter;

Json net(quint16 port) { return Json{{"type", "network"}, {"ip", "127.0.0.1"}, {"port", port}}; }

// Store with a working Grill, a Bar whose printer is down and a pack printer. A test that needs
// another store replaces printers or work before it attaches its signal spies, since a spy stays
// bound to the object it was made for.
class SendToKitchen : public ::testing::Test {
 protected:
  void SetUp() override {
    orders = kestrio::testing::stationOrderSession(QDir(dir.path()), backend, clock);
    // The Bar stays enabled, so lines are still routed to it and its ticket fails at the printer.
    // A disabled Bar would make the same lines unrouted, which is a different path through the
    // send.
    const quint16 down = LoopbackPrinter::closedPort();
    Json data = {
        {"pool", {{"printers", Json::array({Json{{"id", "p1"}, {"name", "Pack"}, {"type", "network"},
                                                 {"ip", "127.0.0.1"}, {"port", pack.port()}}})}}},
        {"kitchen", {{"printers", Json::array({Json{{"name", "Grill"}, {"enable", true}, {"printer", net(grill.port())}},
                                               Json{{"name", "Bar"}, {"enable", true}, {"printer", net(down)}}})}}},
        {"package", {{"printers", Json::array({Json{{"name", "Bag"}, {"enable", true}, {"printer", {{"name", "Pack"}}}}})}}}};
    printers = kestrio::testing::loadedPrinters(dir.filePath("store.db"), data);
    // The callbacks are given by position, in the order of KitchenWork::Deps. The last one,
    // kdsStations, is left out, so any station a line names counts as a display station.
    work = std::make_unique<KitchenWork>(KitchenWork::Deps{
        [this] { return static_cast<const PrintersSettingsSession*>(printers.get()); },
        [] {
          KitchenStation s;
          s.stationId = "front";
          return s;
        },
        [this]() -> std::optional<KdsJobService::Context> {
          return KdsJobService::Context{"s1", Json::object(), [this](Json row) -> QCoro::Task<std::optional<QString>> {
                                          // Stands in for the backend's insert: the row is kept
                                          // for the test and answered with an id from the new
                                          // count, k1 for the first row and k2 for the second.
                                          kdsRows.push_back(row);
                                          co_return QStringLiteral("k%1").arg(kdsRows.size());
                                        }};
        },
        [] { return Json::object(); },
        [this](Json ticket) -> QCoro::Task<bool> {
          // The ticket is recorded whether or not the print is to succeed, so a test can tell a
          // receipt that failed from one that was never tried.
          receipts.push_back(ticket);
          co_return receiptPrints;
        },
        {}});
  }

  // Stores the order unnumbered, with daily_seq -1, so the send has to obtain the number itself.
  // The id is fixed, so a test can hold one such order at a time.
  std::string addOrder(Json details, const char* kind = "togo") {
    const std::string id = "11111111-1111-1111-1111-111111111111";
    QCoro::waitFor(orders->addToSynced(id, Json{{"uuid", id}, {"id", id}, {"store_id", "s1"}, {"y_m_d", "2026-03-04"}, {"kind", kind}, {"daily_seq", -1},
                                           {"data", {{"details", std::move(details)}, {"order", Json::object()}}}}));
    return id;
  }

  // For sends expected to complete: it requires a true result and exactly one sendFinished. A send
  // that leaves a refused line owed returns false and has to be called directly.
  void runSend(const std::string& id, KitchenSendOptions options) {
    // Attached before the send starts, because the background part may already have ended when the
    // awaited call returns. Waiting again for a signal that has already come would run into the
    // ten seconds.
    QSignalSpy finished(work.get(), &KitchenWork::sendFinished);
    const Json snapshot = *orders->snapshot(id);
    EXPECT_TRUE(awaitTask(AutoKitchenService::sendToKitchen(snapshot, id, *orders, *work, options)));
    if (finished.isEmpty()) finished.wait(10000);
    ASSERT_EQ(finished.size(), 1);
  }

  // Pumps the event loop for up to 300 passes until the printer holds n jobs. It returns quietly
  // when they do not come, so the caller has to assert the count afterwards.
  static void waitFor(const LoopbackPrinter& p, size_t n) {
    for (int i = 0; i < 300 && p.prints().size() < n; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  // Declared first and so destroyed last: the sessions keep their files in this directory, and the
  // backend and clock below likewise outlive the session that is built on them.
  QTemporaryDir dir;
  kestrio::testing::CountingOrderBackend backend;
  kestrio::testing::FakeClock clock{QDateTime(QDate(2026, 3, 4), QTime(12, 0))};
  std::unique_ptr<OrderSession> orders;
  LoopbackPrinter grill, pack;
  std::shared_ptr<PrintersSettingsSession> printers;
  std::unique_ptr<KitchenWork> work;
  std::vector<Json> kdsRows;
  std::vector<Json> receipts;
  // What the receipt callback answers; it is read at each call, so setting it before the send is
  // enough.
  bool receiptPrints = true;
};

// The id doubles as the name, so a test can look for it in the printed bytes. The two lists route
// the line, kitchens to printers and kds to display stations; with both empty it goes nowhere.
Json item(const char* id, Json kitchens, Json kds = Json::array(), bool togo = false) {
  return Json{{"uuid", id}, {"id", id}, {"kind", "ITEM"}, {"name", id}, {"count", "1"}, {"unit_price", "5.00"},
              {"status", "PENDING"}, {"kitchen", std::move(kitchens)}, {"kds", std::move(kds)}, {"togo", togo}};
}

// The send is not awaited on the kitchen, so the Bar's failure neither changes the true result nor
// holds back packing and the receipt. It shows up only in the signal.
TEST_F(SendToKitchen, PrintsTicketsWritesJobsPrintsTheSlipAndReportsTheDownPrinter) {
  const std::string id = addOrder({item("Steak", {"Grill"}, {"line"}), item("Beer", {"Bar"})});
  QSignalSpy failed(work.get(), &KitchenWork::kitchenPrintFailed);
  KitchenSendOptions options;
  options.autoPack = true;
  options.autoReceiptAfterKitchen = true;
  runSend(id, options);

  const Json after = *orders->snapshot(id);
  EXPECT_EQ(after["daily_seq"], 1);
  EXPECT_EQ(after["kitchened"], true);
  EXPECT_EQ(after["data"]["details"][0]["status"], "PLACED");
  EXPECT_EQ(after["packed"], true);
  EXPECT_EQ(after["receipted"], true);
  EXPECT_GE(backend.saves, 1);
  waitFor(grill, 1);
  waitFor(pack, 1);
  ASSERT_EQ(grill.prints().size(), 1u);
  EXPECT_TRUE(grill.prints()[0].contains("Steak"));
  ASSERT_EQ(pack.prints().size(), 1u);
  // One signal for the whole send. With a "kds" context it is emitted after the display jobs were
  // tried, so that stations not reached can join the same list.
  ASSERT_EQ(failed.size(), 1);
  EXPECT_EQ(failed[0][1].toString(), "1");
  EXPECT_EQ(failed[0][2].toStringList(), QStringList{"Bar"});
  // Display jobs run in a coroutine of their own that sendFinished does not wait for, so the row
  // may come later than the signal.
  for (int i = 0; i < 50 && kdsRows.empty(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_EQ(kdsRows.size(), 1u);
  EXPECT_EQ(kdsRows[0]["station_id"], "line");
  EXPECT_EQ(kdsRows[0]["daily_seq"], 1) << "jobs carry the number given by the send";
  EXPECT_EQ(receipts.size(), 1u);
}

// A refused receipt does not fail the send: sendFinished still comes and the true result stands,
// only the receipted mark is withheld.
TEST_F(SendToKitchen, AReceiptThatDidNotPrintLeavesTheTicketUnreceipted) {
  receiptPrints = false;
  const std::string id = addOrder({item("Steak", {"Grill"})});
  KitchenSendOptions options;
  options.autoReceiptAfterKitchen = true;
  runSend(id, options);
  EXPECT_EQ(receipts.size(), 1u);
  EXPECT_FALSE(orders->isReceipted(id));
}

// Neither line has a kitchen, so both stay unsent, yet the slip still prints: only an awaited send
// with refused lines holds packing back. The slip is made from a copy of the order that keeps just
// the Cake.
TEST_F(SendToKitchen, ADineInOrderWithoutAutoPackPrintsItsToGoLinesOnly) {
  const std::string id = addOrder({item("Soup", Json::array()), item("Cake", Json::array(), Json::array(), true)}, "dinein");
  runSend(id, {});
  waitFor(pack, 1);
  ASSERT_EQ(pack.prints().size(), 1u);
  EXPECT_TRUE(pack.prints()[0].contains("Cake"));
  EXPECT_FALSE(pack.prints()[0].contains("Soup"));
  EXPECT_NE(orders->snapshot(id)->value("packed", Json(false)), true) << "a to-go slip does not mark the ticket packed";
}

TEST_F(SendToKitchen, AnItemThatReachesNoKitchenIsLeftUnsentAndNamed) {
  // "Noodles" names no kitchen and no display station; "Ramen" a station the store lacks.
  const std::string id =
      addOrder({item("Steak", {"Grill"}), item("Noodles", Json::array()), item("Ramen", Json::array(), {"nowhere"})});
  // This store lists its stations, and "line" is the only one, so "nowhere" is looked up and not
  // found. Under the fixture's own callbacks the Ramen would count as routed. With no "kds"
  // context no display jobs are written either.
  work = std::make_unique<KitchenWork>(KitchenWork::Deps{
      [this] { return static_cast<const PrintersSettingsSession*>(printers.get()); },
      [] { return KitchenStation{}; }, {}, [] { return Json::object(); }, {}, {},
      [] { return Json{{"line", {{"enabled", true}}}}; }});
  QSignalSpy unrouted(work.get(), &KitchenWork::itemsUnrouted);
  runSend(id, {});
  const Json after = *orders->snapshot(id);
  EXPECT_EQ(after["data"]["details"][0]["status"], "PLACED");
  EXPECT_EQ(after["data"]["details"][1]["status"], "PENDING");
  EXPECT_EQ(after["data"]["details"][2]["status"], "PENDING");
  // The lines left pending keep the order as a whole from counting as kitchened, even though the
  // Steak went out.
  EXPECT_NE(after["kitchened"], true);
  ASSERT_EQ(unrouted.size(), 1);
  EXPECT_EQ(unrouted[0][1].toStringList(), (QStringList{"Noodles", "Ramen"}));
  waitFor(grill, 1);
  ASSERT_EQ(grill.prints().size(), 1u);
  EXPECT_FALSE(grill.prints()[0].contains("Noodles"));
}

TEST_F(SendToKitchen, AnAwaitedSendLeavesWhatARefusingKitchenDidNotGetOwed) {
  // Steak reaches the Grill; Beer only the Bar, whose printer is down; Wine the Bar and
  // a display station.
  const std::string id = addOrder({item("Steak", {"Grill"}), item("Beer", {"Bar"}), item("Wine", {"Bar"}, {"line"})});
  KitchenSendOptions options;
  options.awaitKitchen = true;
  QSignalSpy failed(work.get(), &KitchenWork::kitchenPrintFailed);
  QSignalSpy finished(work.get(), &KitchenWork::sendFinished);
  // False means something is still owed, not that nothing went out: of three pending lines only
  // the Beer is refused. The Wine counts as delivered because its display station takes it,
  // although the Bar failed it too.
  EXPECT_FALSE(awaitTask(AutoKitchenService::sendToKitchen(*orders->snapshot(id), id, *orders, *work, options)));
  waitFor(grill, 1);
  ASSERT_EQ(grill.prints().size(), 1u) << "the Grill's ticket is out before the send returns";
  Json after = *orders->snapshot(id);
  EXPECT_EQ(after["data"]["details"][0]["status"], "PLACED");
  EXPECT_EQ(after["data"]["details"][1]["status"], "PENDING");
  EXPECT_EQ(after["data"]["details"][2]["status"], "PLACED");
  // An incomplete send still runs its background part as far as the display jobs and the failure
  // notice, then emits sendFinished without packing or a receipt.
  if (finished.isEmpty()) finished.wait(10000);
  ASSERT_EQ(failed.size(), 1);
  EXPECT_EQ(failed[0][2].toStringList(), QStringList{"Bar"});

  // The Bar's printer is back: the next send prints the Beer alone.
  LoopbackPrinter bar;
  printers = kestrio::testing::loadedPrinters(
      dir.filePath("bar-back.db"),
      Json{{"kitchen", {{"printers", Json::array({Json{{"name", "Grill"}, {"enable", true}, {"printer", net(grill.port())}},
                                                 Json{{"name", "Bar"}, {"enable", true}, {"printer", net(bar.port())}}})}}}});
  // The service asks for the printers anew, so the same work object sees the repaired Bar. The
  // fresh snapshot has the Steak and the Wine already PLACED, which is why neither prints again.
  EXPECT_TRUE(awaitTask(AutoKitchenService::sendToKitchen(*orders->snapshot(id), id, *orders, *work, options)));
  waitFor(bar, 1);
  ASSERT_EQ(bar.prints().size(), 1u);
  EXPECT_TRUE(bar.prints()[0].contains("Beer"));
  EXPECT_FALSE(bar.prints()[0].contains("Wine"));
  EXPECT_EQ(grill.prints().size(), 1u);
  EXPECT_FALSE(orders->needsKitchenPrint(id));
}

// A void taken back from two kitchens: one job on each printer, headed VOID once, at the
// time of the void and not of the order.
TEST_F(SendToKitchen, AVoidPrintsOnceOnEachPrinterAtTheVoidsTime) {
  LoopbackPrinter bar;
  printers = kestrio::testing::loadedPrinters(
      dir.filePath("two.db"),
      Json{{"kitchen", {{"printers", Json::array({Json{{"name", "Grill"}, {"enable", true}, {"printer", net(grill.port())}},
                                                  Json{{"name", "Bar"}, {"enable", true}, {"printer", net(bar.port())}}})}}}});
  Json steak = item("Steak", {"Grill"});
  steak["status"] = "TO_VOID";
  Json beer = item("Beer", {"Bar"});
  beer["status"] = "TO_VOID";
  const std::string id = addOrder({steak, beer});
  // Gives the order a time of its own, 11:02:03, so the ticket shows which clock it was printed
  // from; the void itself is sent at 12:34:56.
  QCoro::waitFor(orders->editOrder(id, [](Json& o) { o["service_time"] = "2026-03-04T11:02:03.000"; }));
  clock.setWallClock(QDateTime(QDate(2026, 3, 4), QTime(12, 34, 56)));
  runSend(id, KitchenSendOptions{});
  // Asks for two jobs where one is expected: the wait uses up its passes, which gives a duplicate
  // ticket time to arrive before the count is checked.
  waitFor(grill, 2);
  waitFor(bar, 2);
  ASSERT_EQ(grill.prints().size(), 1u);
  ASSERT_EQ(bar.prints().size(), 1u);
  for (const QByteArray& job : {grill.prints()[0], bar.prints()[0]}) {
    EXPECT_EQ(job.count("** VOID **"), 1);
    EXPECT_TRUE(job.contains("2026-03-04 12:34:56"));
    EXPECT_FALSE(job.contains("11:02:03"));
  }
  // The kitchen has been told: nothing is owed to it.
  EXPECT_FALSE(orders->needsKitchenPrint(id, -1));
  // A ticket of new lines keeps the order's time.
  clock.setWallClock(QDateTime(QDate(2026, 3, 4), QTime(13, 0)));
  // The void time was put on the first send's own copy of the order, not into the session. This
  // send takes nothing back, so its ticket falls back to 11:02:03 and shows neither 12:34:56 nor
  // 13:00.
  QCoro::waitFor(orders->editOrder(id, [](Json& o) { o["data"]["details"].push_back(item("Fries", {"Grill"})); }));
  runSend(id, KitchenSendOptions{});
  waitFor(grill, 2);
  ASSERT_EQ(grill.prints().size(), 2u);
  EXPECT_TRUE(grill.prints()[1].contains("2026-03-04 11:02:03"));
  EXPECT_FALSE(grill.prints()[1].contains("VOID"));
}

// The Beer is the one pending line and its kitchen refuses it, so the send stops before marking
// anything. The failure signal comes from the send itself here, so it is there as soon as the call
// returns.
TEST_F(SendToKitchen, AnAwaitedSendThatReachedNoKitchenMarksNothing) {
  const std::string id = addOrder({item("Beer", {"Bar"})});
  KitchenSendOptions options;
  options.awaitKitchen = true;
  QSignalSpy failed(work.get(), &KitchenWork::kitchenPrintFailed);
  QSignalSpy finished(work.get(), &KitchenWork::sendFinished);
  EXPECT_FALSE(awaitTask(AutoKitchenService::sendToKitchen(*orders->snapshot(id), id, *orders, *work, options)));
  const Json after = *orders->snapshot(id);
  EXPECT_EQ(after["data"]["details"][0]["status"], "PENDING");
  EXPECT_NE(after["kitchened"], true);
  EXPECT_TRUE(orders->needsKitchenPrint(id));
  ASSERT_EQ(failed.size(), 1);
  EXPECT_EQ(failed[0][2].toStringList(), QStringList{"Bar"});
  // Gives a background step that was started by mistake the chance to show itself before its
  // absence is asserted.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_TRUE(finished.isEmpty()) << "no background step ran";
  EXPECT_TRUE(kdsRows.empty());
}

// With no enabled kitchen and no display station there is nowhere to route to, so no line is
// reported as unrouted. Otherwise the Coffee would stay pending after every send.
TEST_F(SendToKitchen, AStoreWithNoKitchenAtAllMarksTheSendSent) {
  const std::string id = addOrder({item("Coffee", Json::array())});
  printers = kestrio::testing::loadedPrinters(dir.filePath("bare.db"), Json::object());
  work = std::make_unique<KitchenWork>(KitchenWork::Deps{
      [this] { return static_cast<const PrintersSettingsSession*>(printers.get()); },
      [] { return KitchenStation{}; }, {}, [] { return Json::object(); }, {}, {}, [] { return Json::object(); }});
  QSignalSpy unrouted(work.get(), &KitchenWork::itemsUnrouted);
  runSend(id, {});
  EXPECT_EQ((*orders->snapshot(id))["data"]["details"][0]["status"], "PLACED");
  EXPECT_EQ((*orders->snapshot(id))["kitchened"], true);
  EXPECT_TRUE(unrouted.isEmpty());
}

TEST_F(SendToKitchen, AStoreClosedMidSendStartsNoFurtherStep) {
  const std::string id = addOrder({item("Steak", {"Grill"}, {"line"})});
  const Json snapshot = *orders->snapshot(id);
  QSignalSpy finished(work.get(), &KitchenWork::sendFinished);
  EXPECT_TRUE(awaitTask(AutoKitchenService::sendToKitchen(snapshot, id, *orders, *work, {})));
  // Destroying the owner clears the QPointer held by the background part, which checks it after
  // the ticket print and stops before the display jobs. That also means no sendFinished, so
  // runSend cannot be used.
  work.reset();  // the store closes while the kitchen ticket is on its way
  for (int i = 0; i < 100; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_TRUE(kdsRows.empty());
}

TEST_F(SendToKitchen, AHeldLineReleasedByTheHoldTimerPrints) {
  // A session of its own, because the sender is handed over when the session is made and the
  // fixture's was made without one.
  auto timed = kestrio::testing::stationOrderSession(QDir(dir.path()), backend, clock,
                                                     AutoKitchenService::holdTimerSender(*work), "timed");
  const std::string id = "33333333-3333-3333-3333-333333333333";
  Json line = item("Brisket", {"Grill"});
  line["status"] = "HOLD";
  // One minute before the fake clock's noon, 11:59:00, so the hold has already expired when the
  // check runs.
  line["hold_till"] = clock.now().addSecs(-60).toString("yyyy-MM-dd HH:mm:ss").toStdString();
  QCoro::waitFor(timed->addToSynced(id, Json{{"uuid", id}, {"id", id}, {"store_id", "s1"}, {"y_m_d", "2026-03-04"},
                                              {"kind", "dinein"}, {"open", true}, {"daily_seq", -1},
                                              {"data", {{"details", {line}}, {"order", Json::object()}}}}));
  QSignalSpy finished(work.get(), &KitchenWork::sendFinished);
  // The sender discards the result of the send, so sendFinished on the shared work object is how
  // the test learns that it ended.
  QCoro::waitFor(timed->_checkExpiredHolds());
  if (finished.isEmpty()) finished.wait(10000);
  ASSERT_EQ(finished.size(), 1);
  waitFor(grill, 1);
  ASSERT_EQ(grill.prints().size(), 1u);
  EXPECT_TRUE(grill.prints()[0].contains("Brisket"));
  EXPECT_EQ((*timed->snapshot(id))["data"]["details"][0]["status"], "PLACED");
}

}  // namespace
}  // namespace kestrio
