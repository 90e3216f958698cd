/*
 * Reads an order and the store's information, both loose JSON, into one plain receipt struct.
 * captureReceipt does the whole job and leaves items, fees and addresses to the other functions.
 * Lookups that miss yield a shared null instead of failing, so they can be chained without checks;
 * the text and amount helpers then turn that null into an empty text or 0.
 */
#include "app/apps/online_order/widgets/receipt_snapshot.h"

#include <QStringList>
#include <cmath>

#include "app/utils/string_utils.h"

namespace kestrio::online_receipt {

namespace {

// Returns a reference into `map`, or to one static null when the key is missing or `map` is no
// object. The result lives no longer than `map`, so don't pass a temporary and keep the reference.
const Json& receiptAt(const Json& map, const char* key) {
  static const Json none;
  return map.is_object() && map.contains(key) ? map[key] : none;
}

// Null, arrays and objects give an empty text; a zip kept as a number still reads as text.
QString receiptText(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_number()) return QString::fromStdString(numberText(v));
  if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  return {};
}

// With `sub` it reads one level deeper: "tax" and "total" give block.tax.total.
double receiptAmount(const Json& block, const char* key, const char* sub = nullptr) {
  const Json& v = receiptAt(block, key);
  return safeFloat(sub ? receiptAt(v, sub) : v);
}

std::optional<QDateTime> receiptTime(const Json& v) {
  // An integer is milliseconds since the epoch, so 0 is a real time and not a missing one.
  if (v.is_number_integer()) return QDateTime::fromMSecsSinceEpoch(v.get<std::int64_t>());
  const QString text = receiptText(v).trimmed();
  if (text.isEmpty()) return std::nullopt;
  // These forms carry no zone and are taken as local time. ISO text is tried after them and
  // converted to local time.
  for (const QString& form : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm")}) {
    const QDateTime t = QDateTime::fromString(text, form);
    if (t.isValid()) return t;
  }
  const QDateTime iso = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (iso.isValid()) return iso.toLocalTime();
  return std::nullopt;
}

}  // namespace

std::vector<FeeEntry> feeEntries(const Json& orderBlock) {
  std::vector<FeeEntry> out;
  const Json& data = receiptAt(receiptAt(orderBlock, "fee"), "data");
  if (!data.is_object()) return out;
  for (const auto& [key, entry] : data.items()) {
    if (!entry.is_object()) continue;
    const double amount = safeFloat(receiptAt(entry, "amount"));
    // Written as a negation so that a NaN amount is skipped too.
    if (!(amount > 0)) continue;
    const QString name = receiptText(receiptAt(entry, "name"));
    // "Fee" replaces a missing or null name; a name that is present but empty stays empty.
    out.push_back(FeeEntry{receiptAt(entry, "name").is_null() ? QStringLiteral("Fee") : name, amount});
  }
  return out;
}

ReceiptItem receiptItem(const Json& line) {
  ReceiptItem item;
  const Json& name = receiptAt(line, "name");
  item.name = !name.is_null() ? receiptText(name) : receiptText(receiptAt(line, "item_name"));
  const Json& qty = receiptAt(line, "qty");
  const Json& count = receiptAt(line, "count");
  // Chosen by null, not by value: a `qty` of 0 wins over a `count` of 3.
  const Json& quantity = !qty.is_null() ? qty : count;
  // Fractions are cut before the price is applied: 2.7 at 4.50 is 2 pieces for 9.00.
  item.qty = quantity.is_null() ? 1 : static_cast<std::int64_t>(std::trunc(safeFloat(quantity, 1.0)));
  item.lineTotal = safeFloat(receiptAt(line, "price")) * static_cast<double>(item.qty);
  return item;
}

std::optional<QString> joinedAddress(const Json& parts) {
  QStringList out;
  for (const char* key : {"addr1", "addr2", "city"}) {
    const QString p = receiptText(receiptAt(parts, key)).trimmed();
    if (!p.isEmpty()) out << p;
  }
  const QString stateZip =
      (receiptText(receiptAt(parts, "state")) + QStringLiteral(" ") + receiptText(receiptAt(parts, "zip"))).trimmed();
  if (!stateZip.isEmpty()) out << stateZip;
  if (out.isEmpty()) return std::nullopt;
  return out.join(QStringLiteral(", "));
}

OrderReceiptData captureReceipt(const std::optional<Json>& order, const Json& storeInfo, const QString& storeId,
                                const QString& paymentMethod) {
  OrderReceiptData r;
  // Without an order an empty object is read instead: amounts come out 0 and the kind "pickup",
  // while the store's fields are still filled. The references below point into this copy, so it
  // must stay alive to the end.
  const Json o = order ? *order : Json::object();
  const Json& data = receiptAt(o, "data");
  const Json& block = receiptAt(data, "order");
  const Json& details = receiptAt(data, "details");
  if (details.is_array())
    for (const Json& line : details) r.items.push_back(receiptItem(line));
  r.subtotal = receiptAmount(block, "sub_total");
  r.discount = receiptAmount(block, "disc", "total");
  r.tax = receiptAmount(block, "tax", "total");
  r.tip = receiptAmount(block, "grat", "total");
  r.fees = feeEntries(block);
  r.cashDiscount = receiptAmount(block, "cd_dollar");
  r.cashDiscountLabel = receiptText(receiptAt(block, "cd_text"));
  const Json& balance = receiptAt(block, "balance");
  // A cash discount above 0 switches the total to the card price. Otherwise the balance counts,
  // even at 0, and the grand total steps in just when the balance is null or missing.
  r.total = r.cashDiscount > 0 ? receiptAmount(block, "pay_by_credit")
                               : safeFloat(balance.is_null() ? receiptAt(block, "grand_total") : balance);
  r.paymentMethod = paymentMethod;
  const Json& kind = receiptAt(o, "kind");
  r.kind = kind.is_null() ? QStringLiteral("pickup") : receiptText(kind);
  r.storeId = storeId;
  r.storeName = receiptText(receiptAt(storeInfo, "name"));
  const Json& seq = receiptAt(o, "daily_seq");
  if (seq.is_number()) r.dailySeq = static_cast<std::int64_t>(std::trunc(seq.get<double>()));
  if (order) r.order = *order;
  r.serviceTime = receiptTime(receiptAt(o, "service_time"));
  r.isAsap = receiptText(receiptAt(o, "service_kind")) == QLatin1String("ASAP");
  // A pickup order may carry a customer address as well; it is left out of the receipt.
  if (r.kind == QLatin1String("delivery")) r.deliveryAddress = joinedAddress(receiptAt(data, "customer"));
  const QString phone = receiptText(receiptAt(storeInfo, "phone"));
  if (!phone.isEmpty()) r.storePhone = phone;
  r.storeAddress = joinedAddress(storeInfo);
  return r;
}

}  // namespace kestrio::online_receipt
