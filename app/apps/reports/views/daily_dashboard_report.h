#pragma once
// The business day's payments: KPI cards for credit, cash and the total of every tender,
// then the By Type and By Source lists, each printable; figures from the hourly rollup.
#include <qcoro/qcorotask.h>

#include "app/apps/reports/views/report_panel_base.h"
#include "app/domain/reports/dashboard_rows.h"

class QVBoxLayout;

namespace kestrio::reports {

using RegisterActions = std::function<void(QObject* owner, std::function<void()> first, std::function<void()> second)>;

class DailyDashboardReport : public DatedReportView {
  Q_OBJECT
 public:
  static constexpr int kCardsSideBySide = 500;

  DailyDashboardReport(ReportContext context, QDateTime date, DateChange onDateChange, RegisterActions registerActions,
                       QWidget* parent = nullptr);

  void setReport(const QString& storeId, const QDateTime& date) override;
  QCoro::Task<> _load();
  // The By Source list of the data shown, as the whole day's summary.
  void _printSummary();
  void _printSection(std::vector<SummaryRow> rows, QString sectionName);

  const DashboardData& data() const { return data_; }
  bool loading() const { return loading_; }
  const QString& error() const { return error_; }
  ReportPanelBase* panel() const { return panel_; }

 signals:
  void loaded();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  bool excludeTip() const;
  void print(std::vector<SummaryRow> rows, QString dateText);

  ReportContext context_;
  QDateTime date_;
  RegisterActions registerActions_;
  ReportPanelBase* panel_;
  QVBoxLayout* column_ = nullptr;
  DashboardData data_;
  bool loading_ = false;
  bool started_ = false;
  bool wideCards_ = false;
  int generation_ = 0;
  QString error_;
};

}  // namespace kestrio::reports
