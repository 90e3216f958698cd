/*
 * Filters two kinds of event for value controls across the application. On Polish it removes wheel
 * focus from the control's policy. On Wheel it lets a focused control, or one outside a scroll
 * area, work as usual, and otherwise sends a copy of the event to the page's viewport.
 */
#include "app/theme/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace kestrio {
namespace {

constexpr const char* kInstalledProperty = "kestrioWheelGuard";

// The nearest scrolling page around the control; none outside one.
QAbstractScrollArea* scrollingPageOf(const QWidget* widget) {
  for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
    // Tested before the window check, since a scroll area can itself be the window.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) return area;
    if (up->isWindow()) return nullptr;
  }
  return nullptr;
}

bool isValueControl(const QWidget* widget) {
  // A scroll bar is also a QAbstractSlider, so it must be ruled out first. Null arrives here when
  // the watched object is no widget.
  if (!widget || qobject_cast<const QScrollBar*>(widget)) return false;
  return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
         qobject_cast<const QAbstractSlider*>(widget);
}

}  // namespace

void WheelGuard::install() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || app->property(kInstalledProperty).toBool()) return;
  app->setProperty(kInstalledProperty, true);
  app->installEventFilter(new WheelGuard(app));
}

bool WheelGuard::guards(const QWidget* widget) {
  return isValueControl(widget) && scrollingPageOf(widget);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Polish && event->type() != QEvent::Wheel) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!isValueControl(widget)) return false;
  if (event->type() == QEvent::Polish) {
    // The wheel would focus the control before any filter sees it.
    if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
    return false;
  }
  if (widget->hasFocus()) return false;
  QAbstractScrollArea* page = scrollingPageOf(widget);
  if (!page) return false;
  // The page scrolls as if the wheel had been over its empty part.
  auto* wheel = static_cast<QWheelEvent*>(event);
  QWidget* viewport = page->viewport();
  // The copy needs viewport coordinates: point (5,5) in a control at (10,40) becomes (15,45).
  const QPointF at = widget->mapTo(viewport, wheel->position().toPoint());
  QWheelEvent forwarded(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                        wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source(), wheel->pointingDevice());
  // This enters the filter again, but a viewport is no value control and passes through.
  QCoreApplication::sendEvent(viewport, &forwarded);
  // Left unaccepted, the event would go on to the parents and could scroll the page twice.
  wheel->accept();
  return true;
}

}  // namespace kestrio
