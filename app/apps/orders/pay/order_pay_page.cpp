/*
 * Lays out the pay mode under a top bar that stays for the page's life, while the body with
 * ticket, controls and pay panel is built anew by rebuild for each selected ticket. Events from
 * the bar, the ticket pane, the controls and the panel go through one pipeline, whose middle step
 * adds the order and ticket numbers and passes them to onEvent_. In the other direction, order
 * changes reach the panel as a new balance in cents, without a rebuild.
 */
#include "app/apps/orders/pay/order_pay_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "app/apps/orders/page/order_app_bar.h"
#include "app/apps/orders/page/order_menu_page.h"
#include "app/apps/orders/ticket/ticket_control.h"
#include "app/apps/orders/ticket/ticket_pane.h"
#include "app/apps/payments/views/pay_panel.h"
#include "app/state/orders/order_session.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

QFrame* divider(QWidget* parent, bool vertical) {
  auto* f = new QFrame(parent);
  f->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
  ui::setRole(f, vertical ? "vdivider" : "divider");
  return f;
}

// Gives "" for a result that is no object, lacks "op" or holds an "op" that is not text, so
// callers can compare without checking first.
std::string orderPayPageOpOf(const Json& map) {
  auto it = map.is_object() ? map.find("op") : map.end();
  return map.is_object() && it != map.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

OrderPayPage::OrderPayPage(OrderPageEnv env, std::string orderId, int subIdx, OrderEventCallback onEvent,
                           std::function<PayPanelContext()> payContext, QWidget* parent)
    : QWidget(parent),
      env_(std::move(env)),
      orderId_(std::move(orderId)),
      subIdx_(subIdx),
      onEvent_(std::move(onEvent)),
      payContext_(std::move(payContext)) {
  setObjectName(QStringLiteral("orderPayPage"));
  QPointer<OrderPayPage> self(this);
  // Wraps a member function as a pipeline step that survives the page: once the page is gone, the
  // step hands its event back unchanged and does not call into a deleted object.
  auto guard = [self](auto member) {
    return [self, member](Json e) -> QCoro::Task<Json> {
      if (!self) co_return e;
      co_return co_await ((*self).*member)(std::move(e));
    };
  };
  pipeline_ = std::make_unique<EventPipeline<Json>>(guard(&OrderPayPage::_handleUiEventPre),
                                                    guard(&OrderPayPage::_handleUiEventImpl),
                                                    guard(&OrderPayPage::_handleUiEventPost));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  OrderTopBar::Actions actions;
  const OrderEventHandler send = firedInto(self);
  actions.back = [send] { send(Json{{"op", "pay_back"}}); };
  actions.selectTicket = [self](int i) {
    if (self) self->selectTicket(i);
  };
  topBar_ = new OrderTopBar(env_, orderId_, subIdx_, std::move(actions), this);
  layout_->addWidget(topBar_);
  layout_->addWidget(divider(this, false));
  // The panel follows the ticket's remaining amount.
  env_.tickets().onChange(this, [self] {
    // panel_ is read when the change arrives, not captured, so after a rebuild the balance goes to
    // the current panel.
    if (!self || !self->panel_ || !self->env_.orders) return;
    self->panel_->setBalanceCents(balanceCents(self->env_.orders->snapshot(self->orderId_, self->subIdx_)));
  });
  // Comes last because rebuild adds the body to layout_, below the bar and the divider.
  rebuild();
}

OrderPayPage::~OrderPayPage() = default;

// Accepts `remaining` as a number or as text; a missing ticket, data or order block, another type,
// or text that is no number counts as 0. So 8.5 and "8.5" both give 8.5, and balanceCents turns
// that into 850.
double OrderPayPage::_readBalance(const std::optional<Json>& ticket) {
  if (!ticket || !ticket->is_object()) return 0;
  const Json data = ticket->value("data", Json::object());
  if (!data.is_object() || !data.value("order", Json(nullptr)).is_object()) return 0;
  const Json remaining = data["order"].value("remaining", Json(nullptr));
  if (remaining.is_number()) return remaining.get<double>();
  if (remaining.is_string()) return safeFloat(remaining, 0.0);
  return 0;
}

std::int64_t OrderPayPage::balanceCents(const std::optional<Json>& ticket) {
  return dollarsToCents(_readBalance(ticket));
}

void OrderPayPage::selectTicket(int subIdx) {
  // Set before rebuild, which reads subIdx_ for the ticket pane, the panel and its balance.
  subIdx_ = subIdx;
  topBar_->setSubIdx(subIdx);
  rebuild();
}

void OrderPayPage::rebuild() {
  // Deleted later, not at once, so a handler still running inside the old body can finish.
  if (body_) body_->deleteLater();
  body_ = new QWidget(this);
  auto* row = new QHBoxLayout(body_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  QPointer<OrderPayPage> self(this);
  const OrderEventHandler send = firedInto(self);
  const TicketViewEnv tickets = env_.tickets();
  auto* column = new QWidget(body_);
  column->setFixedWidth(kTicketColumnWidth);
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(new TicketPane(tickets, orderId_, subIdx_, send, column), 1);
  col->addWidget(divider(column, false));
  col->addWidget(new PayTicketControls(tickets, orderId_, send, column));
  row->addWidget(column);
  row->addWidget(divider(body_, true));

  // The factory is asked again on every rebuild. What it supplies wins; only the gaps are filled
  // from env_.
  PayPanelContext context = payContext_ ? payContext_() : PayPanelContext{};
  if (!context.orders) context.orders = env_.orders;
  if (!context.store) context.store = env_.store;
  if (!context.snacks) context.snacks = env_.snacks;
  panel_ = new PayPanel(std::move(context), orderId_, subIdx_,
                        balanceCents(env_.orders ? env_.orders->snapshot(orderId_, subIdx_) : std::nullopt),
                        pipelineOf(self), body_);
  row->addWidget(panel_, 1);
  layout_->addWidget(body_, 1);
}

QCoro::Task<Json> OrderPayPage::_handleUiEvent(Json event) { co_return co_await pipeline_->execute(std::move(event)); }

QCoro::Task<Json> OrderPayPage::_handleUiEventPre(Json event) { co_return event; }

QCoro::Task<Json> OrderPayPage::_handleUiEventImpl(Json event) {
  // Anything but an object is replaced by an empty one, so the two marks can be written. They
  // overwrite values the sender may have set: the page decides which ticket an event belongs to.
  if (!event.is_object()) event = Json::object();
  event["order_id"] = orderId_;
  event["sub_idx"] = subIdx_;
  // With no callback the marked event is its own answer.
  if (!onEvent_) co_return event;
  co_return co_await onEvent_(std::move(event));
}

QCoro::Task<Json> OrderPayPage::_handleUiEventPost(Json result) {
  QPointer<OrderPayPage> self(this);
  const std::string op = orderPayPageOpOf(result);
  // The order page saves and leaves on these, whatever the void or close came to.
  if (op == "order_void" || op == "order_close") {
    Json followUp = Json::object();
    followUp["op"] = op == "order_void" ? "order_voided" : "order_closed";
    co_await _handleUiEvent(std::move(followUp));
  }
  co_return result;
}

}  // namespace kestrio
