#pragma once
// Which coupon redemption codes of a paid order are still to be used, and the mark a
// used one leaves on the order's lines and on the order itself.
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

// Codes of live lines, then the order's own code, each once, in first-seen order.
std::vector<std::string> _collectRedemptionCodes(const Json& order);
bool hasUnfulfilledCoupons(const Json& order);
// Marks every line holding the code, and the order when it holds it, as fulfilled.
void markCouponFulfilled(Json& order, const std::string& code);

}  // namespace kestrio
