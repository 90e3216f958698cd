// The waitlist session over the real gateway: the business day's entries of the store
// oldest first, entries of another station arriving as events, the day rollover and a
// failed read.
#include "app/apps/waiting/models/waitlist_session.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <algorithm>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_clock.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::harness;
using events_test::Member;
using events_test::rows;
using events_test::signIn;
using supabase::testing::waitUntil;

// Must equal the tag the session logs under, or SessionLog collects nothing.
const QString kTag = QStringLiteral("WaitlistSession");

// What the session logs, as "<level> <message>".
struct SessionLog {
  std::vector<QString> lines;
  // The sink captures this, so the destructor has to replace it before the object goes.
  SessionLog() {
    setLogSink([this](LogLevel level, const QString& tag, const QString& message, const QString&) {
      if (tag == kTag) lines.push_back(QString::fromLatin1(logLevelName(level)) + QLatin1Char(' ') + message);
    });
  }
  ~SessionLog() { setLogSink({}); }
  int count(const QString& line) const { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }
};

// The station under test: its sign-in, its store context from the demo documents, a
// clock it can move, its events channel and the session.
struct Station {
  // Members are destroyed in reverse order, and this one depends on it: the session goes first,
  // while the events service it unregisters from, the context, the clock and the client it refers
  // to are all still there.
  Member member;
  QTemporaryDir dir;
  testing::FakeStoreBackend storeBackend;
  // Noon on 10 March 2026, the day most seeded entries carry.
  testing::FakeClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0))};
  std::unique_ptr<StoreContext> context;
  std::unique_ptr<StoreEventsService> events;
  std::unique_ptr<WaitlistSession> session;
  int notified = 0;

  explicit Station(const char* who) : member(signIn(who)) {}
  void open(const QString& storeId) {
    context =
        std::make_unique<StoreContext>(LocalBox::openFile(dir.filePath("store.db"), "store"), storeId, storeBackend);
    // Loads the documents, whose workflow the session needs to work out the business date.
    EXPECT_TRUE(awaitTask(context->load()).ok());
    // Created but not given to the session: a test that wants realtime calls setEventsService()
    // itself, and until then load() logs the warning.
    events = std::make_unique<StoreEventsService>(storeId, *member.client);
    session = std::make_unique<WaitlistSession>(*context, storeId, *member.client, clock);
    // Captures this, so a Station must stay where it was built.
    QObject::connect(session.get(), &WaitlistSession::changed, [this] { ++notified; });
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Json& entry : session->entries()) out.push_back(entry.value("name", std::string()));
    return out;
  }
};

// An entry as the guest form inserts it.
Json entry(const QString& storeId, const std::string& name, const std::string& ymd) {
  return Json{{"store_id", storeId.toStdString()},
              {"y_m_d", ymd},
              {"name", name},
              {"phone", "5551234567"},
              {"party_size", 2},
              {"status", "WAITING"},
              {"notes", nullptr},
              {"quoted_wait", nullptr}};
}

// Writes through the client, so the store's access rules apply, and returns the row as stored,
// with its id. On failure it returns an empty object, so a caller's value() falls back to its
// default instead of throwing.
Json insert(supabase::SupabaseClient& client, const Json& e) {
  Json written = rows(client.from("waitlist_tb").insert(e).select("*"));
  EXPECT_TRUE(written.is_array() && written.size() == 1) << written.dump();
  return written.is_array() && !written.empty() ? written.at(0) : Json::object();
}

// An entry added at a given time, written past the client.
void seed(const QString& storeId, const char* name, const char* ymd, const char* createdAt) {
  // Sets created_at by hand so that tests can choose the order, and leaves out the status so that
  // the table fills it in. The ASSERT below leaves only this helper; the test itself goes on.
  Json added = harness().query(
      "INSERT INTO app_public.waitlist_tb (store_id, y_m_d, name, phone, party_size, created_at) VALUES ($1::uuid, $2, "
      "$3, '5550000000', 4, $4::timestamptz) RETURNING id",
      {storeId, ymd, name, createdAt});
  ASSERT_TRUE(added.is_array() && added.size() == 1) << added.dump();
}

class WaitlistSessionBackend : public events_test::BackendTest {};

