#pragma once
// The flat summary pricing writes into a ticket's `facts` (80 keys, fixed order), and
// the summing of split tickets' payment figures into the root's facts.
#include <string_view>

#include "kestrio/json.h"

namespace kestrio {

struct PaySums;
namespace pricing {
struct LineSummary;
struct Totals;
}  // namespace pricing

// Built after the ticket's `data.order` summary fields have been written.
Json buildOrderFacts(const Json& ticket, const pricing::LineSummary& lines, const pricing::Totals& totals,
                     const PaySums& pay, const Json& last4, std::string_view buildNo);

// Writes the ticket's `facts` from the totals its order already holds, without pricing
// it again: for an order whose totals came from elsewhere (a delivery platform's).
// A root's split tickets add up into it as they do after pricing.
void copyOrderToFacts(Json& ticket);

// Replaces the root's payment sums, counts, flags and card list with those of its split
// tickets; its sales, tax and item counts become the tickets' sums (with its own where it
// still holds lines), its balance what the split payments leave of that total, and it is
// unpaid while any ticket is.
void _sumSplitFactsToRoot(Json& root, const Json& splits);

}  // namespace kestrio
