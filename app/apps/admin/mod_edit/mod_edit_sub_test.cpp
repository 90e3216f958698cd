/*
 * Runs the modifier editor over a small fixed tree and checks selection, tiles, reordering, adding
 * and the bar's buttons. Most tests call show(), which opens the data in the fixture's session and
 * hosts one page at 1280 by 800; tests that loop over cases build a new fixture per case, so that
 * no change carries over. Results are read on two sides, from the session's lists and from the
 * tiles in the grids, because an edit has to reach both.
 */
#include "app/apps/admin/mod_edit/mod_edit_sub.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "app/apps/admin/menu_edit/widgets/tiles.h"
#include "app/apps/admin/mod_edit/inspectors/category_inspector.h"
#include "app/apps/admin/mod_edit/inspectors/group_inspector.h"
#include "app/apps/admin/mod_edit/inspectors/item_inspector.h"
#include "app/apps/admin/mod_edit/test/mod_edit_fixture.h"
#include "app/shell/app_bar.h"
#include "app/state/menu_session.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Holds one fixture and one page per test. The static helpers read a grid's model rather than its
// pixels, so they report tile ids in display order.
class ModEditSubTest : public ::testing::Test {
 protected:
  // The data must be opened before the page is built, since the page's constructor ends by drawing
  // the session's tree. A test that needs another tree passes its own data instead of the default.
  ModEditSub& show(Json data = testing::modEditFixtureData()) {
    m.open(std::move(data));
    page = new ModEditSub(m.pageContext(), m.menu());
    m.f.host(page, QSize(1280, 800));
    return *page;
  }
  static std::vector<std::string> ids(TileGridView* grid) {
    std::vector<std::string> out;
    for (const TileLook& t : grid->tiles()->tiles()) out.push_back(t.id.toStdString());
    return out;
  }
  // Returns a list and not a single id, so a comparison with one id also fails when a second tile
  // is highlighted, and an empty result proves that none is.
  static std::vector<std::string> selected(TileGridView* grid) {
    std::vector<std::string> out;
    for (const TileLook& t : grid->tiles()->tiles())
      if (t.selected) out.push_back(t.id.toStdString());
    return out;
  }
  using Ids = std::vector<std::string>;

  testing::MenuEditFixture m;
  ModEditSub* page = nullptr;  // owned by the store frame
};

// Pins the defaults for unset keys: action and item are highlighted at once, yet the pane opens on
// the group. The last line covers a price stored as "0.50", which the tile shows as "$0.50".
TEST_F(ModEditSubTest, FirstOpeningHighlightsTheFirstGroupActionAndItemWithTheGroupInspector) {
  ModEditSub& p = show();
  EXPECT_EQ(p.selectedGroupKey(), "mg1");
  EXPECT_EQ(p.selectedActionKey(), std::optional<QString>("ma1"));
  EXPECT_EQ(p.selectedItemKey(), std::optional<QString>("mi1"));
  EXPECT_EQ(selected(p.groupRow()), Ids{"mg1"});
  EXPECT_EQ(selected(p.categoryGrid()), Ids{"ma1"});
  EXPECT_EQ(selected(p.itemGrid()), Ids{"mi1"});
  EXPECT_EQ(p.inspectorKind(), InspectorKind::group);
  ASSERT_NE(qobject_cast<mod_edit::GroupInspector*>(p.inspector()), nullptr);
  EXPECT_EQ(p.inspector()->nodeId(), "mg1");
  EXPECT_EQ(p.groupRow()->tiles()->tiles()[0].key, "group-mg1");
  EXPECT_EQ(p.categoryGrid()->tiles()->tiles()[1].key, "cat-ma2");
  EXPECT_EQ(p.itemGrid()->tiles()->tiles()[0].price, "$0.50");
}