// Each seeded row that must stay out differs in one respect: the day before, the calendar day
// after, or another store.
TEST_F(WaitlistSessionBackend, LoadListsTheStoresBusinessDayOldestFirst) {
  SessionLog log;
  Station station("wl-load");
  Member stranger = signIn("wl-stranger");
  const QString storeId = createStore({&station.member});
  // The same member's other store: only the store filter keeps its entries out.
  const QString otherStore = createStore({&station.member});
  station.open(storeId);
  // Before five in the morning the business day is still the 10th.
  station.context->documents().workflow().set_curr({"data", "day_start"}, "05:00");
  // 04:30 lies before the 05:00 day start, so the session must ask for 2026-03-10 although the
  // calendar says the 11th.
  station.clock.setWallClock(QDateTime(QDate(2026, 3, 11), QTime(4, 30)));

  // Seeded out of order: Late, Early, Middle. The expected order can therefore only come from
  // created_at.
  seed(storeId, "Late", "2026-03-10", "2026-03-10 20:30:00+00");
  seed(storeId, "Early", "2026-03-10", "2026-03-10 11:00:00+00");
  seed(storeId, "Middle", "2026-03-10", "2026-03-10 18:00:00+00");
  seed(storeId, "Yesterday", "2026-03-09", "2026-03-09 19:00:00+00");
  // Would be listed if the session used the calendar date in place of the business date.
  seed(storeId, "Calendar day", "2026-03-11", "2026-03-11 03:00:00+00");
  seed(otherStore, "Elsewhere", "2026-03-10", "2026-03-10 12:00:00+00");

  ReloadResult loaded = awaitTask(station.session->load());
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  // One successful read gives one notification.
  EXPECT_EQ(station.notified, 1);
  // Logged because load() tries to register the handler before it reads, and no service was set.
  EXPECT_EQ(log.count("warn StoreEventsService not available, waitlist realtime disabled"), 1);
  EXPECT_EQ(station.names(), (std::vector<std::string>{"Early", "Middle", "Late"}));
  for (const Json& e : station.session->entries()) {
    EXPECT_EQ(e.value("status", std::string()), "WAITING") << "a new entry waits";
    // Neither column was named when seeding, so their presence shows that the whole row is read.
    EXPECT_TRUE(e.contains("id") && e.contains("seated_at")) << "entries come back whole";
  }

  // Row-level security: someone outside the store neither reads nor adds entries.
  EXPECT_TRUE(rows(stranger.client->from("waitlist_tb").select("*").eq("store_id", storeId.toStdString())).empty());
  EXPECT_FALSE(
      QCoro::waitFor(stranger.client->from("waitlist_tb").insert(entry(storeId, "Intruder", "2026-03-10")).execute())
          .ok());
  // The table keeps to the party sizes and statuses the screens offer.
  Json tooMany = entry(storeId, "Crowd", "2026-03-10");
  // The entry is otherwise valid, so the refusal can only come from the party size; the status
  // below is tested the same way.
  tooMany["party_size"] = 21;
  EXPECT_FALSE(QCoro::waitFor(station.member.client->from("waitlist_tb").insert(tooMany).execute()).ok());
  Json unknown = entry(storeId, "Lost", "2026-03-10");
  unknown["status"] = "LEFT";
  EXPECT_FALSE(QCoro::waitFor(station.member.client->from("waitlist_tb").insert(unknown).execute()).ok());
}

// Any part other than the events service leaves realtime off.
struct OtherEventsPart final : StoreEventsPart {
  QCoro::Task<> start() override { co_return; }
  void dispose() override {}
};

