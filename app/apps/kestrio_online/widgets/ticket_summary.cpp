/*
 * Shows the totals, note and payment buttons of a guest's order and runs the flows that send or
 * pay for it. redraw() derives the figures from the session's snapshot, lets the backend's quote
 * replace them once it has answered, and builds rows and buttons anew. Session, store and palette
 * changes queue that redraw through scheduleRedraw(). A card payment begins in startFlow(), which
 * sets processing_ and copies what is needed into a shared Flow, so the coroutine does not read
 * the widget's inputs later. Under "magensa" an unpaid prepaid order is charged, recorded and then
 * placed; otherwise a pending payment is written, the order placed and a hosted checkout opened.
 */
#include "app/apps/kestrio_online/widgets/ticket_summary.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QCoro/QCoroTimer>
#include <algorithm>
#include <stdexcept>

#include "app/apps/kestrio_online/utils/guest_menu_rules.h"
#include "app/apps/kestrio_online/utils/guest_quote.h"
#include "app/apps/kestrio_online/widgets/card_form_dialog.h"
#include "app/domain/orders/order_temp.h"
#include "app/router/detached_task.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/snack.h"
#include "app/utils/json_text.h"
#include "app/utils/log.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

const QColor kTicketSummaryRed(0xD3, 0x2F, 0x2F);
const QColor kTicketSummaryGreen(0x2E, 0x7D, 0x32);

QString ticketSummaryMoney(double x) { return QString::fromStdString(money(x)); }

// A strict test: a missing value, the number 1 or the string "true" all count as false.
bool ticketSummaryIsTrue(const Json& v) { return v.is_boolean() && v.get<bool>(); }

QProgressBar* ticketSummarySpinner(int width) {
  auto* bar = new QProgressBar;
  // A range of 0 to 0 puts QProgressBar in its busy state, a moving bar with no percentage.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedSize(width, 6);
  return bar;
}

}  // namespace

// What a payment flow needs after its summary has gone: the charge is recorded through
// the session whether or not the summary is still shown.
struct ScanAndOrderTicketSummary::Flow {
  // Becomes null when the widget is destroyed, so it has to be tested again after a co_await.
  QPointer<ScanAndOrderTicketSummary> self;
  OnlineOrderSession* session = nullptr;
  PublicStoreContext* store = nullptr;
  std::string orderId;
  std::function<QCoro::Task<bool>()> onPlaceOrder;
  std::function<QCoro::Task<bool>()> beforeCharge;
  std::function<QCoro::Task<bool>()> beforePay;
  std::shared_ptr<GuestCardPayments> payments;
  SnackSink* snacks = nullptr;
  QString returnUrl;
  QString gateway;
  // Set by startFlow() to clear processing_; ticketSummaryRun() calls it last, after success and
  // after a caught failure.
  std::function<void()> ended;

  // isVisible() is also false while a parent is hidden, so a pane on a page the guest has left
  // counts as not shown.
  bool shown() const { return self && self->isVisible(); }
  void snack(const QString& text, const QColor& colour, int ms) const {
    if (shown() && snacks) snacks->showSnackBar(SnackBar{text, colour, ms});
  }
  std::optional<Json> order() const { return session->snapshot(orderId, -1); }
  // Turns a missing callback or a false answer into an exception, so a caller cannot go on to the
  // checkout with an unplaced order; ticketSummaryRun() shows the text.
  QCoro::Task<> place() const {
    if (!onPlaceOrder) throw std::runtime_error("the order cannot be placed here");
    const bool placed = co_await onPlaceOrder();
    if (!placed) throw std::runtime_error("the order could not be sent to the store");
  }
  // Ends a paid flow. With the pane hidden or gone nothing happens here, and the session keeps its
  // current order.
  void confirmed() const {
    if (!shown()) return;
    // The snapshot is taken before clearCurrentOrder(), because the note and lines of the signal
    // are built from it afterwards.
    const std::optional<Json> paid = order();
    session->clearCurrentOrder();
    snack(tr("Payment confirmed! Thank you."), kTicketSummaryGreen, 4000);
    if (paid && self) emit self->paymentConfirmed(ScanAndOrderTicketSummary::paidNote(*paid),
                                          ScanAndOrderTicketSummary::paidLines(*paid));
  }
  static QString tr(const char* text) { return ScanAndOrderTicketSummary::tr(text); }
};

