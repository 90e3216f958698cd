#pragma once
// The guest's confirmation after a payment: what was paid, the card, a receipt by
// e-mail or text message, and the bottom button. The kiosk and tableside copies close
// themselves 15 seconds after they open (paused while the guest picks a channel or a
// receipt goes out); the handheld copy closes only once the PIN pad confirms.
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "app/apps/kiosk/dialogs/guest_dialog_frame.h"
#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kestrio {

enum class SuccessDialogCopy { kiosk, tableside, handheld };
enum class ReceiptMode { choose, email, sms, sending, sent };

struct PaymentSuccessInputs {
  double paidAmount = 0;  // without the tip
  double tipAmount = 0;
  QString cardLast4;                  // "" shows no card line
  std::optional<QString> cardLabel;   // "Card" when absent
  std::optional<Json> orderSnapshot;  // none: nothing can be sent
  bool offerEmail = false;
  bool offerText = false;
};

// Sends the receipt: the error text on failure, none when it went out.
using ReceiptSender = std::function<QCoro::Task<std::optional<QString>>(bool isEmail, QString contact, Json order)>;
// The handheld's PIN pad: true when someone allowed confirmed.
using SuccessConfirm = std::function<QCoro::Task<bool>(QWidget* over)>;

class PaymentSuccessDialog : public GuestDialogFrame {
  Q_OBJECT
 public:
  PaymentSuccessDialog(QWidget* over, SuccessDialogCopy copy, PaymentSuccessInputs in, l10n::AppLocalizations texts,
                       ReceiptSender send, SuccessConfirm confirm = {}, TimerFactory* timers = nullptr);
  ~PaymentSuccessDialog() override;

  // Shows the dialog and waits until it closes.
  static QCoro::Task<> run(PaymentSuccessDialog* dialog);
  // The four e-mail domain chips, in order.
  static const QStringList& domainChips();

  ReceiptMode mode() const { return mode_; }
  int secondsLeft() const { return secondsLeft_; }
  bool counting() const;
  QString buttonText() const;
  const std::optional<QString>& sendError() const { return sendError_; }
  QLineEdit* contactField() const { return contact_; }
  QPushButton* bottomButton() const { return bottom_; }
  QWidget* receiptSection() const { return section_; }
  QString sectionText() const;  // the texts shown in the receipt section

  void chooseEmail();
  void chooseText();
  void back();
  void tapChip(int index);
  QCoro::Task<> _sendReceipt(bool isEmail);
  void pressBottom();

 private:
  void _buildReceiptSection();
  void _startTimer();
  void _pauseTimer();
  void tick();
  void refreshButton();

  SuccessDialogCopy copy_;
  PaymentSuccessInputs in_;
  l10n::AppLocalizations texts_;
  ReceiptSender send_;
  SuccessConfirm confirm_;
  std::unique_ptr<Timer> countdown_;
  bool countdownOn_ = false;
  ReceiptMode mode_ = ReceiptMode::choose;
  std::optional<QString> sendError_;
  int secondsLeft_ = 15;
  QWidget* section_ = nullptr;
  QVBoxLayout* sectionLayout_ = nullptr;
  QLineEdit* contact_ = nullptr;
  QPushButton* bottom_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Kiosk and tableside: closes at once on its button or after the countdown.
QCoro::Task<> showPaymentSuccessDialog(QWidget* over, SuccessDialogCopy copy, PaymentSuccessInputs in,
                                       l10n::AppLocalizations texts, ReceiptSender send,
                                       SuccessConfirm confirm = {}, TimerFactory* timers = nullptr);

}  // namespace kestrio
