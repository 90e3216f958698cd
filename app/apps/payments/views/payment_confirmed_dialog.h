#pragma once
// The figures of one payment: before a cash payment it asks the cashier to confirm
// (confirm mode); after a payment it confirms it, offers a receipt and closes itself
// after a countdown (confirmed mode).
#include <QCoro/QCoroTask>
#include <QDialog>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;

namespace kestrio {

enum class PaymentDialogMode { confirm, confirmed };

struct PaymentDialogFigures {
  QString dailySeq;
  QString method;
  double total = 0;
  double customerPay = 0;
  double tender = 0;  // the change
  std::optional<int> splitIndex;
  std::optional<int> numOfSplit;
};

class PaymentConfirmedDialog : public QDialog {
  Q_OBJECT
 public:
  PaymentConfirmedDialog(PaymentDialogFigures figures, PaymentDialogMode mode, int seconds, QWidget* parent = nullptr);

  // "confirm", "cancel", "receipt" or "ok"; none while open or when closed otherwise.
  const std::optional<QString>& answer() const { return answer_; }
  int secondsRemaining() const { return _secondsRemaining; }
  QString _buildOrderNumber() const;
  QPushButton* leftButton() const { return left_; }
  QPushButton* rightButton() const { return right_; }
  QString valueText(const QString& label) const;

  void closeWith(const QString& answer);
  // One step of the countdown (the timer's, once a second): below 1 it closes with "ok".
  void tick();

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  void _startCountdown();
  void refresh();

  PaymentDialogFigures figures_;
  PaymentDialogMode mode_;
  int _secondsRemaining;
  QTimer* timer_ = nullptr;
  bool started_ = false;
  std::optional<QString> answer_;
  QPushButton* left_;
  QPushButton* right_;
  std::vector<std::pair<QString, QLabel*>> rows_;
};

// "<dailySeq> [<splitIndex + 1>/<numOfSplit>]" for a split ticket, else the number.
QString paymentOrderNumber(const QString& dailySeq, std::optional<int> splitIndex, std::optional<int> numOfSplit);

namespace payment_confirmed_dialog {

// Completes with "confirm" or "cancel" (none when closed another way).
QCoro::Task<std::optional<QString>> showPaymentConfirmDialog(QWidget* parent, std::optional<int> numOfSplit,
                                                             QString dailySeq, std::optional<int> splitIndex,
                                                             double customerPay, double change, double balance);
// Completes with "receipt" or "ok".
QCoro::Task<std::optional<QString>> showPaymentConfirmedDialog(int seconds, QWidget* parent, QString method,
                                                               std::optional<int> numOfSplit, QString dailySeq,
                                                               std::optional<int> splitIndex, double amount,
                                                               double change, double balance);

}  // namespace payment_confirmed_dialog

}  // namespace kestrio
