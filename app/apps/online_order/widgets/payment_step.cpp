/*
 * Shows a guest the order summary and payment choices, and carries a press of the pay button
 * through to a placed order and a receipt. Any change of order, store, quote or input leads to
 * redraw, which recomputes the quote, the summary and the button from the session's current order.
 * A press copies what it needs into a shared Flow and runs one of three coroutines: pay in store,
 * Magensa, or a hosted checkout. Magensa charges first and places afterwards, while the hosted
 * checkout places first and is paid afterwards. The Flow outlives the widget, so code after a
 * co_await must check that the step or session still exists before using it.
 */
#include "app/apps/online_order/widgets/payment_step.h"

#include <QCoro/QCoroTimer>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "app/apps/online_order/card_entry.h"
#include "app/apps/online_order/widgets/card_entry_field.h"
#include "app/apps/online_order/widgets/receipt_snapshot.h"
#include "app/domain/orders/guest_order_rules.h"
#include "app/router/detached_task.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/snack.h"
#include "app/utils/json_text.h"
#include "app/utils/log.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

const QColor kPaymentStepRed(0xD3, 0x2F, 0x2F);

QString paymentStepMoney(double x) { return QString::fromStdString(money(x)); }

QLabel* paymentStepTitle(const QString& text) {
  auto* l = new QLabel(text);
  ui::setRole(l, "strong");
  return l;
}

// A field with its message line under it.
QWidget* paymentStepField(const QString& label, QLineEdit* edit, QLabel* message) {
  // Adding the edit and the message to this layout makes the new box their parent, so they must
  // not be owned elsewhere.
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(2);
  if (!label.isEmpty()) {
    auto* caption = new QLabel(label);
    ui::setRole(caption, "fieldlabel");
    col->addWidget(caption);
  }
  col->addWidget(edit);
  ui::setRole(message, "error");
  message->setVisible(false);
  col->addWidget(message);
  return box;
}

// No message hides the label. Its hidden state therefore doubles as "this field has no error",
// which fieldMessage relies on.
void paymentStepShow(QLabel* label, const std::optional<QString>& message) {
  label->setText(message.value_or(QString()));
  label->setVisible(message.has_value());
}

// The first pending hosted-checkout record of an order.
const Json* paymentStepPending(const Json& order) {
  // The result points into the order passed in and is valid only while that order lives unchanged,
  // so the caller has to keep its snapshot.
  const Json& pay = jsonField(jsonField(order, "data"), "pay");
  if (!pay.is_array()) return nullptr;
  for (const Json& p : pay)
    if (jsonText(jsonField(p, "gateway")) == "codepay" &&
        jsonText(jsonField(p, "status")).toUpper() == "PENDING")
      return &p;
  return nullptr;
}

// An order already holding an approved Magensa charge (its placement failed before).
bool paymentStepHasApprovedCharge(const std::optional<Json>& order) {
  if (!order) return false;
  const Json& pay = jsonField(jsonField(*order, "data"), "pay");
  if (!pay.is_array()) return false;
  // The status is compared in upper case, so "approved" counts too. A true result keeps a second
  // press from charging the card again.
  return std::any_of(pay.begin(), pay.end(), [](const Json& p) {
    return jsonText(jsonField(p, "gateway")) == "magensa" &&
           jsonText(jsonField(p, "status")).toUpper() == "APPROVED";
  });
}

// The confirmation shows what the backend priced: its fee rows, its tax and its total.
void paymentStepApplyQuote(online_receipt::OrderReceiptData& receipt, const GuestQuote& quote) {
  receipt.subtotal = quote.subtotal;
  receipt.discount = quote.discount;
  receipt.tax = quote.tax;
  receipt.tip = quote.tip;
  // Cleared first so that fees captured from the local order are not listed beside the backend's.
  // Rows of 0 are left out, an unnamed one is shown as "Fee", and the service charge comes last.
  receipt.fees.clear();
  for (const auto& [name, amount] : quote.fees)
    if (amount > 0) receipt.fees.push_back({name.isEmpty() ? OnlineOrderPaymentStep::tr("Fee") : name, amount});
  if (quote.serviceCharge > 0) receipt.fees.push_back({OnlineOrderPaymentStep::tr("Service Charge"), quote.serviceCharge});
  receipt.cashDiscount = 0;
  receipt.total = quote.grandTotal;
}

}  // namespace

// What a flow needs after its step has gone: an approved charge is recorded and the order
// placed through the session whether or not the step is still shown.
struct OnlineOrderPaymentStep::Flow {
  // These three are weak: each turns null when its object is destroyed, and that is how a
  // suspended flow learns that the step, session or store has gone.
  QPointer<OnlineOrderPaymentStep> self;
  QPointer<OnlineOrderSession> session;
  QPointer<PublicStoreContext> store;
  std::string orderId;
  QString storeId;
  std::function<QCoro::Task<bool>(bool)> onPlaceOrder;
  std::function<void(online_receipt::OrderReceiptData)> onPaid;
  // Shared with the step, so a charge in progress keeps its payments object after the step is
  // destroyed.
  std::shared_ptr<GuestCardPayments> payments;
  // Plain pointers, not guarded like the ones above: the sink and the backend must outlive every
  // running flow.
  SnackSink* snacks = nullptr;
  GuestPaymentBackend* backend = nullptr;
  QString returnUrl;
  // The gateway as it was at the press; a later change in the step does not redirect a running
  // flow.
  QString gateway;
  std::function<void()> ended;

