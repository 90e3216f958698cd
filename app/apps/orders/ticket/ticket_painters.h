#pragma once
// Small drawing pieces the ticket views share: the strike line over voided entries,
// the filled triangles of the move buttons, chips and two-line labels.
#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;
class QFont;
class QFontMetrics;

namespace kestrio {

// One line across the middle of its area, 1.4 wide.
struct _StrikePainter {
  QColor color;
  void paint(QPainter& p, const QRectF& area) const;
  bool shouldRepaint(const _StrikePainter& old) const { return old.color != color; }
};

// A filled triangle filling its area, apex up or down.
struct _TrianglePainter {
  QColor color;
  bool pointUp = true;
  void paint(QPainter& p, const QRectF& area) const;
  bool shouldRepaint(const _TrianglePainter& old) const { return old.color != color || old.pointUp != pointUp; }
};

// The text in at most two lines of `width`, the second cut with an ellipsis.
QStringList twoLineText(const QFontMetrics& fm, const QString& text, int width);

// A rounded chip with a fill, an optional border and centred text.
void paintChip(QPainter& p, const QRectF& rect, const QString& text, const QColor& fill, const QColor& textColor,
               const QColor& border = QColor(), qreal borderWidth = 0, qreal radius = 6);

// Text drawn with a line through it when `struck`.
void drawText(QPainter& p, const QRectF& rect, int flags, const QString& text, bool struck);

QFont withPointSize(QFont font, qreal points, int weight);

}  // namespace kestrio
