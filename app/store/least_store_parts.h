#pragma once
// The store parts' stand-ins, for the boundary's tests and the router's.
#include <memory>

#include "app/state/store/store_parts.h"

namespace kestrio {

// The stand-ins: they log what they would do and keep no state.
std::unique_ptr<StorePartsFactory> makeLeastStoreParts();

}  // namespace kestrio