  // A step that is merely hidden counts as gone too: no messages, no receipt, and placement goes
  // through the session.
  bool shown() const { return self && self->isVisible(); }
  void red(const QString& text) const {
    if (shown() && snacks) snacks->showSnackBar(SnackBar{text, kPaymentStepRed, 3000});
  }
  std::optional<Json> order() const {
    // Unlike held, this answers a missing session with no value. Each call takes a new snapshot,
    // so edits made between two calls are seen.
    if (!session) return std::nullopt;
    return session->snapshot(orderId, -1);
  }
  OnlineOrderSession& held() const {
    // Thrown so that an edit cannot be dropped silently; paymentStepRun turns it into the error
    // message if the step is still shown.
    if (!session) throw std::runtime_error("the order is no longer held");
    return *session;
  }
  // The page's placement while the step is shown; once it has gone, the session's own.
  QCoro::Task<bool> place(bool withCreditPayment) const {
    // The choice is made once, at the start. A step that disappears while onPlaceOrder is running
    // does not cause a second submission here. The result is false when the order was not placed
    // or the session has gone.
    if (shown()) {
      if (!onPlaceOrder) throw std::runtime_error("the order cannot be placed here");
      const bool placed = co_await onPlaceOrder(withCreditPayment);
      co_return placed;
    }
    if (!session) co_return false;
    const bool placed = co_await session->submitOnlineOrder(withCreditPayment);
    co_return placed;
  }
  // Snapshot, the order out of the session, then the panel.
  // The backend's figures the guest paid on, for the confirmation.
  std::optional<GuestQuote> quote;

  // Does nothing once the step is hidden or gone, so there is no receipt and the session is not
  // cleared from here.
  void finish(const QString& method) const {
    if (!shown() || !session) return;
    const Json storeInfo = store && store->store() ? *store->store() : Json::object();
    // The receipt has to be captured before clearCurrentOrder takes the order out of the session.
    // The quote then overwrites the locally computed figures. onPaid comes last, so its handler
    // finds the order already cleared.
    online_receipt::OrderReceiptData receipt =
        online_receipt::captureReceipt(session->snapshot(orderId, -1), storeInfo, storeId, method);
    if (quote) paymentStepApplyQuote(receipt, *quote);
    session->clearCurrentOrder();
    if (onPaid) onPaid(std::move(receipt));
  }
};

