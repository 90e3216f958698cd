/*
 * Small helpers for rules that read and edit order maps. Reads go through ticketPartsMember, which
 * gives null for anything absent, while mapMember creates what it does not find.
 */
#include "app/domain/orders/ticket_parts.h"

#include <QString>

#include "app/utils/money.h"

namespace kestrio {
namespace {

// Returns a reference into `map`, or to one shared null, so `map` must outlive the result.
const Json& ticketPartsMember(const Json& map, const char* key) {
  static const Json kNull;
  if (!map.is_object()) return kNull;
  auto it = map.find(key);
  return it == map.end() ? kNull : *it;
}

}  // namespace

std::string lineStatus(const Json& line) {
  const Json& status = ticketPartsMember(line, "status");
  return status.is_string() ? QString::fromStdString(status.get<std::string>()).toUpper().toStdString() : std::string();
}

// Compares exactly, so pass the upper-cased text lineStatus returns.
bool isVoidStatus(const std::string& status) { return status == "VOID" || status == "TO_VOID"; }

Json discountEntry(const Json& line, double amount, std::string name, const std::string& orderId, Json tmpl) {
  const Json& lineOrder = ticketPartsMember(line, "order_id");
  // The line's own order id wins; `orderId` fills in when the line has none as text. Template
  // fields not set here are kept.
  tmpl["order_id"] = lineOrder.is_string() ? lineOrder : Json(orderId);
  tmpl["id"] = "DISC";
  tmpl["kind"] = "DISC";
  tmpl["type"] = "CREDIT";
  tmpl["name"] = std::move(name);
  tmpl["count"] = "1";
  tmpl["unit_price"] = moneyText(amount);
  return tmpl;
}

Json& mapMember(Json& parent, const char* key, const Json& fallback) {
  // operator[] adds a null member when the key is missing, and the next line turns that null, or
  // any other non-map, into the fallback.
  Json& slot = parent[key];
  if (!slot.is_object()) slot = fallback;
  return slot;
}

bool anyTicket(const Json& order, const std::function<bool(const Json& ticket)>& test) {
  // The order is tested before its splits and the search stops at the first hit. Splits inside a
  // split are not visited.
  if (test(order)) return true;
  const Json& splits = ticketPartsMember(order, "splits");
  if (splits.is_array())
    for (const Json& split : splits)
      if (test(split)) return true;
  return false;
}

}  // namespace kestrio
