// The customer display's quantity, price and label rules and its totals rows.
#include "app/apps/customer_display/cust_disp_lines.h"

#include <gtest/gtest.h>

#include "app/apps/orders/ticket/qty_format.h"

namespace kestrio {
namespace {

using cust_disp::Mark;

// A quantity that does not read, or is zero or less, counts as one, so a line without a usable
// count is still priced for one unit.
TEST(CustDispQty, ParseAndFormatAreTheTicketPanesRules) {
  const std::pair<Json, double> parsed[] = {{"2", 2}, {"abc", 1}, {"0", 1}, {"-1", 1}, {nullptr, 1}, {1.5, 1.5}};
  for (const auto& [value, expected] : parsed) EXPECT_DOUBLE_EQ(_parseQtyDouble(value), expected) << value.dump();
  // Values just off a whole number lose their decimals (2.9995, 1.005), and those near a common
  // fraction show as one (0.505 as 1/2, 0.34 as 1/3). Below one, anything else keeps two digits,
  // so 0.999 is "1.00" and not "1".
  const std::pair<double, const char*> shown[] = {
      {3, "3"},       {2.9995, "3"},  {1.2, "1.2"},   {10.1, "10.1"}, {0.505, "1/2"}, {0.34, "1/3"},
      {0.66, "2/3"},  {0.16, "1/6"},  {0.1, "0.10"},  {0.999, "1.00"}, {0.95, "0.95"}, {1.005, "1"},
  };
  for (const auto& [x, expected] : shown) EXPECT_EQ(_formatQty(x), expected) << x;
}

TEST(CustDispLines, PricesTotalsAndMarks) {
  struct Case {
    const char* name;
    Json line;
    double total;
  };
  const Json mod{{"name", "Cheese"}, {"unit_price", "1.00"}};
  // In the first case the parts would give 3 x 5.00 + 1.00 = 16.00, so 12.50 proves that sub_total
  // wins. The second gives 2 x 5.00 + 1.00 = 11.00; a modifier charged per unit would make it
  // 12.00. The third reaches 12.00 through the modifier's own count of 2. "$3" does not read as a
  // number, and the missing count stands for 1, hence 2.00.
  const Case cases[] = {
      {"sub_total wins", Json{{"sub_total", "12.50"}, {"count", 3}, {"unit_price", "5.00"}, {"subs", {mod}}}, 12.50},
      {"unit x count, modifier once",
       Json{{"count", 2}, {"unit_price", "5.00"}, {"subs", {Json{{"unit_price", "1.00"}, {"count", 1}}}}}, 11.00},
      {"modifier x its own count",
       Json{{"count", 2}, {"unit_price", "5.00"}, {"subs", {Json{{"unit_price", "1.00"}, {"count", "2"}}}}}, 12.00},
      {"nested unit price", Json{{"prices", {{"unit_price", {{"price", "4.25"}}}}}}, 4.25},
      {"unreadable sub_total falls back", Json{{"sub_total", "$3"}, {"unit_price", 2}}, 2.00},
      {"nothing", Json::object(), 0},
      {"subs that are no list", Json{{"unit_price", 1}, {"subs", "x"}}, 1},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(cust_disp::_lineTotalForDetail(c.line), c.total) << c.name;

  struct ModCase {
    Json mod;
    double price;
  };
  // The first two differ in the nested price alone: 0.00 gives way to the flat 0.75, while 0.50
  // wins over it.
  const ModCase mods[] = {
      {Json{{"prices", {{"unit_price", {{"price", "0.00"}}}}}, {"unit_price", "0.75"}}, 0.75},
      {Json{{"prices", {{"unit_price", {{"price", "0.50"}}}}}, {"unit_price", "0.75"}}, 0.50},
      {Json{{"unit_price", "x"}}, 0},
      {Json::object(), 0},
  };
  for (const ModCase& m : mods) EXPECT_DOUBLE_EQ(cust_disp::_modifierPriceValue(m.mod), m.price) << m.mod.dump();
  // Both sources are present and neither reads, which must end in 0 and not in an error.
  EXPECT_DOUBLE_EQ(cust_disp::_extractUnitPrice(Json{{"unit_price", "bad"}, {"prices", {{"unit_price", {{"price", "x"}}}}}}),
                   0);

  // A drawn line: quantities, prices, marks and the second language.
  const Json line{{"count", 2},
                  {"name", "Burger"},
                  {"lan2", ""},
                  {"unit_price", "5.00"},
                  {"status", "to_void"},
                  {"togo", true},
                  {"subs",
                   {Json{{"name", "Bacon"}, {"lan2", "培根"}, {"count", 1}, {"unit_price", "1.00"}},
                    Json{{"name", "Egg"}, {"count", 2}, {"prices", {{"unit_price", {{"price", "0.00"}}}}}, {"unit_price", "0.75"}},
                    Json{{"name", "Onion"}, {"count", 1.5}, {"status", "VOID"}}}}};
  // The price is 2 x 5.00 for the burger, 1.00 for the bacon and 2 x 0.75 for the egg, 12.50 in
  // all. The onion has no price and adds nothing.
  const cust_disp::LineRow english = cust_disp::_lineRow(line, std::string("en"));
  EXPECT_EQ(english.qty, "2");
  EXPECT_EQ(english.label, "Burger [Togo]");
  EXPECT_EQ(english.price, "$12.50");
  EXPECT_EQ(english.mark, Mark::voided) << "to_void in lower case";
  // An assertion, since the checks below index the list.
  ASSERT_EQ(english.mods.size(), 3u);
  EXPECT_EQ(english.mods[0].qty, "");
  EXPECT_EQ(english.mods[0].name, "Bacon");
  EXPECT_EQ(english.mods[0].price, std::optional<std::string>("$1.00"));
  EXPECT_EQ(english.mods[1].qty, "(2)");
  EXPECT_EQ(english.mods[1].price, std::optional<std::string>("$0.75")) << "one unit's price";
  EXPECT_EQ(english.mods[2].qty, "(1.5)");
  // Without a price the field stays unset, where a "$0.00" would be drawn beside the modifier.
  EXPECT_FALSE(english.mods[2].price);
  EXPECT_EQ(english.mods[2].mark, Mark::voided);

  // The same line in another language: the tag after the burger follows the locale, the bacon has
  // a second name, and the egg has no lan2 field at all and keeps its first.
  const cust_disp::LineRow chinese = cust_disp::_lineRow(line, std::string("zh"));
  EXPECT_EQ(chinese.label, "Burger 外带") << "an empty lan2 falls back to the name";
  EXPECT_EQ(chinese.mods[0].name, "培根");
  EXPECT_EQ(chinese.mods[1].name, "Egg");

  const Json order{{"data",
                    {{"details",
                      {Json{{"kind", "SEPARATOR"}}, Json{{"kind", "note"}, {"name", "No ice"}, {"status", "PLACED"}},
                       Json{{"name", "Tea"}, {"mod_label", 2}, {"code", "T1"}}}}}}};
  // No locale at all, as on a display without a store, gives the labels in English.
  const auto rows = cust_disp::_lineRows(order, std::nullopt);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[0].separator);
  EXPECT_EQ(rows[1].label, "[Note] No ice");
  EXPECT_EQ(rows[1].mark, Mark::placed);
  EXPECT_EQ(rows[2].label, "Tea 2") << "no item codes";
  // A copy whose data has no details gives an empty list.
  EXPECT_TRUE(cust_disp::_lineRows(Json{{"data", Json::object()}}, std::nullopt).empty());
}

// Keeps label and value and drops tone and size, so those two need checks of their own.
std::vector<std::pair<std::string, std::string>> custDispPairs(const std::vector<cust_disp::TotalRow>& rows) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& r : rows) out.emplace_back(r.label, r.value);
  return out;
}

