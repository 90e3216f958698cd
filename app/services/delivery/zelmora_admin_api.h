#pragma once
// What the Zelmora admin panes ask of Zelmora and the backend: the restaurant record and
// the menu for a key typed on the page, and the row that maps the restaurant to this
// store. ZelmoraAdminClient is the real one; the panes' tests put in their own.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <optional>

#include "app/services/delivery/zelmora_endpoints.h"
#include "kestrio/json.h"

class QNetworkAccessManager;

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

class ZelmoraAdminApi {
 public:
  virtual ~ZelmoraAdminApi() = default;
  // Each fails with a std::exception whose text says what failed.
  virtual QCoro::Task<Json> getRestaurant(QString apiKey) = 0;
  virtual QCoro::Task<Json> getMenu(QString apiKey) = 0;
  // Logs and swallows its own failure.
  virtual QCoro::Task<> upsertStoreMap(QString zelmoraStoreId, std::optional<QString> stationId, QString storeId) = 0;
  // The demonstration restaurant's key of this deployment; empty when none is set.
  virtual QString demoKey() const = 0;
};

class ZelmoraAdminClient final : public ZelmoraAdminApi {
 public:
  // Both must outlive the client.
  ZelmoraAdminClient(ZelmoraEndpoints endpoints, QNetworkAccessManager& network, supabase::SupabaseClient& backend);

  QCoro::Task<Json> getRestaurant(QString apiKey) override;
  QCoro::Task<Json> getMenu(QString apiKey) override;
  QCoro::Task<> upsertStoreMap(QString zelmoraStoreId, std::optional<QString> stationId, QString storeId) override;
  QString demoKey() const override { return endpoints_.demoKey; }

 private:
  ZelmoraEndpoints endpoints_;
  QPointer<QNetworkAccessManager> network_;
  supabase::SupabaseClient& backend_;
};

}  // namespace kestrio
