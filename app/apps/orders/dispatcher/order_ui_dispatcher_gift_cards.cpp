// Gift cards sold or reloaded as order lines; the order's fulfilment activates or loads
// them once the order is paid.
#include "app/apps/orders/dispatcher/gift_card_dialog.h"
#include "app/apps/orders/dispatcher/order_ui_handlers.h"
#include "app/domain/orders/gift_card_line_rules.h"
#include "app/services/orders/order_ui_services.h"
#include "app/state/orders/order_session.h"

namespace kestrio::order_ui_dispatcher {

QCoro::Task<> _addGiftCard(OrderUiContext ctx) {
  OrderSession* orders = ctx.context.orders;
  if (!orders || !ctx.context.page) co_return;
  const int selected = _buildOrderView(ctx).selectedIndex;
  GiftCardDialogDeps deps;
  if (const OrderUiServices* services = ctx.context.services) {
    deps.findByCardNumber = services->findGiftCard;
    deps.findByCardNumberInOrg = services->findGiftCardInOrg;
  }
  auto dialog = _showGiftCardDialog(ctx.context.page, std::move(deps));
  const std::optional<_GiftCardDialogResult> result = co_await std::move(dialog);
  if (!result || result->cardNumber.empty() || !(result->amount > 0)) co_return;
  // Every ticket counts: one number on two tickets would be activated twice.
  if (const Json* order = orders->getById(ctx.orderId); order && gift_card_rules::holdsCard(*order, result->cardNumber)) {
    _showSnack(ctx.context, QString::fromStdString("GC-" + result->cardNumber + " is already in this order"));
    co_return;
  }
  Json line = gift_card_rules::giftCardLine(result->cardNumber, result->amount, result->isReload, _nowMicros());
  const std::string lineId = _idOf(line);
  co_await orders->editOrder(
      ctx.orderId, [&](Json& ticket) { insertLineAfter(ticket, selected, line); }, ctx.subIdx);
  _select(ctx, LineSelection{lineId, std::nullopt});
}

}  // namespace kestrio::order_ui_dispatcher
