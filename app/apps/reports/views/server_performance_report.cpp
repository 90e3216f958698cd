/*
 * Builds the body of a one-day report of sales per server from order_facts rows. DayReportView
 * does the loading and the loading, error and empty states, and calls buildBody with the rows it
 * read. The cards and the table both come from the one list that serverData makes, so the cards
 * are the sums of the table's servers.
 */
#include "app/apps/reports/views/server_performance_report.h"

#include <QVBoxLayout>

#include "app/apps/reports/models/report_table_model.h"
#include "app/apps/reports/views/report_table.h"
#include "app/domain/reports/report_values.h"
#include "app/utils/money.h"
#include "app/widgets/ui_style.h"

namespace kestrio::reports {

ServerPerformanceReport::ServerPerformanceReport(ReportContext context, QDateTime date, DateChange onDateChange,
                                                 QWidget* parent)
    : DayReportView(std::move(context), QStringLiteral("order_facts"), std::move(date), std::move(onDateChange),
                    parent) {
  setObjectName(QStringLiteral("serverPerformanceReport"));
}

QWidget* ServerPerformanceReport::buildBody(const Json& rows) {
  const std::vector<ServerData> servers = serverData(rows);
  // Null tells the base that there is nothing to show, and it puts up its "No data available"
  // state instead.
  if (servers.empty()) return nullptr;
  double gross = 0;
  std::int64_t orders = 0, guests = 0;
  for (const ServerData& s : servers) {
    gross += s.gross;
    orders += s.orders;
    guests += s.guests;
  }
  const ui::Palette& p = ui::paletteOf(this);
  // Has no parent yet: the body is returned to the base, which places it in the panel.
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  column->addWidget(reportCardRow(
      {reportSummaryCard(QStringLiteral("Total Sales"), QString::fromStdString(moneyGrouped(gross)),
                         QStringLiteral("payments"), p.primary),
       reportSummaryCard(QStringLiteral("Orders"), QString::number(orders), QStringLiteral("receipt"), p.secondary),
       reportSummaryCard(QStringLiteral("Guests"), QString::number(guests), QStringLiteral("people"),
                         p.tertiary.isValid() ? p.tertiary : p.secondary)},
      body));
  // The empty title leaves the heading out. The table inside the card becomes the new model's
  // parent and frees it.
  column->addWidget(reportTableCard(QString(),
                                    new ReportTableModel(serverTableColumns(), serverTableRows(servers)), p, body));
  column->addStretch(1);
  return body;
}

}  // namespace kestrio::reports
