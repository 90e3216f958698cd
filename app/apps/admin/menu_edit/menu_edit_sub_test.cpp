#include "app/apps/admin/menu_edit/menu_edit_sub.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "app/apps/admin/menu_edit/inspectors/category_inspector.h"
#include "app/apps/admin/menu_edit/inspectors/group_inspector.h"
#include "app/apps/admin/menu_edit/inspectors/item_inspector.h"
#include "app/apps/admin/menu_edit/test/menu_edit_fixture.h"
#include "app/apps/admin/menu_edit/widgets/tiles.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/menu_session.h"
#include "app/shell/store_shell.h"
#include "app/widgets/clipped_widgets.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

class MenuEditSubTest : public ::testing::Test {
 protected:
  MenuEditSub& show(Json data = testing::menuEditFixtureData()) {
    m.open(std::move(data));
    page = new MenuEditSub(m.pageContext(), m.menu());
    m.f.host(page, QSize(1280, 800));
    return *page;
  }
  std::vector<std::string> subs(const std::string& id) { return m.menu().subsOf("menu", id); }
  const TileLook& tile(TileGridView* grid, const QString& id) {
    for (const TileLook& t : grid->tiles()->tiles())
      if (t.id == id) return t;
    throw std::runtime_error("no tile " + id.toStdString());
  }

  testing::MenuEditFixture m;
  MenuEditSub* page = nullptr;  // owned by the store frame
};

TEST_F(MenuEditSubTest, OpensOnTheFirstGroupAndItsFirstCategoryWithTheGroupInspector) {
  MenuEditSub& p = show();
  EXPECT_EQ(p.selectedGroupKey(), "g1");
  EXPECT_EQ(p.selectedCategoryKey(), std::optional<QString>("c1"));
  EXPECT_FALSE(p.selectedItemKey().has_value());
  EXPECT_EQ(p.inspectorKind(), InspectorKind::group);
  ASSERT_NE(qobject_cast<menu_edit::GroupInspector*>(p.inspector()), nullptr);
  EXPECT_EQ(p.inspector()->nodeId(), "g1");
  EXPECT_EQ(p.title(), "Drinks › Coffee");
  EXPECT_EQ(p.inspector()->width(), 320);
  // Tiles keep their identity by kind and id.
  EXPECT_EQ(p.groupRow()->tiles()->tiles()[0].key, "group-g1");
  EXPECT_EQ(p.categoryGrid()->tiles()->tiles()[1].key, "cat-c2");
  EXPECT_EQ(p.itemGrid()->tiles()->tiles()[3].key, "item-i4");
  EXPECT_TRUE(tile(p.groupRow(), "g1").selected);
  EXPECT_TRUE(tile(p.categoryGrid(), "c1").selected);
}

TEST_F(MenuEditSubTest, TapsChooseTheSelectionAndTheInspector) {
  MenuEditSub& p = show();
  p.tapItem("i2");
  EXPECT_EQ(p.inspectorKind(), InspectorKind::item);
  ASSERT_NE(qobject_cast<menu_edit::ItemInspector*>(p.inspector()), nullptr);
  EXPECT_EQ(p.inspector()->nodeId(), "i2");
  p.tapCategory("c2");
  EXPECT_EQ(p.inspectorKind(), InspectorKind::category);
  EXPECT_FALSE(p.selectedItemKey().has_value());
  ASSERT_NE(qobject_cast<menu_edit::CategoryInspector*>(p.inspector()), nullptr);
  EXPECT_EQ(p.title(), "Drinks › Tea");

  p.tapGroup("g2");
  EXPECT_EQ(p.selectedCategoryKey(), std::optional<QString>(""));
  EXPECT_EQ(p.selectedItemKey(), std::optional<QString>(""));
  EXPECT_EQ(p.title(), "Food");
  EXPECT_TRUE(p.noCategoryText()->isVisible());
  EXPECT_FALSE(p.itemGrid()->isVisible());
  // A cleared category stays cleared on later redraws, though the group has one.
  m.menu().patchNode("menu", "g2", Json{{"name", "Mains"}});
  EXPECT_EQ(p.selectedCategoryKey(), std::optional<QString>(""));
  EXPECT_EQ(p.title(), "Mains");

  const Json before = m.menu().curr({"data", "menu"});
  p.addButton(InspectorKind::item)->click();
  EXPECT_EQ(m.menu().curr({"data", "menu"}), before);
  EXPECT_EQ(p.inspectorKind(), InspectorKind::group);
}

