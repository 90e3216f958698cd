#pragma once
// The frameless window's own title bar: drag to move, double-click to maximise or
// restore, minimise and close.
#include <QWidget>

class QLabel;
class QToolButton;

namespace kestrio {

class AppWindowHandle;

class TitleBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 34;

  TitleBar(AppWindowHandle& window, const QString& title, QWidget* parent = nullptr);

  // Updates the maximise button's glyph and tooltip.
  void setMaximized(bool maximized);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void toggleMaximized();

  AppWindowHandle& window_;
  QLabel* title_;
  QToolButton* maximize_;
};

}  // namespace kestrio
