// Coupons on an order: a redemption code looked up and applied to the ticket, as its
// order discount or as the coupon's menu item with the discount on its line.
#include "app/apps/orders/dispatcher/coupon_dialog.h"
#include "app/apps/orders/dispatcher/order_ui_handlers.h"
#include "app/domain/orders/line_edits.h"
#include "app/domain/orders/order_coupon_rules.h"
#include "app/domain/orders/order_temp.h"
#include "app/services/orders/order_ui_services.h"
#include "app/state/orders/order_session.h"
#include "app/utils/log.h"

namespace kestrio::order_ui_dispatcher {

using coupon_rules::CouponRecord;

namespace {

bool onOrder(const OrderSession& orders, const std::string& orderId, const std::string& code) {
  const Json* order = orders.getById(orderId);
  return order && coupon_rules::hasRedemption(*order, code);
}

}  // namespace

QCoro::Task<> _applyCoupon(OrderUiContext ctx) {
  OrderSession* orders = ctx.context.orders;
  if (!orders || !ctx.context.page) co_return;
  CouponDialogDeps deps;
  if (ctx.context.services) deps.lookup = ctx.context.services->lookupRedemption;
  // A redemption is used once per order: applied twice, an item coupon would give its
  // item away again.
  deps.alreadyApplied = [orders, orderId = ctx.orderId](const std::string& code) {
    return onOrder(*orders, orderId, code);
  };
  deps.texts = _textsOf(ctx.context);
  auto dialog = _showCouponDialog(ctx.context.page, std::move(deps));
  const std::optional<Json> result = co_await std::move(dialog);
  if (!result) co_return;
  const CouponRecord record = CouponRecord::fromRow(result->value("redemption", Json()));
  // Another screen may have applied it while the dialog was open.
  if (onOrder(*orders, ctx.orderId, record.redemptionCode)) {
    _showSnack(ctx.context, _textsOf(ctx.context).text(QStringLiteral("order_dialog_coupon_already_applied")));
    co_return;
  }

  if (!record.itemScope()) {
    co_await orders->editOrder(
        ctx.orderId, [&record](Json& ticket) { coupon_rules::applyOrderCoupon(ticket, record); }, ctx.subIdx);
    co_return;
  }
  const std::string itemId = record.dataText("item_id");
  if (itemId.empty()) {
    loge(kLogTag, QStringLiteral("Coupon item_id missing from coupon data"));
    co_return;
  }
  const std::string lineId = co_await orders->insertDetailFromMenu(record.dataText("cat_id"), itemId, ctx.orderId,
                                                                  ctx.kind, nullptr, ctx.subIdx, 1);
  if (lineId.empty()) co_return;
  const std::string orderId = ctx.orderId;
  co_await orders->editOrder(
      ctx.orderId,
      [&](Json& ticket) {
        if (Json* line = findDetailInTicket(ticket, lineId))
          coupon_rules::applyItemCoupon(*line, record, orderId, detailTemplate(orderId, orders->clock()));
      },
      ctx.subIdx);
  _select(ctx, LineSelection{lineId, std::nullopt});
}

}  // namespace kestrio::order_ui_dispatcher