namespace {

using PaymentStepFlow = std::shared_ptr<OnlineOrderPaymentStep::Flow>;

// The order's number is the backend's: given when the order is placed (a hosted checkout's
// when it is paid), read back for the confirmation.
QCoro::Task<> paymentStepTakeNumber(PaymentStepFlow f) {
  // The number is for the confirmation only. By now the order is placed, so a failure in here is
  // logged and the flow goes on to finish instead of reporting an error for an order that went
  // through.
  if (!f->shown() || !f->backend) co_return;
  QString failure;
  try {
    const QString function("get_online_order_daily_seq");
    Json args{{"p_uuid", f->orderId}};
    // A guest whose sign-in does not own the order proves it with the order's secret.
    if (const std::string secret = f->held().orderSecret(f->orderId); !secret.empty()) args["p_order_secret"] = secret;
    const Json reply = co_await f->backend->rpc(function, std::move(args));
    // Zero, a negative or anything but an integer means no number yet, and the order is left as it
    // is.
    if (reply.is_number_integer() && reply.get<std::int64_t>() > 0) {
      const int seq = static_cast<int>(reply.get<std::int64_t>());
      // Written into the session's order because finish captures the receipt from there; it must
      // therefore run before finish.
      co_await f->held().editOrder(f->orderId, [&](Json& order) { order["daily_seq"] = seq; }, -1);
    }
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!failure.isEmpty()) logw("OnlineOrderPayment", QString("Could not fetch the order's daily_seq: %1").arg(failure));
}

QCoro::Task<> paymentStepPayCash(PaymentStepFlow f) {
  // The Flow is taken by value here and in the coroutines below. The copy lives in the coroutine's
  // frame and keeps the Flow alive across each co_await.
  if (!f->shown()) co_return;
  const bool placed = co_await f->place(false);
  // Not placed: the page said why; the order stays for another try.
  if (!placed) co_return;
  co_await paymentStepTakeNumber(f);
  f->finish(QStringLiteral("cash"));
}

// The card was charged and recorded but the order did not reach the store while the step
// was gone: it is sent again while the guest's session lives, until the store takes it.
QCoro::Task<> paymentStepResend(PaymentStepFlow f) {
  int waitSecs = 1;
  // The pauses double up to a cap: 1, 2, 4, 8, 16, then 30 seconds from there on. The loop ends
  // when the order is taken, has nothing new or is no longer held, or when the session is gone.
  while (f->session) {
    co_await QCoro::sleepFor(std::chrono::seconds(waitSecs));
    // The session may have been destroyed during the sleep, so it is tested again before use.
    const Json* held = f->session ? f->session->getById(f->orderId) : nullptr;
    if (!held) co_return;
    // Placed meanwhile (by the page, on the guest's return): nothing new to send.
    const Json& lines = jsonField(jsonField(*held, "data"), "details");
    // A line without the flag counts as unsent, because only an exact true compares equal. One
    // such line is enough to send the order again.
    if (!lines.is_array() || std::none_of(lines.begin(), lines.end(), [](const Json& l) {
          return !(jsonField(l, "submitted") == Json(true));
        }))
      co_return;
    const bool placed = co_await f->session->submitOnlineOrder(false);
    if (placed) co_return;
    waitSecs = std::min(waitSecs * 2, 30);
  }
}

QCoro::Task<> paymentStepPayMagensa(PaymentStepFlow f, double amount) {
  // A charge approved on an earlier press is not taken again: only the placement is.
  if (!paymentStepHasApprovedCharge(f->order())) {
    const std::optional<Json> reply =
        co_await f->payments->handleMagensaPayment(amount, QString::fromStdString(f->orderId), f->order());
    // No reply means there is no approved charge to record, for example a declined card or fields
    // that failed validation. The order is neither changed nor placed.
    if (!reply) co_return;
    // The amount the card was charged: the guest may have confirmed a new total.
    const double charged = safeFloat(reply->value("amount", Json()), amount);
    const Json record = GuestCardPayments::buildApprovedPayment(*reply, charged, f->orderId);
    // The charge is recorded in the session before the placement is tried. If placing fails, the
    // record remains, and the next press or the resend places the order without charging again.
    co_await f->held().editOrder(
        f->orderId,
        [&](Json& order) {
          Json& data = order["data"];
          // push_back needs an array; a missing or differently typed "pay" is replaced by an empty
          // one first.
          if (!data["pay"].is_array()) data["pay"] = Json::array();
          data["pay"].push_back(record);
        },
        -1);
  }
  // Read before the await because the step may go while the order is being placed. If it was gone
  // before or is gone now, nobody can press again and the resend takes over. If it is still shown,
  // the guest's next press retries the placement.
  const bool wasShown = f->shown();
  const bool placed = co_await f->place(false);
  if (placed) {
    co_await paymentStepTakeNumber(f);
    f->finish(QStringLiteral("card"));
  } else if (!wasShown || !f->shown()) {
    runDetached(paymentStepResend(f));
  }
}

QCoro::Task<> paymentStepPayCodePay(PaymentStepFlow f) {
  if (!f->shown()) co_return;
  // The hosted checkout pays for an order the backend already has, so placement comes first.
  // Passing true asks for card payment, and the pending record read below is what the checkout
  // settles.
  const bool placed = co_await f->place(true);
  if (!placed || !f->shown()) co_return;
  // The snapshot has to stay in scope: pending points into it and is read until the amount has
  // been taken.
  const std::optional<Json> held = f->order();
  const Json* pending = held ? paymentStepPending(*held) : nullptr;
  if (!pending) {
    // Nothing to pay (a total of 0).
    f->finish(QStringLiteral("card"));
    co_return;
  }
  const QString paymentId = jsonText(jsonField(*pending, "id"));
  if (paymentId.isEmpty()) co_return;
  // The pending record holds the card amount the step showed when the order was placed;
  // the backend settles exactly that.
  double amount = safeFloat(jsonField(*pending, "amount"), -1);
  if (amount < 0) amount = guest_order::cardAmount(*held);
  const QString storeName = f->store ? jsonText(f->store->getSetting("store_name", "")) : QString();
  const bool ok = co_await f->payments->createAndShowCheckout(QString::fromStdString(f->orderId), paymentId, amount,
                                                              f->returnUrl, storeName, true);
  // A checkout that did not succeed leaves the order in the session, with no receipt. A step that
  // went meanwhile gets no confirmation either.
  if (!ok || !f->shown()) co_return;
  co_await paymentStepTakeNumber(f);
  f->finish(QStringLiteral("card"));
}

// One flow to its end: a failure is the red "Error: ..." message; busy ends either way.
QCoro::Task<> paymentStepRun(PaymentStepFlow f, QCoro::Task<> flow) {
  // QCoro tasks start when they are called, so the flow is already running when it arrives here.
  // Awaiting it waits for its end and rethrows what it threw.
  QString failure;
  try {
    co_await std::move(flow);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
    if (failure.isEmpty()) failure = QStringLiteral("unknown");
  }
  if (!failure.isEmpty()) f->red(OnlineOrderPaymentStep::tr("Error: %1").arg(failure));
  // Reached after success, failure and early returns alike. Without it the step would stay in
  // processing and its button disabled.
  if (f->ended) f->ended();
}

}  // namespace

