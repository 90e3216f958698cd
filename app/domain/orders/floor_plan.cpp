/*
 * Turns the nodes map into rooms, tables and walls, and folds open orders into figures per room
 * and per table. For the plan, a parent's "subs" lead through children to _NodeRef::fromMap,
 * starting at the node "POS". For the orders, _getOpenOrderCounts builds the counts,
 * attentionTables reduces them to a set of table ids, and hasNewAttention compares two such sets.
 * For drawing, planSquare comes first, planNodeBox places a node on that square, and
 * planCornerRadius needs the size of the resulting box.
 */
#include "app/domain/orders/floor_plan.h"

#include <QString>
#include <algorithm>
#include <cctype>

#include "app/domain/orders/entry_json.h"
#include "app/utils/string_utils.h"

namespace kestrio::floor_plan {
namespace {

using entry_json::at;
using entry_json::textOf;

double number(const Json& map, const char* key, double fallback) {
  const Json& v = at(map, key);
  return v.is_number() ? v.get<double>() : fallback;
}

// The lambda takes unsigned char because std::toupper is undefined for the negative values a plain
// char can hold beyond ASCII.
std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// Tries "yyyy-MM-dd HH:mm:ss" first, then the two ISO forms; a blank, unreadable or non-text value
// gives none.
std::optional<QDateTime> timeOf(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  const QString text = QString::fromStdString(v.get<std::string>()).trimmed();
  if (text.isEmpty()) return std::nullopt;
  QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
  if (!t.isValid()) return std::nullopt;
  return t;
}

// A non-empty facts.server_name wins. Otherwise first and last name are looked up separately, each
// on the order and then in data.order, so the two halves may come from different places. A lone
// half is used without a space.
std::optional<std::string> serverNameOf(const Json& order, const Json& facts) {
  const Json& named = at(facts, "server_name");
  if (named.is_string() && !named.get<std::string>().empty()) return named.get<std::string>();
  const Json& dataOrder = at(at(order, "data"), "order");
  auto part = [&](const char* key) {
    std::string s = textOf(at(order, key));
    return s.empty() ? textOf(at(dataOrder, key)) : s;
  };
  const std::string first = part("server_first_name"), last = part("server_last_name");
  std::string name = first;
  if (!last.empty()) name += (name.empty() ? "" : " ") + last;
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace

_NodeRef _NodeRef::fromMap(const std::string& id, const Json& map) {
  _NodeRef n;
  n.id = id;
  const std::string name = textOf(at(map, "name"));
  n.name = name.empty() ? id : name;
  n.x = number(map, "x", 0);
  n.y = number(map, "y", 0);
  n.w = number(map, "w", 0.1);
  n.h = number(map, "h", 0.1);
  const std::string shape = textOf(at(map, "shape"));
  n.shape = shape.empty() ? "rect" : shape;
  // Left empty without a numeric radius, which is what makes planCornerRadius take its fallback.
  if (at(map, "radius").is_number()) n.radius = at(map, "radius").get<double>();
  n.rotation = number(map, "rotation", 0);
  n.color = _parseColor(at(map, "color"));
  return n;
}

std::optional<std::uint32_t> _parseColor(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
  if (!text.startsWith(u'#')) return std::nullopt;
  const QString digits = text.mid(1);
  if (digits.size() != 6 && digits.size() != 8) return std::nullopt;
  // Checked character by character because toUInt in base 16 would also accept a 0x prefix, as in
  // "#0x12ab".
  for (QChar c : digits)
    if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f')) return std::nullopt;
  bool ok = false;
  const std::uint32_t parsed = digits.toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  // Six digits carry no alpha, so full alpha is added: "#00ff00" gives 0xFF00FF00, while
  // "#80FF0000" stays 0x80FF0000.
  return digits.size() == 6 ? (0xFF000000u | parsed) : parsed;
}

// Integer division drops the remainders: 125 minutes give "2h5m", and 75 hours give "3d" with the
// 3 hours left out. A `since` later than `now` gives no positive minute count and so reads "<1m".
std::optional<std::string> _formatElapsed(const std::optional<QDateTime>& since, const QDateTime& now) {
  if (!since) return std::nullopt;
  const qint64 minutes = since->secsTo(now) / 60;
  const qint64 hours = minutes / 60;
  if (minutes < 1) return std::string("<1m");
  if (minutes < 60) return std::to_string(minutes) + "m";
  if (hours >= 24) return std::to_string(hours / 24) + "d";
  if (minutes % 60 == 0) return std::to_string(hours) + "h";
  return std::to_string(hours) + "h" + std::to_string(minutes % 60) + "m";
}

bool FloorPlan::isRoom(const std::string& id) const {
  const Json& node = at(nodes_, id.c_str());
  return node.is_object() && upper(textOf(at(node, "kind"))) == "ROOM";
}

// Keeps the order of "subs" and skips ids without a node or with another kind. Only the node's
// kind is upper-cased, so `kind` must be passed in capitals.
std::vector<_NodeRef> FloorPlan::children(const std::string& parentId, const char* kind) const {
  std::vector<_NodeRef> out;
  const Json& subs = at(at(nodes_, parentId.c_str()), "subs");
  if (!subs.is_array()) return out;
  for (const Json& sub : subs) {
    const std::string id = textOf(sub);
    const Json& node = at(nodes_, id.c_str());
    if (!node.is_object() || upper(textOf(at(node, "kind"))) != kind) continue;
    out.push_back(_NodeRef::fromMap(id, node));
  }
  return out;
}

std::vector<_NodeRef> FloorPlan::_getRooms() const { return children("POS", "ROOM"); }
std::vector<_NodeRef> FloorPlan::_getTablesForRoom(const std::string& roomId) const {
  return children(roomId, "TABLE");
}
std::vector<_NodeRef> FloorPlan::_getWallsForRoom(const std::string& roomId) const { return children(roomId, "WALL"); }

std::string orderIdOf(const Json& order) {
  std::string id = textOf(at(order, "uuid"));
  return id.empty() ? textOf(at(order, "id")) : id;
}

bool isOpen(const Json& order) {
  const Json& open = at(order, "open");
  if (open.is_boolean()) return open.get<bool>();
  return open.is_number_integer() && open.get<std::int64_t>() == 1;
}

namespace {
// Room and table fall back separately: one may come from facts while the other comes from the
// order itself.
std::string placeOf(const Json& order, const char* key) {
  std::string id = textOf(at(at(order, "facts"), key));
  return id.empty() ? textOf(at(order, key)) : id;
}
}  // namespace

std::string tableIdOf(const Json& order) { return placeOf(order, "table_id"); }

OpenOrderCounts _getOpenOrderCounts(const std::vector<const Json*>& orders) {
  OpenOrderCounts counts;
  std::set<std::string> seen;
  try {
    for (const Json* order : orders) {
      if (!order) continue;
      const std::string id = orderIdOf(*order);
      // The id is recorded before the open test, so the first entry with an id decides: if that
      // one is closed, a later open entry with the same id is skipped too. Orders without an id
      // are not counted.
      if (id.empty() || !seen.insert(id).second || !isOpen(*order)) continue;
      const Json& facts = at(*order, "facts");
      const std::string roomId = placeOf(*order, "room_id");
      const std::string tableId = placeOf(*order, "table_id");
      // Counted before the table test, so an open order with a room but no table still adds to its
      // room.
      if (!roomId.empty()) ++counts.rooms[roomId];
      if (tableId.empty()) continue;
      // Must be asked before the operator[] below, which creates the entry.
      const bool fresh = !counts.tables.contains(tableId);
      _TableOrderInfo& info = counts.tables[tableId];
      const std::optional<std::string> name = serverNameOf(*order, facts);
      const std::optional<QDateTime> time = timeOf(at(*order, "created_at"));
      // The first order of a table sets name and time; a later one replaces them only when both
      // times are known and its own is earlier. After 10:00 by Ann, an order of 09:30 by Bo takes
      // over, while one without a time only fills gaps.
      const bool older = fresh || (time && info.createdAt && *time < *info.createdAt);
      if (older) {
        // An older order without a server name leaves the known name in place.
        if (name) info.serverName = name;
        if (time) info.createdAt = time;
      } else {
        if (!info.serverName) info.serverName = name;
        if (!info.createdAt) info.createdAt = time;
      }
      ++info.orderCount;
      const Json& splits = at(*order, "splits");
      if (splits.is_array()) info.splitCount += static_cast<int>(splits.size());
      // Only the boolean true counts here, whereas isOpen also takes the number 1.
      if (at(*order, "attention").is_boolean() && at(*order, "attention").get<bool>()) {
        info.attention = true;
        info.attentionOrderIds.push_back(id);
      }
    }
  } catch (const std::exception&) {
    // What was counted so far stands.
  }
  return counts;
}

std::set<std::string> attentionTables(const OpenOrderCounts& counts) {
  std::set<std::string> out;
  for (const auto& [id, info] : counts.tables)
    if (info.attention) out.insert(id);
  return out;
}

// A table that stops asking does not matter; only an id added since `before` gives true.
bool hasNewAttention(const std::set<std::string>& before, const std::set<std::string>& now) {
  return std::any_of(now.begin(), now.end(), [&](const std::string& id) { return !before.contains(id); });
}

// The outer max keeps the side from going negative. An area of 900 by 600 gives side 600 at x =
// (900 - 600) / 2 = 150, y = 0.
PlanRect planSquare(double areaWidth, double areaHeight) {
  const double side = std::max(0.0, std::min(areaWidth, areaHeight));
  return PlanRect{(areaWidth - side) / 2, (areaHeight - side) / 2, side, side};
}

// Vertical fractions are multiplied by square.w as well, since the square's sides are equal. On
// the square at x 150 with side 600, x 0.25 and w 0.2 give a left edge of 300 and a width of 120.
PlanRect planNodeBox(double x, double y, double w, double h, const PlanRect& square) {
  return PlanRect{square.x + x * square.w, square.y + y * square.w, w * square.w, h * square.w};
}

double planCornerRadius(std::optional<double> radius, double boxWidth, double boxHeight, double fallback) {
  return radius ? *radius * std::min(boxWidth, boxHeight) : fallback;
}

}  // namespace kestrio::floor_plan
