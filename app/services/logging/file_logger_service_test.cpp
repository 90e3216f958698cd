/*
 * Runs the process-wide file logger against a temporary folder, a bucket held in memory and a
 * clock the tests set, then checks what lands on disk and in the bucket. Because the logger is a
 * single shared instance, the fixture resets it before and after each case. A case usually calls
 * init(), logs lines, moves now_ to change the hour and flushes; a flush with lines in a new hour
 * rotates the file and, with auto-upload on, sends the previous hour as a zip. Cases that need the
 * five-second timer call setTimers() before init().
 */
#include "app/services/logging/file_logger_service.h"

#include <JlCompress.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QTemporaryDir>
#include <map>
#include <set>

#include "app/platform/await_task_for_test.h"
#include "app/platform/storage_paths.h"
#include "app/services/logging/log_storage.h"
#include "app/state/store/test/fake_clock.h"

namespace kestrio {
namespace {

// A bucket in memory; uploads can be held until released.
class MemoryLogStorage final : public QObject, public LogStorage {
  Q_OBJECT
 public:
  // Keyed by full object path. Folders have no record of their own; list() derives them from these
  // keys.
  std::map<QString, QByteArray> objects;
  // Filled on entry, before any wait, so an upload being held already counts. signedUrl() leaves
  // no entry.
  std::vector<QString> calls;
  bool holdUploads = false;

  void release() {
    // Cleared before the signal: an upload that starts as a result of the release then passes
    // straight through instead of waiting for a second signal.
    holdUploads = false;
    emit released();
  }

  QCoro::Task<LogStorageResult<std::monostate>> upload(QString path, QByteArray bytes) override {
    calls.push_back("upload " + path);
    // While held, the path is in calls but not yet in objects. The parameters are taken by value,
    // so they live in the coroutine frame until it resumes.
    if (holdUploads) co_await qCoro(this, &MemoryLogStorage::released);
    objects[path] = bytes;
    co_return LogStorageResult<std::monostate>::success(LogStorageOutcome::ok, {});
  }
  QCoro::Task<LogStorageResult<QByteArray>> download(QString path) override {
    calls.push_back("download " + path);
    auto it = objects.find(path);
    if (it == objects.end())
      co_return LogStorageResult<QByteArray>::failure(LogStorageOutcome::failed, "Object not found");
    co_return LogStorageResult<QByteArray>::success(LogStorageOutcome::ok, it->second);
  }
  // Lists one level only. With "store-9/dev_h/a.zip" stored, the prefix "store-9" gives the folder
  // "dev_h" with a null id, and "store-9/dev_h" gives the object "a.zip" with an id.
  QCoro::Task<LogStorageResult<Json>> list(QString prefix) override {
    calls.push_back("list " + prefix);
    Json out = Json::array();
    std::set<QString> folders;
    for (const auto& [path, bytes] : objects) {
      // The added slash keeps "store-9" from matching objects of "store-90".
      if (!path.startsWith(prefix + "/")) continue;
      const QStringList rest = path.mid(prefix.size() + 1).split('/');
      if (rest.size() == 1) {
        out.push_back({{"name", rest[0].toStdString()}, {"id", "x"}, {"created_at", "2026-12-16T10:00:00.000Z"}});
      } else if (folders.insert(rest[0]).second) {
        // Reached for the first object found in a folder; later ones fail the insert, so a folder
        // with several objects is listed once.
        out.push_back({{"name", rest[0].toStdString()}, {"id", nullptr}});
      }
    }
    co_return LogStorageResult<Json>::success(LogStorageOutcome::ok, out);
  }
  QCoro::Task<LogStorageResult<std::monostate>> remove(QString path) override {
    calls.push_back("remove " + path);
    // Erasing an absent path does nothing, and the call still reports success.
    objects.erase(path);
    co_return LogStorageResult<std::monostate>::success(LogStorageOutcome::ok, {});
  }
  QCoro::Task<LogStorageResult<QString>> signedUrl(QString path, int) override {
    co_return LogStorageResult<QString>::success(LogStorageOutcome::ok, "http://signed/" + path);
  }

