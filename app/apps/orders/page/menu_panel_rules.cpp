/*
 * Turns the menu, the shown ticket and the settings into what the panel displays. The order kind
 * filters a top-down walk from groups to categories to items, repairing the selection at each
 * level before the next list is read. Ticket lines are summed per item and category in a single
 * pass, and settings from several nesting styles are flattened into one map before the typed
 * readers look at it. The functions keep no state between calls, and missing or malformed JSON
 * mostly falls back to a default.
 */
#include "app/apps/orders/page/menu_panel_rules.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "app/domain/orders/ticket_json_read.h"
#include "app/utils/string_utils.h"

namespace kestrio::menu_panel {
namespace {

using ticket_read::textOf;

// Only a JSON boolean counts: the text "true" or the number 1 reads as false, as does a missing
// key.
bool isTrue(const Json& node, const char* key) {
  if (!node.is_object()) return false;
  auto it = node.find(key);
  return it != node.end() && it->is_boolean() && it->get<bool>();
}

// Minutes since midnight, so "09:30" gives 570. Hours and minutes are not range-checked: "24:00"
// gives 1440, which as an end lies after every minute of the day.
std::optional<int> readMinutes(const std::string& text) {
  const QStringList parts = QString::fromStdString(text).split(':');
  if (parts.size() != 2) return std::nullopt;
  bool okH = false, okM = false;
  const int h = parts[0].toInt(&okH), m = parts[1].toInt(&okM);
  if (!okH || !okM) return std::nullopt;
  return h * 60 + m;
}

// "VOID" or "TO_VOID" in any case, read in place: the panel counts on every edit.
bool voided(const Json& line) {
  auto it = line.find("status");
  if (it == line.end() || !it->is_string()) return false;
  const std::string& text = it->get_ref<const std::string&>();
  // A view over the JSON string's own bytes, valid only while the line is unchanged. The
  // comparison is on the whole word, so "VOIDED" still counts as a live line.
  const QLatin1StringView status(text.data(), static_cast<qsizetype>(text.size()));
  return status.compare(QLatin1StringView("VOID"), Qt::CaseInsensitive) == 0 ||
         status.compare(QLatin1StringView("TO_VOID"), Qt::CaseInsensitive) == 0;
}

std::int64_t lineCount(const Json& line) {
  std::int64_t n = 1;
  auto it = line.find("count");
  if (it != line.end()) {
    if (it->is_number_integer()) n = it->get<std::int64_t>();
    else if (it->is_number()) n = static_cast<std::int64_t>(std::trunc(it->get<double>()));
    else if (auto p = parseInt64(textOf(*it))) n = *p;
  }
  // A line that is present stands for at least one piece: 0 and -2 both become 1, while 2.9 was
  // already cut to 2 and the text "3" read as 3.
  return n <= 0 ? 1 : n;
}

// The result points into the ticket, so it must not outlive it or be kept across an edit.
const Json* detailsOf(const Json* ticket) {
  if (!ticket || !ticket->is_object()) return nullptr;
  auto data = ticket->find("data");
  if (data == ticket->end() || !data->is_object()) return nullptr;
  auto details = data->find("details");
  return details == data->end() || !details->is_array() ? nullptr : &*details;
}

// The line's id under `key` as text, or empty.
std::string idOf(const Json& line, const char* key) {
  auto it = line.find(key);
  if (it == line.end()) return {};
  // Numeric ids become text so that they match the string keys of the counts: 7 is counted under
  // "7".
  return it->is_string() ? it->get_ref<const std::string&>() : textOf(*it);
}

std::vector<std::string> visibleOf(const MenuTree& menu, const std::vector<std::string>& ids, const std::string& kind) {
  std::vector<std::string> out;
  for (const std::string& id : ids)
    if (!_isExcludedForKind(menu.node(id), kind)) out.push_back(id);
  return out;
}

bool contains(const std::vector<std::string>& ids, const std::optional<std::string>& id) {
  return id && std::find(ids.begin(), ids.end(), *id) != ids.end();
}

}  // namespace

bool _isOutOfSchedule(const Json& node, const QDateTime& now) {
  if (!isTrue(node, "use_schedule")) return false;
  auto options = node.find("options");
  if (options == node.end() || !options->is_object()) return false;
  auto schedule = options->find("schedule");
  if (schedule == options->end() || !schedule->is_array() || schedule->empty()) return false;
  // Qt numbers Monday 1 to Sunday 7; the remainder turns 7 into 0 and leaves the other days alone.
  // An entry with id 7 therefore matches no day.
  const int today = now.date().dayOfWeek() % 7;  // Sunday is 0
  const Json* entry = nullptr;
  for (const Json& e : *schedule) {
    if (!e.is_object()) continue;
    const Json id = e.value("id", Json());
    std::optional<std::int64_t> n;
    if (id.is_number_integer()) n = id.get<std::int64_t>();
    else if (!id.is_null()) {
      bool ok = false;
      const int v = QString::fromStdString(textOf(id)).toInt(&ok);
      if (ok) n = v;
    }
    if (n && *n == today) {
      entry = &e;  // the first entry of the day holds
      break;
    }
  }
  // A schedule that exists but has no entry for today closes the whole day, whereas a missing or
  // empty schedule returned earlier as available.
  if (!entry) return true;
  const std::string start = textOf(entry->value("start", Json(""))), end = textOf(entry->value("end", Json("")));
  if (start.empty() && end.empty()) return false;
  const auto s = readMinutes(start), f = readMinutes(end);
  const int minute = now.time().hour() * 60 + now.time().minute();
  // The start minute is inside and the end minute outside: 09:00 to 17:00 admits 540 up to 1019.
  // The window does not wrap past midnight, so 18:00 to 09:00 excludes every minute.
  if (s && f) return minute < *s || minute >= *f;
  // With one readable time, that side alone limits the day; if neither can be read, the node stays
  // available.
  if (s) return minute < *s;
  if (f) return minute >= *f;
  return false;
}

std::string _getOrderKind(const Json* ticket) {
  if (!ticket || !ticket->is_object()) return "";
  std::string kind = textOf(ticket->value("kind", Json()));
  if (kind.empty()) kind = textOf(ticket->value("data", Json::object()).value("order", Json::object()).value(
      "service_type", Json()));
  // _isExcludedForKind compares with lower-case names, so "DineIn" must be lowered here to match.
  return QString::fromStdString(kind).toLower().toStdString();
}

bool _isExcludedForKind(const Json& node, const std::string& kind) {
  if (kind == "dinein") return isTrue(node, "exclude_dinein");
  if (kind == "togo") return isTrue(node, "exclude_togo");
  if (kind == "pickup") return isTrue(node, "exclude_pickup");
  // Other kinds, such as "delivery" or an empty one, hide nothing.
  return false;
}

// This and _catCounts each walk all the lines and drop half the result; a caller needing both
// should take _lineCounts once.
Counts _itemCounts(const Json* ticket) { return _lineCounts(ticket).items; }
Counts _catCounts(const Json* ticket) { return _lineCounts(ticket).cats; }

LineCounts _lineCounts(const Json* ticket) {
  LineCounts out;
  const Json* details = detailsOf(ticket);
  if (!details) return out;
  for (const Json& line : *details) {
    if (!line.is_object() || voided(line)) continue;
    const std::int64_t n = lineCount(line);
    // The two ids are handled independently, so a line lacking one still counts under the other. A
    // new map entry starts at 0 before the addition.
    if (std::string id = idOf(line, "cat_id"); !id.empty()) out.cats[std::move(id)] += n;
    if (std::string id = idOf(line, "item_id"); !id.empty()) out.items[std::move(id)] += n;
  }
  return out;
}

Json _unwrapSettingValue(const Json& value) {
  if (value.is_object()) {
    // The first of these keys present wins and only one layer is removed: {"value": "5"} becomes
    // the text "5", which the typed readers convert later.
    for (const char* key : {"value", "val", "data"})
      if (value.contains(key)) return value[key];
  }
  return value;
}

Json _normalizeSettingsMap(const Json& map) {
  Json out = Json::object();
  if (!map.is_object()) return out;
  for (const auto& [key, value] : map.items()) {
    // The sale and modifier trees share the data map but hold no settings; copying
    // thousands of nodes on every rebuild would cost a frame.
    if ((key == "menu" || key == "modifier") && value.is_object()) continue;
    // A nested settings object is lifted into the same level, to any depth, and replaces keys
    // already copied under the same name.
    if (key == "settings" && value.is_object()) {
      const Json inner = _normalizeSettingsMap(value);
      for (const auto& [k, v] : inner.items()) out[k] = v;
      continue;
    }
    out[key] = _unwrapSettingValue(value);
  }
  return out;
}

std::optional<Json> _readSettingsMap(const Json& data) {
  if (!data.is_object()) return std::nullopt;
  auto settings = data.find("settings");
  if (settings == data.end() || !settings->is_object()) return std::nullopt;
  auto inner = settings->find("data");
  // Settings may sit directly under "settings" or one level deeper under its "data"; an object
  // there takes precedence over its surroundings.
  if (inner != settings->end() && inner->is_object()) return _normalizeSettingsMap(*inner);
  return _normalizeSettingsMap(*settings);
}

Json _menuSettings(const Json& data) {
  const std::optional<Json> d = data.is_object() ? std::optional<Json>(_normalizeSettingsMap(data)) : std::nullopt;
  const std::optional<Json> s = _readSettingsMap(data);
  if (!s || s->empty()) return d.value_or(Json::object());
  if (!d || d->empty()) return *s;
  Json merged = *d;
  // Keys from the settings map override the document's own: a top-level item_col of 3 with an
  // inner value of "5" ends as "5".
  for (const auto& [k, v] : s->items()) merged[k] = v;
  return merged;
}

std::optional<int> _readIntSetting(const Json& settings, const std::string& key) {
  // The presence check must come first, because operator[] on a const JSON object may not be used
  // with a missing key.
  if (!settings.is_object() || !settings.contains(key)) return std::nullopt;
  const Json& v = settings[key];
  if (v.is_number_integer()) return static_cast<int>(v.get<std::int64_t>());
  // Numbers are truncated but text must be a whole integer: 3.9 gives 3, while "3.5" gives
  // nothing.
  if (v.is_number()) return static_cast<int>(std::trunc(v.get<double>()));
  if (v.is_string()) {
    const QString t = QString::fromStdString(v.get<std::string>()).trimmed();
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!t.isEmpty() && ok) return n;
  }
  return std::nullopt;
}

