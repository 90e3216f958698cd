/*
 * Runs one order's page as a stack of view modes and draws one screen for the mode on top. Screens
 * raise JSON events through a callback into handleUiEvent(), and the pipeline takes each through
 * the dispatcher and then to _handleUiEventPost(), whose "op" decides whether a mode is pushed,
 * popped or the page left. rebuild() turns the top mode and the window's width into a screen.
 * Coroutines can resume after the page is left or destroyed, so steps after an await check a
 * QPointer and shown() first. Uploading and discarding run as tasks of the store, so they do not
 * depend on the page staying open.
 */
#include "app/apps/orders/page/order_page.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "app/l10n/app_localizations.h"
#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/apps/orders/dispatcher/order_ui_dispatcher.h"
#include "app/apps/orders/page/order_menu_page.h"
#include "app/apps/orders/page/order_menu_page_mobile.h"
#include "app/apps/orders/pay/order_pay_page.h"
#include "app/apps/orders/split/order_split_overview_page.h"
#include "app/apps/payments/views/pay_panel_logic.h"
#include "app/domain/orders/order_payment_utils.h"
#include "app/router/detached_task.h"
#include "app/shell/unavailable_page.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_task_owner.h"
#include "app/utils/log.h"
#include "app/utils/string_utils.h"

