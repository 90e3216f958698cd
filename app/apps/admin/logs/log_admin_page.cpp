/*
 * Shows the logging settings of a store's stations, the log files on this machine and the logs on
 * the server, and carries out the actions on them. Members hold the state, and redraw throws the
 * body away and builds all its cards again from them; handlers change a member or await a service
 * and then call requestRedraw, which gathers requests into one rebuild. Settings are written
 * through the debug session, whose change signal leads back to a redraw. The longer actions are
 * coroutines that may outlive the page, so they test a guarded pointer after waiting before they
 * touch it again.
 */
#include "app/apps/admin/logs/log_admin_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/apps/admin/logs/log_formats.h"
#include "app/platform/url_launcher.h"
#include "app/router/app_paths.h"
#include "app/router/detached_task.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/state/debug_settings_session.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"
#include "app/state/users_settings_session.h"
#include "app/store/snack_bar_host.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Green reports success, red reports a failure or marks a deletion, and orange marks archiving and
// a sync that is not available.
const QColor kLogAdminGreen(0x2e, 0x7d, 0x32);
const QColor kLogAdminRed(0xc6, 0x28, 0x28);
const QColor kLogAdminOrange(0xef, 0x6c, 0x00);

constexpr int kLogRetentionChoices[] = {1, 3, 7, 14, 30};
constexpr LogLevel kLogLevelChoices[] = {LogLevel::debug, LogLevel::info, LogLevel::warn, LogLevel::error};

// The captions are the same in every language. The return after the switch covers a number cast to
// the enum that matches none of its names.
QString logLevelCaption(LogLevel level) {
  switch (level) {
    case LogLevel::debug:
      return QStringLiteral("DEBUG");
    case LogLevel::info:
      return QStringLiteral("INFO");
    case LogLevel::warn:
      return QStringLiteral("WARN");
    case LogLevel::error:
      return QStringLiteral("ERROR");
  }
  return QStringLiteral("INFO");
}

// Blocks in a nested event loop until it is answered. Closing the window or pressing Escape counts
// as no, since only the yes button accepts.
bool askWithLogAdminDialog(QWidget* page, const LogAdminQuestion& question) {
  QDialog dialog(page);
  dialog.setWindowTitle(question.title);
  auto* column = new QVBoxLayout(&dialog);
  column->setContentsMargins(24, 20, 24, 16);
  column->setSpacing(12);
  column->addWidget(adminLabel(question.title, "title", &dialog));
  QLabel* text = adminLabel(question.text, nullptr, &dialog);
  text->setWordWrap(true);
  column->addWidget(text);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* no = new QPushButton(question.no, &dialog);
  ui::setRole(no, "text");
  auto* yes = new QPushButton(question.yes, &dialog);
  yes->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; font-weight: 600; }")
                         .arg(question.yesColour.name()));
  buttons->addWidget(no);
  buttons->addWidget(yes);
  column->addLayout(buttons);
  QObject::connect(no, &QPushButton::clicked, &dialog, &QDialog::reject);
  QObject::connect(yes, &QPushButton::clicked, &dialog, &QDialog::accept);
  return dialog.exec() == QDialog::Accepted;
}

// A line that reacts to a tap anywhere outside its buttons.
class LogAdminTapRow : public QFrame {
 public:
  LogAdminTapRow(std::function<void()> tap, QWidget* parent) : QFrame(parent), tap_(std::move(tap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A release outside the row cancels the tap, as with a button. Buttons and check boxes in the
    // row take their own mouse events, while labels let them through to here.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && tap_) tap_();
  }

 private:
  std::function<void()> tap_;
};

// The name is what findChild looks for, and the ring timer finds the upload button that way. A
// null role leaves the default look.
QPushButton* logAdminButton(const QString& text, const char* name, const char* role, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  if (role) ui::setRole(button, role);
  return button;
}

// The upload button's small ring while an upload runs, turned by angle degrees.
QIcon logAdminRing(const QColor& colour, int angle) {
  // Drawn at 32 pixels and shown at 16, which keeps the arc smooth when it is scaled.
  QPixmap ring(32, 32);
  ring.fill(Qt::transparent);
  QPainter painter(&ring);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(colour, 3.0, Qt::SolidLine, Qt::RoundCap));
  // Angles are in sixteenths of a degree and count anticlockwise, so the minus sign makes a
  // growing angle turn clockwise: 30 degrees becomes a start of -480. The span of 270 degrees
  // leaves a quarter open, without which the turning could not be seen.
  painter.drawArc(QRectF(3.0, 3.0, 26.0, 26.0), -angle * 16, 270 * 16);
  return QIcon(ring);
}

QWidget* logAdminBusy(const char* name, QWidget* parent) {
  auto* busy = new QProgressBar(parent);
  busy->setObjectName(QString::fromLatin1(name));
  // A range from 0 to 0 makes the bar show endless activity instead of a share of work done.
  busy->setRange(0, 0);
  busy->setTextVisible(false);
  busy->setFixedWidth(160);
  return busy;
}

}  // namespace

// Asked for anew on each use and not kept, so a rebuild picks up the texts the shell has at that
// time.
l10n::AppLocalizations LogAdminPage::texts() const {
  return context_.shell ? context_.shell->localizations() : l10n::AppLocalizations();
}

