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

// The way out of a conflict the user picks.
enum class ConflictChoice { useCloud, keepMine, cancel };

class SettingsSyncMixin : public QObject {
  Q_OBJECT
 public:
  using SnackSinkFn = std::function<void(const QString& message)>;
  // Asks the user what to do with a document in conflict; the default asks in a dialog
  // over the page.
  using ConflictChooserFn = std::function<ConflictChoice(QWidget* page)>;

  // `page` is the page the mixin serves; once it is gone no rebuild or callback runs.
  SettingsSyncMixin(QWidget* page, std::string key, l10n::AppLocalizations texts, SnackSinkFn snack);

  void initSync(SettingsSyncService* sync);
  void markDirtyAndNotify();
  QCoro::Task<> syncToCloud(std::function<void(const QString&)> onFailure, std::function<void(SyncStatus)> onSuccess);
  // What a press of the button does: push; on `stale` pull the newer copy; on
  // `conflict` ask, then pull the cloud copy or push this one over the latest revision.
  QCoro::Task<> pressed();
  void setConflictChooser(ConflictChooserFn chooser) { chooser_ = std::move(chooser); }
  // The header button, or an empty zero-size widget without a sync service.
  QWidget* buildSyncButton(QWidget* parent, std::optional<QColor> syncingColor = std::nullopt);
  // The page's language changed: the button's label and the mixin's messages follow.
  void setTexts(l10n::AppLocalizations texts);

  SyncStatus pageStatus() const { return status_; }
  SettingsSyncService* syncService() const { return sync_; }
  void setPaneCallback(std::function<void()> callback) { paneCallback_ = std::move(callback); }

 signals:
  // The page should draw itself again with pageStatus().
  void rebuildRequested();

 private:
  void rebuild(SyncStatus status);
  QCoro::Task<> runSync(std::function<QCoro::Task<SyncStatus>()> operation,
                        std::function<void(const QString&)> onFailure, std::function<void(SyncStatus)> onSuccess);
  ConflictChoice askConflictChoice();

  QPointer<QWidget> page_;
  std::string key_;
  l10n::AppLocalizations texts_;
  SnackSinkFn snack_;
  SettingsSyncService* sync_ = nullptr;
  SyncStatus status_ = SyncStatus::clean;
  std::function<void()> paneCallback_;
  ConflictChooserFn chooser_;
  QPointer<SettingsSyncButton> button_;
};

}  // namespace kestrio
