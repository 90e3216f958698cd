/*
 * Turns the guest order calls into requests on one Supabase client: two database functions called
 * through rpc and one function invoked by name. Each call is a coroutine that builds its JSON
 * arguments, awaits the reply and folds an error reply into the outcome failed, with the error's
 * text as the message. What counts as a good reply differs: orderForTable passes on whatever JSON
 * came back, submit insists on an object with a uuid, and orderStatus turns anything but a string
 * into an empty optional.
 */
#include "app/state/orders/guest_order_backend.h"

#include "app/platform/supabase/functions_client.h"
#include "app/platform/supabase/supabase_client.h"

namespace kestrio {
namespace {

class SupabaseGuestOrderBackend final : public GuestOrderBackend {
 public:
  explicit SupabaseGuestOrderBackend(supabase::SupabaseClient& client) : client_(client) {}

  QCoro::Task<Result<GuestCallOutcome, Json>> orderForTable(QString storeId, QString tableId, QString cutoff,
                                                            QString tableToken) override {
    using R = Result<GuestCallOutcome, Json>;
    Json args{{"p_store_id", storeId.toStdString()},
              {"p_table_id", tableId.toStdString()},
              {"p_cutoff", cutoff.toStdString()}};
    // An empty token leaves the key out of the arguments altogether instead of sending an empty
    // string.
    if (!tableToken.isEmpty()) args["p_table_token"] = tableToken.toStdString();
    auto query = client_.rpc(QStringLiteral("get_online_order_for_table"), std::move(args));
    auto reply = co_await query.execute();
    if (!reply.ok()) co_return R::failure(GuestCallOutcome::failed, reply.error().toString().toStdString());
    Json data = reply->data;
    co_return R::success(GuestCallOutcome::ok, std::move(data));
  }

  QCoro::Task<Result<GuestCallOutcome, Json>> submit(Json params) override {
    using R = Result<GuestCallOutcome, Json>;
    // The guest order service is a function, at the functions' address (beside a hosted
    // project, a server of its own).
    auto reply = co_await client_.functions().invoke(QStringLiteral("guest-order"), std::move(params));
    if (!reply.ok()) co_return R::failure(GuestCallOutcome::failed, reply.error().toString().toStdString());
    Json data = reply->json;
    // Only the order the service stored is a placed order: a page or an empty answer
    // (a functions address that names another server) is not.
    if (!data.is_object() || !data.contains("uuid"))
      co_return R::failure(GuestCallOutcome::failed, std::string("the guest order service answered no order"));
    co_return R::success(GuestCallOutcome::ok, std::move(data));
  }

  QCoro::Task<Result<GuestCallOutcome, std::optional<std::string>>> orderStatus(QString uuid, QString tableToken,
                                                                                QString orderSecret) override {
    using R = Result<GuestCallOutcome, std::optional<std::string>>;
    Json args{{"p_uuid", uuid.toStdString()}};
    if (!tableToken.isEmpty()) args["p_table_token"] = tableToken.toStdString();
    if (!orderSecret.isEmpty()) args["p_order_secret"] = orderSecret.toStdString();
    auto query = client_.rpc(QStringLiteral("get_online_order_status"), std::move(args));
    auto reply = co_await query.execute();
    if (!reply.ok()) co_return R::failure(GuestCallOutcome::failed, reply.error().toString().toStdString());
    const Json& status = reply->data;
    // No status is an answer, not a failure: the caller gets success without a value and can tell
    // it from a call that did not get through.
    if (!status.is_string()) co_return R::success(GuestCallOutcome::ok, std::nullopt);
    co_return R::success(GuestCallOutcome::ok, std::optional(status.get<std::string>()));
  }

 private:
  // Held by reference and not owned, so the backend does nothing to keep the client alive.
  supabase::SupabaseClient& client_;
};

}  // namespace

std::unique_ptr<GuestOrderBackend> makeSupabaseGuestOrderBackend(supabase::SupabaseClient& client) {
  return std::make_unique<SupabaseGuestOrderBackend>(client);
}

}  // namespace kestrio
