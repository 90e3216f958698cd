/*
 * Pins the panel rules at their edges: schedule windows, grid arithmetic, ticket counts, settings
 * precedence and the repair of a selection. Inputs are small JSON literals and fixed dates, so no
 * clock or stored menu is involved. The table-driven tests print a case name on failure, and the
 * selection test passes one call's result into the next, as successive changes in the panel would.
 */
#include "app/apps/orders/page/menu_panel_rules.h"

#include <gtest/gtest.h>

namespace kestrio::menu_panel {
namespace {

// 2026-05-04 is a Monday; 2026-05-10 a Sunday.
QDateTime at(int day, int h, int m) { return QDateTime(QDate(2026, 5, day), QTime(h, m)); }

Json scheduled(Json days) { return Json{{"use_schedule", true}, {"options", {{"schedule", std::move(days)}}}}; }

TEST(MenuPanelSchedule, WindowsAndDays) {
  const Json weekdays = scheduled(Json::parse(R"([{"id": 1, "start": "09:00", "end": "17:00"},
      {"id": 2}, {"id": 3}, {"id": 4}, {"id": 5}])"));
  // The start lies after the end. Morning and evening cases together show that such a window is
  // not read as running overnight.
  const Json inverted = scheduled(Json::parse(R"([{"id": 1, "start": "18:00", "end": "09:00"}])"));
  const Json sundayInt = scheduled(Json::parse(R"([{"id": 0, "start": "", "end": ""}])"));
  const Json sundayText = scheduled(Json::parse(R"([{"id": "0"}])"));
  // Sunday is reduced to 0 before the comparison, so an entry with id 7 leaves that day without a
  // match.
  const Json sundaySeven = scheduled(Json::parse(R"([{"id": 7}])"));
  // At 11:00 the second entry would admit the node, but the first has ended at 10:00; the expected
  // result proves that later entries are not consulted.
  const Json firstWins = scheduled(Json::parse(R"([{"id": 1, "start": "09:00", "end": "10:00"},
      {"id": 1, "start": "00:00", "end": "23:59"}])"));
  // "late" has no colon and cannot be read, so only the start at minute 750 limits the day: 12:29
  // is 749 and outside.
  const Json startOnly = scheduled(Json::parse(R"([{"id": 1, "start": "12:30", "end": "late"}])"));
  struct Case {
    const char* name;
    // The cases hold references, so the JSON values above must be named locals that outlive the
    // array.
    const Json& node;
    QDateTime now;
    bool outside;
  } cases[] = {
      {"before the window", weekdays, at(4, 8, 59), true},
      {"window opens", weekdays, at(4, 9, 0), false},
      {"last minute inside", weekdays, at(4, 16, 59), false},
      {"window end is outside", weekdays, at(4, 17, 0), true},
      {"weekday without times all day", weekdays, at(5, 3, 0), false},
      {"Saturday has no entry", weekdays, at(9, 12, 0), true},
      {"Sunday has no entry", weekdays, at(10, 12, 0), true},
      {"start after end blocks the morning", inverted, at(4, 8, 0), true},
      {"start after end blocks the evening", inverted, at(4, 20, 0), true},
      {"Sunday id 0", sundayInt, at(10, 12, 0), false},
      {"Sunday id \"0\"", sundayText, at(10, 12, 0), false},
      {"Sunday id 7 never applies", sundaySeven, at(10, 12, 0), true},
      {"the first entry of the day holds", firstWins, at(4, 11, 0), true},
      {"unreadable end ignored", startOnly, at(4, 12, 29), true},
      {"unreadable end ignored, after start", startOnly, at(4, 23, 0), false},
  };
  for (const Case& c : cases) EXPECT_EQ(_isOutOfSchedule(c.node, c.now), c.outside) << c.name;
  Json off = weekdays;
  // The flag is now text, not a boolean, so the schedule is ignored and the Saturday without an
  // entry becomes available.
  off["use_schedule"] = "true";
  EXPECT_FALSE(_isOutOfSchedule(off, at(9, 12, 0)));
}

// The column cases cover both ends of the 1 to 12 clamp and show that an explicit 20 passes it,
// while 0 falls back to the width.
TEST(MenuPanelGeometry, ColumnsHeightsAndFonts) {
  struct Case {
    const char* name;
    std::optional<int> setting;
    double min, width;
    int cols;
  } cases[] = {
      {"items fill", std::nullopt, kItemMinWidth, 1000, 5},     // (1006)/186
      {"narrow gives one", std::nullopt, kItemMinWidth, 100, 1},
      {"wide caps at twelve", std::nullopt, kItemMinWidth, 4000, 12},
      {"setting 0 is automatic", 0, kItemMinWidth, 4000, 12},
      {"setting 20 has no cap", 20, kItemMinWidth, 400, 20},
      {"groups", std::nullopt, kGroupMinWidth, 660, 4},          // (666)/166
      {"categories", std::nullopt, kCategoryMinWidth, 440, 3},   // (446)/146
  };
  for (const Case& c : cases) EXPECT_EQ(_effectiveCols(c.setting, c.min, c.width), c.cols) << c.name;

  // The values sit on either side of a limit: 699 still uses the smallest set, while 700 and 800
  // each already belong to the next one.
  EXPECT_EQ(tileHeights(699).item, 65);
  EXPECT_EQ(tileHeights(700).group, 56);
  EXPECT_EQ(tileHeights(800).category, 60);
  EXPECT_EQ(itemTileHeight(3, 150, 65), 46);
  // Three rows in 600 would allow 196 each, so the given height of 80 caps the result.
  EXPECT_EQ(itemTileHeight(3, 600, 80), 80);
  EXPECT_EQ(itemTileHeight(std::nullopt, 150, 65), 65);
  // After the deduction of 12 these heights are 48, 55 and 85; the last two land exactly on a
  // threshold and take the larger sizes.
  EXPECT_EQ(defaultFontSizes(60).label, 13);
  EXPECT_EQ(defaultFontSizes(67).label, 14);
  EXPECT_EQ(defaultFontSizes(97).price, 14);
}

// Mixes count types, void spellings and id types in one ticket, so the sums also show that the
// lines do not disturb each other.
TEST(MenuPanelCounts, LinesAddByTheirCounts) {
  const Json ticket = Json::parse(R"({"data": {"details": [
      {"item_id": "i1", "cat_id": "c1", "count": 0},
      {"item_id": "i1", "cat_id": "c1", "count": -2},
      {"item_id": "i2", "cat_id": "c1", "count": "3"},
      {"item_id": "i3", "cat_id": "c2"},
      {"item_id": "i3", "cat_id": "c2", "count": 2.9},
      {"item_id": "i4", "cat_id": "c2", "status": "void"},
      {"item_id": "i4", "cat_id": "c2", "status": "TO_VOID"},
      {"item_id": "i5", "cat_id": "c2", "status": "To_Void"},
      {"item_id": "i6", "cat_id": "c3", "status": "VOIDED"},
      {"item_id": 7, "cat_id": "c3", "status": 1},
      {"item_id": "", "cat_id": "", "count": 5}]}})");
  // i1 gets 1 from the count of 0 and 1 from -2; i3 gets 1 for its missing count plus 2 from 2.9.
  // i4 and i5 are voided, but "VOIDED" on i6 and the numeric status on item 7 are not void marks.
  EXPECT_EQ(_itemCounts(&ticket), (Counts{{"7", 1}, {"i1", 2}, {"i2", 3}, {"i3", 3}, {"i6", 1}}));
  // c1 is 1 + 1 + 3, c2 is 1 + 2 without its three voided lines, and c3 is one each from i6 and
  // item 7. The line with empty ids adds its 5 nowhere.
  EXPECT_EQ(_catCounts(&ticket), (Counts{{"c1", 5}, {"c2", 3}, {"c3", 2}}));
  const LineCounts both = _lineCounts(&ticket);
  EXPECT_EQ(both.items, _itemCounts(&ticket));
  EXPECT_EQ(both.cats, _catCounts(&ticket));
  EXPECT_TRUE(_itemCounts(nullptr).empty());
  EXPECT_TRUE(_lineCounts(nullptr).items.empty());
}