// Builds the widgets once; redraw later changes only their state, apart from the summary, which it
// replaces. The signals, quotes_ and payments_ have to be ready before the first redraw and the
// gateway request at the end.
OnlineOrderPaymentStep::OnlineOrderPaymentStep(Inputs inputs, Deps deps, QWidget* parent)
    : QWidget(parent),
      in_(std::move(inputs)),
      deps_(std::move(deps)),
      loading_(new QWidget(this)),
      body_(new QWidget(this)),
      name_(new QLineEdit),
      nameMsg_(new QLabel),
      note_(new QLineEdit),
      summaryHost_(new QWidget),
      summaryLayout_(new QVBoxLayout(summaryHost_)),
      methodBox_(new QWidget),
      cardMethod_(new QPushButton),
      cashMethod_(new QPushButton),
      notice_(new QLabel),
      cardBox_(new QWidget),
      number_(new QLineEdit),
      expiry_(new QLineEdit),
      cvv_(new QLineEdit),
      numberMsg_(new QLabel),
      expiryMsg_(new QLabel),
      cvvMsg_(new QLabel),
      pay_(new QPushButton) {
  setObjectName(QStringLiteral("OnlineOrderPaymentStep"));
  payMethod_ = in_.creditPay ? PayMethod::card : PayMethod::cash;

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(16, 16, 16, 16);
  root->setSpacing(0);
  auto* lrow = new QHBoxLayout(loading_);
  auto* spinner = new QProgressBar;
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedSize(120, 6);
  lrow->addStretch();
  lrow->addWidget(spinner);
  lrow->addStretch();
  root->addWidget(loading_);
  root->addWidget(body_);
  root->addStretch();

  auto* col = new QVBoxLayout(body_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  const ui::Palette& pal = ui::paletteOf(this);
  const auto fieldIcon = [&](const char* name) {
    return QIcon(tintedGlyph(iconGlyph(QString::fromLatin1(name)), 16, pal.onSurfaceVariant));
  };

  col->addWidget(paymentStepTitle(tr("Your Name")));
  // Set before textChanged is connected, so filling in the known name is not reported through
  // onNameChanged as if the guest had typed it.
  name_->setText(in_.customerName);
  name_->setPlaceholderText(tr("Enter your name"));
  name_->addAction(fieldIcon("person"), QLineEdit::LeadingPosition);
  col->addWidget(paymentStepField(QString(), name_, nameMsg_));
  connect(name_, &QLineEdit::textChanged, this, [this] {
    // A name error disappears as soon as the guest types; the check itself runs again at the next
    // card payment.
    if (nameMsg_->isVisible()) paymentStepShow(nameMsg_, std::nullopt);
    redraw();
    if (in_.onNameChanged) in_.onNameChanged(name_->text().trimmed());
  });

  note_->setPlaceholderText(tr("Add a note to your order (optional)"));
  note_->addAction(fieldIcon("edit_note"), QLineEdit::LeadingPosition);
  col->addWidget(note_);
  connect(note_, &QLineEdit::textChanged, this, [this] {
    if (deps_.session) deps_.session->setCustomerInfo(std::nullopt, note_->text().toStdString());
  });

  col->addSpacing(4);
  col->addWidget(paymentStepTitle(tr("Order Summary")));
  summaryLayout_->setContentsMargins(0, 0, 0, 0);
  col->addWidget(summaryHost_);

  auto* mcol = new QVBoxLayout(methodBox_);
  mcol->setContentsMargins(0, 4, 0, 0);
  mcol->setSpacing(6);
  mcol->addWidget(paymentStepTitle(tr("Payment Method")));
  auto* mrow = new QHBoxLayout;
  mrow->setSpacing(0);
  cardMethod_->setText(iconGlyph("credit_card") + "  " + tr("Credit Card"));
  cashMethod_->setText(iconGlyph("store") + "  " + tr("Pay in Store"));
  for (QPushButton* b : {cardMethod_, cashMethod_}) {
    b->setCheckable(true);
    b->setMinimumHeight(40);
    mrow->addWidget(b, 1);
  }
  mcol->addLayout(mrow);
  // A click on a checkable button toggles it, so pressing the chosen method again would uncheck
  // it. The redraw sets both buttons from payMethod_ and puts that right.
  connect(cardMethod_, &QPushButton::clicked, this, [this] {
    payMethod_ = PayMethod::card;
    redraw();
  });
  connect(cashMethod_, &QPushButton::clicked, this, [this] {
    payMethod_ = PayMethod::cash;
    redraw();
  });
  col->addWidget(methodBox_);

  notice_->setText(iconGlyph("info") + "  " + tr("Credit card payment is not configured. Please contact the store."));
  notice_->setWordWrap(true);
  notice_->setContentsMargins(10, 8, 10, 8);
  notice_->setStyleSheet(QStringLiteral("background: #FFF3E0; color: #E65100; border: 1px solid #FFB74D; "
                                        "border-radius: 8px;"));
  col->addWidget(notice_);

  auto* ccol = new QVBoxLayout(cardBox_);
  ccol->setContentsMargins(0, 4, 0, 0);
  ccol->setSpacing(6);
  ccol->addWidget(paymentStepTitle(tr("Card Information")));
  number_->setPlaceholderText(QStringLiteral("1234 5678 9012 3456"));
  number_->addAction(fieldIcon("credit_card"), QLineEdit::LeadingPosition);
  number_->setInputMethodHints(Qt::ImhDigitsOnly);
  // 19 fits the grouped form in the placeholder: 16 digits and 3 spaces.
  installCardFieldChain(number_, {std::make_shared<CardNumberFormatter>(), 19});
  ccol->addWidget(paymentStepField(tr("Card Number"), number_, numberMsg_));
  auto* erow = new QHBoxLayout;
  erow->setSpacing(12);
  expiry_->setPlaceholderText(QStringLiteral("MM/YY"));
  expiry_->setInputMethodHints(Qt::ImhDigitsOnly);
  // 5 characters for MM/YY, slash included.
  installCardFieldChain(expiry_, {std::make_shared<ExpirationFormatter>(), 5});
  cvv_->setPlaceholderText(QStringLiteral("123"));
  cvv_->setInputMethodHints(Qt::ImhDigitsOnly);
  cvv_->setEchoMode(QLineEdit::Password);
  installCardFieldChain(cvv_, {nullptr, 4});
  erow->addWidget(paymentStepField(tr("Expiry"), expiry_, expiryMsg_), 1);
  erow->addWidget(paymentStepField(tr("CVV"), cvv_, cvvMsg_), 1);
  ccol->addLayout(erow);
  col->addWidget(cardBox_);
  // The pay button follows every keystroke of the card fields.
  for (QLineEdit* e : {number_, expiry_, cvv_}) connect(e, &QLineEdit::textChanged, this, [this] { redraw(); });

  col->addSpacing(8);
  ui::setRole(pay_, "filled");
  pay_->setMinimumHeight(48);
  pay_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(pay_, &QPushButton::clicked, this, [this] { press(); });
  col->addWidget(pay_);

  GuestCardPayments::Deps pd;
  pd.backend = deps_.backend;
  pd.snacks = deps_.snacks;
  pd.page = this;
  pd.checkout = deps_.checkout;
  // A sink set for the checkout itself is kept; otherwise it shares the step's.
  if (!pd.checkout.snacks) pd.checkout.snacks = deps_.snacks;
  if (OnlineOrderSession* session = deps_.session)
    pd.orderKeys = [session](const QString& orderId) { return guestOrderKeys(*session, orderId); };
  // The callbacks below hold this guarded pointer instead of this, because a running flow can keep
  // payments_ alive after the step has been destroyed.
  QPointer<OnlineOrderPaymentStep> self = this;
  // The redraw is deferred, not direct: redraw itself asks quotes_ for a quote, and an answer
  // given at once would otherwise enter it a second time.
  quotes_ = std::make_unique<GuestQuotes>(deps_.backend, [self] {
    if (self) self->scheduleRedraw();
  });
  pd.confirmNewTotal = deps_.confirmNewTotal;
  // The new total is stored with the quotes first; the redraw then reads it back through
  // toldAmountDue and shows it in the summary and on the button.
  pd.newTotal = [self](double amountDue) {
    if (!self) return;
    self->quotes_->takeAmountDue(amountDue);
    self->scheduleRedraw();
  };
  pd.cardFields = [self](double) -> QCoro::Task<std::optional<GuestCardFields>> {
    // The full check runs here, when the card data is asked for, and shows its messages. Returning
    // nothing stops the charge.
    if (!self || !self->validateForm()) co_return std::nullopt;
    QString number = self->number_->text();
    // Takes out what the formatters put in: "4111 1111 1111 1111" becomes 16 plain digits, and
    // "12/29" below becomes "1229".
    number.remove(' ');
    QString expiration = self->expiry_->text();
    expiration.remove('/');
    GuestCardFields card{{"card_number", number},
                         {"expiration", expiration},
                         {"cvv", self->cvv_->text().trimmed()},
                         {"card_holder_name", self->name_->text().trimmed()}};
    co_return card;
  };
  GuestCardPaymentOptions options;
  options.logReturnUrl = false;
  options.logCheckoutResponse = false;
  options.alwaysPending = true;
  payments_ = std::make_shared<GuestCardPayments>(in_.storeId, std::move(options), std::move(pd));

  // Both signals go through scheduleRedraw, so a burst of changes costs one rebuild of the
  // summary.
  if (deps_.session) connect(deps_.session, &BaseOrderSession::ordersChanged, this, [this] { scheduleRedraw(); });
  if (deps_.store) connect(deps_.store, &PublicStoreContext::changed, this, [this] { scheduleRedraw(); });
  redraw();
  // Last on purpose: the coroutine runs at once up to its first wait, and for the demo it redraws
  // without waiting at all, which needs every widget and helper in place.
  runDetached(fetchGatewayInfo());
}

OnlineOrderPaymentStep::~OnlineOrderPaymentStep() = default;

QCoro::Task<> OnlineOrderPaymentStep::fetchGatewayInfo() {
  // The step can be closed while the request is out. After the await nothing of this object may be
  // touched until self has been checked.
  QPointer<OnlineOrderPaymentStep> self = this;
  GuestPaymentBackend* backend = deps_.backend;
  if (guestDemoCopy(in_.storeId)) {
    // The demo takes no card and asks nothing.
    gatewayLoaded_ = true;
    if (in_.cashPay) payMethod_ = PayMethod::cash;
    redraw();
    co_return;
  }
  Json reply;
  QString failure;
  try {
    if (!backend) throw std::runtime_error("no backend");
    const QString function("get_payment_gateway_info");
    Json args{{"p_store_id", in_.storeId.toStdString()}};
    reply = co_await backend->rpc(function, std::move(args));
    if (!reply.is_object()) throw std::runtime_error("the reply is not a map");
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!self) co_return;
  if (!failure.isEmpty()) {
    // The start values stay: the guest sees the notice rather than a spinner for ever.
    logw("OnlineOrderPayment", QString("Could not fetch gateway info: %1").arg(failure));
    gatewayLoaded_ = true;
    redraw();
    co_return;
  }
  const QString word = jsonText(jsonField(reply, "payment_gateway"));
  // A reply without a gateway name is taken as Magensa.
  gateway_ = word.isEmpty() ? QStringLiteral("magensa") : word;
  // Only a JSON true counts; a missing field or the text "true" leaves card payment off.
  ccConfigured_ = jsonField(reply, "cc_gateway_configured") == Json(true);
  gatewayLoaded_ = true;
  // Moves the guest to paying in store when cards cannot be taken. If the store offers no such
  // choice, card stays selected and redraw shows the notice.
  if (!ccConfigured_ && in_.cashPay) payMethod_ = PayMethod::cash;
  redraw();
}

void OnlineOrderPaymentStep::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The summary's labels are built anew by the redraw and so pick up the new palette.
  if (event->type() == QEvent::PaletteChange) scheduleRedraw();
}

