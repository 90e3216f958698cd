#pragma once
// The handheld pay order page: one open order's lines and totals, read-only, and its pay
// buttons: card on the station's terminal always, cash and gift card where
// "handheld_pay_admin" allows them. Each payment takes what is left to pay, goes to the
// store's payment recorder (which keeps an approved charge until it is on the order,
// whatever becomes of this page), shows the success dialog and returns to the cover.
#include <QByteArray>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/apps/kiosk/dialogs/payment_success_dialog.h"
#include "app/apps/kiosk/dialogs/signature_dialog.h"
#include "app/apps/orders/page/order_page_env.h"
#include "kestrio/json.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kestrio {

class AppBar;
class GiftCardService;
class HandheldGiftCardDialog;

// What the success dialog is shown with.
using HandheldPaySuccess = PaymentSuccessInputs;

// The seams of the page's dialogs; each absent one is the real thing.
struct HandheldPayDeps {
  std::function<QCoro::Task<std::optional<double>>(QWidget*, std::vector<double>, double)> tipDialog;
  std::function<QCoro::Task<std::optional<HandheldSignatureResult>>(QWidget*, std::vector<double>, double)>
      signatureWithTipDialog;
  std::function<QCoro::Task<std::optional<QByteArray>>(QWidget*)> signatureDialog;
  std::function<QCoro::Task<bool>(QWidget*, QString amountText)> cashConfirm;
  // The gift-card dialog, opened; the page waits for run().
  std::function<void(HandheldGiftCardDialog*)> giftCardOpened;
  std::function<QCoro::Task<>(QWidget*, HandheldPaySuccess)> successDialog;
  // The PIN pad that closes the success dialog: true once someone allowed confirmed.
  SuccessConfirm confirm;
};

class HandheldPayOrderPage : public QWidget {
  Q_OBJECT
 public:
  HandheldPayOrderPage(OrderPageEnv env, QString storeId, QString orderId, HandheldPayDeps deps = {},
                       QWidget* parent = nullptr);

  QCoro::Task<> _handleCreditCardPayment();
  QCoro::Task<> _handleCashPayment();
  QCoro::Task<> _handleGiftCardPayment();

  bool isProcessing() const { return processing_; }
  bool cancelRequested() const { return cancelRequested_; }
  bool notFound() const { return notFound_; }
  const QString& orderId() const { return orderId_; }
  AppBar* appBar() const { return bar_; }
  // The pay buttons as shown: card first, then cash and gift card.
  std::vector<QPushButton*> payButtons() const { return payButtons_; }
  QPushButton* cardButton() const { return card_; }
  QPushButton* cashButton() const { return cash_; }
  QPushButton* giftCardButton() const { return gift_; }
  // "<name>|<amount>" for each line, with its modifier lines after it as "+ <name>".
  QStringList lineTexts() const;
  // "<label>|<value>" for each totals row.
  QStringList totalTexts() const;
  QString kindChipText() const;
  HandheldPayDeps& deps() { return deps_; }
  const OrderPageEnv& env() const { return env_; }

  // Used by the payment runs.
  void setProcessing(bool on);
  void requestCancel() { cancelRequested_ = true; }
  void resetCancel() { cancelRequested_ = false; }
  void goCover();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  void queueRebuild();
  QWidget* buildPayButtons(QWidget* parent, double amountDue);
  void refreshButtons();

  OrderPageEnv env_;
  QString storeId_;
  QString orderId_;
  HandheldPayDeps deps_;
  bool paid_ = false;  // the order's payments cover it
  bool processing_ = false;
  bool cancelRequested_ = false;
  bool notFound_ = false;
  bool rebuildQueued_ = false;
  QColor builtSurface_, builtPrimary_;
  AppBar* bar_ = nullptr;
  QVBoxLayout* root_ = nullptr;
  QWidget* content_ = nullptr;
  QLabel* kindChip_ = nullptr;
  std::vector<QWidget*> lineRows_;
  std::vector<QWidget*> totalRows_;
  std::vector<QPushButton*> payButtons_;
  QPushButton* card_ = nullptr;
  QPushButton* cash_ = nullptr;
  QPushButton* gift_ = nullptr;
  QString cardText_;
};

namespace handheld_pay {
// The processing overlay's Cancel only closes it: the sale's answer is still awaited.
QWidget* processingOverlay(QWidget* over);
}  // namespace handheld_pay

}  // namespace kestrio
