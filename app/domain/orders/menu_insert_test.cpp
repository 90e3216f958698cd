/*
 * Runs the menu insert and the rerouting of pending lines on small in-memory tickets and compares
 * the JSON they leave behind. menuData() is the shared fixture, nodes() wraps it as the look-up
 * function the code under test calls, and ticket() gives a new ticket with the grouping and
 * insert-position flags a test wants. The insert tests go from one line's fields through merging
 * to prompts and position, where several inserts work on one ticket and their order matters. The
 * rerouting test puts a ready-made line on a ticket instead, so its starting kitchens are known
 * exactly.
 */
#include "app/domain/orders/menu_insert.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

// A small menu: a plain item, a sized item, a liquor category with a modifier popup.
Json menuData() {
  Json menu = Json::object();
  // Coke and tea have no printer node of their own, so their lines under this category are
  // expected to take k-cat and d-cat from here.
  menu["cat"] = Json{{"code", "A"}, {"printer", {{"kitchen", {"k-cat"}}, {"kds", {"d-cat"}}}}};
  // A category without a printer node: its lines expect empty kitchen and display lists, which
  // also gives the rerouting test a menu that took a printer away.
  menu["bar"] = Json{{"liquor", "yes"}, {"modifier", {{"popup", {{"enable", true}, {"data", {"g-cat"}}}}}}};
  // Togo has its own price of 2.50, other services use the unit price. The spaces around 2.00 must
  // be gone on the line, which expects "2.00".
  menu["coke"] = Json{
      {"id", "m-coke"},
      {"name", "Coke"},
      {"code", "12"},
      {"prices",
       {{"by_service", true}, {"services", {{"togo", {{"price", "2.50"}}}}}, {"unit_price", {{"price", " 2.00 "}}}}}};
  // The empty kitchen list does not block the category's printer: the line still expects k-cat
  // before the open-food k-food. The item price 3.50 differs from the first size's 3.00, so a test
  // can tell the line's price from its unit_price.
  menu["fries"] = Json{{"uuid", "u-fries"},
                       {"name", "Fries"},
                       {"lan2", "薯条"},
                       {"prices",
                        {{"unit_price",
                          {{"price", "3.50"},
                           {"sub_prices",
                            {{{"id", "S"}, {"price", "3.00"}, {"size", "S"}},
                             {{"id", "M"}, {"price", "4.00"}, {"size", "M"}},
                             {{"id", "L"}, {"price", "5.00"}, {"size", "L"}}}}}}}},
                       {"open_food", true},
                       {"printer", {{"kitchen", Json::array()}}}};
  // A single size replaces the item price 9 with 1.75 and adds no size to the name.
  menu["tea"] =
      Json{{"name", "Tea"},
           {"prices", {{"unit_price", {{"price", "9"}, {"sub_prices", {{{"id", "one"}, {"price", "1.75"}}}}}}}}};
  // Without a price node the line expects an empty unit_price and a price of 0. The item's own tax
  // and popup compete with those of the bar category.
  menu["wine"] = Json{{"name", "Wine"},
                      {"self_tax", true},
                      {"tax_percent", "5"},
                      {"modifier", {{"popup", {{"enable", true}, {"data", {"g-wine"}}}}}}};
  menu["beer"] = Json{{"name", "Beer"}, {"prompt_price", true}};
  // k-cat repeats the category's kitchen and the last entry is empty; the fries line expects k-cat
  // once and no empty name, giving k-cat, k-food.
  Json settings{{"open_food", {"k-food", "k-cat", ""}}, {"open_food_kds", {"d-food"}}};
  return Json{{"menu", menu}, {"settings", {{"data", settings}}}};
}

// The lambda keeps its own copy of the data, so a temporary such as menuData() may be passed in.
// An unknown section or id answers null, which is how the ghost item and the nocat category reach
// the insert.
MenuNodeFn nodes(const Json& data) {
  return [data](const std::string& section, const std::string& id) -> Json {
    if (!data.contains(section) || !data[section].contains(id)) return nullptr;
    return data[section][id];
  };
}