namespace kestrio {

QString orderViewModeText(OrderViewMode mode) {
  switch (mode) {
    case OrderViewMode::singlePay:
      return QStringLiteral("OrderViewMode.singlePay");
    case OrderViewMode::splitOverview:
      return QStringLiteral("OrderViewMode.splitOverview");
    case OrderViewMode::singleSplitMenu:
      return QStringLiteral("OrderViewMode.singleSplitMenu");
  }
  return {};
}

QString menuBackDecisionText(_MenuBackDecision decision) {
  switch (decision) {
    case _MenuBackDecision::save:
      return QStringLiteral("_MenuBackDecision.save");
    case _MenuBackDecision::discard:
      return QStringLiteral("_MenuBackDecision.discard");
    case _MenuBackDecision::cancel:
      return QStringLiteral("_MenuBackDecision.cancel");
  }
  return {};
}

// Returns nullopt when the dialog ends without one of the three answers; _handleMenuBack() then
// does nothing, as it does for Cancel.
QCoro::Task<std::optional<_MenuBackDecision>> showUnsavedOrderDialog(QWidget* over) {
  auto* frame = new OrderDialogFrame(over, 420);
  auto* layout = new QVBoxLayout(frame->card());
  auto* title = new QLabel(QStringLiteral("Unsaved order"));
  QFont f = title->font();
  f.setPixelSize(20);
  f.setBold(true);
  title->setFont(f);
  auto* text = new QLabel(QStringLiteral("This order does not have a ticket number yet. Save it or discard changes?"));
  text->setWordWrap(true);
  layout->addWidget(title);
  layout->addWidget(text);
  auto* row = new QHBoxLayout;
  row->addStretch();
  const std::pair<const char*, _MenuBackDecision> buttons[] = {{"Discard", _MenuBackDecision::discard},
                                                               {"Save", _MenuBackDecision::save},
                                                               {"Cancel", _MenuBackDecision::cancel}};
  for (const auto& [label, answer] : buttons) {
    auto* b = new QPushButton(QString::fromLatin1(label));
    b->setObjectName(QString::fromLatin1(label));
    const _MenuBackDecision a = answer;
    QObject::connect(b, &QPushButton::clicked, frame, [frame, a] { frame->finish(a); });
    row->addWidget(b);
  }
  layout->addLayout(row);
  const std::any answer = co_await OrderDialogFrame::run(frame);
  // The pointer form of any_cast gives null for an empty or differently typed result instead of
  // throwing, so finish() has to be handed exactly a _MenuBackDecision.
  if (const auto* d = std::any_cast<_MenuBackDecision>(&answer)) co_return *d;
  co_return std::nullopt;
}

namespace {

// A line that sells: an item, not a separator or a note, and not taken back.
bool sellsSomething(const Json& details) {
  if (!details.is_array()) return false;
  for (const Json& line : details) {
    if (!line.is_object()) continue;
    // A kind or status that is missing or not a string becomes "", which is on neither list, so
    // such a line counts as selling. Upper-casing makes "void" and "VOID" the same.
    const QString kind = QString::fromStdString(line.value("kind", Json("")).is_string()
                                                    ? line["kind"].get<std::string>()
                                                    : std::string())
                             .toUpper();
    const QString status = QString::fromStdString(line.value("status", Json("")).is_string()
                                                      ? line["status"].get<std::string>()
                                                      : std::string())
                               .toUpper();
    if (kind == "SEPARATOR" || kind == "NOTE") continue;
    if (status == "VOID" || status == "DELETE" || status == "TO_VOID" || status == "TO_DELETE") continue;
    return true;
  }
  return false;
}

// Looks at the order's own lines first and then at those of each split, so an order whose items
// all sit in splits still counts.
bool orderSellsSomething(const Json& order) {
  const auto detailsOf = [](const Json& ticket) -> const Json& {
    // The lambda returns a reference, so the empty fallback is static to outlive the call.
    static const Json none;
    if (!ticket.is_object() || !ticket.contains("data") || !ticket["data"].is_object()) return none;
    const Json& data = ticket["data"];
    return data.contains("details") ? data["details"] : none;
  };
  if (sellsSomething(detailsOf(order))) return true;
  if (order.contains("splits") && order["splits"].is_array())
    for (const Json& split : order["splits"])
      if (sellsSomething(detailsOf(split))) return true;
  return false;
}

}  // namespace

// orderId is taken by value because the coroutine can run on after the page that started it is
// gone; the session behind the pointer has to live until it ends.
QCoro::Task<> commitOrder(OrderSession* orders, std::string orderId) {
  // An order that is left carries its daily number before it is sent; one that sold
  // nothing takes no number.
  const std::optional<Json> order = orders->snapshot(orderId, -1);
  if (order && orderSellsSomething(*order)) co_await orders->ensureDailySeq(orderId);
  // The upload runs for an order that sold nothing as well, just without a number being asked for.
  // A failed result is only logged.
  const SaveResult saved = co_await orders->upsertOrderRemote(orderId);
  if (!saved.ok())
    logw(QStringLiteral("OrderPage"), QStringLiteral("commitOrder kept the order locally"),
         QString::fromStdString(orderId));
}

namespace {

QWidget* defaultScreen(const OrderPageEnv& env, OrderViewMode mode, bool wide, const std::string& orderId, int subIdx,
                       OrderEventCallback callback, QWidget* parent) {
  // Turns an op name into a plain callback for widgets that know nothing of events. The inner
  // coroutine gets the callback and the event as parameters, not captures, because parameters are
  // kept in its frame while the lambda object itself is gone after the call.
  auto send = [callback](const char* op) {
    return [callback, op] {
      runDetached([](OrderEventCallback cb, Json e) -> QCoro::Task<> { co_await cb(std::move(e)); }(callback,
                                                                                                    Json{{"op", op}}));
    };
  };
  switch (mode) {
    case OrderViewMode::singleSplitMenu:
      if (wide) return new OrderMenuPage(env, orderId, subIdx, callback, parent);
      return new OrderMenuPageMobile(env, orderId, subIdx, callback, parent);
    case OrderViewMode::splitOverview:
      return new OrderSplitOverviewPage(env, env.receipts, orderId, subIdx, callback, parent);
    case OrderViewMode::singlePay:
      if (wide) return new OrderPayPage(env, orderId, subIdx, callback, env.payContext, parent);
      // Reached when the window becomes narrow while pay is on top, since _handleUiEventPost()
      // pushes singlePay only when wide. Its Back button sends pay_back, which pops the mode like
      // the real pay screen's.
      return new UnavailablePage(QStringLiteral("Pay"), {QString::fromStdString(orderId), QString::number(subIdx)},
                                 QStringLiteral("Back"), send("pay_back"), parent);
  }
  return nullptr;
}

// Accepts a number or a numeric string: "2" and 2 both give 2, while an absent key, null, a
// boolean or unreadable text gives the fallback.
int intOr(const Json& map, const char* key, int fallback) {
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return fallback;
  if (it->is_number()) return static_cast<int>(safeInt(*it, fallback));
  if (it->is_string()) {
    if (auto n = parseInt64(it->get<std::string>())) return static_cast<int>(*n);
  }
  return fallback;
}

// A missing or non-string op gives "", which matches no branch in _handleUiEventPost() and so ends
// in its plain rebuild.
std::string opOf(const Json& map) {
  auto it = map.find("op");
  return it != map.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// An edit's row takes the disk most of a millisecond to sync, and the edit waits for it:
// the screens draw the edit meanwhile instead of after it. Only their pending layouts
// and repaints run there, no other event, and not again inside one of them.
void drawWhileRowsSync() {
  static bool inside = false;
  auto* app = QCoreApplication::instance();
  // Posted events can only be sent from the thread that owns their receivers, so a call from any
  // other thread does nothing. The inside flag stops a layout or repaint that itself triggers a
  // row sync from recursing.
  if (inside || !app || QThread::currentThread() != app->thread()) return;
  inside = true;
  // Layouts go before repaints so that the widgets are painted at their new sizes.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  inside = false;
}

}  // namespace

OrderPage::OrderPage(OrderPageEnv env, std::string orderId, std::optional<Json> initialEvent, QWidget* parent)
    : QWidget(parent), env_(std::move(env)), orderId_(std::move(orderId)), layout_(new QVBoxLayout(this)) {
  // The static initializer installs the hook once per process, when the first page is built; later
  // pages skip it.
  static const bool drawing = (BaseOrderSession::setWhileRowSyncs(drawWhileRowsSync), true);
  (void)drawing;
  layout_->setContentsMargins(0, 0, 0, 0);
  if (initialEvent) initial_ = std::make_shared<const Json>(std::move(*initialEvent));
  factory_ = [this](OrderViewMode mode, bool isWide, const std::string& id, int idx, OrderEventCallback cb,
                    QWidget* p) {
    // Works on a copy, so the wrapped payContext goes to this one screen and env_ keeps the
    // original; otherwise every pay screen would add another wrapper.
    OrderPageEnv env = env_;
    if (mode == OrderViewMode::singlePay && !payOpenedBy_.empty() && env.payContext)
      env.payContext = [base = env.payContext, by = payOpenedBy_] {
        // The base context is fetched anew at each call and only openedBy is replaced.
        PayPanelContext context = base();
        context.openedBy = by;
        return context;
      };
    return defaultScreen(env, mode, isWide, id, idx, std::move(cb), p);
  };
  dispatch_ = [](OrderUiContext ctx, Json event) {
    return order_ui_dispatcher::handle_order_ui_event(std::move(ctx), std::move(event));
  };
  menuBackDialog_ = [](QWidget* over) { return showUnsavedOrderDialog(over); };
}

OrderPage::~OrderPage() = default;

// isVisible() is also false while a parent is hidden, so events that arrive then are passed back
// without effect.
bool OrderPage::shown() const { return !leaving_ && isVisible(); }

// Measures the top-level window rather than the page, and a width of exactly kWideFrom is already
// wide.
bool OrderPage::wide() const {
  const QWidget* w = window();
  const int width = w ? w->width() : this->width();
  return width <= 0 || width >= kWideFrom;  // a width that cannot be compared counts as wide
}

QString OrderPage::storeId() const { return env_.store ? env_.store->storeId() : QString(); }

// Qt sends this at every show, and started_ limits the setup to the first. The pipeline has to
// exist before _firstDispatch(), because handleUiEvent() hands events back unhandled without one.
void OrderPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  started_ = true;
  recall_ = initial_ && initial_->is_object() && initial_->value("from", Json("")) == "recall";
  pipeline_ = std::make_unique<EventPipeline<Json>>([this](Json e) { return _handleUiEventPre(std::move(e)); },
                                                    [this](Json e) { return _handleUiEventImpl(std::move(e)); },
                                                    [this](Json r) { return _handleUiEventPost(std::move(r)); });
  _firstDispatch();
}

void OrderPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Rebuilds only when the width crosses the limit, so ordinary resizing keeps the current screen
  // and what it holds. screenWide_ is empty until a first screen was made.
  if (started_ && screenWide_ && *screenWide_ != wide()) rebuild();
}

