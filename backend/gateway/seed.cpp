#include "backend/gateway/seed.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "backend/gateway/pg.h"
#include "kestrio/json.h"

namespace kestrio::gateway {
namespace {

// The document as a station stores it: its metadata first, then the file's keys.
Json document(const std::string& key, const Json& file, const QDateTime& now) {
  Json doc = Json::object();
  doc["id"] = key;
  doc["tb"] = "settings";
  doc["version"] = -1;
  doc["ts"] = now.toLocalTime().toString(Qt::ISODateWithMs).toStdString();
  for (const auto& [k, v] : file.items())
    if (!doc.contains(k)) doc[k] = v;
  if (!doc.contains("data")) doc["data"] = Json::object();
  return doc;
}

// The envelope a push sends (without the station-only `local`).
Json envelope(const std::string& storeId, const std::string& key, Json doc, const QDateTime& now) {
  Json e = Json::object();
  e["store_id"] = storeId;
  e["id"] = key;
  e["tb"] = "settings";
  e["schema_version"] = 1;
  e["ts"] = now.toUTC().toString(Qt::ISODateWithMs).toStdString();
  e["updated_by"] = nullptr;
  e["updated_at"] = nullptr;
  e["data"] = std::move(doc);
  e["cloud_rev"] = nullptr;
  return e;
}

// Rows whose document is the file's (the times aside) are never written again, so a
// reset of an untouched store makes no new revisions.
const char* const kInsert =
    "INSERT INTO app_public.store_settings (store_id, id, payload) VALUES ($1::uuid, $2, $3::jsonb) "
    "ON CONFLICT (store_id, id) DO NOTHING RETURNING cloud_rev";
const char* const kReset =
    "INSERT INTO app_public.store_settings (store_id, id, payload) VALUES ($1::uuid, $2, $3::jsonb) "
    "ON CONFLICT (store_id, id) DO UPDATE SET payload = EXCLUDED.payload "
    "WHERE (app_public.store_settings.payload -> 'data') - 'ts' IS DISTINCT FROM (EXCLUDED.payload -> 'data') - 'ts' "
    "RETURNING cloud_rev";

}  // namespace

SeedResult seedDocuments(const std::string& dbUrl, const QString& dir, const std::string& storeId, bool reset) {
  SeedResult result;
  const QFileInfoList files = QDir(dir).entryInfoList({"*.json"}, QDir::Files, QDir::Name);
  if (files.isEmpty()) {
    result.error = "no seed documents in " + dir.toStdString();
    return result;
  }
  // Every file is read before anything is written: a broken file changes nothing.
  std::vector<std::pair<std::string, Json>> docs;
  const QDateTime now = QDateTime::currentDateTime();
  for (const QFileInfo& info : files) {
    QFile f(info.filePath());
    if (!f.open(QIODevice::ReadOnly)) {
      result.error = "cannot read " + info.filePath().toStdString();
      return result;
    }
    Json file = Json::parse(f.readAll().toStdString(), nullptr, false);
    if (file.is_discarded() || !file.is_object() || !file.value("data", Json()).is_object()) {
      result.error = info.fileName().toStdString() + " is not a settings document (a map with a data map)";
      return result;
    }
    const std::string key = info.completeBaseName().toStdString();
    docs.emplace_back(key, envelope(storeId, key, document(key, file, now), now));
  }
  PgConn conn;
  if (!conn.connect(dbUrl, &result.error)) return result;
  PgError err;
  if (!conn.exec("BEGIN", &err)) {
    result.error = err.message;
    return result;
  }
  for (const auto& [key, payload] : docs) {
    PgResult rows;
    if (!conn.exec(reset ? kReset : kInsert, {storeId, key, payload.dump()}, &rows, &err)) {
      conn.exec("ROLLBACK");
      result.error = key + ": " + err.message + (err.detail.empty() ? "" : " (" + err.detail + ")");
      result.written = result.unchanged = 0;
      return result;
    }
    (rows.rows() > 0 ? result.written : result.unchanged) += 1;
  }
  if (!conn.exec("COMMIT", &err)) {
    result.error = err.message;
    result.written = result.unchanged = 0;
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace kestrio::gateway
