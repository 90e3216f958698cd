// The saved batch results of one date over the real gateway: a member reads their own
// store's rows of that date, oldest first; nobody reads another store's.
#include <gtest/gtest.h>

#include <QDateTime>

#include "app/apps/ecr/ecr_batch.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/terminal/ecr_register_backend.h"

namespace kestrio {
namespace {

// Adds nothing to the shared fixture; it gives the suite its own name.
class BatchResultsByDate : public events_test::BackendTest {};

// Two members with a store each save four rows in all, three for the first store and one for the
// second. The first store has two rows on 2026-03-01 and one on 2026-03-02, so a read that ignored
// the date would return three.
TEST_F(BatchResultsByDate, OneStoresRowsOfOneDateOnly) {
  const events_test::Member owner = events_test::signIn("history-owner");
  const events_test::Member stranger = events_test::signIn("history-stranger");
  const QString store = events_test::createStore({&owner});
  const QString otherStore = events_test::createStore({&stranger});
  const EcrRegisterBackend mine = EcrRegisterBackend::over(*owner.client, store, "Main");
  const EcrRegisterBackend theirs = EcrRegisterBackend::over(*stranger.client, otherStore, "Other");
  auto row = [](const char* day, const char* station, const QString& storeId) {
    return EcrBatch::batchRow(QDateTime(QDate::fromString(day, Qt::ISODate), QTime(3, 0)), "TCP", "10.0.0.5",
                              "10009", station, storeId.toStdString(), true, {});
  };
  // Each insert is awaited before the next starts, so pos is saved before bar, which the order
  // checked below relies on.
  ASSERT_EQ(awaitTask(mine.insertBatchResult(row("2026-03-01", "pos", store))), std::nullopt);
  ASSERT_EQ(awaitTask(mine.insertBatchResult(row("2026-03-01", "bar", store))), std::nullopt);
  ASSERT_EQ(awaitTask(mine.insertBatchResult(row("2026-03-02", "pos", store))), std::nullopt);
  ASSERT_EQ(awaitTask(theirs.insertBatchResult(row("2026-03-01", "other", otherStore))), std::nullopt);

  const auto day = awaitTask(mine.batchResultsByDate(store.toStdString(), "2026-03-01"));
  ASSERT_FALSE(day.error) << *day.error;
  // Fatal on a wrong count, because the lines below index rows 0 and 1.
  ASSERT_EQ(day.rows.size(), 2u) << day.rows.dump();
  EXPECT_EQ(day.rows[0]["station_id"], "pos");
  EXPECT_EQ(day.rows[1]["station_id"], "bar");
  // Less-or-equal lets two inserts stamped with the same time pass.
  EXPECT_LE(day.rows[0]["created_at"].get<std::string>(), day.rows[1]["created_at"].get<std::string>());
  EXPECT_EQ(day.rows[0]["data"]["ip"], "10.0.0.5");
  EXPECT_FALSE(day.rows[0].contains("store_id"));

  // Another store's id gives its members' rows to nobody else.
  const auto peek = awaitTask(theirs.batchResultsByDate(store.toStdString(), "2026-03-01"));
  // Asking for a foreign store is no error: the read succeeds with no rows.
  ASSERT_FALSE(peek.error) << *peek.error;
  EXPECT_TRUE(peek.rows.empty()) << peek.rows.dump();
  // The same client finds its own row, so the empty answer above does not come from a client that
  // can read nothing.
  const auto own = awaitTask(theirs.batchResultsByDate(otherStore.toStdString(), "2026-03-01"));
  ASSERT_EQ(own.rows.size(), 1u);
  EXPECT_EQ(own.rows[0]["station_id"], "other");
  EXPECT_TRUE(awaitTask(mine.batchResultsByDate(store.toStdString(), "2026-03-03")).rows.empty());
}

}  // namespace
}  // namespace kestrio
