#pragma once
// The gift-card tender's dialog: the cashier reads a card (typed, keyed or swiped),
// sees its balance, sets the amount and confirms; the card is charged here, with a
// REDEEM that names the order and carries the payment's own reference, "PAY-<payment
// id>", made before the first try: a try again after an answer that did not come uses
// the same one, and the backend charges under a reference once.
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

class GiftCardService;
class UnrecordedPayments;
class SimpleNumberPad;

class GiftCardPayDialog : public QDialog {
  Q_OBJECT
 public:
  enum class Target { card, amount };

  GiftCardPayDialog(GiftCardService& service, std::string orderId, std::int64_t custPayCents,
                    std::int64_t balanceCents, QWidget* parent = nullptr);

  QCoro::Task<> searchCard();
  QCoro::Task<> processPayment();
  bool isOkEnabled() const;
  void handleOk();
  void handleDigit(const QString& key);
  void handleBackspace();
  void handleClear();
  void setTarget(Target target);

  // {card_number, amount, balance, new_balance, tx_id, payment_id} once charged: the
  // payment record takes `payment_id` as its id.
  const std::optional<Json>& redeemed() const { return result_; }
  // The id of the payment this dialog charges for (made with the dialog; a screen that
  // has its record's id already gives it before the charge).
  const std::string& paymentId() const { return paymentId_; }
  void setPaymentId(std::string id);
  // The reference the charge is made under.
  std::string reference() const { return "PAY-" + paymentId_; }
  // Where a charge goes that completes after the dialog has gone (its screen closed
  // while the charge ran): the map `redeemed()` would have given.
  void setChargedAfterClose(std::function<void(Json)> sink) { chargedAfterClose_ = std::move(sink); }
  // The station's box the charge's intent goes into before it is asked for, with the
  // payment record (of ticket `idx`) that a charge makes from the map `redeemed()` gives:
  // a station that stops before the record has it written by the next flush.
  void keepIntentIn(UnrecordedPayments* box, int idx, std::function<Json(Json charged)> recordFor);
  // Asked just before the charge, after the dialog's own steps: a refusal (a card sale
  // of the order started meanwhile on another device) is shown and nothing is charged.
  void setBeforeCharge(std::function<QCoro::Task<std::optional<QString>>()> check) { beforeCharge_ = std::move(check); }
  QString cardText() const;
  QString amountText() const;
  const std::optional<QString>& message() const { return message_; }
  Target target() const { return target_; }
  bool cardShown() const { return cardShown_; }
  bool cardActive() const { return cardActive_; }
  const std::optional<double>& cardBalance() const { return cardBalance_; }
  const std::optional<QString>& cardNumber() const { return cardNumber_; }
  QLineEdit* cardField() const { return cardField_; }
  QLineEdit* amountField() const { return amountField_; }
  QPushButton* cancelButton() const { return cancel_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  void refresh();
  void applyKey(const QString& key);
  void forgetLookup();

  GiftCardService& service_;
  std::string orderId_;
  std::string paymentId_;
  std::int64_t custPayCents_;
  std::int64_t balanceCents_;
  std::optional<QString> cardNumber_;
  std::optional<double> cardBalance_;
  bool cardShown_ = false;
  bool cardActive_ = true;
  std::optional<QString> message_;
  bool searching_ = false;
  bool processing_ = false;
  bool tried_ = false;  // a charge was asked for: the payment id is fixed
  int lookupSeq_ = 0;  // raised by every change of the card text
  Target target_ = Target::card;
  std::optional<Json> result_;
  std::function<void(Json)> chargedAfterClose_;
  UnrecordedPayments* box_ = nullptr;
  std::function<QCoro::Task<std::optional<QString>>()> beforeCharge_;
  int idx_ = -1;
  std::function<Json(Json)> recordFor_;

  QLineEdit* cardField_;
  QPushButton* search_;
  QFrame* statusBox_;
  QLabel* statusLine_;
  QLabel* balanceLine_;
  QLineEdit* amountField_;
  QLabel* messageLine_;
  SimpleNumberPad* pad_;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_;
  QLabel* busy_;
};

}  // namespace kestrio
