#pragma once
// The stores home's backend access: one organisation's stores, store membership, the
// organisation search and the transfer requests between organisations.
#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>
#include <vector>

#include "app/platform/supabase/api_result.h"
#include "app/utils/json_row.h"

namespace kestrio::supabase {
class SupabaseClient;
}

namespace kestrio {

class StoreRepo {
 public:
  // `client` must outlive the repo.
  explicit StoreRepo(supabase::SupabaseClient& client);

  // Managers (super administrators, owners and admins) get every store of the
  // organisation with can_manage true; everyone else their own stores, false.
  QCoro::Task<supabase::ApiResult<std::vector<JsonRow>>> fetchStores(QString orgId);
  // A new store is named by its slug; every other call names a store by its id.
  QCoro::Task<supabase::ApiResult<supabase::Done>> createStore(QString orgId, QString storeSlug, QString displayName);
  QCoro::Task<supabase::ApiResult<supabase::Done>> renameStore(QString orgId, QString storeId, QString newName);
  QCoro::Task<supabase::ApiResult<supabase::Done>> deleteStore(QString orgId, QString storeId);

  QCoro::Task<supabase::ApiResult<std::vector<JsonRow>>> fetchStoreMembers(QString storeId);
  QCoro::Task<supabase::ApiResult<std::vector<JsonRow>>> fetchOrgMembers(QString orgId);
  // Always as "member".
  QCoro::Task<supabase::ApiResult<supabase::Done>> addStoreMember(QString orgId, QString storeId, QString userId);
  QCoro::Task<supabase::ApiResult<supabase::Done>> removeStoreMember(QString orgId, QString storeId, QString userId);

  // A null answer is no organisations.
  QCoro::Task<supabase::ApiResult<std::vector<JsonRow>>> searchOrganizations(QString query);

  // The request's id.
  QCoro::Task<supabase::ApiResult<QString>> requestStoreTransfer(QString storeId, QString fromOrgId, QString toOrgId,
                                                                 std::optional<QString> notes);
  QCoro::Task<supabase::ApiResult<supabase::Done>> acceptStoreTransfer(QString transferId);
  QCoro::Task<supabase::ApiResult<supabase::Done>> rejectStoreTransfer(QString transferId);
  QCoro::Task<supabase::ApiResult<supabase::Done>> cancelStoreTransfer(QString transferId);
  // Pending requests, newest first, with stores(name, slug) and the other side's name
  // as from_org / to_org.
  QCoro::Task<supabase::ApiResult<std::vector<JsonRow>>> fetchIncomingTransfers(QString orgId);
  QCoro::Task<supabase::ApiResult<std::vector<JsonRow>>> fetchOutgoingTransfers(QString orgId);

  // is_super_admin; a null answer, another type or a failure are all no.
  QCoro::Task<bool> isSuperAdmin();

 private:
  QCoro::Task<supabase::ApiResult<supabase::Done>> call(QString function, Json args);
  QCoro::Task<supabase::ApiResult<std::vector<JsonRow>>> transfers(QString orgId, bool incoming);

  supabase::SupabaseClient& client_;
};

}  // namespace kestrio