 signals:
  void released();
};

class FileLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    useStorageRoot(dir_.path());
    logger().resetForTesting();
    storage_ = std::make_shared<MemoryLogStorage>();
    logger().setStorage(storage_);
    // The lambda reads now_ at each call, so a test moves the logger's time simply by assigning
    // now_.
    logger().setClock([this] { return now_; });
  }
  void TearDown() override {
    logger().resetForTesting();
    useStorageRoot({});
  }
  static FileLoggerService& logger() { return FileLoggerService::instance(); }
  // Returns once initialisation has finished. The station and store ids set here reappear in the
  // expected object names, such as "store-9/station1_<host>/...".
  void init(bool autoUpload = false, LogLevel level = LogLevel::info, int retention = 7) {
    FileLoggerSettings s;
    s.enabled = true;
    s.autoUpload = autoUpload;
    s.minLevel = level;
    s.retentionDays = retention;
    s.stationId = "station1";
    s.storeId = "store-9";
    QCoro::waitFor(logger().initialize(s));
  }
  // Dereferences the log folder, so the logger must have been initialised first. The date is
  // fixed; only the two-digit hour varies.
  QString logFile(const char* hour) const { return *logger().logFolder() + "/kestrio_2026-12-16_" + hour + ".log"; }
  QString read(const QString& path) const { return logger().readLogFile(path); }
  // Worked out at run time because object names contain the name of the machine running the test.
  QString host() const { return pathSafeName(QHostInfo::localHostName()); }
  // The zip reader is given a file, so the bytes go to disk first. They are written outside the
  // log folder, where they cannot show up among the logger's files, and the file is closed before
  // reading so that nothing is left in its buffer.
  QStringList zipEntries(const QByteArray& bytes) const {
    const QString path = dir_.path() + "/check.zip";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    return JlCompress::getFileList(path);
  }

  QTemporaryDir dir_;
  // Must stay declared before timers_, which is initialised from it. The start at 10:15 is why the
  // first file of most cases is hour "10".
  QDateTime now_ = QDateTime(QDate(2026, 12, 16), QTime(10, 15, 0));
  std::shared_ptr<MemoryLogStorage> storage_;
  // Outlives TearDown, which stops the logger's timer.
  kestrio::testing::FakeClock timers_{now_};
};

TEST_F(FileLoggerTest, BufferedLinesAreWrittenEveryFiveSeconds) {
  using std::chrono::milliseconds;
  logger().setTimers(&timers_);
  init();
  EXPECT_TRUE(logger().flushTimerActive());
  EXPECT_EQ(timers_.activeTimers(), 1);
  struct Step {
    const char* line;  // logged before the wait; "" for none
    int waitMs;
    int buffered;  // lines still waiting afterwards
    int written;   // lines in the file afterwards
  };
  const Step steps[] = {
      {"first", 4999, 1, 0},  {"", 1, 0, 1},          // due at 5 s, not before
      {"second", 2500, 1, 1}, {"third", 2500, 0, 3},  // both go with the next tick
      {"", 5000, 0, 3},                               // an empty tick writes nothing
      {"fourth", 5000, 0, 4},
  };
  // The steps share one logger and one clock, so waits and written lines add up: 4999 + 1 ms
  // reaches the first tick at 5 s, and 2500 + 2500 ms the second at 10 s.
  for (const auto& step : steps) {
    if (*step.line) logger().info("Pay", step.line);
    timers_.advance(milliseconds(step.waitMs));
    EXPECT_EQ(logger().bufferedLines(), step.buffered) << step.line << " +" << step.waitMs;
    // Each line ends in a newline, so a plain split would yield an extra empty part, and one part
    // even for an empty file.
    EXPECT_EQ(read(logFile("10")).split('\n', Qt::SkipEmptyParts).size(), step.written)
        << step.line << " +" << step.waitMs;
  }
  EXPECT_TRUE(read(logFile("10")).endsWith("[INFO] [Pay] fourth\n"));

  // Switched off, the timer is gone and nothing more is written.
  QCoro::waitFor(logger().updateSettings(FileLoggerUpdate{std::nullopt, false, std::nullopt, std::nullopt}));
  EXPECT_FALSE(logger().flushTimerActive());
  EXPECT_EQ(timers_.activeTimers(), 0);
}

