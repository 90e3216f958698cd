#pragma once
// Backend access of the platform console and of a store's organisation settings. Every
// call answers the backend's rows or its error; the backend decides who may do what.
#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

#include "app/platform/supabase/api_result.h"
#include "kestrio/json.h"

namespace kestrio::supabase {
class SupabaseClient;
}

namespace kestrio {

// Platform-wide settings, for super administrators; get() for any signed-in user.
class PlatformSettingsRepo {
 public:
  // `client` must outlive the repo.
  explicit PlatformSettingsRepo(supabase::SupabaseClient& client);

  QCoro::Task<supabase::ApiResult<Json>> getAll();
  // `description` none is sent as null.
  QCoro::Task<supabase::ApiResult<supabase::Done>> upsert(QString id, QString label, QString value,
                                                          std::optional<QString> description, QString valueType,
                                                          bool isSensitive);
  QCoro::Task<supabase::ApiResult<supabase::Done>> remove(QString id);
  // The setting's row ({id, label, value, ...}), null when there is none.
  QCoro::Task<supabase::ApiResult<Json>> get(QString settingId);

 private:
  supabase::SupabaseClient& client_;
};

// One store's organisation-level settings.
class OrgStoreSettingsRepo {
 public:
  explicit OrgStoreSettingsRepo(supabase::SupabaseClient& client);

  QCoro::Task<supabase::ApiResult<Json>> list(QString storeId);
  // `options` null or an array of {value, label}.
  QCoro::Task<supabase::ApiResult<supabase::Done>> upsert(QString storeId, QString id, QString label, QString value,
                                                          std::optional<QString> description, QString valueType,
                                                          Json options);
  QCoro::Task<supabase::ApiResult<supabase::Done>> remove(QString storeId, QString settingId);
  // {payment_gateway, cc_gateway_configured}; guests may ask.
  QCoro::Task<supabase::ApiResult<Json>> paymentGatewayInfo(QString storeId);
  // The store's name, none when no row comes back.
  QCoro::Task<supabase::ApiResult<std::optional<QString>>> storeName(QString storeId);

 private:
  supabase::SupabaseClient& client_;
};

// Organisations and user accounts as the console manages them.
class ConsoleAccountsRepo {
 public:
  explicit ConsoleAccountsRepo(supabase::SupabaseClient& client);

  // None (null) counts as false.
  QCoro::Task<supabase::ApiResult<bool>> isSuperAdmin();
  // id, name, created_at of every organisation the user may read, newest first.
  QCoro::Task<supabase::ApiResult<Json>> organizations();
  QCoro::Task<supabase::ApiResult<supabase::Done>> createOrganization(QString name);
  QCoro::Task<supabase::ApiResult<supabase::Done>> renameOrganization(QString orgId, QString name);
  QCoro::Task<supabase::ApiResult<supabase::Done>> deleteOrganization(QString orgId);
  // user_profiles_admin_v, most recently updated first.
  QCoro::Task<supabase::ApiResult<Json>> users();
  QCoro::Task<supabase::ApiResult<supabase::Done>> setSuperAdmin(QString userId, bool grant);

 private:
  supabase::SupabaseClient& client_;
};

}  // namespace kestrio
