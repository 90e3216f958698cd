#include "app/widgets/menu_tile.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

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
  // Badges keep their corners: the content sits between them.
  const int top = spec_.topRightBadge ? spec_.topRightBadge->height() + kBadgeInset : 0;
  const int bottom = spec_.bottomLeftBadge ? spec_.bottomLeftBadge->height() + kBadgeInset : 0;
  const int inset = std::max(top, bottom);
  const int h = height() - 2 * inset;
  QFont iconFont = font();
  iconFont.setPixelSize(std::max(18, h * 30 / 100));
  QFont labelFont = font();
  labelFont.setPixelSize(std::clamp(h * 11 / 100, 12, 20));
  labelFont.setWeight(QFont::DemiBold);
  const int textWidth = width() - 20;
  const QStringList lines = twoLines(spec_.label, labelFont, textWidth);
  const QFontMetrics ifm(iconFont), lfm(labelFont);
  const int gap = h / 16;
  const int total = ifm.height() + gap + lfm.height() * int(lines.size());
  int y = inset + (h - total) / 2;
  p.setFont(iconFont);
  p.setPen(spec_.color.value_or(pal.primary));
  p.drawText(QRect(0, y, width(), ifm.height()), Qt::AlignCenter, spec_.icon);
  y += ifm.height() + gap;
  p.setFont(labelFont);
  p.setPen(pal.onSurface);
  for (const QString& line : lines) {
    p.drawText(QRect(10, y, textWidth, lfm.height()), Qt::AlignCenter, line);
    y += lfm.height();
  }
}

void MenuTile::mouseReleaseEvent(QMouseEvent* event) {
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
