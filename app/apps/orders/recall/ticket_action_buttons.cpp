/*
 * Shows a two-by-two grid of actions for one recalled order and runs the chosen one. The
 * constructor reads the order once into state_, and that state decides which buttons exist, what
 * they say and where their clicks go. Some clicks leave through _handleAction or a callback in
 * options_; the rest start detached coroutines that go through the order dispatcher or edit the
 * order in the session. Those coroutines can outlast the widget, so they work on local copies
 * after they suspend.
 */
#include "app/apps/orders/recall/ticket_action_buttons.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/apps/orders/dispatcher/order_ui_dispatcher.h"
#include "app/apps/orders/recall/recall_controls.h"
#include "app/router/detached_task.h"
#include "app/services/orders/order_ui_services.h"
#include "app/state/orders/order_session.h"
#include "app/utils/log.h"
#include "app/utils/money.h"

namespace kestrio {

TicketActionButtons::TicketActionButtons(const RecallEnv& env, std::string orderId, TicketActionOptions options,
                                         QWidget* parent)
    : QWidget(parent), env_(env), orderId_(std::move(orderId)), options_(std::move(options)) {
  setObjectName(QStringLiteral("ticketActionButtons"));
  OrderSession* orders = env_.page.orders;
  const auto snap = orders ? orders->snapshot(orderId_) : std::nullopt;
  // Without a session or a known order, the rules get a null order and false for the kitchen flag.
  // Nothing in this class computes state_ again, so a changed order needs a new widget.
  state_ = recall::ticketActionState(snap ? &*snap : nullptr,
                                     snap && orders->needsKitchenPrint(orderId_));
  const TicketViewEnv tickets = env_.page.tickets();
  // Holds tickets by reference, so it serves this constructor only; a slot that captured it would
  // be left with a dangling reference.
  const auto said = [&tickets](const char* key) { return tickets.l10n().text(QString::fromLatin1(key)); };

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(8, 8, 8, 8);
  grid->setSpacing(6);

  void_ = recallButton(state_.closed ? said("recall_action_void") : tickets.label("order_void"), QColor(0xD32F2F),
                       false, this);
  connect(void_, &QPushButton::clicked, this, [this] { runDetached(dispatch("order_void")); });
  grid->addWidget(void_, 0, 0);

  // The order of these tests matters: closed comes first, so a closed web order offers re-open,
  // not send or ready. The kitchen flag is looked at only for an open web order.
  if (state_.closed) {
    second_ = recallButton(said("recall_action_reopen"), QColor(0x1976D2), false, this);
    connect(second_, &QPushButton::clicked, this, [this] { _handleAction("reopen"); });
  } else if (!state_.web) {
    second_ = recallButton(tickets.label("recall_edit"), QColor(0x1976D2), false, this);
    connect(second_, &QPushButton::clicked, this, [this] {
      // An onEdit callback replaces the navigation altogether, so onBeforeNavigate is not run on
      // that path.
      if (options_.onEdit)
        options_.onEdit();
      else
        _handleAction("edit");
    });
  } else if (state_.kitchen) {
    second_ = recallButton(said("recall_action_send"), QColor(0xF57C00), false, this);
    connect(second_, &QPushButton::clicked, this, [this] { runDetached(_handleSendToKitchen()); });
  } else {
    second_ = recallButton(said("recall_action_ready"), QColor(0x00897B), false, this);
    connect(second_, &QPushButton::clicked, this, [this] { runDetached(_handleReady()); });
  }
  grid->addWidget(second_, 0, 1);

  receipt_ = recallButton(tickets.label("receipt"), QColor(0x546E7A), false, this);
  connect(receipt_, &QPushButton::clicked, this, [this] { runDetached(dispatch("receipt")); });
  grid->addWidget(receipt_, 1, 0);

  // The first match wins. Held lines are tested before payment, so a paid order that still holds
  // lines offers release, not the disabled paid button. A closed order without onView falls
  // through to the later cases.
  if ((state_.closed || state_.voided) && options_.onView) {
    main_ = recallButton(said("recall_action_view"), QColor(0x1976D2), true, this);
    connect(main_, &QPushButton::clicked, this, [this] { options_.onView(); });
  } else if (state_.voided) {
    // A voided order has nothing due: no amount to pay.
  } else if (state_.hold) {
    main_ = recallButton(said("recall_action_release"), QColor(0xFFA000), true, this);
    connect(main_, &QPushButton::clicked, this, [this] { runDetached(dispatch("order_release")); });
  } else if (state_.paid) {
    // Nothing due: no amount to pay and no pay panel over 0.00.
    main_ = recallButton(said("recall_paid"), QColor(0x43A047), true, this);
    main_->setEnabled(false);
  } else {
    main_ = recallButton(QString::fromStdString(money(state_.amount)), QColor(0x43A047), true, this);
    // A closed order gets here when no onView was given; its amount is then shown but cannot be
    // pressed.
    main_->setEnabled(!state_.closed);
    connect(main_, &QPushButton::clicked, this, [this] {
      if (options_.onPay)
        options_.onPay();
      else
        _handleAction("pay");
    });
  }
  // main_ stays null for a voided order without onView. The cell is then empty, and the equal
  // stretches below still share the spare width between both columns.
  if (main_) grid->addWidget(main_, 1, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);

  if (state_.count > 0 && (!state_.closed || !options_.onView)) {
    // The chip is put in no layout, because it overlaps the main button's corner; resizeEvent
    // places it.
    chip_ = new QLabel(QString::number(state_.count), this);
    chip_->setObjectName(QStringLiteral("paymentCountChip"));
    chip_->setAlignment(Qt::AlignCenter);
    chip_->setMinimumSize(22, 22);
    chip_->setStyleSheet(QStringLiteral("background: #FB8C00; color: white; font-weight: bold;"
                                        " border: 2px solid white; border-radius: 11px; padding: 0 4px;"));
    chip_->raise();
  }
}

void TicketActionButtons::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!chip_ || !main_) return;
  chip_->adjustSize();
  const QRect r = main_->geometry();
  // Lets the chip stick out 6 pixels past the button's right and top edges, but keeps it inside
  // this widget. With a width of 300, a button whose right() is 291 and a chip 22 wide, x is
  // min(278, 275) = 275; a button top of 54 gives y = 48.
  chip_->move(std::min(width() - chip_->width(), r.right() + 6 - chip_->width()), std::max(0, r.top() - 6));
  chip_->raise();
}

