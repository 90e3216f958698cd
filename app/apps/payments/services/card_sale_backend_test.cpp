// Two stations on one order over the real gateway (a handheld and a table tablet, each
// with its own order session and recorder): the store-wide hold lets one card sale reach
// a terminal and refuses the other, naming the first station, until the first answered.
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
  QCoro::Task<CardSale::Answer> charge(int delayMs) {
    CardSale sale(CardSale::Deps{&s.recorder(), &s.tasks, nullptr, station, 90});
    CardSale::Sale request;
    request.orderId = "o1";
    request.cents = 1000;
    request.record = Json{{"id", station + "-pay"}, {"order_id", "o1"}, {"station", station}};
    request.providerLabel = "PAX";
    int* asked = &requests;
    CardSale::Request terminal = [asked, delayMs](std::int64_t cents) -> QCoro::Task<std::optional<EcrTransactionResult>> {
      ++*asked;
      co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
      EcrTransactionResult r;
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
  // Released with the answer: the order may be charged from the tablet now.
  ASSERT_TRUE(QTest::qWaitFor([&] { return handheld.s.tasks.running() == 0; }, 5000));
  const CardSale::Answer later = awaitTask(tablet.charge(0));
  EXPECT_NE(later.message, QStringLiteral("A card transaction is still running on handheld-1"));
  EXPECT_EQ(tablet.requests, 1);
}

}  // namespace
}  // namespace kestrio
