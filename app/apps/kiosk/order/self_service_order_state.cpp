/*
 * Holds the state of a self-service order page: the menu shown, the draft order, the cart's open
 * flag and the steps in progress, with changed() as the sign to read them again. Adding an item
 * makes sure a draft exists, sends a select_item event through dispatch, opens the item editor
 * when the answer asks for it and then shows a short message. Quantity changes and placing the
 * order use the same dispatch, while clearing edits the order through the session. The adding and
 * placing coroutines may outlive this object, so they hold a QPointer and test it before touching
 * members again.
 */
#include "app/apps/kiosk/order/self_service_order_state.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>
#include <stdexcept>

#include "app/apps/kiosk/widgets/self_service_image_gallery.h"
#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/apps/orders/dispatcher/order_ui_dispatcher.h"
#include "app/apps/orders/page/order_item_edit.h"
#include "app/platform/haptic_feedback.h"
#include "app/router/detached_task.h"
#include "app/state/menu_session.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_task_owner.h"
#include "app/utils/json_utils.h"
#include "app/widgets/network_image/network_image.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace ss = self_service;

namespace {

// Wraps the store's menu in the callbacks that the self_service functions read. Without a store
// the lists come back empty and node() yields an empty object, so callers need no null test. The
// callbacks hold plain pointers into the menu session and must not be kept beyond it.
ss::MenuSource selfServiceMenuSource(StoreContext* store) {
  ss::MenuSource source;
  MenuSession* menu = store ? &store->menu_session() : nullptr;
  // The saved copy throughout, as the nodes below: an unsaved edit never half shows.
  source.groupIds = [menu] { return menu ? menu->savedGroupIds("menu") : std::vector<std::string>{}; };
  source.catIds = [menu](const std::string& id) { return menu ? menu->savedSubsOf("menu", id) : std::vector<std::string>{}; };
  source.itemIds = [menu](const std::string& id) { return menu ? menu->savedSubsOf("menu", id) : std::vector<std::string>{}; };
  // Static because node() returns a reference: the fallback has to outlive both the call and the
  // source.
  static const Json none = Json::object();
  const Json* nodes = menu ? &menu->orig({"data", "menu"}) : nullptr;
  // The explicit return type matters: without it the lambda would return a copy of the node.
  source.node = [nodes](const std::string& id) -> const Json& {
    if (!nodes || !nodes->is_object()) return none;
    const auto it = nodes->find(id);
    return it == nodes->end() ? none : *it;
  };
  return source;
}

// True for the JSON boolean true alone. A missing key, 1 or the string "true" all give false, and
// an event that is not an object is not searched.
bool selfServiceTrue(const Json& event, const char* key) {
  return event.is_object() && event.value(key, Json()) == Json(true);
}

}  // namespace

SelfServiceOrderState::SelfServiceOrderState(OrderPageEnv env, ss::SelfServiceApp app, QWidget* page)
    : QObject(page), env_(std::move(env)), variant_(ss::variantFor(app)), page_(page) {
  // The default route for events. It is a replaceable member, and send() goes through whatever is
  // set here at the time.
  dispatch = [](OrderUiContext ctx, Json event) {
    return order_ui_dispatcher::handle_order_ui_event(std::move(ctx), std::move(event));
  };
  _loadMenuData();
}

SelfServiceOrderState::~SelfServiceOrderState() = default;

// With a task owner the work is started under its name; without one it runs detached and nothing
// here can wait for it.
void SelfServiceOrderState::start(const QString& name, QCoro::Task<> task) {
  if (env_.tasks) env_.tasks->start(name, std::move(task));
  else runDetached(std::move(task));
}

// Reads the categories, then the items of the selected one, and emits changed() after each of the
// two steps. The first category is chosen if none was selected before; an earlier choice is kept.
// An empty menu stops before the items.
void SelfServiceOrderState::_loadMenuData() {
  if (!env_.store) return;
  _categories = ss::menuCategories(selfServiceMenuSource(env_.store), variant_);
  emit changed();
  if (_categories.empty()) return;
  if (!_selectedCatId) _selectedCatId = _categories.front().id;
  _loadItemsForCategory(*_selectedCatId);
}

