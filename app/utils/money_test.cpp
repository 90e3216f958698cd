#include "app/utils/money.h"

#include <gtest/gtest.h>
#include <QLocale>

#include <cmath>
#include <limits>

namespace kestrio {
namespace {

struct MoneyTextCase {
  const char* name;
  double value;
  const char* text;
};

// The record text of an amount: exact halves away from zero, everything else from the
// double's exact value.
TEST(MoneyText, FormatsLikeTheRecords) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const MoneyTextCase cases[] = {
      {"zero", 0.0, "0.00"},
      {"exact half up", 0.125, "0.13"},
      {"exact half up odd", 0.375, "0.38"},
      {"exact negative half away", -0.125, "-0.13"},
      {"exact half at 2.5 cents", 2.625, "2.63"},
      {"stored above half", 0.135, "0.14"},
      {"stored below half", 1.005, "1.00"},
      {"stored below half 2", 2.675, "2.67"},
      {"negative rounds to zero keeps sign", -0.004, "-0.00"},
      {"negative zero", -0.0, "-0.00"},
      {"plain", 12.5, "12.50"},
      {"many digits", 123456.789, "123456.79"},
      {"large below 1e21", 1e20, "100000000000000000000.00"},
      {"1e21 in exponent form", 1e21, "1e+21"},
      {"negative large", -1.5e22, "-1.5e+22"},
      {"nan", nan, "NaN"},
      {"infinity", inf, "Infinity"},
      {"negative infinity", -inf, "-Infinity"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(moneyText(c.value), c.text) << c.name;
  }
}

TEST(MoneyText, OtherPlacesUseTheSameTieRule) {
  EXPECT_EQ(fixedText(0.0625, 3), "0.063");
  EXPECT_EQ(fixedText(-0.0625, 3), "-0.063");
  EXPECT_EQ(fixedText(2.5, 0), "3");
  EXPECT_EQ(fixedText(0.08, 3), "0.080");
  EXPECT_EQ(rateText(0.0825), "0.083");
  EXPECT_EQ(enteredRateText(0.18), "0.18");
  EXPECT_EQ(enteredRateText(0.175), "0.175");  // two decimals would charge 17 %
  EXPECT_EQ(enteredRateText(0.125), "0.125");  // and this one 13 %
  EXPECT_EQ(enteredRateText(0.0825), "0.0825");
  EXPECT_EQ(enteredRateText(0.1), "0.10");  // 0.0825 is stored just above the half
}

// Every tie at two places is x = odd / 8; a sweep over them all up to 100 dollars.
TEST(MoneyText, EveryExactTieGoesAwayFromZero) {
  for (int j = 1; j < 800; j += 2) {
    const double x = j / 8.0;
    const long long centsAway = (25LL * j + 1) / 2;
    char expect[32];
    std::snprintf(expect, sizeof expect, "%lld.%02lld", centsAway / 100, centsAway % 100);
    ASSERT_EQ(moneyText(x), expect) << j;
    ASSERT_EQ(moneyText(-x), std::string("-") + expect) << j;
  }
}

struct DisplayCase {
  const char* name;
  double value;
  const char* money;
  const char* compact;
  double rounded;
};

TEST(MoneyDisplay, DollarTexts) {
  const DisplayCase cases[] = {
      {"whole", 5, "$5.00", "$5", 5},
      {"half", 5.5, "$5.50", "$5.50", 5.5},
      {"negative", -3, "$-3.00", "$-3", -3},
      {"below half cent", 1.005, "$1.00", "$1", 1.0},
      {"exact tie", 2.5, "$2.50", "$2.50", 2.5},
      {"tie at cents", 0.125, "$0.13", "$0.13", 0.13},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(money(c.value), c.money) << c.name;
    EXPECT_EQ(moneyCompact(c.value), c.compact) << c.name;
    EXPECT_EQ(roundMoney(c.value), c.rounded) << c.name;
  }
  EXPECT_TRUE(std::isnan(roundMoney(std::numeric_limits<double>::quiet_NaN())));
}

struct GroupedCase {
  const char* name;
  double value;
  const char* separator;
  const char* expected;
};

TEST(MoneyDisplay, GroupedTexts) {
  const GroupedCase cases[] = {
      // below a thousand nothing is grouped
      {"zero", 0, ",", "$0.00"},
      {"three digits", 999.99, ",", "$999.99"},
      {"rounds into a thousand", 999.995, ",", "$1,000.00"},
      // grouping every three digits from the point
      {"thousand", 1234.5, ",", "$1,234.50"},
      {"million", 1234567.891, ",", "$1,234,567.89"},
      {"six digits", 123456, ",", "$123,456.00"},
      // the minus stands before the dollar sign
      {"negative", -3, ",", "-$3.00"},
      {"negative grouped", -1234.5, ",", "-$1,234.50"},
      {"negative rounding to zero", -0.004, ",", "$0.00"},
      // the locale's separator
      {"dot separator", 1234567.5, ".", "$1.234.567.50"},
      {"narrow space", 1234.5, "\u202f", "$1\u202f234.50"},
      {"no separator", 1234.5, "", "$1234.50"},
  };
  for (const auto& c : cases) EXPECT_EQ(moneyGrouped(c.value, c.separator), c.expected) << c.name;
  // Without a separator the current locale's is used; the decimal point stays a point.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(moneyGrouped(1234.5), "$1,234.50");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(moneyGrouped(1234.5), "$1.234.50");
  QLocale::setDefault(before);
}

TEST(MoneyDisplay, RoundsUpOnTheDoubleProduct) {
  EXPECT_DOUBLE_EQ(roundUpMoney(0.07), 0.08);  // 0.07 * 100 is 7.000000000000001
  EXPECT_DOUBLE_EQ(roundUpMoney(3.846153846), 3.85);
  EXPECT_DOUBLE_EQ(roundUpMoney(2.0), 2.0);
}

struct PriceCase {
  const char* name;
  Json value;
  std::optional<std::string> text;
};

TEST(MoneyDisplay, FormatPriceCompact) {
  const PriceCase cases[] = {
      {"none", Json(), std::nullopt},
      {"number", 12, "$12"},
      {"symbols and comma", "$1,234.50", "$1234.50"},
      {"plain text number", "12", "$12"},
      {"zero cents dropped", "12.00", "$12"},
      {"capital A is a symbol", "N/A", "N/A"},
      {"capital A stripped", "A12", "$12"},
      {"other text", "abc", "$abc"},
      {"empty", "", std::nullopt},
      {"blank", "   ", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_price_compact(c.value), c.text) << c.name;
  }
}

struct CentsCase {
  const char* name;
  double dollars;
  std::int64_t cents;
  const char* centsMoney;
};

// Terminal amounts: dollars to whole cents by the money rule, and back.
TEST(TerminalCents, Conversions) {
  const CentsCase cases[] = {
      {"plain", 12.34, 1234, "12.34"},          {"record text 12.345", 12.345, 1235, "12.35"},
      {"1.005 is stored below the half cent", 1.005, 100, "1.00"},
      {"five cents", 0.05, 5, "0.05"},          {"zero", 0, 0, "0.00"},
      {"refund", -12.5, -1250, "-12.50"},       {"sub-cent negative", -0.004, 0, "0.00"},
      {"large", 99999.99, 9999999, "99999.99"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dollarsToCents(c.dollars), c.cents) << c.name;
    EXPECT_EQ(centsToMoneyText(c.cents), c.centsMoney) << c.name;
    EXPECT_EQ(centsText(c.cents), std::to_string(c.cents)) << c.name;
    EXPECT_EQ(parseCents(centsText(c.cents)), c.cents) << c.name;
    EXPECT_DOUBLE_EQ(centsToDollars(c.cents), c.cents / 100.0) << c.name;
  }
  EXPECT_EQ(dollarsToCents(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(recordMoneyToCents(Json("12.355")), 1236);
  EXPECT_EQ(dollarsToCents(0.125), 13) << "an exact half cent goes away from zero";
  EXPECT_EQ(dollarsToCents(-0.125), -13);
  EXPECT_EQ(dollarsToCents(6.50 * 0.15), 97) << "the cents of what moneyText shows";
  EXPECT_EQ(recordMoneyToCents(Json("abc")), 0);
  EXPECT_EQ(parseCents("12.5"), std::nullopt);
  EXPECT_EQ(parseCents("0x10"), std::nullopt);
  EXPECT_EQ(parseCents(" 100 "), 100);
}

// Shares of a split: whole cents that add up, the remainder on the first shares.
TEST(TerminalCents, SharesAddUpWithTheRemainderFirst) {
  const struct {
    std::int64_t cents;
    int n;
    std::vector<std::int64_t> shares;
  } cases[] = {
      {1000, 3, {334, 333, 333}}, {1000, 4, {250, 250, 250, 250}}, {5, 7, {1, 1, 1, 1, 1, 0, 0}},
      {-5, 2, {-3, -2}},          {0, 2, {0, 0}},                  {101, 1, {101}},
      {7, 0, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(centShares(c.cents, c.n), c.shares) << c.cents << " in " << c.n;
}

// A typed amount is read as the decimal written, so a half cent that a double would put
// just below the tie (1.005 is 1.00499... as a double) still rounds away from zero.
TEST(TypedDollars, ReadAsWrittenToTheCent) {
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"1", 100},          {"12.34", 1234},   {" 20 ", 2000},      {"0.5", 50},
      {"1.005", 101},      {"0.145", 15},     {"1.0049", 100},     {"0.005", 1},
      {"-3", -300},        {"-1.005", -101},  {"+2.5", 250},       {".75", 75},
      {"7.", 700},         {"", std::nullopt}, {".", std::nullopt}, {"abc", std::nullopt},
      {"1e3", std::nullopt}, {"1.2.3", std::nullopt}, {"inf", std::nullopt},
      {"99999999999999", std::nullopt},
  };
  for (const auto& [typed, cents] : cases) {
    EXPECT_EQ(dollarTextToCents(typed), cents) << typed;
    // The cents and the dollars sent beside them agree again on the way back.
    if (cents) EXPECT_EQ(dollarsToCents(centsToDollars(*cents)), *cents) << typed;
  }
}

}  // namespace
}  // namespace kestrio
