/*
 * Turns the day's stored orders into records for the pick lists and the history. The pick lists
 * share one filter, forEachOffered, which decides per mode what may be chosen, and fill, which
 * copies the fields out. The history takes a wider path: it lists each payment that has an action,
 * and its can... methods then decide what may be done with an entry. Records hold copies, so they
 * stay usable after the orders change. Amounts are kept as stored text, with cents computed beside
 * them for arithmetic.
 */
#include "app/apps/ecr/ecr_transactions.h"

#include <QDateTime>
#include <algorithm>

#include "app/state/settings_values.h"
#include "app/utils/money.h"

namespace kestrio {
namespace {

using settings::textOf;

std::string textAt(const Json& map, const char* key, const std::string& fallback = {}) {
  if (!map.is_object()) return fallback;
  auto it = map.find(key);
  if (it == map.end()) return fallback;
  return textOf(*it).value_or(fallback);
}

// Strict on purpose of the type: a stored 1 or "true" counts as false, as does a missing key.
bool trueAt(const Json& map, const char* key) {
  if (!map.is_object()) return false;
  auto it = map.find(key);
  return it != map.end() && it->is_boolean() && it->get<bool>();
}

// Texts that are not numbers count as 0.
std::int64_t moneyCents(const std::string& text) { return recordMoneyToCents(Json(text)); }

// The gateway's key wins by being present, even with an empty text; `action` is read when
// `gw_action` is absent altogether.
std::string actionOf(const Json& p) {
  if (p.contains("gw_action")) return textAt(p, "gw_action");
  return textAt(p, "action");
}

std::string gatewayOf(const Json& p) {
  if (p.contains("gateway")) return textAt(p, "gateway");
  return textAt(p, "gw_kind");
}

bool isPax(const Json& p) { return settings::upper(gatewayOf(p)) == "PAX"; }
bool isSaleOrAuth(const std::string& a) { return a == "SALE" || a == "AUTH"; }
bool isRefundAction(const std::string& a) { return a == "REFUND" || a == "RETURN"; }

// Returns a reference, so the fallback is a static object that outlives the call.
const Json& dataOf(const Json& order) {
  static const Json empty = Json::object();
  auto it = order.find("data");
  return it != order.end() && it->is_object() ? *it : empty;
}

bool orderVoided(const Json& order) {
  return textAt(order, "status") == "VOIDED" || trueAt(dataOf(order).value("order", Json::object()), "voided");
}

// Goes through double so that 12 and 12.0 both give 12. An order without a number gets 0 and sorts
// behind the numbered ones.
int dailySeqOf(const Json& order) {
  auto it = order.find("daily_seq");
  if (it == order.end() || !it->is_number()) return 0;
  return static_cast<int>(it->get<double>());
}

void fill(EcrPickedTransaction& t, const Json& order, const Json& p) {
  t.orderId = textAt(order, "uuid");
  t.dailySeq = dailySeqOf(order);
  t.transId = textAt(p, "trans_id");
  t.amount = textAt(p, "amount", "0.00");
  t.cardType = textAt(p, "card_type");
  t.last4 = textAt(p, "last4");
  t.createdAt = textAt(p, "created_at");
  t.payment = p;
  t.tipCents = moneyCents(textAt(p, "tip", "0.00"));
}

enum class Pick { adjust, void_, refund };

// Calls `take` for each payment the mode offers, in order-session order.
template <class F>
void forEachOffered(const DayOrders& orders, Pick pick, F take) {
  for (const Json* order : orders) {
    if (!order || !order->is_object() || textAt(*order, "source") != "ecr") continue;
    const bool voided = orderVoided(*order);
    // A voided order may still hold a payment that is not voided itself, so the void list goes on
    // with it and passes the flag along.
    if (voided && pick != Pick::void_) continue;
    // value() returns a copy, which the reference keeps alive for this order's turn. The `p` given
    // to `take` points into that copy, so `take` must copy what it wants to keep.
    const Json& pay = dataOf(*order).value("pay", Json::array());
    if (!pay.is_array()) continue;
    for (const Json& p : pay) {
      if (!p.is_object()) continue;
      const std::string status = textAt(p, "status");
      // A sale whose answer was lost may have charged: it can be voided, nothing else.
      const bool unknown = status == "UNKNOWN";
      // The reference is required in each mode. An UNKNOWN sale with trans_id "77" passes here for
      // void and is dropped for adjust and refund.
      if ((status != "APPROVED" && !(unknown && pick == Pick::void_)) || textAt(p, "trans_id").empty()) continue;
      const std::string action = actionOf(p);
      // Inside the switch `continue` moves on to the next payment, while `break` leads to `take`.
      switch (pick) {
        case Pick::adjust:
          if (!isSaleOrAuth(action)) continue;
          break;
        case Pick::void_:
          // Refunds can be voided on PAX alone: an approved RETURN is offered there and skipped
          // for another gateway.
          if (!isSaleOrAuth(action) && !(isRefundAction(action) && isPax(p))) continue;
          if (trueAt(p, "voided")) continue;
          // A refunded sale has given its money back: voiding it too would pay out twice.
          if (isSaleOrAuth(action) && trueAt(p, "refunded")) continue;
          break;
        case Pick::refund:
          if (!isSaleOrAuth(action) || trueAt(p, "refunded")) continue;
          // Nothing can be given back on "0.00" or on an amount that does not read, since both
          // come to 0 cents.
          if (moneyCents(textAt(p, "amount", "0.00")) < 1) continue;
          break;
      }
      take(*order, p, voided);
    }
  }
}

template <class T>
void sortBySeq(std::vector<T>& list) {
  // Stable, so payments of one order keep their stored sequence: numbers 3, 7, 7 become 7, 7, 3
  // with the two sevens in their former order.
  std::stable_sort(list.begin(), list.end(), [](const T& a, const T& b) { return a.dailySeq > b.dailySeq; });
}

}  // namespace

std::string EcrPickedTransaction::tipAmount() const { return centsToMoneyText(tipCents); }

std::vector<AdjustableTransaction> _getAdjustableTransactions(const DayOrders& orders) {
  std::vector<AdjustableTransaction> out;
  forEachOffered(orders, Pick::adjust, [&](const Json& order, const Json& p, bool) {
    AdjustableTransaction t;
    fill(t, order, p);
    out.push_back(std::move(t));
  });
  sortBySeq(out);
  return out;
}

std::vector<VoidableTransaction> _getVoidableTransactions(const DayOrders& orders) {
  std::vector<VoidableTransaction> out;
  forEachOffered(orders, Pick::void_, [&](const Json& order, const Json& p, bool voided) {
    VoidableTransaction t;
    fill(t, order, p);
    t.isOrderVoided = voided;
    out.push_back(std::move(t));
  });
  sortBySeq(out);
  return out;
}

std::vector<RefundableTransaction> _getRefundableTransactions(const DayOrders& orders) {
  std::vector<RefundableTransaction> out;
  forEachOffered(orders, Pick::refund, [&](const Json& order, const Json& p, bool) {
    RefundableTransaction t;
    fill(t, order, p);
    t.amountCents = moneyCents(t.amount);
    out.push_back(std::move(t));
  });
  sortBySeq(out);
  return out;
}

std::string EcrTransactionInfo::tipAmount() const { return centsToMoneyText(tipCents); }
// Added in cents to avoid rounding: "20.00" with 300 cents of tip gives "23.00".
std::string EcrTransactionInfo::totalAmount() const { return centsToMoneyText(moneyCents(amount) + tipCents); }

QRgb EcrTransactionInfo::actionColor() const {
  const std::string a = settings::upper(action);
  if (a == "SALE") return 0xFF4CAF50u;
  if (a == "AUTH") return 0xFF00BCD4u;
  if (a == "REFUND") return 0xFFFF9800u;
  if (a == "VOID") return 0xFFF44336u;
  if (a == "TIP") return 0xFF9C27B0u;
  return 0xFF9E9E9Eu;
}

// In these checks `voided` is the order's state, while `refunded` may come from the order or from
// the payment.
bool EcrTransactionInfo::canAdjustTip() const { return !voided && status == "APPROVED" && isSaleOrAuth(action); }
bool EcrTransactionInfo::canRefund() const {
  return !voided && !refunded && status == "APPROVED" && isSaleOrAuth(action);
}
bool EcrTransactionInfo::canVoid() const {
  if (voided || status != "APPROVED") return false;
  return (isSaleOrAuth(action) && !refunded) || (isPax(payment) && isRefundAction(action));
}

namespace {
template <class T>
T picked(const EcrTransactionInfo& e) {
  T t;
  t.orderId = e.orderId;
  t.dailySeq = e.dailySeq;
  t.transId = e.transId;
  t.amount = e.amount;
  t.cardType = e.cardType;
  t.last4 = e.last4;
  t.createdAt = e.time;
  t.payment = e.payment;
  t.tipCents = e.tipCents;
  return t;
}
}  // namespace

AdjustableTransaction EcrTransactionInfo::toAdjustable() const { return picked<AdjustableTransaction>(*this); }
RefundableTransaction EcrTransactionInfo::toRefundable() const {
  RefundableTransaction t = picked<RefundableTransaction>(*this);
  t.amountCents = amountCents;
  return t;
}
// isOrderVoided keeps its default of false. That fits entries that pass canVoid, which refuses
// those of a voided order.
VoidableTransaction EcrTransactionInfo::toVoidable() const { return picked<VoidableTransaction>(*this); }

std::vector<EcrTransactionInfo> _getAllEcrTransactions(const DayOrders& orders) {
  std::vector<EcrTransactionInfo> out;
  for (const Json* order : orders) {
    if (!order || !order->is_object() || textAt(*order, "source") != "ecr") continue;
    const Json& data = dataOf(*order);
    const Json& pay = data.value("pay", Json::array());
    if (!pay.is_array()) continue;
    const bool voided = orderVoided(*order);
    const bool refunded = trueAt(data.value("order", Json::object()), "refunded");
    for (const Json& p : pay) {
      if (!p.is_object()) continue;
      const std::string action = actionOf(p);
      // A record without an action cannot be named in the history and is left out. A missing
      // trans_id does not exclude it, unlike in the pick lists.
      if (action.empty()) continue;
      EcrTransactionInfo e;
      e.orderId = textAt(*order, "uuid");
      e.dailySeq = dailySeqOf(*order);
      e.transId = textAt(p, "trans_id");
      e.amount = textAt(p, "amount", "0.00");
      e.amountCents = moneyCents(e.amount);
      e.cardType = textAt(p, "card_type");
      e.last4 = textAt(p, "last4");
      e.time = textAt(p, "created_at");
      e.action = action;
      // A record stored without a status is taken as approved.
      e.status = textAt(p, "status", "APPROVED");
      e.voided = voided;
      // The pricing owns the order's flags; a refund of this sale marks the payment too.
      e.refunded = refunded || trueAt(p, "refunded");
      e.tipCents = moneyCents(textAt(p, "tip", "0.00"));
      e.payment = p;
      out.push_back(std::move(e));
    }
  }
  sortBySeq(out);
  return out;
}

std::string ecrTimeText(const std::string& createdAt) {
  if (createdAt.empty()) return {};
  QString text = QString::fromStdString(createdAt);
  text.replace(QLatin1Char('T'), QLatin1Char(' '));
  // Cutting at 19 characters drops fractions and a zone suffix, so the clock time is shown as
  // stored, without conversion: 13:05:09.250Z reads as "1:05 PM". The second try, at 16, accepts
  // times without seconds.
  QDateTime t = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!t.isValid()) t = QDateTime::fromString(text.left(16), QStringLiteral("yyyy-MM-dd HH:mm"));
  if (!t.isValid()) return createdAt;
  const int hour = t.time().hour();
  // Hour 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 1 PM.
  const int h12 = hour > 12 ? hour - 12 : (hour == 0 ? 12 : hour);
  return QStringLiteral("%1:%2 %3")
      .arg(h12)
      .arg(t.time().minute(), 2, 10, QLatin1Char('0'))
      .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"))
      .toStdString();
}

std::string ecrFormatAmount(const std::string& digits) {
  return "$" + centsToMoneyText(parseCents(digits).value_or(0));
}

}  // namespace kestrio
