// The timecard session over the real gateway: the business day's rows of the store,
// isClockedIn from them, writes of another station arriving as events, the day
// rollover and a failed read.
#include "app/state/day/timecard_session.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <algorithm>
#include <optional>

#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/services/events/test/day_session_fixture.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

using namespace events_test;
using supabase::testing::waitUntil;

// The session logs under this tag, and the line counts below would come out as 0 if the two
// differed.
const QString kTag = QStringLiteral("TimecardSession");

struct Station : DaySessionStation<TimecardSession> {
  using DaySessionStation::DaySessionStation;
  // The ids come from the session's memory in the order it holds them, so comparing this list
  // checks the order as well as the contents. A row without the key gives an empty string.
  std::vector<std::string> employees() const {
    std::vector<std::string> ids;
    for (const Json& row : session->rows()) ids.push_back(row.value("employee_id", std::string()));
    return ids;
  }
};

// A clock entry; without an end value it has no "end" key at all.
Json entry(const std::string& employee, std::optional<Json> end) {
  // The start is the same for every entry, so the cases differ only in the employee and in how the
  // end is given.
  Json e{{"group_id", "g1"}, {"start", "2026-03-10 09:00:00"}, {"user_id", employee}};
  if (end) e["end"] = *end;
  return e;
}

// The "data" column is an object that may itself hold a "data" list of clock entries. Null entries
// leave that inner list out, which is not the same as an empty list. The filter key joins store
// and date, as in "<store id>:2026-03-10".
Json row(const QString& storeId, const std::string& employee, const std::string& ymd, Json entries) {
  Json data{{"cashier_tip", "0.00"}, {"user_id", employee}};
  if (!entries.is_null()) data["data"] = std::move(entries);
  return Json{{"store_id", storeId.toStdString()},
              {"employee_id", employee},
              {"y_m_d", ymd},
              {"filter_key", storeId.toStdString() + ":" + ymd},
              {"data", std::move(data)},
              {"status", "open"},
              {"source", "pos"}};
}

// Written past the session, as the stations' upsert writes it.
Json upsert(supabase::SupabaseClient& client, const Json& r) {
  // The three named columns are the conflict target: a second call for the same store, employee
  // and date updates the stored row instead of adding one. The event test relies on this to get
  // first an insert and then an update.
  return rows(client.from("timecard_day").upsert(r, "store_id,employee_id,y_m_d").select("*"));
}

class TimecardSessionBackend : public events_test::BackendTest {};

