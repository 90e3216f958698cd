/*
 * Reads payment records and order totals out of ticket JSON, to sum payments and to tell whether a
 * ticket or a whole order is paid or empty. The sums walk the payment list and sort approved
 * records by action and method. The paid checks do not add up payments: they trust the stored
 * facts.grand_total and data.order.remaining, so both must be current before the call. A payment
 * list that is not an array counts as empty.
 */
#include "app/domain/orders/order_payment_utils.h"

#include <cmath>

#include "app/domain/orders/pricing_values.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

using pricing::field;
using pricing::recordNumber;
using pricing::upperText;

// Matches the exact spelling, unlike isApprovedAnyCase: a status of "approved" stays out of the
// sums but is counted by countPayments. The type test comes first because get_ref needs a string.
bool isApproved(const Json& payment) {
  const Json& status = field(payment, "status");
  return status.is_string() && status.get_ref<const std::string&>() == "APPROVED";
}

bool isApprovedAnyCase(const Json& payment) { return upperText(field(payment, "status")) == "APPROVED"; }

// Gives 0 when the block is not an object, so a ticket without facts has a grand total of 0 and
// does not count as paid.
double readNumberAt(const Json& ticket, const char* block, const char* key) {
  const Json& b = field(ticket, block);
  if (!b.is_object()) return 0;
  return safeFloat(field(b, key));
}

}  // namespace

Json PaySums::toJson() const {
  return Json{{"total", total},
              {"voided", voided},
              {"refunded", refunded},
              {"cash_pay", cash_pay},
              {"credit_pay", credit_pay},
              {"giftcard_pay", giftcard_pay},
              {"house_pay", house_pay},
              {"online_pay", online_pay},
              {"cash_total", cash_total},
              {"credit_total", credit_total},
              {"giftcard_total", giftcard_total},
              {"house_total", house_total},
              {"online_total", online_total},
              {"cash_refund", cash_refund},
              {"credit_refund", credit_refund},
              {"cd_collected", cd_collected},
              {"credit_cd", credit_cd},
              {"credit_tip", credit_tip},
              {"cash_sale_count", cash_sale_count},
              {"credit_sale_count", credit_sale_count},
              {"giftcard_sale_count", giftcard_sale_count},
              {"house_sale_count", house_sale_count},
              {"online_sale_count", online_sale_count},
              {"cash_refund_count", cash_refund_count},
              {"credit_refund_count", credit_refund_count},
              {"giftcard_refund_count", giftcard_refund_count},
              {"house_refund_count", house_refund_count},
              {"online_refund_count", online_refund_count}};
}

// A cash sale of 20 and a credit sale of 30 with cd 1 and tip 5 give total 50, cd_collected 1 and
// credit_tip 5. A cash refund of -10 then adds 10 to cash_refund and leaves total at 50, because
// refunds are kept apart from sales.
PaySums _calcPay(const Json& payments) {
  PaySums s;
  if (!payments.is_array()) return s;
  for (const Json& p : payments) {
    if (!isApproved(p)) continue;
    const std::string action = upperText(field(p, "action"));
    const std::string method = upperText(field(p, "method"));
    if (action == "SALE") {
      const double amount = recordNumber(p, "amount");
      const double cd = recordNumber(p, "cd");
      if (method == "CASH") {
        ++s.cash_sale_count;
        s.cash_total += amount;
        s.cash_pay = true;
      } else if (method == "CREDIT") {
        ++s.credit_sale_count;
        s.credit_total += amount;
        s.credit_cd += cd;
        s.credit_tip += recordNumber(p, "tip");
        s.credit_pay = true;
      } else if (method == "GIFTCARD") {
        ++s.giftcard_sale_count;
        s.giftcard_total += amount;
        s.giftcard_pay = true;
      } else if (method == "HOUSE") {
        ++s.house_sale_count;
        s.house_total += amount;
        s.house_pay = true;
      } else if (method == "ONLINE") {
        ++s.online_sale_count;
        s.online_total += amount;
        s.online_pay = true;
      }
      // Stands outside the method branches, so a sale with another method still reaches the
      // overall sums without having a bucket of its own.
      s.cd_collected += cd;
      s.total += amount;
    } else if (action == "REFUND") {
      // The absolute value lets refunds stored as -10 or 10 add up alike.
      const double amount = std::fabs(recordNumber(p, "amount"));
      if (method == "CASH") {
        ++s.cash_refund_count;
        s.cash_refund += amount;
      } else if (method == "CREDIT") {
        ++s.credit_refund_count;
        s.credit_refund += amount;
      } else if (method == "GIFTCARD") {
        ++s.giftcard_refund_count;
      } else if (method == "HOUSE") {
        ++s.house_refund_count;
      } else if (method == "ONLINE") {
        ++s.online_refund_count;
      }
      s.refunded = true;
    } else if (action == "VOID") {
      s.voided = true;
    }
  }
  return s;
}