void SelfServiceOrderState::_loadItemsForCategory(const std::string& catId) {
  if (!env_.store) return;
  _items = ss::itemsForCategory(selfServiceMenuSource(env_.store), catId, variant_);
  emit changed();
}

// The id is set before the items load, so listeners to the changed() from that load see the new
// category together with its items.
void SelfServiceOrderState::selectCategory(const std::string& catId) {
  _selectedCatId = catId;
  _loadItemsForCategory(catId);
}

// From here on _ensureDraftOrderId() returns this id instead of creating an order. An empty id
// counts as no draft.
void SelfServiceOrderState::adoptDraft(const std::string& orderId) {
  _draftOrderId = orderId;
  emit changed();
}

// Drops this object's ties to the draft and does not touch the order itself. The task goes as
// well, so the next add starts a new creation instead of waiting on the old one.
void SelfServiceOrderState::forgetDraft() {
  _draftOrderId.reset();
  _draftTask.reset();
  emit changed();
}

std::optional<Json> SelfServiceOrderState::draftSnapshot() const {
  if (!env_.orders || !_draftOrderId || _draftOrderId->empty()) return std::nullopt;
  return env_.orders->snapshot(*_draftOrderId);
}

// Built afresh for each event, so it carries the draft's id as it is at that moment. Without a
// draft the id is an empty string, which is why the adding methods make sure of one before they
// send.
OrderUiContext SelfServiceOrderState::uiContext() const {
  const std::string id = _draftOrderId.value_or("");
  return OrderUiContext{OrderScreen{page_, env_.store, env_.orders, env_.snacks, env_.otp, env_.timecards, env_.services},
                        id, -1, env_.orders ? env_.orders->kind(id) : std::string()};
}

// Looked up on each call, so texts made after a change of the store's locale use the new one;
// without a store they are English.
l10n::AppLocalizations SelfServiceOrderState::texts() const {
  return l10n::localizationsForCode(env_.store ? env_.store->locale() : QStringLiteral("en"));
}

QCoro::Task<Json> SelfServiceOrderState::send(Json event) { co_return co_await dispatch(uiContext(), std::move(event)); }

// Creates the order and reports through the task, not by throwing: waiters read id or error once
// done is set. The shared pointer is taken by value, so the task lives until finished() has been
// emitted even if _draftTask is dropped meanwhile.
QCoro::Task<> SelfServiceOrderState::createDraft(std::shared_ptr<SelfServiceDraftTask> task) {
  QPointer<SelfServiceOrderState> self(this);
  try {
    if (!env_.orders || !env_.store) throw std::runtime_error("Failed to create draft order");
    Json overrides = Json::object();
    overrides["source"] = variant_.source;
    overrides["type"] = "instore";
    if (variant_.tableOverrides && draftTableKeys) {
      const Json keys = draftTableKeys();
      // Keys from draftTableKeys() can add to or replace the two set above, but just with
      // non-empty strings: "5" is copied, while "" and the number 5 are left out.
      for (const auto& [key, value] : keys.items())
        if (value.is_string() && !value.get<std::string>().empty()) overrides[key] = value;
    }
    const std::string storeId = env_.store->storeId().toStdString();
    Json order;
    // A createOrder hook, when set, stands in for the session's own call and gets the same
    // arguments.
    if (createOrder) order = co_await createOrder(storeId, overrides, variant_.serviceType);
    else order = co_await env_.orders->createOrder(storeId, overrides, variant_.serviceType);
    const std::string id = ss::textOf(order.value("uuid", Json()));
    if (id.empty()) throw std::runtime_error("Failed to create draft order");
    task->id = id;
    if (self) {
      self->_draftOrderId = id;
      if (self->shown()) emit self->changed();
      // Awaited before done is set, so callers already waiting on the task go on after this hook
      // has finished.
      if (self->afterDraftCreated) co_await self->afterDraftCreated(id);
    }
  } catch (const std::exception& e) {
    task->error = e.what();
    if (task->error.empty()) task->error = "Failed to create draft order";
  }
  // Must be set before finished() is emitted: _ensureDraftOrderId() tests it to decide whether
  // there is still a signal to wait for.
  task->done = true;
  // A failed creation is forgotten, so the next add tries again.
  if (self && self->_draftTask == task) self->_draftTask.reset();
  emit task->finished();
}

