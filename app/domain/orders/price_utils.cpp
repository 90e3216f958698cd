/*
 * Turns an item's "prices" record into one short text, or into nothing. One entry is chosen first,
 * the service's own or "unit_price"; its sub-prices are then joined, or a single price is
 * formatted. Zero is judged on the formatted text, so it is tested on what would be shown.
 */
#include "app/domain/orders/price_utils.h"

#include <vector>

#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {

bool _isPriceZero(const std::string& price) {
  std::string digits;
  for (char c : price)
    if ((c >= '0' && c <= '9') || c == '.') digits += c;
  // "$0.00" is parsed as "0.00" and counts as zero; "free" leaves no digits to parse and does not.
  const auto value = parseDouble(digits);
  return value && *value == 0.0;
}

std::optional<std::string> priceSubtitleForItem(const Json& item, const std::optional<std::string>& serviceType) {
  const Json prices = item.is_object() ? item.value("prices", Json::object()) : Json::object();
  if (!prices.is_object() || prices.empty()) return std::nullopt;
  Json entry = prices.value("unit_price", Json(nullptr));
  const Json services = prices.value("services", Json(nullptr));
  // An entry found for the service replaces the unit price outright: if it is empty or not a map,
  // the result is none.
  if (prices.value("by_service", Json(false)) == Json(true) && serviceType && !serviceType->empty() &&
      services.is_object() && services.contains(*serviceType))
    entry = services[*serviceType];
  if (!entry.is_object() || entry.empty()) return std::nullopt;

  std::vector<Json> subs;
  const Json list = entry.value("sub_prices", Json(nullptr));
  if (list.is_array())
    for (const auto& s : list)
      if (s.is_object()) subs.push_back(s);

  if (subs.size() >= 2) {
    std::string out;
    for (const auto& s : subs) {
      const auto text = format_price_compact(s.value("price", Json(nullptr)));
      if (!text || text->empty() || _isPriceZero(*text)) continue;
      if (!out.empty()) out += " · ";
      out += *text;
    }
    if (out.empty()) return std::nullopt;
    return out;
  }
  // A lone sub-price wins over the entry's own price.
  const Json price = subs.size() == 1 ? subs[0].value("price", Json(nullptr)) : entry.value("price", Json(nullptr));
  const auto text = format_price_compact(price);
  if (!text || text->empty() || _isPriceZero(*text)) return std::nullopt;
  return text;
}

}  // namespace kestrio
