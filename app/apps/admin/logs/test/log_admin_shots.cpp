// Writes the screenshots of the log administration, version and report options pages
// in the modern and dark themes: admin_logs_shots <output folder>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include "app/apps/admin/logs/test/log_page_fixture.h"
#include "app/apps/admin/report/report_edit_sub.h"
#include "app/apps/admin/version/version_page.h"
#include "app/services/logging/log_storage.h"
#include "app/shell/store_shell.h"
#include "app/state/plain_settings_sessions.h"

namespace kestrio {
namespace {

// Two uploaded archives of the store, as the bucket would list them.
class LogShotsStorage final : public LogStorage {
 public:
  // Of the five operations list alone returns made-up data. The others report success with an
  // empty result, which is enough for pages that are drawn and not used further.
  QCoro::Task<LogStorageResult<std::monostate>> upload(QString, QByteArray) override {
    co_return LogStorageResult<std::monostate>::success(LogStorageOutcome::ok, std::monostate{});
  }
  QCoro::Task<LogStorageResult<QByteArray>> download(QString) override {
    co_return LogStorageResult<QByteArray>::success(LogStorageOutcome::ok, QByteArray());
  }
  QCoro::Task<LogStorageResult<Json>> list(QString prefix) override {
    Json rows = Json::array();
    // The listing has two levels. The store's prefix gives one folder per station and device,
    // recognisable by a null id, and a folder's prefix gives its archives with an id and a
    // creation time. Any other prefix gives an empty list.
    if (prefix == "s1") {
      rows.push_back({{"name", "Bar 1_pos-bar"}, {"id", nullptr}});
      rows.push_back({{"name", "Counter 2_pos-front"}, {"id", nullptr}});
    } else if (prefix == "s1/Bar 1_pos-bar") {
      rows.push_back({{"name", "Bar 1_2025-03-07_09_2025-03-07_10.zip"}, {"id", "a"},
                      {"created_at", "2025-03-07T10:04:11.000Z"}});
    } else if (prefix == "s1/Counter 2_pos-front") {
      rows.push_back({{"name", "Counter 2_2025-03-06_18.zip"}, {"id", "b"},
                      {"created_at", "2025-03-06T19:00:02.000Z"}});
    }
    co_return LogStorageResult<Json>::success(LogStorageOutcome::ok, rows);
  }
  QCoro::Task<LogStorageResult<std::monostate>> remove(QString) override {
    co_return LogStorageResult<std::monostate>::success(LogStorageOutcome::ok, std::monostate{});
  }
  QCoro::Task<LogStorageResult<QString>> signedUrl(QString, int) override {
    co_return LogStorageResult<QString>::success(LogStorageOutcome::ok, QString());
  }
};

// Runs an event loop for the given time instead of sleeping, so that timers, repaints and pending
// tasks go on meanwhile.
void logShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The wait lets the page finish loading and painting before the window is grabbed. The result is
// false when the picture could not be written.
bool logShotsSave(AdminPageFixture& f, const QString& path) {
  logShotsWait(300);
  return f.shell->grab().save(path);
}

// Returns the number of pictures that could not be written, out of three for each theme. It
// becomes the exit code, so 0 means that all were saved.
int logShots(const QString& out) {
  int failed = 0;
  for (const QString theme : {QStringLiteral("modern"), QStringLiteral("dark")}) {
    {
      // Each page has a block of its own, so its fixture is gone before the next one is built.
      // This matters most here, since this fixture changes the process-wide logger and storage
      // root and puts them back in its destructor.
      LogPageFixture f(QStringLiteral("Bar 1"), theme);
      // Set after the fixture's constructor, which resets the logger, and before the page opens
      // and asks for the archives.
      f.logger().setStorage(std::make_shared<LogShotsStorage>());
      f.store.setData(f.users(), Json{{"Bar 1", {{"kind", "STATION"}}},
                                      {"Counter 2", {{"kind", "STATION"}}},
                                      {"Kitchen", {{"kind", "STATION"}}}});
      // "Kitchen" has no entry here, so the picture also covers a station without stored switches.
      f.store.setData(f.debug(), Json{{"log_level", "warn"},
                                      {"log_retention_days", 14},
                                      {"stations",
                                       {{"Bar 1", {{"enabled", true}, {"autoUpload", true}}},
                                        {"Counter 2", {{"enabled", false}, {"autoUpload", true}}}}}});
      f.startLogger(true);
      const QString nine = f.writeLog("09", QByteArray(
          "2025-03-07 09:12:44.120 [INFO] [Orders] Order 1042 saved\n"
          "2025-03-07 09:13:02.981 [WARN] [Printer] Kitchen printer slow to answer\n"
          "2025-03-07 09:14:30.004 [ERROR] [Pay] Declined: code 51\n"));
      // 2300 bytes show as "2.2 KB", next to a file of a few lines that is shown in bytes.
      const QString ten = f.writeLog("10", QByteArray(2300, 'x'));
      f.open();
      f.click(f.fileTick(ten));
      f.click(f.fileTick(nine));
      f.click(f.fileButton(nine, "view"));
      // Resized after opening because open() hosts the page at its own size, 1100 by 1400.
      f.store.shell->resize(QSize(1100, 1420));
      failed += !logShotsSave(f.store, QDir(out).filePath(QStringLiteral("admin_logs_%1.png").arg(theme)));
    }
    {
      AdminPageFixture f(theme);
      auto* page = new VersionPage(f.pageContext(), []() -> QCoro::Task<std::optional<PackageInfo>> {
        // A fixed version keeps the picture the same whichever build the tool comes from.
        co_return packageInfoFrom(QStringLiteral("Kestrio"), QStringLiteral("kestrio"), QStringLiteral("18.0.0+1a2b3c4d"));
      });
      f.host(page, QSize(1024, 1000));
      failed += !logShotsSave(f, QDir(out).filePath(QStringLiteral("admin_version_%1.png").arg(theme)));
    }
    {
      AdminPageFixture f(theme);
      ReportSettingsSession& doc = f.context->documents().report();
      f.setData(doc, Json{{"exclude_tip", false}});
      auto* page = new ReportSettingsPage(f.pageContext(), doc, f.sync.get());
      f.host(page, QSize(1024, 500));
      // The document starts with the value false, so the click shows the switch turned on with a
      // change just made.
      page->excludeTipSwitch()->click();
      failed += !logShotsSave(f, QDir(out).filePath(QStringLiteral("admin_report_%1.png").arg(theme)));
    }
  }
  return failed;
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // QApplication picks its platform plugin when it is constructed, so this has to come first. A
  // platform already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  return kestrio::logShots(out);
}
