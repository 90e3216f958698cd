#pragma once
// The points tender's dialog: the cashier keys the customer's phone, sees the points
// balance in dollars, sets the amount and confirms; the points are taken off here.
#include <QCoro/QCoroTask>
#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kestrio/json.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace kestrio {

class CustomerService;
class UnrecordedPayments;
class SimpleNumberPad;

class PointsPayDialog : public QDialog {
  Q_OBJECT
 public:
  enum class Target { phone, amount };

  PointsPayDialog(CustomerService& customers, std::int64_t custPayCents, std::int64_t balanceCents,
                  QWidget* parent = nullptr);

  QCoro::Task<> searchCustomer();
  QCoro::Task<> processPayment();
  bool isOkEnabled() const;
  void handleOk();
  void handleDigit(const QString& key);
  void handleBackspace();
  void handleClear();
  void setTarget(Target target);

  // {phone, amount, balance, new_balance, points_redeemed, new_points} once redeemed.
  const std::optional<Json>& redeemed() const { return result_; }
  // The payment this dialog spends for: every try spends under "PAY-<payment id>", so a
  // try again after a lost answer is spent once; the record takes `payment_id`.
  const std::string& paymentId() const { return paymentId_; }
  // Where a charge goes that completes after the dialog has gone (its screen closed
  // while the charge ran): the map `redeemed()` would have given.
  void setChargedAfterClose(std::function<void(Json)> sink) { chargedAfterClose_ = std::move(sink); }
  // The station's box the spend's intent goes into before it is asked for, with the
  // payment record (of ticket `idx` of `orderId`) that a spend makes from the map
  // `redeemed()` gives: a station that stops before the record has it written by the
  // next flush.
  void keepIntentIn(UnrecordedPayments* box, std::string orderId, int idx, std::function<Json(Json charged)> recordFor);
  // Asked just before the charge, after the dialog's own steps: a refusal (a card sale
  // of the order started meanwhile on another device) is shown and nothing is charged.
  void setBeforeCharge(std::function<QCoro::Task<std::optional<QString>>()> check) { beforeCharge_ = std::move(check); }
  QString phoneText() const;
  QString amountText() const;
  const std::optional<QString>& message() const { return message_; }
  const std::optional<double>& balance() const { return balance_; }
  double rate() const { return rate_; }
  Target target() const { return target_; }
  QPushButton* closeButton() const { return close_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  void refresh();
  void applyKey(const QString& key);

  CustomerService& customers_;
  std::int64_t custPayCents_;
  std::int64_t balanceCents_;
  std::string paymentId_;
  std::optional<QString> phone_;
  std::optional<double> balance_;
  bool found_ = false;
  std::optional<QString> message_;
  bool searching_ = false;
  bool processing_ = false;
  double rate_ = 10;
  Target target_ = Target::phone;
  std::optional<Json> result_;
  std::function<void(Json)> chargedAfterClose_;
  UnrecordedPayments* box_ = nullptr;
  std::function<QCoro::Task<std::optional<QString>>()> beforeCharge_;
  std::string orderId_;
  int idx_ = -1;
  std::function<Json(Json)> recordFor_;

  QLineEdit* phoneField_;
  QFrame* balanceBox_;
  QLabel* balanceLine_;
  QLineEdit* amountField_;
  QLabel* messageLine_;
  QLabel* busy_;
  SimpleNumberPad* pad_;
  QPushButton* ok_ = nullptr;
  QPushButton* close_;
};

}  // namespace kestrio
