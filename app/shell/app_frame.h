#pragma once
// The application frame inside the main window: our title bar above a body, in the
// modern theme and the English (United States) locale whatever the system uses.
// The body is the router's root outlet, or the start-up error.
#include <QWidget>

namespace kestrio {

class AppWindowHandle;
class TitleBar;

class AppFrame : public QWidget {
  Q_OBJECT
 public:
  AppFrame(AppWindowHandle& window, QWidget* body, QWidget* parent = nullptr);

  TitleBar* titleBar() const { return titleBar_; }
  QWidget* body() const { return body_; }

 private:
  TitleBar* titleBar_;
  QWidget* body_;
};

// What the window shows when start-up stopped: the error, large and plain.
QWidget* createStartupErrorView(const QString& error, QWidget* parent = nullptr);

}  // namespace kestrio
