/*
 * Carries out the logger's storage calls on the bucket "logs" of the backend client. The methods
 * share one shape: await the client, turn an error into a failed result that carries its text, or
 * else pass the value on. Nothing is retried or cached here, so the caller decides what a failure
 * means.
 */
#include "app/services/logging/supabase_log_storage.h"

#include "app/platform/supabase/supabase_client.h"

namespace kestrio {
namespace {

// T appears only in the return type and cannot be deduced, so each caller names it, as in
// failed<Json>(...).
template <typename T>
LogStorageResult<T> failed(const supabase::SupabaseError& error) {
  return LogStorageResult<T>::failure(LogStorageOutcome::failed, error.toString().toStdString());
}

// Built outside the coroutines: g++ 12 cannot keep these aggregates (default member
// initialisers with string literals) in a coroutine frame.
supabase::FileOptions zipOptions() {
  supabase::FileOptions options;
  options.contentType = "application/zip";
  options.cacheControl = "3600";
  // Sending the same path again replaces the object, which the LogStorage interface promises.
  options.upsert = true;
  return options;
}

supabase::ListOptions listOptions() {
  supabase::ListOptions options;
  // One call asks for at most 1000 entries and no further page is requested, so a listing never
  // grows beyond that.
  options.limit = 1000;
  return options;
}

}  // namespace

QCoro::Task<LogStorageResult<std::monostate>> SupabaseLogStorage::upload(QString path, QByteArray bytes) {
  auto result = co_await client_->storage("logs").upload(path, bytes, zipOptions());
  if (!result.ok()) co_return failed<std::monostate>(result.error());
  co_return LogStorageResult<std::monostate>::success(LogStorageOutcome::ok, {});
}

QCoro::Task<LogStorageResult<QByteArray>> SupabaseLogStorage::download(QString path) {
  auto result = co_await client_->storage("logs").download(path);
  if (!result.ok()) co_return failed<QByteArray>(result.error());
  co_return LogStorageResult<QByteArray>::success(LogStorageOutcome::ok, result.value());
}

QCoro::Task<LogStorageResult<Json>> SupabaseLogStorage::list(QString prefix) {
  auto result = co_await client_->storage("logs").list(prefix, listOptions());
  if (!result.ok()) co_return failed<Json>(result.error());
  co_return LogStorageResult<Json>::success(LogStorageOutcome::ok, result.value());
}

QCoro::Task<LogStorageResult<std::monostate>> SupabaseLogStorage::remove(QString path) {
  // The client removes a list of paths; the single path is wrapped to fit.
  auto result = co_await client_->storage("logs").remove(QStringList(path));
  if (!result.ok()) co_return failed<std::monostate>(result.error());
  co_return LogStorageResult<std::monostate>::success(LogStorageOutcome::ok, {});
}

QCoro::Task<LogStorageResult<QString>> SupabaseLogStorage::signedUrl(QString path, int expiresInSeconds) {
  auto result = co_await client_->storage("logs").createSignedUrl(path, expiresInSeconds);
  if (!result.ok()) co_return failed<QString>(result.error());
  co_return LogStorageResult<QString>::success(LogStorageOutcome::ok, result.value());
}

}  // namespace kestrio
