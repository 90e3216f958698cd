#pragma once
// The "debug" document: log level, retention and per-station file logging.
#include <string>

#include "app/state/file_logger_target.h"
#include "app/state/setting_session.h"
#include "app/utils/log.h"

namespace kestrio {

class DebugSettingsSession : public SettingSession {
 public:
  explicit DebugSettingsSession(std::shared_ptr<LocalBox> box) : SettingSession("debug", std::move(box)) {}

  LogLevel logLevel() const;
  int logRetentionDays() const;
  bool isLoggingEnabledForStation(const std::string& stationId) const;
  bool isAutoUploadEnabledForStation(const std::string& stationId) const;
  // Station id -> {"enabled", "autoUpload"}.
  Json getAllStationLoggingSettings() const;

  // These two also apply the value to the file logger given below.
  QCoro::Task<SettingSaveResult> setLogLevel(LogLevel level);
  QCoro::Task<SettingSaveResult> setLogRetentionDays(int days);
  QCoro::Task<SettingSaveResult> setStationLoggingEnabled(std::string stationId, bool enabled);
  QCoro::Task<SettingSaveResult> setStationAutoUploadEnabled(std::string stationId, bool enabled);

  // The running file logger, which the store gives when it starts it; it outlives the
  // document. None: the setters only save.
  void setFileLogger(FileLoggerTarget* logger) { logger_ = logger; }

 private:
  FileLoggerTarget* logger_ = nullptr;
};

// "debug", "info", "warn", "error" in any case; info otherwise.
LogLevel parseLogLevel(const Json& value);

}  // namespace kestrio
