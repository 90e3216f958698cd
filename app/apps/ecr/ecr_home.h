#pragma once
// The terminal register: card transactions without a menu order. Runs each keyed sale
// or refund, and the void, refund or tip adjust of a picked register payment, on the
// station's terminal behind a processing dialog; records the outcome and shows it.
// The terminal's answer is recorded whenever it arrives, also after Cancel and after
// the screen has closed.
#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/apps/ecr/ecr_context.h"
#include "app/apps/ecr/ecr_keypad.h"
#include "app/apps/ecr/ecr_order.h"
#include "app/services/notices/notice_sender.h"

namespace kestrio {

class AppBar;
class BinaryMessenger;
class EcrRegisterDialog;
class OrderSession;
class PaymentRecorder;
class SnackBarHost;
class StoreContext;
class StoreReceiptPrinting;
class StoreTaskOwner;
struct AppBarActions;

struct EcrHomeDeps {
  StoreContext* store = nullptr;
  OrderSession* orders = nullptr;
  EcrContext ecr;  // the view is set by the screen
  BinaryMessenger* messenger = nullptr;
  StoreReceiptPrinting* receipts = nullptr;
  std::function<QCoro::Task<std::optional<std::string>>(Json row)> insertBatchResult;
  NoticeStore notices;
  // Keeps each operation running to its end after the screen has gone; none: detached.
  StoreTaskOwner* tasks = nullptr;
  // The store's box for an approval that could not be stored as its order; none: shown only.
  PaymentRecorder* recorder = nullptr;
  std::shared_ptr<AppBarActions> actions;
  IoPrinterTransport* printerTransport = nullptr;
};

// One running operation's own state.
struct EcrOperation {
  bool cancelled = false;
  QPointer<EcrRegisterDialog> dialog;
};

class EcrHome : public QWidget {
  Q_OBJECT
 public:
  EcrHome(EcrHomeDeps deps, std::function<void()> onExit, QWidget* parent = nullptr);
  ~EcrHome() override;

  EcrKeypad* keypad() const { return keypad_; }
  AppBar* appBar() const { return bar_; }
  SnackBarHost* snacks() const { return snacks_; }

  void _onSaleTransaction(std::int64_t amountCents);
  void _onSimpleRefundTransaction(std::int64_t amountCents);
  void _onRefundTransaction(EcrPaymentContext context, std::int64_t amountCents);
  void _onVoidTransaction(EcrPaymentContext context);
  void _onTipAdjustTransaction(EcrPaymentContext context, std::int64_t tipCents);
  void _handleBackPress();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void _processNewTransaction(EcrMode mode, std::int64_t amountCents);
  // `gateway`: the stored payment's terminal (empty: the station's); it decides whether
  // Cancel can reach the terminal.
  QPointer<EcrRegisterDialog> _showProcessingDialog(EcrMode mode, std::shared_ptr<EcrOperation> op,
                                                    const QString& subtitle = {}, const std::string& gateway = {});
  QPointer<EcrRegisterDialog> showVoidProcessing(const EcrPaymentContext& context, std::shared_ptr<EcrOperation> op);
  QPointer<EcrRegisterDialog> processingDialog(const QString& title, const QStringList& lines, const QString& muted,
                                               std::shared_ptr<EcrOperation> op, const QString& cancelFailure,
                                               const std::string& gateway);
  void _showNoProviderError();
  // "Refund $<amount> to the card?": `refund` runs only on the Refund button.
  void confirmRefund(std::int64_t amountCents, std::function<void()> refund);
  void refundConfirmed(EcrPaymentContext context, std::int64_t amountCents);
  // One transaction at a time: true (and a snack) while one runs.
  bool refuseWhileRunning();
  std::shared_ptr<EcrOperation> newOperation();
  void start(QString name, QCoro::Task<> task);
  EcrContext ecrContext() const;
  std::optional<PaymentProvider> activeProvider() const;

 public:
  // Shown once the terminal has answered (public for the operations that outlive the screen).
  // `amountCents`: the amount asked of the terminal, which an approved refund shows.
  void _showTransactionResultDialog(EcrMode mode, std::optional<EcrOrderResult> recorded, EcrTransactionResult result,
                                    bool isPartialPayment = false, std::int64_t remainingCents = 0,
                                    std::int64_t amountCents = 0);
  void _showVoidResultDialog(int dailySeq, std::string orderId, EcrTransactionResult result);
  void _showTipAdjustResultDialog(int dailySeq, std::string orderId, EcrTransactionResult result,
                                  std::int64_t tipCents);
  QCoro::Task<> _printMerchantCopyForOrder(std::string orderId);
  const EcrHomeDeps& deps() const { return deps_; }
  void snack(const QString& text);

 private:
  // The void and tip-adjust result dialogs: their names, titles and the ticket's tag.
  struct StoredResult {
    const char* objectName;
    QString approvedTitle;
    QString failedTitle;
    QString tag;
    QColor tagColor;
  };
  void showStoredPaymentResult(const StoredResult& kind, int dailySeq, std::string orderId,
                               const EcrTransactionResult& r);
  void afterResult(bool approved, std::optional<std::string> remainingCents);

  EcrHomeDeps deps_;
  std::function<void()> onExit_;
  AppBar* bar_ = nullptr;
  EcrKeypad* keypad_ = nullptr;
  SnackBarHost* snacks_ = nullptr;
  bool initialized_ = false;
  std::weak_ptr<EcrOperation> running_;
};

}  // namespace kestrio
