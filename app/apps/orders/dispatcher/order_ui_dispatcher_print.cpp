// Receipts and kitchen sends from the order screens, by hand and after save, payment
// and void.
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <any>
#include <set>

#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/apps/orders/dispatcher/order_ui_handlers.h"
#include "app/router/detached_task.h"
#include "app/services/orders/order_ui_services.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_task_owner.h"
#include "app/utils/log.h"

namespace kestrio::order_ui_dispatcher {
namespace {

// Frees an order id of an in-flight set however the run ends.
class InFlight {
 public:
  // Does not insert the id: whoever starts the run puts it in the set first, and this object only
  // takes over its removal. The set is held by reference and must outlive the run, which the
  // function statics below do.
  InFlight(std::set<std::string>& set, std::string id) : set_(set), id_(std::move(id)) {}
  // A copy would free the id when the first of the two objects died, while the run was still
  // going.
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
  // Runs on each way out of the coroutine that holds it, be it a co_return, an exception or the
  // destruction of its frame. Erasing an id that is no longer there does nothing.
  ~InFlight() { set_.erase(id_); }

 private:
  std::set<std::string>& set_;
  std::string id_;
};

// Starts a background step under the store's owner, which logs "<name> failed: <error>".
void startBackground(const OrderScreen& screen, const QString& name, QCoro::Task<> task) {
  if (screen.services && screen.services->tasks) {
    screen.services->tasks->start(name, std::move(task));
    return;
  }
  // Without a store owner the task still runs, but on its own, and the name goes unused.
  runDetached(std::move(task));
}

std::optional<ReceiptPrintContext> receiptContext(const OrderScreen& screen) {
  if (!screen.services || !screen.services->receipts) return std::nullopt;
  return screen.services->receipts->context();
}

// Asks only whether a printer can be resolved, without printing. The automatic paths call it
// before they start a background task.
bool hasReceiptPrinter(const OrderScreen& screen) {
  const auto context = receiptContext(screen);
  return context && ReceiptPrintService::resolve(*context).has_value();
}

// Lowers the case so that "CREDIT" and "credit" compare alike. A value that is not a string gives
// an empty string, which matches none of the kinds or methods tested below.
std::string lowerText(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()).toLower().toStdString() : std::string();
}

// A print by hand needs the ticket number first; when the backend cannot give one the
// person is told, instead of the tap ending in silence.
QCoro::Task<bool> numberedOrSaid(const OrderUiContext& ctx, QString what) {
  // The copies live in this coroutine's own frame, so the code after the wait does not go through
  // the caller's reference.
  const OrderScreen screen = ctx.context;
  const std::string orderId = ctx.orderId;
  try {
    co_await screen.orders->ensureDailySeq(orderId);
    co_return true;
  } catch (const std::exception& e) {
    loge(kLogTag,
         QStringLiteral("%1 for %2: %3").arg(what, QString::fromStdString(orderId), QString::fromUtf8(e.what())));
  }
  // Reached only from the catch above. The text is built from the caller's words, as in "Receipt
  // not printed: no ticket number from the backend".
  _showSnackSafe(screen, what + QStringLiteral(": no ticket number from the backend"));
  co_return false;
}

// Shows a small modal question and resumes the caller with the answer. Only a click on Send gives
// true.
QCoro::Task<bool> confirmKitchenSend(QWidget* over) {
  auto* frame = new OrderDialogFrame(over, 380);
  auto* layout = new QVBoxLayout(frame->card());
  auto* title = new QLabel(QStringLiteral("Kitchen Confirmation"));
  QFont f = title->font();
  f.setPixelSize(20);
  f.setBold(true);
  title->setFont(f);
  layout->addWidget(title);
  layout->addWidget(new QLabel(QStringLiteral("Send to kitchen?")));
  auto* buttons = new QDialogButtonBox;
  QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
  QPushButton* send = buttons->addButton(QStringLiteral("Send"), QDialogButtonBox::AcceptRole);
  // The frame is the context object of both connections, so Qt drops them with it and the captured
  // pointer is not used after the frame is gone.
  QObject::connect(cancel, &QPushButton::clicked, frame, [frame] { frame->finish(false); });
  QObject::connect(send, &QPushButton::clicked, frame, [frame] { frame->finish(true); });
  layout->addWidget(buttons);
  const std::any answer = co_await OrderDialogFrame::run(frame);
  // The pointer form of any_cast gives null instead of throwing when the answer holds no bool, so
  // a dialog that ends without one counts as a no.
  const bool* sent = std::any_cast<bool>(&answer);
  co_return sent && *sent;
}

// The marks these steps write come after the order's own save (the page may have gone):
// they are saved at once, in one save, instead of waiting dirty for a later push.
QCoro::Task<> saveMarks(OrderScreen screen, std::string orderId) {
  // A failed save is logged and not raised: the paper is already out, and the marks remain in the
  // local session.
  const SaveResult saved = co_await screen.orders->upsertOrderRemote(orderId);
  if (!saved.ok())
    logw(kLogTag, QStringLiteral("Marks of %1 kept locally").arg(QString::fromStdString(orderId)),
         QString::fromStdString(saved.message()));
}

QCoro::Task<> kitchenAfterSave(OrderScreen screen, std::string orderId, int idx, bool receiptAfter) {
  // Made before the first test so that the early returns below free the id too.
  // _maybeAutoKitchenAfter has already put it in the set.
  InFlight flight(_autoKitchenInFlight(), orderId);
  if (!screen.store || !screen.orders) co_return;
  // The number has to exist before the snapshot is taken. A snapshot is a value of its own, so a
  // number given later would be missing from the ticket that is sent.
  co_await screen.orders->ensureDailySeq(orderId);
  auto snapshot = screen.orders->snapshot(orderId, idx);
  if (!snapshot) co_return;
  co_await _printKitchenNoUi(screen, idx, std::move(*snapshot), orderId, receiptAfter);
  co_await saveMarks(screen, orderId);
}

// Numbers the ticket and prints its receipt; true when it printed.
QCoro::Task<bool> printTicketReceipt(OrderScreen screen, std::string orderId, int idx,
                                     Json overrides = Json::object()) {
  // Same order as in the kitchen path: number first, snapshot second, or the receipt would print
  // without its number.
  co_await screen.orders->ensureDailySeq(orderId);
  auto snapshot = screen.orders->snapshot(orderId, idx);
  const auto context = receiptContext(screen);
  if (!snapshot || !context) co_return false;
  // The context is a local of this coroutine, so it stays alive until the awaited print has ended.
  auto print = ReceiptPrintService::printReceipt(*context, std::move(*snapshot), std::move(overrides));
  co_return (co_await std::move(print)).ok();
}

// Prints, marks, sends to the kitchen when asked, then saves. The save comes last so that one call
// covers the changes of both the receipt and the send. The caller has checked orders and put the
// id in the receipt set.
QCoro::Task<> receiptAfterSave(OrderScreen screen, std::string orderId, int idx, bool kitchenAfter) {
  InFlight flight(_autoReceiptInFlight(), orderId);
  const bool printed = co_await printTicketReceipt(screen, orderId, idx);
  // Without a print there is no mark, so isReceipted stays false and a later save or payment can
  // try again.
  if (!printed) co_return;
  co_await screen.orders->markReceipted(orderId, idx);
  co_await _maybeAutoKitchenAfterReceiptNoUi(screen, kitchenAfter, idx, orderId);
  co_await saveMarks(screen, orderId);
}

// The receipt without a kitchen send behind it, started through _startAutoReceipt.
QCoro::Task<> autoReceipt(OrderScreen screen, std::string orderId, int idx) {
  InFlight flight(_autoReceiptInFlight(), orderId);
  const bool printed = co_await printTicketReceipt(screen, orderId, idx);
  if (!printed) co_return;
  co_await screen.orders->markReceipted(orderId, idx);
  co_await saveMarks(screen, orderId);
}

// The voided lines struck through and the pay status; the ticket is not marked.
QCoro::Task<> receiptAfterVoid(OrderScreen screen, std::string orderId, int idx) {
  InFlight flight(_autoReceiptInFlight(), orderId);
  Json overrides{{"print_void_item", true}, {"void_overprint", true}, {"print_pay_status", true}};
  // The result is dropped on purpose: with no mark written, an automatic receipt after a later
  // save or payment is not held back by this one.
  co_await printTicketReceipt(screen, orderId, idx, std::move(overrides));
}

}  // namespace

