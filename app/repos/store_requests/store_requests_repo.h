#pragma once
// The backend calls of store requests and of the signed-in user's account rows, over
// the process-wide backend client. Each call answers a value or the backend's error.
#include <qcoro/qcorotask.h>
#include <QString>

#include "app/platform/supabase/api_result.h"
#include "app/repos/store_requests/store_slug.h"
#include "kestrio/json.h"

namespace kestrio::supabase {
class SupabaseClient;
}

namespace kestrio {

class StoreRequestsRepo {
 public:
  // `client` must outlive the repo.
  explicit StoreRequestsRepo(supabase::SupabaseClient& client);

  // The requests the signed-in user may see, with the embedded organizations(name),
  // newest first; `orgId` narrows them to one organisation.
  QCoro::Task<supabase::ApiResult<Json>> listRequests(QString orgId = {});
  // The review pages' list, newest first: `status` "all" or one status; `orgId` empty
  // for every organisation, with each row's organizations(name) embedded.
  QCoro::Task<supabase::ApiResult<Json>> listForReview(QString orgId, QString status);
  QCoro::Task<supabase::ApiResult<bool>> isStoreSlugAvailable(QString slug);
  QCoro::Task<supabase::ApiResult<supabase::Done>> submit(StoreRequestInput input);
  QCoro::Task<supabase::ApiResult<supabase::Done>> resubmit(QString requestId, StoreRequestInput input);
  QCoro::Task<supabase::ApiResult<supabase::Done>> withdraw(QString requestId);
  // Super administrators review through review_store_request, everyone else through
  // org_review_store_request. `status` is "approved" or "rejected".
  QCoro::Task<supabase::ApiResult<supabase::Done>> review(QString requestId, QString status, bool asSuperAdmin);

  QCoro::Task<supabase::ApiResult<supabase::Done>> upsertUserProfile(QString displayName);
  // None (null) counts as false.
  QCoro::Task<supabase::ApiResult<bool>> isSuperAdmin();

 private:
  QCoro::Task<supabase::ApiResult<supabase::Done>> call(QString function, Json args);

  supabase::SupabaseClient& client_;
};

}  // namespace kestrio
