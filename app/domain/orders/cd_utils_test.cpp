/*
 * Runs one table of totals, rates and switches through the calculation and compares the cash
 * price, card price and amount of each row.
 */
#include "app/domain/orders/cd_utils.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

struct CdCase {
  const char* name;
  bool roundUp, enabled, platform, dual;
  double total, rate, effective;
  double cash, card, amount;
};

TEST(CalculateCdAmounts, Schemes) {
  // The derived rows use 1 - 1 / 1.04, about 0.03846. In the rounding row with rate 0.07 the
  // product in cents lands just above 7 in double precision, so the amount becomes 0.08 and cash
  // 0.92.
  const CdCase cases[] = {
      {"dual pricing", false, true, false, true, 100, 0.04, 0, 96, 100, 4},
      {"surcharge derived rate", false, true, false, false, 100, 0.04, 0, 100, 100 + 100 * (1 - 1 / 1.04),
       100 * (1 - 1 / 1.04)},
      {"surcharge derived rate rounded up", true, true, false, false, 100, 0.04, 0, 100, 103.85, 3.85},
      {"effective rate", false, true, false, false, 100, 0.04, 0.035, 100, 103.5, 0.035 * 100},
      // 0.035 * 100 * 100 is slightly above 350 in double precision.
      {"effective rate rounded up", true, true, false, false, 100, 0.04, 0.035, 100, 103.51, 3.51},
      {"dual pricing rounds up on the product", true, true, false, true, 1, 0.07, 0, 0.92, 1, 0.08},
      {"platform order", false, true, true, true, 100, 0.04, 0, 100, 100, 0},
      {"disabled", false, false, false, true, 100, 0.04, 0, 100, 100, 0},
      {"zero rate", false, true, false, true, 100, 0, 0, 100, 100, 0},
  };
  for (const auto& c : cases) {
    const auto r = calculateCdAmounts(c.roundUp, c.enabled, c.platform, c.dual, c.total, c.rate, c.effective);
    // The tolerance absorbs binary rounding but is far below a cent, so a wrong rounding step
    // still fails.
    EXPECT_NEAR(r.cashPrice, c.cash, 1e-9) << c.name;
    EXPECT_NEAR(r.cardPrice, c.card, 1e-9) << c.name;
    EXPECT_NEAR(r.amount, c.amount, 1e-9) << c.name;
  }
}

}  // namespace
}  // namespace kestrio
