// Two devices on one order over the real gateway (a handheld and a table tablet, or two
// machines set up under one station name, each with its own box, order session and
// recorder): the store-wide hold lets one card sale reach a terminal and refuses the
// other, naming the first station, until the backend knows the first sale.
#include <gtest/gtest.h>

#include <QTest>
#include <QCoro/QCoroTimer>

#include "app/apps/payments/services/card_sale.h"
#include "app/apps/payments/services/card_sale_lease.h"
#include "app/apps/payments/test/pay_panel_fixture.h"
#include "app/domain/orders/test/order_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

using testing::OrderFixture;
using testing::PayStation;

class CardSaleBackend : public events_test::BackendTest {};

// One station: its own order session and recorder, the store's hold through the gateway,
// and a terminal that answers after `delayMs`.
struct LeaseStation {
  explicit LeaseStation(const QString& storeId, supabase::SupabaseClient& client, std::string name)
      : lease(storeId, client), station(std::move(name)) {
    s.putPricedOrder("o1", OrderFixture().line(10.00).json());
    s.recorder().setCardSaleLease(&lease);
  }
  // `answered` false: the terminal's answer is lost.
  QCoro::Task<CardSale::Answer> charge(int delayMs, bool answered = true) {
    CardSale sale(CardSale::Deps{&s.recorder(), &s.tasks, nullptr, station, 90});
    CardSale::Sale request;
    request.orderId = orderId;
    request.cents = 1000;
    request.record = Json{{"id", station + "-pay"}, {"order_id", orderId}, {"station", station}};
    request.providerLabel = "PAX";
    int* asked = &requests;
    CardSale::Request terminal = [asked, delayMs,
                                  answered](std::int64_t cents, std::string) -> QCoro::Task<std::optional<EcrTransactionResult>> {
      ++*asked;
      co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
      EcrTransactionResult r;
      if (!answered) {
        r.unanswered = true;
        r.message = "No answer from the terminal";
        co_return r;
      }
      r.success = true;
      r.message = "Approved";
      r.referenceNumber = "P-REF";
      r.approvedAmount = std::to_string(cents);
      co_return r;
    };
    CardSale::Answer answer = co_await sale.run(std::move(request), std::move(terminal));
    (void)co_await sale.finish(std::nullopt, 0);
    co_return answer;
  }

  PayStation s;
  BackendCardSaleLease lease;
  std::string station;
  std::string orderId = "o1";
  int requests = 0;
};

TEST_F(CardSaleBackend, OneCardSaleOfAnOrderReachesATerminalAndTheOtherStationIsToldWhich) {
  auto member = std::make_unique<events_test::Member>(events_test::signIn("card-lease"));
  const QString storeId = events_test::createStore({member.get()});
  LeaseStation handheld(storeId, *member->client, "handheld-1");
  LeaseStation tablet(storeId, *member->client, "table-9");

  std::optional<CardSale::Answer> first;
  auto running = [&]() -> QCoro::Task<> { first = co_await handheld.charge(800); };
  QCoro::Task<> firstRun = running();
  ASSERT_TRUE(QTest::qWaitFor([&] { return handheld.requests == 1; }, 5000)) << "the first sale reached its terminal";

  const CardSale::Answer refused = awaitTask(tablet.charge(0));
  EXPECT_EQ(refused.outcome, CardSale::Outcome::refused);
  EXPECT_EQ(refused.message, QStringLiteral("A card transaction is still running on handheld-1"));
  EXPECT_EQ(tablet.requests, 0) << "the second sale never reached a terminal";

  testing::finish(std::move(firstRun));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->outcome, CardSale::Outcome::approved);
}

// Each first sale runs to its end on one device; the second device (its own copy of the
// order, without the first sale's record) then tries the same order.
TEST_F(CardSaleBackend, TheSecondDeviceIsRefusedUntilTheBackendKnowsTheFirstSale) {
  struct Case {
    const char* name;
    const char* firstStation;
    const char* secondStation;
    bool firstAnswered;   // false: the first terminal's answer is lost
    bool secondDuringSale;  // the second asks while the first terminal still works
  } cases[] = {
      {"two machines set up under one station name", "Counter 1", "Counter 1", true, true},
      {"an unknown answer on the first, then a second device", "handheld-1", "table-9", false, false},
      {"approved, then a stale second copy before the upload", "handheld-1", "table-9", true, false},
  };
  auto member = std::make_unique<events_test::Member>(events_test::signIn("card-lease-devices"));
  const QString storeId = events_test::createStore({member.get()});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LeaseStation first(storeId, *member->client, c.firstStation);
    LeaseStation second(storeId, *member->client, c.secondStation);
    // One order per case: each case's hold is its own.
    const std::string orderId = std::string("o-") + c.name;
    first.s.putPricedOrder(orderId, OrderFixture().line(10.00).json());
    second.s.putPricedOrder(orderId, OrderFixture().line(10.00).json());
    first.orderId = second.orderId = orderId;

    std::optional<CardSale::Answer> firstAnswer;
    auto running = [&]() -> QCoro::Task<> { firstAnswer = co_await first.charge(c.secondDuringSale ? 800 : 0, c.firstAnswered); };
    QCoro::Task<> firstRun = running();
    if (c.secondDuringSale) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return first.requests == 1; }, 5000));
    } else {
      testing::finish(std::move(firstRun));
      ASSERT_TRUE(QTest::qWaitFor([&] { return first.s.tasks.running() == 0; }, 10000));
    }

    const CardSale::Answer refused = awaitTask(second.charge(0));
    EXPECT_EQ(refused.outcome, CardSale::Outcome::refused);
    EXPECT_EQ(refused.message, QStringLiteral("A card transaction is still running on %1").arg(QString::fromLatin1(c.firstStation)));
    EXPECT_EQ(second.requests, 0) << "the second sale never reached a terminal";
    if (c.secondDuringSale) testing::finish(std::move(firstRun));
    ASSERT_TRUE(firstAnswer.has_value());
    EXPECT_EQ(firstAnswer->outcome, c.firstAnswered ? CardSale::Outcome::approved : CardSale::Outcome::unknown);
    EXPECT_EQ(first.requests, 1);
  }
}

// Staff find the unknown sale not charged: the order may be charged again from any device.
TEST_F(CardSaleBackend, AnUnknownSaleSettledByStaffFreesTheOrder) {
  auto member = std::make_unique<events_test::Member>(events_test::signIn("card-lease-settled"));
  const QString storeId = events_test::createStore({member.get()});
  LeaseStation handheld(storeId, *member->client, "handheld-1");
  LeaseStation tablet(storeId, *member->client, "table-9");
  EXPECT_EQ(awaitTask(handheld.charge(0, false)).outcome, CardSale::Outcome::unknown);
  ASSERT_TRUE(QTest::qWaitFor([&] { return handheld.s.tasks.running() == 0; }, 10000));
  EXPECT_EQ(awaitTask(tablet.charge(0)).outcome, CardSale::Outcome::refused);

  PaymentRecorder::Mark mark{"o1", -1, "handheld-1-pay",
                             Json{{"status", "DECLINED"}, {"gw_status", "DECLINED"}, {"msg", "Not charged"}},
                             std::nullopt};
  (void)awaitTask(PaymentRecorder::outcome(handheld.s.recorder().markPayment(std::move(mark))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return handheld.s.tasks.running() == 0; }, 10000));
  const CardSale::Answer later = awaitTask(tablet.charge(0));
  EXPECT_EQ(later.outcome, CardSale::Outcome::approved);
  EXPECT_EQ(tablet.requests, 1);
}

}  // namespace
}  // namespace kestrio
