#pragma once
// The handheld's gift-card payment: a card read (typed, scanned or swiped), its balance,
// the amount to redeem, and the REDEEM that names the order. The dialog closes with what
// was redeemed; it cannot be closed while the card is being charged.
#include <QCoro/QCoroTask>
#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "kestrio/json.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrio {

class GiftCardService;
class UnrecordedPayments;

// Hears a dialog's end also when the dialog is destroyed meanwhile: a wait on the
// dialog's own signal would never resume then.
class HandheldDialogEnd : public QObject {
  Q_OBJECT
 public:
  explicit HandheldDialogEnd(QDialog* dialog);
  int result = 0;  // QDialog::Rejected unless accepted
  bool ended = false;
 signals:
  void ended_();
};
// Waits until the dialog finishes or is destroyed; its result, Rejected when destroyed.
QCoro::Task<int> handheldDialogFinished(QDialog* dialog);

class HandheldGiftCardDialog : public QDialog {
  Q_OBJECT
 public:
  HandheldGiftCardDialog(GiftCardService& service, std::string orderId, double amountDue, QWidget* parent = nullptr);
  ~HandheldGiftCardDialog() override;

  // Opens the dialog and waits until it closes: {card_number, amount, balance,
  // new_balance, tx_id, payment_id} once redeemed (the payment record takes
  // `payment_id` as its id), none when cancelled.
  static QCoro::Task<std::optional<Json>> run(HandheldGiftCardDialog* dialog);

  QCoro::Task<> searchCard();
  QCoro::Task<> processPayment();
  // Told of every redemption made, at once and also when the dialog has gone meanwhile:
  // the card is charged then, whatever becomes of the dialog.
  void setOnRedeemed(std::function<void(Json)> sink) { onRedeemed_ = std::move(sink); }
  // The station's box the charge's intent goes into before it is asked for, with the
  // payment record a charge makes from the map `redeemed()` gives: a station that stops
  // before the record has it written by the next flush.
  void keepIntentIn(UnrecordedPayments* box, std::function<Json(Json charged)> recordFor) {
    box_ = box;
    recordFor_ = std::move(recordFor);
  }
  // Asked just before the charge, after the dialog's own steps: a refusal (a card sale
  // of the order started meanwhile on another device) is shown and nothing is charged.
  void setBeforeCharge(std::function<QCoro::Task<std::optional<QString>>()> check) { beforeCharge_ = std::move(check); }

  const std::optional<Json>& redeemed() const { return result_; }
  // The payment this dialog charges for, made with the dialog; every try charges under
  // its reference "PAY-<payment id>", so a try again after a lost answer is charged once.
  const std::string& paymentId() const { return paymentId_; }
  std::string reference() const { return "PAY-" + paymentId_; }
  const std::optional<QString>& message() const { return message_; }
  const std::optional<double>& balance() const { return balance_; }
  const std::optional<QString>& foundCardNumber() const { return foundCardNumber_; }
  bool found() const { return found_; }
  bool active() const { return active_; }
  bool searching() const { return searching_; }
  bool redeeming() const { return redeeming_; }
  QLineEdit* cardField() const { return cardField_; }
  QLineEdit* amountField() const { return amountField_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* redeemButton() const { return redeem_; }
  QFrame* balanceBox() const { return balanceBox_; }
  QString balanceText() const;

  // Refused while the card is being charged.
  void reject() override;
  void done(int result) override;

 private:
  void refresh();
  void forgetLookup();

  GiftCardService& service_;
  std::string orderId_;
  std::string paymentId_;
  double due_;
  std::optional<QString> foundCardNumber_;
  std::optional<double> balance_;
  bool found_ = false;
  bool active_ = true;
  std::optional<QString> message_;
  bool searching_ = false;
  bool redeeming_ = false;
  bool closed_ = false;
  int lookupSeq_ = 0;  // raised by every edit of the card text
  std::optional<Json> result_;
  std::function<void(Json)> onRedeemed_;
  UnrecordedPayments* box_ = nullptr;
  std::function<QCoro::Task<std::optional<QString>>()> beforeCharge_;
  std::function<Json(Json)> recordFor_;

  QLineEdit* cardField_ = nullptr;
  QPushButton* search_ = nullptr;
  QLabel* searchBusy_ = nullptr;
  QFrame* balanceBox_ = nullptr;
  QLabel* balanceValue_ = nullptr;
  QWidget* amountRow_ = nullptr;
  QLineEdit* amountField_ = nullptr;
  QLabel* messageLine_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* redeem_ = nullptr;
};

}  // namespace kestrio