TEST(MenuPanelSettings, EffectiveMapAndReadings) {
  // item_col appears twice to test precedence, and the three column settings use the three
  // different wrapper keys.
  const Json data = Json::parse(R"({"item_col": 3, "menu": {},
      "settings": {"data": {"item_col": {"value": "5"}, "show_num_on_menu": "false",
                            "settings": {"cat_col": {"val": 2}, "group_col": {"data": 4}}}}})");
  const Json s = _menuSettings(data);
  // The inner "5" replaces the outer 3 and is converted from text on reading.
  EXPECT_EQ(_readIntSetting(s, "item_col"), 5);
  // cat_col lies in a settings object nested inside the settings data, so finding it here proves
  // the recursive flattening.
  EXPECT_EQ(_readIntSetting(s, "cat_col"), 2);
  EXPECT_EQ(_readIntSetting(s, "group_col"), 4);
  EXPECT_TRUE(showNumOnMenu(s));  // the text "false" does not hide the counts
  EXPECT_FALSE(showNumOnMenu(Json{{"show_num_on_menu", false}}));
  // The same kind of fraction is refused as text but truncated as a number in the next check.
  EXPECT_EQ(_readIntSetting(Json{{"x", "3.5"}}, "x"), std::nullopt);
  EXPECT_EQ(_readIntSetting(Json{{"x", 3.9}}, "x"), 3);
  EXPECT_EQ(_readRealSetting(Json{{"x", " 12.5 "}}, "x"), 12.5);
  EXPECT_EQ(_readRealSetting(Json{{"x", "big"}}, "x"), std::nullopt);
  // Without a settings map the document's own keys hold.
  EXPECT_EQ(_readIntSetting(_menuSettings(Json{{"item_col", 7}}), "item_col"), 7);
}