QString LogAdminPage::text(const QString& name, const QString& argument) const {
  // Puts the argument in every {} of the text; a text without one comes back unchanged.
  return texts().text(name).replace(QStringLiteral("{}"), argument);
}

LogAdminPage::LogAdminPage(AdminPageContext context, LogAdminDeps deps, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), deps_(std::move(deps)) {
  // Dependencies that were left out get the running services. This must come before the loads at
  // the end of the constructor, which use the logger straight away.
  if (!deps_.logger) deps_.logger = &FileLoggerService::instance();
  if (!deps_.launcher) deps_.launcher = &systemUrlLauncher();
  if (!deps_.ask) deps_.ask = &askWithLogAdminDialog;
  setObjectName(QStringLiteral("logAdminPage"));
  auto go = context_.go;
  const QString version = R::store(context_.storeId) + QStringLiteral("/admin/version");
  frame_ = buildAdminCardFrame(
      this, context_, texts().text(QStringLiteral("log_title")), 1000,
      [go, version] {
        if (go) go(version);
      },
      /*toggles=*/false);
  auto* refresh = new QToolButton(frame_.bar);
  refresh->setObjectName(QStringLiteral("refreshFiles"));
  refresh->setText(QStringLiteral("\u21BB"));
  refresh->setToolTip(texts().text(QStringLiteral("messaging_refresh")));
  ui::setRole(refresh, "icon");
  // Reloads the local files only; the server list has a refresh button in its own card.
  connect(refresh, &QToolButton::clicked, this, [this] { runDetached(_loadLogFiles()); });
  frame_.bar->addAction(refresh);
  // Stays last in the column for the life of the page. The body is inserted above it, so the cards
  // keep to the top.
  frame_.column->addStretch(1);
  ringTimer_ = new QTimer(this);
  // A step of 30 degrees every 80 ms makes a full turn in 12 steps, or 960 ms. The timer is
  // started by an upload and stopped when it ends.
  ringTimer_->setInterval(80);
  connect(ringTimer_, &QTimer::timeout, this, [this] {
    ringAngle_ = (ringAngle_ + 30) % 360;
    // Looked up on each step because a redraw replaces the button, so a stored pointer would
    // dangle. There is no such button while the body shows just the loading bar.
    if (auto* upload = findChild<QPushButton*>(QStringLiteral("uploadButton"))) {
      upload->setIcon(logAdminRing(ui::paletteOf(this).onSurfaceVariant, ringAngle_));
    }
  });

  // Comes before the first redraw, so that the cards can be built at once when a session exists.
  attachDebugSession();
  if (context_.context) connect(context_.context, &StoreContext::changed, this, &LogAdminPage::attachDebugSession);
  // Built directly and not queued, so the page has a body as soon as it is constructed.
  redraw();
  // Both lists at once; neither waits for the other.
  runDetached(_loadLogFiles());
  runDetached(_loadServerLogs());
}

// Ends the subscription while the members are still whole, as the destructor's body runs before
// they are destroyed.
LogAdminPage::~LogAdminPage() { disconnect(debugListener_); }

void LogAdminPage::attachDebugSession() {
  DebugSettingsSession* now = context_.context ? &context_.context->debug_session() : nullptr;
  // The context may report a change that leaves the session as it was. Returning here avoids a
  // needless redraw and keeps the listener at one.
  if (now == debug_.data()) return;
  // The old session is let go before the new one is connected; otherwise changes of both would
  // redraw the page.
  disconnect(debugListener_);
  debug_ = now;
  if (now) debugListener_ = connect(now, &SettingSession::changed, this, &LogAdminPage::_onDebugSettingsChanged);
  requestRedraw();
}

void LogAdminPage::_onDebugSettingsChanged() { requestRedraw(); }

// Never suspends, so both redraw requests fall into the same pass and lead to one rebuild, which
// already shows the new list.
QCoro::Task<> LogAdminPage::_loadLogFiles() {
  loadingLocal_ = true;
  requestRedraw();
  localFiles_ = deps_.logger->getLogFiles();
  loadingLocal_ = false;
  requestRedraw();
  co_return;
}

QCoro::Task<> LogAdminPage::_loadServerLogs() {
  // The page can be closed while the server is answering. The pointer turns null then, and the
  // members must not be touched.
  QPointer<LogAdminPage> self(this);
  loadingServer_ = true;
  requestRedraw();
  // Here the coroutine really waits, so the redraw requested above can run and show the loading
  // bar in the meantime.
  std::vector<ServerLogInfo> logs = co_await deps_.logger->listServerLogs();
  if (!self) co_return;
  serverLogs_ = std::move(logs);
  loadingServer_ = false;
  requestRedraw();
}

// Empty when there is no context or no station is set. Callers compare it with a station id or
// turn it into a missing value.
QString LogAdminPage::thisStation() const {
  return context_.context ? context_.context->station().value_or(QString()) : QString();
}

