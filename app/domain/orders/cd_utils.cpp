/*
 * Turns one ticket total into a cash price, a card price and the difference between them, under
 * either scheme.
 */
#include "app/domain/orders/cd_utils.h"

#include "app/utils/money.h"

namespace kestrio {

CdCalculationResult calculateCdAmounts(bool roundUp, bool enabled, bool platformOrder, bool dualPricing, double total,
                                       double rate, double effectiveRate) {
  if (!enabled || !(rate > 0) || platformOrder) return {total, total, 0};
  if (dualPricing) {
    double amount = rate * total;
    if (roundUp) amount = roundUpMoney(amount);
    return {total - amount, total, amount};
  }
  // A rate of 0.04 gives about 0.03846, so 100 yields 3.846, or 3.85 when rounded up.
  const double effective = effectiveRate > 0 ? effectiveRate : 1 - 1 / (rate + 1);
  double amount = effective * total;
  if (roundUp) amount = roundUpMoney(amount);
  return {total, total + amount, amount};
}

}  // namespace kestrio
