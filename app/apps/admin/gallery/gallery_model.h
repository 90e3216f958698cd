#pragma once
// The store gallery's storage layout and records, shared by the gallery page, its
// details dialog, the picker and the menu items' pictures: object paths under
// "stores/<store id>/", upload content types, the metadata rows of
// store_gallery_assets, the thumbnail rule, and the backend calls behind one seam.
#include <QByteArray>
#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <memory>
#include <functional>
#include <optional>
#include <variant>

#include "app/platform/supabase/api_result.h"
#include "app/platform/supabase/storage_bucket.h"
#include "kestrio/json.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

namespace gallery {

inline constexpr const char* kBucket = "store_gallery";
inline constexpr const char* kTable = "store_gallery_assets";
inline constexpr const char* kCacheControl = "31536000";  // 365 days
inline constexpr int kThumbSide = 320;
// Where this project's gallery migration lives; the storage messages name it.
inline constexpr const char* kMigration = "backend/migrations/1130_store_gallery.sql";

// "stores/<storeId>/gallery", no trailing slash.
QString prefixForStore(const QString& storeId);
// True when `path` names an object inside `folder`: below it, with no "." or ".." part,
// no empty part and no backslash, so a stored path cannot reach another store's files.
bool liesUnderFolder(const QString& path, const QString& folder);
// Every character outside A-Z, a-z, 0-9, ".", "_" and "-" becomes "_"; then trimmed.
QString safeName(const QString& fileName);
// "<folder>/<micros>_<safe name>".
QString objectPath(const QString& folder, qint64 micros, const QString& fileName);
// By the lower-cased ending; none for any other kind.
std::optional<QString> contentTypeForFileName(const QString& name);
// "<folder>/thumbs/<base>_thumb.png": the safe name cut before its last "." unless
// that "." is the first character.
QString thumbPath(const QString& folder, const QString& pictureName);
// The longer side 320, the other scaled with halves away from zero, held in 1..320.
QSize thumbnailSize(int width, int height);
// Failure texts of the storage mapped to what the user can do about them.
QString mapStorageError(const QString& text);
// Microseconds since the epoch, now.
qint64 nowMicros();

// The page's copy of one metadata row.
struct GalleryMeta {
  std::optional<QString> title;
  QStringList tags;
  std::optional<QString> note;
  std::optional<QString> thumbPath;
  QString status = QStringLiteral("ready");
  std::optional<QString> error;
  QString thumbStatus = QStringLiteral("none");
  std::optional<QString> thumbError;

  // None when `tags` holds something other than a list (the whole read then fails).
  static std::optional<GalleryMeta> fromRow(const Json& row);
  // A thumbnail path that is not blank while the thumbnail did not fail.
  bool usableThumb() const;
};

// One tile of the gallery page.
struct GalleryObject {
  QString name;
  QString objectPath;
  QString publicUrl;
  std::optional<QDateTime> updatedAt;
  std::optional<GalleryMeta> meta;
  bool inStorage = true;

  GalleryObject copyWith(std::optional<GalleryMeta> other) const;
  // The thumbnail's public URL when a usable one exists, else the picture's.
  QString displayUrl(const std::function<QString(const QString&)>& publicUrlOf) const;
};

// The text form of a column value: none for a missing column or null.
std::optional<QString> columnText(const Json& row, const char* column);

// The storage bucket and the metadata table, as the gallery uses them. Failures carry
// the backend's code and message.
class GalleryRemote {
 public:
  virtual ~GalleryRemote() = default;
  virtual QString publicUrl(const QString& path) const = 0;
  virtual QCoro::Task<supabase::ApiResult<Json>> list(QString folder, supabase::ListOptions options) = 0;
  virtual QCoro::Task<supabase::ApiResult<Json>> upload(QString path, QByteArray bytes,
                                                        std::optional<QString> contentType) = 0;
  virtual QCoro::Task<supabase::ApiResult<QByteArray>> download(QString path) = 0;
  virtual QCoro::Task<supabase::ApiResult<Json>> remove(QStringList paths) = 0;
  // All columns of the store's rows, in the backend's order.
  virtual QCoro::Task<supabase::ApiResult<Json>> rows(QString storeId) = 0;
  virtual QCoro::Task<supabase::ApiResult<Json>> upsert(Json row) = 0;
  virtual QCoro::Task<supabase::ApiResult<Json>> deleteRow(QString objectPath) = 0;
};

// Over the backend client's "store_gallery" bucket and app_public.store_gallery_assets.
std::shared_ptr<GalleryRemote> makeSupabaseGalleryRemote(supabase::SupabaseClient& client);

// Upserts on object_path; a PGRST204 refusal drops the optional status and thumbnail
// columns its message names and tries once more.
QCoro::Task<supabase::ApiResult<Json>> upsertMetaSafe(GalleryRemote& remote, Json row);
// A PGRST204 refusal that names thumb_path.
bool isThumbPathMissingColumn(const supabase::SupabaseError& error);
// "updated_at" as UTC ISO-8601 text.
QString nowIso();

// A thumbnail as PNG: decoded at its target size by the reader, first frame only.
struct Thumbnail {
  QByteArray png;
  QSize size;
};
// Fails with "Invalid image dimensions" or "Failed to encode thumbnail".
std::variant<Thumbnail, QString> makeThumbnail(const QByteArray& bytes);

}  // namespace gallery
}  // namespace kestrio
