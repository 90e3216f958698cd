/*
 * Runs the sync of one settings document for an admin page. initSync has to come before
 * buildSyncButton, since without a service only an empty widget is built. A button press goes
 * through pressed, which picks an operation from the page's status, to runSync, which shows
 * syncing, awaits the operation and shows its result. status_ is the page's own copy: it is read
 * from the service in initSync and afterwards changes only in rebuild.
 */
#include "app/mixins/settings_sync_mixin.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "app/mixins/settings_sync_button.h"
#include "app/state/settings_sync_service.h"

namespace kestrio {
namespace {

using SyncOperation = std::function<QCoro::Task<SyncStatus>()>;

// The three ways a press can sync the page's document.
SyncOperation pushOf(SettingsSyncService* sync, std::string key) {
  // The key is captured by value, so the operation does not depend on the mixin's key_ once it is
  // made.
  return [sync, key] { return sync->pushOne(key); };
}
SyncOperation pullOf(SettingsSyncService* sync, std::string key) {
  return [sync, key] { return sync->pullOne(key); };
}
SyncOperation pushOverLatestOf(SettingsSyncService* sync, std::string key) {
  return [sync, key] { return sync->pushOverLatest(key); };
}

}  // namespace

SettingsSyncMixin::SettingsSyncMixin(QWidget* page, std::string key, l10n::AppLocalizations texts, SnackSinkFn snack)
    : QObject(page), page_(page), key_(std::move(key)), texts_(texts), snack_(std::move(snack)) {}

void SettingsSyncMixin::initSync(SettingsSyncService* sync) {
  sync_ = sync;
  // With a null service the status keeps its initial value, clean.
  if (sync_) status_ = sync_->getStatus(key_);
  if (button_) button_->setStatus(status_);
}

// The status is stored before the signal goes out, so a slot that reads pageStatus() already gets
// the new value.
void SettingsSyncMixin::rebuild(SyncStatus status) {
  status_ = status;
  if (button_) button_->setStatus(status);
  emit rebuildRequested();
}

void SettingsSyncMixin::markDirtyAndNotify() {
  if (sync_) sync_->markDirty(key_);
  // The document is marked dirty in the service even when the page is gone; only the redraw and
  // the pane callback are skipped.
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
  co_await runSync(pushOf(sync_, key_), std::move(onFailure), std::move(onSuccess));
}

QCoro::Task<> SettingsSyncMixin::runSync(std::function<QCoro::Task<SyncStatus>()> operation,
                                         std::function<void(const QString&)> onFailure,
                                         std::function<void(SyncStatus)> onSuccess) {
  // The mixin can be destroyed while the operation is awaited. self must be tested first
  // afterwards, because reading page_ already touches the mixin.
  QPointer<SettingsSyncMixin> self(this);
  rebuild(SyncStatus::syncing);
  const SyncStatus result = co_await operation();
  if (!self || !page_) co_return;
  rebuild(result);
  // Only clean counts as success. A push that ends in conflict, for example, goes to onFailure as
  // "Sync failed with status: SyncStatus.conflict".
  if (result == SyncStatus::clean) {
    if (onSuccess) onSuccess(result);
  } else if (onFailure) {
    onFailure("Sync failed with status: " + syncStatusText(result));
  }
}

QCoro::Task<> SettingsSyncMixin::pressed() {
  if (!sync_) co_return;
  // The sink and both messages are copied before the wait, so the callbacks hold nothing of the
  // mixin and keep the language of the moment of the press.
  auto snack = snack_;
  const QString failed = texts_.text("sync_error");
  const QString succeeded = texts_.text("sync_success");
  auto onFailure = [snack, failed](const QString& why) {
    if (snack) snack(failed + ": " + why);
  };
  auto onSuccess = [snack, succeeded](SyncStatus) {
    if (snack) snack(succeeded);
  };
  SyncOperation operation = pushOf(sync_, key_);
  if (status_ == SyncStatus::stale) {
    // Another station saved a newer copy and this one has no unpushed change: take it.
    operation = pullOf(sync_, key_);
  } else if (status_ == SyncStatus::conflict) {
    const ConflictChoice choice = chooser_ ? chooser_(page_) : askConflictChoice();
    // Cancelling returns before runSync, so the status stays conflict and no message is shown.
    if (choice == ConflictChoice::cancel || !page_ || !sync_) co_return;
    operation = choice == ConflictChoice::useCloud ? pullOf(sync_, key_) : pushOverLatestOf(sync_, key_);
  }
  // The task is made in its own statement: g++ 12 destroyed lambda temporaries of a
  // co_await expression twice, which freed the catalogue's strings.
  QCoro::Task<> run = runSync(std::move(operation), onFailure, onSuccess);
  co_await std::move(run);
}

ConflictChoice SettingsSyncMixin::askConflictChoice() {
  QMessageBox box(page_);
  box.setIcon(QMessageBox::Warning);
  box.setWindowTitle(texts_.text("sync_conflict"));
  box.setText(texts_.text("sync_conflict_question"));
  QPushButton* cloud = box.addButton(texts_.text("sync_use_cloud"), QMessageBox::AcceptRole);
  QPushButton* mine = box.addButton(texts_.text("sync_keep_mine"), QMessageBox::DestructiveRole);
  box.addButton(QMessageBox::Cancel);
  box.exec();
  if (box.clickedButton() == cloud) return ConflictChoice::useCloud;
  if (box.clickedButton() == mine) return ConflictChoice::keepMine;
  // Closing the dialog without choosing one of the two copies counts as cancel, so neither copy is
  // overwritten.
  return ConflictChoice::cancel;
}

void SettingsSyncMixin::setTexts(l10n::AppLocalizations texts) {
  texts_ = std::move(texts);
  if (button_) button_->setTexts(texts_);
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
  // Only the button built last is remembered; it alone follows later status and language changes.
  button_ = button;
  return button;
}

}  // namespace kestrio