namespace {

using TicketSummaryFlow = std::shared_ptr<ScanAndOrderTicketSummary::Flow>;
using Flow = ScanAndOrderTicketSummary::Flow;

// The Magensa charge and its record: false when nothing was approved. An approved charge
// is written into the order at once, shown or not.
QCoro::Task<bool> ticketSummaryChargeAndRecord(TicketSummaryFlow f, double amountDue) {
  const QString orderId = QString::fromStdString(f->orderId);
  // An empty reply means no approval. The false that follows ends the calling flow without an
  // error snack.
  const std::optional<Json> reply = co_await f->payments->handleMagensaPayment(amountDue, orderId, f->order());
  if (!reply) co_return false;
  // The amount the card was charged: the guest may have confirmed a new total.
  const double charged = safeFloat(reply->value("amount", Json()), amountDue);
  // Built once, ahead of the loop, so all tries carry the same payment id for the duplicate check.
  const Json record = GuestCardPayments::buildApprovedPayment(*reply, charged, f->orderId);
  // The approval is the guest's money: its record is written, tried again on a failure,
  // and until it is, the payments keep the approval so no press charges the card again.
  std::string failure;
  // Up to three tries, one straight after the other, leaving at the first that succeeds. The text
  // is cleared at the start of a try, so an earlier failure does not outlive a later success.
  for (int attempt = 0; attempt < 3; ++attempt) {
    failure.clear();
    try {
      co_await f->session->editOrder(
          f->orderId,
          [&](Json& order) {
            Json& data = order["data"];
            if (!data["pay"].is_array()) data["pay"] = Json::array();
            // A hosted checkout the placement opened is not this card's: left, it stays
            // on the paid order as a pending credit of nothing.
            Json kept = Json::array();
            // The gateway must match exactly, the status in any letter case. With a codepay
            // "pending" entry and an approved one from another gateway, the second alone is kept.
            for (const Json& p : data["pay"])
              if (!(jsonText(jsonField(p, "gateway")) == "codepay" && jsonText(jsonField(p, "status")).toUpper() == "PENDING"))
                kept.push_back(p);
            data["pay"] = std::move(kept);
            // A try that fails after the order was already changed can leave the record in place.
            // Comparing ids keeps the next try from listing the same charge twice.
            const bool held = std::any_of(data["pay"].begin(), data["pay"].end(),
                                          [&](const Json& p) { return jsonField(p, "id") == record["id"]; });
            if (!held) data["pay"].push_back(record);
          },
          -1);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    if (failure.empty()) break;
    logw("GuestPay", QStringLiteral("Could not record the approved payment: %1").arg(QString::fromStdString(failure)));
  }
  // The throw leaves before markRecorded(), which must follow a successful write: marking sooner
  // would let go of the approval while no order holds it.
  if (!failure.empty())
    throw std::runtime_error("the payment was approved but could not be saved; press Pay again to save it");
  // The order's number is the backend's, given when the order is placed.
  f->payments->markRecorded(orderId);
  co_return true;
}

// Makes the entry that stands for a hosted checkout not yet paid. The pair gateway "codepay" and
// status "PENDING" is what pendingPaymentId() searches for and what ticketSummaryChargeAndRecord()
// strips, so the three places must change together.
Json ticketSummaryPendingRecord(const std::string& orderId, double amountDue) {
  Json p = payTemplate(orderId, guestPayContext());
  const std::string amount = moneyText(amountDue);
  p["kind"] = "codepay_hosted";
  p["method"] = "CREDIT";
  p["mode"] = "CREDIT";
  p["amount"] = amount;
  p["total"] = amount;
  p["gateway"] = "codepay";
  p["status"] = "PENDING";
  return p;
}

// The store closed the check before it took a charge in: the charge stays with the
// order in the guest's history, the station is told so staff refund it, and the guest
// hears that the payment is refunded at the counter.
QCoro::Task<> ticketSummaryChargeUnplaced(TicketSummaryFlow f, QPointer<OnlineOrderSession> session) {
  // Stays empty when the order or an approved entry is not found; the report is sent all the same.
  // With several approved entries the last one is used, as the loop does not stop at a match.
  QString paymentId;
  if (const std::optional<Json> held = f->order()) {
    const Json& pay = jsonField(jsonField(*held, "data"), "pay");
    if (pay.is_array())
      for (const Json& p : pay)
        if (jsonText(jsonField(p, "status")).toUpper() == "APPROVED") paymentId = jsonText(jsonField(p, "id"));
  }
  std::string failure;
  // A failed report is logged and goes no further, so the guest still gets the message below.
  try {
    const QString function("report_guest_charge_unplaced");
    Json args{{"p_payment_id", paymentId.toStdString()}, {"p_order_uuid", f->orderId}};
    // A refusal throws and is logged below; the answer itself says nothing more.
    (void)co_await f->payments->backend()->rpc(function, std::move(args));
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!failure.empty())
    logw("GuestPay", QStringLiteral("Could not tell the store of the unplaced charge: %1").arg(QString::fromStdString(failure)));
  // The guest may have begun another order during the call. The id is compared so that one is not
  // cleared in its place, and the session is tested because it may be gone.
  if (session && session->currentOrderId() == f->orderId) session->clearCurrentOrder();
  f->snack(Flow::tr("The order was closed before your payment reached it: the payment will be refunded at the counter."),
           kTicketSummaryRed, 6000);
}

// A table's order the station closed takes no payment: asked before the card is charged.
QCoro::Task<bool> ticketSummaryOrderStillOpen(TicketSummaryFlow f) {
  // With nothing submitted yet there is no check the station could have closed, so the question is
  // skipped.
  if (!f->session->hasSubmittedItems()) co_return true;
  const bool open = co_await f->session->currentOrderTakesPayment();
  if (!open) {
    // The order is cleared while the pane is shown; otherwise it stays in the session. False is
    // returned in both cases, so neither caller reaches the card.
    if (f->shown()) f->session->clearCurrentOrder();
    f->snack(Flow::tr("This order has been closed. Starting a new order."), kTicketSummaryRed, 3000);
  }
  co_return open;
}

// The pay-before-order flow. A plain co_return means the guest stopped or was already told why; an
// exception means a failure that ticketSummaryRun() has yet to show.
QCoro::Task<> ticketSummaryPrepay(TicketSummaryFlow f, double amountDue) {
  const bool stillOpen = co_await ticketSummaryOrderStillOpen(f);
  if (!stillOpen) co_return;
  if (f->gateway == "magensa") {
    // derive() is given false for its three flags because isPaid alone is read here, and that
    // depends on the pay entries, not on the flags.
    const std::optional<Json> held = f->order();
    // An order already holding its approved charge (its placement failed) is only sent
    // again: the card is not charged twice.
    const bool paid = ScanAndOrderTicketSummary::derive(held ? &*held : nullptr, false, false, false).isPaid;
    // Starts as true for an order already paid, which carries the flow past both the beforeCharge
    // step and the charge and straight to placing.
    bool charged = paid;
    if (!paid && f->beforeCharge) {
      // What placing asks of the guest comes before the card: a guest who stops there has
      // paid nothing.
      const bool ready = co_await f->beforeCharge();
      if (!ready) co_return;
    }
    if (!paid) charged = co_await ticketSummaryChargeAndRecord(f, amountDue);
    if (!charged) co_return;
    if (!f->onPlaceOrder) throw std::runtime_error("the order cannot be placed here");
    // Taken before the await, since the session may be destroyed while the order is being placed
    // and its error text is read afterwards.
    QPointer<OnlineOrderSession> session(f->session);
    const bool placed = co_await f->onPlaceOrder();
    // Two results mean the charge has no order to go to: the store answered that the order is
    // closed, or the session has moved on to another order. Both are reported for a refund.
    // Another failure throws below, and the approved entry stays in the order, so the next press
    // places it again without a charge.
    if (!placed && session &&
        (session->lastSubmitError().find("the order is closed") != std::string::npos ||
         session->currentOrderId() != f->orderId)) {
      co_await ticketSummaryChargeUnplaced(f, session);
      co_return;
    }
    if (!placed) throw std::runtime_error("the order could not be sent to the store");
    f->confirmed();
    co_return;
  }
  // The hosted path. The pending entry is written before the order is placed, so the order is sent
  // with the payment id that the checkout then asks for.
  const Json pending = ticketSummaryPendingRecord(f->orderId, amountDue);
  const QString paymentId = jsonText(pending["id"]);
  co_await f->session->editOrder(
      f->orderId,
      [&](Json& order) {
        Json& data = order["data"];
        if (!data["pay"].is_array()) data["pay"] = Json::array();
        data["pay"].push_back(pending);
      },
      -1);
  co_await f->place();
  // If the guest has left, no checkout is opened over another page. The order is placed and keeps
  // its pending entry, which ticketSummaryPayWithCard() can find later.
  if (!f->shown()) co_return;
  const QString storeName = jsonText(f->store->getSetting("store_name", ""));
  const bool ok = co_await f->payments->createAndShowCheckout(QString::fromStdString(f->orderId), paymentId,
                                                              amountDue, f->returnUrl, storeName, true);
  if (ok) f->confirmed();
}

// The card was charged but the store does not have the payment yet: the order with its
// approved record is sent again, while the guest's session lives, until the store takes
// it or says the order is closed.
QCoro::Task<> ticketSummaryResendPaidOrder(TicketSummaryFlow f, QPointer<OnlineOrderSession> session) {
  // Doubles after a failed send up to a ceiling of 30: the waits are 1, 2, 4, 8, 16, then 30
  // seconds from there on.
  int waitSecs = 1;
  while (true) {
    co_await QCoro::sleepFor(std::chrono::seconds(waitSecs));
    // The session is tested after both awaits because this loop runs detached and may outlast it.
    // The Flow's own session pointer is a plain one, so confirmed() must not be reached without
    // this test.
    if (!session) co_return;
    const bool saved = co_await session->persistOrderUpdate(f->orderId);
    if (!session) co_return;
    if (saved) {
      f->confirmed();
      co_return;
    }
    if (session->lastSubmitError().find("the order is closed") != std::string::npos) {
      co_await ticketSummaryChargeUnplaced(f, session);
      co_return;
    }
    waitSecs = std::min(waitSecs * 2, 30);
  }
}

// Pays for an order that was already sent. Under "magensa" the charge is recorded locally and then
// saved to the store; otherwise the pending entry made at placement is taken to the hosted
// checkout.
QCoro::Task<> ticketSummaryPayWithCard(TicketSummaryFlow f, double amountDue) {
  const bool stillOpen = co_await ticketSummaryOrderStillOpen(f);
  if (!stillOpen) co_return;
  if (f->gateway == "magensa") {
    // Comes before the charge, so a guest who stops at this step has paid nothing.
    if (f->beforePay) {
      const bool ready = co_await f->beforePay();
      if (!ready) co_return;
    }
    const bool charged = co_await ticketSummaryChargeAndRecord(f, amountDue);
    if (!charged) co_return;
    QPointer<OnlineOrderSession> session(f->session);
    const bool saved = co_await f->session->persistOrderUpdate(f->orderId);
    // A closed order cannot take the charge in however often it is sent, so this case goes to the
    // refund report and not to the resend loop.
    if (!saved && session && session->lastSubmitError().find("the order is closed") != std::string::npos) {
      co_await ticketSummaryChargeUnplaced(f, session);
      co_return;
    }
    if (!saved) {
      // The resend runs on by itself while the throw ends this flow, shows the message and frees
      // the buttons. The order already holds its approved entry, so derive() reports it paid and
      // no pay button is drawn for it.
      runDetached(ticketSummaryResendPaidOrder(f, session));
      throw std::runtime_error("the payment could not be sent to the store yet; it is sent again shortly");
    }
    f->confirmed();
    co_return;
  }
  const std::optional<Json> held = f->order();
  const std::optional<QString> id = ScanAndOrderTicketSummary::pendingPaymentId(held ? &*held : nullptr);
  // The checkout needs the id of an entry the order already has. A missing entry and one with an
  // empty id are treated alike.
  if (!id || id->isEmpty()) throw std::runtime_error("No pending payment record found. Please contact support.");
  const QString storeName = jsonText(f->store->getSetting("store_name", ""));
  const bool ok = co_await f->payments->createAndShowCheckout(QString::fromStdString(f->orderId), *id, amountDue,
                                                              f->returnUrl, storeName, false);
  if (ok) f->confirmed();
}

// Runs one flow to its end: a failure is the red "Error: ..." snack; busy ends either way.
QCoro::Task<> ticketSummaryRun(TicketSummaryFlow f, QCoro::Task<> flow) {
  QString failure;
  // A QCoro task starts running when it is called and holds its exception until awaited, so this
  // try also catches what the flow threw before its first suspension.
  try {
    co_await std::move(flow);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
    // An empty text would read as success below, so it is given a word.
    if (failure.isEmpty()) failure = "unknown";
  }
  if (!failure.isEmpty()) f->snack(ScanAndOrderTicketSummary::tr("Error: %1").arg(failure), kTicketSummaryRed, 4000);
  if (f->ended) f->ended();
}

}  // namespace

// bodyLayout_ and note_ are built on body_, so the class must declare body_ ahead of them. The
// payments are made before the gateway is asked for, and the redraw in between shows the spinner,
// as gateway_ is not loaded yet.
ScanAndOrderTicketSummary::ScanAndOrderTicketSummary(OnlineOrderSession& session, PublicStoreContext& store,
                                                     Inputs inputs, Deps deps, QWidget* parent)
    : QWidget(parent),
      session_(session),
      store_(store),
      inputs_(std::move(inputs)),
      deps_(std::move(deps)),
      loading_(new QWidget(this)),
      body_(new QWidget(this)),
      bodyLayout_(new QVBoxLayout(body_)),
      note_(new QPlainTextEdit(body_)) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(12, 8, 12, 12);
  v->setSpacing(0);
  auto* lv = new QHBoxLayout(loading_);
  lv->addStretch();
  lv->addWidget(ticketSummarySpinner(120));
  lv->addStretch();
  v->addWidget(loading_);
  v->addWidget(body_);
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  bodyLayout_->setSpacing(6);

