#pragma once
// The store's receipt layout settings, read apart from the order session (the two
// declare types of the same name).
#include "kestrio/json.h"

namespace kestrio {

class StoreContext;

// The printers document's receipt settings; an empty map when there are none.
Json receiptLayout(const StoreContext* store);

}  // namespace kestrio
