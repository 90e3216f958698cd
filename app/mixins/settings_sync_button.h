#pragma once
// The admin pages' sync control: shows a settings document's sync status and asks
// for a push when pressed.
#include <QColor>
#include <QPushButton>
#include <optional>

#include "app/l10n/app_localizations.h"
#include "app/state/sync_status.h"

namespace kestrio {

// How the button looks for a status: the catalogue entry of its label, its colour,
// its icon's theme name and whether it can be pressed.
struct SyncButtonLook {
  QString labelKey;
  QString fallbackLabel;  // English, for entries the catalogue does not carry yet
  QColor color;
  QString icon;
  bool pressable = true;
  bool busy = false;
};

// `syncingColor` is the page's colour for the syncing look (white when none).
SyncButtonLook syncButtonLook(SyncStatus status, std::optional<QColor> syncingColor);

class SettingsSyncButton : public QPushButton {
  Q_OBJECT
 public:
  SettingsSyncButton(l10n::AppLocalizations texts, std::optional<QColor> syncingColor, QWidget* parent = nullptr);
  void setStatus(SyncStatus status);
  SyncStatus status() const { return status_; }

 signals:
  void syncRequested();

 private:
  l10n::AppLocalizations texts_;
  std::optional<QColor> syncingColor_;
  SyncStatus status_ = SyncStatus::clean;
};

}  // namespace kestrio
