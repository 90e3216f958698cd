/*
 * Works out a station's table from the settings, finds that table's open order, and writes the
 * table and room into an order. Writing and checking build their keys with the same helper, so an
 * order that was just written is reported as agreeing. The functions keep no state between calls,
 * and those that read an order first make sure it is an object.
 */
#include "app/apps/tableside/order/table_binding_rules.h"

#include "app/apps/kiosk/order/self_service_rules.h"
#include "app/utils/json_utils.h"

namespace kestrio::tableside {

std::optional<TableBinding> bindingFor(const Json& tableMap, const std::string& stationId,
                                       const std::optional<HouseLookup>& house) {
  if (!tableMap.is_object() || !tableMap.contains(stationId)) return std::nullopt;
  TableBinding b;
  b.tableId = self_service::textOf(tableMap[stationId]);
  b.tableName = b.tableId;
  if (house) {
    // Either function of the lookup may be empty, and calling an empty std::function throws. The
    // id stays as the name when the house knows none.
    if (house->tableName)
      if (auto name = house->tableName(b.tableId)) b.tableName = *name;
    if (house->room) std::tie(b.roomId, b.roomName) = house->room(b.tableId);
  }
  return b;
}

std::string orderTableOf(const Json& order) {
  if (!order.is_object()) return {};
  const Json facts = asMap(order.value("facts", Json()));
  // A key that is present decides even when its text is empty: facts.table_id "" beside table_id
  // "12" gives "", so the order does not match table 12.
  if (facts.contains("table_id")) return self_service::textOf(facts["table_id"]);
  if (order.contains("table_id")) return self_service::textOf(order["table_id"]);
  const Json o = asMap(asMap(order.value("data", Json())).value("order", Json()));
  if (o.contains("table_id")) return self_service::textOf(o["table_id"]);
  return {};
}

std::string orderIdOf(const Json& order) {
  if (!order.is_object()) return {};
  // A null uuid is passed over in favour of id.
  for (const char* key : {"uuid", "id"})
    if (order.contains(key) && !order[key].is_null()) return self_service::textOf(order[key]);
  return {};
}

std::optional<std::string> openOrderForTable(const std::vector<const Json*>& orders, const std::string& tableId) {
  if (tableId.empty()) return std::nullopt;
  for (const Json* order : orders) {
    if (!order || !order->is_object()) continue;
    const Json open = order->value("open", Json());
    // The value true and the number 1 count as open; the text "true" does not.
    const bool isOpen = open == Json(true) || (open.is_number() && !open.is_boolean() && open.get<double>() == 1);
    if (!isOpen || orderTableOf(*order) != tableId) continue;
    std::string id = orderIdOf(*order);
    // An order without an id cannot be adopted, so the search goes on to the next one.
    if (!id.empty()) return id;
  }
  return std::nullopt;
}

namespace {
// Without a binding the table keys are empty texts, not absent, so writing them clears an earlier
// table. The room keys are left out when there is no room id, and a room without a name takes its
// id.
Json tableBindingKeys(const std::optional<TableBinding>& binding) {
  Json keys = Json::object();
  keys["table_id"] = binding ? binding->tableId : std::string();
  keys["table"] = binding ? (!binding->tableName.empty() ? binding->tableName : binding->tableId) : std::string();
  if (binding && binding->roomId && !binding->roomId->empty()) {
    keys["room_id"] = *binding->roomId;
    keys["room_name"] = binding->roomName ? *binding->roomName : *binding->roomId;
  }
  return keys;
}
}  // namespace

void applyBinding(Json& order, const std::optional<TableBinding>& binding) {
  const Json keys = tableBindingKeys(binding);
  // A value that is not an object is replaced, since indexing a text or a number by key would
  // throw.
  if (!order["data"].is_object()) order["data"] = Json::object();
  if (!order["data"]["order"].is_object()) order["data"]["order"] = Json::object();
  // No reference is held: a new top-level key may move the order's other values.
  for (const auto& [key, value] : keys.items()) {
    order[key] = value;
    order["data"]["order"][key] = value;
  }
  // The name the station's own orders keep beside their table, which the handheld, a
  // reopened order and the printed tickets read.
  order["table_name"] = keys["table"];
}

bool bindingApplied(const Json& order, const std::optional<TableBinding>& binding) {
  if (!order.is_object()) return false;
  const Json o = asMap(asMap(order.value("data", Json())).value("order", Json()));
  const Json keys = tableBindingKeys(binding);
  // Compares just the keys the binding would write. A missing key reads as null, which differs
  // from the empty text, so a bare order fails the check even without a binding.
  for (const auto& [key, value] : keys.items())
    if (order.value(key, Json()) != value || o.value(key, Json()) != value) return false;
  return order.value("table_name", Json()) == keys["table"];
}

}  // namespace kestrio::tableside
