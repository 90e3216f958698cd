/*
 * Drives the dashboard views and the hourly chart against fakes: a reader that records its calls
 * and returns prepared rows, a store backend, and a printer on the loopback address.
 * ReportViewsStore builds these and hands them to a view as its ReportContext. The views load
 * asynchronously, so the tests wait with reportViewsSettled before they look at data, errors or
 * lines.
 */
#include <gtest/gtest.h>
#include <QCategoryAxis>
#include <QChart>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/apps/reports/test/fake_report_reader.h"
#include "app/apps/reports/views/daily_dashboard_by_station_report.h"
#include "app/apps/reports/views/daily_dashboard_report.h"
#include "app/apps/reports/views/hour_performance_report.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio::reports {
namespace {

// Tests pass this as the report date, and the context's clock returns it too, so nothing depends
// on the day of the run.
const QDateTime kViewsDate(QDate(2026, 3, 10), QTime(4, 0));

// Members are destroyed in reverse order, so the context goes before the backend it was given and
// before the temporary directory that holds its file. The view under test is declared after this
// struct and so goes first.
struct ReportViewsStore {
  ReportViewsStore() {
    context = std::make_unique<StoreContext>(LocalBox::openFile(dir.filePath("store.db"), "store"), QStringLiteral("s1"),
                                             backend);
    (void)awaitTask(context->load());
    (void)awaitTask(context->setStation(QStringLiteral("c1")));
  }
  // Hands out raw pointers into this struct and captures this, so the struct must outlive the view
  // that gets the context. Messages for the user are collected in snacks instead of being shown.
  ReportContext reportContext() {
    ReportContext c;
    c.storeId = QStringLiteral("s1");
    c.reader = &reader;
    c.store = context.get();
    c.now = [] { return kViewsDate; };
    c.snack = [this](const QString& text, int) { snacks << text; };
    return c;
  }
  QTemporaryDir dir;
  testing::FakeStoreBackend backend;
  std::unique_ptr<StoreContext> context;
  testing::FakeReportReader reader;
  QStringList snacks;
};

// Waits for both conditions because the call is recorded before its answer is applied: the count
// alone could be reached while the view still holds the old data. The count covers the whole test,
// not the reads since the last check.
template <typename View>
bool reportViewsSettled(View& view, int reads, ReportViewsStore& store) {
  return testing::waitUntil([&] { return store.reader.calls.size() == reads && !view.loading(); });
}

TEST(DailyDashboardReport, ReloadsOnAnotherDayOrStoreOnly) {
  ReportViewsStore store;
  // The fake's rows are keyed by relation name, here the one the dashboard reads.
  store.reader.rows = {{"hourly_rollup", Json::array({{{"source", "pos"}, {"cash_total", 12}}})}};
  DailyDashboardReport view(store.reportContext(), kViewsDate, {}, {});
  view.show();
  ASSERT_TRUE(reportViewsSettled(view, 1, store));
  EXPECT_DOUBLE_EQ(view.data().tenders.at("cash"), 12);
  // The same day and store at 23:00 instead of 4:00 must not read again.
  view.setReport("s1", QDateTime(kViewsDate.date(), QTime(23, 0)));
  // Runs the event loop for a moment, so that a reload started by mistake would have time to show
  // up in the calls.
  QTest::qWait(20);
  EXPECT_EQ(store.reader.calls.size(), 1);
  view.setReport("s1", QDateTime(QDate(2026, 3, 11), QTime(0, 0)));
  ASSERT_TRUE(reportViewsSettled(view, 2, store));
  EXPECT_EQ(store.reader.calls.last(), "hourly_rollup s1 2026-03-11");
  view.setReport("s2", QDateTime(QDate(2026, 3, 11), QTime(0, 0)));
  ASSERT_TRUE(reportViewsSettled(view, 3, store));
  EXPECT_EQ(store.reader.calls.last(), "hourly_rollup s2 2026-03-11");
  // A failed read shows its error and zeros.
  store.reader.failure = QStringLiteral("offline");
  // Loads directly and waits for the end, since the day and store have not changed and setReport
  // would do nothing.
  QCoro::waitFor(view._load());
  EXPECT_EQ(view.error(), "offline");
  EXPECT_DOUBLE_EQ(view.data().tenderTotal(), 0);
  auto* banner = view.findChild<QLabel*>(QStringLiteral("dashboardError"));
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(banner->text().endsWith("offline"));
  // Those zeros are not printed as the day's summary.
  view._printSummary();
  ASSERT_FALSE(store.snacks.isEmpty());
  EXPECT_EQ(store.snacks.last(), "Print failed: offline");
}

TEST(DailyDashboardReport, BySourcePrintsItsRowsOnTheStationsPrinter) {
  ReportViewsStore store;
  testing::LoopbackPrinter printer;
  // The receipt printer is named c1, like the station the fixture selected, and points at the
  // loopback printer's own port.
  store.context->documents().printers().set_curr(
      {"data"}, Json{{"receipt", {{"printers", {{{"name", "c1"}, {"printer", {{"ip", "127.0.0.1"}, {"port", printer.port()}}}}}}}}});
  store.reader.rows = {{"hourly_rollup", Json::array({{{"source", "kiosk"}, {"cash_total", 5}}})}};
  // The view hands its refresh and print actions to the registration callback during construction;
  // they are kept here to be called as a host would.
  std::function<void()> refresh, printSummary;
  DailyDashboardReport view(store.reportContext(), kViewsDate, {},
                            [&](QObject*, std::function<void()> a, std::function<void()> b) {
                              refresh = std::move(a);
                              printSummary = std::move(b);
                            });
  ASSERT_TRUE(refresh && printSummary);
  view.show();
  ASSERT_TRUE(reportViewsSettled(view, 1, store));
  // Runs pending deferred deletes first. Otherwise findChild could return a card that is already
  // marked for deletion, and the click would go to that one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* card = view.findChild<SummaryListCard*>(QStringLiteral("dashboardBySource"));
  ASSERT_NE(card, nullptr);
  QTest::mouseClick(card->printButton(), Qt::LeftButton);
  ASSERT_TRUE(testing::waitUntil([&] { return !store.snacks.isEmpty() && !printer.prints().empty(); }));
  EXPECT_EQ(store.snacks.last(), "Summary sent to printer");
  const QString text = QString::fromLatin1(printer.prints().back());
  EXPECT_TRUE(text.contains("     DAILY SUMMARY\n"));
  EXPECT_TRUE(text.contains("Report Date: 2026-03-10 - BY SOURCE\n"));
  EXPECT_TRUE(text.contains("< KIOSK >\n"));
  // The registered summary print has the bare date.
  printSummary();
  // The by-source print was the first, so the summary is the second one to arrive.
  ASSERT_TRUE(testing::waitUntil([&] { return printer.prints().size() == 2; }));
  EXPECT_TRUE(QString::fromLatin1(printer.prints().back()).contains("Report Date: 2026-03-10\n"));
  // The registered refresh reads again.
  refresh();
  ASSERT_TRUE(reportViewsSettled(view, 2, store));
}

TEST(DailyDashboardByStationReport, FollowsTheDayAndKeepsLinesOnFailure) {
  ReportViewsStore store;
  // These ids are stations, although the first one reads like the store id s1 passed to setReport.
  // The station with 300 paid is expected ahead of the one with 120, against the order of the
  // rows.
  store.reader.rows = {{"hourly_rollup", Json::array({{{"station_id", "s1"}, {"paid_total", 120}, {"order_count", 3}},
                                                      {{"station_id", "s2"}, {"paid_total", 300}, {"order_count", 2}}})}};
  DailyDashboardByStationReport view(store.reportContext(), kViewsDate, {}, QStringLiteral("Daily Dashboard by Station"));
  view.show();
  ASSERT_TRUE(reportViewsSettled(view, 1, store));
  ASSERT_EQ(view.lines().size(), 2u);
  EXPECT_EQ(view.lines()[0].key, "s2");
  view.setReport("s1", QDateTime(QDate(2026, 3, 9), QTime(0, 0)));
  ASSERT_TRUE(reportViewsSettled(view, 2, store));
  EXPECT_EQ(store.reader.calls.last(), "hourly_rollup s1 2026-03-09");
  store.reader.failure = QStringLiteral("offline");
  // The day is unchanged, so the lines already loaded for it stay next to the error.
  QCoro::waitFor(view._load());
  EXPECT_EQ(view.error(), "offline");
  EXPECT_EQ(view.lines().size(), 2u);
  // A failed read of another day keeps none of the earlier day's lines.
  view.setReport("s1", QDateTime(QDate(2026, 3, 8), QTime(0, 0)));
  // The fourth read: the first show, the move to March 9, the direct load and this change of day.
  ASSERT_TRUE(testing::waitUntil([&] { return store.reader.calls.size() == 4 && !view.loading(); }));
  EXPECT_EQ(view.error(), "offline");
  EXPECT_TRUE(view.lines().empty());
}

// Sales of zero would leave the axis without a span, so it is expected to run from 0 to 1 with its
// grid hidden. With sales the top stands a tenth above the highest hour: 2400 gives 2640.
TEST(HourlySalesChart, AllZeroSalesDrawAnAxisWithoutGrid) {
  const struct {
    const char* name;
    std::vector<HourData> hours;
    double top;
    bool grid;
  } cases[] = {{"zero", {HourData{9, 0, 1, 0}}, 1, false}, {"sales", {HourData{9, 1000, 1, 0}, HourData{14, 2400, 2, 0}},
                                                             2640, true}};
  for (const auto& c : cases) {
    HourlySalesChart chart(c.hours);
    const auto axes = chart.chart()->axes(Qt::Vertical);
    ASSERT_EQ(axes.size(), 1) << c.name;
    auto* axis = qobject_cast<QCategoryAxis*>(axes[0]);
    ASSERT_NE(axis, nullptr) << c.name;
    EXPECT_DOUBLE_EQ(axis->max(), c.top) << c.name;
    EXPECT_DOUBLE_EQ(axis->min(), 0) << c.name;
    EXPECT_EQ(axis->isGridLineVisible(), c.grid) << c.name;
  }
  // The tooltip takes an index into the hours, not the hour itself, so 2 lies past the two entries
  // and gives an empty text.
  HourlySalesChart chart({HourData{9, 1234.5, 1, 0}, HourData{14, 20, 1, 0}});
  EXPECT_EQ(chart.tooltipAt(0), "9:00 AM\n$1,234.50");
  EXPECT_EQ(chart.tooltipAt(1), "2:00 PM\n$20.00");
  EXPECT_EQ(chart.tooltipAt(2), "");
}

}  // namespace
}  // namespace kestrio::reports