// Orders with an automatic receipt under way, shared by the save, payment and void triggers. The
// key is the order id without the split, so a running receipt for split 0 also holds back one for
// split 1. A trigger inserts the id before it starts its task, and InFlight removes it at the end.
std::set<std::string>& _autoReceiptInFlight() {
  static std::set<std::string> ids;
  return ids;
}

// The same for kitchen sends, shared by the triggers after save, payment and receipt. The manual
// send does not look at it.
std::set<std::string>& _autoKitchenInFlight() {
  static std::set<std::string> ids;
  return ids;
}

// Prints a snapshot the caller has prepared and tells the person the outcome. Marking the ticket
// is left to the caller, which does so only on true.
QCoro::Task<bool> _doPrintReceipt(OrderUiContext ctx, Json snapshot) {
  const auto context = receiptContext(ctx.context);
  bool printed = false;
  if (context) printed = (co_await ReceiptPrintService::printReceipt(*context, std::move(snapshot))).ok();
  _showSnackSafe(ctx.context, printed ? QStringLiteral("Receipt sent to printer")
                                      : QStringLiteral("No receipt printer configured"));
  co_return printed;
}

QCoro::Task<> _printReceipt(OrderUiContext ctx) {
  OrderSession* orders = ctx.context.orders;
  if (!orders) co_return;
  const bool numbered = co_await numberedOrSaid(ctx, QStringLiteral("Receipt not printed"));
  if (!numbered) co_return;
  auto snapshot = orders->snapshot(ctx.orderId, ctx.subIdx);
  if (!snapshot) {
    _showSnackSafe(ctx.context, QStringLiteral("Order not found"));
    co_return;
  }
  // Index -1 is the whole order and carries no position. For the second of two splits, split_idx
  // is 1 and split_count 2, which prints as [2/2]. Only the snapshot is changed, so neither key
  // reaches the session.
  if (ctx.subIdx >= 0) {
    // The split's position prints on the title line; it is not stored.
    const auto master = orders->snapshot(ctx.orderId, -1);
    const Json splits = master ? master->value("splits", Json::array()) : Json::array();
    (*snapshot)["split_idx"] = ctx.subIdx;
    (*snapshot)["split_count"] = splits.is_array() ? splits.size() : 0;
  }
  const bool kitchenAfter = _workflowOn(ctx.context, "auto_kitchen_after_receipt");
  const bool printed = co_await _doPrintReceipt(ctx, std::move(*snapshot));
  if (!printed) co_return;
  // Marked before the kitchen step starts, so the receipt stays recorded whatever becomes of the
  // send.
  co_await orders->markReceipted(ctx.orderId, ctx.subIdx);
  if (kitchenAfter) {
    const OrderScreen screen = ctx.context;
    // Started in the background so that the tap ends with the receipt and does not wait for the
    // kitchen. The task gets its own copies of the screen and the id.
    startBackground(screen, QStringLiteral("auto_kitchen_after_receipt"),
                    _maybeAutoKitchenAfterReceiptNoUi(screen, true, ctx.subIdx, ctx.orderId));
  }
}

