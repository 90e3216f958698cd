#pragma once
// A list card that a sideways swipe of more than a third of its width removes; the
// red "Delete" band shows behind it while it moves.
#include <QWidget>
#include <functional>

class QLabel;

namespace kestrio::poslink {

class SwipeCard : public QWidget {
 public:
  SwipeCard(QWidget* card, std::function<void()> dismissed, QWidget* parent);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QWidget* card_;
  QLabel* band_;
  std::function<void()> dismissed_;
  int start_ = 0;
  int offset_ = 0;
};

// The blue title bar of a list page: `left`, the title, then `right` (any may be null).
QWidget* listPageBar(const QString& title, QWidget* parent, QWidget* left, const std::vector<QWidget*>& right);

}  // namespace kestrio::poslink
