#include "app/apps/kiosk/widgets/self_service_payment.h"

#include <QAction>
#include <QCoro/QCoroSignal>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <regex>
#include <stdexcept>

#include "app/apps/ecr/codepay_wlan_service.h"
#include "app/apps/ecr/ecr_service.h"
#include "app/apps/ecr/pax_operations.h"
#include "app/apps/kiosk/dialogs/tip_dialog.h"
#include "app/apps/kiosk/order/self_service_order_state.h"
#include "app/apps/orders/dispatcher/order_ui_handlers.h"
#include "app/apps/payments/services/card_sale.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/domain/orders/order_temp.h"
#include "app/services/kitchen/self_service_kitchen_duty.h"
#include "app/services/orders/order_ui_services.h"
#include "app/services/receipts/receipt_print_service.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/utils/log.h"
#include "app/utils/money.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace self_service_pay {
namespace {

const QString kSelfServicePayTag = QStringLiteral("SelfServicePay");

double selfServicePayNumber(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    const QString text = QString::fromStdString(v.get<std::string>()).trimmed();
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
  }
  return 0.0;
}

std::vector<double> selfServicePayNumbers(const Json& list) {
  std::vector<double> out;
  for (const Json& v : list) out.push_back(v.is_number() ? v.get<double>() : 0.0);
  return out;
}

std::optional<std::string> selfServicePayText(const Json& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  return it->is_string() ? it->get<std::string>() : it->dump();
}

std::string selfServicePayFixed(double v, int decimals) {
  return QString::number(v, 'f', decimals).toStdString();
}

}  // namespace

double amountDue(const std::optional<Json>& order) {
  if (!order || !order->is_object()) return 0;
  const Json data = order->value("data", Json::object());
  const Json totals = data.is_object() ? data.value("order", Json::object()) : Json::object();
  if (!totals.is_object()) return 0;
  // "balance" is the whole bill; only "remaining" is net of what is already paid, so a
  // table order part-paid elsewhere is charged only its rest.
  if (totals.contains("remaining")) return selfServicePayNumber(totals["remaining"]);
  if (totals.contains("balance")) return selfServicePayNumber(totals["balance"]);
  return selfServicePayNumber(totals.value("grand_total", Json()));
}

double tipBase(const std::optional<Json>& order) {
  const double subtotal = std::max(0.0, subtotalOf(order));
  // What is left to pay, without the tip already on the order (the one chosen now
  // replaces it): a part-paid order is not tipped again on what was paid.
  const double due = amountDue(order);
  const Json* tip = order && order->is_object() && order->contains("data") ? &(*order)["data"] : nullptr;
  for (const char* key : {"order", "grat", "data", "tip"})
    tip = tip && tip->is_object() && tip->contains(key) ? &(*tip)[key] : nullptr;
  const double already = tip && tip->is_object() ? selfServicePayNumber(tip->value("amount", Json())) : 0.0;
  return std::min(subtotal, std::max(0.0, due - std::max(0.0, already)));
}

double tipBaseAfterSale(const std::optional<Json>& order, double paid) {
  return std::min(std::max(0.0, subtotalOf(order)), std::max(0.0, paid));
}

double subtotalOf(const std::optional<Json>& order) {
  if (!order || !order->is_object()) return 0;
  const Json data = order->value("data", Json::object());
  const Json totals = data.is_object() ? data.value("order", Json::object()) : Json::object();
  return totals.is_object() ? selfServicePayNumber(totals.value("sub_total", Json())) : 0.0;
}

std::vector<double> kioskTipOptions(const Json& gratuity) {
  if (!gratuity.is_array()) return {0.15, 0.18, 0.2};
  return selfServicePayNumbers(gratuity);
}

std::vector<double> tableSideTipOptions(const Json& gratuity) {
  // Read as the kiosk reads it: an entry that is not a number is 0.0, not a failure.
  if (!gratuity.is_array()) return {};
  return selfServicePayNumbers(gratuity);
}

