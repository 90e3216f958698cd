/*
 * Reads numbers, booleans and names out of loosely typed JSON and text, and prepares text for
 * display and printing. parseDouble and parseInt64 decide which number texts count; safeFloat and
 * safeInt put the caller's default where those give none. Number parsing does not depend on the
 * locale. The emoji and character filters share forEachCodePoint, so a surrogate pair is judged
 * and replaced as one character.
 */
#include "app/utils/string_utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kestrio {
namespace {

// Plain comparisons, so the C locale plays no part and the bytes of a multi-byte UTF-8 character
// never count as space.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result points into the caller's text and is valid only as long as that text is.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Changes ASCII letters only; other bytes, UTF-8 sequences included, stay as they are.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Whether the text is digits[.digits][e[+-]digits] with at least one mantissa digit.
bool isDecimalLiteral(std::string_view s) {
  size_t i = 0;
  size_t digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  // Digits on either side of the point are enough, so "7." and ".75" pass while "." does not.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  // Anything left over refuses the whole text, as the second point in "1.2.3" does.
  return i == s.size();
}

// Rough decimal order of a literal that from_chars found out of range: above zero it
// overflowed (to infinity), else it underflowed (to zero). Locale-free, unlike strtod.
long long decimalOrder(std::string_view s) {
  // Counts whole digits from the first nonzero one, or takes one off for each zero between the
  // point and the first nonzero digit, then adds the exponent: "1e400" gives 1 + 400 = 401,
  // "0.001e-400" gives -2 - 400 = -402.
  long long order = 0;
  size_t i = 0;
  bool seenNonZero = false;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    if (s[i] != '0') seenNonZero = true;
    if (seenNonZero) ++order;
  }
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && isDigit(s[i]); ++i) {
      if (seenNonZero) continue;
      if (s[i] != '0')
        seenNonZero = true;
      else
        --order;
    }
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    long long exp = 0;
    bool neg = false;
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    // Capped at each digit, so an exponent of any length cannot overflow.
    for (; i < s.size() && isDigit(s[i]); ++i) exp = std::min<long long>(exp * 10 + (s[i] - '0'), 1000000);
    order += neg ? -exp : exp;
  }
  return order;
}

// A name that is not a string, such as a number or null, reads as empty.
std::string textOf(const Json& v) {
  if (v.is_string()) return v.get_ref<const std::string&>();
  return {};
}

}  // namespace

std::optional<double> parseDouble(std::string_view text) {
  std::string_view s = trimmed(text);
  bool negative = false;
  // The sign is taken off here because from_chars accepts no "+". A second sign, as in "+-5", then
  // fails the literal check.
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (s == "Infinity")
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  // Must come before from_chars, which would also accept spellings such as "inf" and "nan".
  if (!isDecimalLiteral(s)) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Out of range is still a number here: "1e400" gives infinity and "1e-400" gives zero, not none.
  if (ec == std::errc::result_out_of_range) {
    value = decimalOrder(s) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc() || end != s.data() + s.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<std::int64_t> parseInt64(std::string_view text) {
  std::string_view s = trimmed(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // A bare "0x" is too short for this branch, is read as decimal and fails at the "x".
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;
  // Parse the magnitude unsigned so that the most negative value still fits.
  std::uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
  // Stopping early counts as failure, so "12.5" gives none and not 12.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  constexpr auto maxPos = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    // The negative side reaches one further, to 2^63. That magnitude has no positive signed form
    // to negate, so the minimum is returned directly.
    if (magnitude > maxPos + 1) return std::nullopt;
    return magnitude == maxPos + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > maxPos) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

std::int64_t safeInt(const Json& value, std::int64_t defaultValue) {
  if (value.is_number_integer()) {
    // is_number_integer is also true for unsigned values, and one above the signed maximum would
    // turn negative if read as signed.
    if (value.is_number_unsigned()) {
      const auto u = value.get<std::uint64_t>();
      return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? defaultValue
                                                                                      : static_cast<std::int64_t>(u);
    }
    return value.get<std::int64_t>();
  }
  if (value.is_number_float()) {
    const double d = std::trunc(value.get<double>());
    // NaN, infinities and values beyond 64 bits have no whole-number reading.
    if (!std::isfinite(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18) return defaultValue;
    return static_cast<std::int64_t>(d);
  }
  // A text must be a whole number: 3.7 as a number gives 3, but "3.7" gives the default.
  if (value.is_string()) return parseInt64(value.get_ref<const std::string&>()).value_or(defaultValue);
  return defaultValue;
}

double safeFloat(const Json& value, double defaultValue) {
  if (value.is_number()) return value.get<double>();
  // "NaN" and "Infinity" texts count as read, so the result can be non-finite whatever the default
  // is.
  if (value.is_string()) return parseDouble(value.get_ref<const std::string&>()).value_or(defaultValue);
  return defaultValue;
}

bool safeBool(const Json& value, bool defaultValue) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0.0;
  if (value.is_string()) {
    const std::string t = lower(trimmed(value.get_ref<const std::string&>()));
    // Texts are matched as words, not as numbers: the number 2 is true, but "2" gives the default.
    if (t == "true" || t == "1" || t == "yes") return true;
    if (t == "false" || t == "0" || t == "no") return false;
  }
  return defaultValue;
}

std::string numberText(const Json& number) {
  // Comes first because unsigned values also pass the integer test below, and the largest ones do
  // not fit the signed type.
  if (number.is_number_unsigned()) return std::to_string(number.get<std::uint64_t>());
  if (number.is_number_integer()) return std::to_string(number.get<std::int64_t>());
  if (!number.is_number_float()) return {};
  const double d = number.get<double>();
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-Infinity" : "Infinity";
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, d);
  std::string out(buf, res.ptr);
  // Adds the fraction to whole values (3 becomes "3.0"); an exponent form such as "1e+30" stays as
  // it is.
  if (out.find_first_of(".eE") == std::string::npos) out += ".0";
  return out;
}

std::pair<std::string, std::string> genName(const Json& name, const Json& lan2) {
  std::string first = textOf(name);
  std::string second = textOf(lan2);
  // The fallback goes one way: an empty first name stays empty even when the second is set.
  if (second.empty()) second = first;
  return {first, second};
}

std::pair<std::string, std::string> genFullName(const Json& name, const Json& lan2, const Json& subPrice) {
  const auto [n, l] = genName(name, lan2);
  const Json empty = Json::object();
  // A sub-price that is no object, null included, is replaced by an empty one, so each lookup
  // below finds nothing and both names come back without a size.
  const Json& sp = subPrice.is_object() ? subPrice : empty;
  auto field = [&](const char* key) -> const Json& {
    // Static because the lambda returns a reference, which must outlive the call.
    static const Json none;
    auto it = sp.find(key);
    return it == sp.end() ? none : *it;
  };
  auto [s, sl] = genName(field("size"), field("lan2"));
  // Trimmed after genName has chosen: a blank but non-empty "lan2" does not fall back to "size",
  // and the second name then carries no size.
  s = std::string(trimmed(s));
  sl = std::string(trimmed(sl));
  const Json& prefixValue = field("prefix");
  const bool prefix = prefixValue.is_boolean() && prefixValue.get<bool>();
  auto join = [prefix](const std::string& base, const std::string& size) {
    if (size.empty()) return base;
    return prefix ? "(" + size + ") " + base : base + " (" + size + ")";
  };
  return {join(n, s), join(l, sl)};
}

namespace {

template <typename Fn>
void forEachCodePoint(const QString& text, Fn&& fn) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text.at(i).unicode();
    // A surrogate without its partner goes to the other branch and is passed on as a code point of
    // its own.
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
      fn(QChar::surrogateToUcs4(c, text.at(i + 1).unicode()), text.mid(i, 2));
      ++i;
    } else {
      fn(static_cast<char32_t>(c), QString(QChar(c)));
    }
  }
}

