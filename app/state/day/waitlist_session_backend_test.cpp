// The waitlist session over the real gateway: the business day's entries of the store
// oldest first, entries of another station arriving as events, the day rollover and a
// failed read.
#include "app/state/day/waitlist_session.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <algorithm>

#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/services/events/test/day_session_fixture.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

using namespace events_test;
using supabase::testing::waitUntil;

// The tag handed to every TagLog here; the exact message counts below are taken from the lines it
// collects.
const QString kTag = QStringLiteral("WaitlistSession");

// Adds a short view of the list to the shared station. The inherited constructors let a test write
// Station("wl-load").
struct Station : DaySessionStation<WaitlistSession> {
  using DaySessionStation::DaySessionStation;
  // Built afresh from the session on each call and in the session's own order, so comparing it
  // with a list checks order as well as content. An entry without a name gives an empty string
  // instead of throwing.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Json& entry : session->entries()) out.push_back(entry.value("name", std::string()));
    return out;
  }
};

// An entry as the guest form inserts it.
Json entry(const QString& storeId, const std::string& name, const std::string& ymd) {
  // Every field is valid, so a test that spoils a single one knows why the row was refused. The
  // optional columns go as explicit nulls.
  return Json{{"store_id", storeId.toStdString()},
              {"y_m_d", ymd},
              {"name", name},
              {"phone", "5551234567"},
              {"party_size", 2},
              {"status", "WAITING"},
              {"notes", nullptr},
              {"quoted_wait", nullptr}};
}

// The select("*") asks for the written row back, which is how a test learns the id the database
// gave it. A failed insert is reported and yields an empty object, so a caller's value("id", ...)
// falls back to its default.
Json insert(supabase::SupabaseClient& client, const Json& e) {
  Json written = rows(client.from("waitlist_tb").insert(e).select("*"));
  EXPECT_TRUE(written.is_array() && written.size() == 1) << written.dump();
  return written.is_array() && !written.empty() ? written.at(0) : Json::object();
}

// An entry added at a given time, written past the client.
void seed(const QString& storeId, const char* name, const char* ymd, const char* createdAt) {
  // The explicit created_at separates the age of an entry from the order of inserting. No status
  // is sent, so the row takes the table's default.
  Json added = harness().query(
      "INSERT INTO app_public.waitlist_tb (store_id, y_m_d, name, phone, party_size, created_at) VALUES ($1::uuid, $2, "
      "$3, '5550000000', 4, $4::timestamptz) RETURNING id",
      {storeId, ymd, name, createdAt});
  // An ASSERT in a helper leaves only the helper: the test itself carries on after a failed seed.
  ASSERT_TRUE(added.is_array() && added.size() == 1) << added.dump();
}

class WaitlistSessionBackend : public events_test::BackendTest {};