std::string lastFour(const std::optional<std::string>& masked) {
  std::string digits;
  for (char c : masked.value_or(""))
    if (c >= '0' && c <= '9') digits.push_back(c);
  return digits.size() >= 4 ? digits.substr(digits.size() - 4) : std::string();
}

ReplyExtras replyExtras(const std::optional<Json>& raw) {
  ReplyExtras out;
  if (!raw || !raw->is_object()) return out;
  const auto biz = raw->find("biz_data");
  if (biz == raw->end() || !biz->is_object()) return out;
  out.signatureUrl = selfServicePayText(*biz, "signature_url");
  out.entryMode = selfServicePayText(*biz, "entry_mode");
  out.tipAmount = selfServicePayText(*biz, "tip_amount");
  return out;
}

BaseOrderSession::EditFn tipEdit(double tip) {
  return [tip](Json& order) {
    if (!order["data"].is_object()) order["data"] = Json::object();
    Json& data = order["data"];
    if (!data["order"].is_object()) data["order"] = Json::object();
    Json& totals = data["order"];
    Json grat = totals.value("grat", Json());
    if (!grat.is_object()) {
      grat = Json{{"total", "0.00"},
                  {"data",
                   {{"service_fee", {{"name", "Service Fee"}, {"value", "0.000"}, {"amount", "0.00"}, {"kind", "%"}}},
                    {"tip", {{"name", "Tip"}, {"value", "0.000"}, {"amount", "0.00"}, {"kind", "$"}}}}}};
    }
    if (!grat["data"].is_object()) grat["data"] = Json::object();
    if (!grat["data"]["tip"].is_object()) grat["data"]["tip"] = Json::object();
    grat["data"]["tip"]["amount"] = selfServicePayFixed(tip, 2);
    grat["data"]["tip"]["value"] = selfServicePayFixed(tip, 3);
    // Repricing works the total out again.
    grat.erase("total");
    totals["grat"] = std::move(grat);
  };
}

QCoro::Task<> _applyTipToOrder(OrderSession& orders, std::string orderId, double tip) {
  const BaseOrderSession::EditFn edit = tipEdit(tip);
  co_await orders.editOrder(std::move(orderId), edit, -1);
}

bool takesAfterSaleTip(PaymentProvider provider) {
  // The same-terminal CodePay's adjustment carries no amount.
  return provider == PaymentProvider::codepayWlan || provider == PaymentProvider::pax;
}

QCoro::Task<TipAdjusted> adjustAfterSaleTip(EcrContext ecr, PaymentProvider provider, const EcrTransactionResult& result,
                                            double tip) {
  if (tip <= 0) co_return TipAdjusted::yes;
  const std::string reference = result.referenceNumber.value_or("");
  if (reference.empty() || !takesAfterSaleTip(provider)) co_return TipAdjusted::no;
  const std::string tipCents = std::to_string(dollarsToCents(tip));
  EcrTransactionResult adjusted;
  if (provider == PaymentProvider::codepayWlan) {
    const std::optional<WlanConnectionSettings> settings = result.wlanSettings;
    CodePayWlanService wlan(ecr.store);
    adjusted = co_await wlan.processAdjust(reference, tipCents, settings);
  } else {
    std::unique_ptr<PaxOperations> pax = ecr.paxService ? ecr.paxService() : nullptr;
    bool connected = false;
    if (pax) connected = co_await pax->ensureConnection();
    if (connected) adjusted = co_await pax->processAdjust(reference, tipCents);
    else adjusted = EcrTransactionResult::error(EcrService::kPaxConnectFailed);
  }
  if (!adjusted.success)
    logw(kSelfServicePayTag,
         QStringLiteral("Tip of sale %1 not adjusted on the terminal (%2); the tip is not recorded")
             .arg(QString::fromStdString(reference), QString::fromStdString(adjusted.message)));
  if (adjusted.success) co_return TipAdjusted::yes;
  co_return adjusted.unanswered ? TipAdjusted::unknown : TipAdjusted::no;
}

}  // namespace self_service_pay