// A group tap leaves both keys holding an empty string, not an unset optional, and
// applySelectionRules() fills only unset ones. That is why the expected values here are "" and not
// nullopt.
TEST_F(ModEditSubTest, TapsFollowTheSelectionTable) {
  ModEditSub& p = show();
  p.tapGroup("mg1");
  EXPECT_EQ(p.selectedActionKey(), std::optional<QString>(""));
  EXPECT_EQ(p.selectedItemKey(), std::optional<QString>(""));
  EXPECT_TRUE(selected(p.categoryGrid()).empty());
  // The patch that follows changes the group's name in the session, which makes the page redraw
  // without any tap; a rule that treated "" as unset would highlight mi1 at that point.
  EXPECT_TRUE(selected(p.itemGrid()).empty());
  // Later redraws leave the cleared keys cleared.
  m.menu().patchNode("modifier", "mg1", Json{{"name", "Milks"}});
  EXPECT_TRUE(selected(p.itemGrid()).empty());

  p.tapItem("mi3");
  EXPECT_EQ(p.inspectorKind(), InspectorKind::item);
  ASSERT_NE(qobject_cast<mod_edit::ItemInspector*>(p.inspector()), nullptr);
  EXPECT_EQ(p.inspector()->nodeId(), "mi3");

  // An action tap clears the item, which the redraw sets to the group's first again.
  p.tapAction("ma2");
  EXPECT_EQ(p.inspectorKind(), InspectorKind::category);
  ASSERT_NE(qobject_cast<mod_edit::CategoryInspector*>(p.inspector()), nullptr);
  EXPECT_EQ(p.inspector()->nodeId(), "ma2");
  EXPECT_EQ(selected(p.categoryGrid()), Ids{"ma2"});
  EXPECT_EQ(selected(p.itemGrid()), Ids{"mi1"});
}

TEST_F(ModEditSubTest, GroupsWithoutActionsOrItemsShowOneEmptyRowAndTheEmptyText) {
  ModEditSub& p = show();
  // Repeats the rounding and the 2 extra pixels of layoutCategoryArea(), so a change there has to
  // be made here too. A count of 0 still yields the height of one row.
  const int oneRow = static_cast<int>(std::ceil(ModEditSub::categoryBoxHeight(0, p.width()))) + 2;
  p.tapGroup("mg2");
  EXPECT_TRUE(p.categoryGrid()->tiles()->tiles().empty());
  EXPECT_EQ(p.categoryGrid()->height(), oneRow);
  EXPECT_TRUE(p.noItemsText()->isVisible());
  EXPECT_EQ(p.noItemsText()->text(), "No modifier items to display");
  EXPECT_FALSE(p.itemGrid()->isVisible());
  // mg3 has a single item and no actions, so the empty text must disappear again once a group with
  // items is selected.
  p.tapGroup("mg3");
  EXPECT_FALSE(p.noItemsText()->isVisible());
  EXPECT_EQ(ids(p.itemGrid()), Ids{"mi6"});
}

TEST_F(ModEditSubTest, ActionBoxHeightGrowsByRowsUpToTen) {
  // Writes the pane width out as 320, so a change of kPaneWidth fails this test until the number
  // is adapted. The result is 90.6.
  const double tile = (1280 - 320 - 24 - 30) / 4.0 / 2.5;
  struct Case {
    int count;
    int rows;
  };
  // The counts sit on both sides of each limit: 4 and 5 where a second row starts, 40 and 41 where
  // the cap of ten takes over. Five tiles come to 191.2, and 40 or more to 996.
  for (const Case c : {Case{0, 1}, Case{4, 1}, Case{5, 2}, Case{40, 10}, Case{41, 10}, Case{400, 10}}) {
    EXPECT_DOUBLE_EQ(ModEditSub::categoryBoxHeight(c.count, 1280), c.rows * tile + (c.rows - 1) * 10.0) << c.count;
  }
}

// Both numbers are tile positions before the drop. Item 0 dropped on 4 ends up last, 4 dropped on
// 0 ends up first, and a drop on itself keeps the order.
TEST_F(ModEditSubTest, DropsMoveTilesWhereTheyWereDropped) {
  struct Case {
    const char* row;  // "group", "action", "item"
    int from;
    int onto;
    Ids order;
  };
  const Case cases[] = {
      {"item", 0, 1, {"mi2", "mi1", "mi3", "mi4", "mi5"}},
      {"item", 0, 4, {"mi2", "mi3", "mi4", "mi5", "mi1"}},
      {"item", 4, 0, {"mi5", "mi1", "mi2", "mi3", "mi4"}},
      {"item", 2, 2, {"mi1", "mi2", "mi3", "mi4", "mi5"}},
      {"action", 0, 1, {"ma2", "ma1"}},
      {"action", 1, 0, {"ma2", "ma1"}},
      {"group", 0, 1, {"mg2", "mg1", "mg3"}},
      {"group", 2, 1, {"mg1", "mg3", "mg2"}},
  };
  // Each case starts again from the untouched tree, because a reorder changes the session's
  // working copy and the next expected order would no longer hold.
  for (const Case& c : cases) {
    testing::MenuEditFixture fresh;
    fresh.open(testing::modEditFixtureData());
    auto* p = new ModEditSub(fresh.pageContext(), fresh.menu());
    fresh.f.host(p, QSize(1280, 800));
    const std::string row = c.row;
    if (row == "item") p->_onReorderItem(c.from, c.onto);
    if (row == "action") p->_onReorderCategory(c.from, c.onto);
    if (row == "group") p->_onReorderGroup(c.from, c.onto);
    const Ids stored = row == "item"     ? fresh.menu().subsOf("modifier", "mg1")
                       : row == "action" ? fresh.menu().actionsOf("mg1")
                                         : fresh.menu().groupIds("modifier");
    EXPECT_EQ(stored, c.order) << c.row << " " << c.from << " onto " << c.onto;
    TileGridView* grid = row == "item" ? p->itemGrid() : row == "action" ? p->categoryGrid() : p->groupRow();
    // No refresh is called in between, so this also proves that the reorder alone brings the tiles
    // into the new order.
    EXPECT_EQ(ids(grid), c.order) << c.row;
  }
}

