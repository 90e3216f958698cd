#pragma once
// What an admin page that edits one settings document needs for sync: the store's
// sync service (given when the page is built; none outside a store), the page's own
// copy of its document's status, the mark after a save, the push and the button.
#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "app/l10n/app_localizations.h"
#include "app/state/sync_status.h"

class QWidget;


namespace kestrio {

class SettingsSyncService;
class SettingsSyncButton;

class SettingsSyncMixin : public QObject {
  Q_OBJECT
 public:
  using SnackSinkFn = std::function<void(const QString& message)>;

  // `page` is the page the mixin serves; once it is gone no rebuild or callback runs.
  SettingsSyncMixin(QWidget* page, std::string key, l10n::AppLocalizations texts, SnackSinkFn snack);

  void initSync(SettingsSyncService* sync);
  void markDirtyAndNotify();
  QCoro::Task<> syncToCloud(std::function<void(const QString&)> onFailure, std::function<void(SyncStatus)> onSuccess);
  // The header button, or an empty zero-size widget without a sync service.
  QWidget* buildSyncButton(QWidget* parent, std::optional<QColor> syncingColor = std::nullopt);

  SyncStatus pageStatus() const { return status_; }
  SettingsSyncService* syncService() const { return sync_; }
  void setPaneCallback(std::function<void()> callback) { paneCallback_ = std::move(callback); }

 signals:
  // The page should draw itself again with pageStatus().
  void rebuildRequested();

 private:
  void rebuild(SyncStatus status);
  QCoro::Task<> pressed();

  QPointer<QWidget> page_;
  std::string key_;
  l10n::AppLocalizations texts_;
  SnackSinkFn snack_;
  SettingsSyncService* sync_ = nullptr;
  SyncStatus status_ = SyncStatus::clean;
  std::function<void()> paneCallback_;
  QPointer<SettingsSyncButton> button_;
};

}  // namespace kestrio
