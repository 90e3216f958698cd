#pragma once
// What a finished online order leaves for its confirmation: the items, amounts, fees,
// how it was paid, its number, time and addresses, read once from the order and the
// store information. Pure: the snapshot is taken by the caller.
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::online_receipt {

// One fee line; the delivery rules have a FeeEntry of their own.
struct FeeEntry {
  QString name;
  double amount = 0;
  bool operator==(const FeeEntry&) const = default;
};
// `fee.data` of an order block in the map's order: entries that are maps with an amount
// above 0, "Fee" for one without a name.
std::vector<FeeEntry> feeEntries(const Json& orderBlock);

struct ReceiptItem {
  QString name;
  std::int64_t qty = 1;
  double lineTotal = 0;
};
// `name`, else `item_name`; the quantity is `qty`, else the line's `count` (guest lines
// carry only a count), else 1; the total is the price times the quantity.
ReceiptItem receiptItem(const Json& line);

struct OrderReceiptData {
  std::vector<ReceiptItem> items;
  double subtotal = 0, discount = 0, tax = 0, tip = 0;
  std::vector<FeeEntry> fees;
  double cashDiscount = 0;
  QString cashDiscountLabel;
  double total = 0;
  QString paymentMethod;  // "cash" or "card"
  QString kind;
  QString storeId, storeName;
  std::optional<std::int64_t> dailySeq;
  std::optional<Json> order;
  std::optional<QDateTime> serviceTime;
  bool isAsap = false;
  std::optional<QString> deliveryAddress;
  std::optional<QString> storePhone;
  std::optional<QString> storeAddress;
};

// `order` none: no snapshot. The store information is the public context's store card.
OrderReceiptData captureReceipt(const std::optional<Json>& order, const Json& storeInfo, const QString& storeId,
                                const QString& paymentMethod);

// The non-empty parts of addr1, addr2, city and "<state> <zip>", joined with ", ".
std::optional<QString> joinedAddress(const Json& parts);

}  // namespace kestrio::online_receipt
