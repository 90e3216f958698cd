#pragma once
// Payment sums of a pricing run, and the paid and empty tests the payment panel, the
// order completion and the split actions ask. The tests read only what pricing wrote.
#include <cstdint>

#include "kestrio/json.h"

namespace kestrio {

// What a ticket's approved payments add up to (the payment sums).
struct PaySums {
  double total = 0;  // approved sales of every method
  bool voided = false;
  bool refunded = false;
  bool cash_pay = false, credit_pay = false, giftcard_pay = false, house_pay = false, online_pay = false;
  double cash_total = 0, credit_total = 0, giftcard_total = 0, house_total = 0, online_total = 0;
  double cash_refund = 0, credit_refund = 0;
  double cd_collected = 0, credit_cd = 0, credit_tip = 0;
  std::int64_t cash_sale_count = 0, credit_sale_count = 0, giftcard_sale_count = 0, house_sale_count = 0,
               online_sale_count = 0;
  std::int64_t cash_refund_count = 0, credit_refund_count = 0, giftcard_refund_count = 0, house_refund_count = 0,
               online_refund_count = 0;

  // The map form, keys in their fixed order.
  Json toJson() const;
};

// Refunds recorded under approved sales.
struct RefundSums {
  double total = 0;  // sign as recorded
  bool refunded = false;
};

// `payments` is the ticket's `data.pay` list; entries that are not maps count as
// empty payments. Only the exact status "APPROVED" counts here.
PaySums _calcPay(const Json& payments);
RefundSums _calcPayRefund(const Json& payments);
// One {last4} per approved card payment with a last four, in payment order.
Json cardLast4List(const Json& payments);

// Tickets and orders as stored; null means absent.
double readRemaining(const Json& ticket);
double readGrandTotal(const Json& ticket);
double readSubtotal(const Json& ticket);
bool isTicketPaid(const Json& ticket);
bool isOrderFullyPaid(const Json& order);
bool isTicketEmpty(const Json& ticket);
bool isOrderEmpty(const Json& order);
std::int64_t countPayments(const Json& order);

}  // namespace kestrio
