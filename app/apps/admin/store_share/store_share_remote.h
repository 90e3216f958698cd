#pragma once
// The only code that reaches the backend for store share: this store's own row of
// `store_shares` (read, publish, withdraw) and another store's payload by its passcode.
// Every call yields its value or throws std::runtime_error with the service's message.
#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <optional>

#include "kestrio/json.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

class StoreShareRemote {
 public:
  virtual ~StoreShareRemote() = default;
  // {name, passcode, payload} of the store's row, or none.
  virtual QCoro::Task<std::optional<Json>> loadOwn(QString storeId) = 0;
  virtual QCoro::Task<> upsert(QString name, QString passcode, Json payload, QString storeId) = 0;
  virtual QCoro::Task<> withdraw(QString storeId) = 0;
  // The payload, or none when the store has no share or the passcode does not match.
  virtual QCoro::Task<std::optional<Json>> fetchForeign(QString passcode, QString storeId) = 0;
};

std::unique_ptr<StoreShareRemote> makeSupabaseStoreShareRemote(supabase::SupabaseClient& client);

}  // namespace kestrio
