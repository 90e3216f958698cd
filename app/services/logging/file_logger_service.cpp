/*
 * Log records gather in memory as finished lines and are appended to the current hour's file by a
 * flush, which the timer or a full enough buffer sets off. A flush first settles which hour's file
 * should be open; when the hour has changed, the old file is closed and, with automatic upload on,
 * zipped and sent. File work rests on the log folder, which initialize or updateSettings creates.
 * An upload builds its zip beside the logs and deletes it whatever the outcome. The logger's own
 * failures go to the console, not through the logger.
 */
#include "app/services/logging/file_logger_service.h"

#include <JlCompress.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHostInfo>
#include <cstdio>

#include "app/platform/storage_paths.h"
#include "app/services/logging/log_storage.h"

namespace kestrio {
namespace {

constexpr int kFlushEveryMs = 5000;
constexpr int kFlushAtLines = 50;

// The developer console, outside the log helpers: these lines never reach a file.
void console(const QString& line) {
  const QByteArray bytes = (line + "\n").toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

QString upperLevel(LogLevel level) { return QString::fromLatin1(logLevelName(level)).toUpper(); }

QString fileId(const QString& path) {
  QString base = QFileInfo(path).fileName();
  const int prefix = base.indexOf("kestrio_");
  if (prefix >= 0) base.remove(prefix, 8);
  const int ext = base.indexOf(".log");
  if (ext >= 0) base.remove(ext, 4);
  return base;
}

// Station and store ids are typed by people; as parts of a path they are made safe.
QString safePart(const QString& text) { return pathSafeName(text); }

}  // namespace

FileLoggerService& FileLoggerService::instance() {
  // Allocated once and never deleted, so a record logged while other statics are torn down at exit
  // still finds a live logger.
  static FileLoggerService* logger = new FileLoggerService();
  return *logger;
}

void FileLoggerService::installAsLogSink() {
  setLogSink([](LogLevel level, const QString& tag, const QString& message, const QString& detail) {
    instance().log(level, tag, message, detail);
  });
}

FileLoggerService::FileLoggerService() = default;

// Zero-padded and in 24-hour form, so that sorting by name sorts by time: 14:59 on 5 March 2024
// gives "2024-03-05_14".
QString FileLoggerService::hourKey(const QDateTime& time) { return time.toString("yyyy-MM-dd_HH"); }

QString FileLoggerService::fileLine(const QDateTime& time, LogLevel level, const QString& tag, const QString& message,
                                    const QString& detail) {
  QString line =
      "[" + time.toString("yyyy-MM-dd HH:mm:ss.zzz") + "] [" + upperLevel(level) + "] [" + tag + "] " + message;
  if (!detail.isEmpty()) line += ": " + detail;
  return line;
}

bool FileLoggerService::flushTimerActive() const { return flushTimer_ && flushTimer_->isActive(); }

void FileLoggerService::resetForTesting() {
  stopFlushTimer();
  if (writer_) writer_->close();
  writer_.reset();
  initialised_ = enabled_ = autoUpload_ = uploading_ = flushing_ = false;
  minLevel_ = LogLevel::info;
  retentionDays_ = 7;
  storeId_.reset();
  stationId_.reset();
  logFolder_.reset();
  currentFile_.reset();
  currentHourKey_.reset();
  buffer_.clear();
  pendingAutoUploads_.clear();
  storage_.reset();
  timers_ = nullptr;
  clock_ = nullptr;
}

bool FileLoggerService::ensureFolder() {
  const QString folder = documentsFolder() + "/kestrio_logs";
  if (!QDir().mkpath(folder)) return false;
  logFolder_ = folder;
  return true;
}

void FileLoggerService::log(LogLevel level, const QString& tag, const QString& message, const QString& detail) {
  // Checked before the line is built, so a dropped record costs no formatting. The comparison
  // relies on LogLevel's values rising with severity.
  if (!enabled_ || !initialised_ || static_cast<int>(level) < static_cast<int>(minLevel_)) return;
  buffer_.append(fileLine(now(), level, tag, message, detail));
  // While no file can be opened the lines wait for the timer's next try; past the bound
  // the oldest go, so a station that runs for days does not fill its memory with them.
  while (buffer_.size() > kMaxBufferedLines) buffer_.removeFirst();
  // Without an open file the count starts no flush; otherwise every line from the fiftieth on
  // would try to open the file again.
  if (buffer_.size() >= kFlushAtLines && writer_) flushBuffer();
}

void FileLoggerService::writeBuffer() {
  // One pass without a wait: lines logged meanwhile stay for the next flush.
  for (const QString& line : buffer_) writer_->write((line + "\n").toUtf8());
  buffer_.clear();
}

QCoro::Task<> FileLoggerService::flushBuffer() {
  // Without an open file the flush tries to open the hour's file again: one that could not
  // be opened (a full disk, a folder gone) must not end file logging for the whole run.
  if (buffer_.isEmpty() || !enabled_ || !logFolder_ || flushing_) co_return;
  // Raised before the file is chosen: if the hour has turned, closeSink then leaves the buffer
  // alone, and a log() call made during the rotation cannot start a second flush. A line logged at
  // 13:59:58 but first flushed after 14:00 therefore lands in the 14 file.
  flushing_ = true;
  openCurrentLogFile();
  if (!writer_ || !writer_->isOpen()) {
    console("FileLoggerService flush error: no open log file");
  } else {
    writeBuffer();
    if (!writer_->flush()) console("FileLoggerService flush error: " + writer_->errorString());
  }
  flushing_ = false;
}

void FileLoggerService::openCurrentLogFile() {
  if (!logFolder_) return;
  const QString key = hourKey(now());
  // The writer_ test lets a failed open be tried again within the same hour, when currentHourKey_
  // is already set.
  if (currentHourKey_ && *currentHourKey_ == key && writer_) return;
  // closeSink keeps the key and the name, so if logging was off from 13:20 to 15:05 the 13 file
  // still counts as rotated on reopening.
  const std::optional<QString> previousFile = currentFile_;
  const std::optional<QString> previousKey = currentHourKey_;
  // Closed before the upload starts, so that the zip holds the whole old file.
  closeSink();
  if (previousKey && *previousKey != key && autoUpload_ && previousFile) {
    console("FileLoggerService: Rotating from " + *previousKey + " to " + key + ", auto-uploading " + *previousFile);
    // Not awaited: the task runs to its first real wait and then goes on by itself, so the new
    // hour's file does not wait for the network.
    autoUploadLogFile(*previousFile);
  }
  // Set even if the open below fails, so the next try sees the same hour and does not upload the
  // old file twice.
  currentHourKey_ = key;
  currentFile_ = *logFolder_ + "/kestrio_" + key + ".log";
  auto file = std::make_unique<QFile>(*currentFile_);
  if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
    console("FileLoggerService flush error: " + file->errorString());
    return;
  }
  writer_ = std::move(file);
}

void FileLoggerService::closeSink() {
  if (!writer_) return;
  // Inside a flush the buffer belongs to the file that flush opens next.
  if (!flushing_ && !buffer_.isEmpty() && writer_->isOpen()) writeBuffer();
  writer_->flush();
  writer_->close();
  writer_.reset();
}

void FileLoggerService::startFlushTimer() {
  stopFlushTimer();
  flushTimer_ = (timers_ ? *timers_ : qtTimers()).create();
  flushTimer_->start(std::chrono::milliseconds(kFlushEveryMs), true, [this] { flushBuffer(); });
}

void FileLoggerService::stopFlushTimer() {
  if (!flushTimer_) return;
  flushTimer_->cancel();
  flushTimer_.reset();
}

void FileLoggerService::cleanupOldLogs() {
  if (!logFolder_) return;
  // Age is taken from the last change, not from the name: with 7 days, a run at noon on 10 March
  // deletes files last changed before noon on 3 March.
  const QDateTime cutoff = now().addDays(-retentionDays_);
  QDirIterator it(*logFolder_, {"*.log"}, QDir::Files);
  while (it.hasNext()) {
    const QString path = it.next();
    if (QFileInfo(path).lastModified() < cutoff && !QFile::remove(path)) {
      console("FileLoggerService cleanup error: cannot delete " + path);
      return;
    }
  }
}

QCoro::Task<> FileLoggerService::initialize(FileLoggerSettings settings) {
  storeId_ = settings.storeId;
  stationId_ = settings.stationId;
  enabled_ = settings.enabled;
  autoUpload_ = settings.autoUpload;
  minLevel_ = settings.minLevel;
  retentionDays_ = settings.retentionDays;
  if (!enabled_) {
    // The previous store may have logged: its lines go to its file, which then closes.
    stopFlushTimer();
    closeSink();
    initialised_ = true;
    co_return;
  }
  if (!ensureFolder()) {
    console("FileLoggerService init error: cannot create " + documentsFolder() + "/kestrio_logs");
    co_return;
  }
  openCurrentLogFile();
  if (!writer_) {
    console("FileLoggerService init error: cannot open the log file");
    co_return;
  }
  startFlushTimer();
  cleanupOldLogs();
  // Reached only with the folder and file in place; after a first initialize that failed above,
  // log() goes on dropping records.
  initialised_ = true;
}

QCoro::Task<> FileLoggerService::updateSettings(FileLoggerUpdate update) {
  if (update.minLevel) minLevel_ = *update.minLevel;
  if (update.retentionDays) retentionDays_ = *update.retentionDays;
  if (update.autoUpload) autoUpload_ = *update.autoUpload;
  // The other settings are already stored by here. An absent or unchanged enabled leaves file and
  // timer alone, and a new retention is applied at the next initialize.
  if (!update.enabled || *update.enabled == enabled_) co_return;
  enabled_ = *update.enabled;
  if (enabled_) {
    // The folder is still unset if initialize ran with logging off, so the step it skipped is made
    // up here.
    if (!logFolder_) {
      if (!ensureFolder()) {
        console("FileLoggerService updateSettings error: cannot create the log folder");
        co_return;
      }
      initialised_ = true;
    }
    openCurrentLogFile();
    startFlushTimer();
  } else {
    stopFlushTimer();
    closeSink();
  }
}

QStringList FileLoggerService::getLogFiles() const {
  QStringList files;
  if (!logFolder_ || !QDir(*logFolder_).exists()) return files;
  QDirIterator it(*logFolder_, QDir::Files);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.endsWith(".log")) files.append(path);
  }
  // Descending names put the newest hour first.
  std::sort(files.begin(), files.end(), std::greater<QString>());
  return files;
}

