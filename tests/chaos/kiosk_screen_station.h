#pragma once
// The kiosk station of the screen round: the kiosk screen's own payment run (its order
// state, overlay, card sale and guest dialogs, answered as a guest would) over a terminal that
// approves, and the store's kitchen duty printing to the driver's loopback kitchen
// printer, which outlives the station.
#include <string>

#include "kestrio/json.h"
#include "app/utils/map_path.h"
#include "tests/chaos/station.h"

namespace kestrio {
class StoreContext;
}

namespace kestrio::chaos {

// The kiosk screen station process: opens the store; with ops above 0 it then pays one
// kiosk order on the screen, stopping itself at `stopMode`: "screen-signing" (the
// approval recorded, the guest at the signature), "screen-printed" (the kitchen ticket
// printed, the lines not yet marked sent), "screen-sent" (the run ended).
int runKioskScreenStation(const StationArgs& args);

// The name of the round's one line, which its kitchen tickets carry.
std::string kioskScreenLineName(unsigned seed);
// The gift cards (0 and 1) the round sold when it stops inside the completion.
std::string kioskScreenCardNumber(unsigned seed, int card = 0);

// Writes `value` at `path` of the store's settings document `key` (apart from the order
// session: the two declare types of the same name).
void setKioskStoreDocument(StoreContext& store, const std::string& key, const JsonPath& path, Json value);

}  // namespace kestrio::chaos