// ---- The processing overlay ----

namespace {

// What the guest reads when the order's payment needs staff: an answer lost, or a card
// that paid only part of it.
constexpr const char* kSelfServiceAskStaff = "Result unknown. Please ask a member of staff";

// A ring turning in the primary colour.
class SelfServiceSpinner : public QWidget {
 public:
  SelfServiceSpinner(int size, QWidget* parent) : QWidget(parent) { setFixedSize(size, size); }
  void step() {
    angle_ = (angle_ + 12) % 360;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(ui::paletteOf(this).primary, 6);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawArc(rect().adjusted(3, 3, -3, -3), -angle_ * 16, 270 * 16);
  }

 private:
  int angle_ = 0;
};

}  // namespace

SelfServiceProcessingOverlay::SelfServiceProcessingOverlay(QWidget* over, bool kiosk,
                                                           const l10n::AppLocalizations& texts, bool tipIncluded)
    : QWidget(over->window()), kiosk_(kiosk) {
  setObjectName(QStringLiteral("selfServiceProcessing"));
  setAttribute(Qt::WA_NoMousePropagation);
  auto* outer = new QVBoxLayout(this);
  outer->setAlignment(Qt::AlignCenter);
  auto* card = new QWidget(this);
  card->setObjectName(QStringLiteral("processingCard"));
  card->setAttribute(Qt::WA_StyledBackground);
  const ui::Palette& pal = ui::paletteOf(over);
  // Without a barrier the card needs its own edge to stand off the screen.
  card->setStyleSheet(
      QStringLiteral("#processingCard { background: %1; border: 1px solid %3; border-radius: 16px; } QLabel { color: %2; }")
          .arg(ui::css(pal.surface), ui::css(pal.onSurface), ui::css(pal.outline)));
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(48, 40, 48, 40);
  auto* spinner = new SelfServiceSpinner(kiosk ? 80 : 64, card);
  layout->addWidget(spinner, 0, Qt::AlignHCenter);
  layout->addSpacing(kiosk ? 32 : 20);
  auto* label = new QLabel(texts.text(QStringLiteral("processing")), card);
  label->setObjectName(QStringLiteral("processingText"));
  ui::setRole(label, "heading");
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  if (!kiosk) {
    auto* wait = new QLabel(texts.text(QStringLiteral("please_wait")), card);
    wait->setObjectName(QStringLiteral("processingWait"));
    wait->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(pal.primary)));
    wait->setAlignment(Qt::AlignCenter);
    layout->addWidget(wait);
    if (tipIncluded) {
      auto* tip = new QLabel(texts.text(QStringLiteral("tip_included")), card);
      tip->setObjectName(QStringLiteral("processingTip"));
      tip->setAlignment(Qt::AlignCenter);
      layout->addWidget(tip);
    }
  }
  outer->addWidget(card);
  auto* spin = new QTimer(this);
  QObject::connect(spin, &QTimer::timeout, this, [this, spinner] {
    spinner->step();
    // The screen raises its own layers as it renders; the overlay stays above them.
    if (parentWidget()->children().last() != this) raise();
  });
  spin->start(40);
  parentWidget()->installEventFilter(this);
  cover();
  show();
  raise();
}

void SelfServiceProcessingOverlay::close() {
  hide();
  deleteLater();
}

void SelfServiceProcessingOverlay::cover() { setGeometry(parentWidget()->rect()); }

bool SelfServiceProcessingOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) cover();
  return QWidget::eventFilter(watched, event);
}

void SelfServiceProcessingOverlay::paintEvent(QPaintEvent*) {
  if (!kiosk_) return;
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 178));
}

// ---- The payment run ----

