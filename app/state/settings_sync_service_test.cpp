/*
 * Runs the settings sync service against an in-memory remote table and an event source that tests
 * fire by hand, with the documents kept in a temporary box. The fixture builds this stack anew,
 * then a test edits or saves a document, pushes, pulls or emits an event, and compares three
 * things: the status, the document's values and the remote row. Revisions tie the two sides
 * together, because a push carries a base revision and the table takes it only when it matches.
 * The last test needs no service and checks the envelope's JSON form alone.
 */
#include "app/state/settings_sync_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QSignalSpy>
#include <QTest>

#include "app/state/code_hash.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_test_support.h"
#include "app/state/store_settings_remote.h"

namespace kestrio {
namespace {

// The table in memory, with the backend's conditional push.
class FakeRemote final : public StoreSettingsRemote {
 public:
  // The payload is kept in server form and the revision beside it; envelope() joins the two again
  // on every read.
  struct Row {
    Json payload;
    std::int64_t rev;
  };
  // Keyed by document key alone. The reads ignore the store id they are given, so one fake stands
  // for one store.
  std::map<std::string, Row> rows;
  // Stays set until a test clears it, and only push looks at it: later pushes fail too, while
  // fetches go on succeeding.
  bool failNext = false;
  // Counts failed pushes as well, so an unchanged number proves that the service did not go to the
  // backend at all.
  int calls = 0;

  // Plays another station's write: it sets the revision outright, with no base check, and leaves
  // the call counter alone.
  void put(const std::string& key, Json data, std::int64_t rev) {
    SettingEnvelope e;
    e.storeId = "s1";
    e.id = QString::fromStdString(key);
    e.ts = QDateTime::currentDateTimeUtc();
    e.data = std::move(data);
    rows[key] = {e.toServerJson(), rev};
  }

  QCoro::Task<RemoteResult<PushAnswer>> push(SettingEnvelope envelope, std::int64_t baseRev) override {
    ++calls;
    if (failNext) co_return RemoteResult<PushAnswer>::failure(RemoteOutcome::failed, "network down");
    const std::string key = envelope.id.toStdString();
    auto it = rows.find(key);
    // A missing row counts as revision 0, so a push from base 0 creates it and is answered with
    // revision 1.
    const std::int64_t current = it == rows.end() ? 0 : it->second.rev;
    // A refused push is still a successful call. With the row at 3 and a base of 0 the answer is
    // {false, 3} and the row stays as it was.
    if (current != baseRev) co_return RemoteResult<PushAnswer>::success(RemoteOutcome::ok, PushAnswer{false, current});
    rows[key] = {envelope.toServerJson(), current + 1};
    co_return RemoteResult<PushAnswer>::success(RemoteOutcome::ok, PushAnswer{true, current + 1});
  }
  // A missing row is a success holding no envelope, which lets the caller tell it from a failed
  // call.
  QCoro::Task<RemoteResult<std::optional<SettingEnvelope>>> fetch(QString, QString key) override {
    ++calls;
    auto it = rows.find(key.toStdString());
    if (it == rows.end())
      co_return RemoteResult<std::optional<SettingEnvelope>>::success(RemoteOutcome::ok, std::nullopt);
    co_return RemoteResult<std::optional<SettingEnvelope>>::success(RemoteOutcome::ok, envelope(it->second));
  }
  // Keys without a row are skipped, so the answer can be shorter than the list and has to be
  // matched by id, not by position.
  QCoro::Task<RemoteResult<std::vector<SettingEnvelope>>> fetchMany(QString, QStringList keys) override {
    ++calls;
    std::vector<SettingEnvelope> out;
    for (const QString& key : keys) {
      auto it = rows.find(key.toStdString());
      if (it != rows.end()) out.push_back(envelope(it->second));
    }
    co_return RemoteResult<std::vector<SettingEnvelope>>::success(RemoteOutcome::ok, out);
  }
  QCoro::Task<RemoteResult<std::map<std::string, std::int64_t>>> fetchAllVersions(QString) override {
    ++calls;
    std::map<std::string, std::int64_t> out;
    for (const auto& [key, row] : rows) out[key] = row.rev;
    co_return RemoteResult<std::map<std::string, std::int64_t>>::success(RemoteOutcome::ok, out);
  }