// Nine rows are written and six of them belong to this store's business day. The other three are
// all open, so a filter that let one through would show both in the list and in isClockedIn.
TEST_F(TimecardSessionBackend, LoadKeepsTheStoresBusinessDayAndAnswersIsClockedInFromIt) {
  TagLog log(kTag);
  Station station("tc-load");
  Member stranger = signIn("tc-stranger");
  const QString storeId = createStore({&station.member});
  // The same member's other store: only the store filter keeps its rows out.
  const QString otherStore = createStore({&station.member});
  station.open(storeId);
  // Before five in the morning the business day is still the 10th.
  station.context->documents().workflow().set_curr({"data", "day_start"}, "05:00");
  // Set before load(), because the business date of the read is worked out from this clock.
  station.clock.setWallClock(QDateTime(QDate(2026, 3, 11), QTime(4, 30)));
  supabase::SupabaseClient& client = *station.member.client;

  const std::string day = "2026-03-10";
  // The rows go in unsorted, so the expected order can only come from the read itself.
  upsert(client, row(storeId, "e-none", day, Json()));
  upsert(client, row(storeId, "e-open", day, Json::array({entry("e-open", "")})));
  upsert(client, row(storeId, "e-closed", day, Json::array({entry("e-closed", "2026-03-10 15:00:00")})));
  upsert(client, row(storeId, "e-blank", day, Json::array({entry("e-blank", "   ")})));
  upsert(client, row(storeId, "e-null", day, Json::array({entry("e-null", Json(nullptr))})));
  // The first entry is closed and the second has no "end" key, so looking at the first entry alone
  // would wrongly answer "not clocked in".
  upsert(client, row(storeId, "e-two", day,
                     Json::array({entry("e-two", "2026-03-10 14:00:00"), entry("e-two", std::nullopt)})));
  // One row for the day before, one for the calendar date of the clock and one for the other
  // store: each misses exactly one of the filters.
  upsert(client, row(storeId, "e-past", "2026-03-09", Json::array({entry("e-past", "")})));
  upsert(client, row(storeId, "e-calendar", "2026-03-11", Json::array({entry("e-calendar", "")})));
  upsert(client, row(otherStore, "e-elsewhere", day, Json::array({entry("e-elsewhere", "")})));

  ReloadResult loaded = awaitTask(station.session->load());
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  EXPECT_EQ(station.notified, 1);
  // Nobody has handed the session an events service yet, and load() warns about that once but
  // still reads the rows.
  EXPECT_EQ(log.count("warn StoreEventsService not available, timecard realtime disabled"), 1);
  // Descending by id: "e-null" comes before "e-none" because "u" sorts after "o".
  EXPECT_EQ(station.employees(),
            (std::vector<std::string>{"e-two", "e-open", "e-null", "e-none", "e-closed", "e-blank"}));
  for (const Json& r : station.session->rows()) EXPECT_TRUE(r.contains("created_at")) << "rows come back whole";

  // An end that is missing, null, empty or only blanks counts as open. The last three employees
  // are clocked in somewhere, but not in a row of this store and day.
  struct Case {
    const char* name;
    const char* employee;
    bool clockedIn;
  } cases[] = {
      {"no row today", "e-nobody", false},
      {"a row without entries", "e-none", false},
      {"an open entry", "e-open", true},
      {"a closed entry", "e-closed", false},
      {"an end of blanks only", "e-blank", true},
      {"a null end", "e-null", true},
      {"two entries, the older still open", "e-two", true},
      {"open, but on the previous day", "e-past", false},
      {"open, on the calendar date", "e-calendar", false},
      {"open, in another store", "e-elsewhere", false},
  };
  for (const Case& c : cases) EXPECT_EQ(station.session->isClockedIn(c.employee), c.clockedIn) << c.name;

  // Row-level security: someone outside the store neither reads nor writes its time cards.
  EXPECT_TRUE(rows(stranger.client->from("timecard_day").select("*").eq("store_id", storeId.toStdString())).empty());
  // Row-level security filters a select down to nothing but rejects a write with an error. The
  // call is therefore executed directly, so that its result can be examined.
  auto refused = QCoro::waitFor(stranger.client->from("timecard_day")
                                    .upsert(row(storeId, "e-open", day, Json::array()), "store_id,employee_id,y_m_d")
                                    .execute());
  EXPECT_FALSE(refused.ok());
}

// Follows a change from the other station's write through the gateway and the events service to
// the session's rows, then shows that dispose() cuts that path.
TEST_F(TimecardSessionBackend, AnotherStationsWriteArrivesAsAnEventAndStopsAfterDispose) {
  TagLog log(kTag);
  Station station("tc-events");
  Member other = signIn("tc-other-station");
  const QString storeId = createStore({&station.member, &other});
  station.open(storeId);
  ASSERT_TRUE(awaitTask(station.session->load()).ok());
  // An events part of another kind is treated like no service at all. The count of 2 is one
  // warning from load() and one from this call.
  OtherEventsPart notTheService;
  station.session->setEventsService(&notTheService);
  EXPECT_EQ(log.count("warn StoreEventsService not available, timecard realtime disabled"), 2);

  station.session->setEventsService(station.events.get());
  EXPECT_EQ(log.count("info Timecard realtime enabled via unified events for store: " + storeId), 1);
  ASSERT_TRUE(station.startEventsHeardAfterSession(StoreEntityType::timecard));
  // Reset after the load, so that the counts below stand for events alone: 1 after the insert, 2
  // after the update.
  station.notified = 0;

  const std::string day = "2026-03-10";
  upsert(*other.client, row(storeId, "e-1", day, Json::array({entry("e-1", "")})));
  // The event arrives on its own time, so the test polls for the result for up to 15 seconds
  // rather than expecting it at once.
  ASSERT_TRUE(waitUntil([&] { return station.session->isClockedIn("e-1"); }, 15000));
  EXPECT_EQ(log.count("debug Timecard event received: StoreEventType.insert for e-1"), 1);
  EXPECT_EQ(station.notified, 1);

  // Same store, employee and date as before, so the stored row is updated and the event is of the
  // update kind.
  upsert(*other.client, row(storeId, "e-1", day, Json::array({entry("e-1", "2026-03-10 17:00:00")})));
  ASSERT_TRUE(waitUntil([&] { return !station.session->isClockedIn("e-1"); }, 15000));
  EXPECT_EQ(log.count("debug Timecard event received: StoreEventType.update for e-1"), 1);
  EXPECT_EQ(station.notified, 2);

  // Another entity type does not reach the session.
  const size_t linesBefore = log.lines.size();
  station.events->dispatch(insertEvent(StoreEntityType::waitlist, QStringLiteral("w-1"), storeId));
  EXPECT_EQ(log.lines.size(), linesBefore);

  station.session->dispose();
  upsert(*other.client, row(storeId, "e-2", day, Json::array({entry("e-2", "")})));
  // Waiting until the station itself has heard of "e-2" proves the event was delivered. Without
  // this wait, the checks below would also pass if it were merely late.
  ASSERT_TRUE(waitUntil([&] { return std::count(station.heard.begin(), station.heard.end(), "e-2") == 1; }, 15000));
  EXPECT_EQ(log.count("debug Timecard event received: StoreEventType.insert for e-2"), 0);
  EXPECT_FALSE(station.session->isClockedIn("e-2"));
  // Disposing stops the updates but does not clear the rows: the last state read stays.
  EXPECT_EQ(station.employees(), std::vector<std::string>{"e-1"});
}

