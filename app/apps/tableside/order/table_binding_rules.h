#pragma once
// The tableside station's table: which table the settings bind to the station, which
// open order of that table the screen takes over, and the table and room keys the
// draft order carries.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::tableside {

struct TableBinding {
  std::string tableId;
  std::string tableName;
  std::optional<std::string> roomId;
  std::optional<std::string> roomName;
  bool operator==(const TableBinding&) const = default;
};

// The house document as the binding reads it.
struct HouseLookup {
  std::function<std::optional<std::string>(const std::string& tableId)> tableName;
  std::function<std::pair<std::optional<std::string>, std::optional<std::string>>(const std::string& tableId)> room;
};

// None when `tableMap` is no map or has no entry for the station; no house: the name
// is the id and there is no room.
std::optional<TableBinding> bindingFor(const Json& tableMap, const std::string& stationId,
                                       const std::optional<HouseLookup>& house);

// The first present of facts.table_id, table_id and data.order.table_id, as text.
std::string orderTableOf(const Json& order);
// "uuid", else "id", as text; "" when neither is present.
std::string orderIdOf(const Json& order);
// The first open order of the table, in the given order.
std::optional<std::string> openOrderForTable(const std::vector<const Json*>& orders, const std::string& tableId);

// Writes the table and room keys at the top and in data.order; no room keeps the
// order's room keys. Nothing else is touched.
void applyBinding(Json& order, const std::optional<TableBinding>& binding);
// The order's keys already agree with the binding: a sync would change nothing.
bool bindingApplied(const Json& order, const std::optional<TableBinding>& binding);

}  // namespace kestrio::tableside
