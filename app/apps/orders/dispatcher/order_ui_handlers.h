#pragma once
// The dispatcher's handlers, shared between its source files. Each takes the event's
// context (and, where it reads them, the event's keys); none returns a value.
#include <QCoro/QCoroTask>
#include <QColor>
#include <QDateTime>
#include <optional>
#include <set>
#include <string>

#include "app/apps/orders/dispatcher/order_ui_dispatcher.h"
#include "app/apps/orders/dispatcher/order_ui_lines.h"
#include "app/widgets/pinpad_auth.h"

namespace kestrio {
class StoreContext;
struct ThemeData;
}

namespace kestrio::order_ui_dispatcher {

inline const QString kLogTag = QStringLiteral("OrderUiDispatcher");

// Selection, items and quantities.
QCoro::Task<> _handleTapDetail(OrderUiContext ctx, Json event);
QCoro::Task<> _moveSelectionUp(OrderUiContext ctx);
QCoro::Task<> _moveSelectionDown(OrderUiContext ctx);
QCoro::Task<> _handleSelectItem(OrderUiContext ctx, Json& event);
QCoro::Task<> _changeQty(OrderUiContext ctx, int delta);
QCoro::Task<> _handleSetQty(OrderUiContext ctx, Json event);

// Notes, separators and open items.
QCoro::Task<> _addNote(OrderUiContext ctx);
QCoro::Task<> _addOrderNote(OrderUiContext ctx);
QCoro::Task<> _insertLine(OrderUiContext ctx);
QCoro::Task<> _addOpenFood(OrderUiContext ctx);
QCoro::Task<> _addOpenBar(OrderUiContext ctx);

// Item edit, price change and to-go.
QCoro::Task<> _itemEdit(OrderUiContext ctx);
QCoro::Task<> _changePrice(OrderUiContext ctx);
QCoro::Task<> _toggleTogo(OrderUiContext ctx);

// Discounts, gratuity and tax exemption.
QCoro::Task<> _applyItemDiscount(OrderUiContext ctx);
QCoro::Task<> _applyOrderDiscount(OrderUiContext ctx);
QCoro::Task<> _applyGrat(OrderUiContext ctx);
QCoro::Task<bool> _showDiscountAuthDialog(OrderUiContext ctx, QString itemName);
QCoro::Task<> _handleTaxFree(OrderUiContext ctx);

// Split tickets: even and item splits, moves, combine, revert and the rest to pay.
QCoro::Task<> _handleEvenSplit(OrderUiContext ctx);
QCoro::Task<> _handleItemSplit(OrderUiContext ctx);
QCoro::Task<> _handleSplitAdd(OrderUiContext ctx, Json event);
QCoro::Task<> _handleToSub(OrderUiContext ctx, Json event);
QCoro::Task<> _handleToMaster(OrderUiContext ctx, Json event);
QCoro::Task<> _handleAllToMaster(OrderUiContext ctx, Json event);
QCoro::Task<> _handleSplitCombine(OrderUiContext ctx, Json& event);
QCoro::Task<> _handleSplitRevert(OrderUiContext ctx, Json& event);
QCoro::Task<> _handlePayRest(OrderUiContext ctx);

// The whole order: merge, guests, table and server.
QCoro::Task<> _handleOrderMerge(OrderUiContext ctx);
QCoro::Task<> _handleGuestCount(OrderUiContext ctx);
QCoro::Task<> _handleChangeTable(OrderUiContext ctx);
QCoro::Task<> _handleChangeServer(OrderUiContext ctx);
// Receipts and kitchen sends (a ticket is ctx.subIdx: -1 the master, 0 and up a split).
QCoro::Task<> _printReceipt(OrderUiContext ctx);
QCoro::Task<bool> _printKitchen(OrderUiContext ctx);  // false: nothing went out (declined, no order)
QCoro::Task<bool> _doPrintReceipt(OrderUiContext ctx, Json snapshot);
QCoro::Task<bool> _printKitchenNoUi(OrderScreen screen, int idx, Json snapshot, std::string orderId,
                                    bool autoReceiptAfterKitchen = false);
QCoro::Task<> _maybeAutoKitchenAfterReceiptNoUi(OrderScreen screen, bool enabled, int idx, std::string orderId);
// The automatic hooks decide at once, start their work in the background and return.
void _maybeAutoReceiptAfterSave(const OrderUiContext& ctx);
void _maybeAutoKitchenAfterSave(const OrderUiContext& ctx);
void _maybeAutoKitchenAfterPaid(const OrderUiContext& ctx);
void _maybeAutoReceiptAfterPaid(const OrderUiContext& ctx, const Json& event);
void _maybeAutoReceiptAfterVoid(const OrderUiContext& ctx, int idx);
// The receipt of a ticket in the background, marking it receipted when it printed;
// nothing while the order is in flight or without a receipt printer. `name` is the
// step's name in the failure log.
void _startAutoReceipt(const OrderUiContext& ctx, const QString& name);
// One automatic receipt run and one automatic kitchen run per order id at a time,
// shared by the master and split tickets and by every screen.
std::set<std::string>& _autoReceiptInFlight();
std::set<std::string>& _autoKitchenInFlight();
// A message for 4 seconds while the screen is shown, else a debug log line.
void _showSnackSafe(const OrderScreen& screen, const QString& message,
                    std::optional<QColor> background = std::nullopt);

// Voids, reopen and close. Each answers whether it happened.
QCoro::Task<bool> _handleOrderVoid(OrderUiContext ctx);
QCoro::Task<bool> _voidOrder(OrderUiContext ctx);
QCoro::Task<bool> _requireVoidAuth(const OrderUiContext& ctx);
QCoro::Task<bool> _showVoidConfirmDialog(QWidget* over);
QCoro::Task<bool> _showCreditCardVoidDialog(QWidget* over, Json cardPayments);
// "1 credit payment not voided yet. …" / "2 credit payments not voided yet. …"
QString _cardsNotVoidedText(int left);
QCoro::Task<bool> _doVoidPayments(OrderUiContext ctx);
QCoro::Task<> _doVoidOrder(OrderUiContext ctx);
void _maybeAutoKitchenAfterVoid(const OrderUiContext& ctx);
QCoro::Task<> _handleItemVoid(OrderUiContext ctx, Json event);
QCoro::Task<bool> _handleSplitReopen(OrderUiContext ctx);
QCoro::Task<bool> _handleOrderClose(OrderUiContext ctx);
// approved (or a card sale of unknown result), action not VOID, voided not true (texts
// upper-cased)
bool _isPaymentInForce(const Json& payment);
bool _isCardPayment(const Json& payment);

// Coupons and gift-card lines.
QCoro::Task<> _applyCoupon(OrderUiContext ctx);
QCoro::Task<> _addGiftCard(OrderUiContext ctx);

// Holds and release.
QCoro::Task<> _handleHold(OrderUiContext ctx);
QCoro::Task<> _handleOrderRelease(OrderUiContext ctx);
void _maybeAutoReceiptAfterHold(const OrderUiContext& ctx);
void _maybeAutoReceiptAfterHoldRelease(const OrderUiContext& ctx);
// The screen's clock (the system clock without one).
QDateTime _now(const OrderScreen& screen);

// Shared steps.
// Starts the selection write and does not wait for it.
void _select(const OrderUiContext& ctx, const std::optional<LineSelection>& selection);
// Microseconds since the epoch for new line ids, never the same twice.
std::int64_t _nowMicros();
// The workflow switch is exactly true.
bool _workflowOn(const OrderScreen& screen, const char* key);
// The fees document's data.tax as a number (0 when missing or unreadable).
double _storeTaxRate(const OrderScreen& screen);
// The texts in the store's language; English without a store.
l10n::AppLocalizations _textsOf(const OrderScreen& screen);
// The fees document's data.<key>; null without a store.
Json _feesValue(const OrderScreen& screen, const char* key);
// A node of the menu document's saved copy; an empty map when missing.
Json _menuNode(const OrderScreen& screen, const std::string& section, const std::string& id);
// The PIN pad's lookups over the store's users document (hashed codes and cards).
PinPadAccess _pinPadAccess(const StoreContext& store, OneTimeCodeClient* otp);
// The "house" document's data (null without a store).
Json _houseData(const OrderScreen& screen);
// The users document's employees ({"id", ...} maps sorted by id) and its administrator test.
Json _employees(const OrderScreen& screen);
bool _isAdminUser(const OrderScreen& screen, const std::string& id);
// The theme of the open store (the modern one without a store).
const ThemeData& _themeOf(const OrderScreen& screen);
// A line's or modifier line's id as text ("" without one).
std::string _idOf(const Json& line);

}  // namespace kestrio::order_ui_dispatcher
