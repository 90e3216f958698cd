/*
 * Folds groups and picks visible rows by rewriting kShow and kGroupArrowOpen on the table's
 * entries. One forward pass does a fold, so a group has to precede its members. A bitmap switch is
 * a fold with a preset arrow, and the row filter reads the kShow flags the folds leave.
 */
#include "app/poslink2/field_tables/table_edits.h"

#include <vector>

namespace kestrio::poslink {

void toggleGroup(Table& table, std::int64_t level, const std::string& groupID) {
  std::vector<std::pair<std::string, bool>> nested;  // nested groups met: kID, open
  bool open = false;
  for (const EntryPtr& entry : table) {
    if (!entry) continue;
    const std::string kID = entry->kID();
    const DataItemType* type = entry->type();
    const bool isGroup = type != nullptr && *type == DataItemType::Group;
    if (isGroup && kID == groupID) {
      const auto* was = (*entry)["kGroupArrowOpen"].get<bool>();
      open = !(was != nullptr && *was);
      entry->set("kGroupArrowOpen", open);
    }
    if (entry->level() == 1) {
      entry->set("kShow", true);
      continue;
    }
    if (kID.find(groupID) == std::string::npos || entry->level() < level + 1) continue;
    if (!open) {
      entry->set("kShow", false);
    } else if (isGroup) {
      entry->set("kShow", true);
      const auto* expanded = (*entry)["kGroupArrowOpen"].get<bool>();
      nested.emplace_back(kID, expanded != nullptr && *expanded);
    } else {
      // The parent's kID is this kID without "_" and the name: "P-detail_inner_depth" named
      // "depth" gives "P-detail_inner". A parent not in nested is the toggled group itself, so the
      // entry stays shown.
      const std::string name = entry->name();
      const std::string parent =
          kID.size() > name.size() + 1 ? kID.substr(0, kID.size() - name.size() - 1) : std::string();
      bool shown = true;
      for (const auto& [id, expanded] : nested) {
        if (id == parent) {
          shown = expanded;
          break;
        }
      }
      entry->set("kShow", shown);
    }
  }
}

void switchBitmap(Table& table, Entry& group, bool on) {
  group.set("kBitmapEnable", on);
  // toggleGroup inverts the arrow, so the opposite is stored first: switching on stores false,
  // which becomes true and shows the flags.
  group.set("kGroupArrowOpen", !on);
  toggleGroup(table, group.level(), group.kID());
}

Table shownRows(const Table& table) {
  Table shown;
  for (const EntryPtr& entry : table) {
    if (!entry) continue;
    const auto* show = (*entry)["kShow"].get<bool>();
    // The row is shared with the table, so an edit to it shows in both.
    if (show != nullptr && *show) shown.push_back(entry);
  }
  return shown;
}

}  // namespace kestrio::poslink