QCoro::Task<bool> _printKitchenNoUi(OrderScreen screen, int idx, Json snapshot, std::string orderId,
                                    bool autoReceiptAfterKitchen) {
  // Checked here so that callers need not know whether the kitchen service is present; without it
  // nothing is sent and the answer is false.
  if (!screen.orders || !screen.services || !screen.services->sendToKitchen) co_return false;
  KitchenSendRequest request;
  request.autoPack = true;
  request.autoReceiptAfterKitchen = autoReceiptAfterKitchen;
  request.forceUpsert = false;
  // Together with autoReceiptAfterKitchen, the only part of the request that differs between the
  // manual and the automatic sends.
  request.idx = idx;
  co_return co_await screen.services->sendToKitchen(std::move(snapshot), std::move(orderId), *screen.orders, request);
}

QCoro::Task<> _maybeAutoKitchenAfterReceiptNoUi(OrderScreen screen, bool enabled, int idx, std::string orderId) {
  if (!enabled || !screen.orders || !screen.orders->needsKitchenPrint(orderId, idx)) co_return;
  // No co_await stands between this test and the insert, so two runs on the same event loop cannot
  // both get through.
  if (_autoKitchenInFlight().count(orderId)) co_return;
  _autoKitchenInFlight().insert(orderId);
  // Must come after the test above. Made earlier, it would free the id of the other run when this
  // one returned as a duplicate.
  InFlight flight(_autoKitchenInFlight(), orderId);
  // Errors end here because receiptAfterSave still has to save the receipt mark after this step;
  // an exception passing through would skip that.
  try {
    co_await screen.orders->ensureDailySeq(orderId);
    // The final false keeps the send from asking for a receipt, since one has just been printed.
    if (auto snapshot = screen.orders->snapshot(orderId, idx))
      co_await _printKitchenNoUi(screen, idx, std::move(*snapshot), orderId, false);
  } catch (const std::exception& e) {
    loge(kLogTag, QStringLiteral("auto_kitchen_after_receipt failed: %1").arg(QString::fromUtf8(e.what())));
  }
}

