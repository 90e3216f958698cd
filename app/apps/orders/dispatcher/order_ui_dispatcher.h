#pragma once
// Every action on an open order ends here: handle_order_ui_event runs the permission
// step for the event's operation and then the one handler the operation table names.
// The dispatcher neither saves nor navigates; the pages do.
//
// The event map ("op", "sub_idx", "order_id" and the operation's own keys) comes back
// as the result, with whatever the handler wrote into it ("select_item" adds
// "detailId"); a refusal answers {"status": "auth error", "ok": false} instead, and a
// kitchen send, void or close that did not happen answers {"ok": false}.
#include <QCoro/QCoroTask>
#include <optional>
#include <string>

#include "app/apps/orders/dispatcher/order_ui_context.h"
#include "app/apps/orders/dispatcher/order_ui_ops.h"
#include "kestrio/json.h"

namespace kestrio::order_ui_dispatcher {

QCoro::Task<Json> handle_order_ui_event(OrderUiContext ctx, Json event);

// The permission step: the event when the operation may run, else the refusal map
// (with "Not authorized" while the screen is still shown).
QCoro::Task<Json> _auth(OrderUiContext ctx, Json event);

// A read-only view of the context's ticket, built fresh for each operation.
struct _OrderView {
  OrderSession* session = nullptr;
  std::string orderId;
  int idx = -1;
  Json details = Json::array();
  std::optional<std::string> selectedDetailId;
  std::optional<std::string> selectedModId;
  int selectedIndex = -1;

  const Json* currentDetail() const;
  std::optional<std::string> currentKind() const;
  bool isLine() const;  // the selected line is a separator
};
_OrderView _buildOrderView(const OrderUiContext& ctx);
bool _isSelectedGiftCard(const _OrderView& view);

// The current server's limits; a failure while reading them refuses every kind.
PositionCaps _getPositionCaps(const OrderScreen& screen);

// A short message while the screen is still shown.
void _showSnack(const OrderScreen& screen, const QString& message);

}  // namespace kestrio::order_ui_dispatcher