std::optional<double> _readRealSetting(const Json& settings, const std::string& key) {
  if (!settings.is_object() || !settings.contains(key)) return std::nullopt;
  const Json& v = settings[key];
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    const QString t = QString::fromStdString(v.get<std::string>()).trimmed();
    if (t.isEmpty()) return std::nullopt;
    return parseDouble(t.toStdString());
  }
  return std::nullopt;
}

bool showNumOnMenu(const Json& settings) {
  if (!settings.is_object()) return true;
  auto it = settings.find("show_num_on_menu");
  return !(it != settings.end() && it->is_boolean() && !it->get<bool>());
}

int _effectiveCols(std::optional<int> setting, double minTileWidth, double width) {
  if (setting && *setting > 0) return *setting;
  // n tiles need n - 1 gaps, so adding one spacing to the width lets each tile be counted with its
  // own gap. For 1000 wide and a minimum of 180, 1006 / 186 gives 5. The clamp to 12 does not
  // touch an explicit setting.
  const int n = static_cast<int>(std::floor((width + kSpacing) / (minTileWidth + kSpacing)));
  return std::clamp(n, 1, 12);
}

TileHeights tileHeights(double screenHeight) {
  if (screenHeight < 700) return {50, 48, 65};
  if (screenHeight < 800) return {56, 54, 72};
  return {62, 60, 80};
}

