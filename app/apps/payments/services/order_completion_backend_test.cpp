// Completion over the real gateway: the sold card is activated, the coupon used and the
// customer's counters raised by the backend, whether the order is paid at once or
// split by split.
#include <gtest/gtest.h>

#include "app/domain/orders/test/order_fixture.h"
#include "app/apps/payments/services/order_completion_service.h"
#include "app/apps/payments/test/pay_panel_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/orders/order_session.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/payments/coupon_service.h"
#include "app/services/payments/customer_service.h"
#include "app/services/payments/gift_card_service.h"

namespace kestrio {
namespace {

using events_test::harness;
using testing::OrderFixture;
using testing::PayStation;

// Reads one column of the first row as text. No rows, a missing column and null all give an empty
// string; a value that is not a string is dumped as JSON, so true becomes "true".
std::string first(const Json& rows, const char* key) {
  if (!rows.is_array() || rows.empty() || !rows[0].contains(key) || rows[0][key].is_null()) return {};
  const Json& v = rows[0][key];
  return v.is_string() ? v.get<std::string>() : v.dump();
}

// A signed-in member with a store of its own. The member is initialised before the body runs
// because createStore needs it, and the organisation id is read back from the store's row.
struct Store {
  events_test::Member member;
  QString storeId;
  QString orgId;
  explicit Store(const char* who) : member(events_test::signIn(who)) {
    storeId = events_test::createStore({&member});
    orgId = QString::fromStdString(first(
        harness().query("SELECT org_id::text AS id FROM app_public.stores WHERE id = $1::uuid", {storeId}), "id"));
  }
  // The coupon goes in first because the redemption needs its returned id. "R-WHOLE" gives coupon
  // code "C-R-WHOLE", while the redemption keeps the bare code that the order line carries.
  void seedRedemption(const char* code) const {
    const Json coupon = harness().query(
        "INSERT INTO app_public.coupon_tb (org_id, store_id, code, name, type, scope, value, org_wide) "
        "VALUES ($1::uuid, $2::uuid, 'C-' || $3::text, 'Ten off', 'PERCENT', 'ORDER', 10, true) RETURNING id::text",
        {orgId, storeId, code});
    harness().query(
        "INSERT INTO app_public.coupon_redemption_tb (org_id, coupon_id, store_id, redemption_code, phone) "
        "VALUES ($1::uuid, $2::uuid, $3::uuid, $4, '5550100')",
        {orgId, QString::fromStdString(first(coupon, "id")), storeId, code});
  }
  std::string redemptionStatus(const char* code) const {
    return first(harness().query("SELECT status FROM app_public.coupon_redemption_tb WHERE redemption_code = $1",
                                 {code}),
                 "status");
  }
  // Cast to text in the query so the decimals survive for an exact comparison such as "30.00"; an
  // empty string means the organisation has no such card.
  std::string cardBalance(const char* card) const {
    return first(harness().query("SELECT balance::text AS b FROM app_public.giftcard_tb WHERE org_id = $1::uuid "
                                 "AND card_number = $2",
                                 {orgId, card}),
                 "b");
  }
};

// The fields that make a line a gift card sale: the card to load and the amount to put on it.
Json giftCardLine(const char* card, double amount) {
  return Json{{"kind", "GIFTCARD"}, {"gc_card_number", card}, {"gc_amount", amount}};
}

class OrderCompletionBackend : public events_test::BackendTest {};

// Runs the same sale twice, as one ticket and as two splits, and checks both the marks on the
// order lines and the rows in the database.
TEST_F(OrderCompletionBackend, TheSoldCardAndTheCouponAreFulfilledPaidAtOnceOrSplitBySplit) {
  const Store store("oc-fulfil");
  store.seedRedemption("R-WHOLE");
  store.seedRedemption("R-SPLIT");
  GiftCardService cards(store.orgId, store.storeId, *store.member.client);
  CouponService coupons(store.orgId, store.storeId, *store.member.client);

  {
    PayStation station;
    // The cash of 35 covers both lines, 30 for the card and 5 for the coupon line.
    station.putPricedOrder("whole", OrderFixture()
                                        .line(30, "0.00", 1, giftCardLine("7100", 30))
                                        .line(5, "0.00", 1, {{"redemption_code", "R-WHOLE"}})
                                        .payment("CASH", 35)
                                        .json());
    const auto result = awaitTask(OrderCompletionService::onOrderFullyPaid(
        *station.orders, "whole", -1, PayMethod::cash, {&cards, &coupons, nullptr}));
    // A result comes back only when a card failed, so no value here means the load went through.
    EXPECT_FALSE(result.has_value());
    const Json& lines = (*station.orders->getById("whole"))["data"]["details"];
    EXPECT_EQ(lines[0]["gc_fulfilled"], true);
    EXPECT_TRUE(lines[0]["gc_tx_id"].is_string());
    EXPECT_EQ(lines[1]["coupon_fulfilled"], true);
  }
  EXPECT_EQ(store.cardBalance("7100"), "30.00");
  EXPECT_EQ(store.redemptionStatus("R-WHOLE"), "USED");

  PayStation station;
  OrderFixture card;
  card.line(20, "0.00", 1, giftCardLine("7200", 20)).payment("CASH", 20);
  OrderFixture coupon;
  coupon.line(6, "0.00", 1, {{"redemption_code", "R-SPLIT"}}).payment("CASH", 6);
  station.putPricedOrder("split", OrderFixture().split(card).split(coupon).json());
  // Each split is completed under its own index. Whichever call closes the whole order goes over
  // tickets -1, 0 and 1, so a card on one split is loaded even when the other split's call closes
  // the order.
  for (int idx : {0, 1})
    EXPECT_FALSE(awaitTask(OrderCompletionService::onOrderFullyPaid(*station.orders, "split", idx, PayMethod::cash,
                                                                     {&cards, &coupons, nullptr}))
                     .has_value());
  EXPECT_EQ(store.cardBalance("7200"), "20.00");
  EXPECT_EQ(store.redemptionStatus("R-SPLIT"), "USED");
  const Json& order = *station.orders->getById("split");
  // Read from the root: completing a split edits only that split, and the root is closed by the
  // separate check that the order is fully paid.
  EXPECT_EQ(order["status"], "CLOSED");
  EXPECT_EQ(order["splits"][0]["data"]["details"][0]["gc_fulfilled"], true);
  EXPECT_EQ(order["splits"][1]["data"]["details"][0]["coupon_fulfilled"], true);
}

// Two orders for the same amount and customer, one paid in cash and one with points; only the
// first may move the counters.
TEST_F(OrderCompletionBackend, LoyaltyIsCountedByTheBackendExceptForPoints) {
  const Store store("oc-loyal");
  // Starting counters are non-zero so that an update which overwrites instead of adding would
  // show.
  harness().query(
      "INSERT INTO app_public.customer_tb (store_id, phone, name, point, ticket, checkin, spending, pvt_msg) "
      "VALUES ($1::uuid, '5550123', 'Ann', 5, 1, 2, 12.5, 'likes the window seat')",
      {store.storeId});
  PayStation station;
  // With all three flags off the service returns before it looks at the ticket.
  for (const char* flag : {"auto_count_visit", "auto_count_point", "auto_count_spending"})
    station.setDocument("customer", {"data", flag}, true);
  // A null rate makes the service fall back to 10 points per unit of money, which the point check
  // below relies on.
  station.setDocument("customer", {"data", "ticket2point"}, nullptr);
  CustomerService customers(store.storeId, *station.context, *store.member.client);
  const auto pay = [&](const char* id, PayMethod method) {
    // The phone is padded with blanks on purpose: the service trims it before looking for the
    // customer stored as 5550123.
    station.putPricedOrder(id, OrderFixture().top("cust_phone", " 5550123 ").line(19.99).payment("CASH", 19.99).json());
    awaitTask(OrderCompletionService::onOrderFullyPaid(*station.orders, id, -1, method, {nullptr, nullptr, &customers}));
  };
  pay("o1", PayMethod::cash);
  pay("o2", PayMethod::points);  // earns nothing
  // Loyalty failures are logged and absorbed by the service, so the stored row is what shows
  // whether the counting worked.
  const Json row = awaitTask(customers.getByPhone("5550123"));
  ASSERT_TRUE(row.is_object());
  // 19.99 x 10 is 199.9, cut to 199, so 5 becomes 204; counting the points order too would give
  // 403.
  EXPECT_EQ(row["point"], 5 + 199) << "19.99 x 10 truncated";
  // The ticket counter rises by one along with the points, from 1 to 2.
  EXPECT_EQ(row["ticket"], 2);
  EXPECT_EQ(row["checkin"], 3);
  // 12.5 + 19.99 = 32.49, the cash order alone.
  EXPECT_DOUBLE_EQ(row["spending"].get<double>(), 32.49);
  // The counter update must leave the customer's other columns as they were.
  EXPECT_EQ(row["pvt_msg"], "likes the window seat");
}

}  // namespace
}  // namespace kestrio
