#pragma once
// The foot of the guest cart: the order's totals, the guest's note, and the one action
// that fits the order: send it (or its new lines), pay by card before sending, or pay by
// card or at the counter once every line was sent. Card payments are recorded through the
// guest session, also when the summary went away during the charge.
#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/kestrio_online/utils/guest_card_payments.h"
#include "app/apps/kestrio_online/utils/guest_quote.h"
#include "kestrio/json.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace kestrio {

class OnlineOrderSession;
class PublicStoreContext;
class SnackSink;

class ScanAndOrderTicketSummary : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    std::optional<std::string> orderId;  // none or empty: nothing to show
    std::string storeId;
    bool isPlacing = false;
    // The page's place-order action; true when the order reached the store.
    std::function<QCoro::Task<bool>()> onPlaceOrder;
    // Asked before a card pays for a round not placed yet: false, the guest stopped and
    // nothing is charged. None: nothing to ask.
    std::function<QCoro::Task<bool>()> beforeCharge;
    // Asked before a card pays for a round already placed: false, the guest stopped and
    // nothing is charged. None: nothing to ask.
    std::function<QCoro::Task<bool>()> beforePay;
    bool creditPay = false;
    bool cashPay = false;
    bool payBeforeOrder = false;
    QString returnUrl;
  };
  struct Deps {
    GuestPaymentBackend* backend = nullptr;
    SnackSink* snacks = nullptr;
    CodePayCheckoutDeps checkout;
    // None: the card form dialog.
    std::function<QCoro::Task<std::optional<GuestCardFields>>(double amount)> cardFields;
    // None: the new-total dialog.
    std::function<QCoro::Task<bool>(double amountDue)> confirmNewTotal;
  };

  // The session and the store context must outlive every payment flow of the summary.
  ScanAndOrderTicketSummary(OnlineOrderSession& session, PublicStoreContext& store, Inputs inputs, Deps deps,
                            QWidget* parent = nullptr);
  ~ScanAndOrderTicketSummary() override;

  void setInputs(Inputs inputs);

  // The values of the last redraw.
  struct Derived {
    double subTotal = 0, discount = 0, tax = 0, tip = 0, cdDollar = 0, amountDue = 0;
    QString cdLabel;
    std::vector<std::pair<QString, double>> fees;
    bool hasLines = false, hasNewItems = false, hasSentItems = false, isPaid = false;
    int newItemCount = 0;
    bool cardReady = false, payOptionsShown = false;
  };
  static Derived derive(const Json* order, bool creditPay, bool cashPay, bool ccConfigured);
  static std::optional<QString> pendingPaymentId(const Json* order);

  bool gatewayLoaded() const { return gateway_.loaded; }
  // Whether the figures drawn are the backend's quote (else the device's estimate).
  bool quoted() const { return quoted_; }
  bool processing() const { return processing_; }
  // The totals as drawn: label and money text.
  std::vector<std::pair<QString, QString>> rows() const { return rows_; }
  QPushButton* mainButton() const { return main_; }
  // Whether the main button charges the card before the order is placed.
  bool chargesBeforeOrder() const { return inputs_.payBeforeOrder; }
  QPushButton* payButton() const { return pay_; }
  QPushButton* counterButton() const { return counter_; }
  QLabel* notice() const { return notice_; }
  QPlainTextEdit* noteField() const { return note_; }

  // A running payment flow's own state; it outlives the summary.
  struct Flow;

  // What a confirmed payment leaves the guest to read once the order has gone from the
  // cart: "Order #12 paid: $21.60" (without a number yet: "Order paid: $21.60").
  static QString paidNote(const Json& order);
  // The paid order's lines, as the guest sent them: "2 × Spring Rolls".
  static QStringList paidLines(const Json& order);

 signals:
  void paymentConfirmed(const QString& note, const QStringList& lines);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void redraw();
  void scheduleRedraw();
  void resetPayments();
  QCoro::Task<> fetchGatewayInfo();
  QCoro::Task<> handleMainAction(double amountDue);
  QCoro::Task<> handlePrepay(double amountDue);
  QCoro::Task<> handlePayWithCard(double amountDue);
  std::shared_ptr<Flow> startFlow();

  OnlineOrderSession& session_;
  PublicStoreContext& store_;
  Inputs inputs_;
  Deps deps_;
  std::shared_ptr<GuestCardPayments> payments_;
  std::unique_ptr<GuestQuotes> quotes_;
  bool quoted_ = false;
  GuestGatewayInfo gateway_;
  bool processing_ = false;
  bool redrawPending_ = false;
  std::vector<std::pair<QString, QString>> rows_;
  QWidget* loading_;
  QWidget* body_;
  QWidget* rowsBox_ = nullptr;
  QWidget* actions_ = nullptr;
  QVBoxLayout* bodyLayout_;
  QPlainTextEdit* note_;
  QPushButton* main_ = nullptr;
  QPushButton* pay_ = nullptr;
  QPushButton* counter_ = nullptr;
  QLabel* notice_ = nullptr;
};

}  // namespace kestrio