// The station is taken by value: the row that passed it may be replaced while the write is under
// way, and a reference would not survive that.
QCoro::Task<> LogAdminPage::setStationLogging(QString station, bool on) {
  // The session, the logger and the comparison are fetched before the wait, because afterwards the
  // page may be gone. The rest then works without it, and only the message to the user needs the
  // page.
  QPointer<DebugSettingsSession> debug = debug_;
  FileLoggerService* logger = deps_.logger;
  const bool mine = station == thisStation();
  if (!debug) co_return;
  QPointer<LogAdminPage> self(this);
  const SettingSaveResult saved = co_await debug->setStationLoggingEnabled(station.toStdString(), on);
  if (self) self->tellRefusedWrite(saved);
  // This station's running logger follows at once; another station's reads the document.
  if (mine) {
    FileLoggerUpdate update;
    // Only the switch that was clicked is filled in, so the update says nothing about automatic
    // upload.
    update.enabled = on;
    co_await logger->updateSettings(update);
  }
}

// Works as setStationLogging does, for the other switch: the document is written first, and then
// this station's own logger is told.
QCoro::Task<> LogAdminPage::setStationAutoUpload(QString station, bool on) {
  QPointer<DebugSettingsSession> debug = debug_;
  FileLoggerService* logger = deps_.logger;
  const bool mine = station == thisStation();
  if (!debug) co_return;
  QPointer<LogAdminPage> self(this);
  const SettingSaveResult saved = co_await debug->setStationAutoUploadEnabled(station.toStdString(), on);
  if (self) self->tellRefusedWrite(saved);
  if (mine) {
    FileLoggerUpdate update;
    update.autoUpload = on;
    co_await logger->updateSettings(update);
  }
}

// Saves first and pushes afterwards, so that the server gets what the document holds. A failed
// save ends it with the reason, and nothing is pushed.
QCoro::Task<> LogAdminPage::syncSettings() {
  QPointer<LogAdminPage> self(this);
  QPointer<DebugSettingsSession> debug = debug_;
  if (!debug) co_return;
  const SettingSaveResult saved = co_await debug->save();
  // The page and the session can go separately, and both are used below.
  if (!self || !debug) co_return;
  if (!saved.ok()) {
    snack(text(QStringLiteral("user_save_failed"), QString::fromStdString(saved.message())), kLogAdminRed);
    co_return;
  }
  // The session knows its sync service by a more general type. The cast gives null both when there
  // is none and when it is of another kind, and both cases are reported as not available.
  auto* sync = dynamic_cast<SettingsSyncService*>(debug->syncService());
  if (!sync) {
    snack(texts().text(QStringLiteral("log_sync_unavailable")), kLogAdminOrange);
    co_return;
  }
  const SyncStatus status = co_await sync->pushOne("debug");
  if (!self) co_return;
  // Any status other than clean is reported as a failure.
  if (status == SyncStatus::clean) {
    snack(texts().text(QStringLiteral("log_synced")), kLogAdminGreen);
  } else {
    snack(texts().text(QStringLiteral("log_sync_failed")), kLogAdminRed);
  }
}

void LogAdminPage::_viewLog(const QString& path) {
  // The text is read once, at the tap. Lines written to the file later show up when it is opened
  // again.
  viewerText_ = deps_.logger->readLogFile(path);
  viewerPath_ = path;
  requestRedraw();
}

void LogAdminPage::closeViewer() {
  // The path decides whether the viewer card is built, and the text belongs to that path, so the
  // two are set and cleared together.
  viewerPath_.reset();
  viewerText_.reset();
  requestRedraw();
}

void LogAdminPage::setSelected(const QString& path, bool selected) {
  // Keeps each path in the list once, so the number on the upload button is right and no file is
  // sent twice.
  if (selected && !selection_.contains(path)) selection_.append(path);
  if (!selected) selection_.removeAll(path);
  requestRedraw();
}

// The path is a copy because the button that holds the original goes away with the next redraw,
// and the modal question lets queued redraws run.
QCoro::Task<> LogAdminPage::_deleteLog(QString path) {
  const l10n::AppLocalizations t = texts();
  const bool yes =
      deps_.ask(this, {t.text(QStringLiteral("log_delete_title")), t.text(QStringLiteral("log_delete_text")),
                       t.text(QStringLiteral("dialog_delete")), kLogAdminRed, t.text(QStringLiteral("dialog_cancel"))});
  if (!yes) co_return;
  deps_.logger->deleteLogFile(path);
  // The selection keeps the path: an upload skips files that are gone.
  if (viewerPath_ == path) closeViewer();
  // The list is read again from the logger instead of taking the path out here, so it shows what
  // is really left after the deletion.
  co_await _loadLogFiles();
}

QCoro::Task<> LogAdminPage::_deleteAllLogs() {
  const l10n::AppLocalizations t = texts();
  const bool yes = deps_.ask(
      this, {t.text(QStringLiteral("log_delete_all_title")), t.text(QStringLiteral("log_delete_all_text")),
             t.text(QStringLiteral("log_delete_all")), kLogAdminRed, t.text(QStringLiteral("dialog_cancel"))});
  if (!yes) co_return;
  deps_.logger->deleteAllLogs();
  // No file is left to select, so the selection is emptied here, whereas deleting a single file
  // leaves its path in.
  selection_.clear();
  // Closed whatever file it shows, since that file was among those deleted.
  closeViewer();
  co_await _loadLogFiles();
}

