/*
 * Runs priceGuestOrder on small orders against one fixed menu and reads the result back through
 * guestOrderFigures. The parameterized cases each price a single guest line and expect either a
 * refusal text or a grand total. Two further tests cover orders that also hold payments: one mixes
 * a station's line with a guest's, the other turns the cash discount on. The guest's line carries
 * the id n-1 throughout, and that id is what the tests pass as new.
 */
#include "app/domain/orders/guest_order_pricing.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrio::guest_order {
namespace {

// A published menu: the pages show the first group's categories; ramen with a topping
// group of at most two, one of whose toppings is at most one; tea with two sizes; a gift
// card whose price the guest would name; soup with a required broth and a choose-one
// spice. A second group holds the staff meal.
Json publishedMenu() {
  // No group lists "hidden", so "secret" has a node and a price but cannot be reached from the
  // pages. The limits come as a number (2 on "top") and as text ("1" on "pork"), since guestLimit
  // takes both.
  return Json{{"data",
               {{"menu",
                 {{"POS", {{"subs", {"g1", "g2"}}}},
                  {"g1", {{"subs", {"c1"}}}},
                  {"g2", {{"subs", {"c2"}}}},
                  {"c1", {{"name", "Noodles"}, {"subs", {"ramen", "tea", "gift", "soup"}}}},
                  {"c2", {{"name", "Staff"}, {"subs", {"staff"}}}},
                  {"staff", {{"name", "Staff meal"}, {"prices", {{"unit_price", {{"price", "1.00"}}}}}}},
                  {"gift", {{"name", "Gift Card"}, {"prompt_price", true}, {"prices", {{"unit_price", {{"price", "0.00"}}}}}}},
                  {"soup",
                   {{"name", "Soup"},
                    {"prices", {{"unit_price", {{"price", "5.00"}}}}},
                    {"modifier", {{"popup", {{"enable", true}, {"data", {"broth", "spice"}}}}}}}},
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
                  {"pork", {{"name", "Pork"}, {"prices", {{"unit_price", {{"price", "2.50"}}}}}, {"max", "1"}}},
                  {"broth", {{"name", "Broth"}, {"min", 1}, {"subs", {"miso", "shoyu"}}}},
                  {"miso", {{"name", "Miso"}, {"prices", {{"unit_price", {{"price", "0.50"}}}}}}},
                  {"shoyu", {{"name", "Shoyu"}, {"prices", {{"unit_price", {{"price", "0.00"}}}}}}},
                  {"spice", {{"name", "Spice"}, {"choose_one", true}, {"subs", {"mild", "hot"}}}},
                  {"mild", {{"name", "Mild"}, {"prices", {{"unit_price", {{"price", "0.00"}}}}}}},
                  {"hot", {{"name", "Hot"}, {"prices", {{"unit_price", {{"price", "0.25"}}}}}}}}}}}};
}

// Names no unit_price, so the check against the price the guest was shown is skipped and a refusal
// comes from some other rule.
Json plainLine(const char* item, const char* cat) {
  return Json{{"id", "n-1"}, {"item_id", item}, {"cat_id", cat}, {"count", "1"}, {"subs", Json::array()}};
}

// The modifiers carry no prices either, so only their groups and counts are checked.
Json soupWith(std::vector<const char*> mods) {
  Json line = plainLine("soup", "c1");
  for (const char* mod : mods) line["subs"].push_back(Json{{"id", mod}, {"count", "1"}});
  return line;
}

// The price, sub_total and name are false on purpose: the rebuilt line must take none of them. The
// unit_price is different, as it is compared with the menu's 7.25 and refused when it differs.
Json ramenLine(const char* id, Json count = "1", Json price = "7.25") {
  return Json{{"id", id},          {"item_id", "ramen"}, {"cat_id", "c1"},           {"count", count},
              {"unit_price", price}, {"price", 0.01},    {"sub_total", "0.01"},     {"name", "Cheap"}};
}

// Quoting a price makes rebuildLine compare the modifier's cents with the menu's. A line without
// "subs" is fine here, since push_back turns the null value into an array.
Json withMod(Json line, const char* mod, Json count, Json price) {
  line["subs"].push_back(Json{{"id", mod}, {"count", count}, {"prices", {{"unit_price", {{"price", price}}}}}});
  return line;
}

// With tax at zero the expected totals are plain sums of the line prices. The order block starts
// empty, so the figures read later come from pricing.
Json orderWith(std::vector<Json> lines) {
  Json order{{"uuid", "o-1"},
             {"kind", "dinein"},
             {"tax_info", {{"tax", "0.000"}}},
             {"data", {{"order", Json::object()}, {"pay", Json::array()}, {"details", Json::array()}}}};
  for (Json& l : lines) order["data"]["details"].push_back(std::move(l));
  return order;
}

// One guest line and what becomes of it. The line is a function so that the test can build it a
// second time, after pricing has replaced the first one inside the order.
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
  // A refused order has no figures worth reading, so the remaining checks are for accepted lines.
  if (!c.refusal.empty()) return;
  const Json& line = order["data"]["details"][0];
  EXPECT_EQ(line["id"], "n-1") << "the guest's line id stays";
  EXPECT_NE(line["name"], "Cheap") << "the menu names the line";
  const GuestOrderFigures f = guestOrderFigures(order);
  EXPECT_EQ(f.grandTotal, c.grandTotal);
  // With no payment and no cash discount, the amount due equals the grand total.
  EXPECT_EQ(f.amountDue, c.grandTotal) << "nothing paid yet";
  // The guest's note is a note of the line, as the kitchen prints it; no other note.
  const Json sent = c.line();
  int notes = 0;
  for (const Json& sub : line["subs"])
    if (sub.value("kind", "") == "NOTE") {
      ++notes;
      EXPECT_EQ(sub["name"], sent["note"]);
    }
  // Exactly one note when the guest sent one and none otherwise, so a note added by mistake to a
  // plain line fails too.
  EXPECT_EQ(notes, sent.contains("note") ? 1 : 0);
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
               // The size "l" costs 3.50 against the item's own 2.00, so the expected total shows
               // that the chosen size set the price.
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
               // The count is missing as well, but the category is looked up first, so the refusal
               // is about the menu and not the limit.
               return Json{{"id", "n-1"}, {"item_id", "secret"}, {"cat_id", "hidden"}, {"unit_price", "1.00"}};
             },
             kNotOnMenu, ""},
        Case{"UnknownSize",
             [] {
               // The quoted 3.50 is a real price of the item; it is the unknown size that refuses
               // the line before prices are compared.
               return Json{{"id", "n-1"}, {"item_id", "tea"}, {"cat_id", "c1"}, {"sub_price_id", "xl"},
                           {"unit_price", "3.50"}, {"count", 1}};
             },
             kNotOnMenu, ""},
        Case{"ModifierOfNoGroupOfTheItem", [] { return withMod(ramenLine("n-1"), "cheese", "1", "0"); }, kNotOnMenu,
             ""},
        Case{"GroupOverItsMaximum",
             [] { return withMod(withMod(ramenLine("n-1"), "egg", "2", "1.00"), "pork", "1", "2.50"); }, kOverLimit,
             ""},
        Case{"ModifierOverItsOwnMaximum", [] { return withMod(ramenLine("n-1"), "pork", "2", "2.50"); }, kOverLimit,
             ""},
        Case{"SoupWithItsChoices", [] { return soupWith({"miso", "hot"}); }, "", "5.75"},
        Case{"ANoteRidesWithTheLine",
             [] {
               // Both choices cost nothing, so the total stays at the soup's 5.00 and shows that
               // the note adds no money.
               Json l = soupWith({"shoyu", "mild"});
               l["note"] = "no scallions";
               return l;
             },
             "", "5.00"},
        Case{"ItemOfTheSecondGroup", [] { return plainLine("staff", "c2"); }, kNotOnMenu, ""},
        Case{"ItemOfTheSecondGroupUnderAShownCategory", [] { return plainLine("staff", "c1"); }, kNotOnMenu, ""},
        Case{"PromptPriceAtZero", [] { return plainLine("gift", "c1"); }, kNotOnMenu, ""},
        Case{"RequiredGroupLeftEmpty", [] { return soupWith({"mild"}); }, kMissingChoice, ""},
        Case{"ChooseOneLeftEmpty", [] { return soupWith({"miso"}); }, kMissingChoice, ""},
        Case{"ChooseOneWithTwoChoices", [] { return soupWith({"miso", "mild", "hot"}); }, kOverLimit, ""},
        Case{"ANoteTooLong",
             [] {
               Json l = soupWith({"miso", "mild"});
               // One character above the limit of 140. Both required choices are present, because
               // the group checks run before the note is looked at.
               l["note"] = std::string(141, 'n');
               return l;
             },
             kNoteTooLong, ""},
        Case{"ACountMissing",
             [] {
               Json l = ramenLine("n-1");
               // A line must say how many, unlike a modifier, for which a missing count means one.
               l.erase("count");
               return l;
             },
             kOverLimit, ""},
        Case{"ACountOverNinetyNine", [] { return ramenLine("n-1", "100"); }, kOverLimit, ""},
        Case{"NoCount", [] { return ramenLine("n-1", "0"); }, kOverLimit, ""},
        Case{"NegativeCount", [] { return ramenLine("n-1", -3); }, kOverLimit, ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(GuestOrderPricingOrder, LinesAlreadyHeldStayAndTheTotalCountsThem) {
  // A station's line at its own price is not the guest's to change, nor the backend's to rebuild.
  Json held = Json{{"id", "station-1"}, {"name", "Tea"}, {"unit_price", "5.00"}, {"count", "1"}, {"status", "PLACED"}};
  // Only n-1 is passed as new below. The station's line has no item_id and would be refused if it
  // were rebuilt.
  Json order = orderWith({held, ramenLine("n-1")});
  order["data"]["pay"].push_back(Json{{"id", "cash-1"}, {"status", "APPROVED"}, {"action", "SALE"}, {"method", "CASH"}, {"amount", "5.00"}});
  ASSERT_EQ(priceGuestOrder(order, {"n-1"}, publishedMenu(), QDateTime::currentDateTime()), "");
  EXPECT_EQ(order["data"]["details"][0]["unit_price"], "5.00");
  const GuestOrderFigures f = guestOrderFigures(order);
  EXPECT_EQ(f.grandTotal, "12.25");
  EXPECT_EQ(f.amountDue, "7.25");
  EXPECT_EQ(f.amountDueCents, 725);
}

TEST(GuestOrderPricingOrder, UnderTheOnlineCashDiscountACardOwesTheCardPriceLessWhatIsPaid) {
  // Hides the parameter struct of the same name inside this test.
  struct Case {
    const char* name;
    // With nothing paid, 725 cents remain at the cash price and the card price is 753, so 753 is
    // due and 28 of it is surcharge. Once nothing remains, the card price is not consulted and
    // both figures are 0. A declined charge is left out of the paid sum, which gives 753 and 28
    // again.
    std::vector<Json> pays;
    const char* due;
    long long cd;
  };
  // 7.25 at the cash price; the card price as pricing makes it at 4 %: 7.53.
  const std::vector<Case> cases = {
      {"nothing paid", {}, "7.53", 28},
      {"paid in full by card with its surcharge",
       {Json{{"id", "c1"},
             {"status", "APPROVED"},
             {"action", "SALE"},
             {"method", "CREDIT"},
             {"amount", "7.53"},
             {"cd", "0.28"}}},
       "0.00",
       0},
      {"a declined charge pays nothing",
       {Json{{"id", "c2"}, {"status", "DECLINED"}, {"action", "SALE"}, {"method", "CREDIT"}, {"amount", "7.53"}}},
       "7.53",
       28},
  };
  for (const Case& c : cases) {
    Json order = orderWith({ramenLine("n-1")});
    Json& block = order["data"]["order"];
    // The card price applies only with enable_cd true, is_cd2 not true and a cd_dollar above zero,
    // so these settings must be in the block before pricing runs.
    block["enable_cd"] = true;
    block["is_cd2"] = false;
    block["cd_rate_v"] = 0.04;
    block["cd_rate"] = "0.04";
    // Payments go in before pricing, because guestOrderFigures takes "remaining" from the block
    // that pricing fills.
    for (const Json& p : c.pays) order["data"]["pay"].push_back(p);
    ASSERT_EQ(priceGuestOrder(order, {"n-1"}, publishedMenu(), QDateTime::currentDateTime()), "") << c.name;
    const GuestOrderFigures f = guestOrderFigures(order);
    // The card price itself does not shrink with payments; guestOrderFigures subtracts the
    // approved sales from it.
    EXPECT_EQ(order["data"]["order"]["pay_by_credit"], "7.53") << c.name;
    EXPECT_EQ(f.grandTotal, "7.25") << c.name << ": the grand total is the cash price";
    EXPECT_EQ(f.amountDue, c.due) << c.name;
    EXPECT_EQ(f.cdCents, c.cd) << c.name;
  }
}

}  // namespace
}  // namespace kestrio::guest_order
