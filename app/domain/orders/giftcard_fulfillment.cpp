/*
 * Finds the gift-card lines of an order that still wait to be fulfilled, and masks card numbers.
 * The order check walks data.details and stops at the first line that is due; an order without
 * that list has nothing due.
 */
#include "app/domain/orders/giftcard_fulfillment.h"

#include <QString>

namespace kestrio {
namespace {

std::string giftcardFulfillmentTextAt(const Json& map, const char* key) {
  if (!map.is_object()) return {};
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

std::string maskedCardNumber(const std::string& cardNumber) {
  // Four characters or fewer are starred entirely, so "123" shows as "***", while "123456" shows
  // as "****3456".
  if (cardNumber.size() <= 4) return std::string(cardNumber.size(), '*');
  return "****" + cardNumber.substr(cardNumber.size() - 4);
}

bool giftCardLineDue(const Json& line) {
  if (!line.is_object()) return false;
  const QString kind = QString::fromStdString(giftcardFulfillmentTextAt(line, "kind")).toUpper();
  const QString status = QString::fromStdString(giftcardFulfillmentTextAt(line, "status")).toUpper();
  // Only a boolean true counts as fulfilled; a missing flag leaves the line due.
  return kind == QLatin1String("GIFTCARD") && line.value("gc_fulfilled", Json(false)) != Json(true) &&
         status != QLatin1String("VOID") && status != QLatin1String("TO_VOID");
}

bool hasUnfulfilledGiftCards(const Json& order) {
  if (!order.is_object() || !order.contains("data") || !order["data"].is_object()) return false;
  const Json details = order["data"].value("details", Json::array());
  if (!details.is_array()) return false;
  for (const auto& line : details)
    if (giftCardLineDue(line)) return true;
  return false;
}

}  // namespace kestrio
