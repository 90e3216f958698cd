#pragma once
// The routing of an order's lines to kitchens or kitchen display stations: one list of
// line copies per destination, each line carrying only the modifiers meant for it.
// Pure: the order passed in is never modified.
#include <functional>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::kitchen {

struct RoutingKeys {
  // The line's list of destinations ("kitchen" or "kds").
  std::string lineKey;
  // The modifier's list of destinations under its `printer` map.
  std::string modKey;
  // Printers: copies go through the append step, which adds a separator wherever the
  // order had one between two of a kitchen's lines. Stations take copies as they come.
  bool appendStep = true;
  // Stations skip entries that are not maps; printers refuse the whole order.
  bool skipNonMaps = false;
};

inline const RoutingKeys kKitchenKeys{"kitchen", "kitchen", true, false};
inline const RoutingKeys kKdsKeys{"kds", "kds", false, true};

struct RouteGroup {
  std::string name;
  Json lines = Json::array();
};

// Whether a kitchen merges repeated plain lines of one item into one.
using AutoGroup = std::function<bool(const std::string& kitchen)>;

// Destinations in the order they first received a line. Throws std::runtime_error for
// a line or list of the wrong shape. With autoGroup, the append step of a kitchen that
// asks for it adds a copy without modifiers to the count of an earlier plain line of
// the same item (back to the last separator) instead of appending it.
std::vector<RouteGroup> routeDetails(const Json& details, const RoutingKeys& keys, const AutoGroup& autoGroup = {});

// Whether a kitchen or a display station of that name takes lines on this store.
using Destination = std::function<bool(const std::string& name)>;

struct UnroutedLine {
  std::string uuid;
  std::string name;
};

// The item lines about to be sent (status empty or "PENDING") that would reach no
// kitchen printer and no display station, in order: a send must not mark them sent.
// A line of the wrong shape counts as routed, so its fault shows where the routing runs.
std::vector<UnroutedLine> unroutedLines(const Json& details, const Destination& kitchen, const Destination& station);

}  // namespace kestrio::kitchen