  note_->setPlaceholderText(tr("Add a note to your order"));
  // Keeps the note between one and two lines high: a line spacing of 18 gives 34 to 52 pixels.
  const int line = note_->fontMetrics().lineSpacing();
  note_->setMinimumHeight(line + 16);
  note_->setMaximumHeight(2 * line + 16);
  // Passes the whole text to the session on each edit, including edits made by code. This is why
  // setInputs() blocks the signal when it empties the field.
  connect(note_, &QPlainTextEdit::textChanged, this,
          [this] { session_.setCustomerInfo(std::nullopt, note_->toPlainText().toStdString()); });

  QPointer<ScanAndOrderTicketSummary> self = this;
  // A quote may be answered after the widget has gone, so the callback holds a guarded pointer and
  // not this.
  quotes_ = std::make_unique<GuestQuotes>(deps_.backend, [self] {
    if (self) self->scheduleRedraw();
  });
  resetPayments();

  connect(&session_, &BaseOrderSession::ordersChanged, this, [this] { scheduleRedraw(); });
  connect(&store_, &PublicStoreContext::changed, this, [this] { scheduleRedraw(); });
  redraw();
  runDetached(fetchGatewayInfo());
}

ScanAndOrderTicketSummary::~ScanAndOrderTicketSummary() = default;

