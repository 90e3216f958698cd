// The time card report over the real gateway: a correction made after another station
// clocked the employee out is refused, and the clock-out stays.
#include <gtest/gtest.h>

#include <QDateTime>

#include "app/apps/reports/views/timecard_range_report.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/reports/timecard_range_store.h"

namespace kestrio::reports {
namespace {

class TimecardRangeBackend : public events_test::BackendTest {};

TEST_F(TimecardRangeBackend, ASaveOverADayChangedSinceTheLoadIsRefused) {
  const events_test::Member manager = events_test::signIn("timecard-range-manager");
  const QString store = events_test::createStore({&manager});
  const std::string today = QDate::currentDate().toString("yyyy-MM-dd").toStdString();
  const std::string clockIn = today + " 08:00:00";
  Json entry{{"start", clockIn}, {"end", ""}, {"user_name", "Ann"}};
  Json row{{"store_id", store.toStdString()}, {"employee_id", "e1"}, {"y_m_d", today},
           {"data", {{"data", Json::array({entry})}, {"cashier_tip", "0.00"}}}, {"status", "open"}, {"source", "pos"}};
  ASSERT_EQ(events_test::rows(manager.client->from("timecard_day").insert(row).select("*")).size(), 1u);

  std::unique_ptr<TimecardRangeStore> rows = makeSupabaseTimecardRangeStore(*manager.client);
  QStringList snacks;
  TimecardRangeDeps deps;
  deps.context.storeId = store;
  deps.context.snack = [&snacks](const QString& text, int) { snacks << text; };
  deps.rows = rows.get();
  TimecardRangeReport report(std::move(deps));
  QCoro::waitFor(report._load());
  ASSERT_EQ(report.rows().size(), 1u) << (report.error() ? report.error()->toStdString() : "");

  // Another station clocks the employee out after the report loaded the day.
  Json closed = row["data"];
  closed["data"][0]["end"] = today + " 16:00:00";
  ASSERT_EQ(events_test::rows(manager.client->from("timecard_day")
                                  .update(Json{{"data", closed}})
                                  .eq("store_id", store.toStdString())
                                  .eq("employee_id", "e1")
                                  .eq("y_m_d", today)
                                  .select("*"))
                .size(),
            1u);

  QCoro::waitFor(report._saveDayRow(0));
  EXPECT_EQ(snacks, QStringList{"Save failed: the day changed on another station"});
  const Json stored = events_test::rows(
      manager.client->from("timecard_day").select("data").eq("store_id", store.toStdString()).eq("employee_id", "e1"));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["data"]["data"][0]["end"], today + " 16:00:00");
  // The report read the day again and now holds the clock-out.
  ASSERT_EQ(report.rows().size(), 1u);
  EXPECT_FALSE(report.rows()[0].hasOpen);

  // Over the row as it now is, the save goes through.
  snacks.clear();
  QCoro::waitFor(report._saveDayRow(0));
  EXPECT_TRUE(snacks.isEmpty()) << snacks.join(", ").toStdString();
  const Json again = events_test::rows(
      manager.client->from("timecard_day").select("data").eq("store_id", store.toStdString()).eq("employee_id", "e1"));
  EXPECT_EQ(again[0]["data"]["service_time"], today);
}

}  // namespace
}  // namespace kestrio::reports
