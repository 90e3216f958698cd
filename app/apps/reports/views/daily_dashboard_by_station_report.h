#pragma once
// The business day per station: a summary of the store (stations, net sales, orders) with
// Refresh, then one line per station, largest net first, from the hourly rollup.
#include <qcoro/qcorotask.h>

#include "app/apps/reports/views/report_panel_base.h"
#include "app/domain/reports/dashboard_rows.h"

class QVBoxLayout;

namespace kestrio::reports {

class DailyDashboardByStationReport : public DatedReportView {
  Q_OBJECT
 public:
  DailyDashboardByStationReport(ReportContext context, QDateTime date, DateChange onDateChange, QString title,
                                QWidget* parent = nullptr);

  // Another calendar day or store reloads too, so the chip and the list show one day.
  void setReport(const QString& storeId, const QDateTime& date) override;
  QCoro::Task<> _load();

  const std::vector<StationDash>& lines() const { return lines_; }
  bool loading() const { return loading_; }
  const QString& error() const { return error_; }
  ReportPanelBase* panel() const { return panel_; }

 signals:
  void loaded();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();

  ReportContext context_;
  QDateTime date_;
  QString title_;
  ReportPanelBase* panel_;
  QVBoxLayout* column_ = nullptr;
  std::vector<StationDash> lines_;
  QString linesOf_;  // "<store>|<yyyy-MM-dd>" of the lines held
  bool loading_ = false;
  bool started_ = false;
  int generation_ = 0;
  QString error_;
};

}  // namespace kestrio::reports