// Looks at refunds nested in a sale's subs, not at the top-level ones _calcPay handles. Sale and
// sub must both be approved, and the amount is added with the sign it is read with.
RefundSums _calcPayRefund(const Json& payments) {
  RefundSums r;
  if (!payments.is_array()) return r;
  for (const Json& p : payments) {
    if (!isApproved(p) || upperText(field(p, "action")) != "SALE") continue;
    const Json& subs = field(p, "subs");
    if (!subs.is_array()) continue;
    for (const Json& sub : subs) {
      if (!isApproved(sub) || upperText(field(sub, "action")) != "REFUND") continue;
      r.total += recordNumber(sub, "amount");
      r.refunded = true;
    }
  }
  return r;
}

// The action is not looked at, so a sale and a refund on one card list its digits twice, in
// payment order.
Json cardLast4List(const Json& payments) {
  Json out = Json::array();
  if (!payments.is_array()) return out;
  for (const Json& p : payments) {
    if (!isApproved(p) || upperText(field(p, "method")) != "CREDIT") continue;
    const std::string last4 = pricing::textOf(field(p, "last4")).value_or("");
    if (!last4.empty()) out.push_back(Json{{"last4", last4}});
  }
  return out;
}

double readRemaining(const Json& ticket) { return readNumberAt(field(ticket, "data"), "order", "remaining"); }
double readGrandTotal(const Json& ticket) { return readNumberAt(ticket, "facts", "grand_total"); }
double readSubtotal(const Json& ticket) { return readNumberAt(ticket, "facts", "sub_total"); }

bool isTicketPaid(const Json& ticket) {
  if (!ticket.is_object()) return false;
  // The margin absorbs rounding: with a total of 50, 0.01 left is paid and 0.02 is not. A total of
  // 0 is never paid.
  return readGrandTotal(ticket) > 0 && readRemaining(ticket) <= 0.01;
}

bool isOrderFullyPaid(const Json& order) {
  if (!order.is_object()) return false;
  const Json& splits = field(order, "splits");
  if (!splits.is_array() || splits.empty()) return isTicketPaid(order);
  const Json& details = field(field(order, "data"), "details");
  // Lines still on the root are in no split's total, so the order stays unpaid even when the
  // splits are settled.
  if (details.is_array() && !details.empty()) return false;
  for (const Json& split : splits) {
    if (!(readGrandTotal(split) > 0 && readRemaining(split) <= 0.01)) return false;
  }
  return true;
}

// A payment that was not approved leaves the ticket empty; an approved one of any action does not.
bool isTicketEmpty(const Json& ticket) {
  const Json& data = field(ticket, "data");
  const Json& details = field(data, "details");
  if (details.is_array() && !details.empty()) return false;
  const Json& pay = field(data, "pay");
  if (pay.is_array()) {
    for (const Json& p : pay) {
      if (isApprovedAnyCase(p)) return false;
    }
  }
  return true;
}

bool isOrderEmpty(const Json& order) {
  if (!order.is_object()) return true;
  if (!isTicketEmpty(order)) return false;
  const Json& splits = field(order, "splits");
  if (splits.is_array()) {
    for (const Json& split : splits) {
      if (!isTicketEmpty(split)) return false;
    }
  }
  return true;
}

// Counts the order's own list only, not its splits, and whatever the action: an approved sale and
// an approved refund make 2.
std::int64_t countPayments(const Json& order) {
  const Json& pay = field(field(order, "data"), "pay");
  if (!pay.is_array()) return 0;
  std::int64_t n = 0;
  for (const Json& p : pay) {
    if (p.is_object() && isApprovedAnyCase(p)) ++n;
  }
  return n;
}

}  // namespace kestrio
