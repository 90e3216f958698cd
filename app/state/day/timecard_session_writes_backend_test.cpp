// The timecard session's writes over the real gateway: clock-in, clock-out and the
// cashier tip on one employee's row of the business day, the row's other values kept,
// the business date before the day start, a failed backend, and two stations writing
// one row at once.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <optional>

#include "app/platform/await_task_for_test.h"
#include "app/services/events/test/day_session_fixture.h"
#include "app/state/day/timecard_day_write.h"
#include "app/state/day/timecard_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/utils/json_utils.h"

namespace kestrio {
namespace {

using events_test::DaySessionStation;

const QString kWritesTag = QStringLiteral("TimecardSession");
// The default date of stored() and put(). It must agree with the clock set in SetUp, or the tests
// would look at another day's row than the session writes.
const std::string kWritesDay = "2026-03-10";

// Adds direct access to the stored rows, so that a test can prepare and check them without relying
// on the session's own memory.
struct WritesStation : DaySessionStation<TimecardSession> {
  using DaySessionStation::DaySessionStation;
  // The employee's stored row of the day, read past the session.
  std::optional<Json> stored(const std::string& employee, const std::string& ymd = kWritesDay) {
    // Store, employee and date are the conflict target of the upserts, which the database keeps
    // unique, so at most one row can come back.
    const Json found = events_test::rows(member.client->from("timecard_day")
                                             .select("*")
                                             .eq("store_id", storeId.toStdString())
                                             .eq("employee_id", employee)
                                             .eq("y_m_d", ymd));
    if (found.empty()) return std::nullopt;
    return found.front();
  }
  // Replaces the whole "data" column and does not merge it: keys stored earlier but missing from
  // the new value are gone. The session learns of it only through its next read.
  void put(const std::string& employee, Json data, Json status = "open", Json source = "pos") {
    events_test::rows(member.client->from("timecard_day")
                          .upsert(Json{{"store_id", storeId.toStdString()},
                                       {"employee_id", employee},
                                       {"y_m_d", kWritesDay},
                                       {"filter_key", storeId.toStdString() + ":" + kWritesDay},
                                       {"data", std::move(data)},
                                       {"status", std::move(status)},
                                       {"source", std::move(source)}},
                                  "store_id,employee_id,y_m_d")
                          .select("*"));
  }
  // Has to be set before stored() or put() is called, since both use it to find the row.
  QString storeId;
};

// The end is passed as Json so that a test can store an empty text, blanks or a real null.
Json writesEntry(const char* start, Json end) {
  return Json{{"end", std::move(end)}, {"group_id", "g1"}, {"start", start}, {"user_id", "e"}};
}

class TimecardSessionWrites : public events_test::BackendTest {
 protected:
  // The order matters: the store must exist before the station opens it, and the clock must be set
  // before load() works out the business date. The time 12:00:05 comes back in the expected
  // "start", "end" and "ts" values.
  void SetUp() override {
    events_test::BackendTest::SetUp();
    station = std::make_unique<WritesStation>("tc-writes");
    station->storeId = events_test::createStore({&station->member});
    station->open(station->storeId);
    (void)awaitTask(station->context->setStation(QStringLiteral("counter-1")));
    station->clock.setWallClock(QDateTime(QDate(2026, 3, 10), QTime(12, 0, 5)));
    ASSERT_TRUE(awaitTask(station->session->load()).ok());
  }
  std::unique_ptr<WritesStation> station;
};

// Takes one employee through a whole day: refused clock-out, clock-in that makes the row, refused
// second clock-in, clock-out.
TEST_F(TimecardSessionWrites, NoRowClockOutFailsAndClockInCreatesTheRow) {
  events_test::TagLog log(kWritesTag);
  TimecardSession& s = *station->session;
  EXPECT_FALSE(awaitTask(s.clockOut("e1")));
  EXPECT_FALSE(station->stored("e1")) << "a refused clock-out writes nothing";

  // Clears what the load in SetUp counted, so that the 1 below belongs to the clock-in.
  station->notified = 0;
  ASSERT_TRUE(awaitTask(s.clockIn("e1", "Ann", "g2", "Kitchen")));
  EXPECT_EQ(station->notified, 1) << "the day is read again before the answer";
  // Can be asked right away without waiting for an event, because clockIn() answers only after it
  // has read the day again.
  EXPECT_TRUE(s.isClockedIn("e1"));
  const std::optional<Json> row = station->stored("e1");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->at("filter_key"), station->storeId.toStdString() + ":" + kWritesDay);
  EXPECT_EQ(row->at("status"), "open");
  EXPECT_EQ(row->at("source"), "pos");
  const Json& data = row->at("data");
  // There was no row to take a tip from, so a new one starts at "0.00".
  EXPECT_EQ(data.at("cashier_tip"), "0.00");
  EXPECT_EQ(data.at("modifier"), "e1");
  EXPECT_EQ(data.at("user_id"), "e1");
  // The business date without a time, whereas "ts" below holds the full time of the write.
  EXPECT_EQ(data.at("service_time"), kWritesDay);
  EXPECT_EQ(data.at("station"), "counter-1");
  EXPECT_EQ(data.at("ts"), "2026-03-10 12:00:05");
  ASSERT_EQ(data.at("data").size(), 1u);
  const Json& entry = data.at("data").front();
  // The backend keeps JSON objects in its own key order; the order sent is checked on the loopback backend.
  EXPECT_TRUE(deepEquals(entry, Json{{"end", ""}, {"group_id", "g2"}, {"group_name", "Kitchen"}, {"group_rate", ""},
                                     {"service_time", kWritesDay}, {"start", "2026-03-10 12:00:05"},
                                     {"user_id", "e1"}, {"user_name", "Ann"}}))
      << entry.dump();
  // The log was started before the refused clock-out, so this exact list also shows that clock-out
  // logs nothing.
  EXPECT_EQ(log.lines, (std::vector<QString>{
                           "debug === CLOCK IN START === employeeId=e1, groupId=g2",
                           "debug Clock in: fetching existing for e1 on 2026-03-10",
                           "debug Clock in: existing row = false",
                           "debug Clock in: upserting payload for e1",
                           "debug Clock in: upsert success, fetching today",
                           "info Clock in: SUCCESS",
                       }));