QWidget* TicketActionButtons::messageContext() const {
  // pageContext is a QPointer, so it also reads as null once the page is destroyed, and the
  // buttons then take its place. The cast is needed because a const method hands out a mutable
  // widget.
  return options_.pageContext ? options_.pageContext.data() : const_cast<TicketActionButtons*>(this);
}

void TicketActionButtons::snack(const QString& text) const { env_.page.snack(text); }

void TicketActionButtons::_handleAction(const std::string& op) {
  if (options_.onBeforeNavigate) options_.onBeforeNavigate();
  env_.openOrder(orderId_, op);
}

// op is taken by value so that it lives in the coroutine frame. After the dispatcher returns, only
// op, orders and id are used, none of which is read through this widget.
QCoro::Task<> TicketActionButtons::dispatch(std::string op) {
  OrderSession* orders = env_.page.orders;
  OrderUiContext ctx;
  ctx.context = env_.screen(messageContext());
  ctx.orderId = orderId_;
  ctx.subIdx = -1;
  ctx.kind = orders ? orders->kind(orderId_) : std::string();
  const std::string id = orderId_;
  // Built outside the co_await: string literals inside it trip the compiler.
  Json event = Json::object();
  event["op"] = op;
  event["order_id"] = id;
  co_await order_ui_dispatcher::handle_order_ui_event(ctx, std::move(event));
  // The receipt's mark is on the local copy; a push that fails now goes with the next save.
  if (op == "receipt" && orders) (void)co_await orders->upsertOrderRemote(id);
}

