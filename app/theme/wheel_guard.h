#pragma once
// The mouse wheel scrolls a page and never edits what it passes over: a combo box, spin
// box or slider inside a scrolling page takes the wheel only once it has the focus (a
// tap or Tab gives it), and a wheel never gives the focus. Unfocused, the wheel goes to
// the page's scroll area. One filter for the whole program.
#include <QObject>

class QWidget;

namespace kestrio {

class WheelGuard : public QObject {
  Q_OBJECT
 public:
  // Installs the program's guard once; later calls change nothing.
  static void install();
  // Whether `widget` is a control the guard keeps from the wheel: a combo box, a spin box
  // or a slider (not a scroll bar) inside a scrolling page.
  static bool guards(const QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using QObject::QObject;
};

}  // namespace kestrio