  // Clocked in already: checked on the stored row, whatever the screen saw.
  EXPECT_FALSE(awaitTask(s.clockIn("e1", "Ann", "g2", "Kitchen")));
  // The refusal must leave the list at one entry; a second one would count the employee's time
  // twice.
  EXPECT_EQ(station->stored("e1")->at("data").at("data").size(), 1u);

  station->clock.setWallClock(QDateTime(QDate(2026, 3, 10), QTime(17, 30, 0)));
  ASSERT_TRUE(awaitTask(s.clockOut("e1")));
  EXPECT_FALSE(s.isClockedIn("e1"));
  // Clocking out fills in "end" and adds the station to the existing entry, while "start" stays as
  // the clock-in wrote it.
  const Json closed = station->stored("e1")->at("data").at("data").front();
  EXPECT_EQ(closed.at("end"), "2026-03-10 17:30:00");
  EXPECT_EQ(closed.at("station"), "counter-1");
  EXPECT_EQ(closed.at("start"), "2026-03-10 12:00:05");
}

// Each write changes a copy of the stored row, so values it knows nothing about have to come back
// as they were.
TEST_F(TimecardSessionWrites, EachWriteKeepsWhatItDoesNotSet) {
  TimecardSession& s = *station->session;
  // A tip alone makes a row without an entry list.
  ASSERT_TRUE(awaitTask(s.updateCashierTip("7.25", "e-tip")));
  const Json tipOnly = station->stored("e-tip")->at("data");
  // The inner entry list is absent, not empty: a tip makes no claim about clock entries.
  EXPECT_FALSE(tipOnly.contains("data"));
  EXPECT_EQ(tipOnly.at("cashier_tip"), "7.25");
  EXPECT_EQ(station->stored("e-tip")->at("status"), "open");

  // A stored number tip goes back as text; status, source and foreign keys survive every write.
  station->put("e-web", Json{{"cashier_tip", 12.5}, {"note_by_report", "kept"}}, "closed", "web");
  ASSERT_TRUE(awaitTask(s.clockIn("e-web", "Bo", "g1", "Bar")));
  Json row = *station->stored("e-web");
  // The clock-in does not set the tip, yet writing the row turns the stored number 12.5 into the
  // text "12.5".
  EXPECT_EQ(row.at("data").at("cashier_tip"), "12.5");
  EXPECT_EQ(row.at("data").at("note_by_report"), "kept");
  // A clock-in does not reopen the row: the status is set to "open" only when the row is made.
  EXPECT_EQ(row.at("status"), "closed");
  EXPECT_EQ(row.at("source"), "web");
  ASSERT_TRUE(awaitTask(s.clockOut("e-web")));
  ASSERT_TRUE(awaitTask(s.updateCashierTip("3.00", "e-web")));
  row = *station->stored("e-web");
  EXPECT_EQ(row.at("status"), "closed");
  EXPECT_EQ(row.at("source"), "web");
  EXPECT_EQ(row.at("data").at("note_by_report"), "kept");
  // The text is stored as it was passed, with its zeros, and not reformatted as a number.
  EXPECT_EQ(row.at("data").at("cashier_tip"), "3.00");
  EXPECT_EQ(row.at("data").at("data").size(), 1u) << "the tip leaves the entries alone";
  // The end written by the clock-out must survive the tip that followed it.
  EXPECT_FALSE(row.at("data").at("data").front().at("end").get<std::string>().empty());
}

// The entry list runs from newest to oldest, so "newest open" means the first entry in the list
// that has no end.
TEST_F(TimecardSessionWrites, ClockOutClosesTheNewestOpenEntryAndBlankEndsCountAsOpen) {
  TimecardSession& s = *station->session;
  station->put("e-two", Json{{"data", Json::array({writesEntry("2026-03-10 10:00:00", ""),
                                                   writesEntry("2026-03-10 08:00:00", Json(nullptr))})}});
  station->put("e-blank", Json{{"data", Json::array({writesEntry("2026-03-10 09:00:00", "   ")})}});
  // put() goes past the session, and isClockedIn() answers from memory, so the rows must be read
  // again first.
  ASSERT_TRUE(awaitTask(s.load()).ok());
  EXPECT_TRUE(s.isClockedIn("e-blank"));

  ASSERT_TRUE(awaitTask(s.clockOut("e-two")));
  Json entries = station->stored("e-two")->at("data").at("data");
  // The first clock-out closes the 10:00 entry and leaves the 08:00 one open, so the employee
  // still counts as clocked in. The second closes the 08:00 one, and the third finds nothing and
  // is refused.
  EXPECT_EQ(entries[0].at("end"), "2026-03-10 12:00:05") << "the first in the list is the newer";
  EXPECT_TRUE(entries[1].at("end").is_null());
  EXPECT_TRUE(s.isClockedIn("e-two"));
  ASSERT_TRUE(awaitTask(s.clockOut("e-two")));
  EXPECT_FALSE(s.isClockedIn("e-two"));
  EXPECT_FALSE(awaitTask(s.clockOut("e-two"))) << "nothing open any more";

  ASSERT_TRUE(awaitTask(s.clockOut("e-blank")));
  // An end of three blanks is overwritten like an empty one, in line with isClockedIn(), which
  // took the entry for open.
  EXPECT_EQ(station->stored("e-blank")->at("data").at("data")[0].at("end"), "2026-03-10 12:00:05");
  EXPECT_FALSE(s.isClockedIn("e-blank"));
}

// At 02:30 on the 11th, with a day start of 03:00, the business date is still the 10th.
TEST_F(TimecardSessionWrites, BeforeTheDayStartTheRowIsThePreviousDate) {
  station->context->documents().workflow().set_curr({"data", "day_start"}, "03:00");
  station->clock.setWallClock(QDateTime(QDate(2026, 3, 11), QTime(2, 30, 0)));
  ASSERT_TRUE(awaitTask(station->session->clockIn("e-night", "Cy", "g1", "Bar")));
  // Nothing may be filed under the calendar date, or the night shift would be split over two rows.
  EXPECT_FALSE(station->stored("e-night", "2026-03-11"));
  const std::optional<Json> row = station->stored("e-night", "2026-03-10");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->at("data").at("service_time"), "2026-03-10");
  EXPECT_EQ(row->at("data").at("data")[0].at("service_time"), "2026-03-10");
  // Only the dates of the row and the entry move back to the 10th. The start keeps the real time
  // of the 11th.
  EXPECT_EQ(row->at("data").at("data")[0].at("start"), "2026-03-11 02:30:00");
  EXPECT_TRUE(station->session->isClockedIn("e-night"));
}