// The payments and the gateway they use belong to one store; a pane that learns its store
// after it was built (the cart pane does) must not charge or ask for an empty one.
QString ScanAndOrderTicketSummary::paidNote(const Json& order) {
  // Adds up approved entries that are not voided, taking "total" and falling back to "amount" when
  // it is null. Entries of 12.50 approved, 5.00 voided and 3.00 pending give 12.50.
  double paid = 0;
  const Json& pay = jsonField(jsonField(order, "data"), "pay");
  if (pay.is_array())
    for (const Json& p : pay)
      if (jsonText(jsonField(p, "status")).toUpper() == "APPROVED" && jsonField(p, "voided") != Json(true))
        paid += safeFloat(jsonField(p, "total").is_null() ? jsonField(p, "amount") : jsonField(p, "total"), 0.0);
  const QString number = jsonText(jsonField(order, "daily_seq"));
  // An empty number, "0" and "-1" are taken as no number yet, and the text then leaves it out.
  const bool numbered = !number.isEmpty() && number != u"0" && number != u"-1";
  return numbered ? tr("Order #%1 paid: %2").arg(number, ticketSummaryMoney(paid))
                  : tr("Order paid: %1").arg(ticketSummaryMoney(paid));
}

QStringList ScanAndOrderTicketSummary::paidLines(const Json& order) {
  QStringList lines;
  for (const Json& line : guest_menu::visibleLines(&order)) {
    // Lines without a name are left out. The name is put in last, so a percent sign and digit
    // inside it are not taken for a placeholder.
    const QString name = jsonText(jsonField(line, "name"));
    if (!name.isEmpty()) lines << QStringLiteral("%1 × %2").arg(guest_menu::lineQuantity(line)).arg(name);
  }
  return lines;
}

