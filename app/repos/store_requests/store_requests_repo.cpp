/*
 * Turns each store request operation into one PostgREST query or one procedure call and hands back
 * an ApiResult. The two lists build a query on store_requests, while the writes go through call(),
 * which logs a failure and drops the response data. Nothing is cached or retried, and rights are
 * not checked here: who may do what is the backend's answer, returned as an error.
 */
#include "app/repos/store_requests/store_requests_repo.h"

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/utils/log.h"

namespace kestrio {

using supabase::ApiResult;
using supabase::Done;
using supabase::PostgrestResponse;

namespace {
constexpr const char* kTag = "StoreRequests";

// Argument objects are built outside the coroutines: g++ 12 miscompiles braced
// initialisers holding string literals inside a coroutine body ("array used as initializer").
Json args(const char* key, const QString& value) {
  // The value goes out as a JSON string even when it is empty; a null QString becomes "" and not a
  // JSON null.
  Json out = Json::object();
  out[key] = value.toStdString();
  return out;
}

// p_request_id first, then the submission's arguments.
Json resubmitArgs(const QString& requestId, const StoreRequestInput& input) {
  Json out = args("p_request_id", requestId);
  // The object needs a name of its own: items() refers to the object it is called on, and a
  // temporary would be gone before the loop body runs.
  const Json fields = storeRequestArgs(input);
  for (const auto& [key, value] : fields.items()) out[key] = value;
  return out;
}

Json reviewArgs(const QString& requestId, const QString& status) {
  Json out = args("p_request_id", requestId);
  out["p_status"] = status.toStdString();
  return out;
}

}  // namespace

StoreRequestsRepo::StoreRequestsRepo(supabase::SupabaseClient& client) : client_(client) {}

// The id is taken by value, as in the other coroutines here, because the body goes on after a
// suspension when a caller's reference might no longer be valid.
QCoro::Task<ApiResult<Json>> StoreRequestsRepo::listRequests(QString orgId) {
  supabase::PostgrestQuery query = client_.from(QString::fromLatin1("store_requests"));
  query.select(QString::fromLatin1("*, organizations(name)"));
  if (!orgId.isEmpty()) query.eq(QString::fromLatin1("org_id"), orgId.toStdString());
  query.order(QString::fromLatin1("created_at"), false);
  ApiResult<PostgrestResponse> result = co_await query.execute();
  if (!result.ok()) {
    logw(kTag, QString::fromLatin1("store_requests error: %1").arg(result.error().toString()));
    co_return result.error();
  }
  // A successful answer that is not an array becomes an empty list, so callers can loop over the
  // rows without checking the type.
  Json rows = result->data.is_array() ? result->data : Json::array();
  co_return rows;
}

QCoro::Task<ApiResult<Json>> StoreRequestsRepo::listForReview(QString orgId, QString status) {
  supabase::PostgrestQuery query = client_.from(QString::fromLatin1("store_requests"));
  // The organisation's name is embedded only when no organisation was chosen; rows filtered to one
  // organisation come without "organizations".
  query.select(orgId.isEmpty() ? QString::fromLatin1("*, organizations(name)") : QString::fromLatin1("*"));
  if (!orgId.isEmpty()) query.eq(QString::fromLatin1("org_id"), orgId.toStdString());
  // Only the exact word "all" lifts the filter. An empty status would still be compared and match
  // rows with an empty status.
  if (status != u"all") query.eq(QString::fromLatin1("status"), status.toStdString());
  query.order(QString::fromLatin1("created_at"), false);
  ApiResult<PostgrestResponse> result = co_await query.execute();
  if (!result.ok()) {
    logw(kTag, QString::fromLatin1("store_requests error: %1").arg(result.error().toString()));
    co_return result.error();
  }
  Json rows = result->data.is_array() ? result->data : Json::array();
  co_return rows;
}

QCoro::Task<ApiResult<bool>> StoreRequestsRepo::isStoreSlugAvailable(QString slug) {
  ApiResult<PostgrestResponse> result =
      co_await client_.rpc(QString::fromLatin1("is_store_slug_available"), args("p_slug", slug)).execute();
  if (!result.ok()) co_return result.error();
  // An answer that is not a boolean counts as taken, so an unexpected response never offers a slug
  // as free.
  co_return result->data.is_boolean() && result->data.get<bool>();
}

// The shared path of the write operations. The arguments are moved into the request, and success
// yields an empty Done, so a caller that needs the new state has to read it again.
QCoro::Task<ApiResult<Done>> StoreRequestsRepo::call(QString function, Json args) {
  ApiResult<PostgrestResponse> result = co_await client_.rpc(function, std::move(args)).execute();
  if (!result.ok()) {
    logw(kTag, QString::fromLatin1("%1 failed").arg(function), result.error().toString());
    co_return result.error();
  }
  co_return Done{};
}

QCoro::Task<ApiResult<Done>> StoreRequestsRepo::submit(StoreRequestInput input) {
  co_return co_await call(QString::fromLatin1("submit_store_request"), storeRequestArgs(input));
}

QCoro::Task<ApiResult<Done>> StoreRequestsRepo::resubmit(QString requestId, StoreRequestInput input) {
  co_return co_await call(QString::fromLatin1("resubmit_store_request"), resubmitArgs(requestId, input));
}

QCoro::Task<ApiResult<Done>> StoreRequestsRepo::withdraw(QString requestId) {
  co_return co_await call(QString::fromLatin1("withdraw_store_request"), args("p_request_id", requestId));
}

QCoro::Task<ApiResult<Done>> StoreRequestsRepo::review(QString requestId, QString status, bool asSuperAdmin) {
  // The flag selects the procedure and grants nothing itself: an org admin who passes true is
  // refused by review_store_request.
  const QString function =
      asSuperAdmin ? QString::fromLatin1("review_store_request") : QString::fromLatin1("org_review_store_request");
  co_return co_await call(function, reviewArgs(requestId, status));
}

QCoro::Task<ApiResult<Done>> StoreRequestsRepo::upsertUserProfile(QString displayName) {
  co_return co_await call(QString::fromLatin1("upsert_user_profile"), args("p_display_name", displayName));
}

QCoro::Task<ApiResult<bool>> StoreRequestsRepo::isSuperAdmin() {
  ApiResult<PostgrestResponse> result = co_await client_.rpc(QString::fromLatin1("is_super_admin")).execute();
  if (!result.ok()) {
    logw(kTag, QString::fromLatin1("is_super_admin error: %1").arg(result.error().toString()));
    co_return result.error();
  }
  // Anything but a boolean true means no super admin. A failed call is returned as an error, so
  // callers can tell it from a plain no.
  co_return result->data.is_boolean() && result->data.get<bool>();
}

}  // namespace kestrio