QCoro::Task<> LogAdminPage::_uploadSelectedLogs() {
  // The button is disabled when nothing is selected, but a direct call can still arrive here, and
  // it gets a hint instead of an empty upload.
  if (selection_.isEmpty()) {
    snack(texts().text(QStringLiteral("log_select_to_upload")));
    co_return;
  }
  QPointer<LogAdminPage> self(this);
  // Set before the redraw is requested, because the new button is built from this flag: it is
  // disabled and carries the ring.
  uploading_ = true;
  ringAngle_ = 0;
  ringTimer_->start();
  requestRedraw();
  const QString station = thisStation();
  // An empty result means success, and a value is the reason for the failure. A station without a
  // name is passed as no station and not as empty text.
  std::optional<QString> failure =
      co_await deps_.logger->uploadLogs(selection_, station.isEmpty() ? std::nullopt : std::optional<QString>(station));
  if (!self) co_return;
  uploading_ = false;
  ringTimer_->stop();
  // Queued, so the selection emptied further down is already part of the rebuild.
  requestRedraw();
  if (!failure) {
    snack(texts().text(QStringLiteral("log_uploaded")), kLogAdminGreen);
    // Cleared on success only. After a failure the files stay ticked, and the user can try again
    // at once.
    selection_.clear();
    // Fetched again so that the files just sent appear in the server card.
    co_await _loadServerLogs();
  } else {
    snack(text(QStringLiteral("log_upload_failed"), *failure), kLogAdminRed);
  }
}

// Takes the entry by value, because a reload of the server list replaces the vector and the rows
// during the wait.
QCoro::Task<> LogAdminPage::_downloadServerLog(ServerLogInfo info) {
  QPointer<LogAdminPage> self(this);
  snack(texts().text(QStringLiteral("log_getting_link")));
  UrlLauncher* launcher = deps_.launcher;
  std::optional<QString> url = co_await deps_.logger->getServerLogDownloadUrl(info.path);
  if (!self) co_return;
  if (!url) {
    snack(texts().text(QStringLiteral("log_no_download_url")), kLogAdminRed);
    co_return;
  }
  const QUrl link(*url);
  // The order matters: launching is tried only if the launcher says that it can handle the link,
  // and either refusal leads to the same message.
  if (!launcher->canLaunchUrl(link) || !launcher->launchUrl(link)) {
    snack(texts().text(QStringLiteral("log_cannot_open_url")), kLogAdminRed);
  }
}

// Asks first, as the local deletions do, but the user is told of archiving while the logger's
// deleteServerLog is called. The guard is needed from the wait onwards.
QCoro::Task<> LogAdminPage::_deleteServerLog(ServerLogInfo info) {
  const l10n::AppLocalizations t = texts();
  const bool yes = deps_.ask(
      this, {t.text(QStringLiteral("log_archive_title")), text(QStringLiteral("log_archive_text"), info.fileName),
             t.text(QStringLiteral("log_archive")), kLogAdminOrange, t.text(QStringLiteral("dialog_cancel"))});
  if (!yes) co_return;
  QPointer<LogAdminPage> self(this);
  std::optional<QString> failure = co_await deps_.logger->deleteServerLog(info.path);
  if (!self) co_return;
  if (!failure) {
    snack(texts().text(QStringLiteral("log_archived")), kLogAdminGreen);
    // The list comes from the server again and is not edited here. After a failure it stays as it
    // is.
    co_await _loadServerLogs();
  } else {
    snack(text(QStringLiteral("log_archive_failed"), *failure), kLogAdminRed);
  }
}

// Shared by the station switches and the two global choices. A successful write stays silent,
// because the redrawn control already shows it.
void LogAdminPage::tellRefusedWrite(const SettingSaveResult& saved) {
  if (!saved.ok())
    snack(text(QStringLiteral("user_save_failed"), QString::fromStdString(saved.message())), kLogAdminRed);
}

void LogAdminPage::snack(const QString& message, std::optional<QColor> colour) {
  // Keeps the text of the latest message in a member, apart from the snack bar that shows it for
  // four seconds.
  lastSnack_ = message;
  showAdminSnack(*frame_.snacks, message, std::move(colour), 4000);
}

void LogAdminPage::requestRedraw() {
  // Several changes in one pass of the event loop share one rebuild. The flag stays up until
  // redraw takes it down.
  if (redrawPending_) return;
  redrawPending_ = true;
  // Queued: a change often comes from a control of the body that is about to be replaced.
  QTimer::singleShot(0, this, [this] {
    // A direct redraw in the meantime has already shown the changes and lowered the flag, so there
    // is nothing left to do.
    if (redrawPending_) redraw();
  });
}

// Rebuilds before it returns, for callers that need the new body at once. It must not be called
// from a handler of a control in the body, which would be deleted under its own call.
void LogAdminPage::redrawNow() { redraw(); }

void LogAdminPage::redraw() {
  // Lowered before building, so that a request made while the cards are being built queues another
  // pass instead of being lost.
  redrawPending_ = false;
  // Deletes all the cards with their connections at once. Pointers to controls of the old body are
  // invalid from here on.
  delete body_;
  body_ = new QWidget;
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  // Index 0 puts the body above the stretch added in the constructor.
  frame_.column->insertWidget(0, body_);
  // The pointer is guarded and turns null when the session is destroyed, so this can happen on a
  // live page too. The cards below use the session without testing it again.
  if (!debug_) {
    column->addStretch(1);
    column->addWidget(logAdminBusy("debugLoading", body_), 0, Qt::AlignCenter);
    column->addStretch(1);
    return;
  }
  buildStationCard(column);
  buildSettingsCard(column);
  buildFilesCard(column);
  if (viewerPath_) buildViewerCard(column);
  buildServerCard(column);
}

