/*
 * Answers the admin panes by forwarding each call to a ZelmoraService made for the key it is
 * given. Restaurant and menu need the network manager, whereas mapping a store goes to the backend
 * alone through a static method.
 */
#include "app/services/delivery/zelmora_admin_api.h"

#include <QNetworkAccessManager>
#include <stdexcept>

#include "app/services/delivery/zelmora_service.h"

namespace kestrio {

ZelmoraAdminClient::ZelmoraAdminClient(ZelmoraEndpoints endpoints, QNetworkAccessManager& network,
                                       supabase::SupabaseClient& backend)
    : endpoints_(std::move(endpoints)), network_(&network), backend_(backend) {}

// A service per call: the key is the one typed on the page, not the saved one.
QCoro::Task<Json> ZelmoraAdminClient::getRestaurant(QString apiKey) {
  // The QPointer turns null once the manager is destroyed; the exception then reaches the caller
  // through the awaited task.
  if (!network_) throw std::runtime_error("Failed to get restaurant: no network");
  // Lives in the coroutine frame, so it must be awaited before returning.
  ZelmoraService service(std::move(apiKey), endpoints_, *network_);
  co_return co_await service.getRestaurant();
}

QCoro::Task<Json> ZelmoraAdminClient::getMenu(QString apiKey) {
  if (!network_) throw std::runtime_error("Failed to get menu: no network");
  ZelmoraService service(std::move(apiKey), endpoints_, *network_);
  co_return co_await service.getMenu();
}

QCoro::Task<> ZelmoraAdminClient::upsertStoreMap(QString zelmoraStoreId, std::optional<QString> stationId,
                                                 QString storeId) {
  co_await ZelmoraService::upsertStoreMap(backend_, std::move(zelmoraStoreId), std::move(stationId), std::move(storeId));
}

}  // namespace kestrio