// Follows one entry from another station through insert and update, then shows that a disposed
// session ignores what still arrives.
TEST_F(WaitlistSessionBackend, AnotherStationsEntryArrivesAsAnEventAndStopsAfterDispose) {
  SessionLog log;
  Station station("wl-events");
  Member other = signIn("wl-other-station");
  // Both members belong to the store, so the second may write to its waitlist.
  const QString storeId = createStore({&station.member, &other});
  station.open(storeId);
  ASSERT_TRUE(awaitTask(station.session->load()).ok());
  OtherEventsPart notTheService;
  // The cast to StoreEventsService yields null, so this counts as having none and logs the warning
  // again: once from load(), once from here.
  station.session->setEventsService(&notTheService);
  EXPECT_EQ(log.count("warn StoreEventsService not available, waitlist realtime disabled"), 2);

  // The handler is registered on setting the service, before the service is started.
  station.session->setEventsService(station.events.get());
  EXPECT_EQ(log.count("info Waitlist realtime enabled via unified events for store: " + storeId), 1);
  // Registered after the session's handler, so it hears each event after the session.
  std::vector<QString> heard;
  station.events->registerHandler(StoreEntityType::waitlist,
                                  [&](const StoreEvent& event) { heard.push_back(event.entityId); });
  QCoro::waitFor(station.events->start());
  // The channel has to be up before the insert below, since the test relies on that insert
  // arriving as an event.
  ASSERT_TRUE(waitUntil([&] { return events_test::connected(*station.events); }, 15000));
  // Drops the notification from load(), so the counts below come from events alone.
  station.notified = 0;

  const Json added = insert(*other.client, entry(storeId, "Ada", "2026-03-10"));
  const QString id = QString::fromStdString(added.value("id", std::string()));
  // The session has no call to wait on here: the event starts the read by itself, so the test
  // polls the list until the entry shows.
  ASSERT_TRUE(waitUntil([&] { return station.names() == std::vector<std::string>{"Ada"}; }, 15000));
  EXPECT_EQ(log.count("debug Waitlist event received: StoreEventType.insert for " + id), 1);
  // One event, one read, one notification.
  EXPECT_EQ(station.notified, 1);

  rows(other.client->from("waitlist_tb")
           .update(Json{{"status", "SEATED"}, {"seated_at", "2026-03-10T12:30:00"}})
           .eq("id", id.toStdString()));
  ASSERT_TRUE(waitUntil(
      [&] {
        // The emptiness check guards front() while the list is being polled.
        return !station.session->entries().empty() &&
               station.session->entries().front().value("status", std::string()) == "SEATED";
      },
      15000));
  EXPECT_EQ(log.count("debug Waitlist event received: StoreEventType.update for " + id), 1);
  // Insert and update together: each event caused one full read.
  EXPECT_EQ(station.notified, 2);

  // Another entity type does not reach the session.
  StoreEvent timecard;
  timecard.id = QStringLiteral("t-event");
  timecard.eventType = StoreEventType::insert;
  timecard.entityType = StoreEntityType::timecard;
  timecard.entityId = QStringLiteral("e-1");
  timecard.filterKey = storeId;
  timecard.createdAt = QDateTime::currentDateTimeUtc();
  const size_t linesBefore = log.lines.size();
  // Fed straight into the service, without the backend. The session logs each event it handles, so
  // an unchanged line count shows that this one never reached it.
  station.events->dispatch(timecard);
  EXPECT_EQ(log.lines.size(), linesBefore);

  // From here on only the test's own handler is still registered.
  station.session->dispose();
  const QString later =
      QString::fromStdString(insert(*other.client, entry(storeId, "Grace", "2026-03-10")).value("id", std::string()));
  // A disposed session gives no sign to wait for. The second handler tells when the event has
  // arrived, so the checks below do not pass merely because they ran too early.
  ASSERT_TRUE(waitUntil([&] { return std::count(heard.begin(), heard.end(), later) == 1; }, 15000));
  EXPECT_EQ(log.count("debug Waitlist event received: StoreEventType.insert for " + later), 0);
  // Disposing does not clear the list: it stays as last read, without Grace.
  EXPECT_EQ(station.names(), std::vector<std::string>{"Ada"});
}

// Both days are seeded before the first load, so each read has to pick its own by date.
TEST_F(WaitlistSessionBackend, BizDayReloadShowsAnEmptyDayBeforeTheNewDaysEntries) {
  Station station("wl-rollover");
  const QString storeId = createStore({&station.member});
  station.open(storeId);
  seed(storeId, "Day one", "2026-03-10", "2026-03-10 12:00:00+00");
  seed(storeId, "Day two", "2026-03-11", "2026-03-11 12:00:00+00");
  ASSERT_TRUE(awaitTask(station.session->load()).ok());
  ASSERT_EQ(station.names(), std::vector<std::string>{"Day one"});

  // Takes a copy of the list at each notification, which makes the short-lived empty state
  // visible.
  std::vector<std::vector<std::string>> seen;
  QObject::connect(station.session.get(), &WaitlistSession::changed, [&] { seen.push_back(station.names()); });
  // The next day, past the demo workflow's day start.
  station.clock.setWallClock(QDateTime(QDate(2026, 3, 11), QTime(12, 0)));
  ReloadResult reloaded = awaitTask(station.session->reloadForBizDay());
  ASSERT_TRUE(reloaded.ok()) << reloaded.message();
  // The empty list comes from the clearing before the read, the second from the read itself.
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{}, {"Day two"}}));
}

// The first load puts an entry in the list, so that the failing one has something to empty.
TEST_F(WaitlistSessionBackend, AFailedReadEmptiesTheListWithoutNotifying) {
  Station station("wl-failure");
  const QString storeId = createStore({&station.member});
  station.open(storeId);
  seed(storeId, "Kept?", "2026-03-10", "2026-03-10 12:00:00+00");
  ASSERT_TRUE(awaitTask(station.session->load()).ok());
  ASSERT_EQ(station.names().size(), 1u);
  // Signed out, the client is refused.
  ASSERT_TRUE(QCoro::waitFor(station.member.client->auth().signOut()).ok());
  // Forgets the first load's notification; the failed read must add none.
  station.notified = 0;

  // Created after the first load, so that load's own warning is not collected.
  SessionLog log;
  ReloadResult reloaded = awaitTask(station.session->load());
  EXPECT_FALSE(reloaded.ok());
  EXPECT_TRUE(station.session->entries().empty());
  EXPECT_EQ(station.notified, 0);
  // Exactly the two lines checked below, in this order: load() tries to register first and reads
  // afterwards.
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0], "warn StoreEventsService not available, waitlist realtime disabled");
  // The result carries the same error text that was logged.
  EXPECT_EQ(log.lines[1], "error Failed to fetch waitlist entries: " + QString::fromStdString(reloaded.message()));
}

}  // namespace
}  // namespace kestrio
