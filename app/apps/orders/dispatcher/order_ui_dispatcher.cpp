/*
 * Turns an order event into one action on a ticket. handle_order_ui_event reads the op, has _auth
 * settle the permission, finds the op's row and awaits the handler the row names. Handlers read a
 * copy of the ticket through _buildOrderView and write through the OrderSession, so one that needs
 * the state after its own edit has to build a second view. Selection changes go through _select,
 * which starts the write and does not wait for it. The sender gets the event back, sometimes with
 * fields added, or an object with ok false when the action was refused or declined.
 */
#include "app/apps/orders/dispatcher/order_ui_dispatcher.h"

#include <QDateTime>
#include <chrono>
#include <stdexcept>

#include "app/apps/orders/dispatcher/order_ui_handlers.h"
#include "app/domain/orders/gift_card_line_rules.h"
#include "app/router/detached_task.h"
#include "app/services/access/store_access.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/event_pipeline.h"
#include "app/state/store/store_context.h"
#include "app/utils/log.h"
#include "app/utils/string_utils.h"
#include "app/widgets/pinpad_auth.h"

namespace kestrio::order_ui_dispatcher {
namespace {

// A missing key, a value that is not text and an event that is not an object all give nullopt, so
// callers cannot tell them apart and pick one fallback.
std::optional<std::string> textAt(const Json& event, const char* key) {
  if (!event.is_object()) return std::nullopt;
  auto it = event.find(key);
  if (it == event.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Anything but text becomes an empty string, which matches no kind, so callers can compare without
// checking the type first.
std::string upper(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()).toUpper().toStdString() : std::string();
}

// Runs detached, so the order id is taken by value: a reference could outlive the caller's string.
// The session is a bare pointer and has to outlive the write.
QCoro::Task<> clearSelection(OrderSession* session, std::string orderId, int idx) {
  co_await session->editOrder(
      std::move(orderId), [](Json& ticket) { ticket["selected"] = Json{{"detail_id", nullptr}, {"mod_id", nullptr}}; },
      idx);
}

}  // namespace

// ---- shared steps ----

std::string _idOf(const Json& line) {
  if (!line.is_object()) return {};
  auto it = line.find("id");
  if (it == line.end()) return {};
  // A numeric id such as 7 comes back as the text 7. Null and other types give an empty string,
  // which callers treat as a line without an id.
  if (it->is_string()) return it->get<std::string>();
  return it->is_number() ? it->dump() : std::string();
}

void _select(const OrderUiContext& ctx, const std::optional<LineSelection>& selection) {
  OrderSession* session = ctx.context.orders;
  // No selection means leave it where it is, so callers can pass on the result of a selection rule
  // without testing it.
  if (!session || !selection) return;
  // Started, not awaited: the write queues behind the edit it follows.
  runDetached(session->focusItem(selection->detailId, ctx.orderId, ctx.subIdx, selection->modId));
}

std::int64_t _nowMicros() {
  static std::int64_t last = 0;
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // Keeps the results strictly rising even when the clock repeats or steps back: after 1000, a
  // reading of 1000 gives 1001 and a reading of 990 then gives 1002. The static has no lock, so
  // calls belong on one thread.
  last = std::max<std::int64_t>(now, last + 1);
  return last;
}




// ---- the view of a ticket ----

const Json* _OrderView::currentDetail() const {
  if (selectedIndex < 0 || selectedIndex >= static_cast<int>(details.size())) return nullptr;
  // Points into this view's own details, so it is good only while the view lives and its details
  // are unchanged.
  return &details[selectedIndex];
}

std::optional<std::string> _OrderView::currentKind() const {
  const Json* line = currentDetail();
  if (!line || !line->is_object() || !line->contains("kind")) return std::nullopt;
  const Json& kind = (*line)["kind"];
  // A kind that is not text is given as its JSON text, so a null kind reads as null spelled out
  // and not as a missing one.
  return kind.is_string() ? kind.get<std::string>() : kind.dump();
}

// True for a separator line. The match is exact in case, unlike the gift card test below.
bool _OrderView::isLine() const { return currentKind() == std::optional<std::string>("SEPARATOR"); }

_OrderView _buildOrderView(const OrderUiContext& ctx) {
  _OrderView view;
  view.session = ctx.context.orders;
  view.orderId = ctx.orderId;
  view.idx = ctx.subIdx;
  // Without a session the view carries just the order id and the ticket index, so handlers test
  // the session or the current line before they edit.
  if (!view.session) return view;
  if (auto ticket = view.session->snapshot(ctx.orderId, ctx.subIdx)) {
    const Json& data = (*ticket)["data"];
    // Details are taken only when they are an array; a ticket of any other shape is seen as having
    // no lines.
    if (data.is_object() && data.contains("details") && data["details"].is_array()) view.details = data["details"];
  }
  view.selectedDetailId = view.session->selectedDetailId(ctx.orderId, ctx.subIdx);
  view.selectedModId = view.session->selectedModId(ctx.orderId, ctx.subIdx);
  if (view.selectedDetailId)
    for (std::size_t i = 0; i < view.details.size(); ++i)
      if (view.details[i].is_object() && view.details[i].value("id", Json()) == Json(*view.selectedDetailId)) {
        // The first line with the id wins. When none matches, for example after the selected line
        // was removed, the index is left at its default.
        view.selectedIndex = static_cast<int>(i);
        break;
      }
  return view;
}

bool _isSelectedGiftCard(const _OrderView& view) {
  const Json* line = view.currentDetail();
  return line && line->is_object() && upper(line->value("kind", Json())) == "GIFTCARD";
}

// ---- the permission step and the dispatch ----

QCoro::Task<Json> _auth(OrderUiContext ctx, Json event) {
  const QString key = orderUiPermissionKey(textAt(event, "op").value_or(std::string()));
  // Copied before the wait below; its page is a QPointer, so it reads null if the screen is closed
  // while the pad is open.
  const OrderScreen screen = ctx.context;
  bool granted = false;
  if (StoreContext* store = screen.store) {
    QPointer<QWidget> page = screen.page;
    OneTimeCodeClient* otp = screen.otp;
    PinPadPrompt pad = [store, page, otp](QString appKey) -> QCoro::Task<std::optional<QString>> {
      // A screen that has gone has nothing to open a pad over, so the prompt ends with no answer.
      if (!page) co_return std::nullopt;
      co_return co_await showPinPadDialog(page, std::move(appKey), _pinPadAccess(*store, otp));
    };
    const auto answer = co_await requestStoreAccess(*store, key, std::move(pad));
    if (!answer.ok())
      logw(kLogTag, QStringLiteral("Access to %1 refused: %2").arg(key, QString::fromStdString(answer.message())));
    // A failed request and a plain refusal both end as not granted; only the failure is logged.
    granted = answer.ok() && answer.value().granted;
    // The pay view records the employee whose PIN opened it as its tenders' cashier.
    const std::string op = textAt(event, "op").value_or(std::string());
    const std::optional<QString> employee = granted ? answer.value().employeeId : std::nullopt;
    // An approval by one-time code names no employee, so the event is left without a cashier in
    // that case, as it is when no employee id came back.
    if ((op == "pay" || op == "split_pay") && employee && !employee->isEmpty() &&
        *employee != AuthManager::kOtpVerified && event.is_object())
      event["authorized_by"] = employee->toStdString();
  } else {
    logw(kLogTag, QStringLiteral("Access to %1 refused: no store").arg(key));
  }
  if (granted) co_return event;
  // A screen gone while its pad was open may have taken its store with it.
  if (screen.page) _showSnack(screen, _textsOf(screen).text(QStringLiteral("not_authorized")));
  // The ok false is what a sender sees; the handler of the event stops on this object before any
  // action runs.
  co_return Json{{"status", "auth error"}, {"ok", false}};
}

// The op is checked before the permission step, so a malformed one throws before a PIN pad can
// open. A missing or null op still goes through _auth and then ends without an action.
QCoro::Task<Json> handle_order_ui_event(OrderUiContext ctx, Json event) {
  std::optional<std::string> op;
  if (event.is_object())
    if (auto it = event.find("op"); it != event.end() && !it->is_null()) {
      if (!it->is_string()) throw std::invalid_argument("order event op is not text: " + it->dump());
      op = it->get<std::string>();
    }
  Json granted = co_await _auth(ctx, std::move(event));
  if (!pipelineShouldContinue(granted) || !op) co_return granted;
  event = std::move(granted);

  const OrderUiOp* row = findOrderUiOp(*op);
  // An op with no row is not an error: the event goes back as it was granted.
  if (!row) co_return event;
  // Read from the ticket the event was raised on, before any switch to a split. A guarded op on a
  // selected gift card is dropped without a message.
  if (row->giftCardGuard && _isSelectedGiftCard(_buildOrderView(ctx))) co_return event;
  OrderUiContext target = ctx;
  if (row->splitOfEvent) {
    // An index that does not read as a whole number names no split ticket.
    const auto idx = _asIndex(event.value("sub_idx", Json()));
    // Negative numbers are turned away too, because -1 stands for the whole order and would widen
    // an action meant for one split.
    if (!idx || *idx < 0) co_return event;
    // Only the ticket changes: with sub_idx 2 sent from the master, the handler works on split 2
    // of the same order and screen.
    target = ctx.onTicket(static_cast<int>(*idx));
  }

  using A = OrderUiAction;
  switch (row->action) {
    case A::tapDetail: co_await _handleTapDetail(target, event); break;
    case A::moveUp: co_await _moveSelectionUp(target); break;
    case A::moveDown: co_await _moveSelectionDown(target); break;
    case A::plus: co_await _changeQty(target, 1); break;
    case A::minus: co_await _changeQty(target, -1); break;
    case A::setQty: co_await _handleSetQty(target, event); break;
    case A::itemNote: co_await _addNote(target); break;
    case A::note: co_await _addOrderNote(target); break;
    case A::itemSep: co_await _insertLine(target); break;
    case A::openFood: co_await _addOpenFood(target); break;
    case A::openBar: co_await _addOpenBar(target); break;
    case A::changePrice: co_await _changePrice(target); break;
    case A::itemEdit: co_await _itemEdit(target); break;
    case A::itemDisc: co_await _applyItemDiscount(target); break;
    case A::disc: co_await _applyOrderDiscount(target); break;
    case A::grat: co_await _applyGrat(target); break;
    case A::togo: co_await _toggleTogo(target); break;
    // This handler takes the event by reference and writes the new line's id into it, so the
    // sender finds detailId in the returned event.
    case A::selectItem: co_await _handleSelectItem(target, event); break;
    case A::taxFree: co_await _handleTaxFree(target); break;
    case A::evenSplit: co_await _handleEvenSplit(target); break;
    case A::itemSplit: co_await _handleItemSplit(target); break;
    case A::splitAdd: co_await _handleSplitAdd(target, event); break;
    case A::toSub: co_await _handleToSub(target, event); break;
    case A::toMaster: co_await _handleToMaster(target, event); break;
    case A::allToMaster: co_await _handleAllToMaster(target, event); break;
    case A::splitCombine: co_await _handleSplitCombine(target, event); break;
    case A::splitRevert: co_await _handleSplitRevert(target, event); break;
    case A::payRest: co_await _handlePayRest(target); break;
    case A::orderMerge: co_await _handleOrderMerge(target); break;
    case A::guestCount: co_await _handleGuestCount(target); break;
    case A::changeTable: co_await _handleChangeTable(target); break;
    case A::changeServer: co_await _handleChangeServer(target); break;
    // For ops that need the permission step and nothing more here.
    case A::nothing: break;
    case A::receipt: co_await _printReceipt(target); break;
    case A::receiptSlave: co_await _printReceipt(target); break;
    case A::send: {
      // A declined confirmation tells the sender that nothing went to the kitchen.
      const bool sent = co_await _printKitchen(target);
      if (!sent) co_return Json{{"ok", false}};
      break;
    }
    case A::save:
      // These two are plain calls, not awaited, so the save event does not wait for any printing
      // they set off.
      _maybeAutoReceiptAfterSave(target);
      _maybeAutoKitchenAfterSave(target);
      break;
    case A::hold: co_await _handleHold(target); break;
    case A::voidOrder:
    case A::splitVoid: {
      // A void that did not happen keeps the pay page where it is.
      const bool voided = co_await _handleOrderVoid(target);
      if (!voided) co_return Json{{"ok", false}};
      break;
    }
    case A::orderClose: {
      const bool closed = co_await _handleOrderClose(target);
      if (!closed) co_return Json{{"ok", false}};
      break;
    }
    case A::splitReopen: co_await _handleSplitReopen(target); break;
    case A::itemVoid: co_await _handleItemVoid(target, event); break;
    case A::orderRelease: co_await _handleOrderRelease(target); break;
    case A::paymentComplete:
      _maybeAutoKitchenAfterPaid(target);
      _maybeAutoReceiptAfterPaid(target, event);
      break;
    case A::giftCard: co_await _addGiftCard(target); break;
    case A::coupon: co_await _applyCoupon(target); break;
  }
  co_return event;
}

// ---- selection ----

QCoro::Task<> _handleTapDetail(OrderUiContext ctx, Json event) {
  const auto detailId = textAt(event, "detailId");
  if (!detailId || !ctx.context.orders) co_return;
  const auto modId = textAt(event, "modId");
  // Read before the new selection is written, since the choice below depends on what was selected
  // at the moment of the tap. With m1 selected, a tap on m1 selects its line and a tap on m2
  // selects m2.
  const auto selectedMod = ctx.context.orders->selectedModId(ctx.orderId, ctx.subIdx);
  // A tap on the modifier line already selected moves the selection up to its line.
  if (modId && modId != selectedMod) _select(ctx, LineSelection{*detailId, modId});
  else _select(ctx, LineSelection{*detailId, std::nullopt});
}

QCoro::Task<> _moveSelectionUp(OrderUiContext ctx) {
  const _OrderView view = _buildOrderView(ctx);
  _select(ctx, selectionAbove(view.details, view.selectedIndex, view.selectedModId));
  // Nothing is awaited here, so this statement is what makes the function a coroutine.
  co_return;
}

QCoro::Task<> _moveSelectionDown(OrderUiContext ctx) {
  const _OrderView view = _buildOrderView(ctx);
  _select(ctx, selectionBelow(view.details, view.selectedIndex, view.selectedModId));
  co_return;
}

// ---- items and quantities ----

QCoro::Task<> _handleSelectItem(OrderUiContext ctx, Json& event) {
  auto itemId = textAt(event, "item_id");
  // The second spelling counts only when item_id is absent. An item_id that is present but not
  // text ends the action instead of falling back.
  if (!event.contains("item_id")) itemId = textAt(event, "itemId");
  if (!itemId || itemId->empty() || !ctx.context.orders) co_return;
  // A gift card is sold with its card: the item opens the card dialog as the Gift Card
  // control does, and the line it adds is the card's.
  if (gift_card_rules::sellsGiftCard(_menuNode(ctx.context, "menu", *itemId))) {
    // The event gets no detailId on this path, as the dialog adds the line itself or is cancelled.
    co_await _addGiftCard(ctx);
    co_return;
  }
  const std::string catId = textAt(event, "cat_id").value_or(std::string());
  const Json qtyValue = event.value("qty", Json());
  // A missing or null qty means one.
  const std::int64_t qty = qtyValue.is_null() ? 1 : _asInt(qtyValue);
  OrderSession* session = ctx.context.orders;
  const std::string id =
      co_await session->insertDetailFromMenu(catId, *itemId, ctx.orderId, ctx.kind, &event, ctx.subIdx, qty, true);
  if (!id.empty()) _select(ctx, LineSelection{id, std::nullopt});
  // Written even when the insert gave no id, so an empty detailId tells the sender that no line
  // was added.
  event["detailId"] = id;
  // The number comes with the first item, so the kitchen and the guest see it early. A
  // backend out of reach only delays it (save and send ask again); the item and its
  // prompts go on.
  if (!_workflowOn(ctx.context, "create_order_on_change")) co_return;
  // By now the line is in the order, so a failure here must not escape and make the whole action
  // look failed.
  try {
    co_await session->ensureDailySeq(ctx.orderId);
  } catch (const std::exception& e) {
    logw(kLogTag, QStringLiteral("No ticket number yet for %1: %2")
                      .arg(QString::fromStdString(ctx.orderId), QString::fromUtf8(e.what())));
  }
}

QCoro::Task<> _changeQty(OrderUiContext ctx, int delta) {
  const _OrderView view = _buildOrderView(ctx);
  const Json* line = view.currentDetail();
  OrderSession* session = view.session;
  if (!line || !session) co_return;
  const bool modSelected = view.selectedModId.has_value();
  // A separator has no quantity to raise, but minus still takes it off.
  if (view.isLine() && delta > 0 && !modSelected) co_return;
  // A gift card's count follows its one load amount: it can only be taken off.
  if (_isSelectedGiftCard(view) && (modSelected || lineCount(*line) + delta > 0)) co_return;
  const std::string lineId = _idOf(*line);
  const std::string status = lineStatus(*line);

  if (modSelected) {
    // Modifiers of a voided line are frozen in both directions, whatever their own status.
    if (isVoidStatus(status)) co_return;
    const Json mods = _modsOf(*line);
    const int mi = _modIndexOf(mods, view.selectedModId);
    if (mi < 0) co_return;
    const std::string modStatus = lineStatus(mods[mi]);
    // A modifier marked TO_VOID can still be raised but not lowered; one already VOID can be
    // neither.
    if (modStatus == "VOID" || (modStatus == "TO_VOID" && delta < 0)) co_return;
    const std::string modId = *view.selectedModId;
    if (lineCount(mods[mi]) + delta > 0) {
      co_await session->changeModifierQty(ctx.orderId, ctx.subIdx, lineId, modId, delta);
      co_return;
    }
    std::optional<std::string> neighbour;
    // Chosen before the edit, while the positions still hold. Of a, b and c, taking off b selects
    // c and taking off c selects b. A lone modifier has no neighbour, so the selection goes back
    // to the line.
    if (mods.size() >= 2) neighbour = _idOf(mods[mi + 1 < static_cast<int>(mods.size()) ? mi + 1 : mi - 1]);
    co_await session->changeModifierQty(ctx.orderId, ctx.subIdx, lineId, modId, delta);
    _select(ctx, LineSelection{lineId, neighbour});
    co_return;
  }

  // The same rule as for modifiers: TO_VOID blocks minus only, VOID blocks both. A line without an
  // id cannot be addressed in an edit.
  if (lineId.empty() || status == "VOID" || (status == "TO_VOID" && delta < 0)) co_return;
  if (lineCount(*line) + delta > 0) {
    co_await session->changeDetailQty(ctx.orderId, ctx.subIdx, lineId, delta);
    co_return;
  }
  co_await session->changeDetailQty(ctx.orderId, ctx.subIdx, lineId, delta);
  // The first view is a copy from before the edit, so the remaining lines have to be read again.
  const _OrderView after = _buildOrderView(ctx);
  if (after.details.empty()) {
    runDetached(clearSelection(session, ctx.orderId, ctx.subIdx));
    co_return;
  }
  // Pairs the lines left after the edit with the position the line had before it, so the selection
  // stays near where the cashier was working.
  _select(ctx, selectionAfterRemoval(after.details, view.selectedIndex));
}

QCoro::Task<> _handleSetQty(OrderUiContext ctx, Json event) {
  const Json qtyValue = event.value("qty", Json());
  const std::int64_t qty = qtyValue.is_null() ? 1 : _asInt(qtyValue);
  // Zero and below are ignored, so this op cannot take a line off; that is left to minus and the
  // void ops.
  if (qty <= 0) co_return;
  const _OrderView view = _buildOrderView(ctx);
  const Json* line = view.currentDetail();
  if (!line || !view.session) co_return;
  const std::string lineId = _idOf(*line);
  if (lineId.empty() || isVoidStatus(lineStatus(*line))) co_return;
  // A gift card's count follows its one load amount.
  if (_isSelectedGiftCard(view)) co_return;
  const std::int64_t count = lineCount(*line);
  // The count already fits, so the order is not written for nothing.
  if (count == qty) co_return;
  // The session takes a difference, not a target: from 3 to 5 sends 2, from 3 to 1 sends -2. It
  // applies to the line even when one of its modifiers is selected.
  co_await view.session->changeDetailQty(ctx.orderId, ctx.subIdx, lineId, qty - count);
}

}  // namespace kestrio::order_ui_dispatcher
