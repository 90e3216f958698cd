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
    SelfServiceKitchenDuty::Send send = [this](Json ticket, std::string id, OrderSession& session) {
      ++sends;
      KitchenSendOptions options;
      options.forceUpsert = false;
      options.localNumberWhenUnreachable = true;
      return AutoKitchenService::sendToKitchen(std::move(ticket), std::move(id), session, *work, options);
    };
    duty = std::make_unique<SelfServiceKitchenDuty>(SelfServiceKitchenDuty::Deps{*orders, tasks, std::move(send)});
  }

  // A kiosk order of one grill line, paid in full or not.
  std::string addOrder(const char* source, bool paid, const char* station = "front") {
    const std::string id = "33333333-3333-3333-3333-333333333333";
    Json pay = Json::array();
    if (paid)
      pay.push_back(Json{{"id", "p1"}, {"status", "APPROVED"}, {"action", "SALE"}, {"method", "CREDIT"},
                         {"amount", "5.00"}, {"total", "5.00"}, {"tip", "0.00"}, {"cd", "0.00"}, {"subs", Json::array()}});
    Json line = {{"uuid", "l1"}, {"id", "l1"}, {"kind", "ITEM"}, {"name", "Burger"}, {"count", "1"},
                 {"unit_price", "5.00"}, {"status", "PENDING"}, {"kitchen", {"Grill"}}};
    QCoro::waitFor(orders->addToSynced(id, Json{{"uuid", id}, {"id", id}, {"store_id", "s1"}, {"y_m_d", "2026-03-04"},
                                                {"kind", "togo"}, {"source", source}, {"daily_seq", -1},
                                                {"station", station},
                                                {"data", {{"details", {line}}, {"order", Json::object()}, {"pay", pay}}}}));
    QCoro::waitFor(orders->editOrder(id, [](Json&) {}, -1));  // priced
    return id;
  }
  void settle() {
    QTest::qWaitFor([&] { return tasks.running() == 0; }, 5000);
    // The tickets print in the background of the send.
    for (int i = 0; i < 100; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  QTemporaryDir dir;
  kestrio::testing::CountingOrderBackend backend;
  kestrio::testing::FakeClock clock{QDateTime(QDate(2026, 3, 4), QTime(12, 0))};
  std::unique_ptr<OrderSession> orders;
  LoopbackPrinter grill;
  std::shared_ptr<PrintersSettingsSession> printers;
  std::unique_ptr<KitchenWork> work;
  StoreTaskOwner tasks;
  std::unique_ptr<SelfServiceKitchenDuty> duty;
  int sends = 0;
};

TEST_F(SelfServiceKitchen, ASendRefusedItsNumberPrintsOnceTheBackendAnswers) {
  const std::string id = addOrder("kiosk", true);
  backend.seqFailures = 1;  // the gateway is down as the payment lands
  EXPECT_FALSE(awaitTask(duty->send(id)));
  EXPECT_TRUE(duty->waiting().count(id)) << "kept for the next try";
  settle();
  EXPECT_TRUE(grill.prints().empty());
  EXPECT_TRUE(orders->needsKitchenPrint(id));

  duty->sweep();
  settle();
  ASSERT_TRUE(QTest::qWaitFor([&] { return grill.prints().size() == 1; }, 5000));
  EXPECT_TRUE(grill.prints()[0].contains("Burger"));
  EXPECT_TRUE(duty->waiting().empty());
  EXPECT_EQ(orders->snapshot(id)->value("daily_seq", Json()), 1);

  // Sent: neither a later sweep nor the kept payment's call prints it again.
  duty->sweep();
  EXPECT_TRUE(awaitTask(duty->send(id)));
  settle();
  EXPECT_EQ(grill.prints().size(), 1u);
  EXPECT_EQ(sends, 2);
}

TEST_F(SelfServiceKitchen, WithTheBackendAwayTheTicketPrintsUnderTheLocalNumberAndIsNumberedOnItsReturn) {
  const std::string id = addOrder("kiosk", true);
  backend.seqUnanswered = 2;  // the payment's send and the next try
  EXPECT_TRUE(awaitTask(duty->send(id)));
  settle();
  ASSERT_TRUE(QTest::qWaitFor([&] { return grill.prints().size() == 1; }, 5000));
  const std::string local = orders->snapshot(id)->value("local_seq", std::string());
  EXPECT_TRUE(isLocalTicketNumber(local)) << local;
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
    QCoro::waitFor(orders->clearAllLocal());
  }
}

TEST_F(SelfServiceKitchen, TheSweepTakesOnlyThisStationsOrders) {
  int swept = 0;
  SelfServiceKitchenDuty front({*orders, tasks,
                                [&swept](Json, std::string id, OrderSession& session) -> QCoro::Task<bool> {
                                  ++swept;
                                  co_await session.markKitchened(id, -1);
                                  co_return true;
                                },
                                [] { return std::string("front"); }});
  const std::string id = addOrder("kiosk", true, "kiosk-2");
  front.sweep();
  settle();
  EXPECT_EQ(swept, 0) << "the kiosk that took the payment sends its order";
  QCoro::waitFor(orders->editOrder(id, [](Json& o) { o["station"] = "front"; }, -1));
  front.sweep();
  settle();
  EXPECT_EQ(swept, 1);
}

TEST_F(SelfServiceKitchen, TwoCallersAtOnceSendOnce) {
  const std::string id = addOrder("kiosk", true);
  duty->sendInBackground(id);
  duty->sweep();
  settle();
  ASSERT_TRUE(QTest::qWaitFor([&] { return grill.prints().size() == 1; }, 5000));
  settle();
  EXPECT_EQ(grill.prints().size(), 1u);
  EXPECT_EQ(sends, 1);
}

}  // namespace
}  // namespace kestrio