// Returns the draft's id, creating the order on first use. Callers that arrive during the creation
// share one task, so two quick taps on different items end up in one order. A failed creation is
// thrown to each caller that waited for it.
QCoro::Task<std::string> SelfServiceOrderState::_ensureDraftOrderId() {
  // A copy: co_return moves from what it is given.
  if (_draftOrderId && !_draftOrderId->empty()) co_return std::string(*_draftOrderId);
  std::shared_ptr<SelfServiceDraftTask> task = _draftTask;
  if (!task) {
    task = std::make_shared<SelfServiceDraftTask>();
    // Stored before the start, because createDraft() may run to its end inside start() and clears
    // _draftTask itself; storing it afterwards would keep a finished task.
    _draftTask = task;
    emit changed();
    start(QStringLiteral("self_service_draft"), createDraft(task));
  }
  // If the creation has already ended, finished() was emitted before anyone listened, and waiting
  // for it would hang.
  if (!task->done) co_await qCoro(task.get(), &SelfServiceDraftTask::finished);
  if (!task->error.empty()) {
    if (shown()) emit changed();
    throw std::runtime_error(task->error);
  }
  // Taken from the task, which this coroutine holds itself, and not from _draftOrderId, which may
  // have been reset during the wait.
  co_return std::string(task->id);
}

// Gives the line's id, or none when no category is selected, the dispatcher returned no detailId
// or the page is no longer shown. The category is tested first so that no draft is created for an
// add that cannot happen.
QCoro::Task<std::optional<std::string>> SelfServiceOrderState::_selectMenuItem(std::string itemId) {
  if (!_selectedCatId || _selectedCatId->empty()) co_return std::nullopt;
  QPointer<SelfServiceOrderState> self(this);
  co_await _ensureDraftOrderId();
  if (!self) co_return std::nullopt;
  Json event = {{"op", "select_item"}, {"item_id", itemId}, {"cat_id", *_selectedCatId}};
  event = co_await send(std::move(event));
  if (!self || !shown()) co_return std::nullopt;
  const std::string lineId = ss::textOf(event.is_object() ? event.value("detailId", Json()) : Json());
  if (lineId.empty()) co_return std::nullopt;
  // One flag is enough to open the editor. It is awaited, so the caller's "Added" message comes
  // after the editor has closed.
  if (selfServiceTrue(event, "prompt_price") || selfServiceTrue(event, "prompt_qty") ||
      selfServiceTrue(event, "prompt_mod"))
    co_await _openItemEditor(lineId);
  co_return lineId;
}

QCoro::Task<> SelfServiceOrderState::_addItemToCart(std::string itemId, std::string name) {
  haptic_feedback::selectionClick();
  QPointer<SelfServiceOrderState> self(this);
  if (variant_.closeCartOnAdd && _cartOpen) {
    _cartOpen = false;
    emit changed();
  }
  const auto lineId = co_await _selectMenuItem(itemId);
  // Only a line the dispatcher made or raised is worth the message.
  if (!self || !shown() || !lineId) co_return;
  env_.snack(QStringLiteral("Added %1").arg(QString::fromStdString(name)), std::nullopt, 1000);
}

// Adds an item at one of its several prices. It follows the path of _selectMenuItem() but puts the
// chosen price on the line before any editor opens, and of the prompt flags it heeds prompt_mod
// alone.
QCoro::Task<> SelfServiceOrderState::_addItemToCartWithSubPrice(std::string itemId, std::string name, Json subPrice) {
  QPointer<SelfServiceOrderState> self(this);
  if (variant_.closeCartOnAdd && _cartOpen) {
    _cartOpen = false;
    emit changed();
  }
  if (!_selectedCatId || _selectedCatId->empty()) co_return;
  const std::string orderId = co_await _ensureDraftOrderId();
  if (!self) co_return;
  Json event = {{"op", "select_item"}, {"item_id", itemId}, {"cat_id", *_selectedCatId}};
  event = co_await send(std::move(event));
  if (!self || !shown()) co_return;
  const std::string lineId = ss::textOf(event.is_object() ? event.value("detailId", Json()) : Json());
  if (lineId.empty()) co_return;
  co_await env_.orders->setDetailSubPrice(lineId, -1, orderId, subPrice);
  if (!self || !shown()) co_return;
  if (selfServiceTrue(event, "prompt_mod")) {
    co_await _openItemEditor(lineId);
    if (!self || !shown()) co_return;
  }
  // With the name Tea and the label Large the message reads "Added Tea Large"; with an empty label
  // it is "Added Tea", without a trailing space.
  const std::string label = ss::subPriceLabel(subPrice, env_.store && env_.store->isLan2());
  env_.snack(QString::fromStdString(label.empty() ? "Added " + name : "Added " + name + " " + label), std::nullopt,
             1000);
}