// Tax rates are texts and reach the line unchanged, as "0.080". With online_sep true, an online
// delivery is expected to take 0.050 in place of 0.080.
Json ticket(bool group = false, bool insert = false) {
  return Json{{"ui_flags", {{"insert_item", insert}, {"group_items", group}}},
              {"tax_info", {{"tax", "0.080"}, {"online_sep", true}, {"online_tax", "0.050"}, {"liquor_tax", "0.100"}}},
              {"data", {{"details", Json::array()}}}};
}

TEST(InsertDetailFromMenu, LineFromTheMenuNodes) {
  // unitPrice is the text stored on the line and price the number beside it. They part for a sized
  // item: fries expects "3.00" for the first size but 3.5 for the item.
  struct Case {
    const char* name;
    std::string cat, item, service;
    std::string unitPrice;
    double price;
    std::string lineName, tax, subPriceId;
    Json kitchen, kds, modGroups;
  };
  const std::vector<Case> cases = {
      {"price for the service",
       "cat",
       "coke",
       "togo",
       "2.50",
       2.5,
       "Coke",
       "0.080",
       "",
       {"k-cat"},
       {"d-cat"},
       Json::array()},
      {"no service entry falls back to the unit price",
       "cat",
       "coke",
       "dinein",
       "2.00",
       2.0,
       "Coke",
       "0.080",
       "",
       {"k-cat"},
       {"d-cat"},
       Json::array()},
      {"three sizes: the first size named",
       "cat",
       "fries",
       "dinein",
       "3.00",
       3.5,
       "Fries (S)",
       "0.080",
       "S",
       {"k-cat", "k-food"},
       {"d-cat", "d-food"},
       Json::array()},
      {"one size gives its price, no sizes",
       "cat",
       "tea",
       "dinein",
       "1.75",
       1.75,
       "Tea",
       "0.080",
       "",
       {"k-cat"},
       {"d-cat"},
       Json::array()},
      {"liquor category tax and its modifier groups",
       "bar",
       "coke",
       "dinein",
       "2.00",
       2.0,
       "Coke",
       "0.100",
       "",
       Json::array(),
       Json::array(),
       {"g-cat"}},
      {"online delivery tax",
       "cat",
       "coke",
       "online_delivery",
       "2.00",
       2.0,
       "Coke",
       "0.050",
       "",
       {"k-cat"},
       {"d-cat"},
       Json::array()},
      {"self tax wins, item groups win",
       "bar",
       "wine",
       "online_delivery",
       "",
       0.0,
       "Wine",
       "5",
       "",
       Json::array(),
       Json::array(),
       {"g-wine"}},
      {"unknown item still inserts", "nocat", "ghost", "dinein", "", 0.0, "", "0.080", "", Json::array(), Json::array(),
       Json::array()},
  };
  const auto menu = nodes(menuData());
  for (const auto& c : cases) {
    // A new ticket per row, so index 0 below is the line just inserted.
    Json t = ticket();
    const std::string id = insertDetailFromMenuIntoTicket(c.cat, nullptr, c.item, menu, "o1", 1, c.service, t);
    ASSERT_EQ(t["data"]["details"].size(), 1u) << c.name;
    const Json& line = t["data"]["details"][0];
    EXPECT_EQ(line["id"], id) << c.name;
    EXPECT_EQ(line["unit_price"], c.unitPrice) << c.name;
    EXPECT_DOUBLE_EQ(line["price"].get<double>(), c.price) << c.name;
    EXPECT_EQ(line["name"], c.lineName) << c.name;
    EXPECT_EQ(line["tax"], c.tax) << c.name;
    EXPECT_EQ(line["sub_price_id"], c.subPriceId) << c.name;
    EXPECT_EQ(line["kitchen"], c.kitchen) << c.name;
    EXPECT_EQ(line["kds"], c.kds) << c.name;
    EXPECT_EQ(line["mod_groups"], c.modGroups) << c.name;
    // has_mods must agree with the list, so it is derived from the expected groups and not given
    // per row.
    EXPECT_EQ(line["has_mods"], !c.modGroups.empty()) << c.name;
    EXPECT_EQ(line["order_id"], "o1") << c.name;
    EXPECT_EQ(line["status"], "PENDING") << c.name;
  }
}

