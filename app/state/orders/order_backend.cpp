/*
 * Carries the order session's calls to the Supabase client and sorts failures into those worth
 * sending again and those that are a refusal. Both rpc() and selectOne() build a query, await it
 * and pass a failed reply through failure(), which takes the outcome from outcomeOf() and the text
 * from the error. Callers thus deal with outcomes and never with a SupabaseError.
 */
#include "app/state/orders/order_backend.h"

#include "app/platform/supabase/supabase_client.h"

namespace kestrio {
namespace {

class SupabaseOrderBackend final : public OrderBackend {
 public:
  explicit SupabaseOrderBackend(supabase::SupabaseClient& client) : client_(client) {}

  QCoro::Task<OrderBackendResult> rpc(std::string function, Json params) override {
    auto query = client_.rpc(QString::fromStdString(function), std::move(params));
    auto reply = co_await query.execute();
    if (!reply.ok()) co_return failure(reply.error());
    Json data = reply->data;
    co_return OrderBackendResult::success(OrderBackendOutcome::ok, std::move(data));
  }

  QCoro::Task<OrderBackendResult> selectOne(std::string table, std::string columns, Json match,
                                            std::string orderByDesc) override {
    auto query = client_.from(QString::fromStdString(table));
    query.select(QString::fromStdString(columns));
    for (auto it = match.begin(); it != match.end(); ++it) query.eq(QString::fromStdString(it.key()), it.value());
    if (!orderByDesc.empty()) query.order(QString::fromStdString(orderByDesc), false);
    query.limit(1).maybeSingle();
    auto reply = co_await query.execute();
    if (!reply.ok()) co_return failure(reply.error());
    // No matching row is a success too; whatever is not an object becomes null, so callers have
    // one value to test for absence.
    Json data = reply->data.is_object() ? reply->data : Json(nullptr);
    co_return OrderBackendResult::success(OrderBackendOutcome::ok, std::move(data));
  }

 private:
  static OrderBackendResult failure(const supabase::SupabaseError& error) {
    return OrderBackendResult::failure(outcomeOf(error), error.toString().toStdString());
  }

  supabase::SupabaseClient& client_;
};

}  // namespace

OrderBackendOutcome outcomeOf(const supabase::SupabaseError& error) {
  using Kind = supabase::SupabaseError::Kind;
  if (error.kind == Kind::network || error.kind == Kind::timeout) return OrderBackendOutcome::unreachable;
  // The status counts only when a server or relay answered: 503 is unreachable, 409 failed. The
  // remaining kinds count as failed.
  const bool answered = error.kind == Kind::http || error.kind == Kind::relay;
  if (answered && error.status >= 500) return OrderBackendOutcome::unreachable;
  return OrderBackendOutcome::failed;
}

std::unique_ptr<OrderBackend> makeSupabaseOrderBackend(supabase::SupabaseClient& client) {
  return std::make_unique<SupabaseOrderBackend>(client);
}

}  // namespace kestrio
