#pragma once
// The layout check of the screen tests: every shown widget that its parent cuts off,
// where no scroll bar lets the user reach the rest: a scroll area's content may pass its
// viewport only along a direction whose scroll bar shows, or that the user drags it
// along (a kinetic scroller with room to move, its bar hidden on purpose).
#include <QAbstractScrollArea>
#include <QLabel>
#include <QScrollBar>
#include <QScroller>
#include <QStringList>
#include <QWidget>

namespace kestrio::testing {

// The scroll area whose viewport `parent` is, if any.
inline const QAbstractScrollArea* areaOfViewport(const QWidget* parent) {
  auto* area = parent ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
  return area && area->viewport() == parent ? area : nullptr;
}

// "Class#name (x,y w×h) cut by Class#name (w×h)" for each widget cut off by its parent,
// "Class#name "text" cut at w of W" for each label whose text is cut.
// A widget placed wholly outside its parent on purpose (an off-screen capture field)
// counts as hidden, not cut.
inline QStringList clippedWidgets(const QWidget* root, int tolerance = 1) {
  auto describe = [](const QWidget* w) {
    return QStringLiteral("%1#%2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
  };
  QStringList out;
  for (const QWidget* w : root->findChildren<QWidget*>()) {
    const QWidget* parent = w->parentWidget();
    if (!parent || w->isWindow() || !w->isVisibleTo(root) || w->size().isEmpty()) continue;
    if (auto* label = qobject_cast<const QLabel*>(w);
        label && !label->wordWrap() && !label->text().isEmpty() && label->pixmap().isNull()) {
      const int needs = label->minimumSizeHint().width();
      if (label->width() + tolerance < needs)
        out << QStringLiteral("%1 \"%2\" cut at %3 of %4")
                   .arg(describe(w), label->text())
                   .arg(label->width())
                   .arg(needs);
    }
    const QRect g = w->geometry();
    if (const QAbstractScrollArea* area = areaOfViewport(parent)) {
      // A scroll area's content may be larger than its viewport along a direction
      // whose scroll bar shows or that it is dragged along; along the other it is cut.
      const bool drags = QScroller::hasScroller(const_cast<QWidget*>(parent));
      auto reaches = [drags](const QScrollBar* bar) { return bar->isVisible() || (drags && bar->maximum() > 0); };
      const bool wide = g.width() > parent->width() + tolerance && !reaches(area->horizontalScrollBar());
      const bool tall = g.height() > parent->height() + tolerance && !reaches(area->verticalScrollBar());
      if (!wide && !tall) continue;
    } else {
      const QRect inner = parent->rect().adjusted(-tolerance, -tolerance, tolerance, tolerance);
      if (inner.contains(g) || !inner.intersects(g)) continue;
    }
    out << QStringLiteral("%1 (%2,%3 %4×%5) cut by %6 (%7×%8)")
               .arg(describe(w))
               .arg(g.x())
               .arg(g.y())
               .arg(g.width())
               .arg(g.height())
               .arg(describe(parent))
               .arg(parent->width())
               .arg(parent->height());
  }
  return out;
}

}  // namespace kestrio::testing
