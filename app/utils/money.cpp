/*
 * Turns doubles, JSON values and typed text into money text and whole cents, and back. Amounts
 * held as doubles go through fixedText, which settles the rounding; the display forms, roundMoney
 * and dollarsToCents all work from its text, so a counted amount agrees with the shown one.
 * centsToMoneyText, centShares and dollarTextToCents stay on integers from start to end. Nothing
 * is kept between calls, and the one outside setting read here is Qt's default locale, for the
 * thousands separator.
 */
#include "app/utils/money.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

// Decimal digits of |n| with `places` of them after the point.
std::string scaledIntegerText(unsigned __int128 n, int places, bool negative) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
    n /= 10;
  } while (n > 0);
  if (places > 0) {
    // Zeros are added until one digit stands before the point: 5 with two places becomes "005",
    // then "0.05".
    if (static_cast<int>(digits.size()) <= places)
      digits.insert(0, static_cast<size_t>(places) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<size_t>(places), 1, '.');
  }
  return negative ? "-" + digits : digits;
}

// Removes the price symbols ($, comma, capital A and a few look-alikes) from a text.
bool isPriceSymbol(char32_t cp) {
  // Only tests one code point; format_price_compact does the dropping and remembers that it
  // happened.
  switch (cp) {
    case 0x0192:
    case 0x002C:
    case 0x00AA:
    case 0x0041:
    case 0x0153:
    case 0x2039:
    case 0x00A8:
    case 0x0024:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string fixedText(double x, int places) {
  // The upper limit also bounds the integer work below: a value under 2^53 times 5^6 fits easily
  // in 128 bits.
  if (places < 0) places = 0;
  if (places > 6) places = 6;
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
  char buf[400];
  if (std::fabs(x) >= 1e21) {
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    return std::string(buf, res.ptr);
  }
  // A double lies exactly halfway between two multiples of 10^-p only when
  // x * 2^(p+1) is an odd integer. to_chars rounds such ties to even, so they are
  // done here on integers: |x| * 10^p = j * 5^p / 2, rounded up in magnitude.
  const double scaled = std::ldexp(std::fabs(x), places + 1);
  // The limit is 2^53: from there on every double is an even integer, so no tie is missed. For
  // 0.375 at two places, scaled is 3, n becomes 3 * 25 = 75, and (75 + 1) / 2 = 38 gives "0.38".
  if (scaled < 9007199254740992.0 && std::floor(scaled) == scaled && std::fmod(scaled, 2.0) == 1.0) {
    unsigned __int128 n = static_cast<unsigned __int128>(static_cast<std::uint64_t>(scaled));
    for (int i = 0; i < places; ++i) n *= 5;
    return scaledIntegerText((n + 1) / 2, places, std::signbit(x));
  }
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, places);
  return std::string(buf, res.ptr);
}

std::string moneyText(double x) { return fixedText(x, 2); }
std::string rateText(double x) { return fixedText(x, 3); }

std::string enteredRateText(double x) {
  for (int places = 2; places < 6; ++places) {
    const std::string text = fixedText(x, places);
    if (std::strtod(text.c_str(), nullptr) == x) return text;
  }
  // Reached when five decimals do not read back as x, as for 1.0 / 3 ("0.333333"), and for NaN,
  // which equals nothing.
  return fixedText(x, 6);
}

std::string money(double x) { return "$" + moneyText(x); }

std::string moneyGrouped(double x) {
  return moneyGrouped(x, QLocale().groupSeparator().toStdString());
}

std::string moneyGrouped(double x, const std::string& separator) {
  std::string text = moneyText(x);
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.erase(0, 1);
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return (negative ? "-$" : "$") + text;  // NaN, exponent forms
  std::string whole = text.substr(0, point);
  // Works from the right, so an insertion never shifts the places still to come, whatever the
  // separator's length in bytes: 1234567 becomes 1234,567 and then 1,234,567.
  for (std::size_t i = whole.size(); i > 3; i -= 3) whole.insert(i - 3, separator);
  // Tested on the rounded text, not on x: -0.004 has become "0.00" by now and must lose its minus.
  const bool zero = text.find_first_not_of("0.") == std::string::npos;
  return (negative && !zero ? "-$" : "$") + whole + text.substr(point);
}

double roundMoney(double x) {
  if (!std::isfinite(x)) return x;
  // From 1e21 on the text is in exponent form, which parseDouble reads as well.
  return parseDouble(moneyText(x)).value_or(x);
}

// Up means toward positive infinity, so a negative amount moves toward zero: -1.239 gives -1.23.
double roundUpMoney(double x) { return std::ceil(x * 100) / 100; }

std::string moneyCompact(double x) {
  std::string t = moneyText(x);
  if (t.size() >= 3 && t.compare(t.size() - 3, 3, ".00") == 0) t.resize(t.size() - 3);
  return "$" + t;
}

std::optional<std::string> format_price_compact(const Json& value) {
  if (value.is_null()) return std::nullopt;
  if (value.is_number()) return moneyCompact(value.get<double>());
  QString t;
  if (value.is_string())
    t = QString::fromStdString(value.get_ref<const std::string&>());
  else if (value.is_boolean())
    t = value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  else
    t = QString::fromStdString(value.dump());
  t = t.trimmed();
  if (t.isEmpty()) return std::nullopt;
  QString stripped;
  bool hadSymbol = false;
  for (char32_t cp : t.toUcs4()) {
    if (isPriceSymbol(cp))
      hadSymbol = true;
    else
      stripped += QString::fromUcs4(&cp, 1);
  }
  // A text that is no number without its symbols is shown whole: "N/A" is tried as "N/" and comes
  // back as "N/A", while "abc" lost nothing and gets a "$".
  if (const auto number = parseDouble(stripped.trimmed().toStdString())) return moneyCompact(*number);
  const std::string text = t.toStdString();
  return hadSymbol ? text : "$" + text;
}

std::int64_t dollarsToCents(double dollars) {
  if (!std::isfinite(dollars)) return 0;
  const double cents = std::round(dollars * 100);
  // 2^63 as a double. The checks come before the digit loop, whose sum would otherwise overflow;
  // `cents` serves only for them.
  if (cents >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (cents <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  // The cents of the money text: the stored value rounded, so 15 % of 6.50 (0.97499...
  // stored) is 97 cents wherever it is counted, as it is shown.
  std::int64_t whole = 0;
  // Dropping the sign and the point leaves the cents: "-12.50" gives 1250, and the return restores
  // the sign.
  for (char c : moneyText(dollars))
    if (c >= '0' && c <= '9') whole = whole * 10 + (c - '0');
  return dollars < 0 ? -whole : whole;
}

// `amount` is in dollars and only the result is in cents: 20.00 at 0.1 gives 200.
std::int64_t percentOfCents(double amount, double rate) { return dollarsToCents(amount * rate); }

double centsToDollars(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

std::vector<std::int64_t> centShares(std::int64_t cents, int n) {
  std::vector<std::int64_t> shares;
  if (n < 1) return shares;
  const std::int64_t each = cents / n;  // toward zero: the remainder keeps the sign
  const std::int64_t rest = cents - each * n;
  const std::int64_t step = rest < 0 ? -1 : 1;
  // |rest| is below n, so one extra cent for each of the first shares uses it up: -7 in 3 has each
  // = -2 and rest = -1, giving -3, -2, -2.
  for (int i = 0; i < n; ++i) shares.push_back(each + (i < std::abs(rest) ? step : 0));
  return shares;
}

std::string centsToMoneyText(std::int64_t cents) {
  const bool negative = cents < 0;
  // Widened before the negation, because the smallest 64-bit value has no positive counterpart in
  // 64 bits.
  const unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(-(static_cast<__int128>(cents)))
                                               : static_cast<unsigned __int128>(cents);
  return scaledIntegerText(magnitude, 2, negative);
}

std::string centsText(std::int64_t cents) { return std::to_string(cents); }

std::optional<std::int64_t> parseCents(const std::string& text) {
  // Decimal digits only: a terminal amount is never hexadecimal.
  if (text.find_first_of("xX") != std::string::npos) return std::nullopt;
  return parseInt64(text);
}

std::optional<std::int64_t> dollarTextToCents(const std::string& text) {
  std::size_t i = text.find_first_not_of(" \t");
  const std::size_t end = text.find_last_not_of(" \t");
  if (i == std::string::npos) return std::nullopt;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  std::int64_t whole = 0;
  int wholeDigits = 0, fractionDigits = 0, cents = 0;
  bool roundUp = false, point = false;
  for (; i <= end; ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    if (!point) {
      // Leading zeros count too. Thirteen digits keep whole * 100 far inside 64 bits.
      if (++wholeDigits > 13) return std::nullopt;
      whole = whole * 10 + digit;
    } else {
      ++fractionDigits;
      // The third decimal alone decides the rounding; later ones are still checked to be digits
      // but change nothing.
      if (fractionDigits <= 2) cents = cents * 10 + digit;
      else if (fractionDigits == 3) roundUp = digit >= 5;
    }
  }
  if (wholeDigits + fractionDigits == 0) return std::nullopt;
  if (fractionDigits == 1) cents *= 10;
  // The extra cent may carry into the dollars: "1.995" is 100 + 99 + 1 = 200.
  const std::int64_t magnitude = whole * 100 + cents + (roundUp ? 1 : 0);
  return negative ? -magnitude : magnitude;
}

// A numeric text passes through a double here, so "1.005" gives 100, where dollarTextToCents gives
// 101.
std::int64_t recordMoneyToCents(const Json& value) { return dollarsToCents(safeFloat(value, 0.0)); }

}  // namespace kestrio
