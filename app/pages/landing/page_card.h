#pragma once
// A landing-page card leading to a page: tinted icon, title in the card's colour over
// the subtitle, a forward arrow. Hovering lifts it (200 ms: up 2 px, shadow 1 to 6,
// border from a faint outline to the card's colour at width 2).
#include <QColor>
#include <QFrame>
#include <functional>

class QGraphicsDropShadowEffect;
class QVariantAnimation;

namespace kestrio {

class PageCard : public QFrame {
  Q_OBJECT
 public:
  PageCard(const QString& icon, const QString& title, const QString& subtitle, QColor color,
           std::function<void()> onTap, bool fixedWidth, QWidget* parent = nullptr);

  bool hovered() const { return hovered_; }
  QString title() const { return title_; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void setLift(double t);
  void animateTo(double target);

  QString title_;
  QColor color_;
  std::function<void()> onTap_;
  bool hovered_ = false;
  double lift_ = 0.0;
  QGraphicsDropShadowEffect* shadow_;
  QVariantAnimation* animation_;
};

}  // namespace kestrio
