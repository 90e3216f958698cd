/*
 * Runs one filtered select on order_facts per call and folds the reply into an OrderBackendResult,
 * so a backend error reaches the caller as a failed result with its outcome and text.
 */
#include "app/state/orders/order_facts_reader.h"

#include "app/platform/supabase/supabase_client.h"

namespace kestrio {
namespace {

class SupabaseOrderFactsReader final : public OrderFactsReader {
 public:
  explicit SupabaseOrderFactsReader(supabase::SupabaseClient& client) : client_(client) {}

  // Filters come by value so the coroutine frame owns them across the suspension.
  QCoro::Task<OrderBackendResult> searchFacts(std::vector<supabase::FilterNode> filters) override {
    auto query = client_.from(QStringLiteral("order_facts"));
    query.select(QStringLiteral("*"));
    // An empty list adds no condition, so the select is not narrowed.
    for (const auto& node : filters) query.filter(node);
    query.order(QStringLiteral("created_at"), false);
    auto reply = co_await query.execute();
    if (!reply.ok())
      co_return OrderBackendResult::failure(outcomeOf(reply.error()), reply.error().toString().toStdString());
    // A successful reply whose data is not an array, such as null, counts as no rows, so callers
    // can iterate the value unchecked.
    Json rows = reply->data.is_array() ? reply->data : Json::array();
    co_return OrderBackendResult::success(OrderBackendOutcome::ok, std::move(rows));
  }

 private:
  supabase::SupabaseClient& client_;
};

}  // namespace

std::unique_ptr<OrderFactsReader> makeSupabaseOrderFactsReader(supabase::SupabaseClient& client) {
  return std::make_unique<SupabaseOrderFactsReader>(client);
}

}  // namespace kestrio