 private:
  // The row's revision overwrites whatever the payload carries, since push stores the payload as
  // sent and raises only the row's number. The payload must parse, because value() is taken
  // unchecked.
  static SettingEnvelope envelope(const Row& row) {
    SettingEnvelope e = SettingEnvelope::fromJson(row.payload).value();
    e.cloudRev = row.rev;
    return e;
  }
};

// Handlers run inside emitEvent, so a test can check the status on the very next line without
// running the event loop.
class FakeEvents final : public SettingsEventSource {
 public:
  int addSettingsHandler(Handler handler) override {
    handlers[++next] = std::move(handler);
    return next;
  }
  void removeSettingsHandler(int id) override { handlers.erase(id); }
  void emitEvent(const std::string& key, std::optional<std::int64_t> rev) {
    // Iterates over a copy, so a handler that adds or removes handlers while it runs cannot
    // invalidate the loop.
    auto copy = handlers;
    for (auto& [id, h] : copy) h(SettingsStoreEvent{key, rev});
  }
  std::map<int, Handler> handlers;
  int next = 0;
};

// Members are public because the case table below reaches them through a SettingsSyncTest
// reference from plain lambdas, where protected access would not compile.
class SettingsSyncTest : public ::testing::Test {
 public:
  // Also called by hand between table cases, so it has to tear down an earlier stack before
  // building the next. Users go before what they use: service, documents, store.
  void SetUp() override {
    sync_.reset();
    docs_.reset();
    // The old store must be gone before the new one is made. Assigning directly would construct
    // the new one first, and the old one's destructor would then clear the storage root just set.
    store_.reset();
    store_ = std::make_unique<TempStore>();
    docs_ = std::make_unique<SettingsDocuments>(store_->box());
    // Tests rely on these values: a station entry to be replaced, an empty "fees" document with
    // nothing to lose, and a day start to change.
    const Json seed = {{"payment", {{"data", {{"station1", {{"pax", true}}}}}}},
                       {"fees", {{"data", Json::object()}}},
                       {"workflow", {{"data", {{"day_start", "04:00"}}}}}};
    ASSERT_TRUE(awaitTask(docs_->load(seed)).ok());
    remote_ = std::make_shared<FakeRemote>();
    sync_ = std::make_unique<SettingsSyncService>("s1", *docs_, remote_, &events_);
    sync_->setPullDelayMs(0);
    docs_->setSyncService(sync_.get());
  }
  // Runs the event loop until the signal arrives and takes its second argument, the status. Call
  // it before the loop has run the pull, since a signal emitted earlier would be missed.
  SyncStatus waitForAutoPull() {
    return std::get<1>(QCoro::waitFor(qCoro(sync_.get(), &SettingsSyncService::autoPullFinished)));
  }

