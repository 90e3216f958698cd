/*
 * Runs the duty with the store's real kitchen send against a loopback printer and a backend that
 * can refuse or not answer a daily number. Each test puts one order into the session, asks for it
 * through send(), sweep() or the retry timer, then compares the printed tickets with the duty's
 * waiting and unnumbered sets. The sends counter shows how often the duty reached its sender,
 * which the tickets alone would not tell. Background work needs a running event loop, so a test
 * calls settle() before it checks what was or was not printed.
 */
#include "app/services/kitchen/self_service_kitchen_duty.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include "app/domain/orders/ticket_number.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/kitchen/auto_kitchen_service.h"
#include "app/services/kitchen/test/counting_order_backend.h"
#include "app/services/kitchen/test/printers_fixture.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_task_owner.h"
#include "app/state/store/test/fake_clock.h"

namespace kestrio {
namespace {

using testing::LoopbackPrinter;

// A station with one kitchen printer on loopback and the store's real kitchen send.
class SelfServiceKitchen : public ::testing::Test {
 protected:
  // Built in order of need: the printers document holds the port grill already listens on, and the
  // duty's send keeps a reference to work. The printers lambda reads the member when it is called,
  // so kitchens() can swap the document later without rebuilding work.
  void SetUp() override {
    orders = kestrio::testing::stationOrderSession(QDir(dir.path()), backend, clock);
    Json data = {{"kitchen", {{"printers", Json::array({Json{{"name", "Grill"}, {"enable", true},
                                                             {"printer", {{"type", "network"}, {"ip", "127.0.0.1"},
                                                                          {"port", grill.port()}}}}})}}}};
    printers = kestrio::testing::loadedPrinters(dir.filePath("store.db"), data);
    work = std::make_unique<KitchenWork>(KitchenWork::Deps{
        [this] { return static_cast<const PrintersSettingsSession*>(printers.get()); },
        [] {
          KitchenStation s;
          s.stationId = "front";
          return s;
        },
        [] { return std::nullopt; }, [] { return Json::object(); }, {}, {}});
    // No station is given, so this duty's sweep takes orders of any station. The retry interval
    // stays at its default of 30 seconds, so tests using this duty ask for the next try themselves
    // through sweep().
    duty = std::make_unique<SelfServiceKitchenDuty>(SelfServiceKitchenDuty::Deps{*orders, tasks, countedSend()});
  }

  // The store's own send, counted.
  SelfServiceKitchenDuty::Send countedSend() {
    // Counts before forwarding, so a try that fails counts as well. A call that send() answers by
    // itself, because nothing is owed or a send is in flight, does not.
    return [this, send = SelfServiceKitchenDuty::storeSend(*work)](Json ticket, std::string id, OrderSession& session) {
      ++sends;
      return send(std::move(ticket), std::move(id), session);
    };
  }

  // The kitchen name has to match a printer's name in the loaded document for the line to have
  // somewhere to print.
  static Json line(const char* id, const char* name, const char* kitchen, const char* price = "5.00") {
    return Json{{"uuid", id}, {"id", id}, {"kind", "ITEM"}, {"name", name}, {"count", "1"},
                {"unit_price", price}, {"status", "PENDING"}, {"kitchen", {kitchen}}};
  }