// The send by hand: it tests neither for unsent lines nor the in-flight set, so a second tap sends
// again. False means that it stopped early, for want of a number or a ticket or because the person
// declined.
QCoro::Task<bool> _printKitchen(OrderUiContext ctx) {
  OrderSession* orders = ctx.context.orders;
  if (!orders) co_return false;
  const bool numbered = co_await numberedOrSaid(ctx, QStringLiteral("Not sent to kitchen"));
  if (!numbered) co_return false;
  auto snapshot = orders->snapshot(ctx.orderId, ctx.subIdx);
  if (!snapshot || !ctx.context.store) co_return false;
  if (_workflowOn(ctx.context, "send_confirm")) {
    bool confirmed = false;
    // With send_confirm on but no page to ask on, the question cannot be put and counts as
    // declined.
    if (ctx.context.page) confirmed = co_await confirmKitchenSend(ctx.context.page);
    if (!confirmed) co_return false;
  }
  const bool receiptAfter = _workflowOn(ctx.context, "auto_receipt_after_kitchen");
  logd(kLogTag, QStringLiteral("_printKitchen: autoReceiptAfterKitchen=%1 orderId=%2")
                    .arg(receiptAfter ? "true" : "false", QString::fromStdString(ctx.orderId)));
  co_await _printKitchenNoUi(ctx.context, ctx.subIdx, std::move(*snapshot), ctx.orderId, receiptAfter);
  co_return true;
}

void _maybeAutoReceiptAfterSave(const OrderUiContext& ctx) {
  OrderSession* orders = ctx.context.orders;
  if (!orders || !_workflowOn(ctx.context, "auto_receipt_after_save")) return;
  if (orders->isReceipted(ctx.orderId, ctx.subIdx) || _autoReceiptInFlight().count(ctx.orderId)) return;
  // Inserted before the task is made, so a second save arriving before the first receipt is done
  // finds the id and stops.
  _autoReceiptInFlight().insert(ctx.orderId);
  const bool kitchenAfter = _workflowOn(ctx.context, "auto_kitchen_after_receipt");
  if (!hasReceiptPrinter(ctx.context)) {
    _showSnackSafe(ctx.context, QStringLiteral("No receipt printer configured"));
    // No task has been started on this path, so no InFlight will free the id and it is erased by
    // hand. Left in, it would block the automatic receipts of this order.
    _autoReceiptInFlight().erase(ctx.orderId);
    return;
  }
  startBackground(ctx.context, QStringLiteral("auto_receipt_after_save"),
                  receiptAfterSave(ctx.context, ctx.orderId, ctx.subIdx, kitchenAfter));
}

