#include "app/state/orders/guest_order_backend.h"

#include "app/platform/supabase/supabase_client.h"

namespace kestrio {
namespace {

class SupabaseGuestOrderBackend final : public GuestOrderBackend {
 public:
  explicit SupabaseGuestOrderBackend(supabase::SupabaseClient& client) : client_(client) {}

  QCoro::Task<Result<GuestCallOutcome, Json>> orderForTable(QString storeId, QString tableId,
                                                            QString cutoff) override {
    using R = Result<GuestCallOutcome, Json>;
    Json args{{"p_store_id", storeId.toStdString()},
              {"p_table_id", tableId.toStdString()},
              {"p_cutoff", cutoff.toStdString()}};
    auto query = client_.rpc(QStringLiteral("get_online_order_for_table"), std::move(args));
    auto reply = co_await query.execute();
    if (!reply.ok()) co_return R::failure(GuestCallOutcome::failed, reply.error().toString().toStdString());
    Json data = reply->data;
    co_return R::success(GuestCallOutcome::ok, std::move(data));
  }

  QCoro::Task<Result<GuestCallOutcome, std::monostate>> submit(Json params) override {
    using R = Result<GuestCallOutcome, std::monostate>;
    auto query = client_.rpc(QStringLiteral("submit_online_order"), std::move(params));
    auto reply = co_await query.execute();
    if (!reply.ok()) co_return R::failure(GuestCallOutcome::failed, reply.error().toString().toStdString());
    co_return R::success(GuestCallOutcome::ok, {});
  }

  QCoro::Task<Result<GuestCallOutcome, std::optional<std::string>>> orderStatus(QString uuid) override {
    using R = Result<GuestCallOutcome, std::optional<std::string>>;
    auto query = client_.from(QStringLiteral("online_order_tb"));
    query.select(QStringLiteral("status")).eq(QStringLiteral("uuid"), uuid.toStdString()).limit(1).maybeSingle();
    auto reply = co_await query.execute();
    if (!reply.ok()) co_return R::failure(GuestCallOutcome::failed, reply.error().toString().toStdString());
    const Json& row = reply->data;
    if (!row.is_object()) co_return R::success(GuestCallOutcome::ok, std::nullopt);
    const Json status = row.value("status", Json(nullptr));
    co_return R::success(GuestCallOutcome::ok, status.is_string() ? std::optional(status.get<std::string>())
                                                                  : std::optional<std::string>(std::string()));
  }

 private:
  supabase::SupabaseClient& client_;
};

}  // namespace

std::unique_ptr<GuestOrderBackend> makeSupabaseGuestOrderBackend(supabase::SupabaseClient& client) {
  return std::make_unique<SupabaseGuestOrderBackend>(client);
}

}  // namespace kestrio
