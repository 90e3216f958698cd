/*
 * Draws the small shapes and texts of a ticket on a painter the caller owns. Pen, brush and font
 * changes are wrapped in save and restore, so the caller's painter state survives each call. Text
 * is measured with the font that will draw it, which means the caller sets the font before asking
 * for a chip or a two-line split.
 */
#include "app/apps/orders/ticket/ticket_painters.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace kestrio {

void _StrikePainter::paint(QPainter& p, const QRectF& area) const {
  p.save();
  p.setPen(QPen(color, 1.4));
  const qreal y = area.center().y();
  p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
  p.restore();
}

void _TrianglePainter::paint(QPainter& p, const QRectF& a) const {
  QPainterPath path;
  if (pointUp) {
    path.moveTo(a.center().x(), a.top());
    path.lineTo(a.right(), a.bottom());
    path.lineTo(a.left(), a.bottom());
  } else {
    path.moveTo(a.left(), a.top());
    path.lineTo(a.right(), a.top());
    path.lineTo(a.center().x(), a.bottom());
  }
  path.closeSubpath();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(path, color);
  p.restore();
}

QStringList twoLineText(const QFontMetrics& fm, const QString& text, int width) {
  if (width <= 0) return {};
  if (fm.horizontalAdvance(text) <= width) return {text};
  // The longest prefix that fits, found by halving; then back to a word boundary.
  int lo = 1, hi = static_cast<int>(text.size());
  while (lo < hi) {
    // Rounds up so that lo moves forward when hi is lo + 1; rounding down would loop forever.
    // Starting lo at 1 keeps one character even in a width too narrow for it.
    const int mid = (lo + hi + 1) / 2;
    if (fm.horizontalAdvance(text.left(mid)) <= width) lo = mid;
    else hi = mid - 1;
  }
  int breakAt = lo;
  // The search includes the character just after the prefix, so a word that ends exactly at the
  // width stays whole: "Large Coffee Black" with 12 fitting characters breaks at the space at
  // index 12. Without a space, the word itself is cut.
  const int space = static_cast<int>(text.lastIndexOf(QLatin1Char(' '), breakAt));
  if (space > 0) breakAt = space;
  return {text.left(breakAt).trimmed(), fm.elidedText(text.mid(breakAt).trimmed(), Qt::ElideRight, width)};
}

void paintChip(QPainter& p, const QRectF& rect, const QString& text, const QColor& fill, const QColor& textColor,
               const QColor& border, qreal borderWidth, qreal radius) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(border.isValid() && borderWidth > 0 ? QPen(border, borderWidth) : Qt::NoPen);
  p.setBrush(fill);
  // The pen is centred on the outline, so insetting by half its width keeps the border inside the
  // rect.
  p.drawRoundedRect(rect.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2), radius,
                    radius);
  p.setPen(textColor);
  const QFontMetrics fm(p.font());
  // Small chips keep their text: the padding gives way before the text is cut.
  const qreal pad = std::clamp((rect.width() - fm.horizontalAdvance(text)) / 2.0, 2.0, 6.0);
  const QRectF inner = rect.adjusted(pad, 0, -pad, 0);
  p.drawText(inner, Qt::AlignCenter, fm.elidedText(text, Qt::ElideRight, static_cast<int>(inner.width()) + 1));
  p.restore();
}

void drawText(QPainter& p, const QRectF& rect, int flags, const QString& text, bool struck) {
  if (!struck) {
    p.drawText(rect, flags, text);
    return;
  }
  QFont f = p.font();
  f.setStrikeOut(true);
  p.save();
  p.setFont(f);
  p.drawText(rect, flags, text);
  p.restore();
}

QFont withPointSize(QFont font, qreal points, int weight) {
  font.setPointSizeF(points);
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

}  // namespace kestrio
