/*
 * Checks the ordering rules shared by the kiosk and the tableside as plain functions over JSON,
 * with no window or order session. A small menu held in one JSON object is wrapped as a menu
 * source and turned into category and item records, whose sub-prices then feed the label checks.
 * Order documents built by a helper go through the counting, clearing and cart rules, and the cart
 * counts in turn decide the tableside button. Most checks run over tables of rows, so a new case
 * is usually one more row. Numbers appear both as text and as JSON numbers, since the rules have
 * to read either.
 */
#include "app/apps/kiosk/order/self_service_rules.h"

#include <gtest/gtest.h>

#include <map>

namespace kestrio::self_service {
namespace {

// A menu document held as one map of nodes.
MenuSource selfServiceRulesMenu(const Json& nodes) {
  // The document is captured by value, so the returned source does not depend on the caller's
  // object. That copy is const, and operator[] on a const Json must not be given a missing key,
  // hence the contains() checks before each access. An unknown id or a node without "subs" gives
  // an empty list.
  const auto subs = [nodes](const std::string& id) {
    std::vector<std::string> out;
    if (nodes.contains(id) && nodes[id].contains("subs"))
      for (const auto& s : nodes[id]["subs"]) out.push_back(s.get<std::string>());
    return out;
  };
  // The node lookup returns a reference, so its answer for an unknown id must outlive the call; a
  // static empty object does. A found node is a reference into the closure's own copy and is valid
  // only as long as that closure.
  static const Json none = Json::object();
  // "POS" is the root whose children are the groups. The same child lookup fills the second and
  // third places, because groups and categories both keep their children under "subs".
  return {[subs] { return subs("POS"); }, subs, subs,
          [nodes](const std::string& id) -> const Json& { return nodes.contains(id) ? nodes[id] : none; }};
}

// Each node covers one case. "c3" exists but has no name, while "bare" is listed under "c1" and
// has no node at all, so its record must come from the id alone. "one" has a unit price of 3 and a
// single sub-price of 3.50, which shows which of the two ends up in the label.
const Json kSelfServiceRulesNodes = Json::parse(R"({
  "POS": {"subs": ["g1", "g2"]},
  "g1": {"subs": ["c1", "c2", "c3"]},
  "g2": {"subs": ["c9"]},
  "c1": {"name": "Banana", "subs": ["one", "two", "svc", "pop", "vmod", "bare"]},
  "c2": {"name": "apple"},
  "c3": {},
  "c9": {"name": "Other group"},
  "one": {"name": "Tea", "prices": {"unit_price": {"price": "3", "sub_prices": [{"id": "s1", "size": "Cup", "price": "3.50"}]}}},
  "two": {"name": "Pizza", "gallery": ["https://x/p.png", 5], "use_icon": true, "icon": "🍕",
          "prices": {"unit_price": {"sub_prices": [{"id": "L", "size": "Large", "price": 12.5}, {"id": "M", "size": "Medium", "lan2": "Mitte", "price": 12}]}}},
  "svc": {"name": "Soup", "prices": {"by_service": true, "unit_price": {"price": "4", "sub_prices": [{"id": "a", "price": "4"}]},
                                     "services": {"togo": {"sub_prices": [{"id": "t1"}, {"id": "t2"}]}}}},
  "pop": {"modifier": {"popup": {"enable": true, "data": []}, "v_mod": {"enable": "true", "data": ["x"]}}},
  "vmod": {"modifier": {"popup": {"enable": false, "data": ["x"]}, "v_mod": {"enable": true, "data": ["m"]}}}
})");

TEST(SelfServiceRulesTest, MenuRecords) {
  const MenuSource menu = selfServiceRulesMenu(kSelfServiceRulesNodes);
  const auto& kiosk = variantFor(SelfServiceApp::kiosk);
  const auto& table = variantFor(SelfServiceApp::tableside);
  // Only the first group; kiosk keeps its order, tableside sorts without case; a node
  // without a name is named by its id.
  EXPECT_EQ(menuCategories(menu, kiosk), (std::vector<MenuCategory>{{"c1", "Banana"}, {"c2", "apple"}, {"c3", "c3"}}));
  // Plain byte order would put "Banana" before "apple", as capitals come first in ASCII. "c3" is
  // sorted by the id that stands in for its name.
  EXPECT_EQ(menuCategories(menu, table), (std::vector<MenuCategory>{{"c2", "apple"}, {"c1", "Banana"}, {"c3", "c3"}}));

  // Keyed by id so that the rows below do not depend on the order of the records. The size check
  // must come before them: operator[] on the map would quietly insert a null record for a missing
  // id.
  std::map<std::string, Json> byId;
  for (const auto& r : itemsForCategory(menu, "c1", kiosk)) byId[r["id"]] = r;
  ASSERT_EQ(byId.size(), 6u) << "no item is filtered out";
  struct Row {
    const char* id;
    const char* label;
    bool multi;
    std::size_t subPrices;
    bool mods;
  };
  // "pop" and "vmod" together fix the rule for "has_mods": a modifier source counts only when its
  // "enable" is the boolean true and its "data" is not empty. In "vmod" the popup has data but is
  // switched off, so "v_mod" alone makes the result true.
  for (const Row& row : std::initializer_list<Row>{
           {"one", "$3.50", false, 1, false},        // one sub-price: the plain price
           {"two", "Select price", true, 2, false},  // two: a choice
           {"svc", "$4", false, 0, false},           // by_service without "pickup": no sub-prices, label from unit_price
           {"pop", "", false, 0, false},             // popup with empty data, v_mod enabled by text: none
           {"vmod", "", false, 0, true},
           {"bare", "", false, 0, false}}) {
    const Json& r = byId[row.id];
    EXPECT_EQ(r["price_label"], row.label) << row.id;
    EXPECT_EQ(r["has_multi_price"], row.multi) << row.id;
    EXPECT_EQ(r["sub_prices"].size(), row.subPrices) << row.id;
    EXPECT_EQ(r["has_mods"], row.mods) << row.id;
  }
  // The gallery entry 5 is a number in the menu and comes out as the text "5". The image address
  // is the first gallery entry, and null when there is no gallery, as for "one".
  EXPECT_EQ(byId["two"]["gallery"], (Json{"https://x/p.png", "5"}));
  EXPECT_EQ(byId["two"]["image_url"], "https://x/p.png");
  EXPECT_EQ(byId["two"]["icon"], "🍕");
  EXPECT_TRUE(byId["one"]["image_url"].is_null());
  EXPECT_EQ(byId["bare"]["name"], "bare");
  // Tableside records carry no "has_mods".
  EXPECT_FALSE(itemsForCategory(menu, "c1", table).front().contains("has_mods"));

  // Sub-price labels, in both languages.
  const Json& two = byId["two"]["sub_prices"];
  // Whole amounts lose their cents: 12.5 gives "$12.50", but 12 gives "$12". A sub-price without a
  // size is labelled by its price alone, and a price of 0 is still shown.
  EXPECT_EQ(subPriceLabel(two[0], false), "Large $12.50");
  EXPECT_EQ(subPriceLabel(two[1], false), "Medium $12");
  EXPECT_EQ(subPriceLabel(two[1], true), "Mitte $12");
  EXPECT_EQ(subPriceLabel(two[0], true), "Large $12.50") << "no lan2: the size";
  EXPECT_EQ(subPriceLabel(Json{{"price", 0}}, false), "$0");
}

// Wraps the lines in the data/details nesting in which the counting rules look for them.
Json selfServiceRulesOrder(Json details) { return Json{{"data", {{"details", std::move(details)}}}}; }

TEST(SelfServiceRulesTest, Counts) {
  struct Row {
    Json count;
    int qty;
  };
  // A number is cut to its integer part, so 2.7 gives 2, but a text must be a whole number, so
  // "2.7" is unreadable and gives 1. Zero, negative, null and missing counts give 1 as well: a
  // line stands for at least one unit.
  for (const Row& row : std::initializer_list<Row>{{"3", 3}, {2.7, 2}, {"x", 1}, {0, 1}, {-2, 1}, {Json(), 1}, {"2.7", 1}})
    EXPECT_EQ(lineQty(Json{{"count", row.count}}), row.qty) << row.count.dump();
  EXPECT_EQ(lineQty(Json::object()), 1);

  // The note and the separator carry the same item and category as real lines, and the separator
  // even a count of 4, so counting either would change the sums below. The kinds differ in case on
  // purpose.
  const auto order = std::optional<Json>(selfServiceRulesOrder(Json::parse(R"([
    {"id": "d1", "item_id": "i1", "cat_id": "c1", "count": "3"},
    {"id": "n", "kind": "NOTE", "item_id": "i1", "cat_id": "c1"},
    {"id": "s", "kind": "separator", "item_id": "i1", "cat_id": "c1", "count": 4},
    {"id": "d2", "item_id": "i2", "count": 2, "status": "VOID"},
    {"id": "d3", "item_id": "i1", "cat_id": "c1", "status": "PLACED"}
  ])")));
  // "c1" gets 3 from d1 and 1 from d3, which has no count. d2 has no category and is therefore
  // missing here, yet its 2 units are in the item counts, although it is voided. That makes the
  // total 4 + 2 = 6.
  EXPECT_EQ(catCountsForDraft(order), (Counts{{"c1", 4}}));
  EXPECT_EQ(itemCountsForDraft(order), (Counts{{"i1", 4}, {"i2", 2}}));
  EXPECT_EQ(totalCartItems(order), 6);
  EXPECT_EQ(sumCounts(itemCountsForDraft(order)), 6);
  // Only the placed d3 counts as sent; the voided d2 does not.
  EXPECT_EQ(sentItemCountsForDraft(order), (Counts{{"i1", 1}}));
  // Two lines of one item: the later one not yet sent; a sent or voided line is never
  // the guest's to lower.
  EXPECT_EQ(findAnyDetailIdForItem(order, "i1"), "d1");
  EXPECT_EQ(findAnyDetailIdForItem(order, "i2"), std::nullopt);
  // Both lines are unsent, one without a status and one pending in lower case, and the later one
  // is chosen.
  EXPECT_EQ(findAnyDetailIdForItem(selfServiceRulesOrder(Json::parse(
                R"([{"id": "a", "item_id": "i1"}, {"id": "b", "item_id": "i1", "status": "pending"}])")),
                                   "i1"),
            "b");
  EXPECT_EQ(findAnyDetailIdForItem(order, "nope"), std::nullopt);
  // A line without an id cannot be addressed by a later change, so it is not offered.
  EXPECT_EQ(findAnyDetailIdForItem(selfServiceRulesOrder(Json::array({{{"item_id", "i1"}}})), "i1"), std::nullopt);
  EXPECT_EQ(totalCartItems(std::nullopt), 0);
  // Details that are not an array are read as no lines.
  EXPECT_TRUE(itemCountsForDraft(Json{{"data", {{"details", "x"}}}}).empty());
}

TEST(SelfServiceRulesTest, ClearKeepsWhatWasSent) {
  // Statuses come in both cases because they are compared without regard to it. A held line and
  // one without a status count as unsent and are dropped along with the pending ones.
  const Json details = Json::parse(R"([
    {"id": "placed", "status": "PLACED"}, {"id": "tovoid", "status": "TO_VOID"}, {"id": "void", "status": "void"},
    {"id": "todel", "status": "TO_DELETE"}, {"id": "del", "status": "DELETE"},
    {"id": "p1", "status": "PENDING"}, {"id": "p2", "status": "pending"}, {"id": "hold", "status": "HOLD"}, {"id": "bare"}
  ])");
  std::vector<std::string> kept;
  for (const auto& l : detailsAfterClear(details)) kept.push_back(l["id"]);
  EXPECT_EQ(kept, (std::vector<std::string>{"placed", "tovoid", "void", "todel", "del"}));
  // A null input gives an empty array and not null, so the result can be stored as the details
  // directly.
  EXPECT_EQ(detailsAfterClear(Json()), Json::array());
}

TEST(SelfServiceRulesTest, CartAndSummary) {
  const auto counts = [](const char* details) { return cartCounts(selfServiceRulesOrder(Json::parse(details))); };
  const CartCounts sent = counts(R"([{"status": "placed", "count": 2}, {"kind": "NOTE"}])");
  EXPECT_EQ(sent.items, 2);
  EXPECT_EQ(sent.pending, 0);
  EXPECT_TRUE(sent.hasLines);
  EXPECT_FALSE(sent.hasPending);
  // 150 plus 1 for the line without a count. These sums are not capped; the limit of 99 belongs to
  // the badge text.
  const CartCounts fresh = counts(R"([{"count": 150}, {"status": "PENDING"}])");
  EXPECT_EQ(fresh.items, 151);
  EXPECT_EQ(fresh.pending, 151);
  // A note adds no units but is still a line. The difference matters for the button below, where
  // this order can be paid while an empty one cannot.
  const CartCounts noteOnly = counts(R"([{"kind": "NOTE"}])");
  EXPECT_EQ(noteOnly.items, 0);
  EXPECT_TRUE(noteOnly.hasLines);

  struct Row {
    CartCounts counts;
    bool creditPay, placing, paying;
    TableSideAction action;
    bool enabled;
  };
  // Pending units lead to placing the order even when card payment is on. Paying is offered when
  // payment is on and the order has lines but nothing pending. The last two flags lock the button
  // while that action is running.
  for (const Row& r : std::initializer_list<Row>{
           {noteOnly, true, false, false, TableSideAction::pay, true},
           {noteOnly, false, false, false, TableSideAction::placeOrder, false},
           {fresh, true, false, false, TableSideAction::placeOrder, true},
           {fresh, true, true, false, TableSideAction::placeOrder, false},
           {sent, true, false, true, TableSideAction::pay, false},
           {CartCounts{}, true, false, false, TableSideAction::placeOrder, false}}) {
    const TableSideButton b = tableSideButton(r.counts, r.creditPay, r.placing, r.paying);
    EXPECT_EQ(b.action, r.action);
    EXPECT_EQ(b.enabled, r.enabled);
  }

  // The unreadable tip "x" counts as 0. The balance "0.00" is used although the grand total is 25,
  // so the rule tests whether a balance is present and not whether it is above zero; without one,
  // the grand total is taken.
  const auto values = summaryValues(Json::parse(R"({"data": {"order": {"sub_total": "25.00", "disc": {"total": "1.50"},
      "tax": {"total": 2}, "grat": {"total": "x"}, "balance": "0.00", "grand_total": 25}}})"));
  EXPECT_DOUBLE_EQ(values.subtotal, 25);
  EXPECT_DOUBLE_EQ(values.discount, 1.5);
  EXPECT_DOUBLE_EQ(values.tax, 2);
  EXPECT_DOUBLE_EQ(values.tip, 0);
  EXPECT_DOUBLE_EQ(values.total, 0) << "balance wins whenever present";
  EXPECT_DOUBLE_EQ(summaryValues(Json::parse(R"({"data": {"order": {"grand_total": "25"}}})")).total, 25);
  EXPECT_DOUBLE_EQ(summaryValues(std::nullopt).total, 0);
}

