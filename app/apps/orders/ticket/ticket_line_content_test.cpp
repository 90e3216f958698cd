/*
 * Drives the ticket body builder with small hand-written JSON lines and compares the finished
 * rows, banners, stamps and tap maps with literal expectations. The input struct holds pointers to
 * the line list and the snapshot, so a test keeps both alive in locals while it builds. Most tests
 * loop over a table of cases whose name is printed on failure. One test prices a real ticket
 * through the order fixture and checks that the shown amounts add up to its subtotal. The last one
 * replays an edit session on a single cache and holds every result against a fresh build.
 */
#include "app/apps/orders/ticket/ticket_line_content.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/apps/orders/ticket/qty_format.h"
#include "app/domain/orders/order_split_rules.h"
#include "app/domain/orders/test/order_fixture.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

Json burger() {
  return Json{{"id", "d1"},
              {"kind", "ITEM"},
              {"name", "Burger"},
              {"count", "2"},
              {"unit_price", "3.50"},
              {"status", "PENDING"},
              {"subs", Json::array({Json{{"id", "m1"}, {"name", "Cheese"}, {"count", "1"}, {"unit_price", "0.50"}},
                                    Json{{"id", "m2"}, {"name", "Bacon"}, {"count", 2}, {"unit_price", "1.00"}}})}};
}

// Only the address of the list is kept, so it must outlive the returned input; a temporary passed
// here would dangle. The snapshot stays null and nothing is selected until the test says so.
TicketBodyInput inputFor(const Json& lines, MenuDisplay display = {}) {
  TicketBodyInput in;
  in.lines = &lines;
  in.display = display;
  return in;
}

// Covers where the unit price is taken from, how modifiers are multiplied, and what a count that
// does not read is worth.
TEST(TicketLineAmount, PriceColumn) {
  struct Case {
    const char* name;
    Json line;
    MenuDisplay display;
    std::string expected;
  };
  // Without a price of its own the line has to find the nested 4.00, and 2 × 4.00 gives the
  // expected $8.00. The modifiers are removed so that they do not blur the sum.
  Json noUnit = burger();
  noUnit.erase("unit_price");
  noUnit["prices"] = {{"unit_price", {{"price", "4.00"}}}};
  noUnit.erase("subs");
  Json badUnit = noUnit;
  // Text that is no number must fall through to the nested price; read as 0 it would show $0.00
  // instead of $8.00.
  badUnit["unit_price"] = "n/a";
  // A modifier looks at its nested price first, the reverse of a line. The nested "0" does not
  // count as a price, so its own 0.75 is taken and the line comes to 1 + 0.75 = 1.75.
  Json modFallback{{"count", 1},
                   {"unit_price", 1},
                   {"subs", Json::array({Json{{"prices", {{"unit_price", {{"price", "0"}}}}}, {"unit_price", "0.75"}}})}};
  // Builds a line that differs from the others only in its count, so an expected $2.00 means the
  // count was taken as one.
  const auto counted = [](Json count) {
    return Json{{"count", std::move(count)}, {"unit_price", "2.00"}};
  };
  const std::vector<Case> cases{
      // Pricing charges every modifier with every unit: 2 × (3.50 + 0.50 + 2 × 1.00).
      {"modifiers per unit", burger(), {}, "$12.00"},
      {"modifiers per unit with combined price", burger(), {false, true, false, false}, "$12.00"},
      {"unit price shown", burger(), {false, false, false, true}, "$3.50"},
      {"missing unit price takes prices", noUnit, {}, "$8.00"},
      {"unreadable unit price takes prices", badUnit, {}, "$8.00"},
      {"zero node price takes the modifier's own", modFallback, {}, "$1.75"},
      // Counts that cannot be read count as one.
      {"count 0", counted(0), {}, "$2.00"},
      {"count -1", counted(-1), {}, "$2.00"},
      {"empty count", counted(""), {}, "$2.00"},
      {"text count", counted("two"), {}, "$2.00"},
      {"no count", Json{{"unit_price", "2.00"}}, {}, "$2.00"},
  };
  for (const auto& c : cases) {
    const Json lines = Json::array({c.line});
    EXPECT_EQ(buildTicketLine(c.line, 0, inputFor(lines, c.display)).priceText, c.expected) << c.name;
  }
  // The amount is also checked as a number, before it is formatted: 2 × (3.50 + 2.50).
  EXPECT_DOUBLE_EQ(_lineTotalForDetail(burger(), false), 12.0);
  // With modifiers priced individually they count once for the line: 2 × 3.50 + 2.50.
  EXPECT_DOUBLE_EQ(_lineTotalForDetail(burger(), true), 9.5);
}

