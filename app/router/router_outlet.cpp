/*
 * Swaps the page held by this widget, either at once or with a timed fade and scale. `setPage`
 * first brings a running transition to its end state, so at most one page is leaving at a time.
 * Both a natural end and an early one go through `finishTransition`, which restores full size and
 * opacity and drops the covered page.
 */
#include "app/router/router_outlet.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

namespace kestrio {

RouterOutlet::RouterOutlet(QWidget* parent) : QWidget(parent) {}

void RouterOutlet::setPage(QWidget* page, PageTransition transition) {
  finishTransition();
  QWidget* old = page_;
  page_ = page;
  page->setParent(this);
  page->setGeometry(rect());
  page->show();
  page->raise();
  // A hidden outlet skips the animation as well, since nobody would see it.
  if (transition == PageTransition::standard || !isVisible()) {
    if (old) old->deleteLater();
    return;
  }
  // Fade-scale: the new page fades in from 0 to 1 while it grows from 98 % to full
  // size; the page below stays until it is covered.
  leaving_ = old;
  auto* effect = new QGraphicsOpacityEffect(page);
  effect->setOpacity(0.0);
  page->setGraphicsEffect(effect);
  placeScaled(page, 0.98);
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(kFadeScaleForwardMs);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  // The page is the connection's context, so deleting it also ends these calls and the captured
  // pointers are not used afterwards.
  connect(animation, &QVariantAnimation::valueChanged, page, [this, page, effect](const QVariant& value) {
    const double t = value.toDouble();
    effect->setOpacity(t);
    placeScaled(page, 0.98 + 0.02 * t);
  });
  connect(animation, &QVariantAnimation::finished, this, &RouterOutlet::finishTransition);
  animation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void RouterOutlet::finishTransition() {
  if (animation_) {
    QVariantAnimation* animation = animation_;
    animation_ = nullptr;
    // Cleared and disconnected before `stop()`, so no signal from stopping can re-enter this
    // method.
    animation->disconnect(this);
    animation->stop();
  }
  if (page_) {
    // Removing the effect also deletes it, which is why the animation using it is stopped first.
    page_->setGraphicsEffect(nullptr);
    page_->setGeometry(rect());
  }
  if (leaving_) {
    leaving_->hide();
    leaving_->deleteLater();
    leaving_ = nullptr;
  }
}

// At scale 0.98 a 400 x 300 outlet gives a 392 x 294 page, centred.
void RouterOutlet::placeScaled(QWidget* page, double scale) {
  const QSize size(qRound(width() * scale), qRound(height() * scale));
  QRect target(QPoint(0, 0), size);
  target.moveCenter(rect().center());
  page->setGeometry(target);
}

void RouterOutlet::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (leaving_) leaving_->setGeometry(rect());
  // During an animation the page is left alone: the next step computes its size from the new
  // outlet size.
  if (page_ && !animation_) page_->setGeometry(rect());
}

}  // namespace kestrio
