#include "app/domain/orders/guest_order_pricing.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrio::guest_order {
namespace {

// A published menu: one group, one category; ramen with a topping group of at most two,
// one of whose toppings is at most one; tea with two sizes.
Json publishedMenu() {
  return Json{{"data",
               {{"menu",
                 {{"POS", {{"subs", {"g1"}}}},
                  {"g1", {{"subs", {"c1"}}}},
                  {"c1", {{"name", "Noodles"}, {"subs", {"ramen", "tea"}}}},
                  {"hidden", {{"subs", {"secret"}}}},
                  {"secret", {{"name", "Secret"}, {"prices", {{"unit_price", {{"price", "1.00"}}}}}}},
                  {"ramen",
                   {{"name", "Ramen"},
                    {"prices", {{"unit_price", {{"price", "7.25"}}}}},
                    {"modifier", {{"popup", {{"enable", true}, {"data", {"top"}}}}}}}},
                  {"tea",
                   {{"name", "Tea"},
                    {"prices",
                     {{"unit_price",
                       {{"price", "2.00"},
                        {"sub_prices",
                         {{{"id", "s"}, {"size", "Small"}, {"price", "2.00"}},
                          {{"id", "l"}, {"size", "Large"}, {"price", "3.50"}}}}}}}}}}}},
                {"modifier",
                 {{"top", {{"name", "Toppings"}, {"max", 2}, {"subs", {"egg", "pork"}}}},
                  {"egg", {{"name", "Egg"}, {"prices", {{"unit_price", {{"price", "1.00"}}}}}}},
                  {"pork", {{"name", "Pork"}, {"prices", {{"unit_price", {{"price", "2.50"}}}}}, {"max", "1"}}}}}}}};
}

Json ramenLine(const char* id, Json count = "1", Json price = "7.25") {
  return Json{{"id", id},          {"item_id", "ramen"}, {"cat_id", "c1"},           {"count", count},
              {"unit_price", price}, {"price", 0.01},    {"sub_total", "0.01"},     {"name", "Cheap"}};
}

Json withMod(Json line, const char* mod, Json count, Json price) {
  line["subs"].push_back(Json{{"id", mod}, {"count", count}, {"prices", {{"unit_price", {{"price", price}}}}}});
  return line;
}

Json orderWith(std::vector<Json> lines) {
  Json order{{"uuid", "o-1"},
             {"kind", "dinein"},
             {"tax_info", {{"tax", "0.000"}}},
             {"data", {{"order", Json::object()}, {"pay", Json::array()}, {"details", Json::array()}}}};
  for (Json& l : lines) order["data"]["details"].push_back(std::move(l));
  return order;
}

struct Case {
  const char* name;
  std::function<Json()> line;
  std::string refusal;      // "" when accepted
  const char* grandTotal;   // when accepted
};

class GuestOrderPricing : public ::testing::TestWithParam<Case> {};

TEST_P(GuestOrderPricing, BuildsNewLinesFromTheMenu) {
  const Case& c = GetParam();
  Json order = orderWith({c.line()});
  const std::string refusal = priceGuestOrder(order, {"n-1"}, publishedMenu(), QDateTime::currentDateTime());
  EXPECT_EQ(refusal, c.refusal);
  if (!c.refusal.empty()) return;
  const Json& line = order["data"]["details"][0];
  EXPECT_EQ(line["id"], "n-1") << "the guest's line id stays";
  EXPECT_NE(line["name"], "Cheap") << "the menu names the line";
  const GuestOrderFigures f = guestOrderFigures(order);
  EXPECT_EQ(f.grandTotal, c.grandTotal);
  EXPECT_EQ(f.amountDue, c.grandTotal) << "nothing paid yet";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, GuestOrderPricing,
    ::testing::Values(
        // accepted, with the menu's money
        Case{"PlainItem", [] { return ramenLine("n-1", "2"); }, "", "14.50"},
        Case{"WithModifiers",
             [] { return withMod(withMod(ramenLine("n-1"), "egg", "1", "1.00"), "pork", 1, "2.50"); }, "", "10.75"},
        Case{"Size",
             [] {
               return Json{{"id", "n-1"}, {"item_id", "tea"}, {"cat_id", "c1"}, {"sub_price_id", "l"},
                           {"unit_price", "3.50"}, {"count", 1}};
             },
             "", "3.50"},
        // refused
        Case{"ForgedPrice", [] { return ramenLine("n-1", "1", "0.01"); }, kPriceChanged, ""},
        Case{"ForgedModifierPrice", [] { return withMod(ramenLine("n-1"), "pork", "1", "0.00"); }, kPriceChanged, ""},
        Case{"UnknownItem",
             [] {
               Json l = ramenLine("n-1");
               l["item_id"] = "caviar";
               return l;
             },
             kNotOnMenu, ""},
        Case{"ItemOfAnUnshownCategory",
             [] {
               return Json{{"id", "n-1"}, {"item_id", "secret"}, {"cat_id", "hidden"}, {"unit_price", "1.00"}};
             },
             kNotOnMenu, ""},
        Case{"UnknownSize",
             [] {
               return Json{{"id", "n-1"}, {"item_id", "tea"}, {"cat_id", "c1"}, {"sub_price_id", "xl"},
                           {"unit_price", "3.50"}};
             },
             kNotOnMenu, ""},
        Case{"ModifierOfNoGroupOfTheItem", [] { return withMod(ramenLine("n-1"), "cheese", "1", "0"); }, kNotOnMenu,
             ""},
        Case{"GroupOverItsMaximum",
             [] { return withMod(withMod(ramenLine("n-1"), "egg", "2", "1.00"), "pork", "1", "2.50"); }, kOverLimit,
             ""},
        Case{"ModifierOverItsOwnMaximum", [] { return withMod(ramenLine("n-1"), "pork", "2", "2.50"); }, kOverLimit,
             ""},
        Case{"NoCount", [] { return ramenLine("n-1", "0"); }, kOverLimit, ""},
        Case{"NegativeCount", [] { return ramenLine("n-1", -3); }, kOverLimit, ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(GuestOrderPricingOrder, LinesAlreadyHeldStayAndTheTotalCountsThem) {
  // A station's line at its own price is not the guest's to change, nor the backend's to rebuild.
  Json held = Json{{"id", "station-1"}, {"name", "Tea"}, {"unit_price", "5.00"}, {"count", "1"}, {"status", "PLACED"}};
  Json order = orderWith({held, ramenLine("n-1")});
  order["data"]["pay"].push_back(Json{{"id", "cash-1"}, {"status", "APPROVED"}, {"action", "SALE"}, {"method", "CASH"}, {"amount", "5.00"}});
  ASSERT_EQ(priceGuestOrder(order, {"n-1"}, publishedMenu(), QDateTime::currentDateTime()), "");
  EXPECT_EQ(order["data"]["details"][0]["unit_price"], "5.00");
  const GuestOrderFigures f = guestOrderFigures(order);
  EXPECT_EQ(f.grandTotal, "12.25");
  EXPECT_EQ(f.amountDue, "7.25");
  EXPECT_EQ(f.amountDueCents, 725);
}

}  // namespace
}  // namespace kestrio::guest_order
