/*
 * Table-driven checks of the helpers that read loose Json values and shape text for screens and
 * printing. Most tests walk a table in which each row holds an input, the expected output and a
 * name; the name is streamed into the failure message, because the loop would otherwise hide which
 * row failed. The checks are EXPECT ones, so a failing row does not stop the rows after it. Rows
 * share no state, so a new case needs only a new row.
 */
#include "app/utils/string_utils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrio {
namespace {

// The table is read with a default of -1, and no row holds a genuine -1, so an expected -1 means
// that the reading was refused.
struct IntCase {
  const char* name;
  Json value;
  std::int64_t expected;
};

TEST(SafeInt, Readings) {
  // The limits are exact: 9223372036854775808 is one more than the largest std::int64_t and gives
  // the default, while the same digits with a minus sign are INT64_MIN and still fit. Floats lose
  // their fraction, but a text with a fraction is refused.
  const IntCase cases[] = {
      {"integer", 7, 7},
      {"float truncates", 3.9, 3},
      {"negative float truncates toward zero", -3.9, -3},
      {"text with blanks", " 42 ", 42},
      {"hex text", "0x1F", 31},
      {"negative hex text", "-0x10", -16},
      {"signed text", "+5", 5},
      {"decimal text gives default", "4.5", -1},
      {"bool gives default", true, -1},
      {"null gives default", Json(), -1},
      {"list gives default", Json::array({1}), -1},
      {"too large gives default", "9223372036854775808", -1},
      {"smallest fits", "-9223372036854775808", INT64_MIN},
      {"nan float gives default", std::nan(""), -1},
      {"huge float gives default", 1e300, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(safeInt(c.value, -1), c.expected) << c.name;
  }
  // Without a second argument the fallback is 0.
  EXPECT_EQ(safeInt(Json("x")), 0);
}

struct FloatCase {
  const char* name;
  Json value;
  double expected;  // NaN means "is NaN"
};

TEST(SafeFloat, Readings) {
  // Unlike the integer reading, a number text out of range does not give the default: "1e400"
  // becomes infinity and "1e-400" becomes 0. The last row reaches the same underflow without an
  // exponent, with 400 zeros after the point.
  const FloatCase cases[] = {
      {"integer", 3, 3.0},
      {"float", 2.5, 2.5},
      {"text", " 2.50 ", 2.5},
      {"exponent", "1e3", 1000.0},
      {"leading dot", ".5", 0.5},
      {"trailing dot", "5.", 5.0},
      {"signed", "-0.25", -0.25},
      {"infinity word", "-Infinity", -INFINITY},
      {"nan word", "NaN", NAN},
      {"lower-case inf is not a literal", "inf", -1},
      {"hex is not a float literal", "0x10", -1},
      {"comma decimal is not a literal", "2,5", -1},
      {"word", "abc", -1},
      {"empty", "", -1},
      {"bool", false, -1},
      {"null", Json(), -1},
      {"overflow", "1e400", INFINITY},
      {"underflow", "1e-400", 0.0},
      {"long fraction underflow", "0." + std::string(400, '0') + "1", 0.0},
  };
  for (const auto& c : cases) {
    const double got = safeFloat(c.value, -1);
    // NaN is unequal to itself, so EXPECT_EQ would fail here even for a correct reading.
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(got)) << c.name;
    else
      EXPECT_EQ(got, c.expected) << c.name;
  }
}

struct BoolCase {
  const char* name;
  Json value;
  // Where the value can be read, the default is the opposite of the expected result, so a helper
  // that merely returned its default would fail those rows.
  bool dflt;
  bool expected;
};

TEST(SafeBool, Readings) {
  const BoolCase cases[] = {
      {"true", true, false, true},
      {"yes text trimmed", " YES ", false, true},
      {"one text", "1", false, true},
      {"no text", "No", true, false},
      {"zero float", 0.0, true, false},
      {"non-zero number", 2, false, true},
      {"other text gives default", "maybe", true, true},
      {"null gives default", Json(), true, true},
      {"map gives default", Json::object(), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(safeBool(c.value, c.dflt), c.expected) << c.name;
  }
}

TEST(NumberText, ShortestRoundTripWithFraction) {
  EXPECT_EQ(numberText(Json(3)), "3");
  // The Json kind decides the fraction: the integer 3 has none, the float 3.0 keeps ".0", and a
  // float written with an exponent gets none added.
  EXPECT_EQ(numberText(Json(3.0)), "3.0");
  EXPECT_EQ(numberText(Json(0.1)), "0.1");
  EXPECT_EQ(numberText(Json(1e21)), "1e+21");
}

struct NameCase {
  const char* name;
  Json item;
  Json lan2;
  Json subPrice;
  // First the name in the main language, then in the second. The second repeats the first where
  // lan2 is null or empty.
  std::pair<std::string, std::string> expected;
};

TEST(GenFullName, SizesAndSecondLanguage) {
  const NameCase cases[] = {
      {"no size", "Coke", Json(), Json::object(), {"Coke", "Coke"}},
      {"size suffix", "Coke", Json(), {{"size", "Large"}, {"prefix", false}}, {"Coke (Large)", "Coke (Large)"}},
      {"size prefix", "Coke", Json(), {{"size", "Large"}, {"prefix", true}}, {"(Large) Coke", "(Large) Coke"}},
      {"second language size",
       "Coke",
       "可乐",
       {{"size", " Large "}, {"lan2", "大"}, {"prefix", false}},
       {"Coke (Large)", "可乐 (大)"}},
      {"blank size ignored", "Tea", "", {{"size", "  "}}, {"Tea", "Tea"}},
      {"missing prefix reads false", "Tea", Json(), {{"size", "S"}}, {"Tea (S)", "Tea (S)"}},
      {"none name", Json(), Json(), Json::object(), {"", ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(genFullName(c.item, c.lan2, c.subPrice), c.expected) << c.name;
  }
}

TEST(TableLabel, NamesThatSayTableAreNotSaidTwice) {
  // Only the whole word counts, in any case: "table 9" is kept as typed, while "Tablet corner"
  // merely starts with the same letters and still gets the prefix. Outer blanks go first.
  const struct {
    const char* name;
    const char* label;
  } cases[] = {{"9", "Table 9"},          {"Patio 2", "Table Patio 2"}, {"Table 9", "Table 9"},
               {"table 9", "table 9"},    {"TABLE", "TABLE"},           {"Tablet corner", "Table Tablet corner"},
               {"  Table 4 ", "Table 4"}};
  for (const auto& c : cases) {
    EXPECT_EQ(tableLabel(QString::fromUtf8(c.name)), QString::fromUtf8(c.label)) << c.name;
    // The QString and std::string overloads must agree on every row.
    EXPECT_EQ(tableLabel(std::string(c.name)), std::string(c.label)) << c.name;
  }
  // Qt takes a single & in a button text as a shortcut mark; doubled, it shows as one &.
  EXPECT_EQ(literalButtonText(QStringLiteral("Noodles & Rice")), "Noodles && Rice");
}

TEST(PrintableText, EmojiAndSanitize) {
  // This code point takes two UTF-16 units, so it checks that surrogate pairs are read as one
  // character; the next emoji fits in a single QChar.
  const QString emoji = QString::fromUcs4(U"\U0001F600");
  EXPECT_TRUE(hasEmoji(QStringLiteral("ok ") + emoji));
  EXPECT_TRUE(hasEmoji(QString(QChar(0x2615))));  // hot beverage
  EXPECT_FALSE(hasEmoji(QStringLiteral("plain")));
  // The line break and é each turn into one "?", while the ideograph U+6F22 stays.
  EXPECT_EQ(sanitizePrintable(QStringLiteral("a\nb") + QChar(0xE9) + QChar(0x6F22)),
            QStringLiteral("a?b?") + QChar(0x6F22));
  EXPECT_EQ(sanitizePrintable(emoji), emoji);
  // A lone surrogate is one unprintable code point.
  EXPECT_EQ(sanitizePrintable(QString(QChar(0xD83D))), QStringLiteral("?"));
  // Katakana and Hangul are replaced, unlike the ideograph above, with one "?" for each character.
  EXPECT_EQ(sanitizePrintable(QStringLiteral("カ한")), QStringLiteral("??"));
}

}  // namespace
}  // namespace kestrio
