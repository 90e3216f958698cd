/*
 * Builds a clickable card and animates its hover state. The mouse entering or leaving starts an
 * animation from the current lift to 1 or 0, and each step of it passes through setLift(), which
 * derives shadow, border and position from that one number.
 */
#include "app/pages/landing/page_card.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace kestrio {

PageCard::PageCard(const QString& icon, const QString& title, const QString& subtitle, QColor color,
                   std::function<void()> onTap, bool fixedWidth, QWidget* parent)
    : QFrame(parent), title_(title), color_(color), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("pageCard"));
  setCursor(Qt::PointingHandCursor);
  if (fixedWidth) setFixedWidth(260);
  setMinimumHeight(76);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 14, 12, 14);
  row->setSpacing(14);
  auto* badge = new QLabel(icon, this);
  badge->setFixedSize(44, 44);
  badge->setAlignment(Qt::AlignCenter);
  QColor tint = color;
  tint.setAlphaF(0.14);
  // The badge is 44 px square, so a radius of 22 px makes it a circle.
  badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 22px; font-size: 22px; border: none;")
                           .arg(tint.name(QColor::HexArgb), color.name()));
  row->addWidget(badge);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* titleLabel = new QLabel(title, this);
  titleLabel->setStyleSheet(
      QStringLiteral("color: %1; font-size: 16px; font-weight: 600; border: none;").arg(color.name()));
  auto* subtitleLabel = new QLabel(subtitle, this);
  subtitleLabel->setObjectName(QStringLiteral("pageCardSubtitle"));
  subtitleLabel->setStyleSheet(QStringLiteral("color: palette(placeholder-text); font-size: 13px; border: none;"));
  texts->addWidget(titleLabel);
  texts->addWidget(subtitleLabel);
  row->addLayout(texts, 1);
  auto* arrow = new QLabel(QStringLiteral("\u203A"), this);
  arrow->setStyleSheet(QStringLiteral("color: palette(placeholder-text); font-size: 24px; border: none;"));
  row->addWidget(arrow);

  shadow_ = new QGraphicsDropShadowEffect(this);
  shadow_->setColor(QColor(0, 0, 0, 70));
  setGraphicsEffect(shadow_);
  animation_ = new QVariantAnimation(this);
  animation_->setDuration(200);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setLift(v.toDouble()); });
  // Gives the card its resting look. It has to come after the shadow is created, because setLift()
  // writes to it.
  setLift(0.0);
}

// Takes t from 0 (at rest) to 1 (fully lifted). Elevation is 1 at t = 0, giving blur 3 and offset
// 0.6, and 6 at t = 1, giving blur 18 and offset 3.6.
void PageCard::setLift(double t) {
  // Elevation 1 to 6; the lift of 2 px shows as a top margin that the card gives up.
  lift_ = t;
  const double elevation = 1.0 + 5.0 * t;
  shadow_->setBlurRadius(elevation * 3.0);
  shadow_->setOffset(0, elevation * 0.6);
  QColor faint = palette().color(QPalette::Mid);
  const QString border =
      t > 0.5 ? QStringLiteral("2px solid %1").arg(color_.name()) : QStringLiteral("1px solid %1").arg(faint.name());
  // The selector names the card itself, because the labels inside are QFrames too and would
  // otherwise match.
  setStyleSheet(
      QStringLiteral("QFrame#pageCard { background: palette(base); border: %1; border-radius: 12px; }").arg(border));
  setContentsMargins(0, 0, 0, 0);
  // Moves by the difference from the last step: liftPx is added back before the new lift is taken
  // off. From 2 px to t = 0.5 (1 px) the card goes down by 1, so repeated steps do not add up.
  move(x(), y() + (property("liftPx").toInt()) - qRound(2 * t));
  setProperty("liftPx", qRound(2 * t));
}

void PageCard::animateTo(double target) {
  animation_->stop();
  // Starting from the present lift lets a card that is left halfway turn back without a jump.
  animation_->setStartValue(lift_);
  animation_->setEndValue(target);
  animation_->start();
}

void PageCard::enterEvent(QEnterEvent* event) {
  QFrame::enterEvent(event);
  hovered_ = true;
  animateTo(1.0);
}

void PageCard::leaveEvent(QEvent* event) {
  QFrame::leaveEvent(event);
  hovered_ = false;
  animateTo(0.0);
}

void PageCard::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the card does nothing, so a press can be abandoned by dragging away. An
  // empty onTap_ is skipped.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

}  // namespace kestrio