// Every line's amount is what pricing charges for it, so the lines add up to the ticket's
// subtotal: 2 × Double Truffle Burger 18.50 with Extra Bacon 1.50 (per unit), with an
// extra dollar, at count 2 and as a third of the line on an even split's ticket, and with
// modifiers priced once per line.
TEST(TicketLineAmount, LinesAddUpToThePricedSubtotal) {
  struct Case {
    const char* name;
    double count;
    bool modsIndividual;
  };
  const std::vector<Case> cases{{"count 2", 2, false}, {"a third on a split ticket", 2.0 / 3.0, false},
                                {"count 2, modifiers once per line", 2, true}};
  for (const auto& c : cases) {
    testing::OrderFixture f("dinein");
    // The workflow switch has to be set before the ticket is priced, since the expected subtotal
    // comes from that pricing.
    if (c.modsIndividual) f.workflow("mod_individual_price", true);
    f.line(18.50, "0.09", c.count, {{"name", "Double Truffle Burger"}}).modifier(1.50, {{"name", "Extra Bacon"}});
    // This line's own amount is not compared below; the extra dollar is covered through the sum of
    // the rows.
    f.line(6.50, "0.09", c.count, {{"name", "Spring Rolls"}, {"extra_dollar", "0.25"}});
    const Json ticket = f.priced();
    const Json& lines = ticket["data"]["details"];
    TicketBodyInput in = inputFor(lines);
    in.snapshot = &ticket;
    // The flag is read from the priced ticket and not copied from the case, so the rows follow the
    // same setting the pricing saw.
    in.modsIndividual = order_split::modsPricedPerLine(ticket);
    const TicketBodyContent body = buildTicketBody(in);
    double shown = 0;
    // The leading "$" is cut off before parsing, because stod would throw on it.
    for (const auto& row : body.lines) shown += std::stod(row.priceText.substr(1));
    // Each row is rounded to cents and may be off by half a cent, so two rows can drift 0.01 from
    // the subtotal. The extra 0.001 leaves room for floating-point error.
    EXPECT_NEAR(shown, safeFloat(ticket["data"]["order"]["sub_total"]), 0.011) << c.name;
    // The count is read back from the priced line, so the expectation uses what the ticket holds.
    // Count 2 gives 2 × 20.00 = $40.00 per unit and 2 × 18.50 + 1.50 = $38.50 with the modifier
    // once; two thirds gives $13.33.
    const double n = safeFloat(lines[0]["count"]);
    EXPECT_EQ(body.lines[0].priceText, "$" + fixedText(c.modsIndividual ? n * 18.50 + 1.50 : n * 20.00, 2)) << c.name;
  }
}

