/*
 * Checks the payment sums on hand-written payment lists, and the paid and empty tests on tickets
 * that are either literal JSON or come from OrderFixture. The paid test draws on two places,
 * grand_total under facts and remaining under data.order, so a ticket needs both before it can
 * count as paid. Each test builds its own JSON and shares no state with the others.
 */
#include "app/domain/orders/order_payment_utils.h"

#include <gtest/gtest.h>

#include "app/domain/orders/test/order_fixture.h"

namespace kestrio {
namespace {

using testing::OrderFixture;

Json pay(const char* status, const char* action, const char* method, const char* amount, Json extra = Json::object()) {
  Json p = {{"status", status}, {"action", action}, {"method", method}, {"amount", amount}};
  // Members of extra are added last, and one with the same name replaces the value set above.
  p.update(extra);
  return p;
}

TEST(PaySums, MethodsActionsAndStatuses) {
  const Json payments = Json::array({
      pay("APPROVED", "SALE", "CASH", "10.00"),
      pay("APPROVED", "sale", "credit", "20.00", {{"cd", "0.80"}, {"tip", "3.00"}, {"last4", "4242"}}),
      pay("APPROVED", "SALE", "GIFTCARD", "5.00"),
      pay("APPROVED", "SALE", "HOUSE", "6.00"),
      pay("APPROVED", "SALE", "ONLINE", "7.00"),
      pay("APPROVED", "SALE", "POINTS", "1.00", {{"cd", "0.10"}}),  // any other method: total and cd only
      pay("approved", "SALE", "CASH", "99.00"),                     // not exactly APPROVED
      pay("APPROVED", "REFUND", "CREDIT", "-12.50"),
      pay("APPROVED", "REFUND", "GIFTCARD", "-2.00"),
      pay("APPROVED", "VOID", "CREDIT", "0", {{"last4", "4242"}}),
      pay("APPROVED", "AUTH", "CREDIT", "50.00"),
      pay("APPROVED", "TIP", "CREDIT", "5.00"),
      Json("not a payment"),
  });
  const PaySums s = _calcPay(payments);
  // 10 + 20 + 5 + 6 + 7 + 1 = 49. The lower-case 99.00, the AUTH, the TIP and both negative
  // refunds stay out.
  EXPECT_DOUBLE_EQ(s.total, 49.0);
  EXPECT_DOUBLE_EQ(s.cash_total, 10.0);
  EXPECT_DOUBLE_EQ(s.credit_total, 20.0);
  EXPECT_DOUBLE_EQ(s.giftcard_total, 5.0);
  EXPECT_DOUBLE_EQ(s.house_total, 6.0);
  EXPECT_DOUBLE_EQ(s.online_total, 7.0);
  // 0.80 from the credit sale plus 0.10 from POINTS; credit_cd below takes only the 0.80.
  EXPECT_DOUBLE_EQ(s.cd_collected, 0.9);
  EXPECT_DOUBLE_EQ(s.credit_cd, 0.8);
  EXPECT_DOUBLE_EQ(s.credit_tip, 3.0);
  // Recorded as -12.50 but summed as a positive amount, and not subtracted from credit_total.
  EXPECT_DOUBLE_EQ(s.credit_refund, 12.5);
  EXPECT_EQ(s.credit_refund_count, 1);
  EXPECT_EQ(s.giftcard_refund_count, 1);
  EXPECT_EQ(s.cash_sale_count, 1);
  EXPECT_TRUE(s.refunded);
  EXPECT_TRUE(s.voided);
  EXPECT_TRUE(s.cash_pay && s.credit_pay && s.giftcard_pay && s.house_pay && s.online_pay);
  // The void and the auth both enter the card list; the lower-case status does not.
  EXPECT_EQ(cardLast4List(payments), Json::parse(R"([{"last4":"4242"},{"last4":"4242"}])"));
  const Json keys = s.toJson();
  // One key for each PaySums field, so a new field that toJson writes changes this number.
  EXPECT_EQ(keys.size(), 28u);
  // Holds only while Json keeps insertion order; a map sorted by name would not start with total.
  EXPECT_EQ(keys.begin().key(), "total");
}

TEST(PaySums, RefundsUnderSales) {
  const Json payments = Json::array({
      pay("APPROVED", "SALE", "CREDIT", "30.00",
          {{"subs", Json::array({pay("APPROVED", "REFUND", "CREDIT", "10.00"), pay("PENDING", "REFUND", "CREDIT", "5"),
                                 pay("APPROVED", "VOID", "CREDIT", "1")})}}),
      pay("DECLINED", "SALE", "CREDIT", "30.00", {{"subs", Json::array({pay("APPROVED", "REFUND", "CREDIT", "7")})}}),
  });
  const RefundSums r = _calcPayRefund(payments);
  // Only the approved refund of 10 counts: the pending 5, the void of 1 and the approved 7 under a
  // declined sale are left out.
  EXPECT_DOUBLE_EQ(r.total, 10.0);
  EXPECT_TRUE(r.refunded);
  EXPECT_FALSE(_calcPayRefund(Json::array()).refunded);
}

struct PaidCase {
  const char* name;
  Json ticket;
  bool paid;
};

Json ticketWith(Json grandTotal, Json remaining) {
  return {{"facts", {{"grand_total", grandTotal}}}, {"data", {{"order", {{"remaining", remaining}}}}}};
}

TEST(PaidState, Tickets) {
  // The limit lies between one and two cents remaining, which absorbs a rounding cent. A grand
  // total that is zero or missing gives false even when nothing remains.
  const PaidCase cases[] = {
      {"remaining one cent", ticketWith(10.0, "0.01"), true},
      {"remaining two cents", ticketWith(10.0, "0.02"), false},
      {"overpaid", ticketWith(10.0, "-3.85"), true},
      {"zero total never paid", ticketWith(0.0, "0.00"), false},
      {"no facts", Json{{"data", {{"order", {{"remaining", "0.00"}}}}}}, false},
      {"absent", Json(), false},
      {"unreadable remaining counts zero", ticketWith("12.00", "abc"), true},
  };
  for (const auto& c : cases) EXPECT_EQ(isTicketPaid(c.ticket), c.paid) << c.name;
  EXPECT_DOUBLE_EQ(readRemaining(ticketWith(1, 2.5)), 2.5);
  // An order that is text instead of a map reads as zero remaining.
  EXPECT_DOUBLE_EQ(readRemaining(Json{{"data", {{"order", "x"}}}}), 0.0);
  EXPECT_DOUBLE_EQ(readSubtotal(Json{{"facts", {{"sub_total", "4.5"}}}}), 4.5);
}

TEST(PaidState, OrdersWithSplits) {
  const Json paidSplit = OrderFixture().line(10).payment("CASH", 10).priced(false);
  const Json unpaidSplit = OrderFixture().line(10).priced(false);
  const Json zeroSplit = OrderFixture().priced(false);
  Json order = OrderFixture().priced();
  order["splits"] = Json::array({paidSplit, paidSplit});
  // The root was priced without lines and before the splits were attached, so the true result has
  // to come from the splits.
  EXPECT_TRUE(isOrderFullyPaid(order));
  order["splits"] = Json::array({paidSplit, zeroSplit});
  // A split without lines has a zero total, which never counts as paid, so it keeps the whole
  // order open.
  EXPECT_FALSE(isOrderFullyPaid(order));
  order["splits"] = Json::array({paidSplit, unpaidSplit});
  EXPECT_FALSE(isOrderFullyPaid(order));
  // Lines left on the root keep the order open even with every split paid.
  order["splits"] = Json::array({paidSplit});
  // The root is not priced again, so its sums are unchanged and the mere presence of a line
  // decides the result.
  order["data"]["details"] = Json::array({Json::object()});
  EXPECT_FALSE(isOrderFullyPaid(order));
  // An absent order is not paid, yet isOrderEmpty below treats an absent order as empty.
  EXPECT_FALSE(isOrderFullyPaid(Json()));
  EXPECT_TRUE(isOrderFullyPaid(OrderFixture().line(5).payment("CASH", 5).priced()));
}

TEST(PaidState, EmptyTicketsAndPaymentCount) {
  Json order = OrderFixture().json();
  EXPECT_TRUE(isTicketEmpty(order));
  EXPECT_TRUE(isOrderEmpty(order));
  EXPECT_TRUE(isOrderEmpty(Json()));
  order["data"]["pay"] = Json::array({pay("approved", "AUTH", "CREDIT", "5"), pay("PENDING", "SALE", "CASH", "1"), 7});
  EXPECT_FALSE(isTicketEmpty(order));
  // _calcPay would take none of these three entries, since it wants the exact status APPROVED;
  // countPayments still finds one.
  EXPECT_EQ(countPayments(order), 1);
  Json withSplit = OrderFixture().json();
  withSplit["splits"] = Json::array({OrderFixture().line(1).json()});
  // isTicketEmpty looks at the ticket alone, while isOrderEmpty also sees the line inside the
  // split.
  EXPECT_TRUE(isTicketEmpty(withSplit));
  EXPECT_FALSE(isOrderEmpty(withSplit));
  EXPECT_EQ(countPayments(Json()), 0);
}

}  // namespace
}  // namespace kestrio
