/*
 * Checks that the set of settings documents keeps its creation order and that load() picks the
 * right source for each one: the stored value first, then the seed, and otherwise an empty object.
 * The tests run on a temporary store, and the last one damages a row through SQLite directly to
 * see what load() falls back to.
 */
#include "app/state/settings_documents.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/state/settings_test_support.h"

namespace kestrio {
namespace {

TEST(SettingsDocuments, CreatesTheTwentySixInOrder) {
  TempStore store;
  SettingsDocuments docs(store.box());
  ASSERT_EQ(docs.all().size(), 26u);
  for (size_t i = 0; i < docs.all().size(); ++i) EXPECT_EQ(docs.all()[i]->key(), SettingsDocuments::keys()[i]);
  EXPECT_EQ(docs.session("printers"), &docs.printers());
  EXPECT_EQ(docs.session("nope"), nullptr);
}

TEST(SettingsDocuments, DemoSeedHasEveryDocumentAndTheDemoMenu) {
  const Json seed = SettingsDocuments::demoSeed();
  for (const auto& key : SettingsDocuments::keys()) EXPECT_TRUE(seed.contains(key)) << key;
  EXPECT_FALSE(seed["menu"]["data"]["menu"]["POS"]["subs"].empty());
}

TEST(SettingsDocuments, BoxWinsOverSeedAndKeysTheSeedLacksStillLoad) {
  TempStore store;
  // fees is in both box and seed with different values, 3 and 1, so reading 3 later proves the
  // stored one won; kiosk_admin is in the box alone.
  ASSERT_TRUE(store.box()->putSync("fees", Json{{"data", {{"service", 3}}}, {"cloud_rev", 2}}).ok());
  ASSERT_TRUE(store.box()->putSync("kiosk_admin", Json{{"data", {{"on", true}}}, {"cloud_rev", 5}}).ok());
  SettingsDocuments docs(store.box());
  const Json seed = {{"fees", {{"data", {{"service", 1}}}}}, {"workflow", {{"data", {{"day_start", "04:00"}}}}}};
  ASSERT_TRUE(awaitTask(docs.load(seed)).ok());
  EXPECT_EQ(docs.fees().curr({"data", "service"}), 3);
  EXPECT_EQ(docs.workflow().curr({"data", "day_start"}), "04:00");
  EXPECT_TRUE(store.box()->contains("workflow"));
  EXPECT_EQ(docs.kioskAdmin().cloudRev(), 5);
  EXPECT_EQ(docs.kioskAdmin().curr({"data", "on"}), true);
  EXPECT_EQ(docs.debug().curr({"data"}), Json::object());
  EXPECT_FALSE(store.box()->contains("debug"));
  EXPECT_EQ(docs.callerid().curr(), Json::object());
}

TEST(SettingsDocuments, DamagedValueLoadsTheSeedAndIsKeptAside) {
  TempStore store;
  auto box = store.box();
  ASSERT_TRUE(box->putSync("menu", Json{{"data", {{"menu", Json::object()}}}}).ok());
  const QString path = box->path();
  // This test's handle on the box is dropped before the store reopens and the file is edited from
  // outside.
  box.reset();
  store.reopen();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db, "UPDATE entries SET value = '{\"data\": [1, ' WHERE key = 'menu'", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);

  SettingsDocuments docs(store.box());
  ASSERT_TRUE(awaitTask(docs.load(SettingsDocuments::demoSeed())).ok());
  // The menu stored before the damage was empty, so groups here can only have come from the demo
  // seed.
  EXPECT_FALSE(docs.menu().groupIds("menu").empty());
  EXPECT_EQ(store.box()->get("menu.damaged.1"), Json("{\"data\": [1, "));
}

}  // namespace
}  // namespace kestrio
