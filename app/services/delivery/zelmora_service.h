#pragma once
// The store's REST client for Zelmora: the restaurant record, the menu, the pending
// orders and accepting one. Every request sends the bare key as "Authorization" and
// takes only status 200; a failure is logged and thrown as "Failed to <what>: <status>
// - <body>".
#include <QPointer>
#include <QString>
#include <optional>

#include "app/services/delivery/zelmora_api.h"
#include "app/services/delivery/zelmora_endpoints.h"

class QNetworkAccessManager;

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

class ZelmoraService final : public ZelmoraApi {
 public:
  ZelmoraService(QString apiKey, ZelmoraEndpoints endpoints, QNetworkAccessManager& network);

  QCoro::Task<Json> getRestaurant();
  QCoro::Task<Json> getMenu();
  QCoro::Task<std::vector<Json>> listOrders(QDateTime start, QDateTime end,
                                            std::vector<std::string> exclusion) override;
  // Sends the state "Accepted".
  QCoro::Task<> acceptOrder(std::string orderId) override;
  QCoro::Task<> updateOrderStatus(std::string orderId);

  // The backend row that maps the Zelmora restaurant to this store and station (active);
  // a refusal is logged and swallowed.
  static QCoro::Task<> upsertStoreMap(supabase::SupabaseClient& client, QString zelmoraStoreId,
                                      std::optional<QString> stationId, QString storeId);

 private:
  QCoro::Task<QByteArray> send(QByteArray method, QString url, QByteArray body, const char* what,
                               const char* errorLine);

  QString authorization_;
  ZelmoraEndpoints endpoints_;
  QPointer<QNetworkAccessManager> network_;
};

}  // namespace kestrio
