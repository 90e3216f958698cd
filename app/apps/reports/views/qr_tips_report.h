#pragma once
// The tips guests paid for one day through the receipt's QR code: the total, the count
// and a table of them; refresh and print are the page's actions.
#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/apps/reports/views/report_panel_base.h"
#include "app/apps/timecard/tip_transaction_service.h"
#include "app/services/reports/report_print_context.h"

class QTableWidget;
class QVBoxLayout;

namespace kestrio::reports {

using RegisterActions = std::function<void(QObject* owner, std::function<void()> first, std::function<void()> second)>;

// "h:mm a" of a stored time in local time; "-" when none or unreadable.
QString qrTipPaidAtText(const std::optional<QString>& paidAt);
QString _buildPrintableReport(const ReportPrintContext& context, const QString& dateText,
                              const std::vector<tips::QrTipPayment>& tips);

class QrTipsReport : public DatedReportView {
  Q_OBJECT
 public:
  // `backend` none: the store's, found above the view when it is first shown.
  QrTipsReport(ReportContext context, QDateTime date, DateChange onDateChanged, RegisterActions registration,
               tips::TipBackend* backend = nullptr, QWidget* parent = nullptr);

  void setReport(const QString& storeId, const QDateTime& date) override;
  QCoro::Task<> _load();
  QCoro::Task<> _pickDate();
  void _printReport();

  const std::vector<tips::QrTipPayment>& tipsShown() const { return tips_; }
  bool loading() const { return loading_; }
  int loads() const { return loads_; }
  QTableWidget* table() const { return table_; }

 signals:
  void loaded();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  void snack(const QString& text);

  ReportContext context_;
  QDateTime date_;
  DateChange onDateChanged_;
  RegisterActions registration_;
  tips::TipBackend* backend_;
  std::unique_ptr<tips::TipBackend> ownedBackend_;
  std::vector<tips::QrTipPayment> tips_;
  std::optional<QString> error_;  // the day's tips could not be read
  bool loading_ = true;
  bool started_ = false;
  int generation_ = 0;
  int loads_ = 0;
  QVBoxLayout* column_ = nullptr;
  QTableWidget* table_ = nullptr;
};

}  // namespace kestrio::reports
