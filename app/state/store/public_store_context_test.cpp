/*
 * Loads PublicStoreContext against a fake backend and a box file in a temporary directory, so that
 * what one context keeps can be seen by the next. The fixture owns the box and the backend, and
 * each call of loaded() puts a fresh context over them, much like a page being opened again. A
 * test therefore sets the backend's fields before calling loaded(), which returns only once load()
 * has finished.
 */
#include "app/state/store/public_store_context.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/state/menu_session.h"
#include "app/state/store/test/fake_store_backend.h"

namespace kestrio {
namespace {

Json record(Json settings, Json menu) { return Json{{"settings", std::move(settings)}, {"menu", std::move(menu)}}; }

class PublicStoreContextTest : public ::testing::Test {
 protected:
  // The box is opened on the first call and reused afterwards, so values written by an earlier
  // context are there for a later one.
  std::unique_ptr<PublicStoreContext> loaded() {
    if (!box) box = LocalBox::openFile(dir.filePath("pub.db"), "store_s1_public");
    auto ctx = std::make_unique<PublicStoreContext>(box, "s1", backend);
    QCoro::waitFor(ctx->load());
    return ctx;
  }
  // Declared before the box and so destroyed after it: the fixture lets go of the box before the
  // directory is removed.
  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box;
  testing::FakeStoreBackend backend;
};

TEST_F(PublicStoreContextTest, ANewMenuReplacesTheKeptOne) {
  backend.onlineSettings = record({{"store_name", "Noodle Bar"}}, {{"menu", {{"item-1", {{"price", "9.00"}}}}}});
  auto first = loaded();
  ASSERT_NE(first->menu(), nullptr);
  EXPECT_EQ(first->menu()->node("menu", "item-1")["price"], "9.00");

  // This menu sits one level deeper, under "data", and the same node() lookup has to find it, so
  // both shapes are covered.
  backend.onlineSettings =
      record({{"store_name", "Noodle Bar"}}, {{"data", {{"menu", {{"item-1", {{"price", "11.50"}}}}}}}});
  auto second = loaded();
  EXPECT_EQ(second->menu()->node("menu", "item-1")["price"], "11.50") << "guests see today's prices";

  backend.offline = true;
  auto offline = loaded();
  ASSERT_NE(offline->menu(), nullptr);
  EXPECT_EQ(offline->menu()->node("menu", "item-1")["price"], "11.50") << "offline, the kept copy serves";
  EXPECT_EQ(offline->getSetting("store_name"), "Noodle Bar");
}

TEST_F(PublicStoreContextTest, NothingFetchedAndNothingCached) {
  backend.offline = true;
  auto ctx = loaded();
  EXPECT_FALSE(ctx->onlineSettings().has_value());
  EXPECT_EQ(ctx->getSetting("tip_presets", "15,18,20,25"), "15,18,20,25");
  EXPECT_FALSE(ctx->store().has_value());
  EXPECT_EQ(ctx->menu(), nullptr);
  EXPECT_EQ(ctx->selectedLan2(), "zh");
}

TEST_F(PublicStoreContextTest, StoreCardNeedsAName) {
  const Json withName = PublicStoreContext::buildStoreInfoFromSettings({{"store_name", "Noodle Bar"},
                                                                        {"store_city", "Springfield"},
                                                                        {"store_hours", {{"monday", {}}}},
                                                                        {"store_gallery", "not a list"}});
  EXPECT_EQ(withName["name"], "Noodle Bar");
  EXPECT_EQ(withName["city"], "Springfield");
  EXPECT_EQ(withName["zip"], "");
  EXPECT_TRUE(withName.contains("hours"));
  EXPECT_FALSE(withName.contains("store_gallery"));
  // An address alone makes no card: with an empty name the result is null.
  EXPECT_TRUE(
      PublicStoreContext::buildStoreInfoFromSettings({{"store_name", ""}, {"store_addr1", "1 Main St"}}).is_null());
}

TEST_F(PublicStoreContextTest, BusinessDateStartsAtFourUnlessPublished) {
  struct Case {
    const char* name;
    Json dayStart;  // null: not published
    const char* now;
    const char* ymd;
  };
  // At 03:30 a day that starts at 04:00 is still 9 May, while 04:00 exactly already counts as 10
  // May. With a published start of 02:00, 03:30 falls on 10 May.
  const Case cases[] = {
      {"default 04:00, at 03:30", Json(), "2026-05-10T03:30:00", "2026-05-09"},
      {"default 04:00, at 04:00", Json(), "2026-05-10T04:00:00", "2026-05-10"},
      {"two in the morning", "02:00", "2026-05-10T03:30:00", "2026-05-10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json settings = {{"store_name", "X"}};
    if (!c.dayStart.is_null()) settings["day_start"] = c.dayStart;
    backend.onlineSettings = record(settings, nullptr);
    auto ctx = loaded();
    EXPECT_EQ(ctx->currentYmd(QDateTime::fromString(c.now, Qt::ISODate)), c.ymd);
  }
}

TEST_F(PublicStoreContextTest, LanguageAndThemeSurviveInTheGuestBox) {
  struct Case {
    const char* name;
    Json lan2;
    const char* expected;
  };
  const Case cases[] = {{"set", "ko", "ko"}, {"empty", "", "zh"}, {"not text", 7, "zh"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend.onlineSettings = record({{"selected_lan2", c.lan2}}, nullptr);
    auto ctx = loaded();
    // The cases share one box, so the locale kept by the case before is loaded again. Starting
    // from "en" makes the toggle go to the second language.
    QCoro::waitFor(ctx->setLocale("en"));
    QCoro::waitFor(ctx->toggleLocale());
    EXPECT_EQ(ctx->locale(), c.expected);
    EXPECT_TRUE(ctx->isLan2());
  }
  auto ctx = loaded();
  QCoro::waitFor(ctx->setTheme("dark"));
  auto again = loaded();
  EXPECT_EQ(again->theme(), "dark");
  // The last case toggled to "zh", and this context reads that back from the box.
  EXPECT_EQ(again->locale(), "zh");
}

}  // namespace
}  // namespace kestrio
