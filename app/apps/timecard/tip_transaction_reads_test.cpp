// The tip service's three list reads over a project that answers two rows a request:
// each returns every row once, in the asked order, with the row's key after that order.
#include <gtest/gtest.h>

#include <functional>

#include "app/apps/timecard/tip_transaction_service.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/reports/test/two_rows_a_page.h"

namespace kestrio::tips {
namespace {

struct TipReadCase {
  const char* name;
  const char* key;
  QString expectedOrder;
  std::function<QCoro::Task<TipRows>(TipBackend&)> read;
};

TEST(TipBackendReads, EveryRowOfEveryPageOnceInOrder) {
  const TipReadCase cases[] = {
      {"order_facts", "order_id", QStringLiteral("daily_seq.asc,order_id.asc.nullslast"),
       [](TipBackend& b) { return b.orderFacts(QStringLiteral("st"), QStringLiteral("2026-03-14"), std::nullopt); }},
      {"order_tb by ids", "id", QStringLiteral("id.asc.nullslast"),
       [](TipBackend& b) {
         return b.ordersByIds({QStringLiteral("o0"), QStringLiteral("o1"), QStringLiteral("o2"), QStringLiteral("o3"),
                               QStringLiteral("o4")},
                              QStringLiteral("id,data"));
       }},
      {"tip_payments", "id", QStringLiteral("created_at.asc,id.asc.nullslast"),
       [](TipBackend& b) {
         return b.approvedTips(QStringLiteral("st"), QStringLiteral("2026-03-14T03:00:00+00:00"),
                               QStringLiteral("2026-03-15T03:00:00+00:00"));
       }},
  };
  for (const TipReadCase& c : cases) {
    reports::testing::TwoRowsAPage project;
    for (int i = 0; i < 5; ++i) project.rows.push_back({{c.key, "o" + std::to_string(i)}, {"daily_seq", i + 1}});
    auto client = project.client();
    auto backend = makeSupabaseTipBackend(*client);
    const TipRows rows = awaitTask(c.read(*backend));
    ASSERT_TRUE(rows.ok) << c.name << ": " << rows.error.toStdString();
    EXPECT_EQ(rows.rows, project.rows) << c.name;
    EXPECT_GE(project.server.requests().size(), 3) << c.name;
    for (const QString& order : project.orders()) EXPECT_EQ(order, c.expectedOrder) << c.name;
  }
}

}  // namespace
}  // namespace kestrio::tips
