#pragma once
// The backend form of one settings document: the payload of a store_settings row.
#include <QDateTime>
#include <QString>
#include <optional>
#include <string>

#include "kestrio/json.h"
#include "kestrio/result.h"

namespace kestrio {

struct SettingEnvelope {
  QString storeId;
  QString id;
  QString tb = "settings";
  int schemaVersion = 1;
  QDateTime ts;
  std::optional<QString> updatedBy;
  std::optional<QDateTime> updatedAt;
  Json data = Json::object();
  std::optional<std::int64_t> cloudRev;
  std::optional<Json> local;

  Json toJson() const;
  // Without `local`, which never leaves the station.
  Json toServerJson() const;
  // Fails (message) when store_id, id, ts or data is missing or of the wrong kind.
  static Result<bool, SettingEnvelope> fromJson(const Json& map);
  SettingEnvelope copyWith(std::optional<std::int64_t> rev, std::optional<QDateTime> at,
                           std::optional<QString> by) const;
};

// UTC ISO-8601 with milliseconds and "Z".
QString isoUtc(const QDateTime& time);
std::optional<QDateTime> parseIsoTime(const Json& value);

}  // namespace kestrio
