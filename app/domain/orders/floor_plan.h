#pragma once
// The floor plan of the "house" document as the table screens read it: rooms, their
// tables and walls at fractional positions, and who sits where from today's open
// orders. Shared by the table stage of a new order and the change-table dialog.
#include <QDateTime>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::floor_plan {

// One node of the plan; x, y, w, h are fractions of the drawing area.
struct _NodeRef {
  std::string id;
  std::string name;  // the id when the node has no name
  double x = 0, y = 0, w = 0.1, h = 0.1;
  std::string shape = "rect";
  std::optional<double> radius;        // a fraction of the box's shorter side (planCornerRadius)
  double rotation = 0;                 // degrees, clockwise about the centre
  std::optional<std::uint32_t> color;  // ARGB; none: the theme colour of the node type

  static _NodeRef fromMap(const std::string& id, const Json& map);
};

// Where the plan lies on a drawing area, the one geometry of the editor and the table
// screens: the square of the area's smaller side, centred, with every node's fractions
// taken of that square's side, so a square table stays square on any screen.
struct PlanRect {
  double x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PlanRect&) const = default;
};
PlanRect planSquare(double areaWidth, double areaHeight);
// A node's box (fractions x, y, w, h) on the square, in the area's coordinates.
PlanRect planNodeBox(double x, double y, double w, double h, const PlanRect& square);
// A rounded corner in pixels: a stored radius is a fraction of the box's shorter side;
// without one, the fallback.
double planCornerRadius(std::optional<double> radius, double boxWidth, double boxHeight, double fallback);

// "#RRGGBB" (opaque) or "#AARRGGBB", blanks around ignored; anything else gives none.
std::optional<std::uint32_t> _parseColor(const Json& value);

// "<1m", "45m", "2h", "2h5m", "3d" for the time passed since `since`; none without a time.
std::optional<std::string> _formatElapsed(const std::optional<QDateTime>& since, const QDateTime& now);

// The nodes map of the "house" document's data.
class FloorPlan {
 public:
  FloorPlan() = default;
  explicit FloorPlan(Json nodes) : nodes_(std::move(nodes)) {}
  bool empty() const { return !nodes_.is_object() || nodes_.empty(); }
  const Json& nodes() const { return nodes_; }
  // The node is a map of kind ROOM.
  bool isRoom(const std::string& id) const;
  std::vector<_NodeRef> _getRooms() const;
  std::vector<_NodeRef> _getTablesForRoom(const std::string& roomId) const;
  std::vector<_NodeRef> _getWallsForRoom(const std::string& roomId) const;

 private:
  std::vector<_NodeRef> children(const std::string& parentId, const char* kind) const;
  Json nodes_ = Json::object();
};

// The open orders of one table.
struct _TableOrderInfo {
  int orderCount = 0;
  std::optional<std::string> serverName;  // of the oldest open order
  std::optional<QDateTime> createdAt;     // of the oldest open order
  int splitCount = 0;
  bool attention = false;
  std::vector<std::string> attentionOrderIds;
};

struct OpenOrderCounts {
  std::map<std::string, int> rooms;
  std::map<std::string, _TableOrderInfo> tables;
};

// Over today's open orders in their order; "open" counts when true or the number 1.
OpenOrderCounts _getOpenOrderCounts(const std::vector<const Json*>& orders);

// The order's id as the table screens take it: "uuid", else "id", as text.
std::string orderIdOf(const Json& order);
// true or the number 1; the text "true" does not count.
bool isOpen(const Json& order);
// The table an order sits on: facts.table_id, else table_id, as text.
std::string tableIdOf(const Json& order);

// The tables that ask for attention now.
std::set<std::string> attentionTables(const OpenOrderCounts& counts);
// Whether `now` holds a table that `before` did not: one alert for such a change.
bool hasNewAttention(const std::set<std::string>& before, const std::set<std::string>& now);

}  // namespace kestrio::floor_plan
