/*
 * Draws the cash drawer button in a narrow and a wide size. The constructor sets up what both
 * share and then calls setNarrow, which applies text, icon, padding and shadow together. A later
 * label change replaces just the text and resizes the button.
 */
#include "app/pages/store/cash_drawer_button.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {
// Painted at twice the size for sharp edges: size 28 gives a 56 px pixmap with a 52 px font, shown
// as 28 px.
QIcon glyphIcon(const QString& glyph, int size, const QColor& color) {
  QPixmap pixmap(size * 2, size * 2);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  QFont f;
  f.setPixelSize(size * 2 - 4);
  p.setFont(f);
  p.setPen(color);
  p.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
  p.end();
  // Set after painting, so that the drawing above works in plain pixels.
  pixmap.setDevicePixelRatio(2);
  return QIcon(pixmap);
}
}  // namespace

CashDrawerButton::CashDrawerButton(const QString& label, bool narrow, QWidget* parent)
    : QPushButton(parent), label_(label) {
  ui::setRole(this, "filled");
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(label);
  setGraphicsEffect(new QGraphicsDropShadowEffect(this));
  setNarrow(narrow);
}

void CashDrawerButton::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  setAccessibleName(label);
  setText(label);
  adjustSize();
}

void CashDrawerButton::setNarrow(bool narrow) {
  const int icon = narrow ? 20 : 28;
  const int text = narrow ? 14 : 18;
  const int elevation = narrow ? 4 : 6;
  setText(label_);
  setIcon(glyphIcon(QStringLiteral("🖩"), icon, ui::paletteOf(this).onPrimary));
  setIconSize(QSize(icon, icon));
  setStyleSheet(QStringLiteral("QPushButton { font-size: %1px; font-weight: 600; padding: %2px %3px;"
                               " border-radius: 14px; }")
                    .arg(text)
                    .arg(narrow ? 8 : 12)
                    .arg(narrow ? 16 : 24));
  // The effect was installed in the constructor and is adjusted in place; narrow gives blur 12 and
  // offset 2.
  if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect())) {
    shadow->setBlurRadius(elevation * 3);
    shadow->setOffset(0, elevation / 2.0);
    shadow->setColor(QColor(0, 0, 0, 90));
  }
  adjustSize();
}

}  // namespace kestrio