// Replaces the payments with new ones for inputs_.storeId and forgets the gateway. The pane shows
// its spinner from then on, so fetchGatewayInfo() has to follow. A flow already running keeps the
// old object through its own shared pointer.
void ScanAndOrderTicketSummary::resetPayments() {
  GuestCardPayments::Deps pd;
  pd.backend = deps_.backend;
  pd.snacks = deps_.snacks;
  pd.page = this;
  pd.checkout = deps_.checkout;
  if (!pd.checkout.snacks) pd.checkout.snacks = deps_.snacks;
  OnlineOrderSession* session = &session_;
  // Captures the session and not the widget, so keys can still be looked up for a flow whose pane
  // has gone.
  pd.orderKeys = [session](const QString& orderId) { return guestOrderKeys(*session, orderId); };
  pd.confirmNewTotal = deps_.confirmNewTotal;
  QPointer<ScanAndOrderTicketSummary> shown = this;
  // Gives the new total to the quotes, from which redraw() reads it back through toldAmountDue(),
  // so the next button shows and charges that sum.
  pd.newTotal = [shown](double amountDue) {
    if (!shown) return;
    shown->quotes_->takeAmountDue(amountDue);
    shown->scheduleRedraw();
  };
  if (deps_.cardFields) {
    pd.cardFields = deps_.cardFields;
  } else {
    QPointer<QWidget> page = this;
    // The built-in card form, used when the caller supplied no source of card fields. With the
    // page gone it answers as if no card had been entered.
    pd.cardFields = [page](double amount) -> QCoro::Task<std::optional<GuestCardFields>> {
      if (!page) co_return std::nullopt;
      std::optional<CardFormResult> card = co_await MagensaCardFormDialog::show(page, amount);
      co_return card;
    };
  }
  payments_ = std::make_shared<GuestCardPayments>(QString::fromStdString(inputs_.storeId), GuestCardPaymentOptions{},
                                                  std::move(pd));
  gateway_ = GuestGatewayInfo{};
}

void ScanAndOrderTicketSummary::setInputs(Inputs inputs) {
  // Both comparisons must come before inputs_ is overwritten by the move.
  const bool newOrder = inputs.orderId != inputs_.orderId;
  const bool newStore = inputs.storeId != inputs_.storeId;
  inputs_ = std::move(inputs);
  if (newStore) {
    resetPayments();
    runDetached(fetchGatewayInfo());
  }
  if (newOrder) {
    // Without the blocker, clear() would emit textChanged and write an empty note into the session
    // for the order just switched to.
    const QSignalBlocker quiet(note_);
    note_->clear();
  }
  redraw();
}

QCoro::Task<> ScanAndOrderTicketSummary::fetchGatewayInfo() {
  // No store yet: nothing to ask; the store's arrival asks.
  if (inputs_.storeId.empty()) co_return;
  QPointer<ScanAndOrderTicketSummary> self = this;
  // Keeps the payments alive across the await and also marks the request: resetPayments() installs
  // a different object, so unequal pointers afterwards show a late answer.
  std::shared_ptr<GuestCardPayments> payments = payments_;
  const GuestGatewayInfo info = co_await payments->fetchGatewayInfo();
  // An answer for the store the pane had before is not this store's.
  if (!self || self->payments_ != payments) co_return;
  gateway_ = info;
  // Set whatever the answer holds, so a store without a card setup still leaves the spinner and
  // shows its totals.
  gateway_.loaded = true;
  redraw();
}

void ScanAndOrderTicketSummary::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) scheduleRedraw();
}

// Joins a burst of changes into one redraw on the next turn of the event loop. The timer is tied
// to this and does not fire once the widget is destroyed.
void ScanAndOrderTicketSummary::scheduleRedraw() {
  if (redrawPending_) return;
  redrawPending_ = true;
  // A button of the action area may be what changed the order.
  QTimer::singleShot(0, this, [this] {
    // Cleared before redraw(), so a change raised during the drawing can queue another one.
    redrawPending_ = false;
    redraw();
  });
}

