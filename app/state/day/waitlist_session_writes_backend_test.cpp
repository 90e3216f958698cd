// The waitlist session's writes over the real gateway: what an insert stores, what each
// status change writes, the business date of an entry, past days, and two stations
// moving the same party at once.
#include <gtest/gtest.h>

#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/services/events/test/day_session_fixture.h"
#include "app/state/day/waitlist_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

using namespace events_test;

// The tag whose lines the TagLogs below collect, for every station in a test alike.
const QString kWaitlistWritesTag = QStringLiteral("WaitlistSession");

using WaitlistWritesStation = DaySessionStation<WaitlistSession>;

// Reads the table past the session, so a test compares what was stored with what the session
// shows. The order by created_at makes row i the i-th entry a test added.
Json waitlistWritesStored(const QString& storeId) {
  return harness().query(
      "SELECT id, y_m_d, name, phone, party_size, status, notes, quoted_wait, seated_at FROM app_public.waitlist_tb "
      "WHERE store_id = $1::uuid ORDER BY created_at",
      {storeId});
}

class WaitlistSessionWrites : public events_test::BackendTest {};

// Two adds, one without notes and one with them, show that both optional columns are always sent.
TEST_F(WaitlistSessionWrites, AnInsertSendsEveryColumnAndReadsTheDayAgain) {
  WaitlistWritesStation station("wl-insert");
  const QString storeId = createStore({&station.member});
  station.open(storeId);
  ASSERT_TRUE(awaitTask(station.session->load()).ok());
  // With a default on the two columns an omitted key would store it; an explicit null does not.
  harness().query("ALTER TABLE app_public.waitlist_tb ALTER COLUMN notes SET DEFAULT 'omitted', "
                  "ALTER COLUMN quoted_wait SET DEFAULT 99");
  // No notes argument is given here, so the stored value must be null and not the 'omitted'
  // default set above.
  const bool plain = awaitTask(station.session->addEntry(QStringLiteral("Ada"), 3, QStringLiteral("5551234567")));
  const bool noted = awaitTask(
      station.session->addEntry(QStringLiteral("Bo"), 20, QStringLiteral("55512345678"), QStringLiteral("window")));
  // The defaults go before the first ASSERT on the results: a failing one would leave the test
  // early and the altered table behind.
  harness().query("ALTER TABLE app_public.waitlist_tb ALTER COLUMN notes DROP DEFAULT, "
                  "ALTER COLUMN quoted_wait DROP DEFAULT");
  ASSERT_TRUE(plain && noted);
  const Json stored = waitlistWritesStored(storeId);
  ASSERT_EQ(stored.size(), 2u) << stored.dump();
  EXPECT_EQ(stored[0].at("name"), "Ada");
  EXPECT_EQ(stored[0].at("phone"), "5551234567");
  EXPECT_EQ(stored[0].at("party_size"), 3);
  EXPECT_EQ(stored[0].at("status"), "WAITING");
  // The date comes from the station's clock, which this test leaves as the fixture set it.
  EXPECT_EQ(stored[0].at("y_m_d"), "2026-03-10");
  EXPECT_TRUE(stored[0].at("notes").is_null()) << stored[0].dump();
  EXPECT_TRUE(stored[0].at("quoted_wait").is_null()) << stored[0].dump();
  EXPECT_EQ(stored[1].at("notes"), "window");
  EXPECT_TRUE(stored[1].at("quoted_wait").is_null());
  // Each write waited for its read of the day.
  ASSERT_EQ(station.session->entries().size(), 2u);
  // Oldest first puts the second add at index 1. No load() is called in between, as the write has
  // already read the day again.
  EXPECT_EQ(station.session->entries()[1].value("name", std::string()), "Bo");
}

