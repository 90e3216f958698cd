/*
 * Reads store data through the Supabase client, one table query and one procedure call, and turns
 * each reply into a Result. A failed request becomes BackendOutcome::failed with the error's text,
 * while a missing row or record is a success without data, so callers check both.
 */
#include "app/state/store/store_backend.h"

#include "app/platform/supabase/supabase_client.h"

namespace kestrio {
namespace {

class SupabaseStoreBackend final : public StoreBackend {
 public:
  explicit SupabaseStoreBackend(supabase::SupabaseClient& client) : client_(client) {}

  QCoro::Task<Result<BackendOutcome, std::optional<Json>>> fetchStoreRow(QString storeId) override {
    using R = Result<BackendOutcome, std::optional<Json>>;
    auto query = client_.from(QStringLiteral("stores"));
    query.select(QStringLiteral("*")).eq(QStringLiteral("id"), storeId.toStdString()).maybeSingle();
    auto reply = co_await query.execute();
    if (!reply.ok()) co_return R::failure(BackendOutcome::failed, reply.error().toString().toStdString());
    const Json& data = reply->data;
    // maybeSingle() lets an id that matches no row come back without an error; the missing object
    // is what marks that case.
    if (!data.is_object()) co_return R::success(BackendOutcome::ok, std::nullopt);
    co_return R::success(BackendOutcome::ok, data);
  }

  QCoro::Task<Result<BackendOutcome, Json>> getOnlineSettings(QString storeId) override {
    using R = Result<BackendOutcome, Json>;
    Json args = Json::object();
    // Procedure arguments are matched by name, so this key has to equal the parameter's name in
    // the database.
    args["p_store_id"] = storeId.toStdString();
    auto query = client_.rpc(QStringLiteral("get_online_settings"), std::move(args));
    auto reply = co_await query.execute();
    if (!reply.ok()) co_return R::failure(BackendOutcome::failed, reply.error().toString().toStdString());
    Json data = reply->data;
    co_return R::success(BackendOutcome::ok, std::move(data));
  }

 private:
  supabase::SupabaseClient& client_;
};

}  // namespace

std::unique_ptr<StoreBackend> makeSupabaseStoreBackend(supabase::SupabaseClient& client) {
  return std::make_unique<SupabaseStoreBackend>(client);
}

}  // namespace kestrio