namespace {

const Json& selfServicePaySetting(const OrderPageEnv& env, const char* document, const char* key) {
  static const Json none;
  const Json* data = env.settingsData(document);
  if (!data || !data->is_object()) return none;
  const auto it = data->find(key);
  return it == data->end() ? none : *it;
}

// The dispatcher's send without its PIN pad and confirmation: nobody at a kiosk can
// answer them, and the order is paid.
QCoro::Task<bool> selfServicePayKitchenSend(OrderUiContext ui) {
  OrderSession* orders = ui.context.orders;
  if (!orders) co_return false;
  std::optional<Json> snapshot = orders->snapshot(ui.orderId, ui.subIdx);
  if (!snapshot) co_return false;
  Json ticket = std::move(*snapshot);
  const bool sent = co_await order_ui_dispatcher::_printKitchenNoUi(ui.context, ui.subIdx, std::move(ticket), ui.orderId,
                                                                    false);
  co_return sent;
}

// The state goes with its screen.
bool selfServicePayShown(const QPointer<SelfServiceOrderState>& state) { return !state.isNull(); }

// A paid kiosk order to the kitchen: through the store's duty, which keeps trying when
// the send fails, else once through the store's send.
QCoro::Task<bool> selfServicePayToKitchen(const SelfServicePayDeps& deps, const OrderPageEnv& env, OrderUiContext ui) {
  if (deps.kitchenSend) co_return co_await deps.kitchenSend(ui);
  if (env.services && env.services->kitchenDuty) co_return co_await env.services->kitchenDuty->send(ui.orderId);
  co_return co_await selfServicePayKitchenSend(ui);
}

// Shows that the charge is kept but not on the order, and completes once the guest (or
// staff) acknowledges it or the screen goes: the guest is not sent on with a message
// that vanishes.
QCoro::Task<> selfServicePayKeptNotice(const OrderPageEnv& env, QWidget* page, QString reference) {
  const QString text = QStringLiteral("Payment taken but not recorded (%1)").arg(reference);
  if (!env.snacks) co_return;
  // Deleted later, not here: the run resumes inside its signal.
  auto* acknowledged = new QAction();
  QPointer<QAction> ack(acknowledged);
  QObject::connect(page, &QObject::destroyed, acknowledged, &QAction::trigger);
  SnackBar snack;
  snack.message = text;
  snack.durationMs = 0;
  snack.persistent = true;
  snack.actionLabel = QStringLiteral("OK");
  // OK, the close button or a newer message: the bar went, so was read. Queued: the run
  // goes on outside the bar's own call.
  snack.onClosed = [ack] {
    if (ack) QTimer::singleShot(0, ack.data(), [ack] { ack->trigger(); });
  };
  env.snacks->showSnackBar(std::move(snack));
  co_await qCoro(acknowledged, &QAction::triggered);
  acknowledged->deleteLater();
}

// A sale whose answer never came: it may have charged, so the guest is not asked to pay
// again and waits for staff, with the message in view until it is acknowledged.
QCoro::Task<> selfServicePayUnknownNotice(const OrderPageEnv& env, QWidget* page) {
  if (!env.snacks) co_return;
  auto* acknowledged = new QAction();
  QPointer<QAction> ack(acknowledged);
  QObject::connect(page, &QObject::destroyed, acknowledged, &QAction::trigger);
  SnackBar snack;
  snack.message = QString::fromLatin1(kSelfServiceAskStaff);
  snack.durationMs = 0;
  snack.persistent = true;
  snack.actionLabel = QStringLiteral("OK");
  snack.onClosed = [ack] {
    if (ack) QTimer::singleShot(0, ack.data(), [ack] { ack->trigger(); });
  };
  env.snacks->showSnackBar(std::move(snack));
  co_await qCoro(acknowledged, &QAction::triggered);
  acknowledged->deleteLater();
}

// From the terminal check to the end of the run; failures reach the caller.
QCoro::Task<> selfServicePaySale(QPointer<SelfServiceOrderState> state, SelfServicePayDeps deps, QWidget* page,
                                 bool kiosk, const char* admin, l10n::AppLocalizations texts, OrderPageEnv env,
                                 std::string orderId, double amount, std::int64_t cents, double preSaleTip,
                                 std::vector<double> tipOptions, EcrContext ecr, PayPanelContext pay,
                                 QPointer<SelfServiceProcessingOverlay>& overlay, OrderUiContext ui);

}  // namespace