void LogAdminPage::buildStationCard(QVBoxLayout* column) {
  const l10n::AppLocalizations t = texts();
  AdminCard card = adminCard(t.text(QStringLiteral("log_station_logging")), body_);
  card.frame->setObjectName(QStringLiteral("stationLoggingCard"));
  QPushButton* sync =
      logAdminButton(QStringLiteral("\u2601 ") + t.text(QStringLiteral("log_sync")), "syncButton", "tonal", card.frame);
  // Goes through the page and not the card, so a sync in progress is not harmed when the card is
  // rebuilt.
  connect(sync, &QPushButton::clicked, this, [this] { runDetached(syncSettings()); });
  card.header->addWidget(sync);

  auto* strip = new QFrame(card.frame);
  ui::setRole(strip, "banner");
  auto* stripLine = new QHBoxLayout(strip);
  stripLine->setContentsMargins(12, 8, 12, 8);
  stripLine->addWidget(adminLabel(t.text(QStringLiteral("log_station_strip")), nullptr, strip), 1);
  card.column->addWidget(strip);

  // The rows follow the stations in the users document and not the logging settings, so a station
  // that has never been configured is listed too.
  const std::vector<std::string> stations =
      context_.context ? context_.context->documents().users().station_ids() : std::vector<std::string>();
  if (stations.empty()) {
    QLabel* none = adminLabel(t.text(QStringLiteral("custom_no_stations")), "caption", card.frame);
    none->setObjectName(QStringLiteral("noStations"));
    card.column->addWidget(none);
    column->addWidget(card.frame);
    return;
  }
  auto* head = new QHBoxLayout;
  // The shares 3, 2 and 2 are repeated in the rows below, which keeps the headings above their
  // columns.
  head->addWidget(adminLabel(t.text(QStringLiteral("user_station")), "fieldlabel", card.frame), 3);
  head->addWidget(adminLabel(t.text(QStringLiteral("log_logging")), "fieldlabel", card.frame), 2);
  head->addWidget(adminLabel(t.text(QStringLiteral("log_auto_upload")), "fieldlabel", card.frame), 2);
  card.column->addLayout(head);

  // One copy for all rows, so the table shows a single state of the document.
  const Json settings = debug_->getAllStationLoggingSettings();
  const QString mine = thisStation();
  const ui::Palette& palette = ui::paletteOf(this);
  for (const std::string& id : stations) {
    const QString station = QString::fromStdString(id);
    // A station without an entry gets an empty object, and both values then default to false. An
    // entry of {"enabled": true} gives logging on and automatic upload off.
    const Json entry = settings.contains(id) ? settings[id] : Json::object();
    const bool enabled = entry.value("enabled", false);
    const bool autoUpload = entry.value("autoUpload", false);
    card.column->addWidget(adminDivider(card.frame));
    auto* row = new QFrame(card.frame);
    // The station's id is part of the row's name, while the switches inside are named alike in
    // each row. A switch is therefore found through its row.
    row->setObjectName(QStringLiteral("stationRow:") + station);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 4, 8, 4);
    auto* name = new QHBoxLayout;
    name->setSpacing(8);
    name->addWidget(adminLabel(station, station == mine ? "strong" : nullptr, row));
    if (station == mine) {
      // The property limits the style to this frame. A label is a QFrame as well, so a bare QFrame
      // rule would paint the background behind the name too.
      row->setProperty("currentStation", true);
      row->setStyleSheet(QStringLiteral("QFrame[currentStation=\"true\"] { background: %1; border-radius: 8px; }")
                             .arg(ui::css(ui::withAlpha(palette.primary, 0.08))));
      QLabel* badge = adminLabel(t.text(QStringLiteral("log_current")), "chip", row);
      badge->setObjectName(QStringLiteral("currentBadge"));
      name->addWidget(badge);
    }
    name->addStretch(1);
    line->addLayout(name, 3);
    auto* logging = new QCheckBox(row);
    logging->setObjectName(QStringLiteral("logging"));
    logging->setChecked(enabled);
    line->addWidget(logging, 2);
    auto* upload = new QCheckBox(row);
    upload->setObjectName(QStringLiteral("autoUpload"));
    upload->setChecked(autoUpload);
    // It keeps showing its stored value while logging is off.
    upload->setEnabled(enabled);
    if (!enabled) {
      // Shown, but plainly not a control while logging is off.
      upload->setStyleSheet(QStringLiteral("QCheckBox::indicator { border-color: %1; } "
                                           "QCheckBox::indicator:checked { background: %1; border-color: %1; }")
                                .arg(ui::css(palette.outlineVariant)));
    }
    line->addWidget(upload, 2);
    // Uses clicked, which setChecked does not emit. Filling in the stored value during a rebuild
    // therefore writes nothing back.
    connect(logging, &QCheckBox::clicked, this,
            [this, station](bool on) { runDetached(setStationLogging(station, on)); });
    connect(upload, &QCheckBox::clicked, this,
            [this, station](bool on) { runDetached(setStationAutoUpload(station, on)); });
    card.column->addWidget(row);
  }
  column->addWidget(card.frame);
}

