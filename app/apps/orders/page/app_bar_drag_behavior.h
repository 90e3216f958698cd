#pragma once
// Press-and-drag scrolling for a sideways row of chips or buttons, with any pointer:
// mouse, and touch and pen as they arrive synthesised into mouse presses. A press that
// moves less than the threshold stays a tap on the chip under it; once the row has
// moved, the press is taken from the chip, so the release clicks nothing, wherever it
// ends. Presses on the row's background stop here, so they do not move the window.
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QScrollArea;
class QVariantAnimation;

namespace kestrio {

class _AppBarDragBehavior : public QObject {
  Q_OBJECT
 public:
  // Takes over the drag of `area` and of everything shown in it, now and later; lives
  // as long as the area. With `bounce`, a drag past either end pulls the row half the
  // distance and lets it spring back on release.
  static _AppBarDragBehavior* install(QScrollArea* area, bool bounce = false);
  // How far the pointer moves sideways before a press becomes a drag.
  static int threshold();
  // How far the row is pulled past its end (0 when it rests within its range).
  int overshoot() const { return offset_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  _AppBarDragBehavior(QScrollArea* area, bool bounce);
  void watch(QObject* object);
  void dragTo(int dx);
  void place(int offset);
  void settle();

  QScrollArea* area_;
  bool bounce_;
  bool pressed_ = false, dragging_ = false;
  int pressX_ = 0, startValue_ = 0, offset_ = 0;
  quint64 pressTime_ = 0;
  QPointer<QAbstractButton> button_;
  QVariantAnimation* spring_ = nullptr;
};

}  // namespace kestrio