void SelfServiceOrderState::_showItemDetail(const Json& record, const std::vector<std::string>& pictures,
                                            const Json& subPrices, bool multiPrice, bool hasMods) {
  const std::string id = ss::textOf(record.value("id", Json()));
  const std::string name = ss::textOf(record.value("name", Json()));
  const bool kiosk = variant_.app == ss::SelfServiceApp::kiosk;
  // On the kiosk an item with modifiers skips this dialog and goes straight to the add, where the
  // dispatcher's answer can open the editor.
  if (kiosk && hasMods) {
    start(QStringLiteral("self_service_add"), _addItemToCart(id, name));
    return;
  }
  if (!page_) return;
  auto* frame = new OrderDialogFrame(page_, kiosk ? 640 : 500);
  frame->setObjectName(QStringLiteral("selfServiceItemDetail"));
  auto* layout = new QVBoxLayout(frame->card());
  layout->setSpacing(12);
  if (kiosk) {
    auto* row = new QHBoxLayout;
    auto* title = new QLabel(QString::fromStdString(name));
    ui::setRole(title, "title");
    // QLabel otherwise guesses the format, and a menu name that looks like markup would be
    // rendered as such.
    title->setTextFormat(Qt::PlainText);
    // Ignoring the title's own width keeps a long name from widening the card or pushing the close
    // button out.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title, 1);
    auto* close = new QPushButton(QStringLiteral("✕"));
    close->setObjectName(QStringLiteral("detailClose"));
    close->setFlat(true);
    QObject::connect(close, &QPushButton::clicked, frame, [frame] { frame->finish(); });
    row->addWidget(close);
    layout->addLayout(row);
  }
  const NetworkImage::Fallback fallback{QStringLiteral("🍽"), 72, true};
  // Outside the kiosk one or more pictures go to the gallery. The kiosk shows a single picture at
  // the card's width and several in a strip dragged sideways; with no picture both show the
  // fallback.
  if (!kiosk && !pictures.empty()) {
    layout->addWidget(new SelfServiceImageGallery(pictures));
  } else if (pictures.size() == 1) {
    auto* picture = new NetworkImage(QString::fromStdString(pictures.front()), fallback);
    picture->setFixedHeight(280);
    picture->setCornerRadius(ui::metrics::radiusCard);
    layout->addWidget(picture);
  } else if (pictures.size() > 1) {
    auto* strip = new QScrollArea;
    strip->setFixedHeight(296);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    // On the kiosk this is 600 * 0.92 = 552, narrower than the 640 of the dialog.
    const int pageWidth = static_cast<int>((kiosk ? 600 : 460) * 0.92);
    for (const auto& url : pictures) {
      auto* picture = new NetworkImage(QString::fromStdString(url), fallback);
      picture->setFixedSize(pageWidth, 280);
      picture->setCornerRadius(ui::metrics::radiusCard);
      row->addWidget(picture);
    }
    strip->setWidget(inner);
    QScroller::grabGesture(strip->viewport(), QScroller::LeftMouseButtonGesture);
    layout->addWidget(strip);
  } else {
    auto* plain = new NetworkImage(QString(), fallback);
    plain->setFixedHeight(kiosk ? 200 : 160);
    plain->setCornerRadius(ui::metrics::radiusCard);
    layout->addWidget(plain);
  }
  if (!kiosk) {
    auto* title = new QLabel(QString::fromStdString(name));
    ui::setRole(title, "title");
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    layout->addWidget(title);
  }
  const std::string description = ss::textOf(record.value("description", Json()));
  if (!description.empty()) {
    auto* text = new QLabel(QString::fromStdString(description));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    if (kiosk) text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
  }
  QPointer<SelfServiceOrderState> self(this);
  const bool lan2 = env_.store && env_.store->isLan2();
  if (multiPrice) {
    auto* heading = new QLabel(texts().text(QStringLiteral("select_option")));
    ui::setRole(heading, "heading");
    layout->addWidget(heading);
    for (const auto& entry : safeListOfMaps(subPrices)) {
      auto* button = new QPushButton(QString::fromStdString(ss::subPriceLabel(entry, lan2)));
      ui::setRole(button, "tonal");
      button->setMinimumHeight(48);
      // The values are captured by copy, since the record and price list passed in may be gone by
      // the time of the click. The dialog is finished first so that an editor opened by the add
      // does not come up over it, and self is tested because this object may have gone while the
      // dialog was open.
      QObject::connect(button, &QPushButton::clicked, frame, [self, frame, id, name, entry] {
        frame->finish();
        if (self) self->start(QStringLiteral("self_service_add"), self->_addItemToCartWithSubPrice(id, name, entry));
      });
      layout->addWidget(button);
    }
  } else {
    auto* price = new QLabel(QString::fromStdString(ss::textOf(record.value("price_label", Json()))));
    ui::setRole(price, "bignumber");
    layout->addWidget(price);
    auto* add = new QPushButton(QStringLiteral("🛒  ") + texts().text(QStringLiteral("add_to_cart")));
    add->setObjectName(QStringLiteral("detailAdd"));
    ui::setRole(add, "filled");
    add->setMinimumHeight(52);
    QObject::connect(add, &QPushButton::clicked, frame, [self, frame, id, name] {
      frame->finish();
      if (self) self->start(QStringLiteral("self_service_add"), self->_addItemToCart(id, name));
    });
    layout->addWidget(add);
  }
  if (!kiosk) {
    auto* close = new QPushButton(texts().text(QStringLiteral("close")));
    close->setObjectName(QStringLiteral("detailClose"));
    ui::setRole(close, "text");
    QObject::connect(close, &QPushButton::clicked, frame, [frame] { frame->finish(); });
    layout->addWidget(close, 0, Qt::AlignRight);
  }
  // The frame is passed as a parameter, not captured: the lambda object dies at the end of this
  // statement, while a coroutine's parameters live on in its own state.
  runDetached([](OrderDialogFrame* f) -> QCoro::Task<> { co_await OrderDialogFrame::run(f); }(frame));
}

