// Two stations of one store syncing settings through the real gateway and cluster.
#include <gtest/gtest.h>

#include <QUuid>

#include "app/platform/supabase/realtime_channel.h"
#include "app/platform/supabase/realtime_client.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/settings_test_support.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;
using supabase::testing::waitUntil;

// One backend is shared by the tests, so none may count on empty tables; SetUp makes a new user,
// organization and store for each.
BackendHarness& harness() { return BackendHarness::shared(); }

// Store events of one store straight from its realtime channel.
class ChannelEvents final : public SettingsEventSource {
 public:
  // The channel name carries the station, so two stations sharing one client get a channel each,
  // while the filter limits both to rows of the same store.
  ChannelEvents(supabase::SupabaseClient& client, const QString& storeId, const QString& station) : client_(client) {
    channel_ = client.realtime().channel("store_events:" + storeId + ":" + station);
    channel_->onPostgresChanges({"INSERT", "app_public", "store_events", "filter_key=eq." + storeId},
                                [this](const supabase::RealtimeChange& change) {
                                  const Json& row = change.record;
                                  if (row.value("entity_type", std::string()) != "settings") return;
                                  SettingsStoreEvent event{row.value("entity_id", std::string()), std::nullopt};
                                  // A missing or non-integer revision leaves cloudRev empty, and
                                  // handleSettingsEvent then ignores the event.
                                  if (row.contains("cloud_rev") && row["cloud_rev"].is_number_integer()) {
                                    event.cloudRev = row["cloud_rev"].get<std::int64_t>();
                                  }
                                  // Looping over a copy lets a handler add or remove handlers
                                  // during the call without invalidating the iteration; one
                                  // removed that way is still called in this round.
                                  auto copy = handlers_;
                                  for (auto& [id, handler] : copy) handler(event);
                                });
    channel_->subscribe([this](supabase::ChannelStatus status, const auto&) {
      // A status other than subscribed sets this back to false. The realtime test waits on it
      // before it causes the event it wants to see.
      subscribed_ = status == supabase::ChannelStatus::subscribed;
    });
  }
  // Dropping the channel drops its listeners; the socket goes with the client.
  ~ChannelEvents() override { client_.realtime().removeChannel(channel_); }
  bool subscribed() const { return subscribed_; }
  int addSettingsHandler(Handler handler) override {
    handlers_[++next_] = std::move(handler);
    return next_;
  }
  void removeSettingsHandler(int id) override { handlers_.erase(id); }

 private:
  supabase::SupabaseClient& client_;
  supabase::RealtimeChannel* channel_;
  std::map<int, Handler> handlers_;
  int next_ = 0;
  bool subscribed_ = false;
};

// Member order matters: destruction runs from the bottom up, so the sync service goes first, while
// the event source it unregisters from and the documents it refers to still exist.
struct Station {
  std::unique_ptr<SettingsDocuments> docs;
  std::unique_ptr<ChannelEvents> events;
  std::unique_ptr<SettingsSyncService> sync;
};

class SettingsSyncBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness().ok()) << harness().error().toStdString();
    // Ten hex digits of a fresh UUID keep the address distinct per test, so latestCode is not
    // asked for an address another test used.
    email_ = "sync-" + QUuid::createUuid().toString(QUuid::Id128).left(10) + "@example.com";
    const QString user = harness().createUser(email_);
    const Json org =
        harness().query("INSERT INTO app_public.organizations (name) VALUES ('Sync Org') RETURNING id::text");
    const QString orgId = QString::fromStdString(org[0]["id"].get<std::string>());
    harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1, $2, 'admin')",
                    {orgId, user});
    const Json store = harness().query(
        "INSERT INTO app_public.stores (org_id, name) VALUES ($1, 'Sync Store') RETURNING id::text", {orgId});
    storeId_ = QString::fromStdString(store[0]["id"].get<std::string>());
    // One signed-in user on two stations of the store.
    supabase::SupabaseOptions options;
    options.url = harness().url();
    options.anonKey = harness().anonKey();
    client_ = std::make_unique<supabase::SupabaseClient>(options);
    QCoro::waitFor(client_->auth().initialize());
    ASSERT_TRUE(QCoro::waitFor(client_->auth().signInWithOtpEmail(email_)).ok());
    auto session = QCoro::waitFor(client_->auth().verifyOtp("email", email_, harness().latestCode(email_)));
    ASSERT_TRUE(session.ok()) << session.error().toString().toStdString();
  }

  std::unique_ptr<Station> station(const char* name) {
    auto s = std::make_unique<Station>();
    // Each station gets a box of its own, named after store and station, so a change reaches the
    // other one only through the backend.
    s->docs = std::make_unique<SettingsDocuments>(store_.box("store_" + storeId_ + "_" + name));
    const Json seed = {{"payment", {{"data", {{"show_cd", false}}}}},
                       {"workflow", {{"data", {{"day_start", "04:00"}}}}}};
    // EXPECT rather than ASSERT, because the fatal form returns without a value and does not
    // compile in a function that returns a pointer.
    EXPECT_TRUE(awaitTask(s->docs->load(seed)).ok());
    s->events = std::make_unique<ChannelEvents>(*client_, storeId_, name);
    s->sync = SettingsSyncService::create(s->events.get(), storeId_, *s->docs, client_.get());
    s->sync->setPullDelayMs(50);
    s->docs->setSyncService(s->sync.get());
    return s;
  }

  // Reads the row directly, past the sync code, as a JSON array with one element per row found.
  // The pushed document sits under payload.data and has a data object of its own, hence
  // payload.data.data in the tests.
  Json row(const char* key) {
    return harness().query("SELECT cloud_rev, payload FROM app_public.store_settings WHERE store_id = $1 AND id = $2",
                           {storeId_, key});
  }

  TempStore store_;
  std::unique_ptr<supabase::SupabaseClient> client_;
  QString email_;
  QString storeId_;
};

