#pragma once
// The voided orders of one business day: how many and their total, and their tiles,
// newest first, read from the order summaries.
#include <qcoro/qcorotask.h>
#include <vector>

#include "app/apps/orders/ticket/recall_tile_data.h"
#include "app/apps/reports/views/report_panel_base.h"
#include "app/services/reports/report_reads.h"

class QPushButton;

namespace kestrio::reports {

// The summary columns a tile shows, in this order.
QString reportTileColumnsSelect();
ReportQuery voidedOrdersQuery(const QString& storeId, QDate date);

class VoidedOrdersReport : public DatedReportView {
  Q_OBJECT
 public:
  VoidedOrdersReport(ReportContext context, QDateTime date, DateChange onDateChange, QWidget* parent = nullptr);

  // Another day reloads, so the date chip and the list always agree.
  void setReport(const QString& storeId, const QDateTime& date) override;
  QCoro::Task<> _load();

  bool loading() const { return loading_; }
  const QString& error() const { return error_; }
  std::int64_t count() const { return count_; }
  double total() const { return total_; }
  const std::vector<RecallTileData>& tiles() const { return tiles_; }
  ReportPanelBase* panel() const { return panel_; }

 signals:
  void loaded();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();

  ReportContext context_;
  QDateTime date_;
  ReportPanelBase* panel_;
  bool loading_ = false;
  bool started_ = false;
  int generation_ = 0;
  QString error_;
  std::int64_t count_ = 0;
  double total_ = 0;
  std::vector<RecallTileData> tiles_;
  QString figuresOf_;  // "<store>|<yyyy-MM-dd>" of the figures held
};

}  // namespace kestrio::reports
