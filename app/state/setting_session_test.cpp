/*
 * Exercises SettingSession through the box of a temporary store: loading, setting damaged values
 * aside, editing, saving and failing to save. Each test drives the coroutines with awaitTask, then
 * compares what the session holds with what the box holds. Where a value has to outlast the
 * session, the store is reopened and a second session loads it. The fixture counts change signals,
 * and tests that check the count after a load reset it first.
 */
#include "app/state/setting_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/state/settings_test_support.h"

namespace kestrio {
namespace {

class SettingSessionTest : public ::testing::Test {
 protected:
  // The counter belongs to the fixture, so signals of several sessions in one test add up. The
  // lambda's this stays valid because the sessions are locals of the test body and go before the
  // fixture does.
  std::unique_ptr<SettingSession> session(const std::string& key = "workflow") {
    auto s = std::make_unique<SettingSession>(key, store_.box());
    QObject::connect(s.get(), &SettingSession::changed, [this] { ++notified_; });
    return s;
  }
  TempStore store_;
  int notified_ = 0;
};

TEST_F(SettingSessionTest, LoadFromBoxTakesTheBookkeepingKeysOut) {
  struct Case {
    const char* name;
    Json stored;
    std::int64_t cloudRev;
    bool syncDirty;
    Json data;
  };
  // The last two rows differ only in whether the "data" key is there: null is kept, while an
  // absent key is filled with a map.
  const Case cases[] = {
      {"both set", {{"data", {{"a", 1}}}, {"cloud_rev", 4}, {"sync_dirty", true}}, 4, true, {{"a", 1}}},
      {"text true is not true", {{"data", Json::object()}, {"sync_dirty", "true"}}, 0, false, Json::object()},
      {"null revision reads 0", {{"data", Json::object()}, {"cloud_rev", nullptr}}, 0, false, Json::object()},
      {"null data stays null", {{"data", nullptr}}, 0, false, nullptr},
      {"missing data becomes a map", {{"id", "workflow"}}, 0, false, Json::object()},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(store_.box()->putSync("workflow", c.stored).ok());
    auto s = session();
    // Drops the counts of earlier rows, so the 1 expected below is this load alone.
    notified_ = 0;
    // The default carries a "seed" key that would show up in data if load preferred it to the
    // boxed value.
    ASSERT_TRUE(awaitTask(s->load(Json{{"data", {{"seed", true}}}}, true)).ok());
    EXPECT_EQ(s->cloudRev(), c.cloudRev) << c.name;
    EXPECT_EQ(s->syncDirty(), c.syncDirty) << c.name;
    EXPECT_EQ(s->curr({"data"}), c.data) << c.name;
    EXPECT_FALSE(s->curr().contains("cloud_rev")) << c.name;
    EXPECT_FALSE(s->orig().contains("sync_dirty")) << c.name;
    EXPECT_EQ(s->curr({"tb"}), "settings") << c.name;
    EXPECT_FALSE(s->dirty()) << c.name;
    EXPECT_EQ(notified_, 1) << c.name;
    // The box is not rewritten by a load that found a value.
    EXPECT_EQ(store_.box()->get("workflow"), c.stored) << c.name;
  }
}

TEST_F(SettingSessionTest, LoadFromDefaultPersistsWithRevisionZero) {
  auto s = session();
  ASSERT_TRUE(awaitTask(s->load(Json{{"data", {{"day_start", "04:00"}}}}, true)).ok());
  const Json stored = *store_.box()->get("workflow");
  EXPECT_EQ(stored["cloud_rev"], 0);
  EXPECT_FALSE(stored.contains("sync_dirty"));
  EXPECT_EQ(stored["id"], "workflow");
  EXPECT_EQ(stored["version"], -1);
  EXPECT_TRUE(stored["ts"].is_string());

  store_.reopen();
  auto again = std::make_unique<SettingSession>("workflow", store_.box());
  // With no default given, the 04:00 below can only have come from the box.
  ASSERT_TRUE(awaitTask(again->load(std::nullopt, false)).ok());
  EXPECT_FALSE(again->syncDirty());
  EXPECT_EQ(again->curr({"data", "day_start"}), "04:00");
}

TEST_F(SettingSessionTest, StoredValueThatIsNoDocumentIsSetAsideFirst) {
  struct Case {
    const char* name;
    Json stored;
    bool withDefault;
  };
  // A stored JSON null is a value, not an absent key, so it is set aside like the others.
  const Case cases[] = {
      {"a list, with a default", Json::array({1, 2}), true},
      {"a text, with a default", "half a document", true},
      {"a number, without a default", 7, false},
      {"null, with a default", nullptr, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each row sets aside one value, so n is also its number: row 3 expects workflow.damaged.3 and
    // no workflow.damaged.4.
    ++n;
    ASSERT_TRUE(store_.box()->putSync("workflow", c.stored).ok()) << c.name;
    auto s = session();
    const std::optional<Json> fallback =
        c.withDefault ? std::optional<Json>(Json{{"data", {{"day_start", "04:00"}}}}) : std::nullopt;
    ASSERT_TRUE(awaitTask(s->load(fallback, true)).ok()) << c.name;
    // Earlier cases' values stay where they were put; this one takes the next number.
    EXPECT_EQ(store_.box()->get("workflow.damaged." + std::to_string(n)), c.stored) << c.name;
    EXPECT_FALSE(store_.box()->contains("workflow.damaged." + std::to_string(n + 1))) << c.name;
    if (c.withDefault) {
      EXPECT_EQ(s->curr({"data", "day_start"}), "04:00") << c.name;
      // Subscripting the null fallback yields null, so a missing value fails the comparison
      // instead of throwing.
      EXPECT_EQ(store_.box()->get("workflow").value_or(Json())["data"]["day_start"], "04:00") << c.name;
    } else {
      // The damaged value has left the main key and nothing replaced it; curr keeps its initial
      // empty object.
      EXPECT_EQ(s->curr(), Json::object()) << c.name;
      EXPECT_FALSE(store_.box()->contains("workflow")) << c.name;
    }
  }
  // Reopened, the documents load without setting anything aside again.
  store_.reopen();
  auto again = session();
  ASSERT_TRUE(awaitTask(again->load(Json{{"data", Json::object()}}, true)).ok());
  // The four rows used numbers 1 to 4, so another set-aside would have taken 5.
  EXPECT_FALSE(store_.box()->contains("workflow.damaged.5"));
}

TEST_F(SettingSessionTest, NothingStoredAndNoDefaultLeavesItEmptyAndSilent) {
  auto s = session();
  ASSERT_TRUE(awaitTask(s->load(std::nullopt, true)).ok());
  EXPECT_EQ(s->curr(), Json::object());
  // load returns before its signal when there is neither a stored value nor a default.
  EXPECT_EQ(notified_, 0);
  EXPECT_FALSE(store_.box()->contains("workflow"));
}

TEST_F(SettingSessionTest, EditsStayInMemoryAndTrackDirty) {
  auto s = session();
  ASSERT_TRUE(awaitTask(s->load(Json{{"data", {{"a", {{"x", 1}}}}}}, false)).ok());
  notified_ = 0;
  s->set_curr({"data", "a", "y"}, 2);
  EXPECT_TRUE(s->dirty());
  // The edit added "y" to curr alone; a path that leads nowhere in orig reads as null.
  EXPECT_EQ(s->orig({"data", "a", "y"}), nullptr);
  s->set_curr({}, 5);  // an empty path changes nothing but still notifies
  EXPECT_EQ(s->curr({"data", "a", "y"}), 2);
  s->patch_curr(s->orig());
  EXPECT_FALSE(s->dirty());
  // The patch above dropped "y", so the merge adds "z" beside the loaded "x" and nothing else
  // remains.
  s->merge_curr({{"data", {{"a", {{"z", 3}}}}}});
  EXPECT_EQ(s->curr({"data", "a"}), (Json{{"x", 1}, {"z", 3}}));
  EXPECT_TRUE(s->dirty());
  // One for each edit call: two set_curr, one patch_curr, one merge_curr.
  EXPECT_EQ(notified_, 4);
  // The default was loaded without persisting and nothing was saved, so the box has no entry.
  EXPECT_FALSE(store_.box()->contains("workflow"));
}

TEST_F(SettingSessionTest, SaveWritesMarksForSyncAndSurvivesReopen) {
  RecordingSyncSink sync;
  auto s = session();
  s->setSyncService(&sync);
  ASSERT_TRUE(awaitTask(s->load(Json{{"data", Json::object()}}, true)).ok());
  s->set_curr({"data", "idle_exit"}, 5);
  // Reset after set_curr, which signals too, so the count covers save alone.
  notified_ = 0;
  ASSERT_TRUE(awaitTask(s->save()).ok());
  EXPECT_FALSE(s->dirty());
  EXPECT_TRUE(s->syncDirty());
  EXPECT_EQ(sync.marked, std::vector<std::string>{"workflow"});
  EXPECT_EQ(notified_, 1);

  store_.reopen();
  auto again = std::make_unique<SettingSession>("workflow", store_.box());
  ASSERT_TRUE(awaitTask(again->load(std::nullopt, false)).ok());
  // The flag is stored with the document, so a change still waiting for sync is known after a
  // restart.
  EXPECT_TRUE(again->syncDirty());
  EXPECT_EQ(again->curr({"data", "idle_exit"}), 5);
}

TEST_F(SettingSessionTest, SaveFromSyncTakesTheRevisionWithoutTellingSync) {
  RecordingSyncSink sync;
  auto s = session();
  s->setSyncService(&sync);
  ASSERT_TRUE(awaitTask(s->load(Json{{"data", Json::object()}}, false)).ok());
  // A normal save first, so there is a set flag to clear and one mark in the sink. That mark must
  // still be the only one after the sync write.
  ASSERT_TRUE(awaitTask(s->save()).ok());
  ASSERT_TRUE(awaitTask(s->saveFromSync(9)).ok());
  EXPECT_EQ(s->cloudRev(), 9);
  EXPECT_FALSE(s->syncDirty());
  EXPECT_EQ(sync.marked.size(), 1u);
  const Json stored = *store_.box()->get("workflow");
  EXPECT_EQ(stored["cloud_rev"], 9);
  EXPECT_EQ(stored["sync_dirty"], false);
  // Without a revision the write goes ahead and the 9 from before is kept.
  ASSERT_TRUE(awaitTask(s->saveFromSync(std::nullopt)).ok());
  EXPECT_EQ(s->cloudRev(), 9);
}

TEST_F(SettingSessionTest, FailedSaveReachesTheCallerAndKeepsState) {
  RecordingSyncSink sync;
  auto s = session();
  s->setSyncService(&sync);
  ASSERT_TRUE(awaitTask(s->load(Json{{"data", Json::object()}}, true)).ok());
  QString announced;
  QObject::connect(s.get(), &SettingSession::saveFailed, [&](const QString& e) { announced = e; });
  // Taken before the attempt, to show that a failed write leaves the stored document as it was.
  const Json before = *store_.box()->get("workflow");
  notified_ = 0;
  // A non-finite number has no JSON text form, so the write cannot happen.
  SettingSaveResult result = awaitTask(s->set_curr_and_save({"data", "rate"}, std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(announced.isEmpty());
  EXPECT_TRUE(sync.marked.empty());
  // set_curr_and_save does not signal its edit, and save returns before its own signal on failure.
  EXPECT_EQ(notified_, 0);
  // orig is replaced only after a successful write, so the rejected number is absent from it.
  EXPECT_EQ(s->orig({"data", "rate"}), nullptr);
  EXPECT_TRUE(s->syncDirty());  // set before the write, as a retry will need
  EXPECT_EQ(*store_.box()->get("workflow"), before);
}

}  // namespace
}  // namespace kestrio
