// The store home's analytics tile, offscreen over the real gateway: the demo store's
// section opens the analytics screen, which reads today's item sales of the store.
#include <gtest/gtest.h>

#include <QDate>
#include <QLabel>
#include <QTabWidget>
#include <QUuid>

#include "app/apps/analytics/analytics_home.h"
#include "app/pages/store/store_init_page.h"
#include "app/pages/test/demo_program.h"
#include "app/router/router.h"
#include "app/shell/app_frame.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

// Inserts one order directly into the database, then checks that the analytics screen reports it,
// so the row has to exist before the screen loads.
TEST(StoreAppAnalytics, TheTileOpensTheScreenOverTodaysSales) {
  testing::DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // The count is stored as the text "3", while the check below expects the number 3 from the
  // reader.
  const Json data{{"id", id.toStdString()},
                  {"facts", {{"hour", 12}}},
                  {"data",
                   {{"details",
                     {{{"kind", "ITEM"}, {"status", "PLACED"}, {"item_id", "analytics-tea"}, {"cat_id", "c"},
                       {"name", "Analytics Tea"}, {"count", "3"}, {"sub_total", "9.00"}}}}}}};
  const Json rows = backend::BackendHarness::shared().query(
      "INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, source, type, data) "
      "VALUES ($1, $2::uuid, $3, 'togo', 'pos', 'instore', $4::jsonb) RETURNING id",
      {id, p.storeId, today, QString::fromStdString(data.dump())});
  // RETURNING gives back one row for a successful insert, so any other shape stops the test here.
  ASSERT_TRUE(rows.is_array() && rows.size() == 1) << rows.dump();

  p.router->go(QStringLiteral("/s/") + p.storeId);
  // Waits up to 60 seconds for the store's home, so that the store is open before the section
  // route is taken.
  ASSERT_NE(p.find<StoreInitPage>({}, 60000), nullptr) << p.router->location().toStdString();
  // The route the home's "analytics" tile opens.
  p.router->go(QStringLiteral("/s/%1/app/analytics").arg(p.storeId));
  auto* home = p.find<analytics::AnalyticsHome>();
  ASSERT_NE(home, nullptr) << p.router->location().toStdString();
  // Rows and error are looked at only after loading ends.
  ASSERT_TRUE(testing::waitUntil([home] { return !home->loading(); }, 20000));
  // The streamed message is evaluated only when the assertion fails, so the empty error is not
  // dereferenced on success.
  ASSERT_EQ(home->error(), std::nullopt) << home->error()->toStdString();
  ASSERT_TRUE(home->rows());
  bool found = false;
  // Searches by item id because the store may have other sales today.
  for (const Json& row : *home->rows())
    if (row.value("item_id", Json()) == "analytics-tea") {
      found = true;
      EXPECT_EQ(row.value("item_qty", Json()), 3);
    }
  EXPECT_TRUE(found) << home->rows()->dump();
  EXPECT_EQ(home->tabs()->count(), 4);
}

}  // namespace
}  // namespace kestrio