void OnlineOrderPaymentStep::scheduleRedraw() {
  // Folds several requests in one turn of the event loop into a single redraw. The flag is cleared
  // before redraw runs, so a change made during it is scheduled again and not lost. The timer is
  // tied to this object and does not fire after its destruction.
  if (redrawPending_) return;
  redrawPending_ = true;
  QTimer::singleShot(0, this, [this] {
    redrawPending_ = false;
    redraw();
  });
}

bool OnlineOrderPaymentStep::nameValid() const { return !name_->text().trimmed().isEmpty(); }

bool OnlineOrderPaymentStep::cardFieldsReady() const {
  // Other methods and gateways ask for no card data here, so they are ready at once.
  if (payMethod_ != PayMethod::card || gateway_ != "magensa") return true;
  QString number = number_->text();
  number.remove(' ');
  QString expiry = expiry_->text();
  expiry.remove('/');
  // A light length check that only decides whether the button can be pressed: at least 13 digits,
  // four expiry digits and a three-character CVV. "12/2" has three digits left without its slash
  // and keeps the button off. validateForm does the real checks.
  return number.size() >= 13 && expiry.size() == 4 && cvv_->text().trimmed().size() >= 3;
}

double OnlineOrderPaymentStep::cardAmount() const {
  if (!deps_.session || in_.orderId.isEmpty()) return 0;
  // The quote goes first, and redraw has already put any told total into it. Next comes a told
  // total without a quote, and last the amount computed from the local order. The Total row uses
  // the same order of choice, so it agrees with the button.
  if (quote_) return quote_->amountDue;
  if (toldDue_) return *toldDue_;
  const std::optional<Json> order = deps_.session->snapshot(in_.orderId.toStdString(), -1);
  return order ? guest_order::cardAmount(*order) : 0;
}

