/*
 * Shortens the text afresh at each paint to the width of the contents, so a resize needs no stored
 * short form; the Ignored policy and zero minimum width let the layout squeeze it.
 */
#include "app/widgets/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace kestrio {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setToolTip(text);
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect area = contentsRect();
  style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(),
                        fontMetrics().elidedText(text(), Qt::ElideRight, area.width()), foregroundRole());
}

}  // namespace kestrio