// Builds the two choices that hold for all stations. A pick is written to the session at once,
// without a save button.
void LogAdminPage::buildSettingsCard(QVBoxLayout* column) {
  const l10n::AppLocalizations t = texts();
  AdminCard card = adminCard(t.text(QStringLiteral("log_global_settings")), body_);
  card.frame->setObjectName(QStringLiteral("globalLogSettingsCard"));
  card.column->addWidget(adminLabel(t.text(QStringLiteral("log_global_hint")), "caption", card.frame));

  // Holds the card by reference, which is fine because the lambda is called only while this method
  // runs.
  auto settingLine = [&card](const QString& title, const QString& hint, QComboBox* box) {
    auto* line = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(adminLabel(title, "strong", card.frame));
    texts->addWidget(adminLabel(hint, "caption", card.frame));
    line->addLayout(texts, 1);
    box->setMinimumWidth(140);
    line->addWidget(box);
    card.column->addLayout(line);
  };

  auto* level = new QComboBox(card.frame);
  level->setObjectName(QStringLiteral("logLevel"));
  // The item carries the level as a number, so reading a choice back does not depend on its
  // caption or its place in the box.
  for (LogLevel choice : kLogLevelChoices) level->addItem(logLevelCaption(choice), static_cast<int>(choice));
  // Done before the signal is connected, and activated reports only picks by the user, so showing
  // the stored level does not write it again.
  level->setCurrentIndex(level->findData(static_cast<int>(debug_->logLevel())));
  settingLine(t.text(QStringLiteral("log_level")), t.text(QStringLiteral("log_level_hint")), level);
  card.column->addWidget(adminDivider(card.frame));

  auto* retention = new QComboBox(card.frame);
  retention->setObjectName(QStringLiteral("logRetention"));
  for (int days : kLogRetentionChoices)
    retention->addItem(text(QStringLiteral("log_days"), QString::number(days)), days);
  // A stored value outside the choices shows none until one is picked.
  retention->setCurrentIndex(retention->findData(debug_->logRetentionDays()));
  settingLine(t.text(QStringLiteral("log_retention")), t.text(QStringLiteral("log_retention_hint")), retention);

  // The write may still be running when the page or the session goes, so both travel as guarded
  // pointers.
  QPointer<DebugSettingsSession> debug = debug_;
  QPointer<LogAdminPage> self(this);
  connect(level, &QComboBox::activated, this, [debug, self, level](int index) {
    if (!debug || index < 0) return;
    // The lambda captures nothing and gets its values as arguments. Arguments are kept in the
    // coroutine's frame, while captures belong to the temporary lambda, which is gone once the
    // statement ends.
    runDetached(
        [](QPointer<DebugSettingsSession> session, QPointer<LogAdminPage> page, LogLevel chosen) -> QCoro::Task<> {
          if (!session) co_return;
          // Saved settings reach the page through the session's change signal; only a refusal has
          // to be told here.
          const SettingSaveResult saved = co_await session->setLogLevel(chosen);
          if (page) page->tellRefusedWrite(saved);
        }(debug, self, static_cast<LogLevel>(level->itemData(index).toInt())));
  });
  connect(retention, &QComboBox::activated, this, [debug, self, retention](int index) {
    if (!debug || index < 0) return;
    // Passed as arguments for the same reason as with the level. The number of days is read from
    // the box before the write starts, because the box may not outlive it.
    runDetached([](QPointer<DebugSettingsSession> session, QPointer<LogAdminPage> page, int days) -> QCoro::Task<> {
      if (!session) co_return;
      const SettingSaveResult saved = co_await session->setLogRetentionDays(days);
      if (page) page->tellRefusedWrite(saved);
    }(debug, self, retention->itemData(index).toInt()));
  });
  column->addWidget(card.frame);
}

