#pragma once
// Pricing of one ticket (the root order or one split ticket): a pure, synchronous
// rewrite of the ticket's line totals, charge and tax blocks, summary fields and
// facts from its own lines, payments and the settings snapshot it carries.
#include <string_view>

#include "kestrio/json.h"

namespace kestrio {

// Reprices the ticket map in place. A root ticket then takes its payment figures
// from its split tickets' facts; reprice an edited split (isRoot false) and store it
// into the root's `splits` before repricing the root. A non-empty build number is
// stamped into `build_no` and the facts. Throws std::invalid_argument when the
// ticket is not a map.
void calcPrices(Json& ticket, bool isRoot = true, std::string_view buildNo = {});

// The pricing run without the split summing and stamping.
void _calcPricesInternal(Json& ticket, std::string_view buildNo = {});

// What pricing charges for one line before its discounts (the amount a ticket shows for
// it): count × (unit price + extra dollars + its modifiers), the modifiers once for the
// line when they are priced individually (`mod_individual_price`).
double lineChargeBeforeDiscounts(const Json& line, bool modsIndividual);

// Sums the charge entries of split tickets first..last into `merged`'s own: the fixed
// amounts add up, a rate stays a rate.
void sumSplitCharges(Json& merged, const Json& splits, int first, int last);

// What a line's modifiers add: writes each entry's `sub_total`.
struct SubsPrice {
  double total = 0;          // debit modifiers
  double item_disc = 0;      // credit modifiers: a discount on the line
  bool item_void = false;    // some modifier is voided
  double item_void_amt = 0;  // value of the voided modifiers
};
SubsPrice _calcSubsPrice(Json& line);

// Prices one charge block in place against a base; an absent block is left alone.
// With noLessThanBase (the order discount) the entries together take at most the base.
void _calcFee(Json& block, double base, bool noLessThanBase = false);

}  // namespace kestrio