// Clearing dispatched_ lets the new event go out once, even if an earlier one already did. recall_
// is worked out again because it decides where the page exits to; nullopt clears both.
void OrderPage::setInitialEvent(std::optional<Json> event) {
  initial_ = event ? std::make_shared<const Json>(std::move(*event)) : nullptr;
  dispatched_ = false;
  recall_ = initial_ && initial_->is_object() && initial_->value("from", Json("")) == "recall";
  rebuild();
}

bool OrderPage::_hasSplits() const { return env_.orders && env_.orders->hasSplits(orderId_); }

// The mode is pushed first so the initial event finds a screen in place. rebuild() inside
// _pushMode() already tries to send that event, and dispatched_ turns the second try into a no-op.
void OrderPage::_firstDispatch() {
  _pushMode(_hasSplits() ? OrderViewMode::splitOverview : OrderViewMode::singleSplitMenu);
  _maybeDispatchInitial();
}

void OrderPage::_maybeDispatchInitial() {
  if (dispatched_ || !initial_ || !shown()) return;
  // Set before the timer fires, so rebuilds in between do not queue the event twice. The copy
  // below keeps the queued event unchanged if setInitialEvent() replaces initial_ meanwhile.
  dispatched_ = true;
  const Json copy = *initial_;
  // After the next drawn frame, never during the page's creation.
  QTimer::singleShot(0, this, [this, copy] {
    if (!shown()) return;
    runDetached([](QPointer<OrderPage> self, Json e) -> QCoro::Task<> {
      if (self) co_await self->handleUiEvent(std::move(e));
    }(this, copy));
  });
}