// Both days' rows exist from the start, so only the clock decides which of them is shown.
TEST_F(TimecardSessionBackend, BizDayReloadShowsAnEmptyDayBeforeTheNewDaysRows) {
  Station station("tc-rollover");
  const QString storeId = createStore({&station.member});
  station.open(storeId);
  supabase::SupabaseClient& client = *station.member.client;
  upsert(client, row(storeId, "e-day1", "2026-03-10", Json::array({entry("e-day1", "")})));
  upsert(client, row(storeId, "e-day2", "2026-03-11", Json::array({entry("e-day2", "")})));
  ASSERT_TRUE(awaitTask(station.session->load()).ok());
  ASSERT_EQ(station.employees(), std::vector<std::string>{"e-day1"});

  // Takes a copy of the ids at every changed signal, because the rows after the reload would no
  // longer show the step in between.
  std::vector<std::vector<std::string>> seen;
  QObject::connect(station.session.get(), &TimecardSession::changed, [&] { seen.push_back(station.employees()); });
  // The next day, past the demo workflow's day start.
  station.clock.setWallClock(QDateTime(QDate(2026, 3, 11), QTime(12, 0)));
  ReloadResult reloaded = awaitTask(station.session->reloadForBizDay());
  ASSERT_TRUE(reloaded.ok()) << reloaded.message();
  // Two signals: the first with no rows, so that yesterday's cards are not shown under the new
  // date while the read runs, the second with the new day's row.
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{}, {"e-day2"}}));
  EXPECT_FALSE(station.session->isClockedIn("e-day1"));
  EXPECT_TRUE(station.session->isClockedIn("e-day2"));
}

TEST_F(TimecardSessionBackend, AFailedReadKeepsTheRowsAndSaysNothing) {
  Station station("tc-failure");
  const QString storeId = createStore({&station.member});
  station.open(storeId);
  supabase::SupabaseClient& client = *station.member.client;
  upsert(client, row(storeId, "e-kept", "2026-03-10", Json::array({entry("e-kept", "")})));
  ASSERT_TRUE(awaitTask(station.session->load()).ok());
  // Goes straight into the database, past the client. If the later read succeeded after all,
  // "e-late" would appear next to "e-kept".
  harness().query(
      "INSERT INTO app_public.timecard_day (store_id, employee_id, y_m_d, data) VALUES ($1::uuid, 'e-late', "
      "'2026-03-10', '{}')",
      {storeId});
  // Signed out, the client is refused.
  ASSERT_TRUE(QCoro::waitFor(client.auth().signOut()).ok());
  station.notified = 0;

  TagLog log(kTag);
  ReloadResult reloaded = awaitTask(station.session->load());
  // The failure is told only through the returned result: no signal is sent and no line logged for
  // it.
  EXPECT_FALSE(reloaded.ok());
  EXPECT_FALSE(reloaded.message().empty());
  EXPECT_EQ(station.employees(), std::vector<std::string>{"e-kept"});
  EXPECT_TRUE(station.session->isClockedIn("e-kept"));
  EXPECT_EQ(station.notified, 0);
  // The single line is the warning load() gives without an events service, not a report of the
  // failed read.
  EXPECT_EQ(log.lines, std::vector<QString>{"warn StoreEventsService not available, timecard realtime disabled"});
}

}  // namespace
}  // namespace kestrio