QCoro::Task<> _handlePayment(QPointer<SelfServiceOrderState> state, SelfServicePayDeps deps) {
  namespace sp = self_service_pay;
  namespace ss = self_service;
  if (!state || !state->draftOrderId() || state->draftOrderId()->empty() || state->paying()) co_return;
  const std::string orderId = *state->draftOrderId();
  const OrderPageEnv env = state->env();
  const bool kiosk = state->variant().app == ss::SelfServiceApp::kiosk;
  const char* admin = kiosk ? "kiosk_admin" : "table_side_admin";
  const l10n::AppLocalizations texts = state->texts();
  auto* page = static_cast<QWidget*>(state->parent());
  if (!env.orders || !env.store || !page) co_return;
  // Taken now: the kitchen send runs also when the screen has gone.
  const OrderUiContext ui = state->uiContext();
  OrderSession& orders = *env.orders;

  // The store's terminal link and recorder of money outcomes.
  const PayPanelContext pay = env.payContext ? env.payContext() : PayPanelContext{};
  // This screen's sale of the order was lost or paid only part: staff are on their way,
  // and nothing is asked or charged again here.
  if (state->staffNeeded()) {
    co_await selfServicePayUnknownNotice(env, page);
    co_return;
  }
  // Refused before the tip, which would change the order under a running sale or one
  // whose answer was lost, and before the amount, which such a sale may have paid.
  if (pay.recorder) {
    const std::optional<QString> refused = co_await pay.recorder->tenderRefusal(orderId);
    if (!selfServicePayShown(state)) co_return;
    if (refused) {
      if (*refused == QLatin1String(CardSale::kCheckTerminal)) co_await selfServicePayUnknownNotice(env, page);
      else env.snack(*refused, std::nullopt, 3000);
      co_return;
    }
  }
  double amount = sp::amountDue(orders.snapshot(orderId));
  std::int64_t cents = dollarsToCents(amount);
  if (kiosk ? cents <= 0 : amount <= 0) {
    env.snack(texts.text(QStringLiteral("invalid_order_amount")), std::nullopt, 2000);
    co_return;
  }
  const Json& promptTip = selfServicePaySetting(env, admin, "prompt_tip");
  const Json* fees = env.settingsData("fees");
  const Json gratuity = fees && fees->is_object() ? fees->value("gratuity", Json()) : Json();
  const std::vector<double> tipOptions = kiosk ? sp::kioskTipOptions(gratuity) : sp::tableSideTipOptions(gratuity);
  double preSaleTip = 0;
  if (promptTip.is_null() || promptTip == Json(true)) {
    // No co_await inside a conditional expression: g++ mishandles its temporaries.
    std::optional<double> tip;
    const std::optional<Json> before = orders.snapshot(orderId);
    const double base = sp::tipBase(before);
    const TipDialogFigures figures{sp::subtotalOf(before), amount};
    if (deps.tipDialog) tip = co_await deps.tipDialog(page, tipOptions, base);
    else if (kiosk)
      tip = co_await showKioskTipDialog(page, tipOptions, base, texts, deps.timers, figures);
    else
      tip = co_await showTableSideTipDialog(page, tipOptions, base, texts, deps.timers, figures);
    if (!selfServicePayShown(state) || !tip) co_return;
    preSaleTip = *tip;
    if (preSaleTip > 0) {
      co_await sp::_applyTipToOrder(orders, orderId, preSaleTip);
      if (!selfServicePayShown(state)) co_return;
      amount = sp::amountDue(orders.snapshot(orderId));
    }
    cents = dollarsToCents(amount);
  }

  EcrContext ecr = pay.ecr;
  ecr.store = env.store;
  ecr.view = page;
  state->setPaying(true);
  QPointer<SelfServiceProcessingOverlay> overlay;
  if (kiosk) overlay = new SelfServiceProcessingOverlay(page, true, texts, false);

  try {
    co_await selfServicePaySale(state, deps, page, kiosk, admin, texts, env, orderId, amount, cents, preSaleTip,
                                tipOptions, ecr, pay, overlay, ui);
  } catch (const std::exception& e) {
    // Tableside too: its overlay covers the whole window and nobody is there to restart it.
    if (overlay) overlay->close();
    if (selfServicePayShown(state))
      env.snack(texts.text(QStringLiteral("payment_error")) + QStringLiteral(": ") + QString::fromUtf8(e.what()),
                std::nullopt, 3000);
  }
  if (selfServicePayShown(state)) state->setPaying(false);
}

