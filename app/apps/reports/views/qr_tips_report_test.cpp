/*
 * Checks the QR tip report on paper and on screen. The print text is compared line by line from
 * fixed input; the view runs against a fake backend, so its reads, reloads and failures can be set
 * per test. Since the view reads asynchronously, these tests wait until loading is over before
 * they look at its widgets. Further tests check the page's list of reports and draw the view in
 * two themes.
 */
#include "app/apps/reports/views/qr_tips_report.h"

#include "app/apps/reports/report_page.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QTableWidget>
#include <QTest>

#include "app/apps/timecard/test/fake_tip_backend.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"
#include "app/widgets/widget_test_support.h"
#include <QDir>
#include <QVBoxLayout>

namespace kestrio::reports {
namespace {

const QDateTime kQrTipsDate(QDate(2026, 3, 10), QTime(3, 0));

// The operator, station and print time are fixed so that the footer can be compared word for word.
ReportPrintContext qrTipsPrintContext() {
  ReportPrintContext c;
  c.storeData = {{"name", "Kestrio Cafe"}};
  c.operatorName = QStringLiteral("Ann");
  c.station = QStringLiteral("c1");
  c.printTime = QStringLiteral("2026-03-10 21:00:00");
  return c;
}

// Drops the store header and the font codes before the date line, leaving plain text to compare.
QString qrTipsTail(const QString& text) { return text.mid(text.indexOf(QStringLiteral("Date : "))); }

TEST(QrTipsReport, PrintOut) {
  // That leaves 9 columns on either side, room for 4 double-width spaces, hence the four before
  // the heading.
  const QString empty = _buildPrintableReport(qrTipsPrintContext(), QStringLiteral("2026-03-10"), {});
  // At double width the 15 characters take 30 of the 48 columns.
  EXPECT_TRUE(empty.contains(QStringLiteral("\x1d!\x11    QR TIP PAYMENTS\n\x1d!")));
  EXPECT_EQ(qrTipsTail(empty).toStdString(),
            "Date : 2026-03-10\n"
            "Count: 0\n"
            "================================================\n"
            "Total QR Tips                              $0.00\n"
            "------------------------------------------------\n"
            "No QR tip payments\n"
            "\n"
            "================================================\n"
            "\n"
            "Cashier: Ann\n"
            "Station: c1\n"
            "Printed: 2026-03-10 21:00:00\n"
            "\n"
            "\n");
  // The first tip has a card and the order number 12; the second lacks both, so dashes must stand
  // in for them.
  std::vector<tips::QrTipPayment> list{
      {2.5, QStringLiteral("stripe"), QStringLiteral("4242"), std::nullopt, 12},
      {1000, QStringLiteral("averyverylonggateway"), std::nullopt, std::nullopt, std::nullopt},
  };
  const QStringList lines =
      _buildPrintableReport(qrTipsPrintContext(), QStringLiteral("2026-03-10"), list).split(QLatin1Char('\n'));
  struct LineCase {
    const char* name;
    const char* line;
  };
  const LineCase cases[] = {
      {"heading", "Order    Gateway       Last4                 Tip"},
      {"a tip of order 12", "12       STRIPE        4242                $2.50"},
      {"a wide gateway pushes its line; no order, no card", "-        AVERYVERYLONGGATEWAY-               $1,000.00"},
      {"the total", "Total QR Tips                          $1,002.50"},
  };
  for (const LineCase& c : cases) EXPECT_TRUE(lines.contains(QString::fromUtf8(c.line))) << c.name;
}

TEST(QrTipsReport, ShowsTheDaysTipsAndReloadsOnlyForAnotherDate) {
  tips::testing::FakeTipBackend backend;
  // The tips are created at the day's start in the machine's own time zone, so they belong to the
  // day wherever the test runs.
  const auto [start, end] = tips::qrTipDayBounds(kQrTipsDate.date(), QTimeZone::systemTimeZone());
  auto tip = [&](const char* order, Json last4, const char* status) {
    return Json{{"id", "t"},           {"store_id", "st"}, {"order_id", order}, {"tip_amount", 3},
                {"gateway", "stripe"}, {"last4", last4},   {"status", status},  {"created_at", start.toStdString()},
                {"paid_at", "2026-03-10T18:05:00.000Z"}};
  };
  // Four tips of 3 go in and three rows come out, as the declined one is left out: $9.00 and a
  // count of 3. The order "gone" does not exist, so its cell is a dash; o2 exists without a number
  // and shows #0.
  backend.tips = Json::array({tip("o1", "4242", "APPROVED"), tip("gone", nullptr, "APPROVED"),
                              tip("o2", "1111", "APPROVED"), tip("o1", "9999", "DECLINED")});
  backend.orders = Json::array({Json{{"id", "o1"}, {"daily_seq", 12}}, Json{{"id", "o2"}}});
  ReportContext context;
  context.storeId = QStringLiteral("st");
  QrTipsReport view(context, kQrTipsDate, {}, {}, &backend);
  view.show();
  // loading() is true from construction, so this cannot pass before the first read has ended.
  ASSERT_TRUE(testing::waitUntil([&] { return !view.loading() && view.loads() == 1; }));
  ASSERT_NE(view.table(), nullptr);
  ASSERT_EQ(view.table()->rowCount(), 3);
  struct CellCase {
    int row;
    int column;
    QString text;
  };
  // Worked out in local time like the view's own text, so the expected cell follows the machine's
  // time zone.
  const QString paid = QDateTime::fromString("2026-03-10T18:05:00.000Z", Qt::ISODateWithMs)
                           .toLocalTime()
                           .toString(QStringLiteral("h:mm AP"));
  const CellCase cells[] = {{0, 0, "#12"},   {0, 1, "STRIPE"}, {0, 2, "4242"}, {0, 3, "$3.00"}, {0, 4, paid},
                            {1, 0, "-"},     {1, 2, "-"},      {2, 0, "#0"}};
  for (const CellCase& c : cells)
    EXPECT_EQ(view.table()->item(c.row, c.column)->text(), c.text) << c.row << "," << c.column;
  // The view has been rebuilt several times, and released cards live on until the event loop
  // deletes them. The short wait and the visibility check keep their values out of the list.
  QTest::qWait(10);
  const auto values = view.findChildren<QLabel*>("qrTipsCardValue");
  QStringList shown;
  for (QLabel* l : values)
    if (l->isVisibleTo(&view)) shown << l->text();
  EXPECT_EQ(shown, (QStringList{"$9.00", "3"}));

  // The same store and time redraw without a read, so the count stays at 1.
  view.setReport("st", kQrTipsDate);
  EXPECT_EQ(view.loads(), 1);
  // The fake's tips lie on the first day, so the next day is read as empty: no table, but the
  // empty text.
  view.setReport("st", kQrTipsDate.addDays(1));
  ASSERT_TRUE(testing::waitUntil([&] { return !view.loading() && view.loads() == 2; }));
  EXPECT_EQ(view.table(), nullptr);
  EXPECT_NE(view.findChild<QLabel*>("qrTipsEmpty"), nullptr);
}

// The day's orders could not be read: the report says so, not "No QR tip payments".
TEST(QrTipsReport, AFailedReadShowsAsOne) {
  const auto [start, end] = tips::qrTipDayBounds(kQrTipsDate.date(), QTimeZone::systemTimeZone());
  const struct {
    const char* name;
    bool failOrders;
    bool tips;
    const char* start;  // of the empty text
  } cases[] = {
      {"orders not read", true, true, "Could not load the QR tips: "},
      {"a day without tips", false, false, "No QR tip payments for this date"},
  };
  for (const auto& c : cases) {
    tips::testing::FakeTipBackend backend;
    // The failing case does have a tip for the day, so it is the failed read and not an empty day
    // that puts the message there.
    if (c.tips)
      backend.tips = Json::array({Json{{"id", "t"}, {"store_id", "st"}, {"order_id", "o1"}, {"tip_amount", 3},
                                       {"gateway", "stripe"}, {"status", "APPROVED"},
                                       {"created_at", start.toStdString()}}});
    backend.failOrders = c.failOrders;
    ReportContext context;
    context.storeId = QStringLiteral("st");
    QStringList snacks;
    // snacks is declared before the view, so the reference held by the callback stays valid for
    // the view's whole life.
    context.snack = [&snacks](const QString& text, int) { snacks << text; };
    QrTipsReport view(context, kQrTipsDate, {}, {}, &backend);
    view.show();
    ASSERT_TRUE(testing::waitUntil([&] { return !view.loading() && view.loads() == 1; })) << c.name;
    // Runs the pending deletions now, so that findChild meets just the widgets of the last
    // rebuild.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* empty = view.findChild<QLabel*>("qrTipsEmpty");
    ASSERT_NE(empty, nullptr) << c.name;
    EXPECT_TRUE(empty->text().startsWith(QString::fromLatin1(c.start))) << c.name << ": " << empty->text().toStdString();
    // Printing the failed day would put "No QR tip payments" on paper.
    view._printReport();
    // No waiting is needed: the failed day is refused at once, and the good day stops at the
    // missing store with the message about the printer. Neither reaches the printing coroutine.
    ASSERT_FALSE(snacks.isEmpty()) << c.name;
    EXPECT_EQ(snacks.last().startsWith("Could not load the QR tips: "), c.failOrders) << c.name << ": "
                                                                                     << snacks.last().toStdString();
  }
}

TEST(QrTipsReport, BothTipReportsAreReachedFromThePage) {
  struct KeyCase {
    const char* key;
    const char* view;
  };
  const KeyCase cases[] = {{"tip_transactions", "kestrio::reports::TipTransactionsReport"},
                           {"qr_tips", "kestrio::reports::QrTipsReport"}};
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.key);
    // Looks the report up in the page's own list, so a key that is missing there or builds another
    // class fails the test.
    const auto entry = std::find_if(kReportKeys.begin(), kReportKeys.end(),
                                    [&c](const ReportKeyEntry& e) { return QLatin1String(e.key) == c.key; });
    ASSERT_NE(entry, kReportKeys.end());
    EXPECT_TRUE(entry->dated);
    ReportViewArgs args;
    args.date = kQrTipsDate;
    // The QR tip view is built but not shown, so it does not start a read and needs no backend
    // here.
    std::unique_ptr<QWidget> view(entry->build(args));
    EXPECT_STREQ(view->metaObject()->className(), c.view);
  }
}

