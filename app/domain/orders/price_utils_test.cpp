/*
 * Runs a table of menu items, with and without a service type, through the subtitle function and
 * compares the whole text, then tries the zero test on ready-made texts.
 */
#include "app/domain/orders/price_utils.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

// The entry's own price of "1.00" appears in no expected text, so a case fails if that price is
// read while sub-prices exist.
Json sized(std::initializer_list<Json> prices) {
  Json subs = Json::array();
  for (const auto& p : prices) subs.push_back(Json{{"price", p}});
  return Json{{"prices", {{"unit_price", {{"price", "1.00"}, {"sub_prices", subs}}}}}};
}

TEST(PriceSubtitle, Cases) {
  struct Case {
    const char* name;
    Json item;
    std::optional<std::string> service;
    std::optional<std::string> expected;
  };
  // The service price 6 and the unit price 5.00 differ, so the expected text shows which entry was
  // used.
  const Json byService{
      {"prices",
       {{"by_service", true}, {"services", {{"togo", {{"price", 6}}}}}, {"unit_price", {{"price", "5.00"}}}}}};
  const std::vector<Case> cases = {
      {"sizes side by side", sized({8, "10", 12.5}), std::nullopt, std::string("$8 · $10 · $12.50")},
      {"zero sizes dropped", sized({0, 9}), std::nullopt, std::string("$9")},
      {"all sizes zero", sized({"0.00", 0}), std::nullopt, std::nullopt},
      {"single size", sized({7.25}), std::nullopt, std::string("$7.25")},
      {"zero price", Json{{"prices", {{"unit_price", {{"price", "0.00"}}}}}}, std::nullopt, std::nullopt},
      {"no prices", Json{{"name", "x"}}, std::nullopt, std::nullopt},
      {"service price", byService, std::string("togo"), std::string("$6")},
      {"missing service falls back", byService, std::string("dinein"), std::string("$5")},
      {"no service type uses the unit price", byService, std::nullopt, std::string("$5")},
  };
  for (const auto& c : cases) EXPECT_EQ(priceSubtitleForItem(c.item, c.service), c.expected) << c.name;
}

TEST(PriceSubtitle, ZeroTest) {
  EXPECT_TRUE(_isPriceZero("$0.00"));
  EXPECT_TRUE(_isPriceZero("0"));
  // Zeros within the text are not enough: this one parses to 0.5.
  EXPECT_FALSE(_isPriceZero("$0.50"));
  EXPECT_FALSE(_isPriceZero("free"));
}

}  // namespace
}  // namespace kestrio
