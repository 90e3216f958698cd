#include "app/mixins/settings_sync_mixin.h"

#include <QWidget>

#include "app/mixins/settings_sync_button.h"
#include "app/state/settings_sync_service.h"

namespace kestrio {

SettingsSyncMixin::SettingsSyncMixin(QWidget* page, std::string key, l10n::AppLocalizations texts, SnackSinkFn snack)
    : QObject(page), page_(page), key_(std::move(key)), texts_(texts), snack_(std::move(snack)) {}

void SettingsSyncMixin::initSync(SettingsSyncService* sync) {
  sync_ = sync;
  if (sync_) status_ = sync_->getStatus(key_);
  if (button_) button_->setStatus(status_);
}

void SettingsSyncMixin::rebuild(SyncStatus status) {
  status_ = status;
  if (button_) button_->setStatus(status);
  emit rebuildRequested();
}

void SettingsSyncMixin::markDirtyAndNotify() {
  if (sync_) sync_->markDirty(key_);
  if (!page_) return;
  if (sync_) {
    rebuild(SyncStatus::dirty);
  } else {
    emit rebuildRequested();
  }
  if (paneCallback_) paneCallback_();
}

QCoro::Task<> SettingsSyncMixin::syncToCloud(std::function<void(const QString&)> onFailure,
                                             std::function<void(SyncStatus)> onSuccess) {
  if (!sync_) co_return;
  QPointer<SettingsSyncMixin> self(this);
  rebuild(SyncStatus::syncing);
  const SyncStatus result = co_await sync_->pushOne(key_);
  if (!self || !page_) co_return;
  rebuild(result);
  if (result == SyncStatus::clean) {
    if (onSuccess) onSuccess(result);
  } else if (onFailure) {
    onFailure("Sync failed with status: " + syncStatusText(result));
  }
}

QCoro::Task<> SettingsSyncMixin::pressed() {
  auto snack = snack_;
  const QString failed = texts_.text("sync_error");
  const QString succeeded = texts_.text("sync_success");
  // The task is made in its own statement: g++ 12 destroyed lambda temporaries of a
  // co_await expression twice, which freed the catalogue's strings.
  QCoro::Task<> push = syncToCloud([snack, failed](const QString& why) { if (snack) snack(failed + ": " + why); },
                                   [snack, succeeded](SyncStatus) { if (snack) snack(succeeded); });
  co_await std::move(push);
}

QWidget* SettingsSyncMixin::buildSyncButton(QWidget* parent, std::optional<QColor> syncingColor) {
  if (!sync_) {
    auto* empty = new QWidget(parent);
    empty->setFixedSize(0, 0);
    return empty;
  }
  auto* button = new SettingsSyncButton(texts_, syncingColor, parent);
  button->setStatus(status_);
  connect(button, &SettingsSyncButton::syncRequested, this, [this] { pressed(); });
  button_ = button;
  return button;
}

}  // namespace kestrio