TEST_F(FileLoggerTest, KeepsRecordsFromMinLevelAndFlushesAtFiftyLines) {
  init(false, LogLevel::warn);
  ASSERT_TRUE(QFile::exists(logFile("10")));  // opened at initialisation
  logger().info("Pay", "ignored");
  EXPECT_EQ(logger().bufferedLines(), 0);
  logger().error("Pay", "Declined", "code 51");
  // The error plus warnings 1 to 48 make 49 lines, one short of the threshold, so the file must
  // still be empty.
  for (int i = 1; i < 49; ++i) logger().warn("Pay", QString("line %1").arg(i));
  EXPECT_EQ(logger().bufferedLines(), 49);
  EXPECT_EQ(read(logFile("10")), "");
  // The fiftieth line triggers the write within this call, with no timer tick or flushNow().
  logger().warn("Pay", "line 49");
  EXPECT_EQ(logger().bufferedLines(), 0);
  const QStringList lines = read(logFile("10")).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 50);
  // The optional third argument follows the message after a colon.
  EXPECT_EQ(lines[0], "[2026-12-16 10:15:00.000] [ERROR] [Pay] Declined: code 51");
  EXPECT_EQ(lines[49], "[2026-12-16 10:15:00.000] [WARN] [Pay] line 49");
}

// The file is chosen by the time of the flush, not by the time of the line: a line stamped
// 10:59:58 but flushed at 11:00:01 lands in file 11. That flush also closes hour 10 and starts its
// upload.
TEST_F(FileLoggerTest, LinesFlushedAfterTheHourGoToTheNewFileAndThePreviousIsUploaded) {
  init(true);
  now_ = QDateTime(QDate(2026, 12, 16), QTime(10, 59, 58));
  logger().info("Order", "before the hour");
  now_ = QDateTime(QDate(2026, 12, 16), QTime(11, 0, 1));
  QCoro::waitFor(logger().flushNow());
  EXPECT_EQ(read(logFile("10")), "");
  EXPECT_EQ(read(logFile("11")), "[2026-12-16 10:59:58.000] [INFO] [Order] before the hour\n");

  const QString object = "store-9/station1_" + host() + "/station1_2026-12-16_10.zip";
  // The upload may already have ended while flushNow() was awaited. Waiting for a signal that has
  // already been emitted would never return, so the bucket is checked first.
  if (!storage_->objects.count(object)) {
    QCoro::waitFor(qCoro(&logger(), &FileLoggerService::autoUploadFinished));
  }
  ASSERT_EQ(storage_->objects.count(object), 1u);
  EXPECT_EQ(zipEntries(storage_->objects[object]), QStringList{"kestrio_2026-12-16_10.log"});
  // The local zip is removed after a successful upload.
  EXPECT_FALSE(QFile::exists(*logger().logFolder() + "/station1_2026-12-16_10.zip"));
}

TEST_F(FileLoggerTest, AnHourWhoseFileCannotBeOpenedKeepsABoundedBufferAndWritesOnceItCan) {
  init();
  // Something in the way of the next hour's file: its name is taken by a folder.
  const QString blocked = logFile("11");
  // A folder with the file's name makes opening the file for writing fail.
  ASSERT_TRUE(QDir().mkpath(blocked));
  now_ = QDateTime(QDate(2026, 12, 16), QTime(11, 0, 1));
  logger().info("Order", "while blocked");
  QCoro::waitFor(logger().flushNow());
  EXPECT_EQ(logger().bufferedLines(), 1);
  // With the line already waiting, this offers 1 + (maximum + 20) lines, 21 more than the buffer
  // holds. The last check of the test requires the newest line to be among those kept.
  for (int i = 0; i < FileLoggerService::kMaxBufferedLines + 20; ++i) logger().info("Order", QString("n%1").arg(i));
  EXPECT_EQ(logger().bufferedLines(), FileLoggerService::kMaxBufferedLines);

  ASSERT_TRUE(QDir(blocked).removeRecursively());
  // With the name free again, an ordinary flush is enough to open the file and write the whole
  // backlog.
  QCoro::waitFor(logger().flushNow());
  EXPECT_EQ(logger().bufferedLines(), 0);
  const QStringList lines = read(logFile("11")).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), FileLoggerService::kMaxBufferedLines);
  EXPECT_TRUE(lines.back().endsWith(QString("n%1").arg(FileLoggerService::kMaxBufferedLines + 19)));
}

