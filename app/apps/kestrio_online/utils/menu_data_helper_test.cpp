/*
 * Checks MenuDataHelper against small menus and orders written as JSON. Menus pass through a real
 * MenuSession over a box file in a temporary directory, so the category and group look-ups run on
 * a loaded document; orders are handed over directly. Most checks are tables of cases whose text
 * names the failing row.
 */
#include "app/apps/kestrio_online/utils/menu_data_helper.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/state/menu_session.h"

namespace kestrio {
namespace {

// Each sub-price costs 3.00, which is where the "$3" label of the single-price item comes from.
Json menuHelperSubs(std::initializer_list<const char*> ids) {
  Json list = Json::array();
  for (const char* id : ids) list.push_back(Json{{"id", id}, {"price", "3.00"}});
  return list;
}

// Each test gets a fresh fixture, and the temporary directory with its box files goes when the
// fixture does.
class MenuDataHelperTest : public ::testing::Test {
 protected:
  // Returns a session that has finished loading, since awaitTask waits for the load before the
  // pointer is handed out.
  std::unique_ptr<MenuSession> menuOf(Json nodes) {
    // A box of its own: a stored document would win over the one given.
    auto box = LocalBox::openFile(dir.filePath(QStringLiteral("menu%1.db").arg(++boxes)), "store_s1_public");
    auto menu = std::make_unique<MenuSession>(box);
    const SettingSaveResult loaded = awaitTask(menu->load(Json{{"data", {{"menu", std::move(nodes)}}}}, true));
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot
    // stand in a function that returns one.
    EXPECT_TRUE(loaded.ok());
    return menu;
  }
  QTemporaryDir dir;
  // Raised for each menu, giving menu1.db, menu2.db and so on, because one test may load more than
  // one.
  int boxes = 0;
};

TEST_F(MenuDataHelperTest, CategoriesOfTheFirstGroup) {
  // A root without subs has no groups, which must give none and not an empty list of categories.
  EXPECT_FALSE(MenuDataHelper::loadMenuCategories(*menuOf({{"POS", {{"name", "root"}}}}))) << "no groups";

  // Two groups are listed and g1 comes first, so its id is the one returned and g2 needs no node.
  // The items a and b have no nodes either, yet count towards the 2 expected for c1.
  auto menu = menuOf({{"POS", {{"subs", {"g1", "g2"}}}},
                      {"g1", {{"subs", {"c1", "c2"}}}},
                      {"c1", {{"name", "Noodles"}, {"description", "  hot bowls \n"}, {"subs", {"a", "b"}}}},
                      {"c2", {{"subs", Json::array()}}}});
  const auto categories = MenuDataHelper::loadMenuCategories(*menu);
  ASSERT_TRUE(categories);
  EXPECT_EQ(categories->second, "g1");
  ASSERT_EQ(categories->first.size(), 2u);
  EXPECT_EQ(categories->first[0].description, "hot bowls");
  EXPECT_EQ(categories->first[0].itemCount, 2);
  EXPECT_EQ(categories->first[1].name, "c2") << "a category without a name is called by its id";
}

TEST_F(MenuDataHelperTest, ItemCardsForAService) {
  // The two popups differ only in their data list, which shows that `enable` alone does not stop
  // an item from being quick.
  const Json popupEmpty{{"popup", {{"enable", true}, {"data", Json::array()}}}};
  const Json popupUsed{{"popup", {{"enable", true}, {"data", {"m1"}}}}};
  // No root or group is given: the item cards are read straight from the category id.
  auto menu = menuOf({
      {"c1", {{"subs", {"one", "two", "plain", "popup-empty", "popup-used"}}}},
      {"one", {{"name", "Tea"}, {"prices", {{"unit_price", {{"price", "2.00"}, {"sub_prices", menuHelperSubs({"s"})}}}}}}},
      {"two",
       {{"name", "Soup"},
        {"prices", {{"by_service", true}, {"services", {{"dinein", {{"sub_prices", menuHelperSubs({"s", "l"})}}}}}}}}},
      {"plain", {{"prices", {{"unit_price", {{"price", "4.50"}}}}}, {"gallery", {"a.png", "b.png"}}, {"use_icon", true},
                 {"icon", "🍜"}}},
      {"popup-empty", {{"name", "Bun"}, {"modifier", popupEmpty}}},
      {"popup-used", {{"name", "Bao"}, {"modifier", popupUsed}}},
  });

  // One row is one item seen for one service, with the fields that depend on that service.
  struct Case {
    const char* service;
    const char* id;
    bool multi;
    std::size_t subs;
    bool quick;
    const char* label;
  };
  // "one" has a single sub-price: not multi, yet not quick, and its label comes from the sub-price
  // of 3.00 and not from the unit price of 2.00. "two" has no sub-prices for togo, so its label is
  // blank, but its dinein sizes still keep it from being quick.
  const std::vector<Case> cases = {
      {"dinein", "one", false, 1, false, "$3"},
      {"dinein", "two", true, 2, false, "Select price"},
      {"togo", "two", false, 0, false, ""},
      {"dinein", "plain", false, 0, true, "$4.50"},
      {"dinein", "popup-empty", false, 0, true, ""},
      {"dinein", "popup-used", false, 0, false, ""},
  };
  for (const Case& c : cases) {
    const std::vector<Json> cards = MenuDataHelper::loadItemsForCategory(*menu, "c1", c.service);
    ASSERT_EQ(cards.size(), 5u);
    const auto card = std::find_if(cards.begin(), cards.end(), [&](const Json& j) { return j["id"] == c.id; });
    // Must be fatal, as the checks below dereference the iterator.
    ASSERT_NE(card, cards.end());
    EXPECT_EQ((*card)["has_multi_price"], c.multi) << c.id << " for " << c.service;
    EXPECT_EQ((*card)["sub_prices"].size(), c.subs) << c.id << " for " << c.service;
    EXPECT_EQ((*card)["quick_eligible"], c.quick) << c.id << " for " << c.service;
    EXPECT_EQ((*card)["price_label"], c.label) << c.id << " for " << c.service;
    EXPECT_EQ((*card)["category"], "c1");
  }
  // The cards keep the order of the category's subs, so index 2 is "plain".
  const Json plain = MenuDataHelper::loadItemsForCategory(*menu, "c1", "dinein")[2];
  EXPECT_EQ(plain["name"], "plain") << "an item without a name shows its id";
  EXPECT_EQ(plain["image_url"], "a.png");
  EXPECT_EQ(plain["icon"], "🍜");
}

TEST_F(MenuDataHelperTest, CountsAndLineLookUps) {
  // The lines cover the ways a count can be given: text, zero, unreadable text, a fraction and
  // nothing at all. The last line has neither an id nor a category.
  const Json order{{"data",
                    {{"details",
                      {{{"id", "l1"}, {"item_id", "tea"}, {"cat_id", "c1"}, {"count", "3"}},
                       {{"id", "l2"}, {"item_id", "tea"}, {"cat_id", "c1"}, {"count", "0"}, {"has_mods", true}},
                       {{"id", "l3"}, {"item_id", "soup"}, {"cat_id", "c1"}, {"count", "lots"}, {"sub_price_id", "l"}},
                       {{"id", "l4"}, {"item_id", "soup"}, {"cat_id", "c2"}, {"count", 2.7}, {"sub_price_id", "s"}},
                       {{"item_id", "soup"}, {"sub_price_id", "l"}}}}}}};
  // Tea is 3 + 1, since "0" counts as 1; soup is 1 for "lots", 2 for 2.7 and 1 for the missing
  // count.
  EXPECT_EQ(MenuDataHelper::itemCountsForDraft(&order), (std::map<std::string, int>{{"tea", 4}, {"soup", 4}}));
  // c1 is 3 + 1 + 1. The last soup line has no category, so the two totals here come to 7 against
  // 8 for the items.
  EXPECT_EQ(MenuDataHelper::catCountsForDraft(&order), (std::map<std::string, int>{{"c1", 5}, {"c2", 2}}));
  EXPECT_EQ(MenuDataHelper::subPriceCountsForItem(&order, "soup"), (std::map<std::string, int>{{"l", 2}, {"s", 2}}));

  struct Case {
    const char* what;
    std::optional<std::string> found;
    std::optional<std::string> expected;
  };
  // l2 is the last tea line but has modifiers, so the plain search goes on to l1. For size l the
  // id-less last line matches first and ends the search, though l3 would match too.
  const std::vector<Case> cases = {
      {"last tea line", MenuDataHelper::findLastDetailIdForItem(&order, "tea"), "l2"},
      {"plain tea line", MenuDataHelper::findSimpleDetailIdForItem(&order, "tea"), "l1"},
      {"soup size s", MenuDataHelper::findDetailIdForSubPrice(&order, "soup", "s"), "l4"},
      {"soup size l: the last line has no id", MenuDataHelper::findDetailIdForSubPrice(&order, "soup", "l"),
       std::nullopt},
      {"no such item", MenuDataHelper::findLastDetailIdForItem(&order, "cake"), std::nullopt},
      {"no draft", MenuDataHelper::findSimpleDetailIdForItem(nullptr, "tea"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, c.expected) << c.what;
  // A guest without a draft passes null, which must count as an order without lines.
  EXPECT_TRUE(MenuDataHelper::itemCountsForDraft(nullptr).empty());
  EXPECT_TRUE(MenuDataHelper::subPriceCountsForItem(nullptr, "soup").empty());
}

// A sent line is the store's: no stepper counts it or takes it down.
TEST_F(MenuDataHelperTest, SentLinesAreNeitherCountedNorFound) {
  // Tea is on a sent line only, while soup has one sent line and one with `submitted` false, which
  // counts as unsent just as a missing flag does.
  const Json order{{"data",
                    {{"details",
                      {{{"id", "s1"}, {"item_id", "tea"}, {"cat_id", "c1"}, {"count", 1}, {"submitted", true}},
                       {{"id", "s2"}, {"item_id", "soup"}, {"cat_id", "c1"}, {"count", 1}, {"sub_price_id", "l"},
                        {"submitted", true}},
                       {{"id", "n1"}, {"item_id", "soup"}, {"cat_id", "c1"}, {"count", 2}, {"sub_price_id", "s"},
                        {"submitted", false}}}}}}};
  EXPECT_EQ(MenuDataHelper::itemCountsForDraft(&order), (std::map<std::string, int>{{"soup", 2}}));
  EXPECT_EQ(MenuDataHelper::catCountsForDraft(&order), (std::map<std::string, int>{{"c1", 2}}));
  EXPECT_EQ(MenuDataHelper::subPriceCountsForItem(&order, "soup"), (std::map<std::string, int>{{"s", 2}}));
  EXPECT_EQ(MenuDataHelper::findLastDetailIdForItem(&order, "tea"), std::nullopt);
  EXPECT_EQ(MenuDataHelper::findSimpleDetailIdForItem(&order, "tea"), std::nullopt);
  EXPECT_EQ(MenuDataHelper::findDetailIdForSubPrice(&order, "soup", "l"), std::nullopt);
  // The unsent soup line is still found, so the sent one is passed over without ending the search.
  EXPECT_EQ(MenuDataHelper::findLastDetailIdForItem(&order, "soup"), "n1");
}

}  // namespace
}  // namespace kestrio
