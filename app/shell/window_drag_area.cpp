#include "app/shell/window_drag_area.h"

#include <QMouseEvent>
#include <QWidget>

#include "app/shell/app_window_handle.h"

namespace kestrio {
namespace {

class DragFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only presses on the bar itself: its buttons keep their clicks.
    if (event->type() == QEvent::MouseButtonPress && watched == parent()) {
      auto* press = static_cast<QMouseEvent*>(event);
      if (press->button() == Qt::LeftButton && appWindowHandle().startMove()) return true;
    }
    return false;
  }
};

}  // namespace

void makeWindowDragArea(QWidget* bar) { bar->installEventFilter(new DragFilter(bar)); }

}  // namespace kestrio
