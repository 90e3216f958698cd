#pragma once
// The online checkout's stepper: service type, service time, the delivery address for
// delivery only, then payment; the receipt in place of the steps once paid. It keeps
// the guest's choices and hands them to the page through onChanged; the one session
// write of its own is the delivery fee by distance.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/apps/kestrio_online/widgets/codepay_checkout_dialog.h"
#include "app/apps/online_order/widgets/checkout_rules.h"
#include "app/apps/online_order/widgets/receipt_snapshot.h"
#include "kestrio/json.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class Clock;
class SnackBarHost;
class SnackSink;
class GuestPaymentBackend;
class OnlineOrderSession;
class PublicStoreContext;
class TimerFactory;

class OnlineOrderCheckoutPanel : public QWidget {
  Q_OBJECT
 public:
  struct Changed {
    QString serviceKind;
    bool isAsap = true;
    std::optional<QDateTime> serviceTime;
    QString addr1, addr2, city, state, zip;
    QString customerName;
    bool operator==(const Changed&) const = default;
  };
  // What the payment step is given; it answers with a paid order's receipt data.
  struct PaymentStepInputs {
    QString orderId, storeId;
    std::function<QCoro::Task<bool>(bool withCreditPayment)> onPlaceOrder;
    bool creditPay = false, cashPay = false;
    QString returnUrl;
    QString customerName;
    std::function<void(online_receipt::OrderReceiptData)> onPaid;
    std::function<void(QString name)> onNameChanged;
  };
  struct ReceiptStepInputs {
    online_receipt::OrderReceiptData receiptData;
    std::function<void()> onOrderDone;
    bool emailReceipt = false, textReceipt = false;
    std::optional<QString> customerEmail;
  };
  struct Inputs {
    QString storeId, orderId;
    QString initialServiceKind = QStringLiteral("pickup");
    bool pickupEnabled = true, deliveryEnabled = true;
    int slotIntervalMinutes = 15;
    int leadTimeMinutes = 30;  // the time step offers no slot before now plus this
    std::optional<Json> storeHours;
    bool creditPay = false, cashPay = true;
    bool payBeforeOrder = false;  // kept for the page; no step uses it
    QString returnUrl;
    bool emailReceipt = false, textReceipt = false;
    std::optional<QString> customerEmail;
    QString customerName, addr1, addr2, city, state, zip;
    std::function<void()> onBack;
    std::function<QCoro::Task<bool>(bool withCreditPayment)> onPlaceOrder;
    std::function<void()> onOrderDone;
    std::function<void(Changed)> onChanged;
  };
  struct Deps {
    PublicStoreContext* store = nullptr;     // the online settings: the store's address and radius
    OnlineOrderSession* session = nullptr;   // the delivery fee by distance
    GuestPaymentBackend* backend = nullptr;  // the address step's lookups
    TimerFactory* timers = nullptr;
    Clock* clock = nullptr;
    // The payment and receipt steps; none: the online payment step and the receipt step
    // over the values below.
    std::function<QWidget*(PaymentStepInputs)> paymentStep;
    std::function<QWidget*(ReceiptStepInputs)> receiptStep;
    SnackSink* snacks = nullptr;                 // none: a snack bar over the panel
    CodePayCheckoutDeps checkout;                // the hosted checkout's launcher, timers and status
    supabase::SupabaseClient* client = nullptr;  // the guest's client, for receipts; none: no sending
    QString publicWebBase;                       // the receipts' links
    QString websiteBase;                         // the SMS consent row's links
  };

  OnlineOrderCheckoutPanel(Inputs inputs, Deps deps, QWidget* parent = nullptr);

  // Draws the panel again with its state; the current step's own state stays.
  void redraw();

  int step() const { return step_; }
  std::vector<online_checkout::StepKind> _steps() const;
  int _totalSteps() const { return static_cast<int>(_steps().size()); }
  online_checkout::StepKind _currentKind() const;
  bool _canContinue() const;
  bool _showingReceipt() const { return receiptData_.has_value(); }
  void _handleContinue();
  void _handleBack();
  void _notifyParent();

  const Changed& values() const { return values_; }
  bool timeValid() const { return timeValid_; }
  bool outOfRange() const { return outOfRange_; }
  std::optional<double> radiusMiles() const;

  QWidget* header() const { return header_; }
  QLabel* stepLabel() const { return label_; }
  QLabel* stepCount() const { return count_; }
  QProgressBar* progress() const { return progress_; }
  QToolButton* backButton() const { return back_; }
  QWidget* footer() const { return footer_; }
  QPushButton* continueButton() const { return continue_; }
  QWidget* content() const { return content_; }

 private:
  void buildContent();
  QWidget* buildStep(online_checkout::StepKind kind);
  QString settingText(const char* key) const;
  void onDistance(double miles);
  SnackSink* snacks();

  Inputs in_;
  Deps deps_;
  int step_ = 1;
  Changed values_;
  bool timeValid_ = true;
  bool outOfRange_ = false;
  std::optional<online_receipt::OrderReceiptData> receiptData_;
  SnackBarHost* snackHost_ = nullptr;

  std::optional<online_checkout::StepKind> shownKind_;
  bool shownReceipt_ = false;
  QWidget* header_;
  QToolButton* back_;
  QLabel* label_;
  QLabel* count_;
  QProgressBar* progress_;
  QScrollArea* scroll_;
  QPointer<QWidget> content_;
  QWidget* footer_;
  QPushButton* continue_;
};

}  // namespace kestrio
