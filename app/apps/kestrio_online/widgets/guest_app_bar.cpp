/*
 * Builds the small widgets of the guest app bars; the parent passed in owns them.
 */
#include "app/apps/kestrio_online/widgets/guest_app_bar.h"

#include "app/widgets/ui_style.h"

namespace kestrio {

QToolButton* guestBarButton(const QString& glyph, const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(glyph);
  b->setToolTip(tip);
  // The text is only a glyph, so a screen reader needs the tip as the name.
  b->setAccessibleName(tip);
  b->setAutoRaise(true);
  b->setMinimumSize(40, 40);
  ui::setRole(b, "icon");
  return b;
}

QLabel* guestCountBadge(QWidget* parent) {
  auto* badge = new QLabel(parent);
  badge->setAlignment(Qt::AlignCenter);
  badge->setMinimumSize(18, 18);
  badge->setContentsMargins(4, 0, 4, 0);
  // A 9 px radius is half the 18 px minimum: one digit sits in a circle, longer counts in a pill.
  badge->setStyleSheet(
      QStringLiteral("background:#d32f2f;color:white;border-radius:9px;font-size:11px;font-weight:bold;"));
  badge->hide();
  return badge;
}

}  // namespace kestrio
