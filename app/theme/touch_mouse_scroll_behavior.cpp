/*
 * Watches the whole application for Show events and gives each scroll area under the frame a drag
 * gesture on its viewport. Enabled and excluded areas carry the same property, so neither is
 * handled again.
 */
#include "app/theme/touch_mouse_scroll_behavior.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QScroller>

namespace kestrio {
namespace {
constexpr const char* kEnabledProperty = "kestrioDragScroll";
}

TouchMouseScrollBehavior::TouchMouseScrollBehavior(QWidget* frame) : QObject(frame), frame_(frame) {
  // A filter on the application also sees widgets created later.
  qApp->installEventFilter(this);
}

TouchMouseScrollBehavior* TouchMouseScrollBehavior::install(QWidget* frame) {
  return new TouchMouseScrollBehavior(frame);
}

void TouchMouseScrollBehavior::enable(QWidget* widget) {
  auto* area = qobject_cast<QAbstractScrollArea*>(widget);
  if (!area || area->property(kEnabledProperty).toBool()) return;
  area->setProperty(kEnabledProperty, true);
  // The left-button gesture also covers touch and pen, which reach widgets as
  // synthesised mouse presses.
  QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
  if (auto* view = qobject_cast<QAbstractItemView*>(area)) {
    // Scrolling by item would make a drag jump a row at a time.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  }
}

void TouchMouseScrollBehavior::exclude(QWidget* widget) {
  auto* area = qobject_cast<QAbstractScrollArea*>(widget);
  if (!area) return;
  // enable() returns early on this mark; a gesture already grabbed stays.
  area->setProperty(kEnabledProperty, true);
}

bool TouchMouseScrollBehavior::eventFilter(QObject* watched, QEvent* event) {
  // The guarded pointer is null once the frame is gone. isAncestorOf() also rejects widgets in
  // another window, such as a dialog opened from the frame.
  if (event->type() == QEvent::Show && frame_) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && qobject_cast<QAbstractScrollArea*>(widget) && frame_->isAncestorOf(widget)) enable(widget);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kestrio