double itemTileHeight(std::optional<int> itemRow, double areaHeight, double itemHeight) {
  if (!itemRow || *itemRow <= 0 || areaHeight <= 0) return itemHeight;
  const int r = *itemRow;
  // r rows have r - 1 gaps between them: three rows in 150 leave (150 - 12) / 3 = 46 each.
  return std::min((areaHeight - kSpacing * (r - 1)) / r, itemHeight);
}

FontSizes defaultFontSizes(double tileHeight) {
  // The thresholds apply after 12 is taken off: a tile of 67 leaves 55 and so already gets the 14
  // and 10 sizes.
  const double h = tileHeight - 12;
  if (h < 55) return {13, 9};
  if (h < 70) return {14, 10};
  if (h < 85) return {15, 13};
  return {16, 14};
}

Visible resolveVisible(const MenuTree& menu, const std::string& kind, Selection selection) {
  Visible v;
  v.groups = visibleOf(menu, menu.groupIds(), kind);
  // An excluded group or category would keep offering what the kind hides.
  if (!contains(v.groups, selection.group)) {
    selection.group = v.groups.empty() ? std::nullopt : std::optional<std::string>(v.groups.front());
    // A category belongs to the group it was chosen in. Clearing it makes the new group start at
    // its first visible category, even if the old id also occurs there.
    if (selection.group) selection.category.reset();
  }
  if (selection.group) v.categories = visibleOf(menu, menu.subsOf(*selection.group), kind);
  if (!contains(v.categories, selection.category))
    selection.category = v.categories.empty() ? std::nullopt : std::optional<std::string>(v.categories.front());
  if (selection.category) v.items = visibleOf(menu, menu.subsOf(*selection.category), kind);
  // Unlike group and category, an item is never chosen automatically; one that is no longer
  // visible is just cleared.
  if (!contains(v.items, selection.item)) selection.item.reset();
  v.selection = std::move(selection);
  return v;
}

// The category is taken without the kind filter, so the result should pass through resolveVisible,
// which replaces a hidden one.
Selection tapGroup(const MenuTree& menu, const std::string& groupId) {
  const std::vector<std::string> cats = menu.subsOf(groupId);
  return Selection{groupId, cats.empty() ? std::nullopt : std::optional<std::string>(cats.front()), std::nullopt};
}

}  // namespace kestrio::menu_panel