TEST_F(MenuEditSubTest, AMenuWithoutGroupsShowsNoTitleAndAddsNoCategory) {
  Json data = testing::menuEditFixtureData();
  data["menu"]["POS"]["subs"] = Json::array();
  MenuEditSub& p = show(data);
  EXPECT_EQ(p.title(), "");
  EXPECT_EQ(p.inspector(), nullptr);
  EXPECT_TRUE(p.findChild<QLabel*>("noGroupText")->isVisible());
  const Json before = m.menu().curr({"data", "menu"});
  p.addCategory();
  p.addItem();
  EXPECT_EQ(m.menu().curr({"data", "menu"}), before);

  p.addButton(InspectorKind::group)->click();
  ASSERT_EQ(m.menu().groupIds("menu").size(), 1u);
  const QString made = QString::fromStdString(m.menu().groupIds("menu")[0]);
  EXPECT_TRUE(made.startsWith("grp-"));
  EXPECT_EQ(p.selectedGroupKey(), made);
  EXPECT_EQ(p.title(), "New Group");
  ASSERT_NE(qobject_cast<menu_edit::GroupInspector*>(p.inspector()), nullptr);
  EXPECT_EQ(m.f.sync->getStatus("menu"), SyncStatus::dirty);
}

TEST_F(MenuEditSubTest, AddButtonsCreateUnderTheSelectionAndSelectTheNewNode) {
  MenuEditSub& p = show();
  p.addButton(InspectorKind::category)->click();
  ASSERT_EQ(subs("g1").size(), 3u);
  EXPECT_EQ(p.selectedCategoryKey(), std::optional<QString>(QString::fromStdString(subs("g1")[2])));
  EXPECT_EQ(p.inspectorKind(), InspectorKind::category);
  p.addButton(InspectorKind::item)->click();
  const auto items = subs(p.selectedCategoryKey()->toStdString());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(p.selectedItemKey(), std::optional<QString>(QString::fromStdString(items[0])));
  EXPECT_EQ(p.inspectorKind(), InspectorKind::item);
  EXPECT_EQ(m.f.sync->getStatus("menu"), SyncStatus::dirty);
  // Nothing is saved by creating.
  EXPECT_EQ(m.menu().orig({"data", "menu", "g1", "subs"}).size(), 2u);
}

TEST_F(MenuEditSubTest, DroppingAnItemOnAnotherTakesItsPlace) {
  struct Case {
    int from, onto;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {0, 1, {"i2", "i1", "i3", "i4"}},
      {0, 3, {"i2", "i3", "i4", "i1"}},
      {0, 0, {"i1", "i2", "i3", "i4"}},
      {3, 1, {"i1", "i4", "i2", "i3"}},
      {2, 0, {"i3", "i1", "i2", "i4"}},
  };
  for (const Case& c : cases) {
    testing::MenuEditFixture fresh;
    fresh.open();
    auto* p = new MenuEditSub(fresh.pageContext(), fresh.menu());
    fresh.f.host(p, QSize(1280, 800));
    int notified = 0;
    QObject::connect(&fresh.menu(), &SettingSession::changed, p, [&notified] { ++notified; });
    p->dropItem(c.from, c.onto);
    EXPECT_EQ(fresh.menu().subsOf("menu", "c1"), c.order) << c.from << " onto " << c.onto;
    std::vector<std::string> shown;
    for (const TileLook& t : p->itemGrid()->tiles()->tiles()) shown.push_back(t.id.toStdString());
    EXPECT_EQ(shown, c.order);
    EXPECT_EQ(notified > 0, c.from != c.onto);
  }
}

TEST_F(MenuEditSubTest, DraggingATileWithTheMouseReordersAndATapSelects) {
  MenuEditSub& p = show();
  TileGridView* grid = p.itemGrid();
  const QRect first = grid->visualRect(grid->tiles()->index(0));
  const QRect second = grid->visualRect(grid->tiles()->index(1));
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, first.center());
  QTest::mouseMove(grid->viewport(), first.center() + QPoint(30, 0));
  QTest::mouseMove(grid->viewport(), second.center());
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(subs("c1"), (std::vector<std::string>{"i2", "i1", "i3", "i4"}));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->tiles()->index(2)).center());
  EXPECT_EQ(p.selectedItemKey(), std::optional<QString>("i3"));
}