// Parsing and formatting are checked as a pair. A value close to a whole number or a common
// fraction snaps to it, as 2.0004 to "2" and 0.3333 to "1/3". Other values below one keep two
// decimals, as "0.10", while above one trailing zeros go, as 2.10 to "2.1". Zero, negatives, null
// and text that is no number all come out as "1".
TEST(TicketLineQty, FormatAndParse) {
  struct Case {
    Json value;
    std::string expected;
  };
  const std::vector<Case> cases{
      {2, "2"},       {"3", "3"},        {2.0004, "2"},   {1.5, "1.5"},  {1.25, "1.25"}, {2.10, "2.1"},
      {0.5, "1/2"},   {0.3333, "1/3"},   {0.6667, "2/3"}, {0.25, "1/4"}, {0.75, "3/4"},  {0.2, "1/5"},
      {0.1667, "1/6"}, {0.1, "0.10"},    {0.9, "0.90"},   {0, "1"},      {-1, "1"},      {"x", "1"},
      {"", "1"},      {nullptr, "1"},    {"NaN", "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(_formatQty(_parseQtyDouble(c.value)), c.expected) << c.value.dump();
}

// The hold banner's time and count and a held line's chip in the store's language;
// English keeps its 12-hour clock. The cache builds the chip again when the language
// changes.
TEST(TicketBodyContent, HoldTimesReadInTheStoresLanguage) {
  // The banner reads the facts of the snapshot while the chip reads the line's own hold time, so
  // both carry the same moment.
  const Json snapshot{
      {"facts", {{"is_hold", true}, {"held_item_count", 2}, {"earliest_hold_till", "2026-01-05 15:07:00"}}}};
  const Json lines = Json::array(
      {Json{{"id", "d1"}, {"name", "Soup"}, {"count", 1}, {"status", "HOLD"}, {"hold_till", "2026-01-05 15:07:00"}}});
  struct Case {
    l10n::AppLanguage language;
    const char* banner;
    const char* chip;
  } cases[] = {
      {l10n::AppLanguage::en, "Jan 5, 3:07 PM (2 items)", "3:07 PM"},
      {l10n::AppLanguage::zh, "1月5日 15:07 (2件)", "15:07"},
      {l10n::AppLanguage::ja, "1月5日 15:07 (2点)", "15:07"},
      {l10n::AppLanguage::ko, "1월 5일 오후 3:07 (2개)", "오후 3:07"},
      {l10n::AppLanguage::vi, "5/1 15:07 (2 món)", "15:07"},
  };
  // One cache lives through all the languages. The chip text changes from en to zh, from ja to ko
  // and from ko to vi, so a row kept from the language before would fail at those steps.
  TicketLineCache cache;
  for (const Case& c : cases) {
    TicketBodyInput in;
    in.snapshot = &snapshot;
    in.lines = &lines;
    in.texts = l10n::AppLocalizations(c.language);
    for (const TicketBodyContent& body : {buildTicketBody(in), cache.build(in)}) {
      EXPECT_EQ(body.holdText, std::optional<std::string>(c.banner)) << l10n::languageCode(c.language).toStdString();
      // Stops the test here on a wrong size, since the next check indexes the first row.
      ASSERT_EQ(body.lines.size(), 1u);
      EXPECT_EQ(body.lines[0].holdChip, std::optional<std::string>(c.chip))
          << l10n::languageCode(c.language).toStdString();
    }
  }
}

TEST(TicketLineContent, ChipsAndModifiers) {
  struct Case {
    const char* name;
    Json percDisc;
    std::optional<std::string> expected;
  };
  // The text case has blanks around the number, which must not stop it from being read.
  for (const auto& c : std::vector<Case>{{"whole", 10, "10% OFF"},
                                         {"text with a fraction", " 12.5 ", "12.5% OFF"},
                                         {"zero", "0", std::nullopt},
                                         {"not a number", "abc", std::nullopt}})
    EXPECT_EQ(percDiscChip(c.percDisc), c.expected) << c.name;

  Json line = burger();
  // 1.0005 is under the 1.001 limit, so this modifier shows no count, while the second one with 2
  // does.
  line["subs"][0]["count"] = "1.0005";
  // Lower case on purpose: status is matched without regard to case, and a modifier about to be
  // voided already counts as voided.
  line["subs"][1]["status"] = "to_void";
  const Json lines = Json::array({line});
  const TicketLineContent row = buildTicketLine(line, 0, inputFor(lines));
  ASSERT_EQ(row.mods.size(), 2u);
  EXPECT_FALSE(row.mods[0].qtyText);
  EXPECT_EQ(row.mods[0].priceText, std::optional<std::string>("$0.50"));
  EXPECT_EQ(row.mods[1].qtyText, std::optional<std::string>("2"));
  EXPECT_EQ(row.mods[1].state, ModState::voided);
  EXPECT_EQ(row.qtyText, "2");
  EXPECT_EQ(row.label, "Burger");

  Json held = burger();
  held["status"] = "HOLD";
  held["hold_till"] = "2026-01-05 15:07:00";
  // The row is built from the line passed in, not looked up in the input's list, which still holds
  // the earlier burger.
  EXPECT_EQ(buildTicketLine(held, 0, inputFor(lines)).holdChip, std::optional<std::string>("3:07 PM"));
}

// Sub-price chips appear only on the selected line, and only while it is pending, on hold or about
// to be voided; a placed or voided line offers none.
TEST(TicketLineContent, SubPriceChipsFollowStateAndSelection) {
  struct Case {
    const char* status;
    bool selected;
    bool offered;
  };
  Json line = burger();
  line["sub_price_id"] = "sp2";
  // One entry for each way a price can read: "3.5" is formatted as $3.50, "big" is shown as it
  // stands after the dollar sign, and an empty price leaves the size alone.
  line["sub_prices"] = Json::array({Json{{"id", "sp1"}, {"size", "Small"}, {"lan2", "小"}, {"price", "3.5"}},
                                    Json{{"id", "sp2"}, {"size", "Large"}, {"price", "big"}},
                                    Json{{"id", "sp3"}, {"size", "Kids"}, {"price", ""}}});
  for (const auto& c : std::vector<Case>{{"PENDING", true, true},
                                         {"hold", true, true},
                                         {"TO_VOID", true, true},
                                         {"PLACED", true, false},
                                         {"void", true, false},
                                         {"PENDING", false, false}}) {
    // Each case changes its own copy, so a status does not leak into the next one.
    Json l = line;
    l["status"] = c.status;
    const Json lines = Json::array({l});
    TicketBodyInput in = inputFor(lines);
    if (c.selected) in.selectedDetailId = "d1";
    const auto row = buildTicketLine(l, 0, in);
    EXPECT_EQ(!row.subPrices.empty(), c.offered) << c.status << " selected=" << c.selected;
    // The chips are indexed only when there are some; the expectation above has already reported a
    // mismatch.
    if (!row.subPrices.empty()) {
      EXPECT_EQ(row.subPrices[0].text, "Small  $3.50");
      EXPECT_EQ(row.subPrices[1].text, "Large  $big");
      EXPECT_EQ(row.subPrices[2].text, "Kids");
      EXPECT_TRUE(row.subPrices[1].selected);
      EXPECT_FALSE(row.subPrices[0].selected);
    }
  }
  const Json lines = Json::array({line});
  TicketBodyInput in = inputFor(lines);
  in.selectedDetailId = "d1";
  // Only the first entry has a second-language text, and only the name part of its chip changes;
  // the price is formatted as before.
  in.useLan2 = true;
  EXPECT_EQ(buildTicketLine(line, 0, in).subPrices[0].text, "小  $3.50");
}

// The hold switch must be literally true, and a hold without a time still raises the banner, just
// without text. VOID comes from either the order fact or the ticket's own flag and takes
// precedence over PAID.
TEST(TicketBodyContent, BannersAndStamp) {
  struct Case {
    const char* name;
    Json snapshot;
    bool paid;
    bool onHold;
    std::optional<std::string> hold;
    bool taxFree;
    std::string stamp;
  };
  const Json heldFacts{{"is_hold", true}, {"held_item_count", 2}, {"earliest_hold_till", "2026-01-05 15:07:00"}};
  const std::vector<Case> cases{
      {"plain", Json{{"facts", Json::object()}}, false, false, std::nullopt, false, ""},
      {"held", Json{{"facts", heldFacts}}, false, true, "Jan 5, 3:07 PM (2 items)", false, ""},
      {"held without a time", Json{{"facts", {{"is_hold", true}}}}, false, true, std::nullopt, false, ""},
      {"one held item keeps the plural",
       Json{{"facts", {{"is_hold", true}, {"held_item_count", 1}, {"earliest_hold_till", "2026-01-05 09:00:00"}}}},
       false, true, "Jan 5, 9:00 AM (1 item)", false, ""},
      {"hold text is not enough", Json{{"facts", {{"is_hold", "true"}}}}, false, false, std::nullopt, false, ""},
      {"tax free", Json{{"data", {{"order", {{"tax_free", true}}}}}}, false, false, std::nullopt, true, ""},
      {"paid", Json::object(), true, false, std::nullopt, false, "PAID"},
      {"void wins over paid", Json{{"facts", {{"order_voided", true}}}}, true, false, std::nullopt, false, "VOID"},
      {"own voided flag", Json{{"voided", true}}, false, false, std::nullopt, false, "VOID"},
  };
  for (const auto& c : cases) {
    // The line list stays null here, so this also shows that a body can be built from the snapshot
    // alone.
    TicketBodyInput in;
    in.snapshot = &c.snapshot;
    in.paid = c.paid;
    const auto body = buildTicketBody(in);
    EXPECT_EQ(body.onHold, c.onHold) << c.name;
    EXPECT_EQ(body.holdText, c.hold) << c.name;
    EXPECT_EQ(body.taxFree, c.taxFree) << c.name;
    EXPECT_EQ(body.stamp, c.stamp) << c.name;
  }
}

TEST(TicketBodyContent, TapsAndDoubleTaps) {
  // An item, a separator and a line without an id, at positions 0, 1 and 2, which the cases refer
  // to by index.
  const Json lines = Json::array({burger(), Json{{"id", "sep"}, {"kind", "SEPARATOR"}}, Json{{"name", "no id"}}});
  struct Case {
    const char* name;
    std::optional<std::string> selected;
    std::optional<std::string> selectedMod;
    int line;
    bool doubleTap;
  };
  // A tap counts as a double tap on a line that is already selected, unless a modifier is
  // selected; a separator disregards the modifier. An empty selected id must not match the line
  // that has no id.
  for (const auto& c : std::vector<Case>{{"unselected line", std::nullopt, std::nullopt, 0, false},
                                         {"selected line", "d1", std::nullopt, 0, true},
                                         {"selected line with a modifier selected", "d1", "m1", 0, false},
                                         {"selected separator with a modifier selected", "sep", "m1", 1, true},
                                         {"line without an id is never selected", "", std::nullopt, 2, false}}) {
    TicketBodyInput in = inputFor(lines);
    in.selectedDetailId = c.selected;
    in.selectedModId = c.selectedMod;
    const auto body = buildTicketBody(in);
    EXPECT_EQ(tapIsDoubleTap(body.lines[c.line], c.selectedMod), c.doubleTap) << c.name;
  }
  TicketBodyInput in = inputFor(lines);
  in.selectedDetailId = "d1";
  in.selectedModId = "m2";
  const auto body = buildTicketBody(in);
  // The line is selected, but the selected modifier takes the bold away from its label.
  EXPECT_FALSE(body.lines[0].labelBold);
  EXPECT_TRUE(body.lines[0].mods[1].selected);
  // A tap on the line itself carries explicit nulls for the modifier; a tap on a modifier carries
  // its id and its place in the line, here m2 at 1.
  EXPECT_EQ(lineTapMap(body.lines[0]), (Json{{"detailId", "d1"}, {"detailIdx", 0}, {"modId", nullptr}, {"modIdx", nullptr}}));
  EXPECT_EQ(lineTapMap(body.lines[0], &body.lines[0].mods[1]),
            (Json{{"detailId", "d1"}, {"detailIdx", 0}, {"modId", "m2"}, {"modIdx", 1}}));
  EXPECT_TRUE(body.lines[1].separator);
  EXPECT_EQ(body.lines[2].id, "");
}

TEST(TicketBodyContent, MenuDisplayNeedsLiteralTrue) {
  // Two switches are literally true, the others are the text "true" and the number 1, which must
  // both read as off.
  const Json doc{{"data", {{"settings", {{"data", {{"combined_mod", true}, {"combined_mod_price", "true"},
                                                    {"ticket_show_code", 1}, {"ticket_show_up", true}}}}}}}};
  const MenuDisplay d = menuDisplayFrom(doc);
  EXPECT_TRUE(d.combinedMod);
  EXPECT_FALSE(d.combinedModPrice);
  EXPECT_FALSE(d.showCode);
  EXPECT_TRUE(d.showUnitPrice);
  // A null document turns every switch off instead of failing.
  const MenuDisplay none = menuDisplayFrom(Json());
  EXPECT_FALSE(none.combinedMod || none.combinedModPrice || none.showCode || none.showUnitPrice);
}

// The cache hands back what a fresh build gives after each step of an edit session: lines
// edited, inserted in the middle, selected and left, the display and language switched.
TEST(TicketLineCache, BuildsWhatAFreshBuildDoes) {
  Json a = burger();
  Json b = burger();
  b["id"] = "d2";
  // This line gets a code, a second-language name and a sub-price, so that selecting it and
  // switching codes or language each have something to change in its row.
  b["code"] = "B7";
  b["lan2"] = "汉堡";
  b["sub_price_id"] = "sp1";
  b["sub_prices"] = Json::array({Json{{"id", "sp1"}, {"size", "Small"}, {"price", "3.5"}}});
  Json c = burger();
  c["id"] = "d3";
  c.erase("subs");
  Json noId = burger();
  noId.erase("id");
  // A step edits the lines and the input in place. Steps build on one another, so their order
  // matters and a new one has to fit the state the earlier ones leave.
  struct Step {
    const char* name;
    std::function<void(Json& lines, TicketBodyInput& in)> change;
  };
  Json lines = Json::array({a, b, c});
  TicketBodyInput in = inputFor(lines);
  const std::vector<Step> steps = {
      {"first build", [](Json&, TicketBodyInput&) {}},
      {"the same again", [](Json&, TicketBodyInput&) {}},
      {"an unselected line's count", [](Json& l, TicketBodyInput&) { l[2]["count"] = "5"; }},
      {"a line selected with its sub-prices", [](Json&, TicketBodyInput& i) { i.selectedDetailId = "d2"; }},
      {"a modifier of it selected", [](Json&, TicketBodyInput& i) { i.selectedModId = "m1"; }},
      {"the selection moved on",
       [](Json&, TicketBodyInput& i) {
         i.selectedDetailId = "d1";
         i.selectedModId.reset();
       }},
      {"a line inserted in the middle",
       [&](Json& l, TicketBodyInput&) {
         // Insertion at index 1 pushes the later lines down by one, so rows that are kept must
         // still receive their new position.
         Json d = c;
         d["id"] = "d4";
         l.insert(l.begin() + 1, d);
       }},
      {"a line without an id and a second of one id",
       [&](Json& l, TicketBodyInput&) {
         l.push_back(noId);
         // The twin shares the id d1 but has count 9. Rows are held by id, so the two must not be
         // mistaken for each other.
         Json twin = a;
         twin["count"] = "9";
         l.push_back(twin);
       }},
      {"codes shown", [](Json&, TicketBodyInput& i) { i.display.showCode = true; }},
      {"the second language", [](Json&, TicketBodyInput& i) { i.useLan2 = true; }},
      {"a modifier voided", [](Json& l, TicketBodyInput&) { l[0]["subs"][1]["status"] = "VOID"; }},
      {"a line removed", [](Json& l, TicketBodyInput&) { l.erase(l.begin() + 2); }},
      {"paid, nothing selected",
       [](Json&, TicketBodyInput& i) {
         // Clearing the selection leaves both d1 lines unselected at once, which is when either of
         // them may be held under that id.
         i.paid = true;
         i.selectedDetailId.reset();
       }},
  };
  TicketLineCache cache;
  for (const Step& step : steps) {
    step.change(lines, in);
    // The address is the same at every step while the contents change, so the cache has to notice
    // edits by comparing lines, not pointers.
    in.lines = &lines;
    const TicketBodyContent fresh = buildTicketBody(in);
    const TicketBodyContent cached = cache.build(in);
    EXPECT_EQ(cached.stamp, fresh.stamp) << step.name;
    EXPECT_EQ(cached.onHold, fresh.onHold) << step.name;
    // The loop below indexes both lists, so a difference in length has to end the test first.
    ASSERT_EQ(cached.lines.size(), fresh.lines.size()) << step.name;
    // Rows are compared whole, position and selection included, so a stale field of any kind shows
    // up.
    for (std::size_t i = 0; i < fresh.lines.size(); ++i)
      EXPECT_TRUE(cached.lines[i] == fresh.lines[i]) << step.name << ": line " << i << " (" << fresh.lines[i].id << ")";
  }
}

}  // namespace
}  // namespace kestrio