TEST(SelfServiceRulesTest, TileTexts) {
  const std::vector<std::string> gallery{"https://g/1.png", "https://g/2.png"};
  struct Row {
    std::string icon;
    std::vector<std::string> gallery;
    std::optional<std::string> picture;
    std::optional<std::string> source;
  };
  // The sources are tried in order: the icon if it is a web address, the first gallery entry, then
  // the picture. An emoji is not an address and falls through, and an ftp picture is refused.
  for (const Row& r : std::initializer_list<Row>{
           {" https://i/icon.png ", gallery, "https://p.png", "https://i/icon.png"},  // icon address beats the gallery
           {"🍔", gallery, std::nullopt, "https://g/1.png"},
           {"🍔", {}, "https://p.png", "https://p.png"},
           {"🍔", {}, "ftp://p.png", std::nullopt},
           {"", {}, std::nullopt, std::nullopt}})
    EXPECT_EQ(tilePictureSource(r.icon, r.gallery, r.picture), r.source) << r.icon;
  // Entries are trimmed and kept in order; empty ones, numbers and addresses other than http or
  // https are dropped.
  EXPECT_EQ(webGallery(Json{" https://a ", "", "ftp://b", 3, "http://c"}), (std::vector<std::string>{"https://a", "http://c"}));
  // One bar fewer than there are entries, up to 3: 6 entries would need 5 bars and get 3.
  for (const auto& [entries, bars] : std::vector<std::pair<std::size_t, int>>{{0, 0}, {1, 0}, {2, 1}, {3, 2}, {6, 3}})
    EXPECT_EQ(galleryBars(entries), bars) << entries;
  for (const auto& [count, text] : std::vector<std::pair<int, std::string>>{{0, ""}, {1, "1"}, {99, "99"}, {100, "99+"}, {120, "99+"}})
    EXPECT_EQ(countBadgeText(count), text) << count;
  EXPECT_EQ(tilePriceText(""), "$0.00");
  EXPECT_EQ(tilePriceText("$4"), "$4");
}

