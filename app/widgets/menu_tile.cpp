/*
 * Paints a tile whose icon and label sizes follow its height, and runs the tap callback on a left
 * click, Return or Space. Painting recomputes the whole layout from the current size, while the
 * badges are child widgets that are placed again on each resize.
 */
#include "app/widgets/menu_tile.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include "app/widgets/glyph_icon.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {
constexpr int kBadgeInset = 8;

// Up to two lines of text in width, the second cut with an ellipsis.
QStringList twoLines(const QString& text, const QFont& font, int width) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  QStringList lines;
  for (int i = 0; i < 2; ++i) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
    // Text is left over after the second line, so everything from that line's start goes to
    // elidedText. The line's own part already fits the width and would come back without an
    // ellipsis.
    if (i == 1 && line.textStart() + line.textLength() < text.size())
      lines[1] = QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
  }
  layout.endLayout();
  return lines;
}
}  // namespace

MenuTile::MenuTile(TileSpec spec, QWidget* parent) : QFrame(parent), spec_(std::move(spec)) {
  ui::setRole(this, "tile");
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(spec_.label);
  setAccessibleDescription(QStringLiteral("button"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  for (QWidget* badge : {spec_.topRightBadge, spec_.bottomLeftBadge})
    if (badge) badge->setParent(this);
}

void MenuTile::resizeEvent(QResizeEvent*) {
  if (auto* b = spec_.topRightBadge) {
    // The badge takes its own size first, because its position is worked out from its width.
    b->adjustSize();
    b->move(width() - b->width() - kBadgeInset, kBadgeInset);
  }
  if (auto* b = spec_.bottomLeftBadge) {
    b->adjustSize();
    b->move(kBadgeInset, height() - b->height() - kBadgeInset);
  }
}

void MenuTile::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ui::Palette& pal = ui::paletteOf(this);
  // Badges sit over the corners; the content keeps the whole tile to scale to.
  const int h = height();
  // Sizes come from the height in whole pixels: a tile 140 high gets a 42 px icon, a 15 px label
  // and a gap of 7. The lower bounds keep small tiles readable, and the label stops growing at 20
  // px.
  const int iconPx = std::max(18, h * 30 / 100);
  QFont labelFont = font();
  labelFont.setPixelSize(std::clamp(h * 11 / 100, 12, 20));
  labelFont.setWeight(QFont::DemiBold);
  const int textWidth = width() - 20;
  const QStringList lines = twoLines(spec_.label, labelFont, textWidth);
  const QFontMetrics lfm(labelFont);
  const QPixmap icon = tintedGlyph(spec_.icon, iconPx, spec_.color.value_or(pal.primary), devicePixelRatioF());
  const QSizeF iconSize = icon.deviceIndependentSize();
  const int gap = h / 20;
  const int total = static_cast<int>(iconSize.height()) + gap + lfm.height() * int(lines.size());
  // Icon, gap and the lines actually used are centred as one block, so a one-line label sits lower
  // than the first of two.
  int y = (h - total) / 2;
  p.drawPixmap(QPointF((width() - iconSize.width()) / 2, y), icon);
  y += static_cast<int>(iconSize.height()) + gap;
  p.setFont(labelFont);
  p.setPen(pal.onSurface);
  for (const QString& line : lines) {
    p.drawText(QRect(10, y, textWidth, lfm.height()), Qt::AlignCenter, line);
    y += lfm.height();
  }
}

void MenuTile::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the tile does nothing, so a press can be called off by dragging away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && spec_.onTap) spec_.onTap();
}

void MenuTile::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Space) && spec_.onTap) {
    spec_.onTap();
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace kestrio
