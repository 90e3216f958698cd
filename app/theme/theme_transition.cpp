#include "app/theme/theme_transition.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QWidget>

#include "app/theme/theme_style.h"

namespace kestrio {

void animateThemeChange(QWidget* frame, const ThemeData& theme, int durationMs) {
  if (!frame->isVisible() || frame->size().isEmpty()) {
    applyTheme(frame, theme);
    return;
  }
  // The old look stays on top as a picture and fades out over the restyled frame.
  auto* cover = new QLabel(frame);
  cover->setPixmap(frame->grab());
  cover->setGeometry(frame->rect());
  cover->setAttribute(Qt::WA_TransparentForMouseEvents);
  applyTheme(frame, theme);
  cover->show();
  cover->raise();
  auto* effect = new QGraphicsOpacityEffect(cover);
  cover->setGraphicsEffect(effect);
  auto* fade = new QPropertyAnimation(effect, "opacity", cover);
  fade->setDuration(durationMs);
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  fade->setEasingCurve(QEasingCurve::Linear);
  QObject::connect(fade, &QPropertyAnimation::finished, cover, &QObject::deleteLater);
  fade->start();
}

}  // namespace kestrio