TEST(SelfServiceRulesTest, QuickEditTexts) {
  const Json line = Json::parse(R"J({"name": "Pizza (Large)", "sub_total": "0.00", "unit_price": 4.50, "count": 3,
    "base_name": "Pizza", "base_lan2": "Pizza2", "sub_price_id": "M",
    "sub_prices": [{"id": "L", "size": "Large", "price": 12.5}, {"id": "M", "size": "Medium", "lan2": "Mittel", "price": "12", "prefix": true}],
    "has_mods": true, "mod_groups": ["g"]})J");
  // A zero sub-total gives way to unit price times count, 4.50 × 3 = 13.5. A sub-total other than
  // zero is used as it stands, as in the next check.
  EXPECT_DOUBLE_EQ(quickLineAmount(line), 13.5);
  EXPECT_DOUBLE_EQ(quickLineAmount(Json{{"sub_total", "7.25"}, {"unit_price", 1}}), 7.25);
  EXPECT_EQ(quickLineName(line, true), "") << "no fall-back to the first language";
  EXPECT_TRUE(lineHasSeveralSizes(line));
  EXPECT_TRUE(lineEditable(line));
  // The modifier flag alone does not make a line editable: the group list is empty here and there
  // are no sizes to choose from.
  EXPECT_FALSE(lineEditable(Json{{"has_mods", true}, {"mod_groups", Json::array()}}));
  EXPECT_EQ(lineSizeLabel(line, false), "Medium");
  EXPECT_EQ(lineSizeLabel(line, true), "Mittel");
  // An id that matches no sub-price gives an empty label, not the first size.
  EXPECT_EQ(lineSizeLabel(Json{{"sub_price_id", "zz"}, {"sub_prices", line["sub_prices"]}}, false), "");
  EXPECT_EQ(subPriceChipLabel(line, line["sub_prices"][0], false), "Pizza (Large) $12.50");
  // The size stands before the name because this sub-price has "prefix" set, and the name comes
  // from the line's "base_lan2".
  EXPECT_EQ(subPriceChipLabel(line, line["sub_prices"][1], true), "(Mittel) Pizza2 $12");
  EXPECT_TRUE(isSentLine(Json{{"status", "placed"}}));
  EXPECT_FALSE(isPendingLine(Json{{"status", "placed"}}));
  // A line without a status is pending, in keeping with the clear rule above.
  EXPECT_TRUE(isPendingLine(Json::object()));

  struct Row {
    Json sub;
    bool lan2;
    std::string chip;
  };
  // A count of 1 and a price of 0 are left out. The price is that of one unit: 2 at 1 shows
  // "+$1.00", not "+$2.00". A negative price gets no plus sign. Name, count and price may also sit
  // in a nested "node", and "Ham" shows that a modifier, unlike a line name, does fall back to the
  // first language.
  for (const Row& r : std::initializer_list<Row>{
           {Json{{"name", "Onion"}, {"count", 1}, {"price", 0}}, false, "Onion"},
           {Json{{"name", "Extra cheese"}, {"count", 3}, {"price_v", "0.5"}}, false, "(3) Extra cheese +$0.50"},
           {Json{{"name", "Extra cheese"}, {"count", 2}, {"price", 1}}, false, "(2) Extra cheese +$1.00"},
           {Json{{"count", "x"}}, false, "Modifier"},
           {Json{{"name", "No salt"}, {"price", "-0.5"}}, false, "No salt $-0.50"},
           {Json{{"node", {{"name", "Bacon"}, {"lan2", "Speck"}, {"count", 2}, {"price", 2}}}}, true, "(2) Speck +$2.00"},
           {Json{{"name", "Ham"}, {"node", {{"count", 4}}}}, true, "(4) Ham"}})
    EXPECT_EQ(modifierChipText(r.sub, r.lan2), r.chip) << r.sub.dump();
}

}  // namespace
}  // namespace kestrio::self_service