namespace {

QCoro::Task<> selfServicePaySale(QPointer<SelfServiceOrderState> state, SelfServicePayDeps deps, QWidget* page,
                                 bool kiosk, const char* admin, l10n::AppLocalizations texts, OrderPageEnv env,
                                 std::string orderId, double amount, std::int64_t cents, double preSaleTip,
                                 std::vector<double> tipOptions, EcrContext ecr, PayPanelContext pay,
                                 QPointer<SelfServiceProcessingOverlay>& overlay, OrderUiContext ui) {
  namespace sp = self_service_pay;
  OrderSession& orders = *env.orders;
  auto closeOverlay = [&overlay] {
    if (overlay) overlay->close();
  };
  const std::optional<PaymentProvider> provider = EcrService(ecr).activeProvider();
  if (!provider || !pay.recorder) {
    closeOverlay();
    if (selfServicePayShown(state)) env.snack(texts.text(QStringLiteral("no_payment_terminal")), std::nullopt, 3000);
    co_return;
  }
  CardSale::Deps saleDeps;
  saleDeps.recorder = pay.recorder;
  saleDeps.tasks = env.tasks ? env.tasks : pay.tasks;
  if (env.store->station()) saleDeps.station = env.store->station()->toStdString();
  CardSale sale(saleDeps);
  Json context = Json::object();
  context["station"] = saleDeps.station;
  context["current_user"] = env.store->server() ? env.store->server()->toStdString() : std::string();
  CardSale::Sale request;
  request.orderId = orderId;
  request.cents = cents;
  request.record = payTemplate(orderId, context);
  request.record["kind"] = kiosk ? "kiosk" : "tableside";
  request.providerLabel = providerLabel(*provider);
  request.connection = cardSaleConnection(ecr, *provider);
  if (!kiosk) overlay = new SelfServiceProcessingOverlay(page, false, texts, preSaleTip > 0);
  const PaymentProvider used = *provider;
  StoreContext* store = env.store;
  CardSale::Request charge = [used, store, ecr](std::int64_t asked,
                                                std::string reference) -> QCoro::Task<std::optional<EcrTransactionResult>> {
    if (used == PaymentProvider::codepayWlan) {
      CodePayWlanService wlan(store);
      const std::string text = std::to_string(asked);
      co_return co_await wlan.processSale(text, std::move(reference));
    }
    EcrService terminal(ecr);
    co_return co_await terminal.processSale(asked, std::move(reference));
  };
  const CardSale::Answer answer = co_await sale.run(std::move(request), std::move(charge));
  closeOverlay();
  // Nobody at a kiosk or a table can settle a lost answer or take the rest of a part
  // payment: staff are told where they are, and Pay stays off for the order here.
  const auto callStaff = [&](std::optional<std::int64_t> approved) {
    pay.recorder->tellStaff(
        pay.recorder->cardSaleNotice(orderId, saleDeps.station, cents, approved, paymentReference(answer.record)));
    if (selfServicePayShown(state)) state->setStaffNeeded(orderId);
  };
  if (!answer.charged()) {
    if (answer.outcome == CardSale::Outcome::unknown) callStaff(std::nullopt);
    if (!selfServicePayShown(state)) co_return;
    if (answer.outcome == CardSale::Outcome::unknown) co_await selfServicePayUnknownNotice(env, page);
    else env.snack(answer.message, std::nullopt, 3000);
    co_return;
  }
  const EcrTransactionResult& result = answer.result;
  if (answer.outcome == CardSale::Outcome::partial) {
    // Recorded as what the card paid; staff take the rest (the sale uploads the order).
    sale.release();
    callStaff(answer.approvedCents);
    if (selfServicePayShown(state)) co_await selfServicePayUnknownNotice(env, page);
    co_return;
  }

  // The card is charged and its record written: the dialogs add a signature and a tip.
  const sp::ReplyExtras reply = sp::replyExtras(result.rawResponse);
  const double paid = static_cast<double>(answer.approvedCents) / 100.0;
  std::optional<std::string> signature;
  double afterSaleTip = 0;
  double unknownTip = 0;
  if (selfServicePayShown(state)) {
    try {
      if (selfServicePaySetting(env, admin, "prompt_tip_after_pay") == Json(true) && sp::takesAfterSaleTip(*provider)) {
        std::optional<SignatureResult> signed_;
        if (deps.signatureWithTipDialog) signed_ = co_await deps.signatureWithTipDialog(page, tipOptions, paid);
        else
          signed_ = co_await showTableSideSignatureWithTipDialog(page, tipOptions, paid, texts, deps.timers,
                                                                 sp::tipBaseAfterSale(orders.snapshot(orderId), paid));
        if (signed_ && signed_->signature) signature = signed_->signature->toBase64().toStdString();
        const double typed = signed_ ? signed_->tip : 0;
        // Recorded only once the terminal has added it to the sale; a lost answer is kept
        // on the record as unknown.
        sp::TipAdjusted adjusted = sp::TipAdjusted::no;
        if (typed > 0) adjusted = co_await sp::adjustAfterSaleTip(ecr, *provider, result, typed);
        if (adjusted == sp::TipAdjusted::yes) afterSaleTip = typed;
        if (adjusted == sp::TipAdjusted::unknown) unknownTip = typed;
      } else {
        std::optional<QByteArray> drawn;
        if (deps.signatureDialog) drawn = co_await deps.signatureDialog(page);
        else drawn = co_await showTableSideSignatureDialog(page, texts);
        if (drawn) signature = drawn->toBase64().toStdString();
      }
    } catch (const std::exception& e) {
      logw(QStringLiteral("SelfServicePay"), QStringLiteral("Signature step: %1").arg(QString::fromUtf8(e.what())));
    }
  }
  // The signature and the tip are marks on the recorded payment: one the order cannot take
  // now is kept in the box and written at the next flush (the recorder logs one it could
  // not keep); the guest has paid either way.
  (void)co_await sale.finish(signature, dollarsToCents(afterSaleTip), dollarsToCents(unknownTip));
  const double recordedTip = static_cast<double>(answer.terminalTipCents) / 100.0 + afterSaleTip;
  const Json record = answer.record;
  const RecordedPayment outcome = answer.recorded;
  if (!outcome.recorded) {
    // Kept in the station's box: the next flush puts it on the order, and the store then
    // sends the paid order to the kitchen.
    const QString reference = QString::fromStdString(paymentReference(record));
    loge(QStringLiteral("SelfServicePay"), QStringLiteral("Payment %1 of order %2 taken but not recorded")
                                               .arg(reference, QString::fromStdString(orderId)));
    if (selfServicePayShown(state)) co_await selfServicePayKeptNotice(env, page, reference);
  } else {
    // Side steps: the order session pushes the order later, and an unsent order shows
    // as unkitchened in recall.
    if (kiosk) {
      // Numbered first, so the kitchen ticket carries the number.
      try {
        co_await orders.ensureDailySeq(orderId);
      } catch (const std::exception& e) {
        logw(QStringLiteral("SelfServicePay"), QStringLiteral("Daily number: %1").arg(QString::fromUtf8(e.what())));
      }
      try {
        const bool sent = co_await selfServicePayToKitchen(deps, env, ui);
        if (!sent)
          logw(QStringLiteral("SelfServicePay"),
               QStringLiteral("Order %1 paid but not sent to the kitchen yet").arg(QString::fromStdString(orderId)));
      } catch (const std::exception& e) {
        logw(QStringLiteral("SelfServicePay"), QStringLiteral("Kitchen send: %1").arg(QString::fromUtf8(e.what())));
      }
    }
    try {
      const SaveResult saved = co_await orders.upsertOrderRemote(orderId);
      if (!saved.ok())
        logw(QStringLiteral("SelfServicePay"),
             QStringLiteral("Upload of %1: %2").arg(QString::fromStdString(orderId), QString::fromStdString(saved.message())));
    } catch (const std::exception& e) {
      logw(QStringLiteral("SelfServicePay"), QStringLiteral("Upload: %1").arg(QString::fromUtf8(e.what())));
    }
    // The receipt carries the merchant slips of every gateway's card payments.
    if (kiosk && selfServicePayShown(state) && selfServicePaySetting(env, "kiosk_admin", "auto_receipt") == Json(true)) {
      try {
        const Json ticket = orders.snapshot(orderId).value_or(Json::object());
        Json overrides = Json::object();
        overrides["include_all_merchant_copy"] = true;
        bool printed = false;
        if (deps.printReceipt) {
          printed = co_await deps.printReceipt(ticket, overrides);
        } else if (env.receipts) {
          QCoro::Task<PrintResult> print = ReceiptPrintService::printReceipt(env.receipts->context(), ticket, overrides);
          const PrintResult result = co_await std::move(print);
          printed = result.ok();
        }
        if (!printed) logw(QStringLiteral("SelfServicePay"), QStringLiteral("Automatic receipt not printed"));
      } catch (const std::exception& e) {
        logw(QStringLiteral("SelfServicePay"), QStringLiteral("Automatic receipt: %1").arg(QString::fromUtf8(e.what())));
      }
    }
  }
  if (!selfServicePayShown(state)) co_return;
  // A sold gift card the completion could not load: told as the pay panel tells it.
  if (outcome.completion && outcome.completion->failed > 0)
    env.snack(QStringLiteral("Warning: %1 gift card(s) failed to activate. Please check the order details.")
                  .arg(outcome.completion->failed),
              std::nullopt, 5000);
  // A payment still in the box keeps its message in view instead.
  if (outcome.recorded) {
    PaymentSuccessInputs shown;
    shown.paidAmount = paid;
    shown.tipAmount = recordedTip;
    shown.cardLast4 = QString::fromStdString(sp::lastFour(result.maskedAccount));
    if (result.cardType) shown.cardLabel = QString::fromStdString(*result.cardType);
    shown.orderSnapshot = orders.snapshot(orderId);
    shown.offerEmail = selfServicePaySetting(env, admin, "email_receipt") == Json(true) && env.sendReceipt;
    shown.offerText = selfServicePaySetting(env, admin, "text_receipt") == Json(true) && env.sendReceipt;
    if (deps.successDialog) {
      co_await deps.successDialog(page, std::move(shown));
    } else {
      auto send = env.sendReceipt;
      ReceiptSender sender = [send](bool isEmail, QString to, Json order) { return send(isEmail, std::move(to), std::move(order)); };
      co_await showPaymentSuccessDialog(page, kiosk ? SuccessDialogCopy::kiosk : SuccessDialogCopy::tableside,
                                        std::move(shown), texts, std::move(sender), {}, deps.timers);
    }
  }
  if (!selfServicePayShown(state)) co_return;
  if (kiosk) {
    if (env.go) env.go(QStringLiteral("/s/%1/app/kiosk_cover").arg(env.store->storeId()), QVariant());
  } else {
    state->forgetDraft();
  }
}

}  // namespace

}  // namespace kestrio