TEST(CustDispTotals, RowsAndTotalsAreTheTicketPanes) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // The parts add up: 20.00 + 1.60 tax + 2.50 delivery + 5.00 gratuity - 1.00 discount = 28.10.
  // The delivery row joins two fees, 2.00 + 0.50, and the service fee's 0.15 is shown as 15%.
  const Json order{{"item_count", 3},
                   {"sub_total", "20.00"},
                   {"tax", {{"total", "1.60"}}},
                   {"tax_free", true},
                   {"tax_exempt", {{"status", true}}},
                   {"grat",
                    {{"total", "5.00"},
                     {"data", {{"service_fee", {{"amount", "3.00"}, {"value", 0.15}}}, {"tip", {{"amount", "2.00"}}}}}}},
                   {"disc", {{"total", "1.00"}, {"data", {{"dollar_disc", {{"amount", "1.00"}}}}}}},
                   {"fee", {{"data", {{"delivery", {{"amount", "2.00"}}}, {"delivery2", {{"amount", "0.50"}}}}}}},
                   {"enable_cd", true},
                   {"cd_dollar", "0.00"},
                   {"grand_total", "28.10"}};
  // Six ticket rows with one total at the end: the first five belong above the divider.
  const cust_disp::Summary s = cust_disp::_buildSummary(Json{{"data", {{"order", order}}}});
  EXPECT_EQ(custDispPairs(s.rows), (Pairs{{"[3] Sub Total", "$20.00"},
                                          {"Tax (Free)", "$1.60"},
                                          {"Delivery Fee", "$2.50"},
                                          {"[$2.00+$3.00@15%] Grat.", "$5.00"},
                                          {"[$1.00] Disc.", "-$1.00"}}));
  EXPECT_EQ(s.rows.back().tone, cust_disp::TotalRow::Tone::discount);
  EXPECT_EQ(custDispPairs(s.totals), (Pairs{{"Grand Total", "$28.10"}})) << "cd_dollar 0.00: no dual prices";
  EXPECT_TRUE(s.totals.front().large);

  // A copy with the cash discount filled in; everything else stays, so the change in the totals
  // comes from these fields. 28.10 - 0.84 gives the 27.26 paid in cash.
  Json cash = order;
  cash["cd_dollar"] = "0.84";
  cash["is_cd2"] = true;
  cash["pay_by_cash"] = "27.26";
  cash["pay_by_credit"] = "28.10";
  const cust_disp::Summary dual = cust_disp::_buildSummary(Json{{"data", {{"order", cash}}}});
  EXPECT_EQ(custDispPairs(dual.totals),
            (Pairs{{"Cash Discount", "-$0.84"}, {"Pay by Cash", "$27.26"}, {"Pay by Credit", "$28.10"}}));
  // The two amounts a guest can pay are large; the discount between the prices is not.
  EXPECT_FALSE(dual.totals[0].large);
  EXPECT_EQ(dual.totals[0].tone, cust_disp::TotalRow::Tone::cashDiscount);
  EXPECT_TRUE(dual.totals[1].large);
  EXPECT_TRUE(dual.totals[2].large);

  // A copy without a summary: the rows with zeros.
  const cust_disp::Summary bare = cust_disp::_buildSummary(Json{{"data", Json::object()}});
  // Sub total and tax stay as zeros, while the fee, gratuity and discount rows drop out.
  EXPECT_EQ(custDispPairs(bare.rows), (Pairs{{"[0] Sub Total", "$0.00"}, {"Tax", "$0.00"}}));
  EXPECT_EQ(custDispPairs(bare.totals), (Pairs{{"Grand Total", "$0.00"}}));
}