// With an empty stack the screen is dropped and none takes its place. Otherwise a new one is made
// only if the top mode or the width class differs from what is drawn. The factory reads subIdx_,
// so that has to be set before a mode is pushed.
void OrderPage::rebuild() {
  if (modes_.empty()) {
    if (screen_) screen_->deleteLater();
    screen_ = nullptr;
    screenMode_.reset();
    _maybeDispatchInitial();
    return;
  }
  const OrderViewMode top = modes_.back();
  const bool isWide = wide();
  if (!screen_ || screenMode_ != top || screenWide_ != isWide) {
    if (screen_) {
      // The request often comes from the old screen's own event, so it is hidden now and deleted
      // later; deleting it here would destroy an object whose code is still running.
      screen_->hide();
      screen_->deleteLater();
    }
    // Holds the page weakly, as a screen's coroutine may call back after the page is destroyed;
    // the event then returns as it came.
    OrderEventCallback callback = [self = QPointer<OrderPage>(this)](Json event) -> QCoro::Task<Json> {
      if (!self) co_return event;
      co_return co_await self->handleUiEvent(std::move(event));
    };
    screen_ = factory_(top, isWide, orderId_, subIdx_, std::move(callback), this);
    screenMode_ = top;
    screenWide_ = isWide;
    if (screen_) {
      layout_->addWidget(screen_);
      screen_->show();
    }
  }
  _maybeDispatchInitial();
}

