/*
 * Tests use this in a fixed order: construct, seed documents, startLogger, writeLog where needed,
 * then open. The finders for rows, buttons and boxes look inside the current page and so need
 * open() first. A click goes to the widget, from there to the documents and the logger, and
 * settle() lets the follow-up work run before anything is checked.
 */
#pragma once
// The log page over a temporary log folder: the process-wide logger pointed at it, the
// store fixture's real "debug" and "users" documents, a scripted answer to the page's
// questions and an opener that records the links it is given.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/logs/log_admin_page.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/storage_paths.h"
#include "app/platform/url_launcher.h"
#include "app/state/debug_settings_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/users_settings_session.h"

namespace kestrio {

class RecordingUrlLauncher final : public UrlLauncher {
 public:
  bool canLaunchUrl(const QUrl& url) override { return url.isValid() && !url.scheme().isEmpty(); }
  bool launchUrl(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<QUrl> opened;
};

struct LogPageFixture {
  explicit LogPageFixture(const QString& station = QStringLiteral("Bar 1"), const QString& theme = QStringLiteral("modern"))
      : store(theme), station(station) {
    // The storage root moves to the temporary folder before the logger is touched, so that log
    // files land there and not among the user's documents.
    useStorageRoot(root.path());
    logger().resetForTesting();
    logger().setClock([] { return QDateTime(QDate(2025, 3, 7), QTime(11, 0)); });
    // Connects the document to the logger, which is how a changed switch or level reaches the
    // running logger.
    debug().setFileLogger(&logger());
    (void)awaitTask(store.context->setStation(station));
  }
  ~LogPageFixture() {
    // The page goes first because it holds pointers to the logger and the launcher. The session
    // lets go of the logger before the reset, and the storage root returns to its default last.
    page.reset();
    debug().setFileLogger(nullptr);
    logger().resetForTesting();
    useStorageRoot({});
  }

  // One instance serves the whole process, so state left by one test would reach the next without
  // the resets above.
  static FileLoggerService& logger() { return FileLoggerService::instance(); }
  DebugSettingsSession& debug() { return store.context->documents().debug(); }
  UsersSettingsSession& users() { return store.context->documents().users(); }

  void startLogger(bool enabled, std::optional<QString> storeId = QStringLiteral("s1")) {
    FileLoggerSettings settings;
    settings.enabled = enabled;
    settings.stationId = station;
    settings.storeId = std::move(storeId);
    // Waits until the logger has finished starting, so a file it opens exists when this returns.
    QCoro::waitFor(logger().initialize(std::move(settings)));
  }
  QString logFolder() const { return documentsFolder() + QStringLiteral("/kestrio_logs"); }
  // "kestrio_2025-03-07_<hour>.log" with the text.
  QString writeLog(const char* hour, const QByteArray& text) {
    QDir().mkpath(logFolder());
    const QString path = logFolder() + QStringLiteral("/kestrio_2025-03-07_%1.log").arg(QLatin1String(hour));
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    // Without the flush the buffered text would be written on close, after the time is set, and
    // the file would carry the present time instead.
    file.flush();
    // Last written at the end of its hour, as the logger leaves it.
    file.setFileTime(QDateTime(QDate(2025, 3, 7), QTime(QString::fromLatin1(hour).toInt(), 59)),
                     QFileDevice::FileModificationTime);
    return path;
  }
  // Can be called again within a test: the new page is built and then replaces the old one, so
  // pointers to the old page's widgets become invalid.
  LogAdminPage& open() {
    LogAdminDeps deps;
    deps.logger = &logger();
    deps.launcher = &launcher;
    // Records the title and reads the answer at the moment of asking, so a test can change it
    // between two clicks.
    deps.ask = [this](QWidget*, const LogAdminQuestion& question) {
      questions.push_back(question.title);
      return answer;
    };
    page = std::make_unique<LogAdminPage>(store.pageContext(), std::move(deps));
    store.host(page.get(), QSize(1100, 1400));
    settle();
    return *page;
  }
  void settle() {
    // Work done in one round can queue more, such as a redraw after a save, so a single round may
    // not be enough.
    for (int i = 0; i < 3; ++i) settleAdminPage();
  }

  QWidget* stationRow(const QString& id) const {
    return page->findChild<QWidget*>(QStringLiteral("stationRow:") + id);
  }
  QCheckBox* stationBox(const QString& id, const char* name) const {
    QWidget* row = stationRow(id);
    // A missing row gives null rather than a crash, and click() then reports it as a failed
    // assertion.
    return row ? row->findChild<QCheckBox*>(QString::fromLatin1(name)) : nullptr;
  }
  QWidget* fileRow(const QString& path) const { return page->findChild<QWidget*>(QStringLiteral("logFile:") + path); }
  QPushButton* fileButton(const QString& path, const char* name) const {
    QWidget* row = fileRow(path);
    return row ? row->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
  }
  QCheckBox* fileTick(const QString& path) const {
    QWidget* row = fileRow(path);
    return row ? row->findChild<QCheckBox*>(QStringLiteral("select")) : nullptr;
  }
  QPushButton* button(const char* name) const { return page->findChild<QPushButton*>(QString::fromLatin1(name)); }
  QComboBox* combo(const char* name) const { return page->findChild<QComboBox*>(QString::fromLatin1(name)); }
  void click(QAbstractButton* b) {
    ASSERT_NE(b, nullptr);
    b->click();
    settle();
  }

  // Declared first and so destroyed last, which keeps the folder in place while the other members
  // go.
  QTemporaryDir root;
  AdminPageFixture store;
  QString station;
  RecordingUrlLauncher launcher;
  bool answer = true;
  QStringList questions;
  std::unique_ptr<LogAdminPage> page;
};

}  // namespace kestrio
