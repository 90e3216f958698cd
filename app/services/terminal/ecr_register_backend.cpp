#include "app/services/terminal/ecr_register_backend.h"

#include "app/platform/supabase/supabase_client.h"

namespace kestrio {

EcrRegisterBackend EcrRegisterBackend::over(supabase::SupabaseClient& client, QString storeId, QString storeName) {
  EcrRegisterBackend b;
  supabase::SupabaseClient* c = &client;
  b.insertBatchResult = [c](Json row) -> QCoro::Task<std::optional<std::string>> {
    auto result = co_await c->from(QStringLiteral("batch_results")).insert(std::move(row)).execute();
    if (!result.ok()) co_return result.error().toString().toStdString();
    co_return std::nullopt;
  };
  b.batchResultsByDate = [c](std::string storeId, std::string batchDate) -> QCoro::Task<BatchResults> {
    Json args{{"p_store_id", std::move(storeId)}, {"p_batch_date", std::move(batchDate)}};
    auto result = co_await c->rpc(QStringLiteral("get_batch_results_by_date"), std::move(args)).execute();
    BatchResults out;
    if (!result.ok()) {
      out.error = result.error().toString().toStdString();
    } else if (result.value().data.is_array()) {
      out.rows = std::move(result.value().data);
    } else if (!result.value().data.is_null()) {
      out.error = "unexpected answer: " + result.value().data.dump();
    }
    co_return out;
  };
  b.notices = NoticeStore{std::move(storeId), std::move(storeName), backendFunctionCaller(client)};
  return b;
}

}  // namespace kestrio