void LogAdminPage::buildFilesCard(QVBoxLayout* column) {
  const l10n::AppLocalizations t = texts();
  AdminCard card = adminCard(t.text(QStringLiteral("log_files")), body_);
  card.frame->setObjectName(QStringLiteral("logFilesCard"));
  // With three files ticked the caption carries the number 3; with none it is the plain word for
  // uploading.
  const QString uploadText = selection_.isEmpty()
                                 ? t.text(QStringLiteral("footer_upload"))
                                 : text(QStringLiteral("log_upload_count"), QString::number(selection_.size()));
  QPushButton* upload = logAdminButton(uploading_ ? uploadText : QStringLiteral("\u2601 ") + uploadText, "uploadButton",
                                       "filled", card.frame);
  // Disabled during an upload, so a second one cannot be started from the button while the first
  // is running.
  upload->setEnabled(!uploading_ && !selection_.isEmpty());
  if (uploading_) {
    // Starts from the current angle, so a rebuild in the middle of an upload does not make the
    // ring jump back.
    upload->setIcon(logAdminRing(ui::paletteOf(this).onSurfaceVariant, ringAngle_));
    upload->setIconSize(QSize(16, 16));
  }
  connect(upload, &QPushButton::clicked, this, [this] { runDetached(_uploadSelectedLogs()); });
  card.header->addWidget(upload);
  // Depends on the list and not on the selection: deleting all files does not need any to be
  // ticked.
  if (!localFiles_.isEmpty()) {
    QPushButton* all = logAdminButton(QStringLiteral("\U0001F5D1 ") + t.text(QStringLiteral("log_delete_all")),
                                      "deleteAllButton", "dangertext", card.frame);
    connect(all, &QPushButton::clicked, this, [this] { runDetached(_deleteAllLogs()); });
    card.header->addWidget(all);
  }

  if (loadingLocal_) {
    card.column->addWidget(logAdminBusy("localLoading", card.frame), 0, Qt::AlignCenter);
  } else if (localFiles_.isEmpty()) {
    auto* empty = new QWidget(card.frame);
    empty->setObjectName(QStringLiteral("noLogFiles"));
    auto* lines = new QVBoxLayout(empty);
    lines->addWidget(
        new GlyphIcon(
            iconGlyph(QStringLiteral("article")), 36, [](const ui::Palette& p) { return p.onSurfaceVariant; }, empty),
        0, Qt::AlignHCenter);
    lines->addWidget(adminLabel(t.text(QStringLiteral("log_no_files")), "strong", empty), 0, Qt::AlignHCenter);
    lines->addWidget(adminLabel(t.text(QStringLiteral("log_no_files_hint")), "caption", empty), 0, Qt::AlignHCenter);
    card.column->addWidget(empty);
  } else {
    const ui::Palette& palette = ui::paletteOf(this);
    bool first = true;
    for (const QString& path : localFiles_) {
      if (!first) card.column->addWidget(adminDivider(card.frame));
      first = false;
      // Without an open viewer the optional is empty and equals no path, so no row is marked.
      const bool viewed = viewerPath_ == path;
      // A tap on the row opens the file just as the view button does. The redraw it asks for is
      // queued, so the row is not deleted inside its own mouse handler.
      auto* row = new LogAdminTapRow([this, path] { _viewLog(path); }, card.frame);
      row->setObjectName(QStringLiteral("logFile:") + path);
      if (viewed) {
        row->setProperty("viewedRow", true);
        row->setStyleSheet(QStringLiteral("QFrame[viewedRow=\"true\"] { background: %1; border-radius: 8px; }")
                               .arg(ui::css(ui::withAlpha(palette.primary, 0.10))));
      }
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(4, 4, 4, 4);
      auto* tick = new QCheckBox(row);
      tick->setObjectName(QStringLiteral("select"));
      // The tick is restored from the page's list. The box itself does not survive a redraw and
      // cannot be the place where the choice is kept.
      tick->setChecked(selection_.contains(path));
      connect(tick, &QCheckBox::clicked, this, [this, path](bool on) { setSelected(path, on); });
      line->addWidget(tick);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      QLabel* name = adminLabel(_getFileName(path), viewed ? "strong" : nullptr, row);
      name->setObjectName(QStringLiteral("fileName"));
      if (viewed) name->setStyleSheet(QStringLiteral("font-weight: bold;"));
      texts->addWidget(name);
      const QFileInfo file(path);
      // The file may have gone since the list was read. The row then shows a size of 0 and no time
      // until the list is loaded again.
      const QString when = file.exists() ? _formatDateTime(file.lastModified().toLocalTime()) : QString();
      QLabel* meta =
          adminLabel(_formatFileSize(file.exists() ? file.size() : 0) + QStringLiteral(" - ") + when, "caption", row);
      meta->setObjectName(QStringLiteral("fileMeta"));
      texts->addWidget(meta);
      line->addLayout(texts, 1);
      QPushButton* view = logAdminButton(t.text(QStringLiteral("log_view")), "view", "text", row);
      connect(view, &QPushButton::clicked, this, [this, path] { _viewLog(path); });
      line->addWidget(view);
      QPushButton* remove = logAdminButton(t.text(QStringLiteral("dialog_delete")), "delete", "dangertext", row);
      connect(remove, &QPushButton::clicked, this, [this, path] { runDetached(_deleteLog(path)); });
      line->addWidget(remove);
      card.column->addWidget(row);
    }
  }
  column->addWidget(card.frame);
}

