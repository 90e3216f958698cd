#pragma once
// Which station processes the orders that guests place outside the staff screens.
#include <QString>
#include <optional>

#include "kestrio/json.h"

namespace kestrio {

// The scan-and-order document's `data.auto_station` (as text) is this station.
bool isScanOrderAutoStation(const Json* scanAndOrderDocument, const std::optional<QString>& station);

}  // namespace kestrio
