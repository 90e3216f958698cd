#pragma once
// Lists inside a frame scroll by dragging with any pointer: touch, mouse, pen or
// trackpad, so a mouse-driven station works the way a touch screen does.
#include <QObject>
#include <QPointer>

class QWidget;

namespace kestrio {

class TouchMouseScrollBehavior : public QObject {
  Q_OBJECT
 public:
  // Applies to every scroll area that shows under `frame`, now and later; the
  // behaviour lives as long as the frame.
  static TouchMouseScrollBehavior* install(QWidget* frame);

  // Gives one scroll area kinetic drag-scrolling (idempotent).
  static void enable(QWidget* scrollArea);
  // Keeps the behaviour off a scroll area that handles its own drags; call it before
  // the area is first shown.
  static void exclude(QWidget* scrollArea);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit TouchMouseScrollBehavior(QWidget* frame);
  QPointer<QWidget> frame_;
};

}  // namespace kestrio