// Six rows differ in date, age or store, and only three may come through.
TEST_F(WaitlistSessionBackend, LoadListsTheStoresBusinessDayOldestFirst) {
  TagLog log(kTag);
  Station station("wl-load");
  Member stranger = signIn("wl-stranger");
  const QString storeId = createStore({&station.member});
  // The same member's other store: only the store filter keeps its entries out.
  const QString otherStore = createStore({&station.member});
  station.open(storeId);
  // Before five in the morning the business day is still the 10th.
  station.context->documents().workflow().set_curr({"data", "day_start"}, "05:00");
  // 04:30 on the 11th lies before the 05:00 day start, so the business date is 2026-03-10. The row
  // dated the 11th is therefore not today's yet, although the calendar says so.
  station.clock.setWallClock(QDateTime(QDate(2026, 3, 11), QTime(4, 30)));

  // Inserted as Late, Early, Middle: a read without ordering would tend to show that, while
  // created_at gives 11:00, 18:00, 20:30.
  seed(storeId, "Late", "2026-03-10", "2026-03-10 20:30:00+00");
  seed(storeId, "Early", "2026-03-10", "2026-03-10 11:00:00+00");
  seed(storeId, "Middle", "2026-03-10", "2026-03-10 18:00:00+00");
  seed(storeId, "Yesterday", "2026-03-09", "2026-03-09 19:00:00+00");
  seed(storeId, "Calendar day", "2026-03-11", "2026-03-11 03:00:00+00");
  seed(otherStore, "Elsewhere", "2026-03-10", "2026-03-10 12:00:00+00");

  ReloadResult loaded = awaitTask(station.session->load());
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  EXPECT_EQ(station.notified, 1);
  // No events service was set, which costs a warning but does not stop the read.
  EXPECT_EQ(log.count("warn StoreEventsService not available, waitlist realtime disabled"), 1);
  EXPECT_EQ(station.names(), (std::vector<std::string>{"Early", "Middle", "Late"}));
  for (const Json& e : station.session->entries()) {
    // The seeded rows named no status, so this also checks the default of the column.
    EXPECT_EQ(e.value("status", std::string()), "WAITING") << "a new entry waits";
    EXPECT_TRUE(e.contains("id") && e.contains("seated_at")) << "entries come back whole";
  }

  // Row-level security: someone outside the store neither reads nor adds entries.
  EXPECT_TRUE(rows(stranger.client->from("waitlist_tb").select("*").eq("store_id", storeId.toStdString())).empty());
  // The row itself is well formed, so the refusal is about who sends it.
  EXPECT_FALSE(
      QCoro::waitFor(stranger.client->from("waitlist_tb").insert(entry(storeId, "Intruder", "2026-03-10")).execute())
          .ok());
  // The table keeps to the party sizes and statuses the screens offer.
  Json tooMany = entry(storeId, "Crowd", "2026-03-10");
  // 21 is one past the largest party the table takes; the tests of the writes store a party of 20.
  tooMany["party_size"] = 21;
  EXPECT_FALSE(QCoro::waitFor(station.member.client->from("waitlist_tb").insert(tooMany).execute()).ok());
  Json unknown = entry(storeId, "Lost", "2026-03-10");
  unknown["status"] = "LEFT";
  EXPECT_FALSE(QCoro::waitFor(station.member.client->from("waitlist_tb").insert(unknown).execute()).ok());
}

TEST_F(WaitlistSessionBackend, AnotherStationsEntryArrivesAsAnEventAndStopsAfterDispose) {
  TagLog log(kTag);
  Station station("wl-events");
  Member other = signIn("wl-other-station");
  const QString storeId = createStore({&station.member, &other});
  station.open(storeId);
  // This load runs without a service and logs the warning for the first time. Setting a part of
  // another type below logs it again, hence the count of 2.
  ASSERT_TRUE(awaitTask(station.session->load()).ok());
  OtherEventsPart notTheService;
  station.session->setEventsService(&notTheService);
  EXPECT_EQ(log.count("warn StoreEventsService not available, waitlist realtime disabled"), 2);

  station.session->setEventsService(station.events.get());
  EXPECT_EQ(log.count("info Waitlist realtime enabled via unified events for store: " + storeId), 1);
  ASSERT_TRUE(station.startEventsHeardAfterSession(StoreEntityType::waitlist));
  // Cleared here so that the totals below count only what the events cause: 1 after the insert, 2
  // after the update.
  station.notified = 0;

  const Json added = insert(*other.client, entry(storeId, "Ada", "2026-03-10"));
  const QString id = QString::fromStdString(added.value("id", std::string()));
  // The event and the read it sets off both take time, so the list is polled for up to 15 seconds
  // instead of being checked once.
  ASSERT_TRUE(waitUntil([&] { return station.names() == std::vector<std::string>{"Ada"}; }, 15000));
  EXPECT_EQ(log.count("debug Waitlist event received: StoreEventType.insert for " + id), 1);
  EXPECT_EQ(station.notified, 1);

  // Written straight to the table by the other member, so this session can learn of it only
  // through the event.
  rows(other.client->from("waitlist_tb")
           .update(Json{{"status", "SEATED"}, {"seated_at", "2026-03-10T12:30:00"}})
           .eq("id", id.toStdString()));
  ASSERT_TRUE(waitUntil(
      [&] {
        // front() on an empty vector is undefined, so emptiness is tested first.
        return !station.session->entries().empty() &&
               station.session->entries().front().value("status", std::string()) == "SEATED";
      },
      15000));
  EXPECT_EQ(log.count("debug Waitlist event received: StoreEventType.update for " + id), 1);
  EXPECT_EQ(station.notified, 2);

  // Another entity type does not reach the session.
  const size_t linesBefore = log.lines.size();
  // Comparing the number of lines, not one message, catches any line the session might log for a
  // foreign entity.
  station.events->dispatch(insertEvent(StoreEntityType::timecard, QStringLiteral("e-1"), storeId));
  EXPECT_EQ(log.lines.size(), linesBefore);

  station.session->dispose();
  const QString later =
      QString::fromStdString(insert(*other.client, entry(storeId, "Grace", "2026-03-10")).value("id", std::string()));
  // The station's own record of heard events shows that this one did arrive. Without that wait,
  // the missing log line below could just mean that the event was still on its way.
  ASSERT_TRUE(waitUntil([&] { return std::count(station.heard.begin(), station.heard.end(), later) == 1; }, 15000));
  EXPECT_EQ(log.count("debug Waitlist event received: StoreEventType.insert for " + later), 0);
  // Disposing stops the updates but keeps the entries already read.
  EXPECT_EQ(station.names(), std::vector<std::string>{"Ada"});
}