void LogAdminPage::buildViewerCard(QVBoxLayout* column) {
  const l10n::AppLocalizations t = texts();
  // The path is read without a test, so this may be called only while a file is open, as redraw
  // makes sure.
  AdminCard card = adminCard(text(QStringLiteral("log_content"), _getFileName(*viewerPath_)), body_);
  card.frame->setObjectName(QStringLiteral("viewerCard"));
  auto* close = new QToolButton(card.frame);
  close->setObjectName(QStringLiteral("closeViewer"));
  close->setText(QStringLiteral("\u2715"));
  close->setToolTip(t.text(QStringLiteral("close")));
  ui::setRole(close, "icon");
  connect(close, &QToolButton::clicked, this, &LogAdminPage::closeViewer);
  card.header->addWidget(close);
  // This local name hides the page's text method from here on, so the texts below come from t.
  auto* text = new QPlainTextEdit(card.frame);
  text->setObjectName(QStringLiteral("viewerText"));
  text->setReadOnly(true);
  // Long lines scroll sideways, so each line of the log stays one line on screen.
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  const ui::Palette& palette = ui::paletteOf(this);
  text->setStyleSheet(
      QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; "
                     "border-radius: 8px; padding: 4px; }")
          .arg(ui::css(palette.surfaceContainerHighest), ui::css(palette.onSurface), ui::css(palette.outlineVariant)));
  text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QFont mono(QStringLiteral("monospace"));
  // The hint makes Qt choose some fixed-width font where no family of that name is installed.
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(12);
  text->setFont(mono);
  const QString content = viewerText_.value_or(QString());
  // A file that gave no text and one with empty text look the same here: both show the note.
  text->setPlainText(content.isEmpty() ? t.text(QStringLiteral("log_empty_file")) : content);
  text->setMaximumHeight(400);
  // Grows by 16 pixels per line break on top of 40, counting at least one and stopping at 400.
  // Three breaks give 88, none gives 56, and 23 would give 408 and are cut to 400.
  text->setMinimumHeight(std::min(400, 40 + 16 * std::max(1, static_cast<int>(content.count(QLatin1Char('\n'))))));
  card.column->addWidget(text);
  column->addWidget(card.frame);
}

void LogAdminPage::buildServerCard(QVBoxLayout* column) {
  const l10n::AppLocalizations t = texts();
  AdminCard card = adminCard(t.text(QStringLiteral("log_server_logs")), body_);
  card.frame->setObjectName(QStringLiteral("serverLogsCard"));
  auto* refresh = new QToolButton(card.frame);
  refresh->setObjectName(QStringLiteral("refreshServer"));
  refresh->setText(QStringLiteral("\u21BB"));
  refresh->setToolTip(texts().text(QStringLiteral("messaging_refresh")));
  ui::setRole(refresh, "icon");
  connect(refresh, &QToolButton::clicked, this, [this] { runDetached(_loadServerLogs()); });
  card.header->addWidget(refresh);
  card.column->addWidget(adminLabel(t.text(QStringLiteral("log_server_hint")), "caption", card.frame));

  // While a reload runs, the bar takes the place of the old entries, so none of them can be
  // downloaded or archived from here in the meantime.
  if (loadingServer_) {
    card.column->addWidget(logAdminBusy("serverLoading", card.frame), 0, Qt::AlignCenter);
  } else if (serverLogs_.empty()) {
    auto* empty = new QWidget(card.frame);
    empty->setObjectName(QStringLiteral("noServerLogs"));
    auto* lines = new QVBoxLayout(empty);
    lines->addWidget(adminLabel(QStringLiteral("\u2601\u0338"), "heading", empty), 0, Qt::AlignHCenter);
    lines->addWidget(adminLabel(t.text(QStringLiteral("log_no_server_logs")), "caption", empty), 0, Qt::AlignHCenter);
    card.column->addWidget(empty);
  } else {
    bool first = true;
    for (const ServerLogInfo& info : serverLogs_) {
      if (!first) card.column->addWidget(adminDivider(card.frame));
      first = false;
      auto* row = new QFrame(card.frame);
      // Named by the path, which the download and archive calls use as well, and not by the file
      // name shown to the user.
      row->setObjectName(QStringLiteral("serverLog:") + info.path);
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(4, 4, 4, 4);
      QLabel* cloud = adminLabel(QStringLiteral("\u2601"), "accent", row);
      cloud->setStyleSheet(QStringLiteral("font-size: 20px;"));
      line->addWidget(cloud);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      QLabel* name = adminLabel(info.fileName, nullptr, row);
      name->setObjectName(QStringLiteral("serverName"));
      texts->addWidget(name);
      QString device = text(QStringLiteral("log_device"), info.folder);
      // The time is optional; without it the line ends after the device and has no loose dash.
      if (info.createdAt) device += QStringLiteral(" - ") + formatArchiveTime(*info.createdAt);
      QLabel* meta = adminLabel(device, "caption", row);
      meta->setObjectName(QStringLiteral("serverMeta"));
      texts->addWidget(meta);
      line->addLayout(texts, 1);
      QPushButton* download = logAdminButton(t.text(QStringLiteral("log_download")), "download", "text", row);
      // The lambda holds a copy of the entry, because the loop variable refers into a vector that
      // the next load replaces.
      connect(download, &QPushButton::clicked, this, [this, info] { runDetached(_downloadServerLog(info)); });
      line->addWidget(download);
      QPushButton* archive = logAdminButton(t.text(QStringLiteral("log_archive")), "archive", "text", row);
      archive->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(kLogAdminOrange.name()));
      connect(archive, &QPushButton::clicked, this, [this, info] { runDetached(_deleteServerLog(info)); });
      line->addWidget(archive);
      card.column->addWidget(row);
    }
  }
  column->addWidget(card.frame);
}

// Returns null when there is no shell, so the caller has to be ready for that. The empty
// dependencies make the constructor fall back on the running services.
QWidget* buildLogAdminPage(const AdminPageContext& context) {
  if (!context.shell) return nullptr;
  return new LogAdminPage(context, LogAdminDeps{});
}

}  // namespace kestrio