// With the gateway stopped each write fails at its first step, reading the stored row, and must
// answer false without touching the rows in memory.
TEST_F(TimecardSessionWrites, AStoppedBackendFailsEveryWriteAndKeepsTheRows) {
  TimecardSession& s = *station->session;
  station->put("e-kept", Json{{"data", Json::array({writesEntry("2026-03-10 09:00:00", "")})}});
  ASSERT_TRUE(awaitTask(s.load()).ok());
  events_test::TagLog log(kWritesTag);
  events_test::harness().stopGateway();
  EXPECT_FALSE(awaitTask(s.clockIn("e-new", "Di", "g1", "Bar")));
  EXPECT_FALSE(awaitTask(s.clockOut("e-kept")));
  EXPECT_FALSE(awaitTask(s.updateCashierTip("1.00", "e-kept")));
  ASSERT_TRUE(events_test::harness().startGateway());
  ASSERT_EQ(s.rows().size(), 1u);
  EXPECT_TRUE(s.isClockedIn("e-kept"));
  int errors = 0;
  // Only the beginning of the line is compared, since the rest is the error text of the failed
  // request.
  for (const QString& line : log.lines) errors += line.startsWith("error Clock in: fetch existing failed: ") ? 1 : 0;
  EXPECT_EQ(errors, 1) << "only the clock-in logs";
  // The three lines are the start of the clock-in, the fetch of the existing row and its failure.
  // The two other writes add none.
  EXPECT_EQ(log.lines.size(), 3u);
}

