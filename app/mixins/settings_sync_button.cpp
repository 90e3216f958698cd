#include "app/mixins/settings_sync_button.h"

#include <QIcon>

namespace kestrio {

SyncButtonLook syncButtonLook(SyncStatus status, std::optional<QColor> syncingColor) {
  switch (status) {
    case SyncStatus::syncing:
      return {"syncing", "Syncing...", syncingColor.value_or(QColor(Qt::white)), "view-refresh", false, true};
    case SyncStatus::error:
      return {"sync_failed", "Sync Failed", QColor(0xE5, 0x73, 0x73), "cloud-offline", true, false};
    case SyncStatus::dirty:
      return {"sync_to_cloud", "Sync to Cloud", QColor(0xFF, 0xB7, 0x4D), "cloud-upload", true, false};
    // A newer backend copy and a conflict are not "Synced": the page shows them as
    // they are, so nobody trusts a copy that another station has moved past.
    case SyncStatus::stale:
      return {"sync_stale", "Update Available", QColor(0x64, 0xB5, 0xF6), "cloud-download", true, false};
    case SyncStatus::conflict:
      return {"sync_conflict", "Sync Conflict", QColor(0xE5, 0x73, 0x73), "dialog-warning", true, false};
    case SyncStatus::clean:
      break;
  }
  return {"synced", "Synced", QColor(0x81, 0xC7, 0x84), "cloud-done", true, false};
}

SettingsSyncButton::SettingsSyncButton(l10n::AppLocalizations texts, std::optional<QColor> syncingColor, QWidget* parent)
    : QPushButton(parent), texts_(texts), syncingColor_(syncingColor) {
  setFlat(true);
  setIconSize(QSize(16, 16));
  connect(this, &QPushButton::clicked, this, [this] {
    if (syncButtonLook(status_, syncingColor_).pressable) emit syncRequested();
  });
  setStatus(SyncStatus::clean);
}

void SettingsSyncButton::setStatus(SyncStatus status) {
  status_ = status;
  const SyncButtonLook look = syncButtonLook(status, syncingColor_);
  setText(texts_.contains(look.labelKey) ? texts_.text(look.labelKey) : look.fallbackLabel);
  setIcon(QIcon::fromTheme(look.icon));
  setEnabled(look.pressable);
  setStyleSheet(QString("color: %1;").arg(look.color.name()));
}

}  // namespace kestrio
