/*
 * Runs the wide menu page: taps and button intents become JSON events that pass through
 * MenuPagePipeline to the host callback, and some results set off further events. OrderMenuPage
 * owns the shown ticket index and the quick count and hands both down to OrderMenuAndEditPane,
 * which shows either the menu panel or the editor of one line. Opening an editor yields an
 * EditorRequest, and the coroutine that follows a "mod" result stays suspended on it until the
 * editor closes, is replaced or goes away with the pane. Widgets can die while a coroutine is
 * suspended, so the callbacks from pipelineOf hold the page by QPointer.
 */
#include "app/apps/orders/page/order_menu_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include "app/apps/orders/page/order_app_bar.h"
#include "app/apps/orders/page/order_item_edit.h"
#include "app/apps/orders/page/order_menu_panel.h"
#include "app/apps/orders/page/quick_count_bar.h"
#include "app/apps/orders/ticket/ticket_control.h"
#include "app/apps/orders/ticket/ticket_pane.h"
#include "app/apps/orders/ticket/ticket_vertical_control.h"
#include "app/router/detached_task.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

// A missing key or a value that is not a string gives "", which equals none of the statuses and
// kinds the callers test for.
std::string upperText(const Json& line, const char* key) {
  auto it = line.find(key);
  if (it == line.end() || !it->is_string()) return "";
  return QString::fromStdString(it->get<std::string>()).toUpper().toStdString();
}

// Only a JSON boolean true counts; 1, "true" and a missing key are all false.
bool isTrue(const Json& map, const char* key) {
  auto it = map.find(key);
  return it != map.end() && it->is_boolean() && it->get<bool>();
}

// The line with that id in the ticket's lines; null when absent.
std::optional<Json> lineOf(OrderSession* orders, const std::string& orderId, int idx, const std::string& lineId) {
  const std::optional<Json> ticket = orders->snapshot(orderId, idx);
  if (!ticket) return std::nullopt;
  const Json details = ticket->value("data", Json::object()).value("details", Json::array());
  for (const Json& l : details)
    if (l.is_object() && l.value("id", Json("")) == lineId) return l;
  return std::nullopt;
}

QFrame* line(QWidget* parent, bool vertical) {
  auto* f = new QFrame(parent);
  f->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
  return f;
}

}  // namespace

void fireAndForget(OrderEventCallback callback, Json event) {
  // The lambda captures nothing on purpose. Its arguments are moved into the coroutine frame and
  // live as long as it runs, while captures would die with the temporary lambda at the end of this
  // statement.
  runDetached([](OrderEventCallback cb, Json e) -> QCoro::Task<> { co_await cb(std::move(e)); }(std::move(callback),
                                                                                              std::move(event)));
}

QCoro::Task<> EditorRequest::wait() {
  // complete() emits its signal only once, so a wait that starts after it has to return here or it
  // would never wake.
  if (done_) co_return;
  co_await qCoro(this, &EditorRequest::completed);
}

// ---- the pane ----