TEST_F(SettingsSyncBackendTest, TwoStationsEditingOneDocumentLoseNothing) {
  auto a = station("a");
  auto b = station("b");
  a->docs->payment().set_curr({"data", "show_cd"}, true);
  ASSERT_TRUE(awaitTask(a->docs->payment().save()).ok());
  b->docs->payment().set_curr({"data", "one_click"}, true);
  ASSERT_TRUE(awaitTask(b->docs->payment().save()).ok());

  EXPECT_EQ(awaitTask(a->sync->pushOne("payment")), SyncStatus::clean);
  EXPECT_EQ(a->docs->payment().cloudRev(), 1);
  // B has not seen A's write: its push must not replace it.
  EXPECT_EQ(awaitTask(b->sync->pushOne("payment")), SyncStatus::conflict);
  // B pushed with base revision 0 while the row stood at 1. The refusal has to leave both sides
  // alone: the row keeps A's revision and value, and B keeps its edit and stays dirty for sync.
  Json stored = row("payment");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["cloud_rev"], 1);
  EXPECT_EQ(stored[0]["payload"]["data"]["data"]["show_cd"], true);
  EXPECT_EQ(b->docs->payment().curr({"data", "one_click"}), true);
  EXPECT_TRUE(b->docs->payment().syncDirty());

  // Once B has taken A's copy, its next edit pushes over it.
  EXPECT_EQ(awaitTask(b->sync->pullOne("payment")), SyncStatus::clean);
  // The pull put A's document in B's session, so B makes its edit again. This push goes from base
  // 1 and brings the row to 2.
  b->docs->payment().set_curr({"data", "one_click"}, true);
  ASSERT_TRUE(awaitTask(b->docs->payment().save()).ok());
  EXPECT_EQ(awaitTask(b->sync->pushOne("payment")), SyncStatus::clean);
  stored = row("payment");
  EXPECT_EQ(stored[0]["cloud_rev"], 2);
  EXPECT_EQ(stored[0]["payload"]["data"]["data"], (Json{{"show_cd", true}, {"one_click", true}}));
}

TEST_F(SettingsSyncBackendTest, StaleCheckAtStartPullsNewerDocuments) {
  auto a = station("a");
  a->docs->workflow().set_curr({"data", "day_start"}, "05:00");
  ASSERT_TRUE(awaitTask(a->docs->workflow().save()).ok());
  ASSERT_EQ(awaitTask(a->sync->pushOne("workflow")), SyncStatus::clean);

  // B starts only after A's push, so it holds the seed at revision 0 against 1 on the server. The
  // seeded value must not count as an unpushed change, or the check would skip the document.
  auto b = station("b");
  const auto result = awaitTask(b->sync->checkAndPullStale());
  EXPECT_EQ(result.at("workflow"), SyncStatus::clean);
  EXPECT_EQ(b->docs->workflow().curr({"data", "day_start"}), "05:00");
  EXPECT_EQ(b->docs->workflow().cloudRev(), 1);
}

TEST_F(SettingsSyncBackendTest, RealtimeEventPullsOnTheOtherStation) {
  auto a = station("a");
  auto b = station("b");
  // B takes the row first so its copy is clean and synced.
  a->docs->workflow().set_curr({"data", "day_start"}, "05:00");
  ASSERT_TRUE(awaitTask(a->docs->workflow().save()).ok());
  ASSERT_EQ(awaitTask(a->sync->pushOne("workflow")), SyncStatus::clean);
  // Without this pull B would hold seeded data at revision 0, and handleSettingsEvent would mark
  // the coming event a conflict instead of pulling.
  ASSERT_EQ(awaitTask(b->sync->pullOne("workflow")), SyncStatus::clean);
  b->sync->enableRealtimeSync();
  ASSERT_TRUE(waitUntil([&] { return b->events->subscribed(); }, 15000));

  a->docs->workflow().set_curr({"data", "day_start"}, "06:30");
  ASSERT_TRUE(awaitTask(a->docs->workflow().save()).ok());
  ASSERT_EQ(awaitTask(a->sync->pushOne("workflow")), SyncStatus::clean);
  // pullOne patches the document before it saves the revision, so once revision 2 shows, the new
  // value is in place.
  ASSERT_TRUE(waitUntil([&] { return b->docs->workflow().cloudRev() == 2; }, 15000));
  EXPECT_EQ(b->docs->workflow().curr({"data", "day_start"}), "06:30");
  EXPECT_EQ(b->sync->getStatus("workflow"), SyncStatus::clean);
}

}  // namespace
}  // namespace kestrio