void OrderPage::_pushMode(OrderViewMode mode) {
  if (leaving_) return;
  // A second tap on pay or split while the first waits for the daily number would stack
  // the same screen twice, and its back button would then seem to do nothing.
  const bool again = !modes_.empty() && modes_.back() == mode && mode != OrderViewMode::singleSplitMenu;
  if (!again) modes_.push_back(mode);
  rebuild();
}

// Popping the last mode leaves the page: {splitOverview, singleSplitMenu} goes back to the
// overview, while {singleSplitMenu} alone ends in _syncAndExit().
QCoro::Task<> OrderPage::_popMode() {
  if (!shown()) co_return;
  if (!modes_.empty()) modes_.pop_back();
  rebuild();
  if (modes_.empty()) co_await _syncAndExit();
}

// Replaces the whole stack, so no split or pay screen is left underneath and the next pop leaves
// the page.
void OrderPage::_clearAndPushMode() {
  if (!shown()) return;
  modes_ = {OrderViewMode::singleSplitMenu};
  rebuild();
}

QCoro::Task<Json> OrderPage::handleUiEvent(Json event) {
  if (!pipeline_) co_return event;
  co_return co_await pipeline_->execute(std::move(event));
}

QCoro::Task<Json> OrderPage::_handleUiEventPre(Json event) { co_return event; }

QCoro::Task<Json> OrderPage::_handleUiEventImpl(Json event) {
  if (!shown() || !event.is_object()) co_return event;
  const int idx = intOr(event, "sub_idx", -1);
  // Read again for each event, so the dispatcher gets the order's current kind.
  const std::string kind = env_.orders ? env_.orders->kind(orderId_) : std::string();
  OrderUiContext ctx{OrderScreen{this, env_.store, env_.orders, env_.snacks, env_.otp, env_.timecards, env_.services},
                     orderId_, idx, kind};
  co_return co_await dispatch_(std::move(ctx), std::move(event));
}

QCoro::Task<Json> OrderPage::_handleUiEventPost(Json result) {
  if (!shown() || !result.is_object()) co_return result;
  QPointer<OrderPage> self(this);
  const std::string op = opOf(result);
  // Set from every result, so one without sub_idx puts it back to -1.
  subIdx_ = intOr(result, "sub_idx", -1);
  if (op == "pay" || op == "split_pay") {
    // Cleared when the result names nobody, so the authorization of an earlier pay does not carry
    // over to this one.
    const auto by = result.find("authorized_by");
    payOpenedBy_ = by != result.end() && by->is_string() ? by->get<std::string>() : std::string();
    const bool numbered = co_await _numberBeforeOpening(QStringLiteral("Pay"));
    // self has to be tested first, since shown() would read members of a destroyed page.
    if (!self || !shown() || !numbered) co_return result;
    if (wide()) {
      _pushMode(OrderViewMode::singlePay);
    } else if (env_.go) {
      // Set before navigating, so events still under way find shown() false and change nothing
      // more.
      leaving_ = true;
      env_.go(QStringLiteral("/s/%1/app/handheld_pay_order").arg(storeId()),
              QVariantMap{{QStringLiteral("orderId"), QString::fromStdString(orderId_)}});
    }
  } else if (op == "pay_back" || op == "menu" || op == "save" || op == "receipt_done" || op == "send_done") {
    co_await _popMode();
  } else if (op == "payment_complete" || op == "order_voided" || op == "order_closed") {
    co_await _syncAndExit();
  } else if (op == "split_payment_complete") {
    co_await _popMode();
  } else if (op == "split") {
    const bool numbered = co_await _numberBeforeOpening(QStringLiteral("Split"));
    if (self && shown() && numbered) _pushMode(OrderViewMode::splitOverview);
  } else if (op == "split_back") {
    // With every split empty there is nothing to go back to but the plain menu; otherwise the
    // order is committed and the page left.
    if (env_.orders->allSplitsEmpty(orderId_))
      _clearAndPushMode();
    else
      co_await _syncAndExit();
  } else if (op == "menu_back") {
    co_await _handleMenuBack();
  } else if (op == "split_menu") {
    _pushMode(OrderViewMode::singleSplitMenu);
  } else if (op == "split_combined" || op == "split_reverted") {
    _clearAndPushMode();
  } else {
    if (self) rebuild();
  }
  co_return result;
}

