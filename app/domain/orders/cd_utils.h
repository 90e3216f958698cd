#pragma once
// Cash-discount pricing: dual pricing (the ticket total is the card price, cash pays
// less) or a surcharge (the ticket total is the cash price, a card pays more).

namespace kestrio {

struct CdCalculationResult {
  double cashPrice = 0;
  double cardPrice = 0;
  double amount = 0;  // the cash-discount amount between the two
};

// `rate` is the order's cash-discount rate; `effectiveRate` the store's effective
// surcharge rate (0: derived from the rate as 1 - 1 / (rate + 1)).
CdCalculationResult calculateCdAmounts(bool roundUp, bool enabled, bool platformOrder, bool dualPricing, double total,
                                       double rate, double effectiveRate);

}  // namespace kestrio