QString FileLoggerService::readLogFile(const QString& path) const {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

void FileLoggerService::deleteLogFile(const QString& path) {
  if (QFile::exists(path)) QFile::remove(path);
}

void FileLoggerService::deleteAllLogs() {
  if (!logFolder_) return;
  // Closing an open file first writes the waiting lines to it, so they are deleted with it instead
  // of turning up in the new file.
  closeSink();
  QDirIterator it(*logFolder_, QDir::Files | QDir::Hidden);
  while (it.hasNext()) {
    const QString path = it.next();
    if (!QFile::remove(path)) {
      console("FileLoggerService deleteAllLogs error: cannot delete " + path);
      return;
    }
  }
  if (enabled_) openCurrentLogFile();
}

std::optional<QString> FileLoggerService::compressLogs(const QStringList& paths, const QString& station) {
  if (!logFolder_) return std::nullopt;
  QStringList existing;
  QStringList ids;
  for (const QString& path : paths) {
    ids.append(fileId(path));
    if (QFileInfo::exists(path)) existing.append(path);
  }
  // Paths for the hours 14 and 13 of 5 March 2024 give the station part followed by
  // "_2024-03-05_14_2024-03-05_13.zip". The same choice gives the same name, so an earlier zip is
  // removed first.
  const QString zipPath = *logFolder_ + "/" + safePart(station) + "_" + ids.join("_") + ".zip";
  QFile::remove(zipPath);
  if (!JlCompress::compressFiles(zipPath, existing)) {
    console("FileLoggerService compressLogs error: cannot write " + zipPath);
    return std::nullopt;
  }
  return zipPath;
}

QCoro::Task<std::optional<QString>> FileLoggerService::uploadZipToStorage(QStringList paths, QString station) {
  if (!storeId_) co_return QString("Store ID not set");
  const std::optional<QString> zip = compressLogs(paths, station);
  if (!zip) co_return QString("Failed to compress logs");
  // From here on failures go through this, which also deletes the zip. Its references stay valid
  // over the wait because they point into the coroutine's frame.
  auto fail = [&](const QString& error) {
    console("FileLoggerService upload error: " + error);
    QFile::remove(*zip);
    return std::optional<QString>(error);
  };
  if (!storage_) co_return fail("no storage bucket");
  QFile file(*zip);
  if (!file.open(QIODevice::ReadOnly)) co_return fail(file.errorString());
  const QByteArray bytes = file.readAll();
  file.close();
  // The shape is "<store>/<station>_<host>/<zip>", which listServerLogs walks and deleteServerLog
  // splits.
  const QString object = safePart(*storeId_) + "/" + safePart(station) + "_" + safePart(QHostInfo::localHostName()) +
                         "/" + QFileInfo(*zip).fileName();
  auto result = co_await storage_->upload(object, bytes);
  if (!result.ok()) co_return fail(QString::fromStdString(result.message()));
  QFile::remove(*zip);
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> FileLoggerService::uploadLogs(QStringList paths, std::optional<QString> stationId) {
  if (!storeId_) co_return QString("Store ID not set");
  // Brings the waiting lines into the file before it is zipped.
  co_await flushBuffer();
  QString station = stationId && !stationId->isEmpty() ? *stationId : stationId_.value_or(QString());
  if (station.isEmpty()) station = "unknown";
  co_return co_await uploadZipToStorage(paths, station);
}

// Runs automatic uploads one at a time. The first caller drains the queue, so if the 14 file
// arrives while the 13 file is uploading, the same loop sends it next and the second call returns
// at once.
QCoro::Task<> FileLoggerService::autoUploadLogFile(QString path) {
  if (uploading_) {
    // Kept for after the running upload rather than dropped.
    console("FileLoggerService: Upload already in progress, queued " + path);
    if (!pendingAutoUploads_.contains(path)) pendingAutoUploads_.append(path);
    co_return;
  }
  uploading_ = true;
  pendingAutoUploads_.append(path);
  while (!pendingAutoUploads_.isEmpty()) {
    const QString next = pendingAutoUploads_.takeFirst();
    const QString reason = co_await autoUploadOne(next);
    emit autoUploadFinished(next, reason);
  }
  uploading_ = false;
}

// Goes straight to the zip without a flush, because the rotation has already closed the file.
QCoro::Task<QString> FileLoggerService::autoUploadOne(QString path) {
  if (!storeId_) co_return QStringLiteral("Store ID not set");
  const QString station = stationId_ && !stationId_->isEmpty() ? *stationId_ : QStringLiteral("unknown");
  const std::optional<QString> reason = co_await uploadZipToStorage(QStringList(path), station);
  if (reason) {
    console("FileLoggerService: Auto-upload failed: " + *reason);
    co_return *reason;
  }
  console("FileLoggerService: Auto-uploaded " + path);
  co_return QString();
}

QCoro::Task<std::vector<ServerLogInfo>> FileLoggerService::listServerLogs() {
  std::vector<ServerLogInfo> out;
  if (!storeId_ || !storage_) co_return out;
  const QString store = safePart(*storeId_);
  auto folders = co_await storage_->list(store);
  if (!folders.ok()) {
    console("FileLoggerService listServerLogs error: " + QString::fromStdString(folders.message()));
    co_return out;
  }
  for (const Json& folder : folders.value()) {
    const QString name = QString::fromStdString(folder.value("name", std::string()));
    if (name.isEmpty() || name == ".emptyFolderPlaceholder") continue;
    auto files = co_await storage_->list(store + "/" + name);
    if (!files.ok()) {
      console("FileLoggerService listServerLogs error: " + QString::fromStdString(files.message()));
      // One folder that cannot be listed empties the whole result rather than giving a partial
      // list.
      co_return std::vector<ServerLogInfo>{};
    }
    for (const Json& file : files.value()) {
      const QString fileName = QString::fromStdString(file.value("name", std::string()));
      if (!fileName.endsWith(".zip")) continue;
      ServerLogInfo info{store + "/" + name + "/" + fileName, fileName, name, std::nullopt};
      if (file.contains("created_at") && file["created_at"].is_string()) {
        const QDateTime created =
            QDateTime::fromString(QString::fromStdString(file["created_at"].get<std::string>()), Qt::ISODateWithMs);
        if (created.isValid()) info.createdAt = created;
      }
      out.push_back(std::move(info));
    }
  }
  // File names start with the station, so this is newest first only among files of one station.
  std::sort(out.begin(), out.end(),
            [](const ServerLogInfo& a, const ServerLogInfo& b) { return a.fileName > b.fileName; });
  co_return out;
}

QCoro::Task<std::optional<QString>> FileLoggerService::getServerLogDownloadUrl(QString objectPath) {
  if (!storage_) co_return std::nullopt;
  auto url = co_await storage_->signedUrl(objectPath, 3600);
  if (!url.ok()) co_return std::nullopt;
  co_return url.value();
}

QCoro::Task<std::optional<QString>> FileLoggerService::deleteServerLog(QString objectPath) {
  const QStringList parts = objectPath.split('/');
  if (parts.size() < 3) co_return QString("Invalid path format");
  // For example "12/3_pc/a.zip" moves to "12/_deleted/3_pc/a.zip", while "12/a.zip" has two parts
  // and is refused above.
  const QString moved = parts[0] + "/_deleted/" + parts[1] + "/" + parts.mid(2).join('/');
  auto fail = [](const QString& error) {
    console("FileLoggerService deleteServerLog error: " + error);
    return std::optional<QString>(error);
  };
  if (!storage_) co_return fail("no storage bucket");
  auto bytes = co_await storage_->download(objectPath);
  if (!bytes.ok()) co_return fail(QString::fromStdString(bytes.message()));
  // The copy is made before the original is removed, so a failed download or upload leaves the
  // original in place. If only the removal fails, the copy stays as well.
  auto up = co_await storage_->upload(moved, bytes.value());
  if (!up.ok()) co_return fail(QString::fromStdString(up.message()));
  auto removed = co_await storage_->remove(objectPath);
  if (!removed.ok()) co_return fail(QString::fromStdString(removed.message()));
  co_return std::nullopt;
}

}  // namespace kestrio