  // A kiosk order of one grill line, paid in full or not.
  std::string addOrder(const char* source, bool paid, const char* station = "front") {
    return addOrder(source, paid, Json::array({line("l1", "Burger", "Grill")}), "5.00", station);
  }
  // The id is fixed, so a test that loops over cases clears the session before adding the next
  // order. The total must cover the lines' prices, as 5.00 + 3.00 needs 8.00, or isDue() refuses
  // the order as not fully paid.
  std::string addOrder(const char* source, bool paid, Json details, const char* total,
                       const char* station = "front") {
    const std::string id = "33333333-3333-3333-3333-333333333333";
    Json pay = Json::array();
    if (paid)
      pay.push_back(Json{{"id", "p1"}, {"status", "APPROVED"}, {"action", "SALE"}, {"method", "CREDIT"},
                         {"amount", total}, {"total", total}, {"tip", "0.00"}, {"cd", "0.00"}, {"subs", Json::array()}});
    // A daily_seq of -1 marks an order without a daily number, which makes the send ask the
    // backend for one.
    QCoro::waitFor(orders->addToSynced(id, Json{{"uuid", id}, {"id", id}, {"store_id", "s1"}, {"y_m_d", "2026-03-04"},
                                                {"kind", "togo"}, {"source", source}, {"daily_seq", -1},
                                                {"station", station},
                                                {"data", {{"details", std::move(details)}, {"order", Json::object()}, {"pay", pay}}}}));
    QCoro::waitFor(orders->editOrder(id, [](Json&) {}, -1));  // priced
    return id;
  }
  // The kitchens of the store: each name on its printer's port.
  void kitchens(const std::vector<std::pair<const char*, quint16>>& named) {
    Json list = Json::array();
    for (const auto& [name, port] : named)
      list.push_back(Json{{"name", name}, {"enable", true},
                          {"printer", {{"type", "network"}, {"ip", "127.0.0.1"}, {"port", port}}}});
    // Each call opens its own file, printers1.db and then printers2.db, so a new set of kitchens
    // does not load over an earlier one.
    printers = kestrio::testing::loadedPrinters(dir.filePath(QStringLiteral("printers%1.db").arg(++printerFiles)),
                                                Json{{"kitchen", {{"printers", list}}}});
  }
  std::string statusOf(const std::string& id, size_t line) {
    return orders->snapshot(id)->at("data").at("details").at(line).value("status", std::string());
  }
  // Waits for the store's tasks first and then pumps events for tickets still on their way. The
  // result of the wait is dropped: a task that hangs for 5 seconds shows up only in the
  // expectations that follow.
  void settle() {
    (void)QTest::qWaitFor([&] { return tasks.running() == 0; }, 5000);
    // The tickets print in the background of the send.
    for (int i = 0; i < 100; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  // Members are destroyed in reverse order, so duty goes before the tasks, work and orders it
  // refers to, and the directory goes last, after the sessions with box files in it.
  QTemporaryDir dir;
  kestrio::testing::CountingOrderBackend backend;
  // Noon is past the session's 03:00 day start, so the business day equals the calendar day that
  // addOrder writes in y_m_d.
  kestrio::testing::FakeClock clock{QDateTime(QDate(2026, 3, 4), QTime(12, 0))};
  std::unique_ptr<OrderSession> orders;
  LoopbackPrinter grill;
  std::shared_ptr<PrintersSettingsSession> printers;
  std::unique_ptr<KitchenWork> work;
  StoreTaskOwner tasks;
  std::unique_ptr<SelfServiceKitchenDuty> duty;
  int sends = 0;
  int printerFiles = 0;
};

// A refusal differs from no answer: the local number is meant for an unreachable backend, so here
// nothing prints and the whole order stays waiting.
TEST_F(SelfServiceKitchen, ASendRefusedItsNumberPrintsOnceTheBackendAnswers) {
  const std::string id = addOrder("kiosk", true);
  backend.seqFailures = 1;  // the gateway is down as the payment lands
  EXPECT_FALSE(awaitTask(duty->send(id)));
  EXPECT_TRUE(duty->waiting().count(id)) << "kept for the next try";
  settle();
  EXPECT_TRUE(grill.prints().empty());
  EXPECT_TRUE(orders->needsKitchenPrint(id));

  // The sweep starts from the waiting set, and with the one failure used up the same order now
  // gets its number.
  duty->sweep();
  settle();
  ASSERT_TRUE(QTest::qWaitFor([&] { return grill.prints().size() == 1; }, 5000));
  EXPECT_TRUE(grill.prints()[0].contains("Burger"));
  EXPECT_TRUE(duty->waiting().empty());
  // The backend counts up only on success, so the refused call used no number and the order gets
  // 1.
  EXPECT_EQ(orders->snapshot(id)->value("daily_seq", Json()), 1);

  // Sent: neither a later sweep nor the kept payment's call prints it again.
  duty->sweep();
  EXPECT_TRUE(awaitTask(duty->send(id)));
  settle();
  EXPECT_EQ(grill.prints().size(), 1u);
  // One refused try and one that printed. The later sweep and send find needsKitchenPrint() false
  // and return before the sender is called.
  EXPECT_EQ(sends, 2);
}

// Follows the two debts apart: the ticket is settled by the first send, while the number stays
// owed in unnumbered() and is fetched by number(), which never calls the sender.
TEST_F(SelfServiceKitchen, WithTheBackendAwayTheTicketPrintsUnderTheLocalNumberAndIsNumberedOnItsReturn) {
  const std::string id = addOrder("kiosk", true);
  backend.seqUnanswered = 2;  // the payment's send and the next try
  EXPECT_TRUE(awaitTask(duty->send(id)));
  settle();
  ASSERT_TRUE(QTest::qWaitFor([&] { return grill.prints().size() == 1; }, 5000));
  const std::string local = orders->snapshot(id)->value("local_seq", std::string());
  EXPECT_TRUE(isLocalTicketNumber(local)) << local;
  // The guest and the kitchen must see the same number, so the ticket has to carry the local one
  // stored on the order.
  EXPECT_TRUE(grill.prints()[0].contains(QByteArray::fromStdString("#" + local))) << grill.prints()[0].toStdString();
  EXPECT_EQ(orders->snapshot(id)->value("daily_seq", Json()), -1);
  EXPECT_FALSE(orders->needsKitchenPrint(id)) << "marked sent as any send marks it";
  EXPECT_TRUE(duty->waiting().empty());
  EXPECT_TRUE(duty->unnumbered().count(id));

  // Still no answer: the order keeps waiting for its number.
  duty->sweep();
  settle();
  EXPECT_EQ(orders->snapshot(id)->value("daily_seq", Json()), -1);
  EXPECT_TRUE(duty->unnumbered().count(id));
  // number() saves the order only after ensureDailySeq() has returned a number, so an unanswered
  // try leaves no save behind.
  EXPECT_EQ(backend.saves, 0);

  // The backend answers: numbered and saved, the local number kept, nothing printed again.
  duty->sweep();
  settle();
  EXPECT_EQ(orders->snapshot(id)->value("daily_seq", Json()), 1);
  EXPECT_EQ(orders->snapshot(id)->value("local_seq", std::string()), local);
  EXPECT_TRUE(duty->unnumbered().empty());
  EXPECT_EQ(backend.saves, 1);
  duty->sweep();
  EXPECT_TRUE(awaitTask(duty->send(id)));
  settle();
  EXPECT_EQ(grill.prints().size(), 1u);
  EXPECT_EQ(sends, 1);
  EXPECT_EQ(backend.seq, 1) << "one daily number asked for and given";
}

// Each case fails one half of isDue(): the first lacks the payment, the second the kiosk source.
// send() still answers true, since true means nothing is left to send, not that something was
// sent.
TEST_F(SelfServiceKitchen, OnlyPaidKioskOrdersAreOwedToTheKitchen) {
  struct Case {
    const char* name;
    const char* source;
    bool paid;
  } cases[] = {{"an unpaid kiosk order", "kiosk", false}, {"a paid tableside order", "tableside", true}};
  for (const Case& c : cases) {
    const std::string id = addOrder(c.source, c.paid);
    EXPECT_TRUE(awaitTask(duty->send(id))) << c.name;
    duty->sweep();
    settle();
    EXPECT_EQ(sends, 0) << c.name;
    EXPECT_TRUE(duty->waiting().empty()) << c.name;
    // Both cases use the same order id, so the first order must be gone before the second is
    // added.
    QCoro::waitFor(orders->clearAllLocal());
  }
}

// Needs its own duty, because the fixture's has no station and would sweep the order of kiosk-2
// too.
TEST_F(SelfServiceKitchen, TheSweepTakesOnlyThisStationsOrders) {
  int swept = 0;
  // The sender is a coroutine that reaches swept through its capture, so the duty holding it and
  // the counter must both outlive the task; settle() lets it finish first.
  SelfServiceKitchenDuty front({*orders, tasks,
                                [&swept](Json, std::string id, OrderSession& session) -> QCoro::Task<bool> {
                                  ++swept;
                                  // The sender has to mark the order itself. Without the mark
                                  // needsKitchenPrint() stays true and the order would still be
                                  // owed after a successful send.
                                  co_await session.markKitchened(id, -1);
                                  co_return true;
                                },
                                [] { return std::string("front"); }});
  const std::string id = addOrder("kiosk", true, "kiosk-2");
  front.sweep();
  settle();
  EXPECT_EQ(swept, 0) << "the kiosk that took the payment sends its order";
  // Only the station changes, so the second sweep differs from the first in nothing but the
  // filter's answer.
  QCoro::waitFor(orders->editOrder(id, [](Json& o) { o["station"] = "front"; }, -1));
  front.sweep();
  settle();
  EXPECT_EQ(swept, 1);
}

// Whichever call comes second finds the id in inFlight_ or the order already marked sent, so it
// returns without calling the sender.
TEST_F(SelfServiceKitchen, TwoCallersAtOnceSendOnce) {
  const std::string id = addOrder("kiosk", true);
  duty->sendInBackground(id);
  duty->sweep();
  settle();
  ASSERT_TRUE(QTest::qWaitFor([&] { return grill.prints().size() == 1; }, 5000));
  // A second ticket could arrive after the first, so events run once more before the count is
  // taken as final.
  settle();
  EXPECT_EQ(grill.prints().size(), 1u);
  EXPECT_EQ(sends, 1);
}

// The kiosk's kitchen prints before it marks: a refusing kitchen's lines stay pending and
// the order is kept, and the retry, with nobody asking, prints only what is still owed.
TEST_F(SelfServiceKitchen, ARefusingKitchenKeepsItsLinesOwedAndTheRetryPrintsOnlyThose) {
  struct Case {
    const char* name;
    bool grillUp;  // the Grill takes its ticket; the Bar always refuses the first time
  } cases[] = {{"one of two kitchens refuses", true}, {"every kitchen refuses", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing listens on this port, so connections to it are refused until the test opens a
    // printer there.
    const quint16 barPort = LoopbackPrinter::closedPort();
    const quint16 grillPort = c.grillUp ? grill.port() : LoopbackPrinter::closedPort();
    kitchens({{"Grill", grillPort}, {"Bar", barPort}});
    // grill lives through both cases and keeps its tickets, so the count is taken relative to this
    // one.
    const size_t grillBefore = grill.prints().size();
    sends = 0;
    // A 50 ms interval lets the timer do the retrying within the test. The duty belongs to one
    // case and takes its timer and waiting set with it.
    SelfServiceKitchenDuty retrying({*orders, tasks, countedSend(), {}, std::chrono::milliseconds(50)});
    const std::string id = addOrder(
        "kiosk", true, Json::array({line("l1", "Burger", "Grill"), line("l2", "Lemonade", "Bar", "3.00")}), "8.00");

    EXPECT_FALSE(awaitTask(retrying.send(id))) << "the send says what the kitchen has not got";
    // Lines are marked one by one: the Grill's line is placed as soon as its ticket is taken, even
    // though the send as a whole answers false.
    EXPECT_EQ(statusOf(id, 0), c.grillUp ? "PLACED" : "PENDING");
    EXPECT_EQ(statusOf(id, 1), "PENDING");
    EXPECT_TRUE(orders->needsKitchenPrint(id));
    EXPECT_TRUE(retrying.waiting().count(id)) << "kept for the retry";
    if (c.grillUp) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return grill.prints().size() == grillBefore + 1; }, 5000));
      EXPECT_TRUE(grill.prints().back().contains("Burger"));
      EXPECT_FALSE(grill.prints().back().contains("Lemonade"));
    }

