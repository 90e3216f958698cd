#pragma once
// What the store tests ask of the provided OrderSession, from a file of its own.
#include <string>

namespace kestrio {
class StoreProviders;
}

namespace kestrio::testing {

// True when the store provides an OrderSession that holds the order.
bool providedOrderSessionHolds(StoreProviders& providers, const std::string& orderId);

}  // namespace kestrio::testing
