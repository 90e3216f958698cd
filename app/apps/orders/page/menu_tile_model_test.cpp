/*
 * Checks tile building and the list model against a small fixed menu. inputs() wraps that menu,
 * the settings and the counts into MenuTileInputs with a fixed clock, so schedule results don't
 * depend on the day of the run. Two tests inspect the built records at item, category and group
 * level, and the third reads them back through the model's roles.
 */
#include "app/apps/orders/page/menu_tile_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

namespace kestrio {
namespace {

// The id c3 used below is left out here, so its tile is built from an empty object.
const Json kNodes = Json::parse(R"({
  "c1": {"code": "C1", "bg_color": "00ff00"}, "c2": {"code": "C2", "bg_color": "nope", "blank": true},
  "i1": {"code": "A1", "prices": {"unit_price": {"price": "4.50"}}},
  "i2": {"code": "A2", "out_of_stock": true, "use_schedule": true, "options": {"schedule": []}},
  "i3": {"code": "A3", "use_schedule": true, "options": {"schedule": [{"id": 3}]}},
  "i4": {"text_color": "#80112233"}})");

MenuTileInputs inputs(Json settings, menu_panel::Counts counts) {
  MenuTileInputs in;
  // The contains check matters: operator[] on a const Json must not be given a missing key.
  in.node = [](const std::string& id) { return kNodes.contains(id) ? kNodes[id] : Json::object(); };
  in.label = [](const std::string& id) { return QString::fromStdString("L-" + id); };
  in.priceText = [](const Json& node) {
    return node.contains("prices") ? QString::fromStdString(node["prices"]["unit_price"]["price"]) : QString();
  };
  in.settings = std::move(settings);
  in.counts = std::move(counts);
  in.now = QDateTime(QDate(2026, 5, 4), QTime(12, 0));  // a Monday
  return in;
}

TEST(MenuTiles, ItemTilesCarryStockScheduleCodesAndCounts) {
  MenuTileInputs in = inputs(Json{{"show_item_code", true}, {"show_num_on_menu", "false"}, {"item_font_size", "18"}},
                             {{"i1", 1}, {"i4", 3}});
  in.selected = "i4";
  const auto tiles = buildMenuTiles(MenuLevel::item, {"i1", "i2", "i3", "i4"}, in);
  ASSERT_EQ(tiles.size(), 4u);
  EXPECT_EQ(tiles[0].code, "A1");
  EXPECT_EQ(tiles[0].price, "4.50");
  EXPECT_EQ(tiles[0].count, 1);  // the text "false" does not hide counts
  EXPECT_EQ(tiles[0].background, 0xFFFFA500u);
  EXPECT_EQ(tiles[0].labelFont, 18.0);
  EXPECT_TRUE(tiles[1].outOfStock);
  EXPECT_FALSE(tiles[1].tappable);
  EXPECT_EQ(tiles[1].code, "");  // out of stock: only the OUT tag
  EXPECT_TRUE(tiles[2].outOfSchedule);  // Wednesday only
  EXPECT_TRUE(tiles[2].tappable);
  EXPECT_EQ(tiles[2].code, "");
  EXPECT_EQ(tiles[3].text, 0x80112233u);
  EXPECT_TRUE(tiles[3].selected);
  // A boolean false hides the badges, unlike the text used above.
  in.settings["show_num_on_menu"] = false;
  in.showPrice = false;
  const auto hidden = buildMenuTiles(MenuLevel::item, {"i1"}, in);
  EXPECT_EQ(hidden[0].count, 0);
  EXPECT_EQ(hidden[0].price, "");
}

TEST(MenuTiles, CategoryBadgesStartAtTwoAndColoursFallBack) {
  const auto tiles = buildMenuTiles(MenuLevel::category, {"c1", "c2", "c3"},
                                    inputs(Json::object(), {{"c1", 1}, {"c2", 2}}));
  EXPECT_EQ(tiles[0].count, 0);
  EXPECT_EQ(tiles[1].count, 2);
  // The text 00ff00 gains a # and an opaque alpha, giving #ff00ff00.
  EXPECT_EQ(tiles[0].background, 0xFF00FF00u);
  EXPECT_EQ(tiles[1].background, 0xFF000000u);  // unreadable: black
  EXPECT_EQ(tiles[2].background, 0xFFB0C000u);  // missing: the level's colour
  EXPECT_EQ(tiles[0].code, "");                 // show_cat_code off
  EXPECT_TRUE(tiles[1].blank);
  EXPECT_FALSE(tiles[1].tappable);
  // c2 is blank and has a count of 5, yet neither reaches its tile at group level.
  const auto groups = buildMenuTiles(MenuLevel::group, {"c2"}, inputs(Json::object(), {{"c2", 5}}));
  EXPECT_FALSE(groups[0].blank);  // groups ignore blank, counts and schedules
  EXPECT_EQ(groups[0].count, 0);
}

TEST(MenuTiles, ModelServesTheRecords) {
  MenuTileModel model;
  // Created before setTiles so that it watches the reset; a breach of the item model contract
  // aborts the run.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.setTiles(buildMenuTiles(MenuLevel::item, {"i1", "i2"}, inputs(Json::object(), {{"i1", 2}})));
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.data(model.index(0), MenuTileModel::IdRole).toString(), "i1");
  EXPECT_EQ(model.data(model.index(0), MenuTileModel::CountRole).toLongLong(), 2);
  // i2 is flagged out of stock with no end time, which makes it untappable whatever the clock
  // says.
  EXPECT_FALSE(model.data(model.index(1), MenuTileModel::TappableRole).toBool());
  EXPECT_EQ(model.data(model.index(1), Qt::DisplayRole).toString(), "L-i2");
}

}  // namespace
}  // namespace kestrio
