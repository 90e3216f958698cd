#pragma once
// Where store selection reads the user's stores: `my_stores` by name, with the
// organisation names looked up in `organizations`.
#include <qcoro/qcorotask.h>

#include "kestrio/json.h"
#include "kestrio/result.h"

namespace kestrio::supabase {
class SupabaseClient;
}

namespace kestrio {

enum class StoreLoadOutcome { loaded, failed };
using StoreLoadResult = Result<StoreLoadOutcome, Json>;

class StoreDirectory {
 public:
  virtual ~StoreDirectory() = default;
  // The rows in name order; only a failed read of the stores fails the load.
  virtual QCoro::Task<StoreLoadResult> loadStores() = 0;
};

class SupabaseStoreDirectory final : public StoreDirectory {
 public:
  explicit SupabaseStoreDirectory(supabase::SupabaseClient& client) : client_(client) {}
  QCoro::Task<StoreLoadResult> loadStores() override;

 private:
  supabase::SupabaseClient& client_;
};

}  // namespace kestrio
