#include <gtest/gtest.h>

#include "app/data/app_utils.h"
#include "app/pages/store/home_tile_grid.h"
#include "app/pages/store/home_tile_keys.h"
#include "app/pages/store/store_home_figures.h"

namespace kestrio {
namespace {

using Keys = std::vector<std::string>;

struct TileCase {
  const char* name;
  std::optional<Keys> station;
  Keys store;
  QStringList expected;
};

TEST(HomeTileKeys, StationListThenStoreListThenBuiltIn) {
  const QStringList builtIn = homeKeys();
  const TileCase cases[] = {
      {"station list wins over the store list", Keys{"kds", "recall"}, Keys{"togo"}, {"kds", "recall"}},
      {"empty station list shows no tiles", Keys{}, Keys{"togo"}, {}},
      {"no station list: store list", std::nullopt, Keys{"togo", "pickup"}, {"togo", "pickup"}},
      {"empty store list: built-in keys", std::nullopt, Keys{}, builtIn},
      {"duplicates and order kept", Keys{"togo", "kds", "togo"}, Keys{}, {"togo", "kds", "togo"}},
  };
  for (const TileCase& c : cases) EXPECT_EQ(resolveHomeKeys(c.station, c.store), c.expected) << c.name;
  EXPECT_EQ(builtIn.size(), 18);
  EXPECT_EQ(builtIn.front(), "dinein");
  EXPECT_EQ(builtIn.back(), "analytics");
}

TEST(HomeTileKeys, TilesLowerCaseKeysAndKeepUnknownOnes) {
  const auto tiles = resolveHomeTiles(Keys{"RECALL", "brand_new_app"}, {});
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_EQ(tiles[0].key, "recall");
  EXPECT_EQ(tiles[0].icon, "history");
  EXPECT_EQ(tiles[1].key, "brand_new_app");
  EXPECT_EQ(tiles[1].icon, QString::fromUtf8(kDefaultAppIcon.data(), kDefaultAppIcon.size()));
  EXPECT_EQ(tiles[1].color, kDefaultAppColor);
}

Json order(const char* kind, bool attention = false, bool held = false) {
  Json o = {{"open", true}, {"attention", attention}, {"facts", {{"is_hold", held}}}};
  if (kind) o["kind"] = kind;
  return o;
}

std::vector<Json> orders(int n, const char* kind = "togo") { return std::vector<Json>(n, order(kind)); }

std::vector<QString> texts(const std::vector<BadgeChip>& chips) {
  std::vector<QString> out;
  for (const auto& c : chips) out.push_back(c.text);
  return out;
}

struct BadgeCase {
  const char* name;
  const char* key;
  HomeSnapshot snapshot;
  std::vector<QString> topRight;
  std::vector<QString> bottomLeft;
};

TEST(TileBadges, CountsAndChipsPerKey) {
  HomeSnapshot conflictOnly;
  conflictOnly.conflicts = 1;
  HomeSnapshot conflictAndLive;
  conflictAndLive.conflicts = 2;
  conflictAndLive.liveOrders = orders(3);
  HomeSnapshot attention;
  attention.liveOrders = {order("togo", true), order("togo", true), order("pickup"), order(nullptr, true)};
  HomeSnapshot timecards;
  timecards.timecardRows = Json::array({
      Json{{"data", {{"data", Json::array({Json{{"employee_id", "e1"}, {"end", ""}}})}}}},
      Json{{"data", {{"data", Json::array({Json{{"employee_id", "e2"}}})}}}},
      Json{{"data", {{"data", Json::array({Json{{"employee_id", "e3"}, {"end", "17:00"}}})}}}},
      Json{{"data", {{"data", Json::array()}}}},
  });
  HomeSnapshot manyClockedOut;
  manyClockedOut.timecardRows = Json::array();
  for (int i = 0; i < 150; ++i) manyClockedOut.timecardRows->push_back(Json{{"data", {{"data", Json::array()}}}});
  HomeSnapshot waiting;
  waiting.waitlistEntries = Json::array({Json{{"status", "WAITING"}}, Json{{"status", "SEATED"}}});
  HomeSnapshot links;
  links.zelmora = PlatformLink{true, true};
  links.kitchenHub = PlatformLink{true, false};
  links.station = "bar";
  Json scan = {{"data", {{"auto_station", "bar"}}}};
  links.scanAndOrderDocument = &scan;
  HomeSnapshot notAuto;
  notAuto.zelmora = PlatformLink{false, true};
  HomeSnapshot unaccepted;
  unaccepted.kitchenHub = PlatformLink{true, true, 2};

  BadgeCase cases[] = {
      {"recall with 99 live orders", "recall", HomeSnapshot{orders(99)}, {"99"}, {}},
      {"recall with 100 live orders", "recall", HomeSnapshot{orders(100)}, {"99+"}, {}},
      {"no live order, no badge", "recall", HomeSnapshot{}, {}, {}},
      {"conflict alone, no red count", "recall", conflictOnly, {"1"}, {}},
      {"conflict chip then live count", "recall", conflictAndLive, {"2", "3"}, {}},
      {"attention total on recall", "recall", attention, {"4"}, {"3"}},
      {"attention by kind", "togo", attention, {"2"}, {"2"}},
      {"kind without attention", "pickup", attention, {"1"}, {}},
      {"order without kind counts under no tile", "delivery", attention, {}, {}},
      {"time card: in then out", "time_card", timecards, {"2", "2"}, {}},
      {"time card shows the plain number", "time_card", manyClockedOut, {"150"}, {}},
      {"waiting entries only", "waitinglist", waiting, {"1"}, {}},
      {"platform and scan chips", "recall", links, {}, {"Online", "3P", "Scan"}},
      {"platform not on this station", "recall", notAuto, {}, {}},
      {"orders KitchenHub did not hear accepted", "recall", unaccepted, {}, {"3P", "2"}},
      {"other keys carry nothing", "report", attention, {}, {}},
  };
  for (const BadgeCase& c : cases) {
    const TileBadges b = tileBadges(c.key, homeFigures(c.snapshot));
    EXPECT_EQ(texts(b.topRight), c.topRight) << c.name;
    EXPECT_EQ(texts(b.bottomLeft), c.bottomLeft) << c.name;
  }
}

TEST(TileBadges, ChipKindsCarryTheirLook) {
  HomeSnapshot s;
  s.conflicts = 1;
  s.liveOrders = {order("togo", true)};
  s.zelmora = PlatformLink{true, false};
  const TileBadges b = tileBadges("recall", homeFigures(s));
  ASSERT_EQ(b.topRight.size(), 2u);
  EXPECT_EQ(b.topRight[0].kind, BadgeChip::Kind::conflict);
  EXPECT_TRUE(b.topRight[0].compact);
  EXPECT_EQ(b.topRight[1].kind, BadgeChip::Kind::count);
  ASSERT_EQ(b.bottomLeft.size(), 2u);
  EXPECT_FALSE(b.bottomLeft[0].active) << "a disconnected platform is grey";
  EXPECT_EQ(b.bottomLeft[1].kind, BadgeChip::Kind::attention);
}

TEST(HomeFigures, HeldOrdersCountOnlyWithReleaseOrder) {
  HomeSnapshot s;
  s.liveOrders = {order("togo", false, true), order("togo", false, true), order("togo")};
  EXPECT_EQ(homeFigures(s).heldOrders, 0);
  s.releaseOrder = true;
  EXPECT_EQ(homeFigures(s).heldOrders, 2);
}

struct ScanCase {
  const char* name;
  std::optional<Json> doc;
  std::optional<QString> station;
  bool expected;
};

TEST(HomeFigures, ScanOrderAutoStation) {
  const ScanCase cases[] = {
      {"matching text", Json{{"data", {{"auto_station", "bar"}}}}, "bar", true},
      {"number compared as text", Json{{"data", {{"auto_station", 3}}}}, "3", true},
      {"other station", Json{{"data", {{"auto_station", "bar"}}}}, "front", false},
      {"no document", std::nullopt, "bar", false},
      {"no station", Json{{"data", {{"auto_station", "bar"}}}}, std::nullopt, false},
      {"empty on both sides", Json{{"data", {{"auto_station", ""}}}}, "", false},
      {"absent field", Json{{"data", Json::object()}}, "bar", false},
  };
  for (const ScanCase& c : cases)
    EXPECT_EQ(isScanOrderAutoStation(c.doc ? &*c.doc : nullptr, c.station), c.expected) << c.name;
}

struct GridCase {
  const char* name;
  QSizeF body;
  int columns, rows;
  double side;
};

TEST(HomeTileGrid, ColumnsAndSideFollowTheBody) {
  const GridCase cases[] = {
      {"phone: width bound", {360, 800}, 2, 3, (360 * 0.92 - 12) / 2},
      {"small tablet: width bound", {500, 900}, 3, 3, (500 * 0.88 - 24) / 3},
      {"desktop: height bound", {1024, 500}, 4, 2, (500 * 0.72 - 12) / 2},
      {"exactly 600 wide is wide", {600, 2000}, 4, 2, (600 * 0.80 - 36) / 4},
  };
  for (const GridCase& c : cases) {
    const HomeTileGrid g = homeTileGrid(c.body);
    EXPECT_EQ(g.columns, c.columns) << c.name;
    EXPECT_EQ(g.rows, c.rows) << c.name;
    EXPECT_DOUBLE_EQ(g.side, c.side) << c.name;
    EXPECT_DOUBLE_EQ(g.box.width(), c.columns * c.side + (c.columns - 1) * 12) << c.name;
  }
}

}  // namespace
}  // namespace kestrio