// Tries both sides of the boundary on one calendar day.
TEST_F(WaitlistSessionWrites, AnEntryAddedBeforeTheDayStartBelongsToThePreviousDate) {
  WaitlistWritesStation station("wl-early");
  const QString storeId = createStore({&station.member});
  station.open(storeId);
  station.context->documents().workflow().set_curr({"data", "day_start"}, "05:00");
  struct Case {
    const char* name;
    QTime at;
    const char* ymd;
  };
  // The day start itself counts as the new day: with 05:00, an entry at 04:59 on the 11th is dated
  // the 10th and one at 05:00 the 11th.
  const Case cases[] = {{"before the day start", QTime(4, 59), "2026-03-10"},
                        {"at the day start", QTime(5, 0), "2026-03-11"}};
  for (const Case& c : cases) {
    // The clock moves before each add, since the add takes the date from it. After the loop it
    // stays at 05:00 on the 11th, which decides the day the session lists at the end.
    station.clock.setWallClock(QDateTime(QDate(2026, 3, 11), c.at));
    ASSERT_TRUE(awaitTask(station.session->addEntry(QString::fromLatin1(c.name), 2, QStringLiteral("5551234567"))));
  }
  const Json stored = waitlistWritesStored(storeId);
  ASSERT_EQ(stored.size(), 2u);
  // Rows come back in the order of adding, so row i belongs to case i.
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(stored[i].at("y_m_d"), cases[i].ymd) << cases[i].name;
  // The session's day is the one of its clock: only the second entry is today's.
  ASSERT_EQ(station.session->entries().size(), 1u);
  EXPECT_EQ(station.session->entries()[0].value("name", std::string()), "at the day start");
}

TEST_F(WaitlistSessionWrites, EachStatusWritesOnlyWhatItNeeds) {
  WaitlistWritesStation station("wl-status");
  const QString storeId = createStore({&station.member});
  station.open(storeId);
  // The 250 milliseconds are there to show that the stamp keeps them: 19:05:30 and 250 ms is
  // stored as 2026-03-10T19:05:30.250, in the wall clock's time and without a zone.
  station.clock.setWallClock(QDateTime(QDate(2026, 3, 10), QTime(19, 5, 30, 250)));
  // The status doubles as the guest's name, so each row can be told apart.
  struct Case {
    const char* status;
    const char* seatedAt;  // null: none written
  };
  const Case cases[] = {{"SEATED", "2026-03-10T19:05:30.250"}, {"CANCELLED", nullptr}, {"NO_SHOW", nullptr}};
  for (const Case& c : cases)
    ASSERT_TRUE(awaitTask(station.session->addEntry(QString::fromLatin1(c.status), 2, QStringLiteral("5551234567"))));
  Json stored = waitlistWritesStored(storeId);
  ASSERT_EQ(stored.size(), 3u);
  // All three entries are waiting at first, and each is moved once. The ids come from the table,
  // in the order of the cases.
  for (size_t i = 0; i < 3; ++i) {
    const QString id = QString::fromStdString(stored[i].at("id").get<std::string>());
    EXPECT_TRUE(awaitTask(station.session->updateStatus(id, QString::fromLatin1(cases[i].status))))
        << cases[i].status;
  }
  stored = waitlistWritesStored(storeId);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(stored[i].at("status"), cases[i].status);
    // Only seating leaves a time; for the other two the column must still be null.
    if (cases[i].seatedAt)
      EXPECT_EQ(stored[i].at("seated_at"), cases[i].seatedAt);
    else
      EXPECT_TRUE(stored[i].at("seated_at").is_null()) << cases[i].status;
    // The update waited for its read, so the session already shows the new status. Entries in a
    // final state stay in the list, which keeps index i valid.
    EXPECT_EQ(station.session->entries().at(i).value("status", std::string()), cases[i].status);
  }
}