// Runs in a fixed order: ask for the right, release the held lines, send, notify, then tell the
// person. env, id and the guarded context are copied first, since the widget may be gone after any
// co_await.
QCoro::Task<> TicketActionButtons::_handleSendToKitchen() {
  OrderSession* orders = env_.page.orders;
  if (!orders) co_return;
  const std::string id = orderId_;
  const RecallEnv env = env_;
  QPointer<QWidget> context = messageContext();
  // Releasing and sending changes the order: it asks the same right as the order page's Send.
  OrderUiContext ctx;
  ctx.context = env.screen(context);
  ctx.orderId = id;
  ctx.kind = orders->kind(id);
  Json send = Json::object();
  send["op"] = std::string("send");
  send["order_id"] = id;
  const Json granted = co_await order_ui_dispatcher::_auth(ctx, std::move(send));
  // An answer without "ok" goes on; an "ok" of false ends here, before the order is touched and
  // without a message from this method.
  if (granted.value("ok", Json(true)) == Json(false)) co_return;
  co_await orders->editOrder(id, [](Json& o) { recall::releaseHeldLines(o); }, -1);
  // Taken after the edit, so that the kitchen gets the released lines and not the held ones.
  const auto snap = orders->snapshot(id);
  if (!snap) co_return;
  // Stays false when there is no send service as well, so that case ends in the same failure
  // message.
  bool sent = false;
  if (env.page.services && env.page.services->sendToKitchen) {
    KitchenSendRequest request;
    request.autoPack = true;
    request.forceUpsert = false;
    // A send that cannot be made (no ticket number from the backend, say) is a failed
    // send: the person is told, as for a send that answers false.
    try {
      sent = co_await env.page.services->sendToKitchen(*snap, id, *orders, request);
    } catch (const std::exception& e) {
      logw(QStringLiteral("TicketActionButtons"),
           QStringLiteral("Kitchen send of %1 failed: %2").arg(QString::fromStdString(id), QString::fromUtf8(e.what())));
    }
  }
  // The order is read again because the send may have changed it; PREPARING is announced only
  // after a send that answered true.
  if (sent && env.page.services && env.page.services->notifyOrderState)
    if (auto now = orders->snapshot(id)) env.page.services->notifyOrderState(*now, QStringLiteral("PREPARING"));
  // context turns null when its widget is destroyed, and the message is then dropped.
  if (context)
    env.page.snack(env.page.tickets().l10n().text(sent ? QStringLiteral("recall_action_sent")
                                                       : QStringLiteral("recall_action_send_failed")));
}

QCoro::Task<> TicketActionButtons::_handleReady() {
  OrderSession* orders = env_.page.orders;
  if (!orders) co_return;
  const std::string id = orderId_;
  const RecallEnv env = env_;
  QPointer<QWidget> context = messageContext();
  // The local edit comes before the push, so the push carries the ready mark.
  co_await orders->editOrder(id, [](Json& o) { recall::applyReady(o); }, -1);
  const SaveResult saved = co_await orders->upsertOrderRemote(id);
  // Not tied to saved: READY is announced even when the push failed, as long as the order is still
  // in the session.
  if (env.page.services && env.page.services->notifyOrderState)
    if (auto snap = orders->snapshot(id)) env.page.services->notifyOrderState(*snap, QStringLiteral("READY"));
  // A push that failed leaves the mark on this station, pushed later: said as such.
  if (context)
    env.page.snack(env.page.tickets().l10n().text(saved ? QStringLiteral("recall_action_marked_ready")
                                                        : QStringLiteral("recall_action_ready_not_synced")));
}

}  // namespace kestrio