// The display shows its totals in the store's language, as the POS ticket beside it does.
TEST(CustDispSummary, ReadsItsLabelsInTheStoresLanguage) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // Both languages run on this one order, so the amounts must match and the labels alone may
  // differ.
  const Json order{{"item_count", 3},        {"sub_total", "20.00"},     {"tax", {{"total", "1.60"}}},
                   {"enable_cd", true},      {"cd_dollar", "0.84"},      {"is_cd2", true},
                   {"pay_by_cash", "27.26"}, {"pay_by_credit", "28.10"}, {"grand_total", "28.10"}};
  const Json copy{{"data", {{"order", order}}}};
  struct Case {
    l10n::AppLanguage language;
    Pairs rows;
    Pairs totals;
  } cases[] = {
      {l10n::AppLanguage::zh,
       {{"[3] 小计", "$20.00"}, {"税", "$1.60"}},
       {{"现金折扣", "-$0.84"}, {"现金支付", "$27.26"}, {"刷卡支付", "$28.10"}}},
      {l10n::AppLanguage::en,
       {{"[3] Sub Total", "$20.00"}, {"Tax", "$1.60"}},
       {{"Cash Discount", "-$0.84"}, {"Pay by Cash", "$27.26"}, {"Pay by Credit", "$28.10"}}},
  };
  for (const Case& c : cases) {
    const cust_disp::Summary s = cust_disp::_buildSummary(copy, l10n::AppLocalizations(c.language));
    EXPECT_EQ(custDispPairs(s.rows), c.rows) << l10n::languageCode(c.language).toStdString();
    EXPECT_EQ(custDispPairs(s.totals), c.totals) << l10n::languageCode(c.language).toStdString();
  }
  // With enable_cd off the other cash fields are still set, yet a single total is left: the switch
  // decides, not the amounts.
  Json plain = order;
  plain["enable_cd"] = false;
  const cust_disp::Summary zh =
      cust_disp::_buildSummary(Json{{"data", {{"order", plain}}}}, l10n::AppLocalizations(l10n::AppLanguage::zh));
  EXPECT_EQ(custDispPairs(zh.totals), (Pairs{{"总计", "$28.10"}}));
}

}  // namespace
}  // namespace kestrio