// Groups g1 (c1 dine-in excluded, c2) and g2 (dine-in excluded), items under c1 and c2.
struct Fixture {
  // i2 is excluded although its category is not, so the item filter is tested apart from the
  // category filter.
  Json nodes = Json::parse(R"({
      "g1": {"subs": ["c1", "c2"]}, "g2": {"subs": ["c3"], "exclude_dinein": true},
      "c1": {"subs": ["i1"], "exclude_dinein": true}, "c2": {"subs": ["i2", "i3"]}, "c3": {"subs": ["i4"]},
      "i1": {}, "i2": {"exclude_dinein": true}, "i3": {}, "i4": {}})");
  // The lambdas read the nodes through this, so the Fixture must outlive the tree made from it.
  MenuTree tree() const {
    // g2 is stored before g1, so a choice of the first group must follow the stored order and not
    // the order of the ids.
    return MenuTree{[] { return std::vector<std::string>{"g2", "g1"}; },
                    [this](const std::string& id) {
                      std::vector<std::string> out;
                      // An unknown id yields an empty list; the check is needed because operator[]
                      // on const JSON requires the key to exist.
                      if (nodes.contains(id))
                        for (const Json& c : nodes[id].value("subs", Json::array())) out.push_back(c.get<std::string>());
                      return out;
                    },
                    [this](const std::string& id) { return nodes.contains(id) ? nodes[id] : Json::object(); }};
  }
};

TEST(MenuPanelKinds, ExcludedSelectionsMoveToTheFirstVisible) {
  Fixture f;
  const MenuTree menu = f.tree();
  // First shown as pickup: the first stored group and its first category.
  Visible pickup = resolveVisible(menu, "pickup", {});
  EXPECT_EQ(pickup.groups, (std::vector<std::string>{"g2", "g1"}));
  EXPECT_EQ(pickup.selection.group, "g2");
  EXPECT_EQ(pickup.selection.category, "c3");
  // The kind changes to dine-in: g2 is hidden and no longer offers its items.
  Visible dinein = resolveVisible(menu, "dinein", pickup.selection);
  EXPECT_EQ(dinein.groups, (std::vector<std::string>{"g1"}));
  EXPECT_EQ(dinein.selection.group, "g1");
  EXPECT_EQ(dinein.selection.category, "c2");
  // Within c2 the excluded i2 drops out and i3 remains; c1 was skipped as a whole, which is why i1
  // is absent.
  EXPECT_EQ(dinein.items, (std::vector<std::string>{"i3"}));
  // A group tap selects its first stored category, which dine-in hides.
  Selection tapped = tapGroup(menu, "g1");
  EXPECT_EQ(tapped.category, "c1");
  Visible afterTap = resolveVisible(menu, "dinein", tapped);
  EXPECT_EQ(afterTap.selection.category, "c2");
  EXPECT_EQ(afterTap.categories, (std::vector<std::string>{"c2"}));
  // Delivery hides nothing.
  Visible delivery = resolveVisible(menu, "delivery", tapped);
  // The tapped c1 survives here, which shows that the earlier move to c2 came from the dine-in
  // filter and not from the tap.
  EXPECT_EQ(delivery.selection.category, "c1");
  EXPECT_EQ(delivery.items, (std::vector<std::string>{"i1"}));
  EXPECT_EQ(_getOrderKind(nullptr), "");
  // Without a top-level "kind" the service type is used, and its mixed case checks the lowering
  // too.
  const Json serviceOnly = Json::parse(R"({"data": {"order": {"service_type": "DineIn"}}})");
  EXPECT_EQ(_getOrderKind(&serviceOnly), "dinein");
}

}  // namespace
}  // namespace kestrio::menu_panel
