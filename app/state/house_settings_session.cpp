#include "app/state/house_settings_session.h"

#include <algorithm>

#include "app/state/settings_values.h"

namespace kestrio {

using namespace settings;

namespace {
void sortByLower(std::vector<std::string>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
}
}  // namespace

std::vector<std::string> HouseSettingsSession::table_ids() const {
  std::vector<std::string> ids;
  const Json& data = curr({"data"});
  if (!data.is_object()) return ids;
  for (const auto& [id, node] : data.items()) {
    if (member(node, "kind") == "TABLE") ids.push_back(id);
  }
  sortByLower(ids);
  return ids;
}

std::vector<std::string> HouseSettingsSession::table_names() const {
  std::vector<std::string> names;
  const Json& data = curr({"data"});
  if (!data.is_object()) return names;
  for (const auto& [id, node] : data.items()) {
    if (member(node, "kind") != "TABLE") continue;
    const Json& name = member(node, "name");
    names.push_back(name.is_string() && !name.get<std::string>().empty() ? name.get<std::string>() : id);
  }
  sortByLower(names);
  return names;
}

std::optional<std::string> HouseSettingsSession::getTableName(const std::string& tableId) const {
  return textOf(member(curr({"data", tableId}), "name"));
}

std::optional<std::string> HouseSettingsSession::getRoomName(const std::string& roomId) const {
  return textOf(member(curr({"data", roomId}), "name"));
}

std::optional<std::string> HouseSettingsSession::getRoomIdForTable(const std::string& tableId) const {
  const Json& data = curr({"data"});
  const Json& rooms = member(member(data, "POS"), "subs");
  if (!rooms.is_array()) return std::nullopt;
  for (const Json& roomId : rooms) {
    if (!roomId.is_string()) continue;
    const Json& room = member(data, roomId.get<std::string>());
    const auto kind = textOf(member(room, "kind"));
    if (!room.is_object() || !kind || upper(*kind) != "ROOM") continue;
    const Json& tables = member(room, "subs");
    if (tables.is_array() && std::find(tables.begin(), tables.end(), Json(tableId)) != tables.end()) {
      return roomId.get<std::string>();
    }
  }
  return std::nullopt;
}

std::pair<std::optional<std::string>, std::optional<std::string>> HouseSettingsSession::getRoomInfoForTable(
    const std::string& tableId) const {
  auto room = getRoomIdForTable(tableId);
  if (!room) return {std::nullopt, std::nullopt};
  return {room, getRoomName(*room)};
}

}  // namespace kestrio