// Returns true once ensureDailySeq() has finished and false if it threw. The page may be gone by
// then, so the success path touches no member and callers check their own pointer.
QCoro::Task<bool> OrderPage::_numberBeforeOpening(QString what) {
  QPointer<OrderPage> self(this);
  const std::optional<Json> order = env_.orders->snapshot(orderId_, -1);
  const Json seq = order ? order->value("daily_seq", Json()) : Json();
  // Pay and Split wait for the ticket number; a tap that waits says so, and one whose
  // number cannot be had says why nothing opens.
  if (!(seq.is_number() && seq.get<double>() > 0))
    env_.snack(env_.tickets().l10n().text(QStringLiteral("getting_ticket_number")));
  try {
    co_await env_.orders->ensureDailySeq(orderId_);
    co_return true;
  } catch (const std::exception& e) {
    if (self)
      env_.snack(l10n::filledIn(env_.tickets().l10n().text(QStringLiteral("ticket_number_unreachable")),
                                {what, QString::fromStdString(e.what())}));
  }
  co_return false;
}

// The order of the checks matters: a numbered order is popped even when empty, an unnumbered empty
// one is discarded without asking, and only an unnumbered order with content and auto_save off
// brings up the dialog.
QCoro::Task<> OrderPage::_handleMenuBack() {
  QPointer<OrderPage> self(this);
  const std::optional<Json> order = env_.orders->snapshot(orderId_, -1);
  std::optional<std::int64_t> seq;
  if (order && order->contains("daily_seq")) {
    const Json& v = (*order)["daily_seq"];
    if (v.is_number())
      seq = safeInt(v, 0);
    else if (!v.is_null())
      seq = parseInt64(v.is_string() ? v.get<std::string>() : v.dump());
  }
  const bool numbered = seq && *seq >= 1;
  // An order the session no longer has counts as empty, so it goes the discard way.
  const bool empty = !order || isOrderEmpty(*order);
  const bool autoSave = env_.flag("workflow", "auto_save");
  if (numbered) co_return co_await _popMode();
  if (empty) co_return _discardAndExit();
  if (autoSave) co_return co_await _popMode();
  const std::optional<_MenuBackDecision> answer = co_await menuBackDialog_(this);
  if (!self || !shown() || !answer) co_return;
  if (*answer == _MenuBackDecision::save)
    co_await _popMode();
  else if (*answer == _MenuBackDecision::discard)
    _discardAndExit();
}

// The shown() check also keeps a second closing event from starting a second commit, because
// _navigateAfterExit() sets leaving_.
QCoro::Task<> OrderPage::_syncAndExit() {
  if (!shown()) co_return;
  // The user leaves at once; the number and the upload finish under the store.
  if (env_.tasks) env_.tasks->start(QStringLiteral("commitOrder"), commitOrder(env_.orders, orderId_));
  _navigateAfterExit();
  co_return;
}

// Leaves first, so that leaving_ is already set when the order is dropped and later events on this
// page have no effect.
void OrderPage::_discardAndExit() {
  _navigateAfterExit();
  if (env_.tasks) env_.tasks->start(QStringLiteral("discardLocalOrder"), env_.orders->discardLocalOrder(orderId_));
}

void OrderPage::_navigateAfterExit() {
  if (!shown()) return;
  leaving_ = true;
  // go_home_after_recall wins over recall_: a recalled order returns to the recall list only while
  // the flag is off, and all others go to the store's root.
  const bool goHome = env_.flag("workflow", "go_home_after_recall");
  const QString target =
      (!goHome && recall_) ? QStringLiteral("/s/%1/app/recall").arg(storeId()) : QStringLiteral("/s/%1").arg(storeId());
  if (env_.go) env_.go(target, {});
}

}  // namespace kestrio
