/*
 * Pins the registry table's rules and row counts, then the lookups and tile building on top of it.
 * The first test walks the rows once, checking each and tallying by kind, and compares the tallies
 * afterwards. Adding, removing or re-kinding a row therefore means changing the counts here as
 * well. The other tests use real keys, so renaming one of those in the table breaks them too.
 */
#include "app/data/app_utils.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kestrio {
namespace {

TEST(AppRegistry, TableHoldsItsInvariants) {
  const auto rows = appRegistryTable();
  // The 211 keys of the table plus "kiosk_admin", an admin section that needs a PIN.
  EXPECT_EQ(rows.size(), 212u);

  std::set<std::string_view> keys;
  int isApp = 0, notApp = 0, apps = 0, texts = 0, buttons = 0, idRows = 0, withSubs = 0;
  for (const AppRecord& r : rows) {
    SCOPED_TRACE(std::string(r.key));
    EXPECT_TRUE(keys.insert(r.key).second) << "duplicate key";
    EXPECT_FALSE(r.name.empty());
    EXPECT_FALSE(r.icon.empty());
    // The top byte of 0xAARRGGBB is alpha: 0xFFFFB74D >> 24 is 0xFF.
    EXPECT_EQ(r.color >> 24, 0xFFu) << "tile colours are opaque";
    for (char c : r.key) EXPECT_FALSE(c >= 'A' && c <= 'Z') << "keys are lower case";
    // A row names its kind or carries its own key as `id`, never both.
    EXPECT_NE(r.kind.empty(), r.id.empty());
    if (!r.id.empty()) {
      EXPECT_EQ(r.id, r.key);
    }
    if (r.isApp == AppAccess::yes) {
      ++isApp;
      EXPECT_FALSE(r.desc.empty());
    }
    if (r.isApp == AppAccess::no) ++notApp;
    apps += r.kind == "app";
    texts += r.kind == "text";
    buttons += r.kind == "button";
    idRows += !r.id.empty();
    withSubs += !r.subs.empty();
  }
  EXPECT_EQ(isApp, 116);
  EXPECT_EQ(notApp, 1);  // "save"
  // The kinds and the id rows cover the table between them: 42 + 15 + 133 + 22 = 212.
  EXPECT_EQ(apps, 42);
  EXPECT_EQ(texts, 15);
  EXPECT_EQ(buttons, 133);
  EXPECT_EQ(idRows, 22);
  EXPECT_EQ(withSubs, 12);

  // Every admin section and every home tile is a registry key.
  for (const QString& k : adminKeys()) EXPECT_TRUE(hasApp(k)) << k.toStdString();
  for (const QString& k : homeKeys()) EXPECT_TRUE(hasApp(k)) << k.toStdString();
  EXPECT_EQ(adminKeys().size(), 25);
  EXPECT_EQ(homeKeys().size(), 18);
  // Compares order as well as content: the subs of the "admin" row and adminKeys() must be edited
  // together.
  EXPECT_EQ(appSubs(getApp("admin")), adminKeys());
}

TEST(AppRegistry, AllAppsAreTheAuthorisedKeysInOrder) {
  const QStringList all = getAllApps();
  ASSERT_EQ(all.size(), 116);
  EXPECT_EQ(all.mid(0, 3), (QStringList{"del_all", "receipt", "send"}));
  EXPECT_EQ(all.mid(all.size() - 3), (QStringList{"kestrio_online", "kestrio_online_admin", "instagram"}));
  EXPECT_FALSE(all.contains("save"));
  EXPECT_FALSE(all.contains("plus"));
  EXPECT_TRUE(all.contains("online"));
  EXPECT_TRUE(all.contains("cash"));
  EXPECT_TRUE(all.contains("kiosk_admin"));
  EXPECT_FALSE(hasApp("pay_cash"));
}

TEST(AppRegistry, LookupIsCaseSensitiveAndFallsBackToTheDefaultLook) {
  EXPECT_EQ(getApp("pay_void").name, "Void");
  EXPECT_EQ(getApp("pay_void").isApp, AppAccess::yes);
  // A wrong case, an empty key and an unknown one all end at the same default record.
  for (const char* key : {"DINEIN", "", "no_such_app"}) {
    SCOPED_TRACE(key);
    const AppRecord& r = getApp(key);
    EXPECT_TRUE(r.name.empty());
    EXPECT_EQ(r.isApp, AppAccess::absent);
    EXPECT_EQ(r.icon, kDefaultAppIcon);
    EXPECT_EQ(r.color, 0xFFFFB74Du);
  }
}

TEST(StoreTiles, KeepOrderAndDuplicatesAndLowerCaseKeys) {
  const auto tiles = generateStoreTiles({"DineIn", "unknown_thing", "togo", "togo"});
  ASSERT_EQ(tiles.size(), 4u);
  const AppRecord& dinein = getApp("dinein");
  EXPECT_EQ(tiles[0], (StoreTile{"dinein", QString::fromUtf8(dinein.icon.data(), dinein.icon.size()), dinein.color}));
  // An unknown key still takes its place, so the tiles line up one to one with the keys given.
  EXPECT_EQ(tiles[1], (StoreTile{"unknown_thing", "restaurant_outlined", 0xFFFFB74Du}));
  EXPECT_EQ(tiles[2], tiles[3]);
  EXPECT_EQ(adminTiles().size(), 25u);
  EXPECT_EQ(adminTiles()[16].key, "kiosk_admin");
}

}  // namespace
}  // namespace kestrio
