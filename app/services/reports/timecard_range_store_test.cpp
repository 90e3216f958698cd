#include "app/services/reports/timecard_range_store.h"

#include <gtest/gtest.h>

#include "app/platform/await_task_for_test.h"
#include "app/services/reports/test/two_rows_a_page.h"

namespace kestrio::reports {
namespace {

TEST(TimecardRangeStore, ReadsEveryPageOfTheRangeInOrder) {
  testing::TwoRowsAPage project;
  // Newest date first, then employee id descending, as the report shows them.
  for (const char* ymd : {"2026-03-03", "2026-03-02", "2026-03-01"})
    for (const char* employee : {"e3", "e2", "e1"})
      project.rows.push_back({{"store_id", "st"}, {"employee_id", employee}, {"y_m_d", ymd}, {"data", Json::object()}});
  auto client = project.client();
  auto store = makeSupabaseTimecardRangeStore(*client);

  const TimecardRangeRead read = awaitTask(store->readRange(QStringLiteral("st"), "2026-03-01", "2026-03-03"));
  ASSERT_TRUE(read.ok) << read.error.toStdString();
  EXPECT_EQ(read.rows, project.rows);
  EXPECT_GE(project.server.requests().size(), 5);
  // The asked order, then the row's key, so pages cannot overlap.
  for (const QString& order : project.orders())
    EXPECT_TRUE(order.startsWith(QStringLiteral("y_m_d.desc.nullslast,employee_id.desc.nullslast,employee_id.asc")))
        << order.toStdString();
}

TEST(TimecardRangeStore, AFailedPageFailsTheRead) {
  testing::TwoRowsAPage project;
  for (int i = 0; i < 5; ++i) project.rows.push_back({{"employee_id", "e" + std::to_string(i)}, {"y_m_d", "2026-03-01"}});
  int answered = 0;
  project.server.setHandler([&](const supabase::testing::RecordedRequest&) {
    supabase::testing::FakeResponse response;
    if (answered++ == 0) {
      response.body = QByteArray::fromStdString(Json::array({project.rows[0], project.rows[1]}).dump());
      response.headers.append({QByteArray("Content-Range"), QByteArray("0-1/5")});
    } else {
      response.status = 500;
      response.body = R"({"message":"down"})";
    }
    return response;
  });
  auto client = project.client();
  const TimecardRangeRead read =
      awaitTask(makeSupabaseTimecardRangeStore(*client)->readRange(QStringLiteral("st"), "2026-03-01", "2026-03-01"));
  EXPECT_FALSE(read.ok);
  EXPECT_TRUE(read.error.contains(QStringLiteral("down"))) << read.error.toStdString();
}

}  // namespace
}  // namespace kestrio::reports