// Passing the hour does not rotate by itself; rotation needs a flush that has lines to write. The
// empty call list shows that the bucket was not contacted at all.
TEST_F(FileLoggerTest, AnHourWithoutLinesHasNoFileAndNoUpload) {
  init(true);
  now_ = QDateTime(QDate(2026, 12, 16), QTime(11, 30, 0));
  QCoro::waitFor(logger().flushNow());  // nothing buffered: no rotation
  EXPECT_FALSE(QFile::exists(logFile("11")));
  EXPECT_TRUE(storage_->calls.empty());
}

TEST_F(FileLoggerTest, AutoUploadMetWhileAnotherRunsIsSentAfterIt) {
  init(true);
  storage_->holdUploads = true;
  logger().info("T", "ten");
  now_ = QDateTime(QDate(2026, 12, 16), QTime(11, 0, 0));
  QCoro::waitFor(logger().flushNow());  // rotates 10 -> 11, upload held
  logger().info("T", "eleven");
  now_ = QDateTime(QDate(2026, 12, 16), QTime(12, 0, 0));
  QCoro::waitFor(logger().flushNow());  // rotates 11 -> 12 while the first upload runs
  // Uploads are recorded on entry, so a single call means that the second one has not started
  // while the first is held.
  EXPECT_EQ(storage_->calls.size(), 1u);
  int finished = 0;
  QObject::connect(&logger(), &FileLoggerService::autoUploadFinished, storage_.get(), [&] { ++finished; });
  storage_->release();
  // The uploads resume through the event loop. The limit of 1000 rounds turns a missing signal
  // into a failed check rather than an endless wait.
  for (int i = 0; i < 1000 && finished < 2; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(storage_->objects.count("store-9/station1_" + host() + "/station1_2026-12-16_10.zip"), 1u);
  EXPECT_EQ(storage_->objects.count("store-9/station1_" + host() + "/station1_2026-12-16_11.zip"), 1u);
}

TEST_F(FileLoggerTest, InitialisationDeletesLogsOlderThanRetentionOnly) {
  const QString folder = dir_.path() + "/kestrio_logs";
  // The old files must exist before init(), because the clean-up is part of initialisation.
  QDir().mkpath(folder);
  struct Old {
    const char* name;
    int ageDays;
    bool kept;
  };
  // Against a retention of 7 days, the log aged 15 days goes and the one aged 2 days stays. The
  // zip is just as old as the first log but stays, since only log files are cleaned up.
  const Old files[] = {
      {"kestrio_2026-12-01_09.log", 15, false},
      {"kestrio_2026-12-14_09.log", 2, true},
      {"station1_2026-12-01_09.zip", 15, true},
  };
  for (const auto& f : files) {
    QFile file(folder + "/" + f.name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x\n");
    // Pushes the bytes out before the file time is set; a write happening later, at close, would
    // set the modification time to the present again.
    file.flush();
    file.setFileTime(now_.addDays(-f.ageDays), QFileDevice::FileModificationTime);
  }
  init(false, LogLevel::info, 7);
  for (const auto& f : files) EXPECT_EQ(QFile::exists(folder + "/" + f.name), f.kept) << f.name;
}

TEST_F(FileLoggerTest, UploadOfChosenFilesMakesOneZipNamedAfterStationAndHours) {
  init();
  logger().info("T", "now");
  const QString missing = *logger().logFolder() + "/kestrio_2026-12-16_08.log";
  // The missing file is left out of the zip without failing the upload, yet its hour still appears
  // in the zip's name, in the order given: 10, then 08. The station name passed here replaces the
  // one from the settings, and its slash is encoded as %2F so that it does not add a folder level.
  auto reason = awaitTask(logger().uploadLogs({logFile("10"), missing}, QString("bar/2")));
  ASSERT_FALSE(reason.has_value()) << reason->toStdString();
  const QString object = "store-9/bar%2F2_" + host() + "/bar%2F2_2026-12-16_10_2026-12-16_08.zip";
  ASSERT_EQ(storage_->objects.count(object), 1u);
  EXPECT_EQ(zipEntries(storage_->objects[object]), QStringList{"kestrio_2026-12-16_10.log"});

  auto infos = awaitTask(logger().listServerLogs());
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].path, object);
  EXPECT_EQ(infos[0].folder, "bar%2F2_" + host());
}

