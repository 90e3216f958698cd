// The item editor's rules the guest site applies too, over the case tables both sides
// read: limits, the groups a line offers, their hints, modifier prices and what OK asks.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/apps/kestrio_online/utils/guest_menu_rules.h"
#include "app/domain/orders/test/rule_cases.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/state/menu_session.h"

namespace kestrio::guest_menu {
namespace {

using kestrio::testing::caseName;
using kestrio::testing::ruleCases;
using kestrio::testing::ruleSection;

// Fixture that loads the modifiers of the shared case table into a real MenuSession, so the group
// rules run through the same session lookups as in the app. The temporary directory is declared
// before the box and the menu and so outlives both when the fixture is destroyed.
class GuestEditorRuleCases : public ::testing::Test {
 protected:
  void SetUp() override {
    table = ruleCases("editor_rules");
    box = LocalBox::openFile(dir.filePath("m.db"), "store_s1_public");
    menu = std::make_unique<MenuSession>(box);
    // The table's modifiers go under data.modifier, the path extractPopupGroups reads. A failed
    // load here is fatal, so the test body does not run against an empty menu.
    ASSERT_TRUE(awaitTask(menu->load(Json{{"data", {{"modifier", table["modifier"]}}}}, true)).ok());
  }
  std::vector<GuestModGroup> groups(const Json& ids, bool lan2 = false) const {
    return extractPopupGroups(menu.get(), ids.get<std::vector<std::string>>(), lan2);
  }
  Json table;
  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box;
  std::unique_ptr<MenuSession> menu;
};

TEST_F(GuestEditorRuleCases, Limits) {
  // A row is a pair: the raw limit value, then the whole number expected from it.
  for (const Json& c : ruleSection(table, "limits")) EXPECT_EQ(limitOf(c[0]), c[1].get<int>()) << c[0].dump();
}

TEST_F(GuestEditorRuleCases, GroupsOfALine) {
  for (const Json& c : ruleSection(table, "groups")) {
    const auto got = groups(c["ids"], c["lan2"].get<bool>());
    // Fatal on purpose: the loop below indexes the wanted groups by the position of the found
    // ones.
    ASSERT_EQ(got.size(), c["want"].size()) << caseName(c);
    for (std::size_t i = 0; i < got.size(); ++i) {
      const Json& w = c["want"][i];
      const GuestModGroup& g = got[i];
      EXPECT_EQ(g.id, w["id"].get<std::string>()) << caseName(c);
      EXPECT_EQ(g.name, w["name"].get<std::string>()) << caseName(c);
      EXPECT_EQ(g.min, w["min"].get<int>()) << caseName(c) << " " << g.id;
      EXPECT_EQ(g.max, w["max"].get<int>()) << caseName(c) << " " << g.id;
      EXPECT_EQ(g.chooseOne, w["chooseOne"].get<bool>()) << caseName(c) << " " << g.id;
      EXPECT_EQ(g.hide, w["hide"].get<bool>()) << caseName(c) << " " << g.id;
      // Members are compared as a list of [id, max] pairs, so their order counts as well as their
      // limits.
      Json items = Json::array();
      for (const GuestModItem& m : g.items) items.push_back(Json{m.id, m.max});
      EXPECT_EQ(items, w["items"]) << caseName(c) << " " << g.id;
      // Names are compared just for cases that list them.
      if (w.contains("itemNames")) {
        Json names = Json::array();
        for (const GuestModItem& m : g.items) names.push_back(m.name);
        EXPECT_EQ(names, w["itemNames"]) << caseName(c) << " " << g.id;
      }
    }
  }
}

TEST_F(GuestEditorRuleCases, HintsAndPrices) {
  for (const Json& c : ruleSection(table, "hints")) {
    const auto got = groups(Json::array({c[0]}));
    ASSERT_EQ(got.size(), 1u) << c[0];
    EXPECT_EQ(groupHint(got[0]), c[1].get<std::string>()) << c[0];
  }
  for (const Json& c : ruleSection(table, "prices")) {
    const auto label = modifierPriceLabel(table["modifier"][c[0].get<std::string>()]);
    // A missing label is turned into null, which is how the table writes "no price shown".
    EXPECT_EQ(label ? Json(*label) : Json(nullptr), c[1]) << c[0];
  }
}

TEST_F(GuestEditorRuleCases, WhatOkAsks) {
  for (const Json& c : ruleSection(table, "requirements")) {
    const auto message = checkGroupRequirements(groups(c["ids"]), c["selections"].get<std::map<std::string, int>>());
    // Null in the table means OK goes through; otherwise the wording must match exactly.
    EXPECT_EQ(message ? Json(*message) : Json(nullptr), c["want"]) << caseName(c);
  }
}

}  // namespace
}  // namespace kestrio::guest_menu