OrderMenuAndEditPane::OrderMenuAndEditPane(OrderPageEnv env, std::string orderId, int idx, OrderEventCallback onEvent,
                                           QuickCountValue* quickCount, bool quickCountReset, QWidget* parent)
    : QWidget(parent),
      env_(std::move(env)),
      orderId_(std::move(orderId)),
      idx_(idx),
      onEvent_(std::move(onEvent)),
      quickCount_(quickCount),
      reset_(quickCountReset) {
  stack_ = new QStackedLayout(this);
  // StackAll keeps every page of the stack visible and merely raises the current one, which is why
  // the editor code hides and shows menuSide_ itself.
  stack_->setStackingMode(QStackedLayout::StackAll);
  menuSide_ = new QWidget(this);
  auto* col = new QVBoxLayout(menuSide_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  panel_ = new OrderMenuPanel(
      env_, orderId_, idx_,
      [this](std::string item, std::string cat, std::string group) {
        // The item's ids travel as coroutine parameters, and the pane as a QPointer that is tested
        // before use, so nothing depends on the lifetime of the panel's callback.
        runDetached([](QPointer<OrderMenuAndEditPane> self, std::string i, std::string c,
                       std::string g) -> QCoro::Task<> {
          if (self) co_await self->onItem(std::move(i), std::move(c), std::move(g));
        }(this, std::move(item), std::move(cat), std::move(group)));
      },
      menuSide_);
  col->addWidget(panel_, 1);
  bar_ = new QuickCountBar(1, [this](int n) { _onQuickCountTap(n); }, menuSide_);
  col->addWidget(bar_);
  stack_->addWidget(menuSide_);
  refreshBar();
}

OrderMenuAndEditPane::~OrderMenuAndEditPane() {
  // A waiter on the editor must not wait for ever.
  if (pending_) pending_->complete();
}

// Takes new inputs from the page and may be called as often as it likes. A null quickCount hides
// the bar and leaves "qty" out of item events; the panel hears of the ticket index only when it
// really changes.
void OrderMenuAndEditPane::setInputs(int idx, QuickCountValue* quickCount, bool quickCountReset) {
  if (quickCount_ != quickCount) {
    // Without this the former counter would go on writing its value into the bar.
    if (quickCount_) disconnect(quickCount_, nullptr, this, nullptr);
    quickCount_ = quickCount;
  }
  reset_ = quickCountReset;
  if (idx != idx_) {
    idx_ = idx;
    panel_->setTicketIndex(idx);
  }
  refreshBar();
}

void OrderMenuAndEditPane::onQuickCountChanged() {
  if (quickCount_) bar_->setCount(quickCount_->value());
}

void OrderMenuAndEditPane::refreshBar() {
  bar_->setVisible(quickCount_ != nullptr);
  if (!quickCount_) return;
  bar_->setCount(quickCount_->value());
  // This runs again on every setInputs, so UniqueConnection keeps one single connection per
  // counter. It works only with a member function as the slot, not with a lambda.
  connect(quickCount_, &QuickCountValue::changed, this, &OrderMenuAndEditPane::onQuickCountChanged,
          Qt::UniqueConnection);
}

OrderItemEditPane* OrderMenuAndEditPane::editPane() const { return qobject_cast<OrderItemEditPane*>(editPane_.data()); }

QCoro::Task<Json> OrderMenuAndEditPane::onItem(std::string itemId, std::string catId, std::string groupId) {
  if (reset_ && quickCount_) quickCount_->setValue(1);
  Json event = Json::object();
  event["op"] = "select_item";
  event["item_id"] = itemId;
  event["cat_id"] = catId;
  event["group_id"] = groupId;
  if (quickCount_) event["qty"] = quickCount_->value();
  co_return co_await onEvent_(std::move(event));
}

void OrderMenuAndEditPane::_onQuickCountTap(int n) {
  if (!quickCount_) return;
  // The event goes out even when n is already the current count; setValue then emits nothing and
  // the bar stays as it is.
  fireAndForget(onEvent_, Json{{"op", "set_qty"}, {"qty", n}});
  quickCount_->setValue(n);
}

// Resolves to an empty object when no line is selected or the line is voided, and otherwise to the
// event it was given, once the editor is done. An event with "from_item" true opens the editor
// with modButtonPressed false; one without it, as from the Mod button, opens it with true.
QCoro::Task<Json> OrderMenuAndEditPane::open_edit_for_existing_selected_detail(Json event) {
  const std::optional<std::string> selected = env_.orders->selectedDetailId(orderId_, idx_);
  if (!selected) co_return Json::object();
  if (const std::optional<Json> l = lineOf(env_.orders, orderId_, idx_, *selected)) {
    const std::string status = upperText(*l, "status");
    if (status == "VOID" || status == "TO_VOID") co_return Json::object();
  }
  const bool fromItem = event.is_object() && isTrue(event, "from_item");
  std::shared_ptr<EditorRequest> request = _openEditor(*selected, !fromItem);
  // The local shared pointer keeps the request alive after the pane has let go of it. The pane's
  // destructor also ends this wait, so no member may be touched from here on.
  co_await request->wait();
  co_return event;
}

std::shared_ptr<EditorRequest> OrderMenuAndEditPane::_openEditor(const std::string& lineId, bool modButtonPressed) {
  // A second request for the line already being edited joins the open editor and its wait, so
  // choices on screen are not thrown away; the new modButtonPressed is ignored in that case.
  if (editing_ == lineId && pending_ && !pending_->done()) return pending_;
  // The editor it replaces is left; its waiter is done with it.
  if (pending_) pending_->complete();
  pending_ = std::make_shared<EditorRequest>();
  editing_ = lineId;
  modButtonPressed_ = modButtonPressed;
  if (editPane_) editPane_->deleteLater();
  editPane_ = new OrderItemEditPane(env_, orderId_, idx_, lineId, [this] { _closeEditor(); },
                                    [this] { _closeEditor(); }, modButtonPressed, this);
  stack_->addWidget(editPane_);
  stack_->setCurrentWidget(editPane_);
  editPane_->raise();
  menuSide_->hide();
  return pending_;
}

void OrderMenuAndEditPane::_closeEditor() {
  // Serves both OK and Cancel of the editor. With no line being edited there is nothing to close,
  // so a second call does nothing.
  if (!editing_) return;
  editing_.reset();
  if (editPane_) {
    editPane_->hide();
    // The call comes from the editor's own callback, so the widget is hidden now and destroyed
    // only when control is back in the event loop.
    editPane_->deleteLater();
    editPane_ = nullptr;
  }
  menuSide_->show();
  stack_->setCurrentWidget(menuSide_);
  if (pending_) {
    // The request is taken out of pending_ and completed last. A waiter that resumes then finds
    // the menu restored and may open another editor without its new request being overwritten
    // here.
    std::shared_ptr<EditorRequest> done = std::move(pending_);
    done->complete();
  }
}

// ---- the pipeline ----

MenuPagePipeline::MenuPagePipeline(OrderPageEnv env, std::string orderId, OrderEventCallback host, Hooks hooks)
    : env_(std::move(env)), orderId_(std::move(orderId)), host_(std::move(host)), hooks_(std::move(hooks)) {
  // The three steps capture this, so the object must stay at one address; the pages hold it
  // through a unique_ptr.
  pipeline_ = std::make_unique<EventPipeline<Json>>([this](Json e) { return pre(std::move(e)); },
                                                    [this](Json e) { return impl(std::move(e)); },
                                                    [this](Json r) { return post(std::move(r)); });
}

QCoro::Task<Json> MenuPagePipeline::handle(Json event) const { return pipeline_->execute(std::move(event)); }

QCoro::Task<Json> MenuPagePipeline::pre(Json event) const {
  // Index -1 is the master ticket. With two splits, one of them holding lines, "pay" on -1 becomes
  // "pay_rest", while "pay" on split 0 passes unchanged. Reading "op" as Json avoids the exception
  // a non-string value would cause if read as a string.
  if (event.is_object() && event.value("op", Json("")) == "pay" && hooks_.ticketIndex() == -1 &&
      !env_.orders->allSplitsEmpty(orderId_) && env_.orders->hasSplits(orderId_))
    event["op"] = "pay_rest";
  co_return event;
}

QCoro::Task<Json> MenuPagePipeline::impl(Json event) const {
  if (!event.is_object()) event = Json::object();
  // The line being edited goes with the send, so a required choice still open stops it
  // with the editor's own message, as its OK would.
  if (event.value("op", Json("")) == "send" && hooks_.pane) {
    OrderMenuAndEditPane* pane = hooks_.pane();
    OrderItemEditPane* edit = pane ? pane->editPane() : nullptr;
    if (edit && edit->isVisible() && edit->refuseIfUnmet()) {
      event["ok"] = false;
      co_return event;
    }
  }
  // The index is read at this moment, so follow-up events carry the ticket shown when they are
  // sent.
  event["sub_idx"] = hooks_.ticketIndex();
  co_return co_await host_(std::move(event));
}

// Built outside the coroutines: braced JSON inside one trips the compiler.
Json opEvent(const char* op) {
  Json e = Json::object();
  e["op"] = op;
  return e;
}

// Follow-ups sent through impl reach the host without pre or post and so cause no further
// follow-ups. Those sent through handle run the whole pipeline, which "mod" needs because its
// editor is opened by this very step.
QCoro::Task<Json> MenuPagePipeline::post(Json result) const {
  if (!result.is_object()) co_return result;
  const std::string op = result.value("op", Json("")).is_string() ? result.value("op", std::string()) : "";
  if (op == "select_item") {
    // Price and quantity prompts share one "change_price" event, even if both flags are set. It is
    // awaited first, so the modifier step starts only after it has finished.
    if (isTrue(result, "prompt_price") || isTrue(result, "prompt_qty")) co_await impl(opEvent("change_price"));
    if (isTrue(result, "prompt_mod")) {
      Json mod = opEvent("mod");
      // The mark gets to the editor only if the host returns it in its result, since post passes
      // that result on.
      mod["from_item"] = true;
      co_await handle(std::move(mod));
    }
  } else if (op == "receipt") {
    co_await impl(opEvent("receipt_done"));
  } else if (op == "send") {
    co_await impl(opEvent("send_done"));
  } else if (op == "pay_rest") {
    Json pay = opEvent("split_pay");
    pay["sub_idx"] = result.value("sub_idx", Json(-1));
    co_await handle(std::move(pay));
  } else if (op == "mod" && hooks_.shown()) {
    // The index is asked again because the shown ticket may have changed while the host was
    // working. A gift card line gets no editor.
    const int idx = hooks_.ticketIndex();
    if (const auto selected = env_.orders->selectedDetailId(orderId_, idx)) {
      const std::optional<Json> l = lineOf(env_.orders, orderId_, idx, *selected);
      if (l && upperText(*l, "kind") == "GIFTCARD") co_return result;
    }
    OrderMenuAndEditPane* pane = hooks_.pane();
    // Awaiting the pane means that handling "mod", and a "select_item" that led to it, ends only
    // when the editor is done.
    if (pane) co_return co_await pane->open_edit_for_existing_selected_detail(result);
  }
  co_return result;
}

// Built outside the coroutine: a capturing lambda made inside one is destroyed wrongly.
BaseOrderSession::EditFn kindEdit(std::string kind) {
  // Missing or non-object levels are replaced first, because indexing into a string or number by
  // key would throw. With "togo", an order {"kind":"dinein"} becomes kind "togo" with
  // data.order.service_type "togo"; other keys in existing objects are kept.
  return [kind = std::move(kind)](Json& order) {
    order["kind"] = kind;
    if (!order.contains("data") || !order["data"].is_object()) order["data"] = Json::object();
    if (!order["data"].contains("order") || !order["data"]["order"].is_object())
      order["data"]["order"] = Json::object();
    order["data"]["order"]["service_type"] = kind;
  };
}

QCoro::Task<> _changeOrderKind(OrderSession* orders, std::string orderId, std::string kind) {
  co_await orders->editOrder(orderId, kindEdit(std::move(kind)));
}

Json splitAddEvent(const std::string& orderId) {
  Json e = opEvent("split_add");
  e["order_id"] = orderId;
  e["count"] = 1;
  return e;
}

QCoro::Task<int> _addOneSplit(const MenuPagePipeline& pipeline, OrderSession* orders, std::string orderId) {
  co_await pipeline.handle(splitAddEvent(orderId));
  // The index is read after the await, so it reflects the order as it stands once the event has
  // been handled.
  co_return orders->lastSplitIdx(orderId);
}

// ---- the wide page ----

OrderMenuPage::OrderMenuPage(OrderPageEnv env, std::string orderId, int idx, OrderEventCallback host, QWidget* parent)
    : QWidget(parent), env_(std::move(env)), orderId_(std::move(orderId)), idx_(idx) {
  QPointer<OrderMenuPage> self(this);
  pipeline_ = std::make_unique<MenuPagePipeline>(
      env_, orderId_, std::move(host),
      MenuPagePipeline::Hooks{[this] { return idx_; }, [self] { return self && self->isVisible(); },
                              [self]() -> OrderMenuAndEditPane* { return self ? self->pane_ : nullptr; }});
  const OrderEventHandler send = firedInto(self);
  // Capturing the bare pointer is fine only because each op passed in is a string literal.
  auto fire = [send](const char* op) { return [send, op] { send(Json{{"op", op}}); }; };

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  OrderTopBar::Actions actions;
  actions.back = fire("menu_back");
  actions.selectTicket = [this](int i) { setTicketIndex(i); };
  actions.addSplit = [self, this] {
    runDetached([](QPointer<OrderMenuPage> p, OrderPageEnv env, const MenuPagePipeline* pl,
                   std::string id) -> QCoro::Task<> {
      const int last = co_await _addOneSplit(*pl, env.orders, id);
      if (p) p->setTicketIndex(last);
    }(self, env_, pipeline_.get(), orderId_));
  };
  actions.changeKind = [this](std::string kind) {
    runDetached(_changeOrderKind(env_.orders, orderId_, std::move(kind)));
  };
  actions.openFood = fire("open_food");
  actions.openBar = fire("open_bar");
  topBar_ = new OrderTopBar(env_, orderId_, idx_, std::move(actions), this);
  col->addWidget(topBar_);
  col->addWidget(line(this, false));

  auto* body = new QHBoxLayout;
  body->setSpacing(0);
  ticketColumn_ = new QWidget(this);
  ticketLayout_ = new QVBoxLayout(ticketColumn_);
  ticketLayout_->setContentsMargins(0, 0, 0, 0);
  ticketLayout_->setSpacing(0);
  const TicketViewEnv tickets = env_.tickets();
  ticket_ = new TicketPane(tickets, orderId_, idx_, send, ticketColumn_);
  // The ticket has to stay at position 0 of this layout: setTicketIndex inserts its successor
  // there, above the divider and the controls.
  ticketLayout_->addWidget(ticket_, 1);
  ticketLayout_->addWidget(line(ticketColumn_, false));
  ticketLayout_->addWidget(new TicketControls(tickets, orderId_, send, ticketColumn_));
  body->addWidget(ticketColumn_);
  body->addWidget(line(this, true));
  verticalBar_ = new VerticalTicketControls(tickets, orderId_, send, this);
  body->addWidget(verticalBar_);
  body->addWidget(line(this, true));
  // Starts without a quick count; the rebuild at the end of the constructor supplies the one the
  // settings ask for.
  pane_ = new OrderMenuAndEditPane(env_, orderId_, idx_, pipelineOf(self), nullptr, false, this);
  body->addWidget(pane_, 1);
  col->addLayout(body, 1);
  env_.tickets().onChange(this, [this] { rebuild(); }, false, false, true);
  rebuild();
}

OrderMenuPage::~OrderMenuPage() = default;

QCoro::Task<Json> OrderMenuPage::_handleUiEvent(Json event) { return pipeline_->handle(std::move(event)); }

// Below 1024 px the side columns shrink: a page 1000 wide gets 280 for the ticket and 48 for the
// bar, one of exactly 1024 gets 330 and 56.
int OrderMenuPage::ticketColumnWidth() const { return width() < kCompactBelow ? 280 : 330; }
int OrderMenuPage::controlBarWidth() const { return width() < kCompactBelow ? 48 : 56; }

void OrderMenuPage::setTicketIndex(int idx) {
  if (idx == idx_) return;
  idx_ = idx;
  // The pane is built for one ticket index, so a switch replaces it. Deferred deletion lets a
  // handler of the old pane that is still running finish.
  if (ticket_) ticket_->deleteLater();
  ticket_ = new TicketPane(env_.tickets(), orderId_, idx_, firedInto(QPointer<OrderMenuPage>(this)), ticketColumn_);
  ticketLayout_->insertWidget(0, ticket_, 1);
  topBar_->setSubIdx(idx_);
  rebuild();
}

// Runs after each resize and reported change, so it only sets values and creates no widgets.
// Turning quick count off passes null, but the number stays in quickCount_ and shows again when it
// is turned back on.
void OrderMenuPage::rebuild() {
  ticketColumn_->setFixedWidth(ticketColumnWidth());
  verticalBar_->setFixedWidth(controlBarWidth());
  const bool quick = env_.flag("workflow", "quick_count");
  pane_->setInputs(idx_, quick ? &quickCount_ : nullptr, env_.flag("workflow", "quick_count_reset"));
}

void OrderMenuPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  rebuild();
}

}  // namespace kestrio
