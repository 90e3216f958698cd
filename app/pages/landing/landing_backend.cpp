/*
 * Answers the landing page's questions through a Supabase client and turns the replies into the
 * page's own result types. The database reads and calls are coroutines that await a query and hand
 * the reply to one helper, which gives a Json value or a failed outcome with the error text.
 * Sign-in questions go to the client's auth object at the moment of the call, and auth events are
 * relayed as a Qt signal. The client is held by reference, so it must outlive the backend.
 */
#include "app/pages/landing/landing_backend.h"

#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"

namespace kestrio {
namespace {

// A reply that holds no row is still a success here; only an error gives the failed outcome.
// Callers must therefore check the shape of the Json as well as ok().
LandingRead fromQuery(const supabase::ApiResult<supabase::PostgrestResponse>& result) {
  if (!result.ok()) return LandingRead::failure(LandingOutcome::failed, result.error().toString().toStdString());
  return LandingRead::success(LandingOutcome::ok, Json(result->data));
}

const QString kDownloads = QStringLiteral("downloads");

}  // namespace

LandingBackend::~LandingBackend() = default;

SupabaseLandingBackend::SupabaseLandingBackend(supabase::SupabaseClient& client, QObject* parent)
    : LandingBackend(parent), client_(client) {
  // Only the presence of a session is passed on, so events in a row can emit the same value;
  // LandingPage drops such repeats.
  client_.auth().onAuthStateChange(
      this, [this](const supabase::AuthState& state) { emit signInChanged(state.session.has_value()); });
}

bool SupabaseLandingBackend::signedIn() const { return client_.auth().session().has_value(); }

Json SupabaseLandingBackend::currentUser() const { return client_.auth().currentUser(); }

QCoro::Task<LandingRead> SupabaseLandingBackend::isSuperAdmin() {
  const auto result = co_await client_.rpc(QStringLiteral("is_super_admin")).execute();
  co_return fromQuery(result);
}

// The id is taken by value because a coroutine keeps its parameters in its own frame, while a
// reference could dangle once the caller moves on.
QCoro::Task<LandingRead> SupabaseLandingBackend::profile(QString userId) {
  const auto result = co_await client_.from(QStringLiteral("user_profiles"))
                          .select(QStringLiteral("email, phone, display_name"))
                          .eq(QStringLiteral("user_id"), userId.toStdString())
                          .maybeSingle()
                          .execute();
  co_return fromQuery(result);
}

QCoro::Task<LandingRead> SupabaseLandingBackend::myOrgs() {
  const auto result = co_await client_.from(QStringLiteral("my_orgs")).select().order("org_name", true).execute();
  co_return fromQuery(result);
}

QCoro::Task<LandingRead> SupabaseLandingBackend::myStores() {
  const auto result = co_await client_.from(QStringLiteral("my_stores")).select().order("name", true).execute();
  co_return fromQuery(result);
}

QCoro::Task<LandingRead> SupabaseLandingBackend::storeRequests() {
  // PostgREST nests the related organization in each row, so its name comes without a second
  // query.
  const auto result = co_await client_.from(QStringLiteral("store_requests"))
                          .select(QStringLiteral("*, organizations(name)"))
                          .order("created_at", false)
                          .execute();
  co_return fromQuery(result);
}

QCoro::Task<LandingRead> SupabaseLandingBackend::upsertProfile(QString displayName) {
  Json args = Json::object();
  // The key must equal the parameter name of the SQL function, since PostgREST matches arguments
  // by name.
  args["p_display_name"] = displayName.toStdString();
  const auto result = co_await client_.rpc(QStringLiteral("upsert_user_profile"), std::move(args)).execute();
  co_return fromQuery(result);
}

QCoro::Task<LandingBytes> SupabaseLandingBackend::downloadVersion() {
  const auto result = co_await client_.storage(kDownloads).download(QStringLiteral("version.txt"));
  if (!result.ok()) co_return LandingBytes::failure(LandingOutcome::failed, result.error().toString().toStdString());
  co_return LandingBytes::success(LandingOutcome::ok, QByteArray(result.value()));
}

QString SupabaseLandingBackend::downloadUrl(const QString& file) const {
  return client_.storage(kDownloads).publicUrl(file);
}

QCoro::Task<LandingRead> SupabaseLandingBackend::signOut() {
  const auto result = co_await client_.auth().signOut();
  if (!result.ok()) co_return LandingRead::failure(LandingOutcome::failed, result.error().toString().toStdString());
  co_return LandingRead::success(LandingOutcome::ok, Json());
}

}  // namespace kestrio
