/*
 * Pins down the modifier rules with small tables of input and expected result, without a widget or
 * a store. Menu trees are written as JSON and served through readerOf, while group and item build
 * the in-memory groups that the limit checks take directly. The tests run from reading groups,
 * through limits and requirement messages, to entries, tile taps and the counts read back from a
 * line. Throughout, -1 stands for "no limit set" and nullopt for "nothing to refuse or show".
 */
#include "app/apps/orders/page/mod_rules.h"

#include <gtest/gtest.h>

namespace kestrio::mod_rules {
namespace {

// A modifier tree held as the document holds it: node id -> node with "subs"/"actions".
MenuReader readerOf(const Json& tree, std::string language = "en") {
  // Captures copy the tree, so the returned reader owns its data and still works after the
  // caller's Json is gone.
  auto ids = [tree](const std::string& id, const char* list) {
    std::vector<std::string> out;
    // Both contains checks must come before the index: the captured tree is const, and operator[]
    // on a const Json may not be given a missing key.
    if (tree.contains(id) && tree[id].contains(list))
      for (const Json& c : tree[id][list]) out.push_back(c.get<std::string>());
    return out;
  };
  // An unknown id gives an empty object, which is how "ghost" below becomes an entry with no name
  // and no limit.
  return MenuReader{[tree](const std::string& id) { return tree.contains(id) ? tree[id] : Json::object(); },
                    [ids](const std::string& id) { return ids(id, "subs"); },
                    [ids](const std::string& id) { return ids(id, "actions"); }, std::move(language)};
}

ModGroup group(std::string name, std::vector<ModItem> items, int max = -1, bool chooseOne = false, int min = -1) {
  ModGroup g;
  // Built before name is moved into the group; after the move its text could no longer be relied
  // on.
  g.id = "g-" + name;
  g.name = std::move(name);
  g.items = std::move(items);
  g.max = max;
  g.min = min;
  g.chooseOne = chooseOne;
  return g;
}
// The id doubles as the name, so a refusal about item("cheddar", 2) quotes "cheddar".
ModItem item(std::string id, int max = -1) { return ModItem{id, id, Json{{"name", id}}, max}; }

// Reals are cut toward zero, not rounded: 2.7 gives 2 and -1.5 gives -1. Words, null and booleans
// give -1, the same value as an unset limit.
TEST(ModRules, IntegerFieldsReadTheirWrittenForms) {
  struct Case {
    const char* name;
    Json value;
    int expected;
  } cases[] = {
      {"integer text", "2", 2}, {"real truncated", 2.7, 2},  {"word", "two", -1},
      {"absent", nullptr, -1},  {"negative real", -1.5, -1}, {"boolean", true, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(_readModInt(c.value), c.expected) << c.name;
  // The same written forms, now read through a whole group. Each group lists "x" because a group
  // with nothing to offer would be dropped and shift the indexes below.
  Json tree = Json::parse(R"({"POS": {"subs": ["a", "b", "c"]},
    "a": {"name": "A", "min": "2", "subs": ["x"]}, "b": {"name": "B", "min": 2.7, "subs": ["x"]},
    "c": {"name": "C", "min": "two", "subs": ["x"]}, "x": {"name": "X"}})");
  const auto groups = _extract_general_mod_groups(readerOf(tree));
  // ASSERT rather than EXPECT, because the lines after it index into the vector.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].min, 2);
  EXPECT_EQ(groups[1].min, 2);
  EXPECT_EQ(groups[2].min, -1);
}

TEST(ModRules, GroupsOfferedKeepItemsOrAsModActions) {
  // Of the five groups two survive: "withItems" for its items and "onlyAction" because its action
  // has as_mod. "prefixOnly" has only an action without as_mod, "empty" has nothing, and "hidden"
  // is left out by its flag although it has an item.
  Json tree = Json::parse(R"({"POS": {"subs": ["withItems", "onlyAction", "prefixOnly", "empty", "hidden"]},
    "withItems": {"name": "Sauce", "lan2": "Salsa", "subs": ["i1", "ghost"], "choose_one": "true"},
    "onlyAction": {"name": "Extras", "actions": ["am"]},
    "prefixOnly": {"name": "P", "actions": ["pre"]},
    "empty": {"name": "E"},
    "hidden": {"name": "H", "hide": true, "subs": ["i1"]},
    "i1": {"name": "Ketchup", "max": "3"}, "am": {"name": "Side", "as_mod": true}, "pre": {"name": "No"}})");
  const auto general = _extract_general_mod_groups(readerOf(tree));
  ASSERT_EQ(general.size(), 2u);
  EXPECT_EQ(general[0].id, "withItems");
  // choose_one is written as the text "true" here and still counts as set.
  EXPECT_TRUE(general[0].chooseOne);
  ASSERT_EQ(general[0].items.size(), 2u);
  EXPECT_EQ(general[0].items[0].max, 3);
  EXPECT_EQ(general[0].items[1].name, "");  // an id without a node still gives an entry
  EXPECT_EQ(general[0].items[1].max, -1);
  EXPECT_EQ(general[1].id, "onlyAction");
  // A line's own list keeps hidden groups; the second language names them.
  const auto own = _extract_popup_groups(readerOf(tree, "es"), {"hidden", "withItems"});
  // The result follows the order of the ids passed in, not the order under POS, where "withItems"
  // stands before "hidden".
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(own[0].id, "hidden");
  EXPECT_EQ(own[1].name, "Salsa");
}

TEST(ModRules, QuantityChecks) {
  const ModGroup chooseOne = group("Side", {item("fries"), item("salad")}, -1, true);
  const ModGroup maxThree = group("Toppings", {item("a"), item("b"), item("c")}, 3);
  // The item's own limit of 2 is larger than the group's limit of 1, to show which of them wins.
  const ModGroup maxOne = group("Cheese", {item("cheddar", 2)}, 1);
  const ModGroup plain = group("Free", {item("p"), item("q")});
  // No row has modId itself in selected, so qty is the item's whole count and the other entries
  // are what the group already holds. For maxThree, a and b make 2: asking for 2 of c gives 4 and
  // is refused, asking for 1 gives 3 and passes, so the limit itself is allowed.
  struct Case {
    const char* name;
    const ModGroup& group;
    std::string modId;
    std::int64_t qty;
    bool showAll;
    SelectedMods selected;
    std::optional<std::string> expected;
  } cases[] = {
      {"second item in a choose-one group", chooseOne, "salad", 1, false, {{"fries", 1}},
       "Only 1 selection allowed for \"Side\""},
      {"two of one item in a choose-one group", chooseOne, "fries", 2, false, {}, "Only 1 selection allowed for \"Side\""},
      {"choose-one with show-all takes several", chooseOne, "salad", 1, true, {{"fries", 1}}, std::nullopt},
      {"group max passed", maxThree, "c", 2, false, {{"a", 1}, {"b", 1}}, "Maximum 3 selections allowed for \"Toppings\""},
      {"group max met", maxThree, "c", 1, false, {{"a", 1}, {"b", 1}}, std::nullopt},
      {"item max inside smaller group max", maxOne, "cheddar", 2, false, {}, std::nullopt},
      {"item max passed", maxOne, "cheddar", 3, false, {}, "Maximum 2 allowed for \"cheddar\""},
      {"item max holds under show-all", maxOne, "cheddar", 3, true, {}, "Maximum 2 allowed for \"cheddar\""},
      {"no limits", plain, "p", 9, false, {{"q", 9}}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Stays null if no item has the id; the check reads the item's own limit through this pointer.
    const ModItem* it = nullptr;
    for (const ModItem& i : c.group.items)
      if (i.id == c.modId) it = &i;
    EXPECT_EQ(_checkCanIncrease(c.group, c.modId, c.qty, it, c.showAll, c.selected), c.expected) << c.name;
  }
}

TEST(ModRules, RequirementMessagesNameTheFirstFailingGroup) {
  // A choose-one group demands its single item even with a min of 0.
  const ModGroup side = group("Side", {item("fries")}, -1, true, 0);
  const ModGroup sauce = group("Sauce", {item("bbq"), item("mayo")}, -1, false, 2);
  // Nothing is selected, so both groups fail, but only the first in list order is reported.
  EXPECT_EQ(_checkGroupRequirements({side, sauce}, {}), "Please select exactly 1 item from \"Side\"");
  // Side is now met, and Sauce has 1 of its 2, so the message moves on to Sauce.
  EXPECT_EQ(_checkGroupRequirements({side, sauce}, {{"fries", 1}, {"bbq", 1}}),
            "Please select at least 2 item(s) from \"Sauce\"");
  EXPECT_EQ(_checkGroupRequirements({side, sauce}, {{"fries", 1}, {"bbq", 1}, {"mayo", 1}}), std::nullopt);
}

// A language's patterns take the count and then the quoted name, wherever they stand.
TEST(ModRules, RefusalsFillALanguagesPatterns) {
  const ModGroup side = group("Side", {item("fries"), item("salad")}, -1, true, 0);
  const ModGroup sauce = group("Sauce", {item("bbq"), item("mayo")}, 3, false, 2);
  const ModGroup cheese = group("Cheese", {item("cheddar", 2)}, 1);
  // In order: item limit, choose-one refusal, group limit, choose-one requirement, group minimum.
  // Swapping two of these still compiles, and only the texts below would show it.
  const ModRuleWords words{"max {} / {}", "{}: one", "group max {} / {}", "{}: exactly one", "at least {} / {}"};
  EXPECT_EQ(_checkCanIncrease(side, "salad", 1, nullptr, false, {{"fries", 1}}, words), "\"Side\": one");
  // 2 of mayo and 2 of bbq make 4; the message carries the limit 3, not the count reached. A null
  // item is enough here, as the group's rule decides.
  EXPECT_EQ(_checkCanIncrease(sauce, "bbq", 2, nullptr, false, {{"mayo", 2}}, words), "group max 3 / \"Sauce\"");
  EXPECT_EQ(_checkCanIncrease(cheese, "cheddar", 3, &cheese.items[0], false, {}, words), "max 2 / \"cheddar\"");
  EXPECT_EQ(_checkGroupRequirements({side, sauce}, {}, words), "\"Side\": exactly one");
  EXPECT_EQ(_checkGroupRequirements({side, sauce}, {{"fries", 1}}, words), "at least 2 / \"Sauce\"");
}

TEST(ModRules, StockPricesAndColours) {
  // A fixed noon keeps the schedule cases independent of the clock: 11:00 has passed, so the item
  // is back in stock, while 13:00 is ahead and the flag still holds.
  const QDateTime now(QDate(2026, 5, 4), QTime(12, 0));
  struct Stock {
    const char* name;
    Json node;
    bool out;
  } stock[] = {
      {"flag only", {{"out_of_stock", true}}, true},
      {"schedule passed", {{"out_of_stock", true}, {"out_of_stock_schedule", "2026-05-04T11:00:00"}}, false},
      {"schedule ahead", {{"out_of_stock", true}, {"out_of_stock_schedule", "2026-05-04T13:00:00"}}, true},
      {"schedule no date", {{"out_of_stock", true}, {"out_of_stock_schedule", "soon"}}, true},
      {"text flag", {{"out_of_stock", "true"}}, false},
  };
  // An unreadable schedule leaves the flag in force, and a flag written as text does not count as
  // set, unlike choose_one above.
  for (const Stock& s : stock) EXPECT_EQ(_isModItemOutOfStock(s.node, now), s.out) << s.name;

  // Wraps a price in the nesting the label reads: prices, unit_price, price.
  auto priced = [](Json p) { return Json{{"prices", {{"unit_price", {{"price", p}}}}}}; };
  // Zero as number or text, a word, a blank and a missing price all give no label. A readable
  // price keeps its own digits, so 2 becomes "$2", not "$2.00".
  EXPECT_EQ(_modifier_price_label(priced(0)), std::nullopt);
  EXPECT_EQ(_modifier_price_label(priced("0.00")), std::nullopt);
  EXPECT_EQ(_modifier_price_label(priced("abc")), std::nullopt);
  EXPECT_EQ(_modifier_price_label(priced("")), std::nullopt);
  EXPECT_EQ(_modifier_price_label(Json::object()), std::nullopt);
  EXPECT_EQ(_modifier_price_label(priced("1.25")), "$1.25");
  EXPECT_EQ(_modifier_price_label(priced(2)), "$2");

  // Six digits get a full alpha of FF in front; eight digits carry their alpha first, as in 80
  // 3366CC. The "#" and the letter case do not matter.
  EXPECT_EQ(_parseHexColor("#3366CC"), 0xFF3366CCu);
  EXPECT_EQ(_parseHexColor("3366cc"), 0xFF3366CCu);
  EXPECT_EQ(_parseHexColor("#803366CC"), 0x803366CCu);
  EXPECT_EQ(_parseHexColor("zz"), std::nullopt);
  EXPECT_EQ(_parseHexColor(""), std::nullopt);
}

TEST(ModRules, EntriesUnderActions) {
  ModAction no{"no", "No", {{"name", "No"}}, true, false};
  const Json onion{{"id", "onion"}, {"name", "Onion"}, {"prices", {{"unit_price", {{"price", "0.50"}}}}}};
  const Json e = modifierEntry(onion, &no);
  EXPECT_EQ(e["name"], "No Onion");
  // Neither the onion nor the action has a lan2, so the second-language name is built from the
  // first-language ones.
  EXPECT_EQ(e["lan2"], "No Onion");
  EXPECT_EQ(e["prices"]["unit_price"]["price"], "0.00");
  EXPECT_EQ(e["action_id"], "no");
  EXPECT_EQ(e["action_name"], "No");
  // With no name and its first flag clear, the action leaves both the item's name and its 0.50
  // price as they were.
  ModAction unnamed{"u", "", Json::object(), false, false};
  const Json plain = modifierEntry(onion, &unnamed);
  EXPECT_EQ(plain["name"], "Onion");
  EXPECT_EQ(plain["prices"]["unit_price"]["price"], "0.50");

  const ModGroup g = group("G", {item("own", 2), item("free")}, 4);
  // An item with its own limit is not bound by the group's, hence -1 rather than 4. This matches
  // the cheddar row in the quantity checks.
  EXPECT_EQ(modifierLimit(g, &g.items[0]), -1);
  EXPECT_EQ(modifierLimit(g, &g.items[1]), 4);
  EXPECT_EQ(modifierLimit(g, nullptr), 4);

  ModAction side{"side", "Side", {{"name", "Side"}, {"as_mod", true}}, false, true};
  const Json on = actionModEntry(side, true);
  EXPECT_EQ(on, Json::parse(R"({"id": "side", "name": "Side", "lan2": "", "kind": "MOD",
      "prices": {"unit_price": {"price": "0.00"}}, "is_action_mod": true})"));
  // When not used as a modifier, the action's node comes back unchanged.
  EXPECT_EQ(actionModEntry(side, false), side.node);
}

TEST(ModRules, GridColumnsTapsAndLocks) {
  EXPECT_EQ(modItemColumns(500, 10, 20), 4);  // 46.4 wide tiles fall back to the width rule
  EXPECT_EQ(modItemColumns(500, 5, 20), 5);
  // The last argument, 2, caps the columns below the 4 that this width gave above.
  EXPECT_EQ(modItemColumns(500, std::nullopt, 2), 2);
  // Too narrow for a tile, yet the result never drops to 0.
  EXPECT_EQ(modItemColumns(50, std::nullopt, 3), 1);

  // Toggle item: on, then off by the second tap while active; a tile on the line but not
  // active only opens its bar.
  EXPECT_EQ(nextTileCount(0, true, false), 1);
  EXPECT_EQ(nextTileCount(1, true, true), 0);
  EXPECT_EQ(nextTileCount(1, true, false), std::nullopt);
  // The second argument marks a toggle item and the third the active tile. A counting tile just
  // goes up, 3 to 4.
  EXPECT_EQ(nextTileCount(3, false, true), 4);

  ModGroup twoPrefixes = group("G", {item("a")});
  twoPrefixes.actions = {ModAction{"no", "No", {}, false, false}, ModAction{"xtra", "Extra", {}, false, false}};
  // With two prefixes there is no obvious choice, so the grid stays locked until one is picked.
  // One prefix alone is chosen by itself, and an as-mod action lifts the lock without a pick.
  EXPECT_EQ(soleChoosableAction(twoPrefixes), std::nullopt);
  EXPECT_TRUE(gridLocked(twoPrefixes, std::nullopt));
  EXPECT_FALSE(gridLocked(twoPrefixes, std::string("no")));
  ModGroup onePrefix = twoPrefixes;
  onePrefix.actions.pop_back();
  EXPECT_EQ(soleChoosableAction(onePrefix), "no");
  ModGroup withAsMod = twoPrefixes;
  withAsMod.actions.push_back(ModAction{"side", "Side", {}, false, true});
  EXPECT_FALSE(gridLocked(withAsMod, std::nullopt));
}

TEST(ModRules, SelectedModsFollowTheLine) {
  const Json subs = Json::parse(R"([{"id": "a", "count": "2"}, {"node": {"id": "b"}}, {"id": "a", "count": 1.9},
      {"id": "", "count": 5}, {"id": "c", "count": "0"}, {"id": "d", "count": "x"}])");
  // "a" adds up over its two rows: 2 plus 1.9 cut to 1 gives 3. "b" has its id under node and no
  // count, so it gets 1. The row with an empty id is skipped, and counts of "0" or "x" are taken
  // as 1.
  EXPECT_EQ(_syncSelectedMods(subs), (SelectedMods{{"a", 3}, {"b", 1}, {"c", 1}, {"d", 1}}));
}

}  // namespace
}  // namespace kestrio::mod_rules