    // The kitchens are back on the same ports; nobody sweeps.
    LoopbackPrinter bar(barPort);
    // The port was free between the two uses and something else may have taken it, so a failed
    // bind has to stop the test here.
    ASSERT_TRUE(bar.listening()) << bar.errorString().toStdString();
    std::unique_ptr<LoopbackPrinter> grillBack;
    if (!c.grillUp) {
      grillBack = std::make_unique<LoopbackPrinter>(grillPort);
      ASSERT_TRUE(grillBack->listening());
    }
    // Both conditions are needed: the lines are marked inside the sender, while the id leaves
    // waiting() only after the sender has returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !orders->needsKitchenPrint(id) && retrying.waiting().empty(); }, 10000));
    settle();
    // Several tries may have failed before the printer opened, yet only the one that got through
    // leaves a ticket.
    ASSERT_EQ(bar.prints().size(), 1u) << "one Bar ticket";
    EXPECT_TRUE(bar.prints()[0].contains("Lemonade"));
    EXPECT_FALSE(bar.prints()[0].contains("Burger"));
    if (c.grillUp) {
      EXPECT_EQ(grill.prints().size(), grillBefore + 1) << "the Grill's line is not printed again";
    } else {
      ASSERT_EQ(grillBack->prints().size(), 1u);
      EXPECT_TRUE(grillBack->prints()[0].contains("Burger"));
    }
    EXPECT_EQ(statusOf(id, 0), "PLACED");
    EXPECT_EQ(statusOf(id, 1), "PLACED");

    // Owed nothing now: the timer is quiet and a further send prints nothing.
    const int before = sends;
    EXPECT_TRUE(awaitTask(retrying.send(id)));
    // Long enough for about four 50 ms ticks, so a timer left running would have had its chance to
    // send.
    QTest::qWait(200);
    // Compared with the count taken just before, because the number of earlier tries depends on
    // timing.
    EXPECT_EQ(sends, before);
    EXPECT_EQ(bar.prints().size(), 1u);
    QCoro::waitFor(orders->clearAllLocal());
  }
}

}  // namespace
}  // namespace kestrio
