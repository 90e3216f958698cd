/*
 * Keeps gallery objects and their rows in memory behind the GalleryRemote interface, with no
 * network. The storage calls work on objects and the row calls on rowList; nothing ties the two,
 * so removing an object leaves its row until deleteRow() takes it. upload() and upsert() record
 * the call first and ask their failure hook next, so a refused call is on record but changes
 * nothing stored. A failure setting stays in force until the test clears it. No method waits on
 * anything, so an answer is ready as soon as the call returns.
 */
#pragma once
// A gallery backend in memory for the page's and the picker's tests: objects and rows
// kept in maps, every call recorded, and failures scripted per call.
#include <QMap>
#include <QStringList>
#include <functional>

#include "app/apps/admin/gallery/gallery_model.h"

namespace kestrio::testing {

class ScriptedGalleryRemote : public gallery::GalleryRemote {
 public:
  struct Upload {
    QString path;
    std::optional<QString> contentType;
  };
  QMap<QString, QByteArray> objects;
  Json rowList = Json::array();  // the rows as the backend returns them
  std::vector<Upload> uploads;
  std::vector<Json> upserts;
  QStringList removed;
  QStringList deletedRows;
  // Set to fail the next calls of a kind; the function sees the call's path or row.
  std::function<std::optional<supabase::SupabaseError>(const QString& path)> failUpload;
  std::function<std::optional<supabase::SupabaseError>(const Json& row)> failUpsert;
  std::optional<supabase::SupabaseError> failList;
  std::optional<supabase::SupabaseError> failRows;

  QString publicUrl(const QString& path) const override {
    return QStringLiteral("http://127.0.0.1:1/storage/v1/object/public/store_gallery/") + path;
  }
  QCoro::Task<supabase::ApiResult<Json>> list(QString folder, supabase::ListOptions) override {
    if (failList) co_return *failList;
    Json out = Json::array();
    for (auto it = objects.begin(); it != objects.end(); ++it) {
      // The slash keeps "s1" from matching "s10/a.png". With folder "s1", "s1/a.png" is listed as
      // "a.png", while "s1/sub/a.png" is dropped below because a slash is left in its name.
      const QString prefix = folder + QLatin1Char('/');
      if (!it.key().startsWith(prefix)) continue;
      const QString name = it.key().mid(prefix.size());
      if (name.contains(QLatin1Char('/'))) continue;
      out.push_back(Json{{"name", name.toStdString()}, {"id", "x"}, {"updated_at", "2026-01-01T00:00:00Z"}});
    }
    co_return out;
  }
  QCoro::Task<supabase::ApiResult<Json>> upload(QString path, QByteArray bytes,
                                                std::optional<QString> contentType) override {
    uploads.push_back({path, contentType});
    if (failUpload) {
      if (auto error = failUpload(path)) co_return *error;
    }
    objects[path] = bytes;
    co_return Json{{"Key", path.toStdString()}};
  }
  QCoro::Task<supabase::ApiResult<QByteArray>> download(QString path) override {
    if (!objects.contains(path)) {
      co_return supabase::SupabaseError::make(supabase::SupabaseError::Kind::http, QStringLiteral("Object not found"), 404);
    }
    co_return objects.value(path);
  }
  // Answers, as the storage does, with the objects it removed.
  QCoro::Task<supabase::ApiResult<Json>> remove(QStringList paths) override {
    Json gone = Json::array();
    for (const QString& path : paths) {
      // Recorded even when nothing is stored there: removing "a" and "b" with only "a" stored
      // records both and answers with "a" alone.
      removed.append(path);
      if (objects.remove(path) > 0) gone.push_back(Json{{"name", path.toStdString()}});
    }
    co_return gone;
  }
  QCoro::Task<supabase::ApiResult<Json>> rows(QString storeId) override {
    if (failRows) co_return *failRows;
    Json out = Json::array();
    for (const Json& row : rowList) {
      // A row without a store_id is compared as an empty string.
      if (row.value("store_id", std::string()) == storeId.toStdString()) out.push_back(row);
    }
    co_return out;
  }
  QCoro::Task<supabase::ApiResult<Json>> upsert(Json row) override {
    upserts.push_back(row);
    if (failUpsert) {
      if (auto error = failUpsert(row)) co_return *error;
    }
    for (Json& existing : rowList) {
      if (existing["object_path"] == row["object_path"]) {
        // Merges field by field: a stored row with store_id "s1" that gets a row of the same
        // object_path without a store_id keeps "s1". The answer is the merged row, not the one
        // passed in.
        for (auto it = row.begin(); it != row.end(); ++it) existing[it.key()] = it.value();
        co_return Json::array({existing});
      }
    }
    rowList.push_back(row);
    co_return Json::array({row});
  }
  QCoro::Task<supabase::ApiResult<Json>> deleteRow(QString objectPath) override {
    deletedRows.append(objectPath);
    Json kept = Json::array();
    for (const Json& row : rowList) {
      if (row.value("object_path", std::string()) != objectPath.toStdString()) kept.push_back(row);
    }
    // The answer is an empty array whether or not a row matched.
    rowList = kept;
    co_return Json::array();
  }
};

}  // namespace kestrio::testing