TEST(QrTipsReport, Screenshots) {
  for (const char* theme : {"modern", "dark"}) {
    // Declared before the host, so it outlives the view that points to it.
    tips::testing::FakeTipBackend backend;
    const auto [start, end] = tips::qrTipDayBounds(kQrTipsDate.date(), QTimeZone::systemTimeZone());
    const struct {
      const char* order;
      double amount;
      const char* gateway;
      Json last4;
      const char* paidAt;
    } rows[] = {{"o1", 3.5, "stripe", "4242", "2026-03-10T17:05:00.000Z"},
                {"o2", 12, "square", "1881", "2026-03-10T19:41:00.000Z"},
                {"gone", 5, "stripe", nullptr, "2026-03-10T21:12:00.000Z"}};
    for (const auto& r : rows)
      backend.tips.push_back(Json{{"id", r.order}, {"store_id", "st"}, {"order_id", r.order},
                                  {"tip_amount", r.amount}, {"gateway", r.gateway}, {"last4", r.last4},
                                  {"status", "APPROVED"}, {"created_at", start.toStdString()}, {"paid_at", r.paidAt}});
    backend.orders = Json::array({Json{{"id", "o1"}, {"daily_seq", 104}}, Json{{"id", "o2"}, {"daily_seq", 131}}});
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    const ThemeData& data = getThemeData(QString::fromLatin1(theme));
    // The theme has to be on the host before the view is created, because rebuild takes its
    // colours from the palette at the time it runs.
    applyTheme(&host, data);
    ui::applyStyle(&host, ui::paletteFor(data));
    host.resize(900, 560);
    ReportContext context;
    context.storeId = QStringLiteral("st");
    auto* view = new QrTipsReport(context, kQrTipsDate, {}, {}, &backend, &host);
    layout->addWidget(view);
    host.show();
    ASSERT_TRUE(testing::waitUntil([&] { return !view->loading(); }));
    // Gives the layout and the pending deletions time in the event loop before the picture is
    // taken.
    QTest::qWait(100);
    const QImage image = host.grab().toImage();
    // The grabbed image is in device pixels: at a ratio of 2 it measures 1800 by 1120, which
    // divides back to 900 by 560.
    EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(900, 560));
    const QString out = qEnvironmentVariable("KESTRIO_SCREENSHOT_DIR");
    // Without the variable the test still draws and measures both themes, but writes no file.
    if (out.isEmpty()) continue;
    QDir().mkpath(out);
    image.save(QDir(out).filePath(QStringLiteral("reports_qr_tips_%1.png").arg(QString::fromLatin1(theme))));
  }
}

}  // namespace
}  // namespace kestrio::reports
