#pragma once
// Files in one storage bucket. Paths are "<folder>/<name>"; each segment is
// percent-encoded, so a name cannot reach another bucket's path.
#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "app/platform/supabase/api_result.h"
#include "kestrio/json.h"

namespace kestrio::supabase {

class SupabaseClient;

struct FileOptions {
  QString contentType = QStringLiteral("application/octet-stream");
  QString cacheControl = QStringLiteral("3600");  // seconds, sent as max-age
  bool upsert = false;
};

struct ListOptions {
  int limit = 100;
  int offset = 0;
  QString sortColumn = QStringLiteral("name");
  bool ascending = true;
  QString search;
};

class StorageBucket {
 public:
  StorageBucket(SupabaseClient* client, QString bucket);

  // {"Id", "Key"} of the stored object; without upsert an existing object is a 409/400 error.
  QCoro::Task<ApiResult<Json>> upload(QString path, QByteArray bytes, FileOptions options = {}) const;
  QCoro::Task<ApiResult<QByteArray>> download(QString path) const;
  // Direct children of `prefix`: objects, and folders as entries whose id is null.
  QCoro::Task<ApiResult<Json>> list(QString prefix = {}, ListOptions options = {}) const;
  QCoro::Task<ApiResult<Done>> move(QString from, QString to) const;
  // The objects removed (missing ones are left out).
  QCoro::Task<ApiResult<Json>> remove(QStringList paths) const;
  // A full address that reads the object without signing in, for `expiresIn` seconds.
  QCoro::Task<ApiResult<QString>> createSignedUrl(QString path, int expiresIn) const;
  // The address of an object in a public bucket (no request is made).
  QString publicUrl(const QString& path) const;

  const QString& name() const { return bucket_; }

 private:
  SupabaseClient* client_;
  QString bucket_;

  QByteArray objectUrl(const char* route, const QString& path) const;
};

}  // namespace kestrio::supabase