// Opens the editor for one line of the draft and resumes when it closes, so callers can await the
// guest's edits.
QCoro::Task<> SelfServiceOrderState::_openItemEditor(std::string lineId) {
  if (!page_ || !_draftOrderId) co_return;
  QWidget* window = page_->window();
  const bool full = variant_.editorFullWidth;
  auto* frame = new OrderDialogFrame(page_, full ? window->width() : variant_.editorWidth);
  frame->setObjectName(QStringLiteral("selfServiceItemEditor"));
  auto* layout = new QVBoxLayout(frame->card());
  layout->setContentsMargins(0, 0, 0, 0);
  // The pane gets two callbacks that both close the frame. The guarded pointer makes a late call
  // harmless once the frame has been deleted.
  QPointer<OrderDialogFrame> guard(frame);
  auto* pane = new OrderItemEditPane(
      env_, *_draftOrderId, -1, lineId, [guard] { if (guard) guard->finish(); },
      [guard] { if (guard) guard->finish(); }, false);
  if (full) {
    // A window 1080 wide gives 1032; a very narrow one still gets 320. Below, the minimum height
    // is capped by the same product as the maximum, so the two cannot cross in a low window.
    pane->setMinimumWidth(std::max(320, window->width() - 48));
    pane->setMaximumHeight(static_cast<int>(window->height() * variant_.editorMaxHeight));
    pane->setMinimumHeight(std::min(560, static_cast<int>(window->height() * variant_.editorMaxHeight)));
  } else {
    // The variant's size is an upper bound: in a window 700 high the pane gets at most 630.
    pane->setFixedSize(std::min(variant_.editorWidth, window->width()),
                       std::min(variant_.editorHeight, static_cast<int>(window->height() * 0.9)));
  }
  layout->addWidget(pane);
  co_await OrderDialogFrame::run(frame);
}

