#pragma once
// The card payment of the kiosk and tableside order screens: the amount due, the tip
// before the sale, the store's card sale on the station's terminal, the signature (with
// a tip) after it and what follows a paid order. The card sale records the approval
// before the signature, whatever becomes of the screen.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/ecr/ecr_models.h"
#include "app/apps/kiosk/dialogs/payment_success_dialog.h"
#include "app/apps/kiosk/dialogs/signature_dialog.h"
#include "app/apps/kiosk/order/self_service_rules.h"
#include "app/apps/orders/dispatcher/order_ui_context.h"
#include "app/apps/payments/views/pay_panel_logic.h"
#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

namespace kestrio {

class OrderSession;
class SelfServiceOrderState;

namespace self_service_pay {

// data.order's "remaining", else its "balance", else its "grand_total": a number,
// numeric text, else 0.
double amountDue(const std::optional<Json>& order);
// What a tip's percentages are worked out on, on every screen: the order's subtotal, as
// the counter's gratuity and the guest site take it (no tax, fee or tip in it), or what
// is left to pay without the order's tip when that is less (a part-paid order).
double tipBase(const std::optional<Json>& order);
// The same on the signature pad once the sale of `paid` dollars is on the order: the
// subtotal, or the sale's amount when that is less.
double tipBaseAfterSale(const std::optional<Json>& order, double paid);
// The order's "sub_total"; 0 when it has none.
double subtotalOf(const std::optional<Json>& order);
// Kiosk: a "gratuity" list gives each number (anything else 0.0); otherwise 15, 18, 20 %.
std::vector<double> kioskTipOptions(const Json& gratuity);
// Tableside: the list's numbers, anything else 0.0; none without a list.
std::vector<double> tableSideTipOptions(const Json& gratuity);
// The last four digits of a masked account; "" with fewer than four.
std::string lastFour(const std::optional<std::string>& masked);

// What the terminal's reply body ("biz_data") adds to its result.
struct ReplyExtras {
  std::optional<std::string> signatureUrl;
  std::optional<std::string> entryMode;
  std::optional<std::string> tipAmount;  // a tip entered on the terminal (tableside)
};
ReplyExtras replyExtras(const std::optional<Json>& raw);

// The whole-order edit that makes the gratuity's tip `tip` dollars.
std::function<void(Json& ticket)> tipEdit(double tip);
QCoro::Task<> _applyTipToOrder(OrderSession& orders, std::string orderId, double tip);

// Whether a tip typed after the sale can go to the provider's terminal as a tip
// adjustment (CodePay WLAN and PAX); where it cannot, no tip is asked after the sale.
bool takesAfterSaleTip(PaymentProvider provider);
// Sends the tip typed after the sale to the terminal as a tip adjustment of the sale:
// true when the terminal accepted it, and only then is the tip recorded, so the record
// always holds what the terminal charged. A refusal is logged with the sale's reference.
// `unknown`: the request went out and no answer came; the terminal may have added it.
enum class TipAdjusted { yes, no, unknown };
QCoro::Task<TipAdjusted> adjustAfterSaleTip(EcrContext ecr, PaymentProvider provider, const EcrTransactionResult& result,
                                            double tip);

}  // namespace self_service_pay

// The dimmed card with a spinner that stands over the screen while the terminal works.
// The payment run owns it and closes it itself.
class SelfServiceProcessingOverlay : public QWidget {
  Q_OBJECT
 public:
  // kiosk: over a 70 % black barrier; tableside: no barrier, "Please wait..." and, with
  // a tip, "Tip included".
  SelfServiceProcessingOverlay(QWidget* over, bool kiosk, const l10n::AppLocalizations& texts, bool tipIncluded);
  void close();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void cover();
  bool kiosk_;
};

// The seams of one payment run; each absent one is the real thing.
struct SelfServicePayDeps {
  std::function<QCoro::Task<std::optional<double>>(QWidget*, std::vector<double>, double)> tipDialog;
  std::function<QCoro::Task<std::optional<SignatureResult>>(QWidget*, std::vector<double>, double)>
      signatureWithTipDialog;
  std::function<QCoro::Task<std::optional<QByteArray>>(QWidget*)> signatureDialog;
  // The kiosk's automatic receipt: the order and the configuration overrides.
  std::function<QCoro::Task<bool>(Json order, Json overrides)> printReceipt;
  // The success dialog; the run goes on once it completes.
  std::function<QCoro::Task<>(QWidget*, PaymentSuccessInputs)> successDialog;
  TimerFactory* timers = nullptr;  // the dialogs' countdowns; none: Qt's
  // The kiosk's kitchen send of the paid order: true when it went out. None: the store's
  // kitchen send without the staff steps (PIN pad, send confirmation), which a guest at
  // the kiosk cannot answer; the payment is what lets the order go.
  std::function<QCoro::Task<bool>(OrderUiContext ctx)> kitchenSend;
};

// Pays the state's draft; completes when the run has ended. The run goes on when the
// screen goes: a charge taken is recorded and its order completed and pushed.
QCoro::Task<> _handlePayment(QPointer<SelfServiceOrderState> state, SelfServicePayDeps deps = {});

}  // namespace kestrio
