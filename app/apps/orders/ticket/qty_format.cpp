/*
 * Reads a line's quantity from Json and formats a quantity as short text, with common fractions
 * below 1.
 */
#include "app/apps/orders/ticket/qty_format.h"

#include <array>
#include <cmath>

#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {

double _parseQtyDouble(const Json& value) {
  std::optional<double> q;
  if (value.is_number()) q = value.get<double>();
  else if (value.is_string()) q = parseDouble(value.get<std::string>());
  // Missing, unreadable, zero, negative and non-finite quantities all count as 1.
  if (!q || !std::isfinite(*q) || *q <= 0) return 1.0;
  return *q;
}

std::string _formatQty(double qty) {
  const double whole = std::round(qty);
  // Rounding a tiny negative gives -0, replaced here so that no minus sign is printed.
  if (std::fabs(qty - whole) < 0.001) return fixedText(whole == 0 ? 0.0 : whole, 0);
  if (qty >= 1) {
    std::string text = fixedText(qty, 2);
    while (!text.empty() && text.back() == '0') text.pop_back();
    // 1.50 becomes 1.5, and 1.002 goes from 1.00 over "1." to 1.
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
  }
  struct Fraction {
    double value;
    const char* text;
  };
  static constexpr std::array<Fraction, 7> kFractions{{{0.5, "1/2"},
                                                       {0.333, "1/3"},
                                                       {0.667, "2/3"},
                                                       {0.25, "1/4"},
                                                       {0.75, "3/4"},
                                                       {0.2, "1/5"},
                                                       {0.167, "1/6"}}};
  // The values lie more than 0.02 apart, so at most one matches: 0.33 gives 1/3, while 0.4 matches
  // none and prints 0.40.
  for (const auto& f : kFractions)
    if (std::fabs(qty - f.value) < 0.01) return f.text;
  return fixedText(qty, 2);
}

}  // namespace kestrio
