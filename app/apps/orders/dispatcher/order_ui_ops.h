#pragma once
// The order actions the dispatcher knows: the operation table (in comparison order),
// the permission key of each operation, the lenient whole-number reading of event
// values and the position caps of the current server. Pure rules; the dispatcher beside
// them runs them.
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

// What one row of the table runs.
enum class OrderUiAction {
  tapDetail, moveUp, moveDown,
  receipt, receiptSlave, send, save, paymentComplete,
  plus, minus, setQty,
  itemNote, note, itemSep, openFood, openBar,
  orderMerge, changePrice, itemEdit, itemDisc, disc, grat, togo,
  splitAdd, toSub, toMaster, allToMaster, splitCombine, splitRevert, payRest,
  selectItem, voidOrder, orderClose, splitVoid, splitReopen, hold, orderRelease,
  nothing, taxFree, changeServer, changeTable, guestCount, itemSplit, evenSplit,
  giftCard, coupon, itemVoid,
};

struct OrderUiOp {
  std::string_view op;
  OrderUiAction action;
  bool giftCardGuard;  // skipped while the selected line is a gift card
  bool splitOfEvent;   // runs on the split ticket named by the event's "sub_idx"
  bool awaited;        // false: the handler only starts background steps
};

// The rows in comparison order.
std::span<const OrderUiOp> orderUiOps();
// The first row whose op equals `op` exactly, or null.
const OrderUiOp* findOrderUiOp(std::string_view op);

// The key the permission step asks under: the op, except "tablex" for "change_table",
// "serverx" for "change_server" and "giftcard" for its second form "gift_card".
QString orderUiPermissionKey(std::string_view op);

namespace order_ui_dispatcher {

// Whole numbers as they are, other numbers truncated toward zero, decimal texts
// parsed; anything else 0.
std::int64_t _asInt(const Json& value);
// The same reading, but none for a value that is absent, null or not a whole number,
// so a missing ticket index never reads as ticket 0.
std::optional<std::int64_t> _asIndex(const Json& value);

// A server's discount and gratuity limits: none, no limit; 0, not allowed; above 0,
// the largest value allowed.
struct PositionCaps {
  std::optional<double> discAmt, discPerc, gratAmt, gratPerc;
  static PositionCaps none() { return {}; }
  static PositionCaps zero() { return {0.0, 0.0, 0.0, 0.0}; }
};

// The caps of a user in these groups (the users document's GROUP entries): each the
// largest of the groups' values for its key, a missing or non-numeric value counting
// as 0; a user in no group may give neither kind.
PositionCaps positionCapsOf(const std::vector<Json>& groups);

}  // namespace order_ui_dispatcher
}  // namespace kestrio