// Neither station is given an events service, so the door cannot hear of the host's change. That
// keeps its list out of date, as when both act at the same moment.
TEST_F(WaitlistSessionWrites, ASecondStationCannotMoveAPartyOnceItIsSeated) {
  TagLog log(kWaitlistWritesTag);
  WaitlistWritesStation host("wl-host");
  WaitlistWritesStation door("wl-door");
  const QString storeId = createStore({&host.member, &door.member});
  host.open(storeId);
  door.open(storeId);
  ASSERT_TRUE(awaitTask(host.session->addEntry(QStringLiteral("Ada"), 2, QStringLiteral("5551234567"))));
  ASSERT_TRUE(awaitTask(door.session->load()).ok());
  // Taken from the door's own list, which proves that it had read the party before the host moved
  // it.
  const QString id = QString::fromStdString(door.session->entries().at(0).value("id", std::string()));

  ASSERT_TRUE(awaitTask(host.session->updateStatus(id, QStringLiteral("SEATED"))));
  // The door still lists the party as waiting and cancels it.
  ASSERT_EQ(door.session->entries().at(0).value("status", std::string()), "WAITING");
  // The door's list would allow the change, so the refusal must rest on the stored status.
  EXPECT_FALSE(awaitTask(door.session->updateStatus(id, QStringLiteral("CANCELLED"))));
  EXPECT_EQ(waitlistWritesStored(storeId).at(0).at("status"), "SEATED");
  // A refused change still reads the day again, so the door ends up with the host's SEATED.
  EXPECT_EQ(door.session->entries().at(0).value("status", std::string()), "SEATED") << "it reads the stored state";
  // One line for two updates under the same tag: the host's successful one logs no such error.
  EXPECT_EQ(log.count("error Failed to update waitlist status: entry " + id + " is no longer waiting"), 1);
}

TEST_F(WaitlistSessionWrites, HistoryOfAnotherDayLeavesTodaysEntries) {
  WaitlistWritesStation station("wl-history");
  const QString storeId = createStore({&station.member});
  station.open(storeId);
  ASSERT_TRUE(awaitTask(station.session->addEntry(QStringLiteral("Today"), 2, QStringLiteral("5551234567"))));
  // 'Second' is inserted ahead of 'First' but created two hours later, so the expected order can
  // come only from created_at. One party is seated and one is waiting, as history takes either
  // status.
  harness().query(
      "INSERT INTO app_public.waitlist_tb (store_id, y_m_d, name, phone, party_size, status, created_at) VALUES "
      "($1::uuid, '2026-03-08', 'Second', '5550000000', 2, 'SEATED', '2026-03-08 20:00:00+00'), "
      "($1::uuid, '2026-03-08', 'First', '5550000000', 2, 'WAITING', '2026-03-08 18:00:00+00')",
      {storeId});
  // Stays at 0 to the end: none of the three history reads, the refused one included, may announce
  // a change of today's list.
  station.notified = 0;

  // value() throws when the read failed, so a refused read cannot pass for an empty day here.
  const std::vector<Json> past = awaitTask(station.session->fetchHistory(QStringLiteral("2026-03-08"))).value();
  ASSERT_EQ(past.size(), 2u);
  EXPECT_EQ(past[0].value("name", std::string()), "First");
  EXPECT_EQ(past[1].value("name", std::string()), "Second");
  // A day without rows is an engaged optional with an empty list, unlike the missing value a
  // failed read gives below.
  EXPECT_TRUE(awaitTask(station.session->fetchHistory(QStringLiteral("2026-03-09"))).value().empty());

  ASSERT_TRUE(QCoro::waitFor(station.member.client->auth().signOut()).ok());
  // Started after the sign-out, so the single line expected below is that of the refused read.
  TagLog log(kWaitlistWritesTag);
  EXPECT_FALSE(awaitTask(station.session->fetchHistory(QStringLiteral("2026-03-08"))).has_value())
      << "a refused read is no day without guests";
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_TRUE(log.lines[0].startsWith("error Failed to fetch waitlist history for 2026-03-08: ")) << log.lines[0].toStdString();
  EXPECT_EQ(station.notified, 0);
  ASSERT_EQ(station.session->entries().size(), 1u);
  EXPECT_EQ(station.session->entries()[0].value("name", std::string()), "Today");
}

}  // namespace
}  // namespace kestrio
