#include "app/apps/orders/page/app_bar_drag_behavior.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChildEvent>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <cstdlib>

#include "app/theme/touch_mouse_scroll_behavior.h"

namespace kestrio {

_AppBarDragBehavior* _AppBarDragBehavior::install(QScrollArea* area, bool bounce) {
  return new _AppBarDragBehavior(area, bounce);
}

int _AppBarDragBehavior::threshold() { return std::max(4, QApplication::startDragDistance()); }

_AppBarDragBehavior::_AppBarDragBehavior(QScrollArea* area, bool bounce)
    : QObject(area), area_(area), bounce_(bounce) {
  // The frame's kinetic scrolling holds presses back and would fight this one.
  TouchMouseScrollBehavior::exclude(area);
  watch(area->viewport());
  spring_ = new QVariantAnimation(this);
  spring_->setDuration(250);
  spring_->setEasingCurve(QEasingCurve::OutCubic);
  connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { place(v.toInt()); });
}

void _AppBarDragBehavior::watch(QObject* object) {
  object->installEventFilter(this);
  for (QObject* child : object->children())
    if (child->isWidgetType()) watch(child);
}

bool _AppBarDragBehavior::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded: {
      QObject* child = static_cast<QChildEvent*>(event)->child();
      if (child->isWidgetType()) watch(child);
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {  // the second press of a double tap
      auto* press = static_cast<QMouseEvent*>(event);
      if (press->button() != Qt::LeftButton) break;
      spring_->stop();
      place(0);
      // An unhandled press travels up to the parents as the same event: keep the
      // button that took it first.
      if (press->timestamp() != pressTime_) button_ = nullptr;
      pressTime_ = press->timestamp();
      if (auto* b = qobject_cast<QAbstractButton*>(watched)) button_ = b;
      pressed_ = true;
      dragging_ = false;
      pressX_ = qRound(press->globalPosition().x());
      startValue_ = area_->horizontalScrollBar()->value();
      if (watched == area_->viewport() || watched == area_->widget()) {
        press->accept();
        return true;
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* move = static_cast<QMouseEvent*>(event);
      if (!pressed_ || !(move->buttons() & Qt::LeftButton)) break;
      const int dx = qRound(move->globalPosition().x()) - pressX_;
      if (!dragging_ && std::abs(dx) < threshold()) break;
      if (!dragging_) {
        dragging_ = true;
        // Raised now, the chip ignores the release: no tap wherever the drag ends.
        if (button_) button_->setDown(false);
      }
      dragTo(dx);
      return true;  // a chip passing under the pointer must not press itself again
    }
    case QEvent::MouseButtonRelease: {
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton || !pressed_) break;
      const bool dragged = dragging_;
      pressed_ = dragging_ = false;
      button_ = nullptr;
      if (!dragged) break;
      settle();
      return true;
    }
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

void _AppBarDragBehavior::dragTo(int dx) {
  QScrollBar* bar = area_->horizontalScrollBar();
  const int wanted = startValue_ - dx;
  const int value = std::clamp(wanted, bar->minimum(), bar->maximum());
  bar->setValue(value);
  // Past an end the row follows at half the pointer's pace.
  place(bounce_ && bar->maximum() > bar->minimum() ? (value - wanted) / 2 : 0);
}

void _AppBarDragBehavior::place(int offset) {
  offset_ = offset;
  QWidget* row = area_->widget();
  if (!row) return;
  row->move(-area_->horizontalScrollBar()->value() + offset, row->y());
}

void _AppBarDragBehavior::settle() {
  if (offset_ == 0) return;
  spring_->stop();
  spring_->setStartValue(offset_);
  spring_->setEndValue(0);
  spring_->start();
}

}  // namespace kestrio
