#pragma once
// Quantities as the ticket lines and the customer display show them: a count that
// cannot be read counts as one, fractions of a portion read as "1/2", "1/3" and so on.
#include <string>

#include "kestrio/json.h"

namespace kestrio {

// A number, or a text parsed as one; anything unreadable, not finite or not above 0 is 1.
double _parseQtyDouble(const Json& value);
// Whole numbers without decimals; 1 and more with at most two decimals; below 1 the
// common fractions, else two decimals.
std::string _formatQty(double qty);

}  // namespace kestrio
