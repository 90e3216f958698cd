/*
 * Turns store ids, file names and backend rows into storage paths, metadata records and
 * thumbnails, and carries them to and from the backend. The path helpers build on one another:
 * safeName cleans the name that objectPath and thumbPath put into a path, and nowMicros gives
 * growing stamps for objectPath. Rows come in through GalleryMeta::fromRow, which reads text with
 * columnText, and the record then decides in displayUrl which picture is shown. Backend calls run
 * as coroutines behind GalleryRemote and hand failures back as values, with upsertMetaSafe adding
 * one retry. makeThumbnail works on bytes in memory, so the caller downloads and uploads around
 * it.
 */
#include "app/apps/admin/gallery/gallery_model.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"

namespace kestrio::gallery {

QString prefixForStore(const QString& storeId) { return QStringLiteral("stores/") + storeId + QStringLiteral("/gallery"); }

bool liesUnderFolder(const QString& path, const QString& folder) {
  // The slash is part of the prefix, so "stores/s1/gallery2/x" does not pass for the folder
  // "stores/s1/gallery". An empty folder is refused outright, because its prefix would be a bare
  // "/".
  if (folder.isEmpty() || !path.startsWith(folder + QLatin1Char('/')) || path.contains(QLatin1Char('\\')))
    return false;
  // Empty parts are kept by the split, so the folder with just a trailing slash, a doubled slash
  // and a path ending in a slash are all refused below.
  const QStringList parts = path.mid(folder.size() + 1).split(QLatin1Char('/'));
  for (const QString& part : parts)
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return false;
  return true;
}

QString safeName(const QString& fileName) {
  QString out;
  out.reserve(fileName.size());
  for (const QChar c : fileName) {
    const char16_t u = c.unicode();
    // Compares code units with ASCII ranges instead of asking whether the character is a letter,
    // so accented letters are replaced too. A character stored as two UTF-16 units becomes two
    // underscores.
    const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' ||
                      u == '_' || u == '-';
    out.append(keep ? c : QChar(u'_'));
  }
  return out.trimmed();
}

QString objectPath(const QString& folder, qint64 micros, const QString& fileName) {
  return folder + QLatin1Char('/') + QString::number(micros) + QLatin1Char('_') + safeName(fileName);
}

std::optional<QString> contentTypeForFileName(const QString& name) {
  const QString lower = name.toLower();
  if (lower.endsWith(QLatin1String(".png"))) return QStringLiteral("image/png");
  if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"))) return QStringLiteral("image/jpeg");
  if (lower.endsWith(QLatin1String(".webp"))) return QStringLiteral("image/webp");
  if (lower.endsWith(QLatin1String(".gif"))) return QStringLiteral("image/gif");
  return std::nullopt;
}

QString thumbPath(const QString& folder, const QString& pictureName) {
  QString base = safeName(pictureName);
  const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
  // Index 0 is left alone, since cutting there would leave an empty base: ".hidden" stays whole,
  // while "a.b.c" becomes "a.b".
  if (dot > 0) base.truncate(dot);
  return folder + QStringLiteral("/thumbs/") + base + QStringLiteral("_thumb.png");
}

// Both sides must be at least 1, because the longer one is the divisor; makeThumbnail checks this
// before calling. A square takes the second return, and small pictures are scaled up: 100x100
// gives 320x320.
QSize thumbnailSize(int width, int height) {
  const auto scaled = [](int side, int longer) {
    // For 3x2 the short side is 2 * 320 / 3 = 213.33, so 213. For 1x1000 it is 0.32, which rounds
    // to 0 and is lifted to 1, as a side of 0 would leave no picture.
    const long long v = std::llround(static_cast<double>(side) * kThumbSide / longer);
    return static_cast<int>(std::clamp<long long>(v, 1, kThumbSide));
  };
  if (width < height) return {scaled(width, height), kThumbSide};
  return {kThumbSide, scaled(height, width)};
}

// Matches on fragments of the message, case-sensitively, and returns a text it does not recognise
// unchanged, so the caller can pass every failure through here.
QString mapStorageError(const QString& text) {
  if (text.contains(QLatin1String("Bucket not found"))) {
    return QStringLiteral("Storage bucket 'store_gallery' not found. Create it in Supabase Storage or apply the repo "
                          "migration `%1`.")
        .arg(QLatin1String(kMigration));
  }
  if (text.contains(QLatin1String("row-level security")) || text.contains(QLatin1String("Unauthorized")) ||
      text.contains(QLatin1String("statusCode: 403"))) {
    return QStringLiteral("Unauthorized by Storage RLS. Apply `%1` or add Storage policies for bucket 'store_gallery' "
                          "in Supabase Dashboard (Storage > Policies).")
        .arg(QLatin1String(kMigration));
  }
  return text;
}

qint64 nowMicros() {
  // Strictly growing, so two files picked together never share a stamp.
  static qint64 last = 0;
  const qint64 now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  // If the clock stands still or steps back, the stamp counts on from the last one: with last =
  // 500 and now = 500 or 480, the result is 501. The memory is per process and starts at 0.
  last = std::max(now, last + 1);
  return last;
}

QString nowIso() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

std::optional<QString> columnText(const Json& row, const char* column) {
  if (!row.is_object()) return std::nullopt;
  const auto it = row.find(column);
  if (it == row.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  // A value that is not a string is given as its JSON text, so the number 3 reads as "3" instead
  // of failing the row.
  return QString::fromStdString(it->dump());
}

std::optional<GalleryMeta> GalleryMeta::fromRow(const Json& row) {
  GalleryMeta meta;
  meta.title = columnText(row, "title");
  meta.note = columnText(row, "note");
  meta.thumbPath = columnText(row, "thumb_path");
  // A missing or null status falls back to the same defaults the struct has, so rows without the
  // status columns still count as ready, with no failed thumbnail.
  meta.status = columnText(row, "status").value_or(QStringLiteral("ready"));
  meta.error = columnText(row, "error");
  meta.thumbStatus = columnText(row, "thumb_status").value_or(QStringLiteral("none"));
  meta.thumbError = columnText(row, "thumb_error");
  const auto tags = row.find("tags");
  if (tags != row.end() && !tags->is_null()) {
    if (!tags->is_array()) return std::nullopt;
    for (const Json& tag : *tags) {
      const QString text = tag.is_string() ? QString::fromStdString(tag.get<std::string>()) : QString::fromStdString(tag.dump());
      // Trimming serves the blank test alone; the tag itself is kept with its spaces, so "b "
      // stays "b ".
      if (!text.trimmed().isEmpty()) meta.tags.append(text);
    }
  }
  return meta;
}

bool GalleryMeta::usableThumb() const {
  return thumbStatus != QLatin1String("failed") && thumbPath && !thumbPath->trimmed().isEmpty();
}

GalleryObject GalleryObject::copyWith(std::optional<GalleryMeta> other) const {
  GalleryObject copy = *this;
  copy.meta = std::move(other);
  return copy;
}

QString GalleryObject::displayUrl(const std::function<QString(const QString&)>& publicUrlOf) const {
  // usableThumb has already established that thumbPath holds a value, which is what permits the
  // dereference.
  if (meta && meta->usableThumb()) return publicUrlOf(*meta->thumbPath);
  return publicUrl;
}

namespace {

// The GalleryRemote that talks to the real backend. It keeps a reference to the client, so the
// client must outlive it even though the remote itself is handed out as a shared pointer. Paths,
// bytes and rows arrive by value, so they live in the coroutine while a call is suspended.
class GalleryModelSupabaseRemote : public GalleryRemote {
 public:
  explicit GalleryModelSupabaseRemote(supabase::SupabaseClient& client)
      : client_(client), bucket_(client.storage(QLatin1String(kBucket))) {}

  QString publicUrl(const QString& path) const override { return bucket_.publicUrl(path); }
  QCoro::Task<supabase::ApiResult<Json>> list(QString folder, supabase::ListOptions options) override {
    co_return co_await bucket_.list(folder, options);
  }
  QCoro::Task<supabase::ApiResult<Json>> upload(QString path, QByteArray bytes,
                                                std::optional<QString> contentType) override {
    supabase::FileOptions options;
    options.cacheControl = QLatin1String(kCacheControl);
    // An upload to a path that already exists replaces the object, so a thumbnail can be made
    // again under its fixed name.
    options.upsert = true;
    // Without a stated type the client's generic binary type goes.
    if (contentType) options.contentType = *contentType;
    co_return co_await bucket_.upload(path, bytes, options);
  }
  QCoro::Task<supabase::ApiResult<QByteArray>> download(QString path) override { co_return co_await bucket_.download(path); }
  QCoro::Task<supabase::ApiResult<Json>> remove(QStringList paths) override { co_return co_await bucket_.remove(paths); }
  QCoro::Task<supabase::ApiResult<Json>> rows(QString storeId) override {
    auto result = co_await client_.from(QLatin1String(kTable)).select().eq("store_id", storeId.toStdString()).execute();
    // The query's result carries more than the rows; callers of the seam get its data, or its
    // error unchanged.
    if (!result) co_return result.error();
    co_return result->data;
  }
  QCoro::Task<supabase::ApiResult<Json>> upsert(Json row) override {
    auto result = co_await client_.from(QLatin1String(kTable)).upsert(row, QStringLiteral("object_path")).execute();
    if (!result) co_return result.error();
    co_return result->data;
  }
  QCoro::Task<supabase::ApiResult<Json>> deleteRow(QString objectPath) override {
    auto result =
        co_await client_.from(QLatin1String(kTable)).delete_().eq("object_path", objectPath.toStdString()).execute();
    if (!result) co_return result.error();
    co_return result->data;
  }

 private:
  supabase::SupabaseClient& client_;
  supabase::StorageBucket bucket_;
};

}  // namespace

std::shared_ptr<GalleryRemote> makeSupabaseGalleryRemote(supabase::SupabaseClient& client) {
  return std::make_shared<GalleryModelSupabaseRemote>(client);
}

bool isThumbPathMissingColumn(const supabase::SupabaseError& error) {
  return error.code == QLatin1String("PGRST204") && error.message.contains(QLatin1String("thumb_path"));
}

// The remote is held by reference across both awaits, so it must live until the task finishes. The
// row is the task's own copy and can be thinned out for the second try.
QCoro::Task<supabase::ApiResult<Json>> upsertMetaSafe(GalleryRemote& remote, Json row) {
  auto first = co_await remote.upsert(row);
  if (first || first.error().code != QLatin1String("PGRST204")) co_return first;
  // The keys are matched as substrings of the message, so one that names thumb_status removes
  // "status" as well, and thumb_error takes "error" with it. Columns outside this list are never
  // dropped; a refusal naming one of those sends the same row again, and the second result goes to
  // the caller.
  for (const char* key : {"thumb_path", "status", "error", "thumb_status", "thumb_error"}) {
    if (first.error().message.contains(QLatin1String(key))) row.erase(key);
  }
  co_return co_await remote.upsert(row);
}

std::variant<Thumbnail, QString> makeThumbnail(const QByteArray& bytes) {
  QSize full;
  {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Usually answered from the header without decoding the pixels. A format that cannot tell its
    // size this way is decoded once to measure it. The reader opens the buffer itself.
    full = reader.size();
    if (!full.isValid()) {
      const QImage frame = reader.read();
      full = frame.size();
    }
  }
  // Bytes that are no picture end here: the fallback read gives a null image, whose size is 0x0.
  if (full.width() < 1 || full.height() < 1) return QStringLiteral("Invalid image dimensions");
  const QSize target = thumbnailSize(full.width(), full.height());
  QImage frame;
  {
    // A fresh buffer and reader start again at the first byte, since measuring may have consumed
    // the data.
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Must be set before read(), so that a decoder able to scale while decoding need not build the
    // full-size image first.
    reader.setScaledSize(target);
    frame = reader.read();
  }
  QByteArray png;
  if (!frame.isNull()) {
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    frame.save(&out, "PNG");
  }
  // Covers a failed decode as well as a failed encode: when the header was readable but the pixels
  // were not, the frame is null and nothing was written.
  if (png.isEmpty()) return QStringLiteral("Failed to encode thumbnail");
  return Thumbnail{png, frame.size()};
}

}  // namespace kestrio::gallery
