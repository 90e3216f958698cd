#pragma once
// The day's card payments with their tips and the orders with a gratuity, and the tip
// adjustment: on the terminal that took the payment when it went through one, then in
// the stored order. Also finds an order by its daily number and prints the tip report.
#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QPointer>
#include <functional>
#include <optional>

#include "app/apps/ecr/ecr_context.h"
#include "app/apps/ecr/ecr_models.h"
#include "app/apps/reports/views/report_panel_base.h"
#include "app/apps/timecard/tip_transaction_service.h"
#include "app/services/reports/report_print_context.h"

class QLabel;
class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace kestrio {
class OrderSession;
class PaymentRecorder;
class PaymentSettingsSession;
class SimpleNumberPad;
struct RecallTileData;
}  // namespace kestrio

namespace kestrio::l10n {
class AppLocalizations;
}

namespace kestrio::reports {

using RegisterActions = std::function<void(QObject* owner, std::function<void()> first, std::function<void()> second)>;

// What the report reaches beyond its context; none of it is owned.
struct TipReportEnv {
  tips::TipBackend* backend = nullptr;  // none: every load is empty
  OrderSession* orders = nullptr;       // none: "Order session unavailable"
  // With the order session, the tip writes go through it: kept in the box before the
  // edit, the order uploaded afterwards. None: straight to the backend.
  PaymentRecorder* recorder = nullptr;
  const PaymentSettingsSession* paymentSettings = nullptr;  // none: no tip alert
  // order_tb rows by filter: (store, ymd, daily number) gives "id, data" rows; for an id "data".
  std::function<QCoro::Task<tips::TipRows>(QString storeId, QString ymd, int dailySeq)> findOrderBySeq;
  std::function<QCoro::Task<tips::TipRows>(QString orderId)> findOrderById;
  // The terminal: its refusal of a gateway, and the adjustment itself.
  std::function<std::optional<QString>(QString gateway)> canAdjust;
  std::function<QCoro::Task<EcrTransactionResult>(EcrPaymentContext payment, qint64 cents)> adjust;
  tips::TipConfirm confirm;  // none: the modal "Tip Alert" dialog
  // The details dialog without action buttons.
  std::function<QCoro::Task<>(QWidget* caller, Json facts, RecallTileData tile)> showDetails;
};

// A tip write through `recorder` on `orders`: an order the station does not hold is
// read from `backend` onto it first.
tips::TipMarkWriter recorderTipWriter(PaymentRecorder& recorder, OrderSession& orders, tips::TipBackend* backend);

// The terminal pieces over the card-terminal service of `ecr`.
void useTipTerminal(TipReportEnv& env, EcrContext ecr);

enum class TipEntryMode { tipAdjustment, totalWithTip };

// "Tip adjust $3.50 unknown" for a lost adjust answer, else "".
QString _tipAdjustUnknownText(const tips::TipTransaction& t);
// "105" or, for the second split ticket of order 105, "105-2".
QString _orderNumberLabel(const tips::TipTransaction& t);
// The kind's label in the catalogue, else the stored kind; trimmed.
QString _orderKindLabel(const l10n::AppLocalizations* catalogue, const QString& kind);
QString _buildPrintableTipReport(const std::vector<tips::GratuityOrder>& gratuity, const ReportPrintContext& context,
                                 const QString& dateText, const l10n::AppLocalizations* catalogue,
                                 const std::vector<tips::TipTransaction>& transactions);

class TipTransactionsReport : public DatedReportView {
  Q_OBJECT
 public:
  static constexpr int kRightPanelWidth = 320;

  // `env` none: the store's, found above the view when it is first shown.
  TipTransactionsReport(ReportContext context, QDateTime date, DateChange onDateChanged,
                        RegisterActions registration, std::optional<QString> serverId, bool dateChangeable,
                        std::optional<TipReportEnv> env = std::nullopt, QWidget* parent = nullptr);

  void setReport(const QString& storeId, const QDateTime& date) override;

  QCoro::Task<> _load();
  void _printReport();
  void _selectTransaction(const tips::TipTransaction& t);
  void _trySelectOrder();
  void _onOrderDigit(const QString& d);
  void _onOrderBackspace();
  void _onOrderClear();
  QCoro::Task<> _onOrderOk();
  QCoro::Task<> _searchOrderByDailySeq(int n);
  QCoro::Task<> _showOrderDetails(QString orderId);
  void _onAmountDigit(const QString& text);
  void _onAmountBackspace();
  void _onAmountClear();
  QCoro::Task<> _onSubmitTip();
  void _updateTransactionLocally(const QString& paymentId, double tip);
  void _markAdjustUnknownLocally(const QString& paymentId, double tip);
  void setEntryMode(TipEntryMode mode);
  void toggleGratuity();

  double _parsedAmount() const;
  double _calculatedTip() const;
  double _calculatedTotalWithTip() const;

  const std::optional<tips::TipTransactionResult>& result() const { return result_; }
  const std::optional<tips::TipTransaction>& selected() const { return selected_; }
  const QString& orderNumberText() const { return orderText_; }
  const QString& amountDigits() const { return amountDigits_; }
  TipEntryMode entryMode() const { return mode_; }
  bool busy() const { return busy_; }
  bool loading() const { return loading_; }
  bool gratuityOpen() const { return gratuityOpen_; }
  const std::optional<QString>& serverId() const { return serverId_; }
  const QDateTime& date() const { return date_; }
  bool dateChangeable() const { return dateChangeable_; }

 signals:
  void loaded();
  void submitted();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ensureEnv();
  void rebuildLeft();
  void refreshRight();
  void snack(const QString& text);
  std::optional<l10n::AppLocalizations> catalogue() const;

  ReportContext context_;
  QDateTime date_;
  DateChange onDateChanged_;
  RegisterActions registration_;
  std::optional<QString> serverId_;
  bool dateChangeable_;
  std::optional<TipReportEnv> env_;
  std::unique_ptr<tips::TipBackend> ownedBackend_;
  std::unique_ptr<tips::TipTransactionService> service_;

  std::optional<tips::TipTransactionResult> result_;
  bool loading_ = false;
  QString orderText_;
  std::optional<tips::TipTransaction> selected_;
  TipEntryMode mode_ = TipEntryMode::tipAdjustment;
  QString amountDigits_;
  bool busy_ = false;
  bool gratuityOpen_ = false;
  bool started_ = false;
  int generation_ = 0;

  QVBoxLayout* left_ = nullptr;
  QWidget* leftContent_ = nullptr;
  QLabel* orderBox_ = nullptr;
  QPushButton* totalField_ = nullptr;
  QPushButton* tipField_ = nullptr;
  SimpleNumberPad* amountPad_ = nullptr;
  QWidget* busyLayer_ = nullptr;
  QWidget* right_ = nullptr;
};

}  // namespace kestrio::reports