// The key serves both as the workflow flag to test and as the name of the background task. A
// ticket with nothing unsent stops at needsKitchenPrint, so saving it again sends nothing.
void _maybeAutoKitchenAfter(const OrderUiContext& ctx, const char* key, bool receiptAfter) {
  OrderSession* orders = ctx.context.orders;
  if (!orders || !_workflowOn(ctx.context, key)) return;
  if (!orders->needsKitchenPrint(ctx.orderId, ctx.subIdx) || _autoKitchenInFlight().count(ctx.orderId)) return;
  _autoKitchenInFlight().insert(ctx.orderId);
  startBackground(ctx.context, QString::fromLatin1(key),
                  kitchenAfterSave(ctx.context, ctx.orderId, ctx.subIdx, receiptAfter));
}

void _maybeAutoKitchenAfterSave(const OrderUiContext& ctx) {
  _maybeAutoKitchenAfter(ctx, "auto_kitchen_after_save", _workflowOn(ctx.context, "auto_receipt_after_kitchen"));
}

// A payment has a receipt flag of its own, so the send after it does not ask for one, even with
// auto_receipt_after_kitchen on.
void _maybeAutoKitchenAfterPaid(const OrderUiContext& ctx) { _maybeAutoKitchenAfter(ctx, "auto_kitchen_after_paid", false); }

// Each exclusion has its own flag: a pickup order paid by credit prints unless one of the two
// matching flags is on. Kind is read from the ticket and method from the event; an event without a
// method never matches the credit exclusion.
void _maybeAutoReceiptAfterPaid(const OrderUiContext& ctx, const Json& event) {
  OrderSession* orders = ctx.context.orders;
  if (!orders || !_workflowOn(ctx.context, "auto_receipt_after_pay")) return;
  if (orders->isReceipted(ctx.orderId, ctx.subIdx)) return;
  const auto snapshot = orders->snapshot(ctx.orderId, ctx.subIdx);
  if (!snapshot) return;
  const std::string kind = lowerText(snapshot->value("kind", Json()));
  if (kind == "pickup" && _workflowOn(ctx.context, "auto_receipt_after_pay_exclude_pickup")) return;
  if (kind == "togo" && _workflowOn(ctx.context, "auto_receipt_after_pay_exclude_togo")) return;
  const Json method = event.is_object() ? event.value("method", Json()) : Json();
  if (lowerText(method) == "credit" && _workflowOn(ctx.context, "auto_receipt_after_pay_exclude_cc")) return;
  _startAutoReceipt(ctx, QStringLiteral("auto_receipt_after_pay"));
}

// Says nothing when there is no printer, unlike the receipt after save. The printer is tested
// before the insert, so this return leaves no id behind.
void _startAutoReceipt(const OrderUiContext& ctx, const QString& name) {
  if (_autoReceiptInFlight().count(ctx.orderId) || !hasReceiptPrinter(ctx.context)) return;
  _autoReceiptInFlight().insert(ctx.orderId);
  startBackground(ctx.context, name, autoReceipt(ctx.context, ctx.orderId, ctx.subIdx));
}

// Does not ask isReceipted: a ticket that already has its receipt gets another one showing the
// void. The index comes from the caller and can differ from ctx.subIdx.
void _maybeAutoReceiptAfterVoid(const OrderUiContext& ctx, int idx) {
  if (!ctx.context.orders || !_workflowOn(ctx.context, "auto_receipt_after_void")) return;
  if (_autoReceiptInFlight().count(ctx.orderId) || !hasReceiptPrinter(ctx.context)) return;
  _autoReceiptInFlight().insert(ctx.orderId);
  startBackground(ctx.context, QStringLiteral("auto_receipt_after_void"), receiptAfterVoid(ctx.context, ctx.orderId, idx));
}

}  // namespace kestrio::order_ui_dispatcher
