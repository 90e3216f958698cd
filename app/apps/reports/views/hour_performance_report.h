#pragma once
// The day's sales hour by hour from the hourly rollup: three cards, a bar chart of the
// hours that had sales and a table of them.
#include <vector>

#include "app/apps/reports/views/report_panel_base.h"
#include "app/domain/reports/report_values.h"

class QChartView;
class QChart;

namespace kestrio::reports {

// "Sales by Hour": one bar per hour in list order, consecutive, the value axis of salesAxis.
class HourlySalesChart : public QWidget {
  Q_OBJECT
 public:
  HourlySalesChart(const std::vector<HourData>& hours, QWidget* parent = nullptr);
  QChart* chart() const { return chart_; }
  // The tooltip of the bar at `index`: the hour and its sales.
  QString tooltipAt(int index) const;

 private:
  std::vector<HourData> hours_;
  QChart* chart_ = nullptr;
};

class HourPerformanceReport : public DayReportView {
  Q_OBJECT
 public:
  HourPerformanceReport(ReportContext context, QDateTime date, DateChange onDateChange, QWidget* parent = nullptr);

 protected:
  QWidget* buildBody(const Json& rows) override;
};

}  // namespace kestrio::reports
