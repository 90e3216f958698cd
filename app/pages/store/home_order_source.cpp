/*
 * Connects the home page to the order session: one function copies its figures into a snapshot,
 * one reports changes, and one passes a scanned code on to the order scanner. Providers may be
 * null in all three.
 */
#include "app/pages/store/home_order_source.h"

#include "app/apps/orders/page/qr_order_scanner.h"
#include "app/pages/store/store_home_figures.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_providers.h"

namespace kestrio {

void readOrderSession(StoreProviders* providers, HomeSnapshot& s) {
  OrderSession* orders = providers ? providers->read<OrderSession>() : nullptr;
  // Without a session the snapshot keeps the values it came with.
  if (!orders) return;
  // Orders are copied and appended, so a snapshot that already holds some would keep them too.
  for (const Json* order : orders->todayLiveOrders()) s.liveOrders.push_back(*order);
  s.conflicts = orders->conflictCount();
  s.holdTimerActive = orders->isHoldTimerActive();
}

QMetaObject::Connection watchOrderSession(StoreProviders* providers, QObject* context, std::function<void()> onChange) {
  OrderSession* orders = providers ? providers->read<OrderSession>() : nullptr;
  // An empty connection tells the caller that nothing is being watched.
  if (!orders) return {};
  return QObject::connect(orders, &BaseOrderSession::ordersChanged, context, std::move(onChange));
}

// Strings and callbacks are taken by value so that they live in the coroutine's frame while the
// scan is awaited.
QCoro::Task<> scanOrderCode(StoreProviders* providers, QString storeId, QObject* screen,
                            std::function<void(const QString&, const Json&)> go,
                            std::function<void(const QString&)> snack, QString code) {
  QrScanContext context;
  context.session = providers ? providers->read<OrderSession>() : nullptr;
  context.backend = providers ? providers->read<OrderBackend>() : nullptr;
  context.storeId = storeId.toStdString();
  context.screen = screen;
  context.go = std::move(go);
  context.snack = std::move(snack);
  co_await handleOrderQrScan(std::move(context), std::move(code));
}

}  // namespace kestrio