QCoro::Task<> SelfServiceOrderState::_changeDetailQty(std::string lineId, int step) {
  if (!_draftOrderId || _draftOrderId->empty() || !env_.orders) co_return;
  // Lowering a sent line would void food the kitchen has: that takes staff, a PIN and a
  // reason, never a guest's tap.
  if (step <= 0 && !ss::isUnsentDetail(draftSnapshot(), lineId)) co_return;
  QPointer<SelfServiceOrderState> self(this);
  // The dispatcher acts on the selected line: the selection must be in place first.
  co_await env_.orders->focusItem(lineId, *_draftOrderId, -1);
  if (!self) co_return;
  Json event = Json::object();
  // Just the sign of step counts: 1 and 5 both send a single "+", and 0 is treated as lowering.
  event["op"] = step > 0 ? "+" : "-";
  co_await send(std::move(event));
}

QCoro::Task<> SelfServiceOrderState::_clearTicket() {
  if (!_draftOrderId || _draftOrderId->empty() || !env_.orders) co_return;
  // The edit runs inside editOrder() on the order handed to it, so it captures nothing.
  // ss::detailsAfterClear() decides which lines stay; an order without a data object gets an empty
  // one first.
  BaseOrderSession::EditFn clear = [](Json& order) {
    if (!order["data"].is_object()) order["data"] = Json::object();
    order["data"]["details"] = ss::detailsAfterClear(order["data"].value("details", Json()));
  };
  co_await env_.orders->editOrder(*_draftOrderId, std::move(clear));
}

QCoro::Task<> SelfServiceOrderState::_placeOrder() {
  // _placing blocks a second tap while the first is still under way, so the order is not sent
  // twice.
  if (!_draftOrderId || _draftOrderId->empty() || _placing || !env_.orders) co_return;
  QPointer<SelfServiceOrderState> self(this);
  // The id and the session pointer are copied to locals because the steps after the first wait may
  // run when this object is gone.
  const std::string orderId = *_draftOrderId;
  _placing = true;
  emit changed();
  OrderSession* orders = env_.orders;
  try {
    Json event = Json::object();
    event["op"] = "send";
    const Json result = co_await send(std::move(event));
    // {"ok": false}: the guest declined the kitchen confirmation, nothing went out.
    const bool sent = !(result.is_object() && result.value("ok", Json()) == Json(false));
    if (sent) {
      // Reached only after the dispatcher's send has finished; the upload comes last, and a failed
      // one is thrown so that it ends in the same message as other errors.
      co_await orders->ensureDailySeq(orderId);
      const SaveResult saved = co_await orders->upsertOrderRemote(orderId);
      if (!saved.ok()) throw std::runtime_error(saved.message().empty() ? "upload failed" : saved.message());
      if (self && self->shown()) self->env_.snack(self->texts().text(QStringLiteral("order_sent_kitchen")), std::nullopt, 2000);
    }
  } catch (const std::exception& e) {
    if (self && self->shown())
      self->env_.snack(QStringLiteral("Failed to place order: %1").arg(QString::fromUtf8(e.what())), std::nullopt,
                       3000);
  }
  if (!self || !self->shown()) co_return;
  _placing = false;
  emit changed();
}

void SelfServiceOrderState::setPaying(bool paying) {
  _paying = paying;
  emit changed();
}

void SelfServiceOrderState::setStaffNeeded(const std::string& orderId) {
  _staffOrderId = orderId;
  emit changed();
}

// Opens or closes the cart, with a haptic tap where the variant asks for it. _dismissCart() can
// only close, and emits nothing when the cart is closed already.
void SelfServiceOrderState::_toggleCart() {
  if (variant_.hapticOnToggle) haptic_feedback::mediumImpact();
  _cartOpen = !_cartOpen;
  emit changed();
}

void SelfServiceOrderState::_dismissCart() {
  if (!_cartOpen) return;
  _cartOpen = false;
  emit changed();
}

}  // namespace kestrio
