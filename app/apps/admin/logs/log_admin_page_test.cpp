/*
 * Drives the log administration page through its real widgets and checks the outcome in three
 * places: the widgets, the stored debug document and the process-wide logger. A typical test seeds
 * the documents, starts the logger, opens the page, then clicks controls found by object name. The
 * fixture's clock stands at 11:00 on 2025-03-07, so the file a running logger opens is the one
 * ending in _11.log. The fixture runs as station "Bar 1", which makes "counter 2" another station
 * throughout.
 */
#include "app/apps/admin/logs/log_admin_page.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <limits>

#include "app/apps/admin/logs/test/log_page_fixture.h"
#include "app/shell/app_bar.h"
#include "app/state/settings_sync_service.h"

namespace kestrio {
namespace {

class LogPage : public ::testing::Test {
 protected:
  // Two stations and one user are seeded before the debug document, which is replaced as a whole
  // by the given data. Alice has kind USER and so must not get a station row.
  void withStations(Json debugData) {
    f.store.setData(f.users(), Json{{"Bar 1", {{"kind", "STATION"}}},
                                    {"counter 2", {{"kind", "STATION"}}},
                                    {"Alice", {{"kind", "USER"}}}});
    f.store.setData(f.debug(), std::move(debugData));
  }
  // Reads the session's current value, so a click's effect is visible here without a reload. What
  // setData was given sits under "data", hence the first step of the path.
  Json stationEntry(const char* id) { return f.debug().curr({"data", "stations", id}); }