// isPrintable builds on this test, so a range added here also gets through sanitizePrintable. The
// joiner and the variation selectors belong here so that composed emoji stay whole.
bool isEmojiCodePoint(char32_t cp) {
  return (cp >= 0x1F000 && cp <= 0x1FAFF) || (cp >= 0x2600 && cp <= 0x27BF) || (cp >= 0xFE00 && cp <= 0xFE0F) ||
         cp == 0x200D;
}

bool isPrintable(char32_t cp) {
  // Tabs, line breaks and accented Latin letters lie outside these ranges, so sanitizePrintable
  // turns each into "?".
  return (cp >= 0x20 && cp <= 0x7E) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3000 && cp <= 0x303F) ||
         (cp >= 0xFF01 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6) || isEmojiCodePoint(cp);
}

}  // namespace

bool hasEmoji(const QString& text) {
  bool found = false;
  forEachCodePoint(text, [&](char32_t cp, const QString&) { found = found || isEmojiCodePoint(cp); });
  return found;
}

QString sanitizePrintable(const QString& text) {
  QString out;
  out.reserve(text.size());
  forEachCodePoint(text,
                   [&](char32_t cp, const QString& unit) { out += isPrintable(cp) ? unit : QStringLiteral("?"); });
  return out;
}

QString withoutControls(const QString& text) {
  QString out;
  out.reserve(text.size());
  forEachCodePoint(text, [&](char32_t cp, const QString& unit) {
    const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
    out += control ? QStringLiteral("?") : unit;
  });
  return out;
}

QString tableLabel(const QString& name) {
  const QString trimmed = name.trimmed();
  // The sixth character must be a space, so "Tables" becomes "Table Tables". The size test comes
  // first because at(5) needs a sixth character.
  const bool says = trimmed.startsWith(QLatin1String("table"), Qt::CaseInsensitive) &&
                    (trimmed.size() == 5 || trimmed.at(5).isSpace());
  return says ? trimmed : QStringLiteral("Table ") + name;
}

std::string tableLabel(const std::string& name) { return tableLabel(QString::fromStdString(name)).toStdString(); }

QString literalButtonText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

QString formatPhoneNumber(const QString& number) {
  QString digits;
  for (QChar c : number)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  // "+1 555-123-4567" has eleven digits, loses the 1 and gives "(555) 123-4567". Eleven digits
  // with another first digit fall to the last branch, which returns the input with its
  // punctuation.
  if (digits.size() == 11 && digits.startsWith(QLatin1Char('1')))
    digits = digits.mid(1);
  else if (digits.size() != 10)
    return number;
  return QStringLiteral("(%1) %2-%3").arg(digits.left(3), digits.mid(3, 3), digits.mid(6));
}

}  // namespace kestrio