// Reads everything the pane shows from one order and touches no member, which is why the flows can
// call it too. A null order gives the default values.
ScanAndOrderTicketSummary::Derived ScanAndOrderTicketSummary::derive(const Json* order, bool creditPay, bool cashPay,
                                                                     bool ccConfigured) {
  Derived d;
  if (!order) return d;
  const Json& data = jsonField(*order, "data");
  const Json& o = jsonField(data, "order");
  d.subTotal = safeFloat(jsonField(o, "sub_total"));
  d.discount = safeFloat(jsonField(jsonField(o, "disc"), "total"));
  d.tax = safeFloat(jsonField(jsonField(o, "tax"), "total"));
  d.tip = safeFloat(jsonField(jsonField(o, "grat"), "total"));
  const Json& fees = jsonField(jsonField(o, "fee"), "data");
  if (fees.is_object()) {
    for (const auto& [key, fee] : fees.items()) {
      if (!fee.is_object()) continue;
      const double amount = safeFloat(jsonField(fee, "amount"));
      // Fees of zero or less get no row.
      if (amount <= 0) continue;
      const QString name = jsonText(jsonField(fee, "name"));
      d.fees.emplace_back(name.isEmpty() ? tr("Fee") : name, amount);
    }
  }
  d.cdDollar = safeFloat(jsonField(o, "cd_dollar"));
  d.cdLabel = jsonText(jsonField(o, "cd_text"));
  if (d.cdLabel.isEmpty()) d.cdLabel = tr("Cash Discount");
  // With a cash discount the card price is due. Otherwise it is the balance, and grand_total
  // stands in only for a null balance: a balance of 0 beside a grand total of 20 gives 0 due.
  if (d.cdDollar > 0) {
    d.amountDue = safeFloat(jsonField(o, "pay_by_credit"));
  } else {
    const Json& balance = jsonField(o, "balance");
    d.amountDue = safeFloat(balance.is_null() ? jsonField(o, "grand_total") : balance);
  }
  const Json& details = jsonField(data, "details");
  if (details.is_array()) {
    for (const Json& line : details) {
      if (!line.is_object()) continue;
      d.hasLines = true;
      // A line without a true "submitted" counts as new. Two submitted lines and one lacking the
      // field set both flags and give newItemCount 1.
      if (ticketSummaryIsTrue(jsonField(line, "submitted"))) {
        d.hasSentItems = true;
      } else {
        d.hasNewItems = true;
        ++d.newItemCount;
      }
    }
  }
  const Json& pay = jsonField(data, "pay");
  if (pay.is_array()) {
    for (const Json& p : pay)
      if (jsonText(jsonField(p, "status")).toUpper() == "APPROVED") d.isPaid = true;
  }
  d.cardReady = creditPay && ccConfigured;
  // Payment buttons wait until all lines are sent and nothing is approved. Before that the main
  // button sends or checks out.
  d.payOptionsShown = d.hasLines && !d.hasNewItems && (d.cardReady || cashPay) && !d.isPaid;
  return d;
}

// Returns the id of the first pending codepay entry. No value means there is no such entry; an
// empty string means the entry has no id.
std::optional<QString> ScanAndOrderTicketSummary::pendingPaymentId(const Json* order) {
  if (!order) return std::nullopt;
  const Json& pay = jsonField(jsonField(*order, "data"), "pay");
  if (!pay.is_array()) return std::nullopt;
  for (const Json& p : pay) {
    const Json& gateway = jsonField(p, "gateway");
    if (gateway.is_string() && gateway.get<std::string>() == "codepay" &&
        jsonText(jsonField(p, "status")).toUpper() == "PENDING")
      return jsonText(jsonField(p, "id"));
  }
  return std::nullopt;
}

