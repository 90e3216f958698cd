/*
 * Runs a store context against a real box file and a fake backend. A test fills the box or the
 * backend, makes the context, loads it through awaitTask, and then compares the context's getters
 * with the raw box entries. The box is shared between test and context, so a check on the box
 * shows what was really stored and not just what the context holds in memory. Sessions and setters
 * are used only after a load.
 */
#include "app/state/store/store_context.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/state/settings_documents.h"
#include "app/state/store/test/fake_store_backend.h"

namespace kestrio {
namespace {

// GoogleTest builds a new fixture for each test, so each one starts with an empty directory and an
// untouched backend. The contexts are locals of the test body and are gone before the backend they
// were given.
class StoreContextTest : public ::testing::Test {
 protected:
  std::shared_ptr<LocalBox> openBox() { return LocalBox::openFile(dir.filePath("store_s1.db"), "store_s1"); }
  std::unique_ptr<StoreContext> make(std::shared_ptr<LocalBox> box, StoreContext::SeedReader seed = {}) {
    return std::make_unique<StoreContext>(std::move(box), "s1", backend, std::move(seed));
  }
  QTemporaryDir dir;
  testing::FakeStoreBackend backend;
};

TEST_F(StoreContextTest, EmptyBoxStartsFromTheDemoDocuments) {
  auto box = openBox();
  auto ctx = make(box);
  int notified = 0;
  // Connected before the load, so the load's own notification is the one counted.
  QObject::connect(ctx.get(), &StoreContext::changed, [&] { ++notified; });
  const auto loaded = awaitTask(ctx->load());
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  EXPECT_EQ(notified, 1);
  for (const std::string& key : SettingsDocuments::keys()) {
    SCOPED_TRACE(key);
    ASSERT_NE(ctx->session(key), nullptr);
    EXPECT_TRUE(ctx->session(key)->curr({"data"}).is_object());
  }
  // Read from the box and not from the session, to show that the load also saved the demo
  // documents.
  const Json stored = *box->get("workflow");
  EXPECT_EQ(stored["cloud_rev"], 0);
  EXPECT_EQ(stored["version"], -1);
  EXPECT_FALSE(ctx->session("workflow")->syncDirty()) << "demo data is never pushed over a store's settings";
  EXPECT_TRUE(ctx->session("menu")->curr({"data"}).contains("menu")) << "the demo menu becomes menu.data";
  EXPECT_EQ(ctx->storeName(), "Unnamed Store");
  EXPECT_EQ(ctx->locale(), "en");
  EXPECT_EQ(ctx->theme(), "modern");
  EXPECT_TRUE(ctx->showPrice());
}

TEST_F(StoreContextTest, BoxCopiesWinAndStationFieldsAreRead) {
  auto box = openBox();
  ASSERT_TRUE(box->putSync("workflow", Json{{"id", "workflow"}, {"data", {{"no_auth", true}}}, {"cloud_rev", 7}}).ok());
  ASSERT_TRUE(box->putSync("menu", Json{{"id", "menu"}, {"data", {{"mine", 1}}}}).ok());
  ASSERT_TRUE(box->putSync("station", "bar").ok());
  ASSERT_TRUE(box->putSync("pinned_server", "e1").ok());
  ASSERT_TRUE(box->putSync("locale", "zh").ok());
  ASSERT_TRUE(box->putSync("show_price", false).ok());
  ASSERT_TRUE(box->putSync("store_info", Json{{"name", "Cached"}}).ok());
  // The backend's row competes with the cached "Cached" name: the row must win in the context and
  // also replace the box copy.
  backend.storeRow = Json{{"id", "s1"}, {"name", "Noodle Bar"}, {"org_id", "o1"}};
  auto ctx = make(box);
  ASSERT_TRUE(awaitTask(ctx->load()).ok());
  EXPECT_EQ(ctx->session("workflow")->curr({"data", "no_auth"}), true);
  EXPECT_EQ(ctx->session("workflow")->cloudRev(), 7);
  EXPECT_EQ(ctx->session("menu")->curr({"data"}), (Json{{"mine", 1}}));
  EXPECT_EQ(ctx->station(), QString("bar"));
  EXPECT_EQ(ctx->pinnedServer(), QString("e1"));
  // Only pinned_server was put in the box; a pin does not fill in server.
  EXPECT_FALSE(ctx->server().has_value());
  EXPECT_EQ(ctx->locale(), "zh");
  EXPECT_TRUE(ctx->isLan2());
  EXPECT_FALSE(ctx->showPrice());
  EXPECT_EQ(ctx->storeName(), "Noodle Bar");
  EXPECT_EQ(ctx->orgId(), "o1");
  EXPECT_EQ((*box->get("store_info"))["name"], "Noodle Bar");
}

TEST_F(StoreContextTest, OfflineStartHasNoStoreRowEvenWithACachedOne) {
  auto box = openBox();
  ASSERT_TRUE(box->putSync("store_info", Json{{"name", "Cached"}}).ok());
  // With the backend unreachable the load still succeeds, but the cached name is not used and the
  // defaults show instead.
  backend.offline = true;
  auto ctx = make(box);
  ASSERT_TRUE(awaitTask(ctx->load()).ok());
  EXPECT_EQ(ctx->storeName(), "Unnamed Store");
  EXPECT_EQ(ctx->orgId(), "");
}

TEST_F(StoreContextTest, MissingSeedFailsTheLoad) {
  // The reader returns an object without any documents and the box is empty, so there is nothing
  // to start a document from.
  auto ctx = make(openBox(), [] { return Json::object(); });
  EXPECT_FALSE(awaitTask(ctx->load()).ok());
}

TEST_F(StoreContextTest, SettersWriteTheBoxAndNotifyAfterIt) {
  auto box = openBox();
  auto ctx = make(box);
  ASSERT_TRUE(awaitTask(ctx->load()).ok());
  int notified = 0;
  // Connected after the load, so the count starts at zero for the setters.
  QObject::connect(ctx.get(), &StoreContext::changed, [&] { ++notified; });

  ASSERT_TRUE(awaitTask(ctx->setLastRoomId(QString("room-2"))).ok());
  EXPECT_EQ(notified, 0) << "the last room wakes no listener";
  EXPECT_EQ(*box->get("last_room_id"), "room-2");

  ASSERT_TRUE(awaitTask(ctx->setServer(QString("e2"))).ok());
  ASSERT_TRUE(awaitTask(ctx->setPinnedServer(QString("e3"))).ok());
  // Setting no server removes the key; it does not store a null.
  ASSERT_TRUE(awaitTask(ctx->setServer(std::nullopt)).ok());
  EXPECT_FALSE(box->contains("server"));
  ASSERT_TRUE(awaitTask(ctx->clearPinnedServer()).ok());
  EXPECT_FALSE(box->contains("pinned_server"));
  // Two server changes, one pin and one unpin make four; the earlier room change added none.
  EXPECT_EQ(notified, 4);

  ASSERT_TRUE(awaitTask(ctx->setTheme("dark")).ok());
  ctx->toggleShowPrice();
  // The toggle is not awaited, so pending events are run before the box is read. Prices start out
  // shown, hence the expected false.
  QCoreApplication::processEvents();
  EXPECT_EQ(*box->get("theme"), "dark");
  EXPECT_EQ(*box->get("show_price"), false);

  // A second context on the same box proves that the values survive by storage alone.
  auto again = make(box);
  ASSERT_TRUE(awaitTask(again->load()).ok());
  EXPECT_FALSE(again->pinnedServer().has_value());
  EXPECT_EQ(again->lastRoomId(), QString("room-2"));
  EXPECT_EQ(again->theme(), "dark");
}

// The current locale decides the direction. From en the toggle goes to the store document's
// selected_lan2, or to zh when that is empty or missing; from another language it goes to en. With
// ja selected, ko therefore leads to en and not to ja.
TEST_F(StoreContextTest, ToggleLocaleGoesBetweenEnglishAndTheSecondLanguage) {
  struct Case {
    const char* name;
    Json selectedLan2;  // null: key removed
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {"to the store's language", "ja", "en", "ja"},
      {"empty second language", "", "en", "zh"},
      {"missing second language", Json(), "en", "zh"},
      {"back to English", "ja", "ko", "en"},
      {"a deprecated code is canonical first", "ja", "iw", "en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A directory per case keeps one case's locale and store document out of the next.
    QTemporaryDir d;
    auto box = LocalBox::openFile(d.filePath("b.db"), "b");
    auto ctx = make(box);
    ASSERT_TRUE(awaitTask(ctx->load()).ok());
    SettingSession* store = ctx->session("store");
    if (c.selectedLan2.is_null()) {
      // A key is removed by editing a copy of the whole data object and writing that back.
      Json data = store->curr({"data"});
      data.erase("selected_lan2");
      store->set_curr({"data"}, data);
    } else {
      store->set_curr({"data", "selected_lan2"}, c.selectedLan2);
    }
    ASSERT_TRUE(awaitTask(ctx->setLocale(c.from)).ok());
    ASSERT_TRUE(awaitTask(ctx->toggleLocale()).ok());
    EXPECT_EQ(ctx->locale(), c.to);
    EXPECT_EQ(*box->get("locale"), c.to);
  }
  EXPECT_EQ(StoreContext::canonicalLanguage("iw"), "he");
}

}  // namespace
}  // namespace kestrio