// Goes through real mouse events, so it covers the dropped signal and its connection, which the
// direct calls of the test above leave out.
TEST_F(ModEditSubTest, DraggingAGroupTileWithTheMouseMovesItOnePlace) {
  ModEditSub& p = show();
  TileGridView* row = p.groupRow();
  const QRect first = row->visualRect(row->tiles()->index(0));
  const QRect second = row->visualRect(row->tiles()->index(1));
  QTest::mousePress(row->viewport(), Qt::LeftButton, {}, first.center());
  // A first step of 20 pixels exceeds Qt's default start distance for drags, which is 10, before
  // the pointer moves on to the second tile.
  QTest::mouseMove(row->viewport(), first.center() + QPoint(20, 0));
  QTest::mouseMove(row->viewport(), second.center());
  QTest::mouseRelease(row->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(m.menu().groupIds("modifier"), (Ids{"mg2", "mg1", "mg3"}));
}

// New ids are not known in advance, so each one is taken from the end of its list, where a new
// node is expected. The counts are the tree's own plus one: 2 actions, 5 items and 3 groups.
TEST_F(ModEditSubTest, AddButtonsCreateAndSelect) {
  ModEditSub& p = show();
  p.addButton(InspectorKind::category)->click();
  const auto actions = m.menu().actionsOf("mg1");
  ASSERT_EQ(actions.size(), 3u);
  EXPECT_EQ(p.selectedActionKey(), std::optional<QString>(QString::fromStdString(actions.back())));
  EXPECT_EQ(p.inspectorKind(), InspectorKind::category);
  // Adding an action, unlike tapping one, leaves the selected item alone.
  EXPECT_EQ(p.selectedItemKey(), std::optional<QString>("mi1"));

  p.addButton(InspectorKind::item)->click();
  const auto items = m.menu().subsOf("modifier", "mg1");
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(p.selectedItemKey(), std::optional<QString>(QString::fromStdString(items.back())));
  EXPECT_EQ(p.inspectorKind(), InspectorKind::item);

  p.addButton(InspectorKind::group)->click();
  const auto groups = m.menu().groupIds("modifier");
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(p.selectedGroupKey(), QString::fromStdString(groups.back()));
  EXPECT_EQ(p.inspectorKind(), InspectorKind::group);
  // A group without actions gets the list with its first action.
  p.addButton(InspectorKind::category)->click();
  EXPECT_EQ(m.menu().actionsOf(groups.back()).size(), 1u);
}

// With an empty root list applySelectionRules() finds no group, so the key stays empty and both
// add methods return before they reach the session. Comparing the whole subtree would also reveal
// a node stored under an empty id.
TEST_F(ModEditSubTest, AddingWithoutAGroupDoesNothing) {
  Json data = testing::modEditFixtureData();
  data["modifier"] = Json{{"POS", Json{{"id", "POS"}, {"subs", Json::array()}}}};
  ModEditSub& p = show(data);
  const Json before = m.menu().curr({"data", "modifier"});
  p.addButton(InspectorKind::category)->click();
  p.addButton(InspectorKind::item)->click();
  EXPECT_EQ(m.menu().curr({"data", "modifier"}), before);
  EXPECT_EQ(p.inspector(), nullptr);
}

TEST_F(ModEditSubTest, TileColoursOfGroupsReadHexOrFallBack) {
  struct Case {
    Json bg;
    std::optional<QColor> expected;  // none: the theme's primary container
  };
  // Text that is no hex number takes the theme colour, while a missing key takes the tile's own
  // default #eeeeee. Eight digits carry alpha first; "abc" is read as the plain number 0x00000abc
  // and so has alpha 0; six digits after a # are opaque.
  const Case cases[] = {
      {"red", std::nullopt},
      {"80ff0000", QColor::fromRgba(0x80ff0000)},
      {"abc", QColor::fromRgba(0x00000abc)},
      {"#12ab34", QColor(0x12, 0xab, 0x34)},
      {nullptr, QColor(0xee, 0xee, 0xee)},
  };
  for (const Case& c : cases) {
    testing::MenuEditFixture fresh;
    Json data = testing::modEditFixtureData();
    // A null in the table stands for a node without the key, so the key is removed and not set to
    // null.
    if (c.bg.is_null())
      data["modifier"]["mg2"].erase("bg_color");
    else
      data["modifier"]["mg2"]["bg_color"] = c.bg;
    fresh.open(data);
    auto* p = new ModEditSub(fresh.pageContext(), fresh.menu());
    fresh.f.host(p, QSize(1280, 800));
    const QColor want = c.expected ? *c.expected : ui::paletteOf(p).primaryContainer;
    // Index 1 is mg2, the second group. Comparing rgba() includes the alpha, without which the
    // "abc" case could not be told from an opaque colour.
    EXPECT_EQ(p->groupRow()->tiles()->tiles()[1].background.rgba(), want.rgba()) << c.bg.dump();
  }
}

// Hiding prices flips showPrice on the tiles, and the tooltip changes to the opposite action with
// it.
TEST_F(ModEditSubTest, PricesButtonHidesPriceLinesAndSettingsOpensOverThePage) {
  ModEditSub& p = show();
  EXPECT_TRUE(p.itemGrid()->tiles()->tiles()[0].showPrice);
  EXPECT_EQ(p.priceButton()->toolTip(), "Hide Prices");
  p.priceButton()->click();
  EXPECT_FALSE(p.itemGrid()->tiles()->tiles()[0].showPrice);
  EXPECT_EQ(p.priceButton()->toolTip(), "Show Prices");
  p.settingsButton()->click();
  ASSERT_EQ(m.pushed.size(), 1);
  EXPECT_TRUE(m.pushed[0].endsWith("/admin/menu_settings"));
}

TEST_F(ModEditSubTest, BackPopsToTheCoveredPageElseGoesToTheDashboard) {
  struct Case {
    bool covered;
    QStringList locations;
  };
  for (const Case& c : {Case{true, {}}, Case{false, {"/s/s1/admin"}}}) {
    testing::MenuEditFixture fresh;
    fresh.open(testing::modEditFixtureData());
    AdminPageContext context = fresh.pageContext();
    int pops = 0;
    // Returns whether a page was there to go back to. True must leave the locations empty, false
    // must lead to the admin home; pop is asked exactly once in both cases.
    context.pop = [&pops, covered = c.covered] {
      ++pops;
      return covered;
    };
    auto* p = new ModEditSub(context, fresh.menu());
    fresh.f.host(p, QSize(1280, 800));
    emit p->appBar()->backRequested();
    EXPECT_EQ(pops, 1);
    EXPECT_EQ(fresh.f.locations, c.locations) << c.covered;
  }
}

// Numbers may be stored as text with blanks around them, so " 15 " reads as 15. Text that is no
// number, such as "big", gives no size at all, not 0.
TEST_F(ModEditSubTest, FontSizesComeFromTheModifierSettings) {
  Json data = testing::modEditFixtureData();
  data["settings"] = Json{{"data", Json{{"mod_group_font_size", 17}, {"mod_action_font_size", " 15 "},
                                        {"mod_item_font_size", "big"}, {"price_font_size", 9}}}};
  ModEditSub& p = show(data);
  EXPECT_EQ(p.groupRow()->tiles()->tiles()[0].fontSize, std::optional<double>(17));
  EXPECT_EQ(p.categoryGrid()->tiles()->tiles()[0].fontSize, std::optional<double>(15));
  EXPECT_EQ(p.itemGrid()->tiles()->tiles()[0].fontSize, std::nullopt);
  EXPECT_EQ(p.itemGrid()->tiles()->tiles()[0].priceFontSize, std::optional<double>(9));
}

}  // namespace
}  // namespace kestrio