void ScanAndOrderTicketSummary::redraw() {
  const bool hasOrder = inputs_.orderId && !inputs_.orderId->empty();
  // Without an order the pane hides itself inside its parent; as a window of its own it stays.
  setVisible(hasOrder || !parentWidget());
  loading_->setVisible(hasOrder && !gateway_.loaded);
  body_->setVisible(hasOrder && gateway_.loaded);
  // Deleted later and not at once, because a redraw can start from the click of a button inside
  // actions_ whose handler is still running.
  if (rowsBox_) rowsBox_->deleteLater();
  if (actions_) actions_->deleteLater();
  rowsBox_ = actions_ = nullptr;
  // These point into the boxes just given up, so they are cleared with them and stay null unless
  // drawn again below.
  main_ = pay_ = counter_ = nullptr;
  notice_ = nullptr;
  rows_.clear();
  if (!hasOrder || !gateway_.loaded) return;

  const std::optional<Json> order = session_.snapshot(*inputs_.orderId, -1);
  // The amount due is settled in steps, later ones winning: this estimate, the backend's amount
  // for a sent order, the quote, then a total told after a refused charge.
  Derived d = derive(order ? &*order : nullptr, inputs_.creditPay, inputs_.cashPay, gateway_.ccConfigured);
  // Once sent, the order is what the backend priced (the station may have added to it or
  // taken a payment): its amount due is the one shown and charged.
  if (!d.hasNewItems && d.cdDollar <= 0) {
    // A text that does not parse as a number leaves the estimate as it is.
    if (const std::optional<std::string> due = session_.backendAmountDue(*inputs_.orderId))
      if (const std::optional<double> value = parseDouble(*due)) d.amountDue = *value;
  }
  // The backend's quote of the order as it is now replaces the estimate once it answers.
  const GuestQuote* quote = nullptr;
  std::optional<double> told;
  if (order && d.hasLines) {
    // Where the card pays before the order is placed (a table under pay-before-order, a web
    // order without cash), the backend refuses a "submitted" order it is not yet paid for:
    // such a cart is quoted as the hosted checkout's pending order it becomes.
    const bool table = jsonField(*order, "table_id").is_string() && !jsonText(jsonField(*order, "table_id")).isEmpty();
    // With a ready card, a table order under payBeforeOrder is quoted as "pending_payment", while
    // a web order that also allows cash is quoted as "submitted".
    const bool cardFirst = d.cardReady && (table ? inputs_.payBeforeOrder : !inputs_.cashPay);
    const Json params = guestQuoteParams(session_, *order, cardFirst ? "pending_payment" : "submitted");
    // Null until the backend has answered for these parameters; the estimate is drawn meanwhile,
    // and the callback given to quotes_ queues the redraw that replaces it.
    quote = quotes_->quoteFor(params);
    told = quotes_->toldAmountDue(params);
  }
  quoted_ = quote != nullptr;
  if (quote) {
    d.subTotal = quote->subtotal;
    d.discount = quote->discount;
    d.tax = quote->tax;
    d.tip = quote->tip;
    d.cdDollar = 0;  // the quote's discount holds the cash discount
    d.fees.clear();
    for (const auto& [name, amount] : quote->fees)
      if (amount > 0) d.fees.emplace_back(name.isEmpty() ? tr("Fee") : name, amount);
    d.amountDue = quote->amountDue;
  }
  // A charge the backend refused for a moved total: that total until the order changes.
  if (told) d.amountDue = *told;
  const bool busy = inputs_.isPlacing || processing_;

  rowsBox_ = new QWidget;
  auto* rv = new QVBoxLayout(rowsBox_);
  rv->setContentsMargins(0, 0, 0, 0);
  rv->setSpacing(4);
  const auto addRow = [&](const QString& label, const QString& value, const char* role) {
    // Keeps the texts of the drawn rows beside the labels; redraw() empties the list at its start.
    rows_.emplace_back(label, value);
    auto* row = new QHBoxLayout;
    auto* l = new QLabel(label);
    auto* r = new QLabel(value);
    ui::setRole(l, role);
    ui::setRole(r, role);
    row->addWidget(l);
    row->addStretch();
    row->addWidget(r);
    rv->addLayout(row);
  };
  addRow(tr("Subtotal"), ticketSummaryMoney(d.subTotal), "text");
  if (d.discount > 0) addRow(tr("Discount"), "-" + ticketSummaryMoney(d.discount), "text");
  for (const auto& [label, amount] : d.fees) addRow(label, ticketSummaryMoney(amount), "text");
  if (d.cdDollar > 0) addRow(d.cdLabel, ticketSummaryMoney(d.cdDollar), "text");
  if (quote && quote->serviceCharge > 0) addRow(tr("Service Charge"), ticketSummaryMoney(quote->serviceCharge), "text");
  addRow(tr("Tax"), ticketSummaryMoney(d.tax), "text");
  if (d.tip > 0) addRow(tr("Tip"), ticketSummaryMoney(d.tip), "text");
  auto* divider = new QFrame;
  ui::setRole(divider, "divider");
  divider->setFixedHeight(1);
  rv->addWidget(divider);
  addRow(tr("Total"), ticketSummaryMoney(d.amountDue), "strong");
  bodyLayout_->insertWidget(0, rowsBox_);

  note_->setVisible(ticketSummaryIsTrue(store_.getSetting("allow_customer_note", false)));
  // The note field lives on across redraws, so typed text and cursor survive. It joins the layout
  // once; new rows go in at the top and new actions at the end, which keeps it between them.
  if (bodyLayout_->indexOf(note_) < 0) bodyLayout_->addWidget(note_);

  actions_ = new QWidget;
  auto* av = new QVBoxLayout(actions_);
  av->setContentsMargins(0, 6, 0, 0);
  av->setSpacing(8);
  // Copied into the click handlers, so a press charges the sum written on that very button even if
  // the order has changed since.
  const double amountDue = d.amountDue;
  QPointer<ScanAndOrderTicketSummary> self = this;
  if (d.payOptionsShown) {
    // Reached only when cash is allowed, since a card that is not configured makes cardReady
    // false.
    if (inputs_.creditPay && !gateway_.ccConfigured) {
      notice_ = new QLabel(iconGlyph("info") + "  " + tr("Credit card payment is not configured. Please contact the store."));
      notice_->setWordWrap(true);
      ui::setRole(notice_, "banner");
      notice_->setContentsMargins(8, 6, 8, 6);
      av->addWidget(notice_);
    }
    if (d.cardReady) {
      pay_ = new QPushButton(busy ? tr("Processing...") : iconGlyph("credit_card") + "  " +
                                                              tr("Pay %1").arg(ticketSummaryMoney(amountDue)));
      ui::setRole(pay_, "filled");
      pay_->setEnabled(!busy);
      connect(pay_, &QPushButton::clicked, this, [self, amountDue] {
        if (self) runDetached(self->handlePayWithCard(amountDue));
      });
      av->addWidget(pay_);
    }
    if (inputs_.cashPay) {
      counter_ = new QPushButton(iconGlyph("store") + "  " + tr("Pay at Counter"));
      ui::setRole(counter_, "tonal");
      counter_->setEnabled(!busy);
      // Sends nothing: these options appear once all lines are sent, so the guest is just told
      // where to pay.
      connect(counter_, &QPushButton::clicked, this, [this] {
        if (deps_.snacks) deps_.snacks->showSnackBar(SnackBar{tr("Please pay at the counter when you pick up."), {}, 2000});
      });
      av->addWidget(counter_);
    }
  } else {
    QString icon, label;
    bool enabled = true;
    // The first matching case wins, so the order matters: being busy hides the rest, and new lines
    // added to a sent order come before checkout. With 2 sent and 3 new lines the button reads
    // "Send 3 New Items".
    if (busy) {
      label = tr("Processing...");
      enabled = false;
    } else if (!d.hasLines) {
      icon = "shopping_bag";
      label = tr("Cart is empty");
      enabled = false;
    } else if (d.hasSentItems && d.hasNewItems) {
      icon = "send";
      label = d.newItemCount > 1 ? tr("Send %1 New Items").arg(d.newItemCount) : tr("Send %1 New Item").arg(d.newItemCount);
    } else if (d.hasNewItems && inputs_.payBeforeOrder && d.cardReady) {
      icon = "shopping_cart_checkout";
      label = tr("Checkout (%1)").arg(ticketSummaryMoney(amountDue));
    } else if (d.hasNewItems) {
      icon = "shopping_cart_checkout";
      label = tr("Send Order (%1)").arg(ticketSummaryMoney(amountDue));
    } else {
      // Left for an order with lines and none of them new, either paid or without a way to pay
      // here, so the button is disabled.
      icon = "check";
      label = d.isPaid ? tr("Paid") : tr("All items sent");
      enabled = false;
    }
    main_ = new QPushButton(icon.isEmpty() ? label : iconGlyph(icon) + "  " + label);
    // Holds the wording without the icon glyph that the button's text starts with.
    main_->setProperty("label", label);
    ui::setRole(main_, "filled");
    main_->setEnabled(enabled);
    main_->setMinimumHeight(44);
    connect(main_, &QPushButton::clicked, this, [self, amountDue] {
      if (self) runDetached(self->handleMainAction(amountDue));
    });
    av->addWidget(main_);
    if (busy) {
      auto* spin = ticketSummarySpinner(60);
      av->addWidget(spin, 0, Qt::AlignHCenter);
    }
  }
  bodyLayout_->addWidget(actions_);
}

