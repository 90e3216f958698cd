/*
 * Shows a sync status as a flat button and asks for a sync when it is pressed. syncButtonLook()
 * turns the status into one look, and the label, icon, colour, spinner and enabled state are all
 * taken from it, so they cannot disagree. A timer redraws the icon while the look is busy. The
 * texts come from the constructor at first, then from the nearest StoreShell above the button once
 * it has been shown.
 */
#include "app/mixins/settings_sync_button.h"

#include "app/shell/store_shell.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/widgets/icon_glyphs.h"

namespace kestrio {
namespace {

constexpr int kIconSize = 16;
constexpr qreal kIconScale = 2.0;  // drawn at twice the size, crisp on dense screens
constexpr int kSpinnerStepMs = 80;
// Twelve steps make a full turn, 12 x 80 ms = 960 ms.
constexpr int kSpinnerStepDegrees = 30;

QPixmap blankIcon() {
  QPixmap pixmap(static_cast<int>(kIconSize * kIconScale), static_cast<int>(kIconSize * kIconScale));
  // The pixmap has 32 x 32 pixels, but with this ratio a painter works in 16 x 16 units, the ones
  // the shapes below are given in.
  pixmap.setDevicePixelRatio(kIconScale);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

QPainterPath cloudShape() {
  QPainterPath cloud;
  // The circles and the box overlap; the default odd-even rule would leave holes where they do.
  cloud.setFillRule(Qt::WindingFill);
  cloud.addEllipse(QRectF(1.0, 6.5, 6.5, 6.5));
  cloud.addEllipse(QRectF(4.0, 2.5, 8.5, 8.5));
  cloud.addEllipse(QRectF(9.0, 5.5, 6.5, 6.5));
  cloud.addRoundedRect(QRectF(3.5, 8.0, 9.5, 5.0), 1.5, 1.5);
  return cloud.simplified();
}

}  // namespace

SyncButtonLook syncButtonLook(SyncStatus status, std::optional<QColor> syncingColor) {
  switch (status) {
    case SyncStatus::syncing:
      // The only look that uses the caller's colour, white if none is given, and the only one that
      // is busy and not pressable.
      return {"syncing", "Syncing...", syncingColor.value_or(QColor(Qt::white)), {}, false, true};
    case SyncStatus::error:
      return {"sync_failed", "Sync Failed", QColor(0xE5, 0x73, 0x73), "block", true, false};
    case SyncStatus::dirty:
      return {"sync_to_cloud", "Sync to Cloud", QColor(0xFF, 0xB7, 0x4D), "upload", true, false};
    // A newer backend copy and a conflict are not "Synced": the page shows them as
    // they are, so nobody trusts a copy that another station has moved past.
    case SyncStatus::stale:
      return {"sync_stale", "Update Available", QColor(0x64, 0xB5, 0xF6), "download", true, false};
    case SyncStatus::conflict:
      return {"sync_conflict", "Sync Conflict", QColor(0xE5, 0x73, 0x73), "priority_high", true, false};
    case SyncStatus::clean:
      break;
  }
  return {"synced", "Synced", QColor(0x81, 0xC7, 0x84), "task_alt", true, false};
}

QIcon syncButtonIcon(const SyncButtonLook& look, int spinnerAngle) {
  QPixmap pixmap = blankIcon();
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // drawArc counts in sixteenths of a degree, counterclockwise. An angle of 30 starts the arc at
  // -480, so a growing angle turns the spinner clockwise.
  if (look.busy) {
    QPen pen(look.color, 2.0);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Three quarters of a circle, inside the 16 x 16 square with the stroke.
    painter.drawArc(QRectF(1.0, 1.0, kIconSize - 2.0, kIconSize - 2.0), -spinnerAngle * 16, 270 * 16);
    painter.end();
    // The syncing button cannot be pressed; its spinner keeps its colour all the same.
    QIcon icon(pixmap);
    // Without a pixmap of its own for the disabled state, QIcon would derive a greyed one.
    icon.addPixmap(pixmap, QIcon::Disabled);
    return icon;
  }
  painter.fillPath(cloudShape(), look.color);
  // The glyph is cut out of the cloud, so it shows on any background.
  painter.setCompositionMode(QPainter::CompositionMode_Clear);
  QFont font = painter.font();
  font.setPixelSize(8);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRectF(3.5, 5.0, 10.0, 8.0), Qt::AlignCenter, iconGlyph(look.badge));
  return QIcon(pixmap);
}

SettingsSyncButton::SettingsSyncButton(l10n::AppLocalizations texts, std::optional<QColor> syncingColor,
                                       QWidget* parent)
    : QPushButton(parent), texts_(texts), syncingColor_(syncingColor) {
  setFlat(true);
  setIconSize(QSize(kIconSize, kIconSize));
  spinner_.setInterval(kSpinnerStepMs);
  connect(&spinner_, &QTimer::timeout, this, &SettingsSyncButton::turnSpinner);
  connect(this, &QPushButton::clicked, this, [this] {
    if (syncButtonLook(status_, syncingColor_).pressable) emit syncRequested();
  });
  setStatus(SyncStatus::clean);
}

void SettingsSyncButton::setStatus(SyncStatus status) {
  status_ = status;
  const SyncButtonLook look = syncButtonLook(status, syncingColor_);
  // contains() is asked first because text() returns the entry's name when there is no such entry,
  // and that name would end up on the button.
  setText(texts_.contains(look.labelKey) ? texts_.text(look.labelKey) : look.fallbackLabel);
  spinnerAngle_ = 0;
  setIcon(syncButtonIcon(look));
  if (look.busy) {
    // Starting a running timer restarts it, so a repeated syncing status begins again at angle 0
    // with a full interval.
    spinner_.start();
  } else {
    spinner_.stop();
  }
  setEnabled(look.pressable);
  setStyleSheet(QString("color: %1;").arg(look.color.name()));
}

// Changes the label only; a spinner that is turning keeps its angle.
void SettingsSyncButton::setTexts(l10n::AppLocalizations texts) {
  texts_ = std::move(texts);
  const SyncButtonLook look = syncButtonLook(status_, syncingColor_);
  setText(texts_.contains(look.labelKey) ? texts_.text(look.labelKey) : look.fallbackLabel);
}

void SettingsSyncButton::showEvent(QShowEvent* event) {
  QPushButton::showEvent(event);
  // Set only once a shell is found, so a button shown outside any shell searches again at its next
  // show, and one that has found its shell does not connect twice.
  if (followed_) return;
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    auto* shell = qobject_cast<StoreShell*>(w);
    if (!shell) continue;
    followed_ = true;
    setTexts(shell->localizations());
    // With the button as context, the connection ends when either the button or the shell is
    // destroyed, so the captured shell is still there when this runs.
    connect(shell, &StoreShell::localizationsChanged, this, [this, shell] { setTexts(shell->localizations()); });
    break;
  }
}

void SettingsSyncButton::turnSpinner() {
  // Wraps at a full turn: 330 + 30 gives 0.
  spinnerAngle_ = (spinnerAngle_ + kSpinnerStepDegrees) % 360;
  setIcon(syncButtonIcon(syncButtonLook(status_, syncingColor_), spinnerAngle_));
}

}  // namespace kestrio
