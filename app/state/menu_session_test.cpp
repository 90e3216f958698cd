#include "app/state/menu_session.h"

#include <gtest/gtest.h>

#include "app/state/settings_test_support.h"

namespace kestrio {
namespace {

class MenuSessionTest : public ::testing::Test {
 protected:
  void load(Json data) {
    menu_ = std::make_unique<MenuSession>(store_.box());
    ASSERT_TRUE(awaitTask(menu_->load(Json{{"data", std::move(data)}}, false)).ok());
  }
  TempStore store_;
  std::unique_ptr<MenuSession> menu_;
};

TEST_F(MenuSessionTest, ReorderCountsTheDropPositionBeforeRemoval) {
  struct Case {
    const char* name;
    int from;
    int to;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"first to end", 0, 4, {"b", "c", "d", "a"}},        {"last to front", 3, 0, {"d", "a", "b", "c"}},
      {"one down is a no-op", 1, 2, {"a", "b", "c", "d"}}, {"to outside", 0, 5, {"a", "b", "c", "d"}},
      {"from outside", 4, 0, {"a", "b", "c", "d"}},        {"negative from", -1, 0, {"a", "b", "c", "d"}},
  };
  for (const auto& c : cases) {
    load({{"menu", {{"g", {{"subs", {"a", "b", "c", "d"}}}}}}});
    menu_->reorderSubs(c.from, "menu", "g", c.to);
    EXPECT_EQ(menu_->subsOf("menu", "g"), c.expected) << c.name;
  }
}

TEST_F(MenuSessionTest, CreatedNodesAreDraftsUntilSaved) {
  load({{"menu", {{"POS", {{"subs", Json::array()}}}}}});
  const std::string group = menu_->createGroup("menu");
  const std::string cat = menu_->createCategory(group);
  const std::string item = menu_->createItem("menu", cat);
  EXPECT_EQ(item.rfind("itm-", 0), 0u);
  EXPECT_EQ(item.size(), 4u + 36u);
  EXPECT_EQ(menu_->groupIds("menu"), std::vector<std::string>{group});
  EXPECT_EQ(menu_->catIds(group), std::vector<std::string>{cat});
  EXPECT_EQ(menu_->getDraft("menu", item)["name"], "New Item");
  EXPECT_TRUE(menu_->node("menu", item).is_null());
  const std::string action = menu_->createAction("mg");
  EXPECT_EQ(menu_->actionsOf("mg"), std::vector<std::string>{action});
  EXPECT_EQ(menu_->getDraft("modifier", "mg"), (Json{{"actions", {action}}}));
  ASSERT_TRUE(awaitTask(menu_->save()).ok());
  EXPECT_EQ(menu_->node("menu", item)["kind"], "ITEM");
}

TEST_F(MenuSessionTest, DeleteAndPatch) {
  load({{"menu", {{"c", {{"subs", {"x", "y", "x"}}}}, {"x", {{"name", "X"}, {"price", "1.00"}}}}}});
  menu_->deleteFromSubs("menu", "c", "x");
  EXPECT_EQ(menu_->subsOf("menu", "c"), (std::vector<std::string>{"y", "x"}));
  menu_->deleteFromSubs("menu", "c", "zz");
  EXPECT_EQ(menu_->subsOf("menu", "c"), (std::vector<std::string>{"y", "x"}));
  menu_->patchNode("menu", "x", {{"price", nullptr}, {"lan2", "叉"}});
  EXPECT_EQ(menu_->getDraft("menu", "x"), (Json{{"name", "X"}, {"price", nullptr}, {"lan2", "叉"}}));
}

TEST_F(MenuSessionTest, LoadTurnsNonMapNodesIntoEmptyMaps) {
  load({{"menu", {{"a", 5}, {"b", "text"}, {"c", {{"name", "C"}}}}}, {"settings", {{"data", 1}}}});
  EXPECT_EQ(menu_->curr({"data", "menu"}),
            (Json{{"a", Json::object()}, {"b", Json::object()}, {"c", {{"name", "C"}}}}));
  EXPECT_EQ(menu_->curr({"data", "settings"}), (Json{{"data", 1}}));
}

TEST_F(MenuSessionTest, LocalizedName) {
  load({{"menu",
         {{"both", {{"name", "Tea"}, {"lan2", "茶"}}},
          {"blank", {{"name", "Rice"}, {"lan2", "  "}}},
          {"none", Json::object()}}}});
  struct Case {
    const char* id;
    const char* lang;
    const char* expected;
  };
  const Case cases[] = {{"both", "en", "Tea"},
                        {"both", "zh", "茶"},
                        {"blank", "zh", "Rice"},
                        {"none", "zh", "[unnamed]"},
                        {"gone", "en", "[missing:gone]"}};
  for (const auto& c : cases) EXPECT_EQ(menu_->localizedName("menu", c.id, c.lang), c.expected) << c.id << c.lang;
}

}  // namespace
}  // namespace kestrio