// Returns null when a flow or a placement is running or there is no order, and the callers then do
// nothing. Otherwise the caller must pass the Flow to ticketSummaryRun(), whose call to ended
// frees the buttons again.
std::shared_ptr<ScanAndOrderTicketSummary::Flow> ScanAndOrderTicketSummary::startFlow() {
  if (processing_ || inputs_.isPlacing || !inputs_.orderId || inputs_.orderId->empty()) return nullptr;
  // Set before redraw(), which draws the buttons disabled, and before the first await, so a second
  // press is turned away above.
  processing_ = true;
  redraw();
  // Copies are taken because setInputs() may bring another order, store or callbacks while the
  // flow waits; the flow stays with the order it began with.
  auto f = std::make_shared<Flow>();
  f->self = this;
  f->session = &session_;
  f->store = &store_;
  f->orderId = *inputs_.orderId;
  f->onPlaceOrder = inputs_.onPlaceOrder;
  f->beforeCharge = inputs_.beforeCharge;
  f->beforePay = inputs_.beforePay;
  f->payments = payments_;
  f->snacks = deps_.snacks;
  f->returnUrl = inputs_.returnUrl;
  f->gateway = gateway_.gateway;
  QPointer<ScanAndOrderTicketSummary> self = this;
  f->ended = [self] {
    if (!self) return;
    self->processing_ = false;
    self->redraw();
  };
  return f;
}

QCoro::Task<> ScanAndOrderTicketSummary::handleMainAction(double amountDue) {
  // The same test as cardReady in derive(), joined with payBeforeOrder. It does not look for new
  // lines, as the button is disabled when there is nothing to send.
  if (inputs_.payBeforeOrder && inputs_.creditPay && gateway_.ccConfigured) {
    co_await handlePrepay(amountDue);
    co_return;
  }
  if (processing_ || inputs_.isPlacing || !inputs_.onPlaceOrder) co_return;
  // Placing is the page's; it reports its own failures.
  std::function<QCoro::Task<bool>()> place = inputs_.onPlaceOrder;
  // Called through the local copy: setInputs() may replace inputs_ during the wait, which would
  // destroy the function object while its coroutine can still be using its captures.
  co_await place();
}

QCoro::Task<> ScanAndOrderTicketSummary::handlePrepay(double amountDue) {
  TicketSummaryFlow f = startFlow();
  if (!f) co_return;
  // From here on the work goes through the Flow and not through this, so the widget may be
  // destroyed during the payment.
  co_await ticketSummaryRun(f, ticketSummaryPrepay(f, amountDue));
}

QCoro::Task<> ScanAndOrderTicketSummary::handlePayWithCard(double amountDue) {
  TicketSummaryFlow f = startFlow();
  if (!f) co_return;
  co_await ticketSummaryRun(f, ticketSummaryPayWithCard(f, amountDue));
}

}  // namespace kestrio