QString OnlineOrderPaymentStep::fieldMessage(const QLineEdit* field) const {
  const QLabel* label = field == name_     ? nameMsg_
                        : field == number_ ? numberMsg_
                        : field == expiry_ ? expiryMsg_
                        : field == cvv_    ? cvvMsg_
                                           : nullptr;
  // isHidden asks about the label itself; isVisible would also be false while a parent is hidden,
  // and the message would seem to be missing.
  return label && !label->isHidden() ? label->text() : QString();
}

bool OnlineOrderPaymentStep::validateForm() {
  const bool magensaCard = payMethod_ == PayMethod::card && gateway_ == "magensa";
  const auto nameMessage = magensaCard ? requiredCheck(name_->text()) : std::nullopt;
  // All checks run before the result is formed, so the guest sees every wrong field at once and
  // not one per press. The name is required for a Magensa card only.
  const auto numberMessage = cardNumberCheck(number_->text());
  const auto expiryMessage = expiryCheck(expiry_->text());
  const auto cvvMessage = cvvCheck(cvv_->text());
  paymentStepShow(nameMsg_, nameMessage);
  paymentStepShow(numberMsg_, numberMessage);
  paymentStepShow(expiryMsg_, expiryMessage);
  paymentStepShow(cvvMsg_, cvvMessage);
  return !nameMessage && !numberMessage && !expiryMessage && !cvvMessage;
}