// Calls the read and the conditional write directly, without the session's repeated attempts, so
// that each refusal can be seen on its own.
TEST_F(TimecardSessionWrites, TheConditionalWriteRefusesARowChangedSinceItWasRead) {
  supabase::SupabaseClient& client = *station->member.client;
  const TimecardDayKey key{station->storeId, "e-race", kWritesDay};
  // Its "data" is an empty object, so if a stale write got through, the stored tip would disappear
  // and the check further down would notice.
  const Json base{{"store_id", station->storeId.toStdString()}, {"employee_id", "e-race"}, {"y_m_d", kWritesDay},
                  {"filter_key", "f"}, {"data", Json::object()}, {"status", "open"}, {"source", "pos"}};
  // Nothing read, but someone inserted first.
  station->put("e-race", Json{{"cashier_tip", "1.00"}});
  EXPECT_EQ(QCoro::waitFor(writeTimecardDayIfUnchanged(client, base, std::nullopt)).outcome,
            TimecardDayWrite::changedMeanwhile);
  const TimecardDayRead read = QCoro::waitFor(readTimecardDay(client, key));
  ASSERT_TRUE(read.ok && read.row);
  station->put("e-race", Json{{"cashier_tip", "2.00"}});
  // The row passed here was read while the tip was "1.00", but "2.00" is stored by now, so the
  // write is turned down.
  EXPECT_EQ(QCoro::waitFor(writeTimecardDayIfUnchanged(client, base, read.row)).outcome,
            TimecardDayWrite::changedMeanwhile);
  EXPECT_EQ(station->stored("e-race")->at("data").at("cashier_tip"), "2.00") << "the later write is not lost";
  const TimecardDayRead fresh = QCoro::waitFor(readTimecardDay(client, key));
  // The same new row is accepted once it comes with the current stored one, so the refusals above
  // were due to the outdated reads alone.
  EXPECT_EQ(QCoro::waitFor(writeTimecardDayIfUnchanged(client, base, fresh.row)).outcome, TimecardDayWrite::written);
}

// Whichever station comes second finds the row changed, reads it again and applies its own change
// to the new state, so neither the entry nor the tip is lost.
TEST_F(TimecardSessionWrites, TwoStationsWritingOneRowAtOnceBothSurvive) {
  WritesStation a("tc-writes-a");
  WritesStation b("tc-writes-b");
  // Both stations work on one store with a session each, and neither tells the other about its
  // writes.
  a.storeId = b.storeId = events_test::createStore({&a.member, &b.member});
  for (WritesStation* s : {&a, &b}) {
    s->open(s->storeId);
    s->clock.setWallClock(QDateTime(QDate(2026, 3, 10), QTime(12, 0, 5)));
  }
  for (int round = 0; round < 3; ++round) {
    const std::string employee = "e-both-" + std::to_string(round);
    const QString id = QString::fromStdString(employee);
    // Round 0 finds no row (both insert), the others one row (both update it).
    if (round > 0) a.put(employee, Json{{"cashier_tip", "0.00"}});
    // Both start before either has written: each reads the same row.
    auto clockIn = a.session->clockIn(id, "Eve", "g1", "Bar");
    // A QCoro task runs as soon as it is called, up to its first wait. Both writes are therefore
    // under way before either is awaited below.
    auto tip = b.session->updateCashierTip("9.50", id);
    EXPECT_TRUE(awaitTask(std::move(clockIn))) << employee;
    EXPECT_TRUE(awaitTask(std::move(tip))) << employee;
    const std::optional<Json> row = a.stored(employee);
    ASSERT_TRUE(row) << employee;
    // Holds in either order: a tip written first is kept by the clock-in, and one written second
    // replaces the "0.00".
    EXPECT_EQ(row->at("data").at("cashier_tip"), "9.50") << employee;
    ASSERT_TRUE(row->at("data").contains("data")) << employee;
    // Exactly one entry, even if the clock-in had to be applied a second time, because each
    // attempt starts from a freshly read row.
    EXPECT_EQ(row->at("data").at("data").size(), 1u) << employee;
  }
}

}  // namespace
}  // namespace kestrio
