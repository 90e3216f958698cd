#pragma once
// The process-wide file logger: keeps the log helpers' records that reach the chosen
// level in one file per hour under "<documents>/kestrio_logs", deletes old files at
// initialisation, and zips and uploads chosen files to the bucket "logs".
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/state/file_logger_target.h"
#include "app/state/store/clock.h"
#include "app/utils/log.h"

namespace kestrio {

class LogStorage;

struct ServerLogInfo {
  QString path;  // "<store id>/<folder>/<file name>"
  QString fileName;
  QString folder;  // "<station>_<host name>": the device
  std::optional<QDateTime> createdAt;
};

struct FileLoggerSettings {
  bool autoUpload = false;
  bool enabled = false;
  LogLevel minLevel = LogLevel::info;
  int retentionDays = 7;
  std::optional<QString> stationId;
  std::optional<QString> storeId;
};

class FileLoggerService : public QObject, public FileLoggerTarget {
  Q_OBJECT
 public:
  // Lines kept while no log file can be written; older ones are dropped.
  static constexpr int kMaxBufferedLines = 10000;

  static FileLoggerService& instance();
  // Routes the log helpers' records to instance().
  static void installAsLogSink();

  QCoro::Task<> initialize(FileLoggerSettings settings);
  void log(LogLevel level, const QString& tag, const QString& message, const QString& detail = {});
  void debug(const QString& tag, const QString& message, const QString& detail = {}) {
    log(LogLevel::debug, tag, message, detail);
  }
  void info(const QString& tag, const QString& message, const QString& detail = {}) {
    log(LogLevel::info, tag, message, detail);
  }
  void warn(const QString& tag, const QString& message, const QString& detail = {}) {
    log(LogLevel::warn, tag, message, detail);
  }
  void error(const QString& tag, const QString& message, const QString& detail = {}) {
    log(LogLevel::error, tag, message, detail);
  }
  QCoro::Task<> updateSettings(FileLoggerUpdate update) override;

  QStringList getLogFiles() const;
  QString readLogFile(const QString& path) const;
  void deleteLogFile(const QString& path);
  void deleteAllLogs();

  // None on success, else the reason.
  QCoro::Task<std::optional<QString>> uploadLogs(QStringList paths, std::optional<QString> stationId = std::nullopt);
  std::optional<QString> compressLogs(const QStringList& paths, const QString& station);
  QCoro::Task<std::vector<ServerLogInfo>> listServerLogs();
  QCoro::Task<std::optional<QString>> getServerLogDownloadUrl(QString objectPath);
  // Moves the object under "<store>/_deleted/..."; none on success, else the reason.
  QCoro::Task<std::optional<QString>> deleteServerLog(QString objectPath);

  // The bucket uploads go to; the app gives the backend client's once it exists.
  void setStorage(std::shared_ptr<LogStorage> storage) { storage_ = std::move(storage); }
  // Wall clock, replaceable in tests.
  void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
  // Where the 5-second flush timer comes from (Qt timers unless replaced; tests).
  void setTimers(TimerFactory* timers) { timers_ = timers; }
  // The buffered lines are written now (what the 5-second timer does).
  QCoro::Task<> flushNow() { return flushBuffer(); }
  // Back to the values of a new logger (tests; the process keeps one logger).
  void resetForTesting();

  bool initialised() const { return initialised_; }
  bool enabled() const { return enabled_; }
  LogLevel minLevel() const { return minLevel_; }
  int retentionDays() const { return retentionDays_; }
  bool autoUpload() const { return autoUpload_; }
  int bufferedLines() const { return static_cast<int>(buffer_.size()); }
  bool flushTimerActive() const;
  const std::optional<QString>& logFolder() const { return logFolder_; }

  static QString hourKey(const QDateTime& time);
  static QString fileLine(const QDateTime& time, LogLevel level, const QString& tag, const QString& message,
                          const QString& detail);

 signals:
  // An automatic upload ended (reason empty on success); tests wait on it.
  void autoUploadFinished(const QString& path, const QString& reason);

 private:
  FileLoggerService();
  QDateTime now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }
  bool ensureFolder();
  void openCurrentLogFile();
  void closeSink();
  void startFlushTimer();
  void stopFlushTimer();
  QCoro::Task<> flushBuffer();
  void writeBuffer();
  void cleanupOldLogs();
  QCoro::Task<> autoUploadLogFile(QString path);
  QCoro::Task<QString> autoUploadOne(QString path);
  QCoro::Task<std::optional<QString>> uploadZipToStorage(QStringList paths, QString station);

  bool initialised_ = false;
  bool enabled_ = false;
  bool autoUpload_ = false;
  LogLevel minLevel_ = LogLevel::info;
  int retentionDays_ = 7;
  std::optional<QString> storeId_;
  std::optional<QString> stationId_;
  std::optional<QString> logFolder_;
  std::optional<QString> currentFile_;
  std::optional<QString> currentHourKey_;
  std::unique_ptr<QFile> writer_;
  QStringList buffer_;
  TimerFactory* timers_ = nullptr;
  std::unique_ptr<Timer> flushTimer_;
  bool uploading_ = false;
  bool flushing_ = false;
  // Hour files whose automatic upload met another one running; sent next.
  QStringList pendingAutoUploads_;
  std::shared_ptr<LogStorage> storage_;
  std::function<QDateTime()> clock_;
};

}  // namespace kestrio
