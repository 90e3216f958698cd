#pragma once
// Holds a page (the customer display) in the screen orientations it names while shown.
#include <QWidget>

namespace kestrio {

// A desktop station cannot lock how its screen is turned: the display's rotation
// belongs to the system's settings, not to a window. So the scope keeps the
// orientations the page asks for, for whoever sizes the page, and shows it unchanged.
class OrientationScope : public QWidget {
  Q_OBJECT
 public:
  OrientationScope(Qt::ScreenOrientations orientations, QWidget* child, QWidget* parent = nullptr);
  Qt::ScreenOrientations orientations() const { return orientations_; }
  QWidget* child() const { return child_; }

 private:
  Qt::ScreenOrientations orientations_;
  QWidget* child_;
};

}  // namespace kestrio
