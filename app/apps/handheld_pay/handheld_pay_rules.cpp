/*
 * Reads a pricing document's order data for the handheld pay pages and builds the payment records
 * written back into it. Order fields are read through one lookup that turns a missing step into a
 * null value, so nested paths can be chained without checks in between. The money rules work on
 * those values: what a tile shows, what is still due, and whether a typed gift-card amount fits
 * both the card and the order. The record builders take a payment template by value, overwrite
 * their own keys and leave the others alone. The functions keep no state between calls.
 */
#include "app/apps/handheld_pay/handheld_pay_rules.h"

#include <algorithm>
#include <cmath>

#include "app/l10n/app_localizations.h"
#include "app/utils/string_utils.h"

namespace kestrio::handheld_pay {
namespace {

// The shared static null gives the missing case something to refer to after the call returns. A
// found value is a reference into the map itself, so it must not outlive the map or a change to
// it.
const Json& handheldPayField(const Json& map, const char* key) {
  static const Json none;
  if (!map.is_object()) return none;
  const auto it = map.find(key);
  return it == map.end() ? none : *it;
}

QString handheldPayText(const Json& v) {
  if (v.is_null()) return {};
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  // A number becomes its JSON text, so 12 reads as "12" here. Strings are taken out above because
  // dump() would put quotes around them.
  return QString::fromStdString(v.dump());
}

QString handheldPayFixed(double v) { return QString::number(v, 'f', 2); }

}  // namespace

int ticketNumber(const Json& order) {
  bool ok = false;
  // Going through text lets 12 and "12" give the same number. "A7", a missing value or one too
  // large for int fails the conversion and counts as 0.
  const int n = handheldPayText(handheldPayField(order, "daily_seq")).trimmed().toInt(&ok);
  return ok ? n : 0;
}

std::vector<Json> sortedByTicket(const std::vector<const Json*>& orders) {
  std::vector<Json> out;
  out.reserve(orders.size());
  for (const Json* o : orders)
    if (o) out.push_back(*o);
  // The sort is stable, so orders with equal numbers keep their incoming order. Orders without a
  // number all count as 0 and so end up together behind the numbered ones.
  std::stable_sort(out.begin(), out.end(),
                   [](const Json& a, const Json& b) { return ticketNumber(a) > ticketNumber(b); });
  return out;
}

QString kindLabel(const QString& kind, const l10n::AppLocalizations& texts) {
  const QString lower = kind.toLower();
  // The match ignores case: "ToGo" looks up kind_togo. An unknown kind is returned below from the
  // original text, not the lowercased copy.
  for (const char* known : {"dinein", "togo", "delivery", "pickup", "online"})
    if (lower == QLatin1String(known)) return texts.text(QStringLiteral("kind_") + lower);
  if (!kind.isEmpty()) return kind;
  return texts.text(QStringLiteral("order_label"));
}

QString money(const Json& value) {
  if (value.is_number()) return handheldPayFixed(value.get<double>());
  if (value.is_null()) return QStringLiteral("0.00");
  bool ok = false;
  const double d = handheldPayText(value).trimmed().toDouble(&ok);
  return ok && std::isfinite(d) ? handheldPayFixed(d) : QStringLiteral("0.00");
}

Json tileAmount(const Json& order) {
  const Json& totals = handheldPayField(handheldPayField(order, "data"), "order");
  const Json& grand = handheldPayField(totals, "grand_total");
  // Only null falls back to the balance. A grand total of 0 is a value and is shown as such.
  return grand.is_null() ? handheldPayField(totals, "balance") : grand;
}

QString tileSecondLine(const Json& order, const l10n::AppLocalizations& texts) {
  const Json& data = handheldPayField(order, "data");
  QStringList parts;
  QString table = handheldPayText(handheldPayField(data, "table_name"));
  // An empty table name counts as missing, so the order's own top-level name is tried next; the
  // server and cashier below follow the same pattern.
  if (table.isEmpty()) table = handheldPayText(handheldPayField(order, "table_name"));
  if (!table.isEmpty()) parts << texts.table_name_label(table);
  const QString customer = handheldPayText(handheldPayField(handheldPayField(data, "customer"), "name"));
  if (!customer.isEmpty()) parts << customer;
  QString server = handheldPayText(handheldPayField(order, "server"));
  if (server.isEmpty()) server = handheldPayText(handheldPayField(order, "cashier"));
  if (!server.isEmpty()) parts << server;
  return parts.join(QStringLiteral(" · "));
}

double amountDue(const std::optional<Json>& order, bool balanceFirst) {
  if (!order) return 0;
  const Json& totals = handheldPayField(handheldPayField(*order, "data"), "order");
  // Only "remaining" is net of earlier payments; charging the grand total again would
  // take an order's paid part twice.
  const Json& remaining = handheldPayField(totals, "remaining");
  // A remaining of 0 returns here too; falling through would ask for the full total of an order
  // that is already paid.
  if (!remaining.is_null()) return safeFloat(remaining);
  const char* first = balanceFirst ? "balance" : "grand_total";
  const Json& preferred = handheldPayField(totals, first);
  // With grand_total 20.00 and balance 23.00 this gives 20 by default and 23 with balanceFirst.
  // The other key is read only when the preferred one is null.
  return safeFloat(preferred.is_null() ? handheldPayField(totals, balanceFirst ? "grand_total" : "balance") : preferred);
}

RedeemCheck checkRedeemAmount(const QString& typed, double balance, double due) {
  RedeemCheck out;
  bool ok = false;
  const double amount = typed.trimmed().toDouble(&ok);
  // The first failing check decides the message: 90 typed against a card of 80 and a due of 45
  // reports the card. Amounts equal to either limit pass. Exactly one of amount and message is set
  // on return.
  if (!ok || !std::isfinite(amount) || amount <= 0) out.message = QStringLiteral("Invalid amount");
  else if (amount > balance) out.message = QStringLiteral("Amount exceeds card balance");
  else if (amount > due) out.message = QStringLiteral("Amount exceeds order total");
  else out.amount = amount;
  return out;
}

QString cardLastFour(const QString& cardNumber) {
  return cardNumber.size() < 4 ? cardNumber : cardNumber.right(4);
}

Json cashRecord(Json record, double amount) {
  // The record holds amounts as text with two decimals, so 12.5 is stored as "12.50" in all three
  // amount keys.
  const std::string fixed = handheldPayFixed(amount).toStdString();
  record["kind"] = "handheld_pay";
  record["status"] = "APPROVED";
  record["method"] = "CASH";
  record["mode"] = "CASH";
  record["msg"] = "Cash payment";
  record["total"] = fixed;
  record["amount"] = fixed;
  record["tender"] = fixed;
  record["gateway"] = "";
  return record;
}

Json giftCardRecord(Json record, const GiftCardRedemption& r) {
  const std::string fixed = handheldPayFixed(r.amount).toStdString();
  record["kind"] = "handheld_pay";
  record["status"] = "APPROVED";
  record["method"] = "GIFTCARD";
  record["mode"] = "GIFTCARD";
  record["gw_kind"] = "GIFTCARD";
  record["gw_action"] = "REDEEM";
  record["gw_status"] = "APPROVED";
  // Without a transaction id this key is an empty text, while tx_id in ext_info below is null, so
  // a reader of the two must expect different forms.
  record["trans_id"] = r.txId.value_or("");
  record["last4"] = cardLastFour(r.cardNumber).toStdString();
  record["card_type"] = "GIFTCARD";
  record["msg"] = "Gift card redeemed";
  record["total"] = fixed;
  record["amount"] = fixed;
  // Unlike a cash record, whose tender equals its amount, a gift card leaves the tender at zero.
  record["tender"] = "0.00";
  record["gateway"] = "GIFTCARD";
  Json ext = Json::object();
  ext["card_number"] = r.cardNumber.toStdString();
  // Both balances stay numbers here, while the record's own amounts are text.
  ext["previous_balance"] = r.balance;
  ext["new_balance"] = r.newBalance;
  ext["tx_id"] = r.txId ? Json(*r.txId) : Json(nullptr);
  record["ext_info"] = std::move(ext);
  return record;
}

bool setting(const Json* data, const char* key, bool fallback) {
  if (!data || !data->is_object()) return fallback;
  const Json& v = handheldPayField(*data, key);
  // A text such as "yes" or a number does not count as a setting and yields the fallback.
  return v.is_boolean() ? v.get<bool>() : fallback;
}

}  // namespace kestrio::handheld_pay
