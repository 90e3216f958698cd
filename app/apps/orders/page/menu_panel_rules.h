#pragma once
// What the order menu panel shows: the visible groups, categories and items for the
// order's kind, the selection, the counts on the shown ticket, the availability
// schedules, the effective display settings and the grid geometry. Pure: the present
// time and the menu are arguments.
#include <QDateTime>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::menu_panel {

// Outside the node's availability schedule at `now` (station local time).
bool _isOutOfSchedule(const Json& node, const QDateTime& now);

// Kind of the shown ticket: "kind", else data.order.service_type, lower-cased.
std::string _getOrderKind(const Json* ticket);
bool _isExcludedForKind(const Json& node, const std::string& kind);

// Item id (or category id) to the number on the shown ticket, voided lines left out.
using Counts = std::map<std::string, std::int64_t>;
Counts _itemCounts(const Json* ticket);
Counts _catCounts(const Json* ticket);
// Both in one pass over the lines.
struct LineCounts {
  Counts cats, items;
};
LineCounts _lineCounts(const Json* ticket);

// The effective display settings of the menu document's data map (its "menu" and
// "modifier" trees are not settings and are left out).
Json _unwrapSettingValue(const Json& value);
Json _normalizeSettingsMap(const Json& map);
std::optional<Json> _readSettingsMap(const Json& data);
Json _menuSettings(const Json& data);
std::optional<int> _readIntSetting(const Json& settings, const std::string& key);
std::optional<double> _readRealSetting(const Json& settings, const std::string& key);
// On unless the value is the boolean false.
bool showNumOnMenu(const Json& settings);

// Columns: the setting when above 0, else floor((W + 6) / (m + 6)) within 1..12.
int _effectiveCols(std::optional<int> setting, double minTileWidth, double width);
inline constexpr double kGroupMinWidth = 160, kCategoryMinWidth = 140, kItemMinWidth = 180, kSpacing = 6;
struct TileHeights {
  double group, category, item;
};
TileHeights tileHeights(double screenHeight);
// With item_row r: rows that fit the item area, never taller than `itemHeight`.
double itemTileHeight(std::optional<int> itemRow, double areaHeight, double itemHeight);
struct FontSizes {
  double label, price;
};
// Sizes when the settings give none, by the height of the tile's content area.
FontSizes defaultFontSizes(double tileHeight);

// The menu as the panel walks it: ids in stored order and the node behind an id.
struct MenuTree {
  std::function<std::vector<std::string>()> groupIds;
  std::function<std::vector<std::string>(const std::string&)> subsOf;
  std::function<Json(const std::string&)> node;
};

struct Selection {
  std::optional<std::string> group, category, item;
};

struct Visible {
  std::vector<std::string> groups, categories, items;
  Selection selection;  // after the kind filter moved an excluded or missing choice
};

// The visible lists for the kind, with a selected group or category that is excluded
// for the kind moved to the first visible one, as when nothing is selected.
Visible resolveVisible(const MenuTree& menu, const std::string& kind, Selection selection);

// A group tap: that group, its first stored category, no item.
Selection tapGroup(const MenuTree& menu, const std::string& groupId);

}  // namespace kestrio::menu_panel
