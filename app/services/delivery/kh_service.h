#pragma once
// The store's way to KitchenHub: requests go through the backend function
// "kh-api-proxy" (the station never talks to KitchenHub itself), and the orders
// KitchenHub delivered wait in the backend table kh_orders.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

// What the KitchenHub intake and its admin panes ask; KhService is the real one.
class KhApi {
 public:
  virtual ~KhApi() = default;
  // The function's reply object; each fails with a std::exception saying why.
  virtual QCoro::Task<Json> getMenu() = 0;
  virtual QCoro::Task<Json> getStore() = 0;
  virtual QCoro::Task<Json> acceptOrder(QString khOrderId, int prepMinutes) = 0;
  // The table operations never fail outward: a failure is logged.
  virtual QCoro::Task<> markOrderFetched(QString orderId) = 0;
  // The "received" rows of the last 24 h of these KitchenHub stores, oldest first, at most 100.
  virtual QCoro::Task<std::vector<Json>> fetchReceivedOrders(std::vector<QString> khStoreIds) = 0;
  virtual QCoro::Task<std::optional<Json>> fetchOrderById(QString orderId) = 0;
};

// The function's body: action, is_demo, kestrio_store_id, then the parameters (which
// replace earlier keys of the same name).
Json khProxyBody(const QString& action, const QString& storeId, const Json& params);
// The reply's data checked: none -> "No data from kh-api-proxy (<action>)", an object
// with "error" -> "kh-api-proxy error: <text>", no object -> "Unexpected response type:
// <kind>"; otherwise the object.
Json khProxyReply(const QString& action, const std::optional<Json>& data);

class KhService final : public KhApi {
 public:
  // `khStoreId` is the KitchenHub store id (the "api_key" setting). The client must
  // outlive the service.
  KhService(QString khStoreId, QString storeId, supabase::SupabaseClient& client);

  QCoro::Task<Json> getMenu() override;
  QCoro::Task<Json> getStore() override;
  QCoro::Task<Json> acceptOrder(QString khOrderId, int prepMinutes) override;
  QCoro::Task<> markOrderFetched(QString orderId) override;
  QCoro::Task<std::vector<Json>> fetchReceivedOrders(std::vector<QString> khStoreIds) override;
  QCoro::Task<std::optional<Json>> fetchOrderById(QString orderId) override;

  // The kh_store_map row of this store and station (active); a refusal is logged.
  static QCoro::Task<> upsertStoreMap(supabase::SupabaseClient& client, QString khStoreId,
                                      std::optional<QString> stationId, QString storeId);

 private:
  QCoro::Task<Json> invoke(QString action, Json params, const char* errorLine);

  QString khStoreId_;
  QString storeId_;
  supabase::SupabaseClient& client_;
};

// What the KitchenHub admin panes ask, for the key typed on the page.
class KhAdminApi {
 public:
  virtual ~KhAdminApi() = default;
  virtual QCoro::Task<Json> getStore(QString khStoreId) = 0;
  virtual QCoro::Task<Json> getMenu(QString khStoreId) = 0;
  // Logs and swallows its own failure.
  virtual QCoro::Task<> upsertStoreMap(QString khStoreId, std::optional<QString> stationId, QString storeId) = 0;
};

class KhAdminClient final : public KhAdminApi {
 public:
  // The client must outlive this one.
  KhAdminClient(QString storeId, supabase::SupabaseClient& client) : storeId_(std::move(storeId)), client_(client) {}
  QCoro::Task<Json> getStore(QString khStoreId) override;
  QCoro::Task<Json> getMenu(QString khStoreId) override;
  QCoro::Task<> upsertStoreMap(QString khStoreId, std::optional<QString> stationId, QString storeId) override;

 private:
  QString storeId_;
  supabase::SupabaseClient& client_;
};

}  // namespace kestrio
