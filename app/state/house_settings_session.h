#pragma once
// The "house" document: rooms and tables of the floor plan under the root node "POS".
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/state/setting_session.h"

namespace kestrio {

class HouseSettingsSession : public SettingSession {
 public:
  explicit HouseSettingsSession(std::shared_ptr<LocalBox> box) : SettingSession("house", std::move(box)) {}

  std::vector<std::string> table_ids() const;
  std::vector<std::string> table_names() const;
  std::optional<std::string> getTableName(const std::string& tableId) const;
  std::optional<std::string> getRoomName(const std::string& roomId) const;
  std::optional<std::string> getRoomIdForTable(const std::string& tableId) const;
  // (room id, room name); both none when no room lists the table.
  std::pair<std::optional<std::string>, std::optional<std::string>> getRoomInfoForTable(
      const std::string& tableId) const;
};

}  // namespace kestrio
