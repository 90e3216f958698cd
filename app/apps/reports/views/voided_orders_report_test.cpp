/*
 * Checks the report tile grid's layout and the voided orders report against a fixture whose reader
 * serves set rows, records the queries it gets, and can fail or answer late. Loads run
 * asynchronously, so a test waits for the expected number of queries and for loading to end before
 * it looks at the view. The longest test takes one view through several loads, so its query counts
 * build on the steps before.
 */
#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/apps/reports/test/report_store_fixture.h"
#include "app/apps/reports/views/report_tile_grid.h"
#include "app/apps/reports/views/voided_orders_report.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio::reports {
namespace {

// The fixture and the views start on this day, so the rows dated 2026-03-10 belong to the first
// load.
const QDateTime kVoidedNow(QDate(2026, 3, 10), QTime(9, 30));

// Texts in child order: title, rule, then a name and a value for count and total. A view without
// the summary gives an empty list, which fails the comparison instead of dereferencing null.
QStringList voidedSummaryTexts(const VoidedOrdersReport& view) {
  QStringList out;
  auto* summary = view.findChild<SummaryList*>(QStringLiteral("voidedSummary"));
  if (!summary) return out;
  for (auto* l : summary->findChildren<QLabel*>()) out << l->text();
  return out;
}

// The total is Json rather than a number, so a row can carry 10, the text "5.50" or the unreadable
// "x".
Json voidedRow(const char* id, const char* day, bool voided, Json total, const char* createdAt) {
  return {{"store_id", "s1"}, {"order_id", id},     {"daily_seq", 1},   {"y_m_d", day},
          {"order_voided", voided}, {"grand_total", total}, {"kind", "togo"}, {"created_at", createdAt}};
}

TEST(ReportTileGrid, ColumnsFollowTheWidth) {
  // The change to two columns falls between 519 and 520, and 2000 gives no more columns than 1600.
  const struct {
    int width;
    int columns;
  } cases[] = {{200, 1}, {500, 1}, {519, 1}, {520, 2}, {1000, 3}, {1600, 5}, {2000, 5}};
  for (const auto& c : cases) EXPECT_EQ(reportTileColumns(c.width), c.columns) << c.width;
  std::vector<RecallTileData> tiles(4);
  ReportTileGrid grid(tiles, 12);
  grid.resize(1000, grid.heightForWidth(1000));
  grid.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(grid.columns(), 3);
  // Two rows of 160 with a gap of 12, inside 12 of padding.
  EXPECT_EQ(grid.heightForWidth(1000), 12 + 160 + 12 + 160 + 12);
  // A search through the whole tree would also count the widgets inside the tiles.
  const auto children = grid.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(children.size(), 4);
  // Padding takes 24 and the two gaps 24, which leaves 952; a third of that in whole pixels is
  // 317. The second tile therefore starts at 12 + 317 + 12 = 341.
  EXPECT_EQ(children[1]->geometry(), QRect(12 + (1000 - 24 - 24) / 3 + 12, 12, (1000 - 24 - 24) / 3, 160));
}

TEST(VoidedOrdersReport, CountsTotalsAndTilesNewestFirst) {
  testing::ReportStoreFixture store(kVoidedNow);
  store.reader.rows = {{"order_facts", Json::array({
                                           voidedRow("a", "2026-03-10", true, 10, "2026-03-10T10:00:00"),
                                           voidedRow("b", "2026-03-10", true, "5.50", "2026-03-10T12:00:00"),
                                           voidedRow("c", "2026-03-10", true, "x", "2026-03-10T11:00:00"),
                                           voidedRow("kept", "2026-03-10", false, 99, "2026-03-10T13:00:00"),
                                           voidedRow("other day", "2026-03-09", true, 99, "2026-03-09T13:00:00"),
                                       })}};
  VoidedOrdersReport view(store.reportContext(), kVoidedNow, {});
  view.resize(1000, 700);
  view.show();
  // loading() is false before the first load starts too, so the recorded query is what proves that
  // a load ran.
  ASSERT_TRUE(testing::waitUntil([&] { return !store.reader.queries.empty() && !view.loading(); }));
  EXPECT_EQ(view.count(), 3);
  // 10 + 5.50; the total "x" adds nothing, but its order still counts and keeps its tile.
  EXPECT_DOUBLE_EQ(view.total(), 15.5);
  ASSERT_EQ(view.tiles().size(), 3u);
  EXPECT_EQ(view.tiles()[0].order_id, "b");
  EXPECT_EQ(view.tiles()[1].order_id, "c");
  EXPECT_EQ(view.tiles()[2].order_id, "a");
  EXPECT_EQ(view.tiles()[0].grand_total, "5.50");
  EXPECT_EQ(store.reader.queries[0].select.split(',').size(), 19);
  // Widgets released with deleteLater stay in the tree until this event is delivered, and
  // findChild could return a replaced one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(voidedSummaryTexts(view), (QStringList{"Voided Orders", "--------------", "Count", "3", "Total", "$15.50"}));
  auto* grid = view.findChild<ReportTileGrid*>();
  ASSERT_NE(grid, nullptr);

  // A failed reload keeps the summary and shows the error in place of the grid.
  store.reader.failure = QStringLiteral("offline");
  QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("voidedRefresh")), Qt::LeftButton);
  ASSERT_TRUE(testing::waitUntil([&] { return store.reader.queries.size() == 2 && !view.loading(); }));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(voidedSummaryTexts(view).mid(3), (QStringList{"3", "Total", "$15.50"}));
  auto* error = view.findChild<QLabel*>(QStringLiteral("voidedError"));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text(), "offline");
  EXPECT_EQ(view.findChild<ReportTileGrid*>(), nullptr);
  ASSERT_NE(view.findChild<QPushButton*>(QStringLiteral("voidedRetry")), nullptr);
  // A failed load of another day keeps none of the earlier day's figures.
  view.setReport(QStringLiteral("s1"), QDateTime(QDate(2026, 3, 12), QTime(0, 0)));
  // The reader still fails here, so the zeros below come from dropping the old figures, not from
  // an empty answer.
  ASSERT_TRUE(testing::waitUntil([&] { return store.reader.queries.size() == 3 && !view.loading(); }));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(voidedSummaryTexts(view).mid(3), (QStringList{"0", "Total", "$0.00"}));

  // Another day from the page loads that day: none there.
  store.reader.failure.clear();
  view.setReport(QStringLiteral("s1"), QDateTime(QDate(2026, 3, 11), QTime(0, 0)));
  ASSERT_TRUE(testing::waitUntil([&] { return store.reader.queries.size() == 4 && !view.loading(); }));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(view.count(), 0);
  EXPECT_EQ(voidedSummaryTexts(view).mid(3), (QStringList{"0", "Total", "$0.00"}));
  auto* empty = view.findChild<QLabel*>(QStringLiteral("voidedEmpty"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->text(), "No voided orders");
  // Another time of the same day does not.
  view.setReport(QStringLiteral("s1"), QDateTime(QDate(2026, 3, 11), QTime(8, 0)));
  // Gives a wrongly started load time to reach the reader, where it would raise the query count.
  QTest::qWait(20);
  EXPECT_EQ(store.reader.queries.size(), 4u);
}

