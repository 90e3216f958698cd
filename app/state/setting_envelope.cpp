/*
 * Turns a settings envelope into JSON and back, with one time format for both directions. Reading
 * is strict about store_id, id, ts and data and stops at the first that fails. It is lenient about
 * the rest: an optional value that is absent or of the wrong kind falls back to its default or
 * stays unset. Writing makes no checks, and the server form is the full form with one key erased.
 */
#include "app/state/setting_envelope.h"

namespace kestrio {

// The Z in the pattern is literal text, so toUTC has to come first: 10:00 at +02:00 is written as
// 08:00:00.000Z.
QString isoUtc(const QDateTime& time) { return time.toUTC().toString("yyyy-MM-ddTHH:mm:ss.zzzZ"); }

std::optional<QDateTime> parseIsoTime(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const QString text = QString::fromStdString(value.get<std::string>());
  QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!time.isValid()) time = QDateTime::fromString(text, Qt::ISODate);
  // Postgres writes "+00:00" offsets and a blank instead of "T" in some forms.
  if (!time.isValid()) time = QDateTime::fromString(QString(text).replace(' ', 'T'), Qt::ISODateWithMs);
  if (!time.isValid()) return std::nullopt;
  return time;
}

Json SettingEnvelope::toJson() const {
  Json out = Json::object();
  out["store_id"] = storeId.toStdString();
  out["id"] = id.toStdString();
  out["tb"] = tb.toStdString();
  out["schema_version"] = schemaVersion;
  out["ts"] = isoUtc(ts).toStdString();
  // An unset value is written as null, so the key stays present; fromJson reads that null back as
  // unset.
  out["updated_by"] = updatedBy ? Json(updatedBy->toStdString()) : Json();
  out["updated_at"] = updatedAt ? Json(isoUtc(*updatedAt).toStdString()) : Json();
  out["data"] = data;
  out["cloud_rev"] = cloudRev ? Json(*cloudRev) : Json();
  if (local) out["local"] = *local;
  return out;
}

Json SettingEnvelope::toServerJson() const {
  Json out = toJson();
  out.erase("local");
  return out;
}

Result<bool, SettingEnvelope> SettingEnvelope::fromJson(const Json& map) {
  using R = Result<bool, SettingEnvelope>;
  if (!map.is_object()) return R::failure(false, "envelope is not a map");
  SettingEnvelope e;
  // Null, a number and an absent key all give nullopt; an empty string counts as present.
  auto text = [&](const char* key) -> std::optional<QString> {
    auto it = map.find(key);
    if (it == map.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
  };
  auto store = text("store_id");
  auto id = text("id");
  if (!store) return R::failure(false, "envelope store_id missing");
  if (!id) return R::failure(false, "envelope id missing");
  e.storeId = *store;
  e.id = *id;
  e.tb = text("tb").value_or("settings");
  if (map.contains("schema_version") && map["schema_version"].is_number_integer()) {
    e.schemaVersion = map["schema_version"].get<int>();
  }
  // Subscripting a const Json with an absent key is undefined behaviour, so contains is asked
  // first.
  auto ts = parseIsoTime(map.contains("ts") ? map["ts"] : Json());
  if (!ts) return R::failure(false, "envelope ts missing");
  e.ts = *ts;
  if (!map.contains("data") || !map["data"].is_object()) return R::failure(false, "envelope data missing");
  e.data = map["data"];
  e.updatedBy = text("updated_by");
  if (map.contains("updated_at")) e.updatedAt = parseIsoTime(map["updated_at"]);
  if (map.contains("cloud_rev") && map["cloud_rev"].is_number_integer())
    e.cloudRev = map["cloud_rev"].get<std::int64_t>();
  if (map.contains("local") && !map["local"].is_null()) e.local = map["local"];
  return R::success(true, std::move(e));
}

SettingEnvelope SettingEnvelope::copyWith(std::optional<std::int64_t> rev, std::optional<QDateTime> at,
                                          std::optional<QString> by) const {
  SettingEnvelope copy = *this;
  // An empty argument keeps the old value, so this can set a field but not clear one.
  if (rev) copy.cloudRev = rev;
  if (at) copy.updatedAt = at;
  if (by) copy.updatedBy = by;
  return copy;
}

}  // namespace kestrio
