/*
 * Turns the loosely typed JSON of the debug document into usable values and writes changes back.
 * Getters read the document on each call and fall back to a default when a value is missing or of
 * the wrong type. A station's entry may be a bare true or an object with both flags: readers take
 * either, and the station setters replace the bare form with an object on the first write. Level
 * and retention changes are also passed on to the running file logger.
 */
#include "app/state/debug_settings_session.h"

#include "app/state/settings_values.h"

namespace kestrio {

using namespace settings;

LogLevel parseLogLevel(const Json& value) {
  if (!value.is_string()) return LogLevel::info;
  const std::string name = lower(value.get<std::string>());
  if (name == "debug") return LogLevel::debug;
  if (name == "warn") return LogLevel::warn;
  if (name == "error") return LogLevel::error;
  return LogLevel::info;
}

LogLevel DebugSettingsSession::logLevel() const { return parseLogLevel(curr({"data", "log_level"})); }

int DebugSettingsSession::logRetentionDays() const {
  const Json& value = curr({"data", "log_retention_days"});
  // 30 gives 30, while 0, -3, "30" and a missing value give 7.
  if (value.is_number_integer() && value.get<std::int64_t>() > 0) return value.get<int>();
  return 7;
}

bool DebugSettingsSession::isLoggingEnabledForStation(const std::string& stationId) const {
  const Json& value = curr({"data", "stations", stationId});
  return isTrue(value) || isTrue(member(value, "enabled"));
}

bool DebugSettingsSession::isAutoUploadEnabledForStation(const std::string& stationId) const {
  return isTrue(member(curr({"data", "stations", stationId}), "autoUpload"));
}

Json DebugSettingsSession::getAllStationLoggingSettings() const {
  Json out = Json::object();
  const Json& stations = curr({"data", "stations"});
  if (!stations.is_object()) return out;
  for (const auto& [id, value] : stations.items()) {
    if (id.empty()) continue;
    if (value.is_object()) {
      out[id] = {{"enabled", isTrue(member(value, "enabled"))}, {"autoUpload", isTrue(member(value, "autoUpload"))}};
    } else {
      // A bare true comes out as enabled with autoUpload false, matching what the two per-station
      // getters answer.
      out[id] = {{"enabled", isTrue(value)}, {"autoUpload", false}};
    }
  }
  return out;
}

namespace {
// Saves, then applies the change to the running file logger.
QCoro::Task<SettingSaveResult> saveThenApply(QCoro::Task<SettingSaveResult> save, FileLoggerTarget* logger,
                                             FileLoggerUpdate update) {
  SettingSaveResult result = co_await std::move(save);
  if (logger) co_await logger->updateSettings(update);
  co_return result;
}
}  // namespace

QCoro::Task<SettingSaveResult> DebugSettingsSession::setLogLevel(LogLevel level) {
  FileLoggerUpdate update;
  update.minLevel = level;
  // The update is passed by value: this setter returns, and its locals end, while the coroutine
  // may still be waiting for the save.
  return saveThenApply(set_curr_and_save({"data", "log_level"}, logLevelName(level)), logger_, update);
}

QCoro::Task<SettingSaveResult> DebugSettingsSession::setLogRetentionDays(int days) {
  FileLoggerUpdate update;
  update.retentionDays = days;
  return saveThenApply(set_curr_and_save({"data", "log_retention_days"}, days), logger_, update);
}

QCoro::Task<SettingSaveResult> DebugSettingsSession::setStationLoggingEnabled(std::string stationId, bool enabled) {
  const Json& value = curr({"data", "stations", stationId});
  // With an object in place, only the one flag is written and autoUpload survives.
  if (value.is_object()) return set_curr_and_save({"data", "stations", stationId, "enabled"}, enabled);
  return set_curr_and_save({"data", "stations", stationId}, Json{{"enabled", enabled}, {"autoUpload", false}});
}

QCoro::Task<SettingSaveResult> DebugSettingsSession::setStationAutoUploadEnabled(std::string stationId, bool enabled) {
  const Json& value = curr({"data", "stations", stationId});
  if (value.is_object()) return set_curr_and_save({"data", "stations", stationId, "autoUpload"}, enabled);
  // A bare true is carried over as enabled, so turning on uploads does not switch off logging.
  return set_curr_and_save({"data", "stations", stationId}, Json{{"enabled", isTrue(value)}, {"autoUpload", enabled}});
}

}  // namespace kestrio