TEST(InsertDetailFromMenu, SizedLineKeepsItsBaseNames) {
  Json t = ticket();
  insertDetailFromMenuIntoTicket("cat", nullptr, "fries", nodes(menuData()), "o1", 1, "dinein", t);
  const Json& line = t["data"]["details"][0];
  // base_name stays free of the size, while the shown names carry it.
  EXPECT_EQ(line["base_name"], "Fries");
  EXPECT_EQ(line["lan2"], "薯条 (S)");
  // Fries has a uuid and no id, so menu_id is expected to be the uuid.
  EXPECT_EQ(line["menu_id"], "u-fries");
  EXPECT_EQ(line["has_sub_prices"], true);
  EXPECT_EQ(line["sub_prices"].size(), 3u);
  Json one = ticket();
  insertDetailFromMenuIntoTicket("cat", nullptr, "tea", nodes(menuData()), "o1", 1, "dinein", one);
  // One size is no choice: the flag stays false although the list still holds its one entry.
  EXPECT_EQ(one["data"]["details"][0]["has_sub_prices"], false);
  EXPECT_EQ(one["data"]["details"][0]["sub_prices"].size(), 1u);
}

TEST(InsertDetailFromMenu, GroupingMergesOnlyPlainPendingLinesInTheGroup) {
  const auto menu = nodes(menuData());
  Json t = ticket(true);
  const std::string first = insertDetailFromMenuIntoTicket("cat", nullptr, "coke", menu, "o1", 1, "dinein", t);
  Json event = Json::object();
  // The same item again returns the first line's id, and the count becomes 1 + 2 = 3, kept as
  // text.
  EXPECT_EQ(insertDetailFromMenuIntoTicket("cat", &event, "coke", menu, "o1", 2, "dinein", t), first);
  EXPECT_EQ(t["data"]["details"].size(), 1u);
  EXPECT_EQ(t["data"]["details"][0]["count"], "3");
  EXPECT_TRUE(event.empty());  // a merge asks for nothing

  // An item with modifier groups always gets its own line.
  insertDetailFromMenuIntoTicket("bar", nullptr, "wine", menu, "o1", 1, "dinein", t);
  // One merged coke line plus two wine lines make 3.
  insertDetailFromMenuIntoTicket("bar", nullptr, "wine", menu, "o1", 1, "dinein", t);
  EXPECT_EQ(t["data"]["details"].size(), 3u);

  // lines counts the entries of details with the separator included: coke, separator, coke gives
  // 3.
  struct Case {
    const char* name;
    const char* status;
    bool separatorBetween;
    std::size_t lines;
  };
  for (const Case& c : std::vector<Case>{{"sent line", "PLACED", false, 2},
                                         {"held line", "HOLD", false, 2},
                                         {"to-void line", "TO_VOID", false, 2},
                                         {"pending line", "PENDING", false, 1},
                                         {"pending line behind a separator", "PENDING", true, 3}}) {
    Json g = ticket(true);
    insertDetailFromMenuIntoTicket("cat", nullptr, "coke", menu, "o1", 1, "dinein", g);
    // The status is set by hand after the insert, because a new line starts as PENDING and would
    // merge.
    g["data"]["details"][0]["status"] = c.status;
    if (c.separatorBetween) {
      g["data"]["details"].push_back(Json{{"id", "sep"}, {"kind", "SEPARATOR"}});
      // With the separator last and selected, the next coke belongs to the group after it and must
      // not merge with the one before.
      g["selected"] = Json{{"detail_id", "sep"}, {"mod_id", nullptr}};
    }
    insertDetailFromMenuIntoTicket("cat", nullptr, "coke", menu, "o1", 1, "dinein", g);
    EXPECT_EQ(g["data"]["details"].size(), c.lines) << c.name;
  }
}

