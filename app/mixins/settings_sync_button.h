#pragma once
// The admin pages' sync control: shows a settings document's sync status and asks
// for a push when pressed.
#include <QColor>
#include <QIcon>
#include <QPushButton>
#include <QTimer>
#include <optional>

#include "app/l10n/app_localizations.h"
#include "app/state/sync_status.h"

namespace kestrio {

// How the button looks for a status: the catalogue entry of its label, its colour,
// the glyph marked on its cloud icon and whether it can be pressed. A busy look shows
// a spinner instead of the cloud.
struct SyncButtonLook {
  QString labelKey;
  QString fallbackLabel;  // English, for entries the catalogue does not carry yet
  QColor color;
  QString badge;  // icon name of the glyph on the cloud (app/widgets/icon_glyphs)
  bool pressable = true;
  bool busy = false;
};

// `syncingColor` is the page's colour for the syncing look (white when none).
SyncButtonLook syncButtonLook(SyncStatus status, std::optional<QColor> syncingColor);

// The 16 x 16 icon of a look, drawn here so it shows on stations without an icon
// theme: a cloud carrying the look's glyph, or for a busy look a spinner arc (stroke
// 2) turned by `spinnerAngle` degrees.
QIcon syncButtonIcon(const SyncButtonLook& look, int spinnerAngle = 0);

class SettingsSyncButton : public QPushButton {
  Q_OBJECT
 public:
  SettingsSyncButton(l10n::AppLocalizations texts, std::optional<QColor> syncingColor, QWidget* parent = nullptr);
  void setStatus(SyncStatus status);
  SyncStatus status() const { return status_; }
  // The catalogue of the page's language; the label follows at once.
  void setTexts(l10n::AppLocalizations texts);
  bool spinning() const { return spinner_.isActive(); }

 signals:
  void syncRequested();

 protected:
  // Once shown under a store's frame, the label follows the store's language.
  void showEvent(QShowEvent* event) override;

 private:
  void turnSpinner();

  l10n::AppLocalizations texts_;
  std::optional<QColor> syncingColor_;
  SyncStatus status_ = SyncStatus::clean;
  QTimer spinner_;
  int spinnerAngle_ = 0;
  bool followed_ = false;  // connected to the store frame's language
};

}  // namespace kestrio
