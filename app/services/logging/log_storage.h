#pragma once
// The storage bucket the file logger uploads to ("logs"), as the logger needs it.
// The backend client's bucket stands behind it in the app; tests use a folder.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <variant>

#include "kestrio/json.h"
#include "kestrio/result.h"

namespace kestrio {

enum class LogStorageOutcome { ok, failed };
template <typename T>
using LogStorageResult = Result<LogStorageOutcome, T>;

class LogStorage {
 public:
  virtual ~LogStorage() = default;
  // Overwrites; content type "application/zip", cache control "3600".
  virtual QCoro::Task<LogStorageResult<std::monostate>> upload(QString path, QByteArray bytes) = 0;
  virtual QCoro::Task<LogStorageResult<QByteArray>> download(QString path) = 0;
  // Direct children of the prefix: [{"name", "id" (null for a folder), "created_at"}].
  virtual QCoro::Task<LogStorageResult<Json>> list(QString prefix) = 0;
  virtual QCoro::Task<LogStorageResult<std::monostate>> remove(QString path) = 0;
  virtual QCoro::Task<LogStorageResult<QString>> signedUrl(QString path, int expiresInSeconds) = 0;
};

}  // namespace kestrio
