// Actions on the whole order: merge another order into it, and change its guests, table
// or server on the order and every split ticket at once.
#include <QString>

#include "app/domain/orders/order_split_rules.h"
#include "app/apps/orders/dispatcher/order_ui_handlers.h"
#include "app/apps/orders/split/split_dialogs.h"
#include "app/apps/orders/dispatcher/table_selection_dialog.h"
#include "app/state/day/timecard_session.h"
#include "app/state/orders/order_session.h"

namespace kestrio::order_ui_dispatcher {
namespace {

// Gives an id as text whether the JSON holds it as a string or a number: "12" and 12 both come
// back as 12, so ids of either type can be compared. A string is taken without the quotes dump()
// would add, and null gives an empty string.
std::string orderUiDispatcherOrderTextOf(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return value.dump();
}

// Falls back to 0 for a non-object, a missing key or a value that is not a number, so the text "4"
// also reads as 0. The cast drops a fraction: 2.7 becomes 2.
int wholeAt(const Json& map, const char* key) {
  if (!map.is_object() || !map.contains(key) || !map[key].is_number()) return 0;
  return static_cast<int>(map[key].get<double>());
}

// A key that is present but null counts as absent, which lets the callers below fall through to
// their second source.
bool has(const Json& map, const char* key) { return map.is_object() && map.contains(key) && !map[key].is_null(); }

// Returns a copy of data.order, or an empty object at the first level that is missing or of the
// wrong type. The type is tested first because value() throws on anything but an object.
Json orderBlockOf(const Json& ticket) {
  if (!ticket.is_object() || !ticket.contains("data") || !ticket["data"].is_object()) return Json::object();
  const Json block = ticket["data"].value("order", Json::object());
  return block.is_object() ? block : Json::object();
}

}  // namespace

// ---- merge ----

QCoro::Task<> _handleOrderMerge(OrderUiContext ctx) {
  OrderSession* session = ctx.context.orders;
  if (!session) co_return;
  std::vector<RecallTileData> tiles;
  // Only open orders with no payment in force: merging a paid order would bill its items
  // twice and leave its approved payment on a void order.
  for (const Json* order : session->all()) {
    if (!order) continue;
    const std::string id = order_split::orderIdOf(*order);
    // The order on screen is left out because a merge voids its source: merged into itself, it
    // would end up void.
    if (id.empty() || id == ctx.orderId || !order_split::isMergeCandidate(*order)) continue;
    tiles.push_back(order_split::_tileDataFromOrder(*order));
  }
  if (tiles.empty()) {
    _showSnack(ctx.context, QStringLiteral("No other orders available to merge"));
    co_return;
  }
  // The dialog suspends this coroutine for as long as the person takes, so nothing read from the
  // session before it may be relied on after it. Only the picked id crosses the wait, and the
  // order is looked up again.
  const auto picked = co_await _showOrderSelectionDialog(ctx.context.page, std::move(tiles));
  if (!picked) co_return;
  const Json* source = session->getById(*picked);
  if (!source) co_return;
  // The grid may have been open while another station paid or closed the order.
  if (!order_split::isMergeCandidate(*source)) {
    _showSnack(ctx.context, QStringLiteral("No other orders available to merge"));
    co_return;
  }
  // This early look exists for its message: it can tell an empty order from a closed one, while
  // the test inside the edit below reports both the same way.
  const Json found = source->value("data", Json::object()).value("details", Json());
  if (!found.is_array() || found.empty()) {
    _showSnack(ctx.context, QStringLiteral("Selected order has no items to merge"));
    co_return;
  }
  // The picked order is voided first, tested again under its lock, and its lines are
  // taken as they are there: a payment taken meanwhile keeps it as it is.
  const std::string into = ctx.orderId;
  // The edit callback reports through these two locals, which live in the coroutine frame across
  // the wait. Either refused is set and lines stays empty, or lines holds at least one entry.
  bool refused = false;
  Json lines = Json::array();
  co_await session->editOrder(
      *picked,
      [&](Json& order) {
        const Json details = order.value("data", Json::object()).value("details", Json());
        if (!order_split::isMergeCandidate(order) || !details.is_array() || details.empty()) {
          refused = true;
          return;
        }
        // The lines are copied and the order voided in the same edit, so no change to the order
        // can fall between the two.
        lines = details;
        order["status"] = "VOID";
        order["open"] = false;
        order["void_reason"] = "Merged into order " + into;
      },
      -1);
  if (refused) {
    _showSnack(ctx.context, QStringLiteral("No other orders available to merge"));
    co_return;
  }
  co_await session->editOrder(
      ctx.orderId,
      [&](Json& order) {
        // operator[] adds a missing key as null, so the type tests here and on details cover both
        // an absent block and one of the wrong type. Existing lines are kept.
        Json& data = order["data"];
        if (!data.is_object()) data = Json::object();
        Json& details = data["details"];
        if (!details.is_array()) details = Json::array();
        // The size is read before each push, so it is the index the new line will get: with 3
        // lines already there, two merged lines receive 3 and 4.
        for (const Json& line : lines) details.push_back(order_split::mergedLine(line, _nowMicros(), details.size()));
      },
      -1);
  _showSnack(ctx.context, QStringLiteral("Order merged successfully"));
}

// ---- guests ----

QCoro::Task<> _handleGuestCount(OrderUiContext ctx) {
  OrderSession* session = ctx.context.orders;
  if (!session) co_return;
  // Index -1 addresses the whole order and 0 or above one split. An order that cannot be found
  // becomes an empty object, and the dialog then starts from 0 adults and 0 kids.
  const Json order = session->snapshot(ctx.orderId, -1).value_or(Json::object());
  const Json block = orderBlockOf(order);
  // The order's own key wins over the one in data.order, even when it is 0: guest_adults of 0 on
  // the order and 4 in the block opens the dialog at 0.
  const int adults = has(order, "guest_adults") ? wholeAt(order, "guest_adults") : wholeAt(block, "guest_adults");
  const int kids = has(order, "guest_kids") ? wholeAt(order, "guest_kids") : wholeAt(block, "guest_kids");
  const auto result = co_await _showGuestCountDialog(ctx.context.page, adults, kids);
  if (!result) co_return;
  // The two keys of the fees document the automatic gratuity reads.
  Json feesData = Json::object();
  // Read after the dialog has closed, so the guests are written with the fees in force at that
  // moment. A fee that is null is left out instead of being stored as null.
  for (const char* key : {"auto_grat", "auto_grat_guest_num"})
    if (Json value = _feesValue(ctx.context, key); !value.is_null()) feesData[key] = value;
  const _GuestCountResult r = *result;
  co_await session->editOrder(
      ctx.orderId,
      [&](Json& o) { order_split::onEveryTicket(o, [&](Json& t) { order_split::writeGuests(t, r.adults, r.kids, feesData); }); },
      -1);
}

// ---- table ----

QCoro::Task<> _handleChangeTable(OrderUiContext ctx) {
  OrderSession* session = ctx.context.orders;
  if (!session) co_return;
  const Json order = session->snapshot(ctx.orderId, -1).value_or(Json::object());
  const Json facts = order.value("facts", Json::object());
  // Looks in facts first, then on the order itself, and gives an empty string when neither has the
  // key. A room_id of 5 comes back as "5".
  auto place = [&](const char* key) {
    if (has(facts, key)) return orderUiDispatcherOrderTextOf(facts[key]);
    return has(order, key) ? orderUiDispatcherOrderTextOf(order[key]) : std::string();
  };
  const Json house = _houseData(ctx.context);
  // The orders are copied because the dialog stays open across a wait, during which the pointers
  // given by all() could go stale.
  std::vector<Json> orders;
  for (const Json* o : session->all())
    if (o) orders.push_back(*o);
  const auto chosen = co_await _showTableSelectionDialog(ctx.context.page, place("room_id"), place("table_id"), house,
                                                         std::move(orders), _themeOf(ctx.context));
  if (!chosen) co_return;
  const _TableSelectionResult r = *chosen;
  // The same house document the dialog was opened with goes to writeTable, so the chosen ids are
  // looked at against the data they were picked from.
  co_await session->editOrder(
      ctx.orderId,
      [&](Json& o) {
        order_split::onEveryTicket(o, [&](Json& t) { order_split::writeTable(t, r.tableId, r.roomId, house); });
      },
      -1);
}

// ---- server ----

QCoro::Task<> _handleChangeServer(OrderUiContext ctx) {
  OrderSession* session = ctx.context.orders;
  if (!session) co_return;
  const Json employees = _employees(ctx.context);
  if (!employees.is_array() || employees.empty()) co_return;
  const Json order = session->snapshot(ctx.orderId, -1).value_or(Json::object());
  const std::string current = has(order, "server_id") ? orderUiDispatcherOrderTextOf(order["server_id"]) : std::string();
  const auto chosen = co_await _showServerSelectionDialog(ctx.context.page, current, employees);
  if (!chosen) co_return;
  // The clock-in rule applies only with the workflow flag on, and an admin is exempt from it. It
  // is tested before the edit, so a refused choice leaves the order as it was.
  if (_workflowOn(ctx.context, "transferred_server_must_clockin") && !_isAdminUser(ctx.context, *chosen)) {
    const TimecardSession* cards = ctx.context.timecards;
    // Without a timecard session nobody can be shown to be clocked in, so the transfer is refused
    // just as for a server who is not.
    if (!cards || !cards->isClockedIn(QString::fromStdString(*chosen))) {
      _showSnack(ctx.context, QStringLiteral("Selected server is not clocked in"));
      co_return;
    }
  }
  const std::string id = *chosen;
  // Stays null when no employee has the chosen id, and writeServer then gets the id with a null
  // record. Ids are compared as text, so 7 matches "7"; with duplicates the last one wins.
  Json employee;
  for (const Json& e : employees)
    if (e.is_object() && e.contains("id") && orderUiDispatcherOrderTextOf(e["id"]) == id) employee = e;
  co_await session->editOrder(
      ctx.orderId,
      [&](Json& o) { order_split::onEveryTicket(o, [&](Json& t) { order_split::writeServer(t, id, employee); }); }, -1);
}

}  // namespace kestrio::order_ui_dispatcher
