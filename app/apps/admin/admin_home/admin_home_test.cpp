/*
 * Checks the dashboard's grid, its tiles and where its taps and back button lead. AdminPageFixture
 * supplies the shell and the access answers and records the keys asked for and the locations
 * opened, so each test acts on an AdminHome and then reads those records or the tiles' properties.
 */
#include "app/apps/admin/admin_home/admin_home.h"

#include <gtest/gtest.h>

#include <QSet>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/data/app_utils.h"
#include "app/extensions/store_tile_l10n_ext.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/widgets/menu_tile.h"

namespace kestrio {
namespace {

TEST(AdminHome, ColumnsFollowTheWidth) {
  struct Case {
    int width;
    int columns;
  };
  // 439 and 660 lie on either side of the step from two columns to three; 200 / 220 truncates to 0
  // and shows the lower limit of two.
  const Case cases[] = {{439, 2}, {660, 3}, {1320, 6}, {200, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(adminGridColumns(c.width), c.columns) << c.width;
    AdminPageFixture f;
    auto* home = new AdminHome(f.pageContext());
    f.host(home, QSize(c.width, 700));
    EXPECT_EQ(home->columns(), c.columns) << c.width;
    QSet<int> xs;
    for (MenuTile* tile : home->tiles()) {
      xs.insert(tile->x());
      EXPECT_EQ(tile->width(), tile->height()) << c.width;
    }
    // Counts the distinct left edges, so it proves that the tiles really stand in that many
    // columns, not just that columns() says so.
    EXPECT_EQ(xs.size(), c.columns) << c.width;
  }
}

TEST(AdminHome, ShowsTheAdminTilesInOrder) {
  AdminPageFixture f;
  AdminHome home(f.pageContext());
  QStringList keys;
  QStringList labels;
  for (MenuTile* tile : home.tiles()) {
    keys << tile->property("tileKey").toString();
    labels << tile->label();
  }
  // Stops the test on a mismatch, because the loop below reads labels by the positions of keys.
  ASSERT_EQ(keys, adminKeys());
  EXPECT_EQ(keys.size(), 25);
  for (qsizetype i = 0; i < keys.size(); ++i) EXPECT_EQ(labels[i], tileLabel(f.shell->localizations(), keys[i]));
  // These sections have rows in the section table but are reached from other pages.
  for (const char* hidden : {"mod", "menu_settings", "logs"}) EXPECT_FALSE(keys.contains(hidden)) << hidden;
}

TEST(AdminHome, ATileAsksForAccessBeforeItOpensItsSection) {
  struct Case {
    const char* name;
    bool granted;
    bool closed;
    QStringList locations;
    const char* snack;
  };
  const Case cases[] = {
      {"granted", true, false, {"/s/s1/admin/workflow"}, ""},
      {"refused", false, false, {}, "Not authorized"},
      {"the pad closed with its ×", false, true, {}, ""},
  };
  for (const Case& c : cases) {
    AdminPageFixture f;
    f.grantAccess = c.granted;
    f.closeAccessPad = c.closed;
    int clicks = 0;
    AdminHome home(f.pageContext(), adminTiles(), [&] { ++clicks; });
    // Runs the event loop until the coroutine is done, so the checks below see the final outcome.
    QCoro::waitFor(home._onTileTap("workflow"));
    // The click belongs to the tap, not to the verdict, so it comes in the refused and closed
    // cases too.
    EXPECT_EQ(clicks, 1) << c.name;
    EXPECT_EQ(f.asked, QStringList{"workflow"}) << c.name;
    EXPECT_EQ(f.locations, c.locations) << c.name;
    EXPECT_EQ(home.lastSnack(), c.snack) << c.name;
  }
}

TEST(AdminHome, AKeyTheRegistryLacksShowsTheOutlinedRestaurantIcon) {
  AdminPageFixture f;
  AdminHome home(f.pageContext(), generateStoreTiles({"no_such_area", "workflow"}));
  ASSERT_EQ(home.tiles().size(), 2u);
  EXPECT_EQ(home.tiles()[0]->property("tileIcon").toString(), QString::fromLatin1(kDefaultAppIcon.data()));
  // With no text for the key, the label is the key itself.
  EXPECT_EQ(home.tiles()[0]->label(), "no_such_area");
  // The known key next to it must have its own icon, which shows that the default is used per
  // tile.
  EXPECT_NE(home.tiles()[1]->property("tileIcon").toString(), QString::fromLatin1(kDefaultAppIcon.data()));
}

TEST(AdminHome, BackLeadsToTheStoreHome) {
  AdminPageFixture f;
  AdminHome home(f.pageContext());
  emit home.appBar()->backRequested();
  EXPECT_EQ(f.locations, QStringList{"/s/s1"});
}

}  // namespace
}  // namespace kestrio