void OnlineOrderPaymentStep::rebuildSummary(const Json& order) {
  // The old frame is deleted later by the event loop, not here. Labels and rows are built anew
  // each time, so no pointer to them may be kept between redraws.
  if (summary_) summary_->deleteLater();
  summary_ = new QFrame;
  ui::setRole(summary_, "section");
  auto* col = new QVBoxLayout(summary_);
  col->setContentsMargins(12, 10, 12, 10);
  col->setSpacing(0);
  rows_.clear();

  const Json& o = jsonField(jsonField(order, "data"), "order");
  const Json& kindValue = jsonField(order, "kind");
  // An order without a kind is treated as pickup.
  const QString kind = kindValue.is_null() ? QStringLiteral("pickup") : jsonText(kindValue);
  const bool delivery = kind == "delivery";
  const Json& serviceKind = jsonField(order, "service_kind");
  // The snapshot rules read the service time and the delivery address the same way.
  const online_receipt::OrderReceiptData parts =
      online_receipt::captureReceipt(order, Json::object(), in_.storeId, QString());
  QString when;
  if (serviceKind.is_null() || jsonText(serviceKind) == "ASAP") {
    when = tr("ASAP");
  } else if (parts.serviceTime) {
    when = QLocale(QLocale::English).toString(*parts.serviceTime, QStringLiteral("MMM d, h:mm AP"));
  } else {
    when = tr("Scheduled");
  }
  const QString kindText = delivery ? tr("Delivery") : tr("Pickup");
  serviceLine_ = kindText + QStringLiteral(" · ") + when;
  // The label is rich text, so the parts are escaped before they are put between the tags.
  auto* head = new QLabel(iconGlyph(delivery ? "delivery_dining" : "store") + "  <b>" + kindText.toHtmlEscaped() +
                          "</b> · <b>" + when.toHtmlEscaped() + "</b>");
  head->setTextFormat(Qt::RichText);
  ui::setRole(head, "text");
  col->addWidget(head);
  addressLine_.clear();
  if (delivery && parts.deliveryAddress) {
    addressLine_ = *parts.deliveryAddress;
    auto* addr = new QLabel(addressLine_);
    addr->setWordWrap(true);
    addr->setIndent(24);
    ui::setRole(addr, "caption");
    col->addWidget(addr);
  }
  col->addSpacing(8);

  const auto addRow = [&](const QString& label, const QString& value, const char* role) {
    // The same text is kept in rows_, so what is shown can be read without searching the labels.
    rows_.emplace_back(label, value);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 2, 0, 2);
    auto* l = new QLabel(label);
    auto* r = new QLabel(value);
    ui::setRole(l, role);
    ui::setRole(r, role);
    row->addWidget(l);
    row->addStretch();
    row->addWidget(r);
    col->addLayout(row);
  };
  // Reads a figure from the order's totals, either directly or one level down: amount("tax",
  // "total") takes the total inside tax.
  const auto amount = [&](const char* key, const char* sub = nullptr) {
    const Json& v = jsonField(o, key);
    return safeFloat(sub ? jsonField(v, sub) : v);
  };
  if (quote_) {
    // The backend's figures, once its quote of the order as it is now answered.
    online_receipt::OrderReceiptData figures;
    // Goes through the same function as the confirmation, so the fees shown before paying and on
    // the receipt are named, ordered and filtered alike.
    paymentStepApplyQuote(figures, *quote_);
    addRow(tr("Subtotal"), paymentStepMoney(figures.subtotal), "text");
    if (figures.discount > 0) addRow(tr("Discount"), "-" + paymentStepMoney(figures.discount), "text");
    for (const online_receipt::FeeEntry& fee : figures.fees) addRow(fee.name, paymentStepMoney(fee.amount), "text");
    addRow(tr("Tax"), paymentStepMoney(figures.tax), "text");
    if (figures.tip > 0) addRow(tr("Tip"), paymentStepMoney(figures.tip), "text");
  } else {
    addRow(tr("Subtotal"), paymentStepMoney(amount("sub_total")), "text");
    if (amount("disc", "total") > 0) addRow(tr("Discount"), "-" + paymentStepMoney(amount("disc", "total")), "text");
    for (const online_receipt::FeeEntry& fee : online_receipt::feeEntries(o))
      addRow(fee.name, paymentStepMoney(fee.amount), "text");
    const double cd = amount("cd_dollar");
    if (cd > 0) {
      const QString label = jsonText(jsonField(o, "cd_text"));
      addRow(label.isEmpty() ? tr("Cash Discount") : label, paymentStepMoney(cd), "text");
    }
    addRow(tr("Tax"), paymentStepMoney(amount("tax", "total")), "text");
    if (amount("grat", "total") > 0) addRow(tr("Tip"), paymentStepMoney(amount("grat", "total")), "text");
  }
  auto* divider = new QFrame;
  ui::setRole(divider, "divider");
  divider->setFixedHeight(1);
  col->addSpacing(4);
  col->addWidget(divider);
  col->addSpacing(4);
  addRow(tr("Total"), paymentStepMoney(quote_ ? quote_->amountDue : toldDue_ ? *toldDue_ : guest_order::cardAmount(order)),
         "strong");
  summaryLayout_->addWidget(summary_);
}