TEST(InsertDetailFromMenu, PromptsAndPosition) {
  const auto menu = nodes(menuData());
  Json t = ticket(false, true);
  Json event = Json::object();
  const std::string a = insertDetailFromMenuIntoTicket("cat", &event, "beer", menu, "o1", 1, "dinein", t);
  // Beer asks for a price and says nothing of a quantity, which arrives as null; without modifier
  // groups prompt_mod is false.
  EXPECT_EQ(event, (Json{{"prompt_price", true}, {"prompt_qty", nullptr}, {"prompt_mod", false}}));
  const std::string b = insertDetailFromMenuIntoTicket("cat", nullptr, "coke", menu, "o1", 1, "dinein", t);
  // The insert_item flag is on, so the tea goes straight after the selected beer and the coke
  // moves down: a, c, b.
  t["selected"] = Json{{"detail_id", a}, {"mod_id", nullptr}};
  const std::string c = insertDetailFromMenuIntoTicket("cat", nullptr, "tea", menu, "o1", 1, "dinein", t);
  std::vector<std::string> order;
  for (const auto& l : t["data"]["details"]) order.push_back(l["id"]);
  EXPECT_EQ(order, (std::vector<std::string>{a, c, b}));
  // A selection that names no line on the ticket falls back to the end of the list.
  t["selected"]["detail_id"] = "gone";
  const std::string d = insertDetailFromMenuIntoTicket("cat", nullptr, "tea", menu, "o1", 1, "dinein", t);
  EXPECT_EQ(t["data"]["details"].back()["id"], d);
}

// A line added while its category had no printer takes the category's printer at the
// next send; what was sent, notes and items gone from the menu keep what they had.
TEST(RefreshPendingRouting, PendingLinesTakeTheMenusKitchensNow) {
  // line is the starting state, kitchen and kds are the lists expected after the call, and changed
  // is the expected return value.
  struct Case {
    const char* name;
    Json line;
    Json kitchen, kds;
    bool changed;
  };
  const Json empty = Json::array();
  // Tea under bar has no printer on either node, so k-old is cleared and that counts as a change.
  // A lower-case "pending" is treated like PENDING.
  const Case cases[] = {
      {"pending line of a category since given a printer",
       {{"item_id", "coke"}, {"cat_id", "cat"}, {"status", "PENDING"}, {"kitchen", empty}, {"kds", empty}},
       {"k-cat"}, {"d-cat"}, true},
      {"a line without a status counts as pending",
       {{"item_id", "coke"}, {"cat_id", "cat"}, {"kitchen", empty}, {"kds", empty}}, {"k-cat"}, {"d-cat"}, true},
      {"already routed as the menu says",
       {{"item_id", "coke"}, {"cat_id", "cat"}, {"status", "PENDING"}, {"kitchen", {"k-cat"}}, {"kds", {"d-cat"}}},
       {"k-cat"}, {"d-cat"}, false},
      {"the menu took the printer away",
       {{"item_id", "tea"}, {"cat_id", "bar"}, {"status", "PENDING"}, {"kitchen", {"k-old"}}, {"kds", empty}},
       empty, empty, true},
      {"open food adds the menu settings' kitchens",
       {{"item_id", "fries"}, {"cat_id", "cat"}, {"status", "pending"}, {"kitchen", empty}, {"kds", empty}},
       {"k-cat", "k-food"}, {"d-cat", "d-food"}, true},
      {"sent line keeps what it was sent with",
       {{"item_id", "coke"}, {"cat_id", "cat"}, {"status", "PLACED"}, {"kitchen", empty}, {"kds", empty}},
       empty, empty, false},
      {"held line waits for its release",
       {{"item_id", "coke"}, {"cat_id", "cat"}, {"status", "HOLD"}, {"kitchen", empty}, {"kds", empty}},
       empty, empty, false},
      {"item gone from the menu",
       {{"item_id", "gone"}, {"cat_id", "cat"}, {"status", "PENDING"}, {"kitchen", {"k-x"}}, {"kds", empty}},
       {"k-x"}, empty, false},
      {"note line",
       {{"kind", "NOTE"}, {"item_id", "coke"}, {"cat_id", "cat"}, {"status", "PENDING"}, {"kitchen", empty}, {"kds", empty}},
       empty, empty, false},
  };
  const MenuNodeFn menu = nodes(menuData());
  for (const Case& c : cases) {
    Json t = ticket();
    // The line goes on the ticket directly, because the insert would set the routing itself and
    // leave nothing to refresh.
    t["data"]["details"].push_back(c.line);
    // The return value matters as much as the lists: a line already at k-cat and d-cat must report
    // false.
    EXPECT_EQ(refreshPendingRouting(t, menu), c.changed) << c.name;
    const Json& line = t["data"]["details"][0];
    EXPECT_EQ(line["kitchen"], c.kitchen) << c.name;
    EXPECT_EQ(line["kds"], c.kds) << c.name;
  }
}

}  // namespace
}  // namespace kestrio
