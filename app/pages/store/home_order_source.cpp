#include "app/pages/store/home_order_source.h"

#include "app/pages/store/store_home_figures.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_providers.h"

namespace kestrio {

void readOrderSession(StoreProviders* providers, HomeSnapshot& s) {
  OrderSession* orders = providers ? providers->read<OrderSession>() : nullptr;
  if (!orders) return;
  for (const Json* order : orders->todayLiveOrders()) s.liveOrders.push_back(*order);
  s.conflicts = orders->conflictCount();
  s.holdTimerActive = orders->isHoldTimerActive();
}

QMetaObject::Connection watchOrderSession(StoreProviders* providers, QObject* context, std::function<void()> onChange) {
  OrderSession* orders = providers ? providers->read<OrderSession>() : nullptr;
  if (!orders) return {};
  return QObject::connect(orders, &BaseOrderSession::ordersChanged, context, std::move(onChange));
}

}  // namespace kestrio
