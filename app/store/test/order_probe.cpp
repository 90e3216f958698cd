/*
 * Looks the order up in the session the providers hand out; a missing session and an unknown order
 * both give false.
 */
#include "app/store/test/order_probe.h"

#include "app/state/orders/order_session.h"
#include "app/state/store/store_providers.h"

namespace kestrio::testing {

bool providedOrderSessionHolds(StoreProviders& providers, const std::string& orderId) {
  OrderSession* orders = providers.read<OrderSession>();
  return orders && orders->getById(orderId) != nullptr;
}

}  // namespace kestrio::testing
