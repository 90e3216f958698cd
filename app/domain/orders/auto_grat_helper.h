#pragma once
// The automatic gratuity: a service-fee rate put on an order once its guest count
// reaches the fees settings' threshold.
#include <cstdint>
#include <optional>

#include "kestrio/json.h"

namespace kestrio {

// The rate `auto_grat` that applies to this guest count, or none.
std::optional<double> checkAutoGrat(const Json& fees, std::int64_t guestCount);

// A new gratuity block whose service fee carries the rate.
Json buildGratWithAutoGrat(double rate);

// Puts the automatic rate on (or takes it off) `order`'s gratuity block in place;
// returns whether it applies. A rate entered by hand survives a guest count below
// the threshold.
bool applyAutoGratToOrder(const Json& fees, std::int64_t guestCount, Json& order);

}  // namespace kestrio