  // Declaration order matters: members are destroyed in reverse, so the service goes before the
  // documents and event source it was given, and the store goes last.
  std::unique_ptr<TempStore> store_;
  std::shared_ptr<FakeRemote> remote_;
  FakeEvents events_;
  std::unique_ptr<SettingsDocuments> docs_;
  std::unique_ptr<SettingsSyncService> sync_;
};

TEST_F(SettingsSyncTest, SaveMarksDirtyAndPushTakesTheNewRevision) {
  EXPECT_EQ(sync_->getStatus("payment"), SyncStatus::clean);
  docs_->payment().set_curr({"data", "show_cd"}, true);
  ASSERT_TRUE(awaitTask(docs_->payment().save()).ok());
  EXPECT_EQ(sync_->getStatus("payment"), SyncStatus::dirty);
  EXPECT_EQ(awaitTask(sync_->pushOne("payment")), SyncStatus::clean);
  EXPECT_EQ(docs_->payment().cloudRev(), 1);
  EXPECT_FALSE(docs_->payment().syncDirty());
  // "data" appears twice because the envelope wraps the whole document, which has a "data" member
  // of its own.
  EXPECT_EQ(remote_->rows["payment"].payload["data"]["data"]["show_cd"], true);
  EXPECT_FALSE(remote_->rows["payment"].payload.contains("local"));
  // The revision must reach the stored copy too, not just the session in memory.
  EXPECT_EQ(store_->box()->get("payment").value()["cloud_rev"], 1);
}

// The codes are set but not saved, so the push itself has to turn them into hashes before anything
// leaves the station.
TEST_F(SettingsSyncTest, PushingUnsavedClearSecretsHashesEachOnceOffTheUiThread) {
  docs_->users().set_curr({"data"}, Json{{"e1", {{"kind", "EMPLOYEE"}, {"code", "1234"}, {"card", "4111"}}},
                                         {"e2", {{"kind", "EMPLOYEE"}, {"code", "5678"}}}});
  const auto before = codeHashesMade();
  auto pushing = sync_->pushOne("users");
  // The fake remote never suspends, so a task that is unfinished here must be waiting on work of
  // the service's own.
  EXPECT_FALSE(pushing.isReady()) << "the push hashed on the UI thread";
  EXPECT_EQ(awaitTask(std::move(pushing)), SyncStatus::clean);
  // Three values are hashed: code and card of e1, code of e2. The counter runs on across tests,
  // hence the difference.
  EXPECT_EQ(codeHashesMade() - before, 3u) << "a value was hashed for the push and again for the write";
  const std::string pushed = remote_->rows["users"].payload.dump();
  for (const char* clear : {"1234", "4111", "5678"}) EXPECT_EQ(pushed.find(clear), std::string::npos) << clear;
  // Both sides must hold the same hash, so the remote and the station agree on the user's code.
  EXPECT_EQ(remote_->rows["users"].payload["data"]["data"]["e1"]["code"], docs_->users().curr({"data", "e1", "code"}));
}

// The document was never pulled, so its base is 0 against a row at 3. Both versions must survive:
// the other station's row and the local edit, which stays marked as unpushed.
TEST_F(SettingsSyncTest, PushOverAnotherStationsWriteIsAConflictAndLosesNothing) {
  remote_->put("payment", {{"data", {{"from", "other station"}}}}, 3);
  docs_->payment().set_curr({"data", "show_cd"}, true);
  ASSERT_TRUE(awaitTask(docs_->payment().save()).ok());
  EXPECT_EQ(awaitTask(sync_->pushOne("payment")), SyncStatus::conflict);
  EXPECT_EQ(sync_->getStatus("payment"), SyncStatus::conflict);
  EXPECT_EQ(remote_->rows["payment"].rev, 3);
  EXPECT_EQ(remote_->rows["payment"].payload["data"]["data"]["from"], "other station");
  EXPECT_EQ(docs_->payment().curr({"data", "show_cd"}), true);
  EXPECT_TRUE(docs_->payment().syncDirty());
}

TEST_F(SettingsSyncTest, PushFailuresEndInError) {
  // An unknown key fails before the backend is called and leaves no error status behind.
  EXPECT_EQ(awaitTask(sync_->pushOne("not_a_document")), SyncStatus::error);
  EXPECT_EQ(remote_->calls, 0);
  EXPECT_EQ(sync_->getStatus("not_a_document"), SyncStatus::clean);
  remote_->failNext = true;
  EXPECT_EQ(awaitTask(sync_->pushOne("fees")), SyncStatus::error);
  EXPECT_EQ(sync_->getStatus("fees"), SyncStatus::error);
}

TEST_F(SettingsSyncTest, PullReplacesTheDocumentAndMissingRowsLeaveItAlone) {
  remote_->put("workflow", {{"data", {{"day_start", "05:30"}}}}, 4);
  EXPECT_EQ(awaitTask(sync_->pullOne("workflow")), SyncStatus::clean);
  EXPECT_EQ(docs_->workflow().curr({"data", "day_start"}), "05:30");
  EXPECT_EQ(docs_->workflow().cloudRev(), 4);
  // No "fees" row exists, so the pull finds nothing, counts as clean and must not empty the
  // document.
  const Json before = docs_->fees().curr();
  EXPECT_EQ(awaitTask(sync_->pullOne("fees")), SyncStatus::clean);
  EXPECT_EQ(docs_->fees().curr(), before);
}

TEST_F(SettingsSyncTest, StaleCheckPullsOnlyDocumentsWithoutLocalChanges) {
  remote_->put("payment", {{"data", {{"station1", {{"codepay", true}}}}}}, 5);  // seed is replaced
  remote_->put("workflow", {{"data", {{"day_start", "06:00"}}}}, 2);
  docs_->workflow().set_curr({"data", "day_start"}, "03:00");
  ASSERT_TRUE(awaitTask(docs_->workflow().save()).ok());  // unpushed: never pulled
  int notified = 0;
  // Connected after the save, so only signals from the check itself are counted.
  QObject::connect(sync_.get(), &SettingsSyncService::statusChanged, [&] { ++notified; });
  const auto result = awaitTask(sync_->checkAndPullStale());
  EXPECT_EQ(result.at("payment"), SyncStatus::clean);
  // The row is newer at revision 2, yet the check reports the unpushed document as dirty and keeps
  // its 03:00.
  EXPECT_EQ(result.at("workflow"), SyncStatus::dirty);
  EXPECT_EQ(result.at("fees"), SyncStatus::clean);
  // A pull replaces and does not merge: the seeded "pax" flag of station1 is gone.
  EXPECT_EQ(docs_->payment().curr({"data", "station1"}), (Json{{"codepay", true}}));
  EXPECT_EQ(docs_->payment().cloudRev(), 5);
  EXPECT_EQ(docs_->workflow().curr({"data", "day_start"}), "03:00");
  EXPECT_EQ(notified, 1);
}

TEST_F(SettingsSyncTest, StaleCheckWithNothingNewerStaysQuiet) {
  int notified = 0;
  QObject::connect(sync_.get(), &SettingsSyncService::statusChanged, [&] { ++notified; });
  const auto result = awaitTask(sync_->checkAndPullStale());
  // The table is empty, yet each document still gets an entry in the result.
  EXPECT_EQ(result.size(), 26u);
  EXPECT_EQ(notified, 0);
}

TEST_F(SettingsSyncTest, EventForACleanDocumentPullsIt) {
  remote_->put("fees", {{"data", {{"svc", 1}}}}, 1);
  ASSERT_EQ(awaitTask(sync_->pullOne("fees")), SyncStatus::clean);
  sync_->enableRealtimeSync();
  // Enabling twice must leave one handler, or each event would be handled twice.
  sync_->enableRealtimeSync();
  EXPECT_EQ(events_.handlers.size(), 1u);
  // The new row goes in before the event, because the pull it triggers reads the table.
  remote_->put("fees", {{"data", {{"svc", 2}}}}, 2);
  events_.emitEvent("fees", 2);
  EXPECT_EQ(sync_->getStatus("fees"), SyncStatus::stale);
  EXPECT_EQ(waitForAutoPull(), SyncStatus::clean);
  EXPECT_EQ(docs_->fees().curr({"data", "svc"}), 2);
}

// Each case prepares "fees", emits one event and expects the given status with the document's
// values untouched.
TEST_F(SettingsSyncTest, EventsThatMustNotReplaceLocalWork) {
  struct Case {
    const char* name;
    std::function<void(SettingsSyncTest&)> arrange;
    std::optional<std::int64_t> rev;
    SyncStatus expected;
  };
  const Case cases[] = {
      {"same revision changes nothing",
       [](SettingsSyncTest& t) {
         // The pull brings the document to revision 7, the same as the event's, so nothing is
         // newer.
         t.remote_->put("fees", {{"data", {{"a", 1}}}}, 7);
         (void)awaitTask(t.sync_->pullOne("fees"));
       },
       7, SyncStatus::clean},
      {"no revision is ignored", [](SettingsSyncTest&) {}, std::nullopt, SyncStatus::clean},
      {"saved locally is a conflict",
       [](SettingsSyncTest& t) {
         t.remote_->put("fees", {{"data", {{"a", 1}}}}, 1);
         (void)awaitTask(t.sync_->pullOne("fees"));
         t.docs_->fees().set_curr({"data", "a"}, 2);
         (void)awaitTask(t.docs_->fees().save());
       },
       2, SyncStatus::conflict},
      {"unpushed after a failed push is a conflict",
       [](SettingsSyncTest& t) {
         t.remote_->put("fees", {{"data", {{"a", 1}}}}, 1);
         (void)awaitTask(t.sync_->pullOne("fees"));
         (void)awaitTask(t.docs_->fees().save());
         // The failed push leaves the saved change unpushed with an error, which must protect it
         // just as a dirty mark does.
         t.remote_->failNext = true;
         (void)awaitTask(t.sync_->pushOne("fees"));
       },
       2, SyncStatus::conflict},
      {"edited on a page, not yet saved, is a conflict",
       [](SettingsSyncTest& t) {
         t.remote_->put("fees", {{"data", {{"a", 1}}}}, 1);
         (void)awaitTask(t.sync_->pullOne("fees"));
         // No save follows, so the change exists only in the session's current values.
         t.docs_->fees().set_curr({"data", "a"}, 2);
       },
       2, SyncStatus::conflict},
      {"first sync with local data",
       [](SettingsSyncTest& t) {
         // Never synced, so the revision is still 0; taking the row would drop data the remote has
         // never seen.
         t.docs_->fees().set_curr({"data", "a"}, 1);
       },
       1, SyncStatus::conflict},
  };
  for (const auto& c : cases) {
    SetUp();
    sync_->enableRealtimeSync();
    c.arrange(*this);
    const Json before = docs_->fees().curr();
    events_.emitEvent("fees", c.rev);
    // The pull delay is 0, so these rounds give a wrongly scheduled pull the chance to run before
    // the checks.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(sync_->getStatus("fees"), c.expected) << c.name;
    EXPECT_EQ(docs_->fees().curr(), before) << c.name;
  }
}

TEST_F(SettingsSyncTest, ASaveWhileThePullWaitsTurnsItIntoAConflict) {
  remote_->put("fees", {{"data", {{"a", 1}}}}, 1);
  ASSERT_EQ(awaitTask(sync_->pullOne("fees")), SyncStatus::clean);
  // A real delay opens a window between the event and the pull in which the station can save.
  sync_->setPullDelayMs(50);
  sync_->enableRealtimeSync();
  remote_->put("fees", {{"data", {{"a", "from another station"}}}}, 2);
  events_.emitEvent("fees", 2);
  ASSERT_EQ(sync_->getStatus("fees"), SyncStatus::stale);
  // The station saves its own change while the pull waits.
  docs_->fees().set_curr({"data", "a"}, "mine");
  ASSERT_TRUE(awaitTask(docs_->fees().save()).ok());
  // Read just before the wait, so the check below shows the conflict was found without a fetch.
  const int callsBefore = remote_->calls;
  QSignalSpy finished(sync_.get(), &SettingsSyncService::autoPullFinished);
  // Outlasts the 50 ms delay by a wide margin and runs the event loop, so the timer does fire.
  QTest::qWait(200);

  EXPECT_EQ(sync_->getStatus("fees"), SyncStatus::conflict);
  EXPECT_EQ(docs_->fees().curr({"data", "a"}), "mine") << "the pull replaced the station's save";
  EXPECT_EQ(remote_->calls, callsBefore) << "the pull went to the backend";
  EXPECT_EQ(finished.count(), 0);
}

TEST_F(SettingsSyncTest, DisposedServiceNeitherHearsNorPulls) {
  sync_->enableRealtimeSync();
  remote_->put("fees", {{"data", {{"svc", 9}}}}, 3);
  // fees is seeded with empty data and no edits: no first-sync conflict, nothing local.
  events_.emitEvent("fees", 3);
  EXPECT_EQ(sync_->getStatus("fees"), SyncStatus::stale);
  // Comes after the event but before the loop runs, so it must drop a pull already scheduled as
  // well as the handler. The row at revision 3 would have changed cloudRev had the pull run.
  sync_->dispose();
  EXPECT_TRUE(events_.handlers.empty());
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(docs_->fees().cloudRev(), 0);
}

TEST(SettingEnvelope, JsonFormAndRequiredKeys) {
  SettingEnvelope e;
  e.storeId = "s1";
  e.id = "fees";
  e.ts = QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC);
  e.local = Json{{"k", 1}};
  const Json j = e.toJson();
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  // The order is compared too, so the JSON type has to keep keys as inserted.
  EXPECT_EQ(keys, (std::vector<std::string>{"store_id", "id", "tb", "schema_version", "ts", "updated_by", "updated_at",
                                            "data", "cloud_rev", "local"}));
  EXPECT_EQ(j["ts"], "2026-12-16T10:00:00.000Z");
  EXPECT_FALSE(e.toServerJson().contains("local"));
  auto back = SettingEnvelope::fromJson(j);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value().ts, e.ts);
  // Each round removes one key from a complete copy, so a failure has a single cause.
  for (const char* required : {"store_id", "id", "ts", "data"}) {
    Json broken = j;
    broken.erase(required);
    EXPECT_FALSE(SettingEnvelope::fromJson(broken).ok()) << required;
  }
}

}  // namespace
}  // namespace kestrio
