#pragma once
// What the store contexts read from the backend, as a seam: the real one goes through
// the backend client, tests use a fake.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

#include "kestrio/json.h"
#include "kestrio/result.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

enum class BackendOutcome { ok, failed };

class StoreBackend {
 public:
  virtual ~StoreBackend() = default;
  // The store's row of `stores`; none when there is no such row.
  virtual QCoro::Task<Result<BackendOutcome, std::optional<Json>>> fetchStoreRow(QString storeId) = 0;
  // What `get_online_settings` returns for the store (null when it has no record).
  virtual QCoro::Task<Result<BackendOutcome, Json>> getOnlineSettings(QString storeId) = 0;
};

// Over the module's backend client; the client must outlive it.
std::unique_ptr<StoreBackend> makeSupabaseStoreBackend(supabase::SupabaseClient& client);

}  // namespace kestrio