void OnlineOrderPaymentStep::redraw() {
  const bool hasOrder = !in_.orderId.isEmpty();
  // Without an order both parts stay hidden; with one, the spinner shows until the gateway answer
  // or its failure has arrived.
  loading_->setVisible(hasOrder && !gatewayLoaded_);
  body_->setVisible(hasOrder && gatewayLoaded_);
  if (!hasOrder || !gatewayLoaded_) return;

  const std::optional<Json> snap = deps_.session ? deps_.session->snapshot(in_.orderId.toStdString(), -1) : std::nullopt;
  const Json order = snap ? *snap : Json::object();
  const bool magensa = gateway_ == "magensa";
  const bool cardMode = payMethod_ == PayMethod::card && ccConfigured_;
  // The status in the parameters depends on the chosen method, so switching between card and store
  // payment asks for a different quote. With no order held there is nothing to ask.
  const Json params = snap && deps_.session
                          ? guestQuoteParams(*deps_.session, order, cardMode ? "pending_payment" : "submitted")
                          : Json();
  const GuestQuote* quote = params.is_object() ? quotes_->quoteFor(params) : nullptr;
  // Copied, because the pointer belongs to quotes_ and the step needs the figures after this call.
  // It is empty until a quote for exactly these parameters is there, and the summary then falls
  // back to local figures.
  quote_ = quote ? std::optional<GuestQuote>(*quote) : std::nullopt;
  // A charge the backend refused for a moved total: that total until the order changes.
  toldDue_ = params.is_object() ? quotes_->toldAmountDue(params) : std::nullopt;
  // Must come before rebuildSummary and cardAmount, which both read amountDue from the quote.
  if (quote_ && toldDue_) quote_->amountDue = *toldDue_;
  rebuildSummary(order);

  methodBox_->setVisible(in_.creditPay && ccConfigured_ && in_.cashPay);
  cardMethod_->setChecked(payMethod_ == PayMethod::card);
  cashMethod_->setChecked(payMethod_ == PayMethod::cash);
  ui::setRole(cardMethod_, payMethod_ == PayMethod::card ? "filled" : "tonal");
  ui::setRole(cashMethod_, payMethod_ == PayMethod::cash ? "filled" : "tonal");
  for (QPushButton* b : {cardMethod_, cashMethod_}) {
    // The style is applied again because the role changed after the button was first polished.
    b->style()->unpolish(b);
    b->style()->polish(b);
  }
  notice_->setVisible(payMethod_ == PayMethod::card && in_.creditPay && !ccConfigured_);
  cardBox_->setVisible(payMethod_ == PayMethod::card && magensa && ccConfigured_);
  // The name error belongs to Magensa card entry; after switching away it would point at a check
  // that no longer applies.
  if (!(payMethod_ == PayMethod::card && magensa)) paymentStepShow(nameMsg_, std::nullopt);

  const QString total = paymentStepMoney(cardAmount());
  payLabel_ = cardMode ? tr("Pay with Card (%1)").arg(total) : tr("Place Order (%1)").arg(total);
  const QString icon = processing_ ? QStringLiteral("hourglass_top")
                       : cardMode  ? (magensa ? QStringLiteral("lock") : QStringLiteral("credit_card"))
                                   : QStringLiteral("payments");
  pay_->setText(iconGlyph(icon) + "  " + payLabel_);
  pay_->setEnabled(!processing_ && nameValid() && cardFieldsReady());
}

void OnlineOrderPaymentStep::press() {
  // Repeats the button's own condition, so a press that arrives while it is disabled starts
  // nothing.
  if (!pay_->isEnabled()) return;
  const bool cardMode = payMethod_ == PayMethod::card && ccConfigured_;
  PaymentStepFlow f = startFlow();
  if (!f) return;
  if (!cardMode) {
    runDetached(paymentStepRun(f, paymentStepPayCash(f)));
  } else if (f->gateway == "magensa") {
    // The amount is read after startFlow, whose redraw has just refreshed the quote, so the charge
    // starts from the figure on the button.
    runDetached(paymentStepRun(f, paymentStepPayMagensa(f, cardAmount())));
  } else {
    runDetached(paymentStepRun(f, paymentStepPayCodePay(f)));
  }
}

std::shared_ptr<OnlineOrderPaymentStep::Flow> OnlineOrderPaymentStep::startFlow() {
  if (processing_ || in_.orderId.isEmpty()) return nullptr;
  // Set before the redraw, which disables the button, so one flow runs at a time. The redraw also
  // renews quote_, which is copied into the flow below.
  processing_ = true;
  redraw();
  auto f = std::make_shared<Flow>();
  f->self = this;
  f->session = deps_.session;
  f->store = deps_.store;
  f->orderId = in_.orderId.toStdString();
  f->storeId = in_.storeId;
  f->onPlaceOrder = in_.onPlaceOrder;
  f->onPaid = in_.onPaid;
  f->payments = payments_;
  f->snacks = deps_.snacks;
  f->backend = deps_.backend;
  f->returnUrl = in_.returnUrl;
  f->gateway = gateway_;
  // A copy of the figures the guest saw at the press; the confirmation uses these even if the
  // step's quote changes meanwhile.
  f->quote = quote_;
  QPointer<OnlineOrderPaymentStep> self = this;
  f->ended = [self] {
    // The flow may end after the step was destroyed; then there is no button left to enable again.
    if (!self) return;
    self->processing_ = false;
    self->redraw();
  };
  return f;
}

}  // namespace kestrio
