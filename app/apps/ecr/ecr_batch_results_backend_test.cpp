// batch_results over the real gateway: a member writes the store's row and reads it
// back with the backend's own time stamp; a member of another store neither reads nor
// writes it.
#include <gtest/gtest.h>

#include <QDateTime>

#include "app/apps/ecr/ecr_batch.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/terminal/ecr_register_backend.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::rows;
using events_test::signIn;

class BatchResultsBackend : public events_test::BackendTest {};

TEST_F(BatchResultsBackend, OnlyTheStoresMembersReadAndWriteItsRows) {
  const events_test::Member owner = signIn("batch-owner");
  const events_test::Member stranger = signIn("batch-stranger");
  const QString store = createStore({&owner});
  const QString otherStore = createStore({&stranger});

  BatchResultValues values;
  values.responseCode = "000000";
  values.creditAmount = "2.50";
  Json row = EcrBatch::batchRow(QDateTime(QDate(2026, 3, 1), QTime(3, 0)), "TCP", "10.0.0.5", "10009", "pos",
                                store.toStdString(), true, values);
  row["created_at"] = "2000-01-01T00:00:00Z";  // the backend keeps its own
  const EcrRegisterBackend mine = EcrRegisterBackend::over(*owner.client, store, "Main");
  EXPECT_EQ(awaitTask(mine.insertBatchResult(row)), std::nullopt);

  const Json read = rows(owner.client->from("batch_results").select("*").eq("store_id", store.toStdString()));
  ASSERT_EQ(read.size(), 1u) << read.dump();
  EXPECT_EQ(read[0]["y_m_d"], "2026-03-01");
  EXPECT_EQ(read[0]["data"]["credit_amount"], "2.50");
  EXPECT_TRUE(read[0]["data"]["debit_amount"].is_null());
  EXPECT_FALSE(read[0]["created_at"].get<std::string>().starts_with("2000")) << read[0]["created_at"];

  EXPECT_TRUE(rows(stranger.client->from("batch_results").select("*")).empty());
  const EcrRegisterBackend theirs = EcrRegisterBackend::over(*stranger.client, otherStore, "Other");
  EXPECT_NE(awaitTask(theirs.insertBatchResult(row)), std::nullopt);  // into a store not theirs
  EXPECT_EQ(rows(owner.client->from("batch_results").select("*")).size(), 1u);
}

}  // namespace
}  // namespace kestrio
