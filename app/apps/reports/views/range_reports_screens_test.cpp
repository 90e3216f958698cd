// The statement (daily and monthly, with both charts), the month picker, the voided
// orders grid and the server and room tip reports with a day card open, in the modern and
// dark themes; written to KESTRIO_SCREENSHOT_DIR when it is set.
#include <gtest/gtest.h>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include "app/apps/reports/test/report_store_fixture.h"
#include "app/apps/reports/views/room_tip_range_report.h"
#include "app/apps/reports/views/server_tip_range_report.h"
#include "app/apps/reports/views/statement_report.h"
#include "app/apps/reports/views/voided_orders_report.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"

namespace kestrio::reports {
namespace {

// The reports' present moment is fixed, because the seeded rows carry fixed dates in March 2026
// and the pictures should not change with the day of the run.
const QDateTime kScreensNow(QDate(2026, 3, 10), QTime(15, 0));

// Rollup rows for the statement. Five lie on the 10th, one on the 4th and one on the 18th, so the
// month holds days that the daily view does not ask for.
Json screensRollup() {
  Json rows = Json::array();
  const struct {
    const char* day;
    const char* kind;
    const char* source;
    const char* type;
    double total;
    int orders;
  } lines[] = {{"2026-03-10", "dinein", "pos", "instore", 1240.5, 31},   {"2026-03-10", "togo", "pos", "instore", 412.75, 17},
               {"2026-03-10", "pickup", "onlineorder", "online", 318.2, 9}, {"2026-03-10", "delivery", "kitchenhub", "thirdparty", 286, 7},
               {"2026-03-10", "togo", "kiosk", "instore", 154.3, 8},     {"2026-03-04", "dinein", "pos", "instore", 980, 25},
               {"2026-03-18", "catering", "ecr", "instore", 650, 2}};
  // Every amount is a share of the line's total, so the parts fit together: cash at 0.4 and credit
  // at 0.58 make the paid 0.98. For 1240.5 that is 496.20 + 719.49 = 1215.69.
  for (const auto& l : lines)
    rows.push_back({{"store_id", "s1"}, {"y_m_d", l.day}, {"kind", l.kind}, {"source", l.source}, {"order_type", l.type},
                    {"grand_total", l.total}, {"paid_total", l.total * 0.98}, {"sub_total", l.total * 0.88},
                    {"tax_total", l.total * 0.08}, {"grat_total", l.total * 0.03}, {"cash_total", l.total * 0.4},
                    {"credit_total", l.total * 0.58}, {"credit_tip", l.total * 0.05}, {"cash_refund", 2},
                    {"order_count", l.orders}, {"guest_count", l.orders * 2}, {"item_count", l.orders * 3}});
  return rows;
}

// One set of order rows serves two kinds of report: the o rows carry tips or gratuities for the
// tip reports, the v rows are voided and have neither.
Json screensFacts() {
  Json rows = Json::array();
  const struct {
    const char* id;
    const char* day;
    const char* server;
    const char* serverName;
    const char* room;
    double tip;
    double grat;
    bool voided;
    const char* kind;
    const char* time;
  } orders[] = {{"o1", "2026-03-10", "e1", "Ann Lee", "Patio", 6.5, 0, false, "dinein", "2026-03-10T12:10:00"},
                {"o2", "2026-03-10", "e1", "Ann Lee", "Main Hall", 4, 8.1, false, "dinein", "2026-03-10T13:40:00"},
                {"o3", "2026-03-10", "e2", "Bo Chen", "Patio", 3.25, 0, false, "togo", "2026-03-10T14:05:00"},
                {"o4", "2026-03-09", "e1", "Ann Lee", "Bar", 7, 0, false, "dinein", "2026-03-09T19:00:00"},
                {"o5", "2026-03-08", "e3", "Cy Diaz", "Main Hall", 12, 15, false, "dinein", "2026-03-08T20:30:00"},
                {"v1", "2026-03-10", "e2", "Bo Chen", "Bar", 0, 0, true, "togo", "2026-03-10T11:15:00"},
                {"v2", "2026-03-10", "e1", "Ann Lee", "Patio", 0, 0, true, "delivery", "2026-03-10T12:45:00"},
                {"v3", "2026-03-10", "e3", "Cy Diaz", "Main Hall", 0, 0, true, "dinein", "2026-03-10T13:20:00"},
                {"v4", "2026-03-10", "e1", "Ann Lee", "Patio", 0, 0, true, "pickup", "2026-03-10T14:55:00"}};
  // Braced lists are evaluated from left to right, so the fields after `daily_seq` already see the
  // raised number. The first order gets sequence 1, but a total of 20 + 2 * 7.35 = 34.70, table T2
  // and no customer name. Moving `daily_seq` within the list changes the others.
  int seq = 1;
  for (const auto& o : orders)
    rows.push_back({{"store_id", "s1"}, {"order_id", o.id}, {"y_m_d", o.day}, {"server_id", o.server},
                    {"server_name", o.serverName}, {"room_name", o.room}, {"credit_tip", o.tip}, {"grat_total", o.grat},
                    {"order_voided", o.voided}, {"kind", o.kind}, {"created_at", o.time}, {"daily_seq", seq++},
                    {"status", o.voided ? "VOIDED" : "PAID"}, {"grand_total", 20 + seq * 7.35}, {"table_name", "T" + std::to_string(seq)},
                    {"customer_name", seq % 2 ? "Dana Park" : ""}, {"unpaid", false}});
  return rows;
}

// Draws each of the six views in both themes, twelve pictures in all. Without an output directory
// the views are still built, driven and measured; only the saving is left out.
TEST(RangeReportScreens, Screenshots) {
  const QString out = qEnvironmentVariable("KESTRIO_SCREENSHOT_DIR");
  enum class What { daily, monthly, monthPicker, voided, serverTips, roomTips };
  const struct {
    const char* name;
    QSize size;
    What what;
  } shots[] = {{"reports_statement_daily", {1000, 1100}, What::daily},
               {"reports_statement_monthly", {1000, 1100}, What::monthly},
               {"reports_statement_month_picker", {340, 330}, What::monthPicker},
               {"reports_voided_orders", {1000, 640}, What::voided},
               {"reports_server_tips", {1000, 760}, What::serverTips},
               {"reports_room_tips", {1000, 760}, What::roomTips}};
  for (const char* theme : {"modern", "dark"}) {
    for (const auto& shot : shots) {
      // A new fixture for each shot, declared before the host so that it outlives the view that
      // reads from it.
      testing::ReportStoreFixture store(kScreensNow);
      store.reader.rows = {{"hourly_rollup", screensRollup()}, {"order_facts", screensFacts()}};
      QWidget host;
      auto* layout = new QVBoxLayout(&host);
      layout->setContentsMargins(0, 0, 0, 0);
      const ThemeData& data = getThemeData(QString::fromLatin1(theme));
      // The style comes before the view is made, since widgets such as SummaryListCard take
      // colours from their parent's palette in the constructor.
      applyTheme(&host, data);
      ui::applyStyle(&host, ui::paletteFor(data));
      host.resize(shot.size);
      QWidget* view = nullptr;
      // These two stay null except for the views they belong to; the steps after the first wait go
      // by that.
      StatementReport* statement = nullptr;
      TipRangeReport* tips = nullptr;
      switch (shot.what) {
        case What::daily:
        case What::monthly:
          view = statement = new StatementReport(store.reportContext(), kScreensNow, {}, {}, &host);
          break;
        case What::monthPicker:
          view = new StatementMonthPicker(kScreensNow.date(), &host);
          // Plain widget flags keep the picker inside the host's layout instead of a window of its
          // own, so that it is part of the grabbed picture.
          view->setWindowFlags(Qt::Widget);
          break;
        case What::voided:
          view = new VoidedOrdersReport(store.reportContext(), kScreensNow, {}, &host);
          break;
        case What::serverTips:
          view = tips = new ServerTipRangeReport(store.reportContext(), &host);
          break;
        case What::roomTips:
          view = tips = new RoomTipRangeReport(store.reportContext(), &host);
          break;
      }
      layout->addWidget(view);
      host.show();
      // Reads and layout run in the event loop, so time must pass here and after each later step
      // before the picture is right.
      QTest::qWait(100);
      // Daily and monthly start as the same view; the mode is changed only once it is on screen.
      if (shot.what == What::monthly) statement->setMode(StatementDateMode::monthly);
      if (tips) {
        if (shot.what == What::serverTips) {
          // The wider range brings in earlier days: server e1 then has o4 of the 9th besides o1
          // and o2 of the 10th. The room report keeps the range it opens with.
          tips->setRange({QDate(2026, 3, 8), QDate(2026, 3, 10)});
          QTest::qWait(100);
        }
        // A line is found by its key, which is the server's id in one report and the room's name
        // in the other.
        const QString key = shot.what == What::serverTips ? QStringLiteral("e1") : QStringLiteral("Patio");
        tips->tapLine(key);
        tips->tapLine(key);
        QTest::qWait(300);
        tips->toggleDay(key, QStringLiteral("2026-03-10"));
      }
      QTest::qWait(500);
      const QImage image = host.grab().toImage();
      // The grabbed image is in device pixels. At a ratio of 2, a host of 1000 by 1100 gives 2000
      // by 2200, and the division brings it back to the size asked for. A difference means the
      // view forced the host to grow.
      EXPECT_EQ(image.size() / image.devicePixelRatio(), shot.size) << shot.name;
      if (out.isEmpty()) continue;
      QDir().mkpath(out);
      // The name joins shot and theme, as in reports_server_tips_dark.png, so the two themes do
      // not overwrite each other.
      image.save(QDir(out).filePath(QStringLiteral("%1_%2.png").arg(shot.name, theme)));
    }
  }
}

}  // namespace
}  // namespace kestrio::reports
