#include "backend/gateway/seed.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>

#include "app/domain/orders/guest_order_rules.h"
#include "app/domain/orders/order_temp.h"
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

// The demo store's published record for the guest pages: its card from "store", the
// menu document as it is and a plain order template. Nothing else publishes one yet.
// The same record is also kept under the key "demo", the public site's "Try Demo": a
// key that names no store, so the guest pages browse it and the backend takes no order.
const char* const kOnlineInsert =
    "INSERT INTO app_public.online_settings AS o (store_id, settings, menu, order_template, settings_last_synced_at, "
    "menu_last_synced_at, order_template_last_synced_at) VALUES ($1, $2::jsonb, $3::jsonb, $4::jsonb, now(), now(), "
    "now()) ON CONFLICT (store_id) DO NOTHING";
const char* const kOnlineReset =
    "INSERT INTO app_public.online_settings AS o (store_id, settings, menu, order_template, settings_last_synced_at, "
    "menu_last_synced_at, order_template_last_synced_at) VALUES ($1, $2::jsonb, $3::jsonb, $4::jsonb, now(), now(), "
    "now()) ON CONFLICT (store_id) DO UPDATE SET settings = EXCLUDED.settings, menu = EXCLUDED.menu, "
    "order_template = EXCLUDED.order_template, settings_last_synced_at = now(), menu_last_synced_at = now(), "
    "order_template_last_synced_at = now()";

Json seedDataOf(const Json& document) {
  const Json data = document.is_object() && document.contains("data") ? document["data"] : document;
  return data.is_object() ? data : Json::object();
}

}  // namespace

Json seedOrderTemplate(const std::string& storeId, const Json& fees, const Json& workflow) {
  OrderTemplateInput in;
  in.storeId = storeId;
  in.fees = seedDataOf(fees);
  in.workflow = seedDataOf(workflow);
  return orderTemplate(in);
}

namespace {

// The public settings a store opens with: its card, hours and channels, and the delivery
// fees of its fee document, so a delivery is charged its fee before any publish by hand.
Json onlineSettingsOf(const Json& store, const Json& fees) {
  const Json data = store.value("data", Json::object());
  auto text = [&data](const char* key) { return data.value(key, Json("")); };
  Json settings{{"store_name", text("name")},   {"store_phone", text("phone")}, {"store_addr1", text("addr1")},
                {"store_addr2", text("addr2")}, {"store_city", text("city")},   {"store_state", text("state")},
                {"store_zip", text("zip")},     {"selected_lan2", text("selected_lan2")},
                {"online_open", true},          {"scan_order_open", true}};
  // The week's hours as the store's hours page keeps them.
  if (data.contains("hours") && data["hours"].is_object()) settings["store_hours"] = data["hours"];
  const Json deliveryFees = guest_order::publishedDeliveryFees(seedDataOf(fees));
  for (const auto& [key, value] : deliveryFees.items()) settings[key] = value;
  return settings;
}

const char* const kSeedDemoKey = "demo";

// The store's organisation settings, "org/<id>.json": the card gateway's credential of the
// local stand-in, so the demo takes a guest's card as it comes.
const char* const kOrgInsert =
    "INSERT INTO app_public.org_store_settings (store_id, id, label, description, value, value_type) "
    "VALUES ($1::uuid, $2, $3, $4, $5, $6) ON CONFLICT (store_id, id) DO NOTHING";
const char* const kOrgReset =
    "INSERT INTO app_public.org_store_settings (store_id, id, label, description, value, value_type) "
    "VALUES ($1::uuid, $2, $3, $4, $5, $6) ON CONFLICT (store_id, id) DO UPDATE SET label = EXCLUDED.label, "
    "description = EXCLUDED.description, value = EXCLUDED.value, value_type = EXCLUDED.value_type, updated_at = now()";

struct OrgSetting {
  std::string id, label, description, value, valueType;
};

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
  std::map<std::string, Json> byKey;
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
    byKey[key] = file;
    docs.emplace_back(key, envelope(storeId, key, document(key, file, now), now));
  }
  std::vector<OrgSetting> org;
  for (const QFileInfo& info : QDir(dir + "/org").entryInfoList({"*.json"}, QDir::Files, QDir::Name)) {
    QFile f(info.filePath());
    const Json file = f.open(QIODevice::ReadOnly) ? Json::parse(f.readAll().toStdString(), nullptr, false) : Json();
    if (!file.is_object() || !file.value("label", Json()).is_string() || !file.contains("value")) {
      result.error = "org/" + info.fileName().toStdString() + " is not an organisation setting (label and value)";
      return result;
    }
    const Json& value = file["value"];
    org.push_back(OrgSetting{info.completeBaseName().toStdString(), file["label"].get<std::string>(),
                             file.value("description", std::string()), value.is_string() ? value.get<std::string>() : value.dump(),
                             file.value("value_type", std::string("text"))});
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
  for (const OrgSetting& o : org) {
    if (!conn.exec(reset ? kOrgReset : kOrgInsert, {storeId, o.id, o.label, o.description, o.value, o.valueType},
                   nullptr, &err)) {
      conn.exec("ROLLBACK");
      result.error = "org/" + o.id + ": " + err.message;
      result.written = result.unchanged = 0;
      return result;
    }
  }
  if (byKey.count("store") && byKey.count("menu")) {
    Json published = onlineSettingsOf(byKey["store"], byKey.count("fees") ? byKey["fees"] : Json::object());
    // The tables' names, for the guest pages' titles, as a station's publish gives them.
    Json tables = Json::object();
    const Json house = byKey.count("house") ? seedDataOf(byKey["house"]) : Json::object();
    for (const auto& [id, node] : house.items())
      if (node.is_object() && node.value("kind", Json()) == Json("TABLE") && node.value("name", Json()).is_string() &&
          !node["name"].get<std::string>().empty())
        tables[id] = node["name"];
    published["table_names"] = std::move(tables);
    const std::string settings = published.dump();
    for (const std::string& key : {storeId, std::string(kSeedDemoKey)}) {
      const Json tmpl = seedOrderTemplate(key, byKey.count("fees") ? byKey["fees"] : Json::object(),
                                          byKey.count("workflow") ? byKey["workflow"] : Json::object());
      if (!conn.exec(reset ? kOnlineReset : kOnlineInsert, {key, settings, byKey["menu"].dump(), tmpl.dump()}, nullptr,
                     &err)) {
        conn.exec("ROLLBACK");
        result.error = "online settings: " + err.message;
        result.written = result.unchanged = 0;
        return result;
      }
    }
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
