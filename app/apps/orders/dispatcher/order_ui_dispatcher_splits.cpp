// Split tickets: even and item splits, line moves between the master and a split, combine,
// revert and the rest to pay.
#include <QString>

#include "app/apps/orders/dispatcher/order_ui_handlers.h"
#include "app/apps/orders/split/split_dialogs.h"
#include "app/domain/orders/order_payment_utils.h"
#include "app/domain/orders/order_pricing.h"
#include "app/domain/orders/order_split_rules.h"
#include "app/router/detached_task.h"
#include "app/state/orders/order_session.h"

namespace kestrio::order_ui_dispatcher {
namespace {

// An absent key, a value that is not text and an empty text all come back as none, so callers need
// one check. The lookup also works on an event that is no object, where find returns end().
std::optional<std::string> nonEmptyText(const Json& event, const char* key) {
  auto it = event.find(key);
  if (it == event.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return it->get<std::string>();
}

// A missing key reaches _asInt as null rather than throwing here.
int intAt(const Json& event, const char* key) { return static_cast<int>(_asInt(event.value(key, Json()))); }

// Creates what is missing on the way, so it writes to the ticket and belongs inside an edit. The
// returned reference points into the ticket itself, and lines pushed or erased through it change
// the order.
Json& detailsOf(Json& ticket) {
  Json& data = ticket["data"];
  if (!data.is_object()) data = Json::object();
  Json& details = data["details"];
  if (!details.is_array()) details = Json::array();
  return details;
}

// The line a move names: its id, the split ticket and its position; none unless the id
// is a non-empty text and both numbers are 0 or more.
struct LineMove {
  std::string detailId;
  int sub;
  int at;
};
// Checks only the lower bounds. Whether the split and the position exist is decided inside each
// edit, against the order as it is then.
std::optional<LineMove> lineMoveOf(const Json& event) {
  const auto detailId = nonEmptyText(event, "detailId");
  const int sub = intAt(event, "sub_idx");
  const int at = intAt(event, "detailIdx");
  if (!detailId || sub < 0 || at < 0) return std::nullopt;
  return LineMove{*detailId, sub, at};
}

// A missing or malformed list counts as 0, so the callers' check `sub >= splitCount` turns away
// every index before the list is touched.
std::size_t splitCount(const Json& order) {
  auto it = order.find("splits");
  return it != order.end() && it->is_array() ? it->size() : 0;
}

// The line now at `idx`, or the last when `idx` is past the end; none for an empty list.
std::optional<std::string> lineAtOrLast(const Json& ticket, int idx) {
  // Reads without creating anything, unlike detailsOf, because it is given a const snapshot.
  const Json details = ticket.is_object() && ticket.contains("data") ? ticket["data"].value("details", Json::array())
                                                                     : Json::array();
  if (!details.is_array() || details.empty()) return std::nullopt;
  // With b taken out of a, b, c, d, e, position 1 now holds c. With y taken from x, y, position 1
  // is past the end and becomes 0, which is x.
  const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(idx), details.size() - 1);
  return _idOf(details[at]);
}

// The moved line is selected where it went; where it came from, the line now at its old
// position (or the last) when any is left. Both are started behind the move.
void selectAfterMove(const OrderUiContext& ctx, const std::string& detailId, int to, int from, int at) {
  _select(ctx.onTicket(to), LineSelection{detailId, std::nullopt});
  // Has to be read after the edit: the old position names the neighbour only once the moved line
  // is gone from the list.
  const auto ticket = ctx.context.orders->snapshot(ctx.orderId, from);
  if (const auto next = ticket ? lineAtOrLast(*ticket, at) : std::nullopt)
    _select(ctx.onTicket(from), LineSelection{*next, std::nullopt});
}

}  // namespace

// Spreads the master's lines over n new tickets in three edits: drop empty splits, add n,
// distribute. Fewer than 2 parts or a dismissed dialog changes nothing.
QCoro::Task<> _handleEvenSplit(OrderUiContext ctx) {
  OrderSession* session = ctx.context.orders;
  if (!session) co_return;
  const std::optional<int> n = co_await _showItemSplitDialog(ctx.context.page, QStringLiteral("Even Split"));
  if (!n || *n < 2) co_return;
  // Taken after the dialog, since the order may change while it is open. An empty master ends
  // here, before any edit, so the order keeps its revision and gains no blank tickets.
  const auto order = session->snapshot(ctx.orderId, -1);
  if (!order) co_return;
  const Json master = order->value("data", Json::object()).value("details", Json());
  if (!master.is_array() || master.empty()) co_return;

  // Must run before addSplits. The new tickets are empty too until the lines are distributed, so a
  // later cleanup would take them away.
  co_await session->editOrder(ctx.orderId, [](Json& o) { order_split::removeEmptySplits(o); }, -1);
  co_await session->addSplits(ctx.orderId, *n);
  const int parts = *n;
  // The id maker adds two indexes to the clock, so lines made within the same microsecond still
  // get different ids.
  co_await session->editOrder(
      ctx.orderId,
      [parts](Json& o) {
        order_split::distributeEvenly(o, parts, [](int t, int k) {
          return "even-" + std::to_string(_nowMicros()) + "-" + std::to_string(t) + "-" + std::to_string(k);
        });
      },
      -1);
}

QCoro::Task<> _handleItemSplit(OrderUiContext ctx) {
  OrderSession* session = ctx.context.orders;
  if (!session) co_return;
  // Read at ctx.subIdx, so the split works on a line of the master (-1) or of a split ticket. It
  // comes before the dialog, which therefore does not open without a selection.
  const auto detailId = session->selectedDetailId(ctx.orderId, ctx.subIdx);
  if (!detailId || detailId->empty()) co_return;
  const std::optional<int> n = co_await _showItemSplitDialog(ctx.context.page);
  if (!n || *n < 2) co_return;
  const int parts = *n;
  // The edit captures by reference. That holds because the coroutine waits for it, and its locals
  // stay alive until the edit is done.
  co_await session->editOrder(
      ctx.orderId,
      [&](Json& ticket) {
        order_split::splitLineInPlace(ticket, *detailId, parts, [](int p, int i) {
          return "split-" + std::to_string(_nowMicros()) + "-" + std::to_string(p) + "-" + std::to_string(i);
        });
      },
      ctx.subIdx);
}

// Without a count one ticket is added.
QCoro::Task<> _handleSplitAdd(OrderUiContext ctx, Json event) {
  if (!ctx.context.orders) co_return;
  const Json count = event.value("count", Json());
  co_await ctx.context.orders->addSplits(ctx.orderId, count.is_null() ? 1 : intAt(event, "count"));
}

QCoro::Task<> _handleToSub(OrderUiContext ctx, Json event) {
  OrderSession* session = ctx.context.orders;
  const auto move = lineMoveOf(event);
  if (!session || !move) co_return;
  // These names refer into `move`, which lives in the coroutine until the edit and the selection
  // are through.
  const auto& [detailId, sub, at] = *move;
  co_await session->editOrder(
      ctx.orderId,
      [&](Json& order) {
        Json& master = detailsOf(order);
        // Both bounds are checked before the erase, so a bad split index cannot cost the master a
        // line.
        if (at >= static_cast<int>(master.size()) || sub >= static_cast<int>(splitCount(order))) return;
        // Copied out first, because erase invalidates the element.
        Json moved = master[at];
        master.erase(master.begin() + at);
        detailsOf(order["splits"][sub]).push_back(std::move(moved));
      },
      -1);
  // Runs even when the edit left early. For split 3 of an order with one split nothing moves, and
  // the master's line at the old position is selected.
  selectAfterMove(ctx, detailId, sub, -1, at);
}

QCoro::Task<> _handleToMaster(OrderUiContext ctx, Json event) {
  OrderSession* session = ctx.context.orders;
  const auto move = lineMoveOf(event);
  if (!session || !move) co_return;
  const auto& [detailId, sub, at] = *move;
  co_await session->editOrder(
      ctx.orderId,
      [&](Json& order) {
        if (sub >= static_cast<int>(splitCount(order))) return;
        Json& split = order["splits"][sub];
        Json& lines = detailsOf(split);
        if (at >= static_cast<int>(lines.size())) return;
        Json moved = lines[at];
        lines.erase(lines.begin() + at);
        // Runs between the erase and the append, so the split is priced on its remaining lines
        // alone.
        calcPrices(split, false);
        detailsOf(order).push_back(std::move(moved));
      },
      -1);
  selectAfterMove(ctx, detailId, -1, sub, at);
}

QCoro::Task<> _handleAllToMaster(OrderUiContext ctx, Json event) {
  OrderSession* session = ctx.context.orders;
  const int sub = intAt(event, "sub_idx");
  if (!session || sub < 0) co_return;
  co_await session->editOrder(
      ctx.orderId,
      [&](Json& order) {
        if (sub >= static_cast<int>(splitCount(order))) return;
        Json& split = order["splits"][sub];
        Json& lines = detailsOf(split);
        if (lines.empty()) return;
        // Moving out leaves the list null, so it is made an array again before the split is
        // priced.
        Json moved = std::move(lines);
        lines = Json::array();
        calcPrices(split, false);
        for (Json& line : moved) detailsOf(order).push_back(std::move(line));
      },
      -1);
  const auto order = session->snapshot(ctx.orderId, -1);
  // The largest int is past any list's end, so this picks the last line: y when x, y joined a.
  // After an empty split it is the master's own last line.
  if (const auto last = order ? lineAtOrLast(*order, std::numeric_limits<int>::max()) : std::nullopt)
    _select(ctx.onTicket(-1), LineSelection{*last, std::nullopt});
}

// The caller's event doubles as the reply: its op changes only once the edit is done, so a
// cancelled dialog leaves it as sent. The event has to outlive the task, because it is held by
// reference.
QCoro::Task<> _handleSplitCombine(OrderUiContext ctx, Json& event) {
  OrderSession* session = ctx.context.orders;
  if (!session) co_return;
  const bool yes = co_await showConfirmDialog(
      ctx.context.page, QStringLiteral("Combine All Splits"),
      QStringLiteral("This will combine all split tickets back into the master ticket, including all items and "
                     "payments. Continue?"),
      QStringLiteral("Cancel"), QStringLiteral("Combine"));
  if (!yes) co_return;
  co_await session->editOrder(ctx.orderId, [](Json& order) { order_split::combineSplits(order); }, -1);
  event["op"] = "split_combined";
}

QCoro::Task<> _handleSplitRevert(OrderUiContext ctx, Json& event) {
  OrderSession* session = ctx.context.orders;
  if (!session) co_return;
  // Becomes null if the page is destroyed while the first dialog waits, and the second dialog uses
  // it again.
  QPointer<QWidget> page = ctx.context.page;
  const bool yes = co_await showConfirmDialog(
      page, QStringLiteral("Revert All Splits"),
      QStringLiteral("This will discard all split tickets and restore the original order. Continue?"),
      QStringLiteral("Cancel"), QStringLiteral("Revert"));
  if (!yes) co_return;
  // Read after the answer, so a payment taken while the dialog was open still counts.
  const auto order = session->snapshot(ctx.orderId, -1);
  // Restoring the copy from before the first split would also wipe a payment that a
  // combine brought onto the master, so that blocks the revert as a split's payment does.
  if (order && (order_split::splitsHavePaymentsInForce(*order) || order_split::masterHasPaymentsOutsideOrig(*order))) {
    co_await showConfirmDialog(
        page, QStringLiteral("Cannot Revert"),
        QStringLiteral("One or more split tickets have payments. Please void all payments before reverting."),
        QString(), QStringLiteral("OK"));
    // Leaves op as it came, which tells the caller that no revert took place.
    co_return;
  }
  co_await session->editOrder(ctx.orderId, [](Json& o) { order_split::revertSplits(o); }, -1);
  event["op"] = "split_reverted";
}

QCoro::Task<> _handlePayRest(OrderUiContext ctx) {
  OrderSession* session = ctx.context.orders;
  if (!session) co_return;
  // The result is used as the new number of splits: with one split present it is 2, and the rest
  // goes to index 1.
  const int idx = co_await session->addSplits(ctx.orderId, 1) - 1;
  co_await session->editOrder(
      ctx.orderId,
      [idx](Json& order) {
        if (idx < 0 || idx >= static_cast<int>(splitCount(order))) return;
        Json& data = order["data"];
        if (!data.is_object()) data = Json::object();
        // Both lists are copied before the master is emptied below. The payments travel with the
        // lines they were taken for.
        Json lines = data.value("details", Json::array());
        Json pays = data.value("pay", Json::array());
        data["details"] = Json::array();
        data["pay"] = Json::array();
        Json& split = order["splits"][idx];
        if (!split["data"].is_object()) split["data"] = Json::object();
        split["data"]["details"] = lines.is_array() ? lines : Json::array();
        split["data"]["pay"] = pays.is_array() ? pays : Json::array();
        // Both tickets changed their content, so both are priced, the master now without lines.
        calcPrices(split, false);
        calcPrices(order);
      },
      -1);
}

}  // namespace kestrio::order_ui_dispatcher