TEST_F(MenuEditSubTest, CategoryBoxFitsItsRowsAndStaysWithinAThirdOfTheWindow) {
  const double tile = (1280 - 320 - 24 - 18) / 4.0 / 2.5;
  struct Case {
    int count;
    int rows;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{4, 1}, Case{5, 2}, Case{9, 3}}) {
    EXPECT_DOUBLE_EQ(MenuEditSub::categoryBoxHeight(c.count, 1280), c.rows * tile + (c.rows - 1) * 6.0) << c.count;
  }
  Json data = testing::menuEditFixtureData();
  for (int i = 0; i < 40; ++i) {
    const std::string id = "cx" + std::to_string(i);
    data["menu"][id] = Json{{"id", id}, {"kind", "CATEGORY"}, {"name", id}};
    data["menu"]["g1"]["subs"].push_back(id);
  }
  MenuEditSub& p = show(data);
  EXPECT_LE(p.categoryGrid()->height(), static_cast<int>(0.3 * p.height()));
}

TEST_F(MenuEditSubTest, TileColoursReadLenientlyAndFallBackToTheTheme) {
  struct Case {
    Json bg;
    std::optional<QColor> expected;  // none: the theme's colour for category tiles
  };
  const Case cases[] = {
      {"12ab34", QColor(0x12, 0xab, 0x34)},
      {"#FF8800", QColor(0xff, 0x88, 0x00)},
      {"80FF8800", QColor::fromRgba(0x80ff8800)},
      {"#ABC", QColor::fromRgba(0x00000abc)},
      {"zz", std::nullopt},
      {"", std::nullopt},
      {42, std::nullopt},
      {nullptr, QColor(0xee, 0xee, 0xee)},
  };
  Json data = testing::menuEditFixtureData();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string id = "cc" + std::to_string(i);
    data["menu"][id] = Json{{"id", id}, {"kind", "CATEGORY"}, {"name", id}};
    if (!cases[i].bg.is_null()) data["menu"][id]["bg_color"] = cases[i].bg;
    data["menu"]["g1"]["subs"].push_back(id);
  }
  MenuEditSub& p = show(data);
  const QColor theme = ui::paletteOf(&p).secondaryContainer;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TileLook& t = tile(p.categoryGrid(), QString::fromStdString("cc" + std::to_string(i)));
    EXPECT_EQ(t.background.rgba(), cases[i].expected.value_or(theme).rgba()) << cases[i].bg.dump();
  }
}

TEST_F(MenuEditSubTest, ItemTilesShowTheirPriceUntilPricesAreHidden) {
  struct Case {
    Json price;  // null: no price
    const char* shown;
  };
  const Case cases[] = {{7, "$7.00"}, {"12.5", "$12.50"}, {"$3", "$3.00"}, {"n/a", "$n/a"}, {nullptr, ""}};
  Json data = testing::menuEditFixtureData();
  data["menu"]["c1"]["subs"] = Json::array();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string id = "ip" + std::to_string(i);
    data["menu"][id] = Json{{"id", id}, {"kind", "ITEM"}, {"name", id}};
    if (!cases[i].price.is_null()) data["menu"][id]["prices"] = Json{{"unit_price", {{"price", cases[i].price}}}};
    data["menu"]["c1"]["subs"].push_back(id);
  }
  MenuEditSub& p = show(data);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const TileLook& t = tile(p.itemGrid(), QString::fromStdString("ip" + std::to_string(i)));
    EXPECT_EQ(t.price, cases[i].shown) << cases[i].price.dump();
    EXPECT_TRUE(t.showPrice);
  }
  EXPECT_EQ(p.priceButton()->toolTip(), "Hide Prices");
  p.priceButton()->click();
  EXPECT_EQ(p.priceButton()->toolTip(), "Show Prices");
  for (const TileLook& t : p.itemGrid()->tiles()->tiles()) EXPECT_FALSE(t.showPrice);
}