  LogPageFixture f;
};

TEST_F(LogPage, StationRowsShowTheDocumentAndAutoUploadNeedsLogging) {
  // The two entries have the two stored shapes: a map with both switches, and a bare true.
  withStations(Json{{"stations", {{"counter 2", {{"enabled", false}, {"autoUpload", true}}}, {"Bar 1", true}}}});
  f.startLogger(false);
  f.open();
  ASSERT_NE(f.stationRow("Bar 1"), nullptr);
  ASSERT_NE(f.stationRow("counter 2"), nullptr);
  EXPECT_EQ(f.stationRow("Alice"), nullptr);
  // The badge marks the station this device runs as, "Bar 1" in the fixture.
  EXPECT_NE(f.stationRow("Bar 1")->findChild<QLabel*>("currentBadge"), nullptr);
  EXPECT_EQ(f.stationRow("counter 2")->findChild<QLabel*>("currentBadge"), nullptr);

  // Logging off: auto-upload keeps its stored value, but cannot be changed.
  EXPECT_FALSE(f.stationBox("counter 2", "logging")->isChecked());
  EXPECT_TRUE(f.stationBox("counter 2", "autoUpload")->isChecked());
  EXPECT_FALSE(f.stationBox("counter 2", "autoUpload")->isEnabled());
  // A bare true: logging on, auto-upload off.
  EXPECT_TRUE(f.stationBox("Bar 1", "logging")->isChecked());
  EXPECT_FALSE(f.stationBox("Bar 1", "autoUpload")->isChecked());
  EXPECT_TRUE(f.stationBox("Bar 1", "autoUpload")->isEnabled());

  // Turning logging on must change "enabled" alone: the stored auto-upload value was true while
  // logging was off and has to come through unchanged.
  f.click(f.stationBox("counter 2", "logging"));
  EXPECT_EQ(stationEntry("counter 2"), (Json{{"enabled", true}, {"autoUpload", true}}));
  EXPECT_TRUE(f.stationBox("counter 2", "logging")->isChecked());
  EXPECT_TRUE(f.stationBox("counter 2", "autoUpload")->isEnabled());

  // Changing a switch on a bare true entry turns it into the map form. The implied "enabled" must
  // be written out as true, or logging would be lost with the auto-upload click.
  f.click(f.stationBox("Bar 1", "autoUpload"));
  EXPECT_EQ(stationEntry("Bar 1"), (Json{{"enabled", true}, {"autoUpload", true}}));
  EXPECT_TRUE(f.debug().syncDirty());
}

TEST_F(LogPage, OnlyThisStationsSwitchesDriveTheRunningLogger) {
  withStations(Json::object());
  // The logger starts disabled and as "Bar 1", so whatever state it reaches below comes from the
  // clicks.
  f.startLogger(false);
  f.open();
  f.click(f.stationBox("counter 2", "logging"));
  EXPECT_EQ(stationEntry("counter 2")["enabled"], true);
  EXPECT_FALSE(f.logger().enabled()) << "another station's switch moved this logger";

  f.click(f.stationBox("Bar 1", "logging"));
  EXPECT_EQ(stationEntry("Bar 1")["enabled"], true);
  EXPECT_TRUE(f.logger().enabled());
  // The temporary folder starts without this file, so its presence shows that the switch opened a
  // log at once, named after the fixed clock's day and hour.
  EXPECT_TRUE(QFile::exists(f.logFolder() + "/kestrio_2025-03-07_11.log"));
  f.click(f.stationBox("Bar 1", "autoUpload"));
  EXPECT_TRUE(f.logger().autoUpload());

  // The second click turns logging off again. The flush timer has to stop with it, not just the
  // enabled flag.
  f.click(f.stationBox("Bar 1", "logging"));
  EXPECT_EQ(stationEntry("Bar 1")["enabled"], false);
  EXPECT_FALSE(f.logger().enabled());
  EXPECT_FALSE(f.logger().flushTimerActive());
}

TEST_F(LogPage, ARefusedSettingWriteIsSaid) {
  withStations(Json::object());
  f.startLogger(false);
  f.open();
  // JSON has no number for infinity, so a document holding it cannot be saved. The value stays in
  // the session and makes both writes below fail, the station switch first and the level choice
  // after it.
  f.debug().set_curr({"data", "broken"}, std::numeric_limits<double>::infinity());
  f.click(f.stationBox("counter 2", "logging"));
  f.settle();
  EXPECT_TRUE(f.page->lastSnack().startsWith("Save failed: ")) << f.page->lastSnack().toStdString();
  // A new page starts with no message, so the one checked at the end can come only from the level
  // choice.
  f.open();
  ASSERT_TRUE(f.page->lastSnack().isEmpty());
  QComboBox* level = f.combo("logLevel");
  level->setCurrentIndex(level->findText("ERROR"));
  // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so the
  // signal is sent by hand.
  emit level->activated(level->currentIndex());
  f.settle();
  EXPECT_TRUE(f.page->lastSnack().startsWith("Save failed: ")) << f.page->lastSnack().toStdString();
}

TEST_F(LogPage, ChangesMadeElsewhereRedrawThePage) {
  withStations(Json::object());
  f.startLogger(false);
  f.open();
  EXPECT_FALSE(f.stationBox("counter 2", "logging")->isChecked());
  // Another station's change arriving through sync.
  f.debug().set_curr({"data", "stations", "counter 2"}, Json{{"enabled", true}, {"autoUpload", false}});
  // The level is stored in lower case and shown in upper case. Nothing is clicked here: the open
  // page has to notice the changed document by itself.
  f.debug().set_curr({"data", "log_level"}, "error");
  f.settle();
  EXPECT_TRUE(f.stationBox("counter 2", "logging")->isChecked());
  EXPECT_EQ(f.combo("logLevel")->currentText(), "ERROR");
}

TEST_F(LogPage, WithoutStationsTheTableSaysSoAndTheRestWorks) {
  f.store.setData(f.users(), Json::object());
  // With logging on the logger opens a file, which gives the file list something to show although
  // there are no stations.
  f.startLogger(true);
  f.open();
  EXPECT_NE(f.page->findChild<QLabel*>("noStations"), nullptr);
  EXPECT_NE(f.combo("logLevel"), nullptr);
  EXPECT_FALSE(f.page->localFiles().isEmpty());
}

TEST_F(LogPage, StoredLevelAndRetentionReadLeniently) {
  struct Case {
    const char* name;
    const char* data;
    const char* level;
    const char* retention;  // "" when no choice shows
  };
  // Levels match in any case and fall back to INFO when unknown. Days of 0, -3 and 2.5 count as
  // not stored and show the default of 7, while 5 is a valid number that the list does not offer,
  // so no choice shows.
  const Case cases[] = {
      {"nothing stored", R"({})", "INFO", "7 days"},
      {"upper case level", R"({"log_level":"WARN","log_retention_days":14})", "WARN", "14 days"},
      {"unknown level", R"({"log_level":"loud","log_retention_days":1})", "INFO", "1 days"},
      {"zero days", R"({"log_level":"debug","log_retention_days":0})", "DEBUG", "7 days"},
      {"negative days", R"({"log_retention_days":-3})", "INFO", "7 days"},
      {"fractional days", R"({"log_retention_days":2.5})", "INFO", "7 days"},
      {"days off the list", R"({"log_retention_days":5})", "INFO", ""},
  };
  f.startLogger(false);
  for (const Case& c : cases) {
    // Each case replaces the whole document and opens a new page, so nothing carries over from the
    // case before.
    f.store.setData(f.debug(), Json::parse(c.data));
    f.open();
    EXPECT_EQ(f.combo("logLevel")->currentText(), c.level) << c.name;
    EXPECT_EQ(f.combo("logRetention")->currentText(), c.retention) << c.name;
    // An index of -1 is Qt's "nothing selected". Checking it tells an unselected box from one
    // whose selected entry has an empty text.
    if (*c.retention == '\0') {
      EXPECT_EQ(f.combo("logRetention")->currentIndex(), -1) << c.name;
    }
  }
}

TEST_F(LogPage, PickingLevelAndRetentionStoresAndAppliesThem) {
  f.startLogger(true);
  // Five days is not on the list, so the retention box starts without a choice and the pick below
  // has to work from there.
  f.store.setData(f.debug(), Json{{"log_retention_days", 5}});
  f.open();
  QComboBox* level = f.combo("logLevel");
  level->setCurrentIndex(level->findText("ERROR"));
  emit level->activated(level->currentIndex());
  f.settle();
  EXPECT_EQ(f.debug().curr({"data", "log_level"}), "error");
  EXPECT_EQ(f.logger().minLevel(), LogLevel::error);

  // Looked up after the level change has settled: a changed document redraws the page, so a
  // pointer taken earlier might no longer be valid.
  QComboBox* retention = f.combo("logRetention");
  retention->setCurrentIndex(retention->findText("30 days"));
  emit retention->activated(retention->currentIndex());
  f.settle();
  EXPECT_EQ(f.debug().curr({"data", "log_retention_days"}), 30);
  EXPECT_EQ(f.logger().retentionDays(), 30);
  EXPECT_EQ(f.combo("logRetention")->currentText(), "30 days");
}

TEST_F(LogPage, SyncSavesThenPushesTheDebugDocument) {
  f.startLogger(false);
  f.open();
  // An unsaved change gives the button something to save. The push must carry "warn", and the
  // document must no longer be dirty afterwards.
  f.debug().set_curr({"data", "log_level"}, "warn");
  f.settle();
  f.click(f.button("syncButton"));
  f.settle();
  EXPECT_EQ(f.page->lastSnack(), "Settings synced to server");
  ASSERT_FALSE(f.store.remote->pushed.empty());
  EXPECT_EQ(f.store.remote->pushed.back()["data"]["log_level"], "warn");
  EXPECT_FALSE(f.debug().dirty());

  // Without a service the button still answers, with a message of its own.
  f.debug().setSyncService(nullptr);
  f.click(f.button("syncButton"));
  f.settle();
  EXPECT_EQ(f.page->lastSnack(), "Sync service not available");
}

TEST_F(LogPage, FilesListNewestFirstWithNameSizeAndSelectionInTickingOrder) {
  f.startLogger(true);
  // Exactly 1024 bytes is the first size shown in KB: 1024 / 1024 gives "1.0 KB".
  const QString nine = f.writeLog("09", QByteArray(1024, 'x'));
  const QString ten = f.writeLog("10", "ten o'clock\n");
  f.open();
  const QString eleven = f.logFolder() + "/kestrio_2025-03-07_11.log";
  // The file of hour 11 belongs to the running logger. The other two carry modification times of
  // 10:59 and 09:59 set by writeLog, so their names and times give the same order.
  EXPECT_EQ(f.page->localFiles(), (QStringList{eleven, ten, nine}));
  QLabel* name = f.fileRow(nine)->findChild<QLabel*>("fileName");
  EXPECT_EQ(name->text(), "kestrio_2025-03-07_09.log");
  EXPECT_TRUE(f.fileRow(nine)->findChild<QLabel*>("fileMeta")->text().startsWith("1.0 KB - "));

  EXPECT_FALSE(f.button("uploadButton")->isEnabled());
  EXPECT_TRUE(f.button("uploadButton")->text().endsWith("Upload"));
  f.click(f.fileTick(ten));
  f.click(f.fileTick(nine));
  EXPECT_EQ(f.page->selection(), (QStringList{ten, nine}));
  EXPECT_TRUE(f.button("uploadButton")->text().endsWith("Upload (2)"));
  EXPECT_TRUE(f.button("uploadButton")->isEnabled());
  // A second click on the same tick takes the file out and leaves the rest of the selection in
  // place.
  f.click(f.fileTick(ten));
  EXPECT_EQ(f.page->selection(), (QStringList{nine}));
  // Refreshing keeps the selection.
  f.click(f.page->findChild<QAbstractButton*>("refreshFiles"));
  EXPECT_EQ(f.page->selection(), (QStringList{nine}));
  EXPECT_TRUE(f.fileTick(nine)->isChecked());
}

TEST_F(LogPage, ViewerShowsTheFileAndClosesOnlyWhenItsFileIsDeleted) {
  f.startLogger(true);
  const QString nine = f.writeLog("09", "line one\nline two\n");
  // An empty file gets a placeholder text in the viewer, so it cannot be mistaken for a file that
  // failed to show.
  const QString ten = f.writeLog("10", "");
  f.open();
  f.click(f.fileButton(ten, "view"));
  auto* text = f.page->findChild<QPlainTextEdit*>("viewerText");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->toPlainText(), "(Empty log file)");

