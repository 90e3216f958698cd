/*
 * Fades a picture of the old look out over the restyled frame.
 */
#include "app/theme/theme_transition.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QWidget>

namespace kestrio {

void animateThemeChange(QWidget* frame, const std::function<void()>& restyle, int durationMs) {
  // A hidden or empty frame has nothing to show fading.
  if (!frame->isVisible() || frame->size().isEmpty()) {
    restyle();
    return;
  }
  // The old look stays on top as a picture and fades out over the restyled frame.
  auto* cover = new QLabel(frame);
  // Must come before restyle(), or the picture would show the new look.
  cover->setPixmap(frame->grab());
  cover->setGeometry(frame->rect());
  // Clicks reach the restyled widgets during the fade.
  cover->setAttribute(Qt::WA_TransparentForMouseEvents);
  restyle();
  cover->show();
  cover->raise();
  auto* effect = new QGraphicsOpacityEffect(cover);
  cover->setGraphicsEffect(effect);
  auto* fade = new QPropertyAnimation(effect, "opacity", cover);
  fade->setDuration(durationMs);
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  fade->setEasingCurve(QEasingCurve::Linear);
  // The effect and the animation are children of the cover, so deleting it frees all three.
  QObject::connect(fade, &QPropertyAnimation::finished, cover, &QObject::deleteLater);
  fade->start();
}

}  // namespace kestrio
