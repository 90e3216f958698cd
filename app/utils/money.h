#pragma once
// The one home of money conversions: record texts ("0.00"), doubles, display texts
// ("$1.50"), terminal cents and dollar amounts. Nothing else formats or rounds money.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

// Fixed-point text with `places` decimals (0 to 6), rounded from the exact value of
// the double; an exact tie goes away from zero (0.125 gives "0.13", where printf
// would give "0.12"). A negative value that rounds to zero keeps its sign ("-0.00").
// NaN gives "NaN"; magnitudes of 1e21 and more (infinities included) give the
// shortest exponent form ("1e+21", "-Infinity").
std::string fixedText(double x, int places);

// The record form of an amount: two decimals ("12.50").
std::string moneyText(double x);
// A rate in the record form of the templates: three decimals ("0.080").
std::string rateText(double x);
// A rate as it was entered: the fewest decimals, at least two and at most six, that read
// back as the same number ("0.18", "0.175").
std::string enteredRateText(double x);

// "$" then the two-decimal form ("$-3.00" for a negative amount).
std::string money(double x);
// Report amounts: "$1,234.50", grouped by the current locale's thousands separator, a
// minus before the "$" ("-$3.00"); an amount that rounds to zero has no minus.
std::string moneyGrouped(double x);
// The same with a given separator ("" for none).
std::string moneyGrouped(double x, const std::string& separator);
// The two-decimal form parsed back: the value rounded to the cent.
double roundMoney(double x);
// The value rounded up to the cent: x * 100 rounded up to a whole number, over 100.
double roundUpMoney(double x);
// "$" then the two-decimal form without a trailing ".00" ("$5", "$5.50").
std::string moneyCompact(double x);
// A price for display from any value: numbers and numeric texts (price symbols and
// thousands commas removed) as moneyCompact; other texts as they are or with a "$".
// None or a blank text gives none.
std::optional<std::string> format_price_compact(const Json& value);

// Dollars to whole cents by the money rule, as moneyText rounds them: the stored value
// to the nearest cent, an exact tie away from zero (0.125 gives 13; 1.005, stored just
// below the half cent, gives 100). Non-finite values give 0; values beyond the 64-bit
// range saturate.
std::int64_t dollarsToCents(double dollars);
// A percentage of an amount in whole cents, by the money rule: amount x rate (a fraction,
// 0.15 for 15 %) as stored, rounded to the cent (15 % of 6.50 is 0.97, 9 % of 14.50 is
// 1.30). Tip presets, fees and tax all take it.
std::int64_t percentOfCents(double amount, double rate);
// Cents to dollars as a double (1234 gives 12.34).
double centsToDollars(std::int64_t cents);
// Whole cents in n shares that add up to them, the remainder cents on the first shares
// (1000 in 3 gives 334, 333, 333; -5 in 2 gives -3, -2). None for n below 1.
std::vector<std::int64_t> centShares(std::int64_t cents, int n);
// Cents as the two-decimal money text, computed on integers (5 gives "0.05").
std::string centsToMoneyText(std::int64_t cents);
// Terminal amounts travel as whole cents in text ("1235").
std::string centsText(std::int64_t cents);
// A terminal amount text back to cents; none when it is not a whole number.
std::optional<std::int64_t> parseCents(const std::string& text);
// A typed dollar amount ("12.34", " -0.5 ", "1.005") to whole cents, read as the decimal it
// is written as (no double in between) and rounded half away from zero at the cent; none
// when it is no plain decimal number or has more than 13 whole digits.
std::optional<std::int64_t> dollarTextToCents(const std::string& text);
// A money value of a record (number or numeric text) as whole cents; 0 when unreadable.
std::int64_t recordMoneyToCents(const Json& value);

}  // namespace kestrio
