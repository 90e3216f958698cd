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
  b.notices = NoticeStore{std::move(storeId), std::move(storeName), backendFunctionCaller(client)};
  return b;
}

}  // namespace kestrio