TEST_F(FileLoggerTest, ServerLogArchiveMovesUnderDeleted) {
  init();
  storage_->objects["store-9/dev_h/a.zip"] = "zip";
  // A path needs store, folder and file; this one has only two parts. An empty result from
  // deleteServerLog() means success, and text is the reason for a failure.
  EXPECT_EQ(awaitTask(logger().deleteServerLog("store-9/a.zip")), QString("Invalid path format"));
  EXPECT_FALSE(awaitTask(logger().deleteServerLog("store-9/dev_h/a.zip")).has_value());
  EXPECT_EQ(storage_->objects.count("store-9/dev_h/a.zip"), 0u);
  // "_deleted" goes in right after the store, so the device folder and the file name are
  // preserved.
  EXPECT_EQ(storage_->objects["store-9/_deleted/dev_h/a.zip"], QByteArray("zip"));
  // Moved objects sit one level deeper and are not listed.
  EXPECT_TRUE(awaitTask(logger().listServerLogs()).empty());
}

TEST_F(FileLoggerTest, WithoutStoreNothingReachesTheBackend) {
  FileLoggerSettings s;
  s.enabled = true;
  QCoro::waitFor(logger().initialize(s));
  EXPECT_TRUE(awaitTask(logger().listServerLogs()).empty());
  // The store id is checked before the bucket is used, which the empty call list below confirms.
  EXPECT_EQ(awaitTask(logger().uploadLogs({logFile("10")})), QString("Store ID not set"));
  EXPECT_TRUE(storage_->calls.empty());
}

TEST_F(FileLoggerTest, DeleteAllRemovesEveryFileAndReopensTheHour) {
  init();
  QFile zip(*logger().logFolder() + "/left.zip");
  ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
  zip.close();
  logger().deleteAllLogs();
  EXPECT_FALSE(QFile::exists(zip.fileName()));
  EXPECT_TRUE(QFile::exists(logFile("10")));
  // Exactly one file remains: the current hour's, opened again so that logging can go on.
  EXPECT_EQ(logger().getLogFiles(), QStringList{logFile("10")});
}

TEST_F(FileLoggerTest, SwitchingOffClosesAndDropsRecords) {
  init();
  // Still in the buffer when logging is switched off, so finding it in the file later shows that
  // switching off flushes before it closes.
  logger().info("T", "kept");
  FileLoggerUpdate off;
  off.enabled = false;
  QCoro::waitFor(logger().updateSettings(off));
  EXPECT_FALSE(logger().flushTimerActive());
  logger().info("T", "dropped");
  EXPECT_EQ(read(logFile("10")), "[2026-12-16 10:15:00.000] [INFO] [T] kept\n");
}

TEST_F(FileLoggerTest, AStoreWithLoggingOffClosesThePreviousStoresFile) {
  logger().setTimers(&timers_);
  init();
  logger().info("T", "previous store");
  FileLoggerSettings off;
  off.enabled = false;
  off.stationId = "station1";
  off.storeId = "store-10";
  // Initialising again without a reset in between must first write out and close what the earlier
  // settings had open, even though the new settings turn logging off.
  QCoro::waitFor(logger().initialize(off));
  EXPECT_FALSE(logger().flushTimerActive());
  EXPECT_EQ(timers_.activeTimers(), 0);
  logger().info("T", "dropped");
  EXPECT_EQ(read(logFile("10")), "[2026-12-16 10:15:00.000] [INFO] [T] previous store\n");
}

TEST_F(FileLoggerTest, RecordsBeforeInitialisationAreDropped) {
  // Even the error level is not buffered, since no settings are in force yet.
  logger().error("T", "early");
  EXPECT_EQ(logger().bufferedLines(), 0);
}

}  // namespace
}  // namespace kestrio

#include "file_logger_service_test.moc"