TEST_F(WaitlistSessionBackend, BizDayReloadShowsAnEmptyDayBeforeTheNewDaysEntries) {
  Station station("wl-rollover");
  const QString storeId = createStore({&station.member});
  station.open(storeId);
  // Both days are in the table from the start, so what the session lists depends on its clock
  // alone.
  seed(storeId, "Day one", "2026-03-10", "2026-03-10 12:00:00+00");
  seed(storeId, "Day two", "2026-03-11", "2026-03-11 12:00:00+00");
  ASSERT_TRUE(awaitTask(station.session->load()).ok());
  ASSERT_EQ(station.names(), std::vector<std::string>{"Day one"});

  // Connected after the first load, so only the reload is recorded. Each signal stores the names
  // listed at that moment, which makes the intermediate empty list visible.
  std::vector<std::vector<std::string>> seen;
  QObject::connect(station.session.get(), &WaitlistSession::changed, [&] { seen.push_back(station.names()); });
  // The next day, past the demo workflow's day start.
  station.clock.setWallClock(QDateTime(QDate(2026, 3, 11), QTime(12, 0)));
  ReloadResult reloaded = awaitTask(station.session->reloadForBizDay());
  ASSERT_TRUE(reloaded.ok()) << reloaded.message();
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{}, {"Day two"}}));
}

TEST_F(WaitlistSessionBackend, AFailedReadEmptiesTheListWithoutNotifying) {
  Station station("wl-failure");
  const QString storeId = createStore({&station.member});
  station.open(storeId);
  seed(storeId, "Kept?", "2026-03-10", "2026-03-10 12:00:00+00");
  ASSERT_TRUE(awaitTask(station.session->load()).ok());
  // An entry must be listed first, or the empty list after the failure would prove nothing.
  ASSERT_EQ(station.names().size(), 1u);
  // Signed out, the client is refused.
  ASSERT_TRUE(QCoro::waitFor(station.member.client->auth().signOut()).ok());
  station.notified = 0;

  // Started after the good load, so the two lines expected below belong to the failed one.
  TagLog log(kTag);
  ReloadResult reloaded = awaitTask(station.session->load());
  EXPECT_FALSE(reloaded.ok());
  EXPECT_TRUE(station.session->entries().empty());
  // The list went from one entry to none without a signal; the caller has the returned result to
  // go by.
  EXPECT_EQ(station.notified, 0);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0], "warn StoreEventsService not available, waitlist realtime disabled");
  EXPECT_EQ(log.lines[1], "error Failed to fetch waitlist entries: " + QString::fromStdString(reloaded.message()));
}

}  // namespace
}  // namespace kestrio