TEST_F(MenuEditSubTest, FontSizesFromTheDisplaySettingsApplyWhenTheyReadAsNumbers) {
  struct Case {
    Json value;
    std::optional<double> size;
  };
  const Case cases[] = {{"18", 18.0}, {" 12.5 ", 12.5}, {20, 20.0}, {"abc", std::nullopt}, {"", std::nullopt},
                        {true, std::nullopt}};
  for (const Case& c : cases) {
    Json settings{{"group_font_size", c.value}, {"item_font_size", c.value}};
    EXPECT_EQ(MenuEditSub::_readDoubleSetting(settings, "group_font_size"), c.size) << c.value.dump();
  }
  Json data = testing::menuEditFixtureData();
  data["settings"] = Json{{"data", {{"group_font_size", "18"}, {"category_font_size", "abc"}, {"price_font_size", 11}}}};
  MenuEditSub& p = show(data);
  EXPECT_EQ(tile(p.groupRow(), "g1").fontSize, std::optional<double>(18));
  EXPECT_EQ(tile(p.categoryGrid(), "c1").fontSize, std::nullopt);
  EXPECT_EQ(tile(p.itemGrid(), "i1").priceFontSize, std::optional<double>(11));
  // Settings directly under data.settings count when data.settings.data is no map.
  EXPECT_EQ(MenuEditSub::_menuSettings(Json{{"data", {{"settings", {{"x", 1}}}}}}), (Json{{"x", 1}}));
  EXPECT_EQ(MenuEditSub::_menuSettings(Json{{"data", {{"settings", 3}}}}), Json::object());
  EXPECT_EQ(ItemTile::defaultSizes(54.9), (std::pair<double, double>{13, 9}));
  EXPECT_EQ(ItemTile::defaultSizes(55), (std::pair<double, double>{14, 10}));
  EXPECT_EQ(ItemTile::defaultSizes(70), (std::pair<double, double>{15, 13}));
  EXPECT_EQ(ItemTile::defaultSizes(85), (std::pair<double, double>{16, 14}));
}

TEST_F(MenuEditSubTest, NamesFollowTheStoreLanguage) {
  Json data = testing::menuEditFixtureData();
  data["menu"]["g1"]["lan2"] = "飲み物";
  data["menu"]["g2"].erase("name");
  data["menu"]["c1"]["lan2"] = "  ";
  MenuEditSub& p = show(data);
  EXPECT_EQ(tile(p.groupRow(), "g1").name, "Drinks");
  EXPECT_EQ(tile(p.groupRow(), "g2").name, "[unnamed]");
  ASSERT_TRUE(awaitTask(m.f.context->setLocale("ja")).ok());
  settleAdminPage();
  EXPECT_EQ(tile(p.groupRow(), "g1").name, "飲み物");
  EXPECT_EQ(tile(p.categoryGrid(), "c1").name, "Coffee");
  EXPECT_EQ(p.title(), "飲み物 › Coffee");
}

TEST_F(MenuEditSubTest, SettingsAndModifierOpenOverTheEditorAndBackLeadsHome) {
  MenuEditSub& p = show();
  p.settingsButton()->click();
  p.modifierButton()->click();
  EXPECT_EQ(m.pushed, (QStringList{"/s/s1/admin/menu_settings", "/s/s1/admin/mod"}));
  EXPECT_TRUE(m.f.locations.isEmpty());
}

TEST_F(MenuEditSubTest, EveryInspectorFitsItsPaneAtTheWideAndTheNarrowWidth) {
  MenuEditSub& p = show();
  const std::string item = subs(subs(m.menu().subsOf("menu", "POS").front()).front()).front();
  for (const QSize size : {QSize(1280, 800), QSize(560, 800)}) {
    m.f.shell->resize(size);
    const struct {
      const char* name;
      std::function<void()> open;
    } inspectors[] = {
        {"group", [&] { p.tapGroup(QString::fromStdString(m.menu().subsOf("menu", "POS").front())); }},
        {"category", [&] { p.tapCategory(QString::fromStdString(subs(m.menu().subsOf("menu", "POS").front()).front())); }},
        {"item", [&] { p.tapItem(QString::fromStdString(item)); }},
    };
    for (const auto& i : inspectors) {
      i.open();
      // The layouts settle before they are measured.
      for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
      }
      ASSERT_NE(p.inspector(), nullptr) << i.name;
      const QStringList cut = testing::clippedWidgets(p.inspector());
      EXPECT_TRUE(cut.isEmpty()) << i.name << " at " << size.width() << ": " << cut.join("\n").toStdString();
    }
  }
}

}  // namespace
}  // namespace kestrio
