#pragma once
// The day's sales per server: three cards (sales, orders, guests) and a table with one
// row per server, from the order summaries.
#include "app/apps/reports/views/report_panel_base.h"

namespace kestrio::reports {

class ServerPerformanceReport : public DayReportView {
  Q_OBJECT
 public:
  ServerPerformanceReport(ReportContext context, QDateTime date, DateChange onDateChange, QWidget* parent = nullptr);

 protected:
  QWidget* buildBody(const Json& rows) override;
};

}  // namespace kestrio::reports
