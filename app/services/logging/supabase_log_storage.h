/*
 * Declares the LogStorage implementation that forwards to a backend client supplied by the caller.
 */
#pragma once
// The bucket "logs" of the backend client, as the file logger's storage.
#include "app/services/logging/log_storage.h"

namespace kestrio::supabase {
// A forward declaration is enough because only a pointer is kept here.
class SupabaseClient;
}

namespace kestrio {

class SupabaseLogStorage final : public LogStorage {
 public:
  explicit SupabaseLogStorage(supabase::SupabaseClient* client) : client_(client) {}
  QCoro::Task<LogStorageResult<std::monostate>> upload(QString path, QByteArray bytes) override;
  QCoro::Task<LogStorageResult<QByteArray>> download(QString path) override;
  QCoro::Task<LogStorageResult<Json>> list(QString prefix) override;
  QCoro::Task<LogStorageResult<std::monostate>> remove(QString path) override;
  QCoro::Task<LogStorageResult<QString>> signedUrl(QString path, int expiresInSeconds) override;

 private:
  // Not owned: the client must stay alive as long as this object, including while one of its tasks
  // is running.
  supabase::SupabaseClient* client_;
};

}  // namespace kestrio
