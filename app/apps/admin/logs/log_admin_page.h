#pragma once
// The stations' file logging: which stations write and upload log files, the store-wide
// level and retention (the "debug" document), this station's log files (view, delete,
// upload) and the archives every station of the store has uploaded (download, archive).
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/apps/admin/card_frame/admin_card_frame.h"
#include "app/apps/admin/common/admin_page_context.h"
#include "app/l10n/app_localizations.h"
#include "app/services/logging/file_logger_service.h"
#include "app/state/debug_settings_session.h"
#include "app/state/setting_session.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace kestrio {

class UrlLauncher;

// A yes-or-no question of the page: title, text and the label of the yes button.
struct LogAdminQuestion {
  QString title;
  QString text;
  QString yes;
  QColor yesColour;
  QString no;  // the button that answers no
};

struct LogAdminDeps {
  FileLoggerService* logger = nullptr;  // the process-wide logger
  UrlLauncher* launcher = nullptr;      // opens download links
  // Asks the question over the page; the default is a dialog (dismissing it is no).
  std::function<bool(QWidget* page, const LogAdminQuestion& question)> ask;
};

class LogAdminPage : public QWidget {
  Q_OBJECT
 public:
  LogAdminPage(AdminPageContext context, LogAdminDeps deps, QWidget* parent = nullptr);
  ~LogAdminPage() override;

  QCoro::Task<> _loadLogFiles();
  QCoro::Task<> _loadServerLogs();
  void _onDebugSettingsChanged();

  QCoro::Task<> setStationLogging(QString station, bool on);
  QCoro::Task<> setStationAutoUpload(QString station, bool on);
  QCoro::Task<> syncSettings();
  void _viewLog(const QString& path);
  void closeViewer();
  void setSelected(const QString& path, bool selected);
  QCoro::Task<> _deleteLog(QString path);
  QCoro::Task<> _deleteAllLogs();
  QCoro::Task<> _uploadSelectedLogs();
  QCoro::Task<> _downloadServerLog(ServerLogInfo info);
  QCoro::Task<> _deleteServerLog(ServerLogInfo info);

  DebugSettingsSession* debugSession() const { return debug_; }
  const QStringList& localFiles() const { return localFiles_; }
  const std::vector<ServerLogInfo>& serverLogs() const { return serverLogs_; }
  bool loadingLocal() const { return loadingLocal_; }
  bool loadingServer() const { return loadingServer_; }
  bool uploading() const { return uploading_; }
  const QStringList& selection() const { return selection_; }
  const std::optional<QString>& viewerPath() const { return viewerPath_; }
  const std::optional<QString>& viewerText() const { return viewerText_; }
  QString lastSnack() const { return lastSnack_; }
  // Draws the page now instead of at the next turn of the event loop.
  void redrawNow();

 private:
  l10n::AppLocalizations texts() const;
  // A catalogue text with its "{}" filled.
  QString text(const QString& name, const QString& argument) const;
  void attachDebugSession();
  void requestRedraw();
  void redraw();
  void snack(const QString& message, std::optional<QColor> colour = std::nullopt);
  // A setting the local box refused to keep is said, in red.
  void tellRefusedWrite(const SettingSaveResult& saved);
  QString thisStation() const;
  void buildStationCard(QVBoxLayout* column);
  void buildSettingsCard(QVBoxLayout* column);
  void buildFilesCard(QVBoxLayout* column);
  void buildViewerCard(QVBoxLayout* column);
  void buildServerCard(QVBoxLayout* column);

  AdminPageContext context_;
  LogAdminDeps deps_;
  AdminCardFrame frame_;
  QWidget* body_ = nullptr;
  bool redrawPending_ = false;
  QPointer<DebugSettingsSession> debug_;
  QMetaObject::Connection debugListener_;
  QStringList localFiles_;
  bool loadingLocal_ = true;
  std::vector<ServerLogInfo> serverLogs_;
  bool loadingServer_ = false;
  std::optional<QString> viewerPath_;
  std::optional<QString> viewerText_;
  bool uploading_ = false;
  QTimer* ringTimer_ = nullptr;  // turns the upload button's ring
  int ringAngle_ = 0;
  QStringList selection_;  // in ticking order
  QString lastSnack_;
};

// The page over the open store with the process-wide logger and the system's browser.
QWidget* buildLogAdminPage(const AdminPageContext& context);

}  // namespace kestrio
