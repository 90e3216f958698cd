/*
 * Reads the redemption codes out of an order's JSON and writes the fulfilled mark back into the
 * same maps. Collection passes over a map that already carries the mark, so once
 * markCouponFulfilled has run for a code, hasUnfulfilledCoupons no longer counts it. All state
 * lives in the order passed in; nothing is kept here between calls.
 */
#include "app/domain/orders/coupon_fulfillment.h"

#include <QString>
#include <algorithm>

namespace kestrio {
namespace {

// A value that is not a string comes back as its JSON text, so a numeric code 123 reads as "123".
std::string textAt(const Json& map, const char* key) {
  if (!map.is_object()) return {};
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// Needs a JSON boolean true; the text "true" leaves the code pending.
bool fulfilled(const Json& map) { return map.is_object() && map.value("coupon_fulfilled", Json(false)) == Json(true); }

std::string upperStatus(const Json& line) {
  return QString::fromStdString(textAt(line, "status")).toUpper().toStdString();
}

Json* orderBlock(Json& order) {
  if (!order.is_object() || !order.contains("data") || !order["data"].is_object()) return nullptr;
  Json& data = order["data"];
  return data.contains("order") && data["order"].is_object() ? &data["order"] : nullptr;
}

}  // namespace

std::vector<std::string> _collectRedemptionCodes(const Json& order) {
  std::vector<std::string> codes;
  auto add = [&](const std::string& code) {
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  };
  if (!order.is_object() || !order.contains("data") || !order["data"].is_object()) return codes;
  const Json& data = order["data"];
  const Json details = data.value("details", Json::array());
  if (details.is_array())
    for (const auto& line : details) {
      const std::string code = textAt(line, "redemption_code");
      const std::string status = upperStatus(line);
      // upperStatus makes this check ignore case, so "void" is left out as well.
      if (code.empty() || fulfilled(line) || status == "VOID" || status == "TO_VOID") continue;
      add(code);
    }
  const Json block = data.value("order", Json(nullptr));
  const std::string code = textAt(block, "redemption_code");
  if (!code.empty() && !fulfilled(block)) add(code);
  return codes;
}

bool hasUnfulfilledCoupons(const Json& order) { return !_collectRedemptionCodes(order).empty(); }

// Status is not looked at here: a voided line holding the code is marked too, although collection
// would have passed over it.
void markCouponFulfilled(Json& order, const std::string& code) {
  if (order["data"].contains("details") && order["data"]["details"].is_array())
    for (auto& line : order["data"]["details"])
      if (textAt(line, "redemption_code") == code) line["coupon_fulfilled"] = true;
  if (Json* block = orderBlock(order); block && textAt(*block, "redemption_code") == code)
    (*block)["coupon_fulfilled"] = true;
}

}  // namespace kestrio