  f.click(f.fileButton(nine, "view"));
  ASSERT_EQ(f.page->viewerPath(), nine);
  EXPECT_EQ(f.page->findChild<QPlainTextEdit*>("viewerText")->toPlainText(), "line one\nline two\n");

  // The tick is set now so that the end of the test can show what deleting the file does to the
  // selection.
  f.click(f.fileTick(nine));
  f.click(f.fileButton(ten, "delete"));
  EXPECT_EQ(f.questions.back(), "Delete Log");
  EXPECT_FALSE(QFile::exists(ten));
  EXPECT_EQ(f.page->viewerPath(), nine) << "deleting another file closed the viewer";
  EXPECT_NE(f.page->findChild<QWidget*>("viewerCard"), nullptr);

  // The scripted answer is read when the question is asked, so it can be changed while the page is
  // open. A refusal must leave both the file and the viewer alone.
  f.answer = false;
  f.click(f.fileButton(nine, "delete"));
  EXPECT_TRUE(QFile::exists(nine));
  EXPECT_EQ(f.page->viewerPath(), nine);

  f.answer = true;
  f.click(f.fileButton(nine, "delete"));
  EXPECT_FALSE(QFile::exists(nine));
  EXPECT_FALSE(f.page->viewerPath().has_value());
  EXPECT_EQ(f.page->findChild<QWidget*>("viewerCard"), nullptr);
  // The deleted file stays selected and counted.
  EXPECT_EQ(f.page->selection(), (QStringList{nine}));
  EXPECT_TRUE(f.button("uploadButton")->text().endsWith("Upload (1)"));
}

TEST_F(LogPage, DeleteAllClearsFilesViewerAndSelection) {
  f.startLogger(true);
  const QString nine = f.writeLog("09", "a\n");
  f.open();
  f.click(f.fileTick(nine));
  f.click(f.fileButton(nine, "view"));
  f.click(f.button("deleteAllButton"));
  EXPECT_EQ(f.questions.back(), "Delete All Logs");
  EXPECT_FALSE(QFile::exists(nine));
  EXPECT_TRUE(f.page->selection().isEmpty());
  EXPECT_FALSE(f.page->viewerPath().has_value());
  // Logging is on, so the current hour's file is open again.
  EXPECT_EQ(f.page->localFiles(), (QStringList{f.logFolder() + "/kestrio_2025-03-07_11.log"}));
}

TEST_F(LogPage, LoggingOffShowsNoFilesAndAnEmptySelectionIsNotUploaded) {
  f.startLogger(false);
  f.open();
  EXPECT_TRUE(f.page->localFiles().isEmpty());
  EXPECT_NE(f.page->findChild<QWidget*>("noLogFiles"), nullptr);
  EXPECT_EQ(f.button("deleteAllButton"), nullptr);
  // Called directly because the upload button is disabled while nothing is selected, so a click
  // would not reach this check.
  QCoro::waitFor(f.page->_uploadSelectedLogs());
  EXPECT_EQ(f.page->lastSnack(), "Please select logs to upload");
}

TEST_F(LogPage, BackLeadsToTheVersionPage) {
  f.startLogger(false);
  f.open();
  emit f.page->findChild<AppBar*>()->backRequested();
  ASSERT_FALSE(f.store.locations.isEmpty());
  EXPECT_EQ(f.store.locations.last(), "/s/s1/admin/version");
}

TEST_F(LogPage, OutsideAnOpenStoreOnlyTheIndicatorShows) {
  AdminPageContext context = f.store.pageContext();
  // A null store context is the state before a store is open. The page is built by hand here
  // because the fixture's open() passes the store's real context.
  context.context = nullptr;
  LogAdminDeps deps;
  deps.logger = &f.logger();
  LogAdminPage page(context, deps);
  f.settle();
  EXPECT_NE(page.findChild<QWidget*>("debugLoading"), nullptr);
  EXPECT_EQ(page.findChild<QWidget*>("stationLoggingCard"), nullptr);
}

}  // namespace
}  // namespace kestrio
