/*
 * Runs the range store against a loopback project that answers two rows at a time, so a range only
 * comes back whole if the store keeps asking. One test checks the rows, the order and the filter
 * each page starts from; the other makes a later page fail and expects the whole read to fail.
 */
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
  // The project sends its rows as they were added, whatever order is asked for, so the requested
  // order is checked separately below.
  EXPECT_EQ(read.rows, project.rows);
    // Newest day first, then the employee: together they name a row once.
  for (const QString& order : project.orders())
    EXPECT_EQ(order, QStringLiteral("y_m_d.desc.nullslast,employee_id.desc.nullslast"));
  // Each later page starts past the last row: its day, then its employee.
  const QStringList filters = project.pageFilters();
  // Nine rows at two a page take five requests, the last bringing one row. The total from the
  // first answer ends the read there, without a sixth, empty page.
  ASSERT_EQ(filters.size(), 5);
  EXPECT_EQ(filters[0], QString());
  // The first page ended at e2 of March 3, so e1 of that day is still to come. The second then
  // ends at e3 of March 2, where the next filter starts.
  EXPECT_EQ(filters[1], QStringLiteral("(y_m_d.lte.2026-03-03,or(y_m_d.lt.2026-03-03,and(y_m_d.eq.2026-03-03,employee_id.lt.e2)))"));
  EXPECT_EQ(filters[2], QStringLiteral("(y_m_d.lte.2026-03-02,or(y_m_d.lt.2026-03-02,and(y_m_d.eq.2026-03-02,employee_id.lt.e3)))"));
}

TEST(TimecardRangeStore, AFailedPageFailsTheRead) {
  testing::TwoRowsAPage project;
  for (int i = 0; i < 5; ++i) project.rows.push_back({{"employee_id", "e" + std::to_string(i)}, {"y_m_d", "2026-03-01"}});
  int answered = 0;
  // Replaces the project's own answers: the first brings two rows of a stated five, which forces a
  // second request, and that one fails.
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
  // The backend's own message must reach the caller through the read's error.
  EXPECT_TRUE(read.error.contains(QStringLiteral("down"))) << read.error.toStdString();
}

}  // namespace
}  // namespace kestrio::reports