TEST(VoidedOrdersReport, ADayPickedDuringALoadEndsWithThatDaysList) {
  testing::ReportStoreFixture store(kVoidedNow);
  store.reader.rows = {{"order_facts", Json::array({voidedRow("a", "2026-03-10", true, 10, "2026-03-10T10:00:00"),
                                                    voidedRow("b", "2026-03-11", true, 4, "2026-03-11T10:00:00")})}};
  // The first day's answer takes 300 ms and the second day's comes without delay, so the stale
  // rows arrive after the right ones.
  store.reader.delayMs = [](const ReportQuery& q) {
    return std::any_of(q.filters.begin(), q.filters.end(), [](const ReportFilter& f) { return f.value == "2026-03-10"; }) ? 300 : 0;
  };
  VoidedOrdersReport view(store.reportContext(), kVoidedNow, {});
  view.show();
  ASSERT_TRUE(testing::waitUntil([&] { return store.reader.queries.size() == 1; }));
  view.setReport(QStringLiteral("s1"), QDateTime(QDate(2026, 3, 11), QTime(0, 0)));
  ASSERT_TRUE(testing::waitUntil([&] { return !view.loading(); }));
  // Outlasts the 300 ms delay, so the late answer has come in before the tiles are checked.
  QTest::qWait(450);
  ASSERT_EQ(view.tiles().size(), 1u);
  EXPECT_EQ(view.tiles()[0].order_id, "b");
  EXPECT_DOUBLE_EQ(view.total(), 4);
}

}  // namespace
}  // namespace kestrio::reports
