/*
 * Draws a count in a rounded box and briefly enlarges it when the count changes. One function maps
 * linear progress to a scale, and two drivers feed it: a caller's millisecond clock in BadgePop,
 * or a QVariantAnimation inside the widget. In the widget, setInputs restarts the animation, its
 * ticks store a new scale and request a repaint, and paintEvent applies that scale about the
 * centre.
 */
#include "app/apps/orders/page/count_badge.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>

namespace kestrio {
namespace {

const QEasingCurve& easeOut() {
  static const QEasingCurve curve = [] {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return c;
  }();
  return curve;
}

}  // namespace

// The 0.4 split applies to the eased value, not to time: easing out runs ahead of the clock, so
// the peak comes roughly 80 ms into the 300. An eased 0.2 and an eased 0.7 both give 1.175, one
// growing and one shrinking.
double badgePopScale(double t) {
  const double e = easeOut().valueForProgress(std::clamp(t, 0.0, 1.0));
  if (e <= 0.4) return 1.0 + 0.35 * (e / 0.4);
  return 1.35 - 0.35 * ((e - 0.4) / 0.6);
}

void BadgePop::setCount(std::int64_t count, std::int64_t nowMs) {
  // An unchanged count keeps the old start time, so repeated calls do not restart the pop. Testing
  // shown_ lets a first count of 0 pop although count_ already starts at 0.
  if (shown_ && count == count_) return;
  shown_ = true;
  count_ = count;
  startedMs_ = nowMs;
}

double BadgePop::scale(std::int64_t nowMs) const {
  if (!shown_) return 1.0;
  // Progress past 1 is clamped in badgePopScale, so the scale rests at 1.0 once 300 ms have
  // passed.
  return badgePopScale(static_cast<double>(nowMs - startedMs_) / kDurationMs);
}

bool BadgePop::running(std::int64_t nowMs) const { return shown_ && nowMs - startedMs_ < kDurationMs; }

AnimatedCountBadge::AnimatedCountBadge(std::int64_t count, QColor background, QColor text, QFont font, int radius,
                                       QWidget* parent)
    : QWidget(parent),
      count_(count),
      background_(background),
      text_(text),
      font_(font),
      radius_(radius),
      ctrl_(new QVariantAnimation(this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  ctrl_->setDuration(BadgePop::kDurationMs);
  ctrl_->setStartValue(0.0);
  ctrl_->setEndValue(1.0);
  // The animation runs linearly from 0 to 1 because the easing happens in badgePopScale; an easing
  // curve set here as well would apply twice.
  connect(ctrl_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    scale_ = badgePopScale(v.toDouble());
    update();
  });
  restart();  // the first showing pops once
}

void AnimatedCountBadge::setInputs(std::int64_t count, QColor background, QColor text, QFont font) {
  const bool changed = count != count_;
  count_ = count;
  background_ = background;
  text_ = text;
  // The font determines sizeHint, so the layout must be told even when the count stays the same.
  if (font_ != font) {
    font_ = font;
    updateGeometry();
  }
  if (changed) {
    updateGeometry();
    restart();
  }
  update();
}

bool AnimatedCountBadge::animating() const { return ctrl_->state() == QAbstractAnimation::Running; }

void AnimatedCountBadge::restart() {
  // start() does nothing on a running animation, so without the stop a change in mid-pop would not
  // begin again from 0.
  ctrl_->stop();
  scale_ = 1.0;
  ctrl_->start();
}

QSize AnimatedCountBadge::sizeHint() const {
  const QFontMetrics fm(font_);
  const QString text = QString::number(count_);
  // The width never falls below the height, which keeps a single narrow digit from making an
  // upright box.
  return QSize(std::max(fm.horizontalAdvance(text) + 16, fm.height() + 4), fm.height() + 4);
}

void AnimatedCountBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QSizeF box = sizeHint();
  const QPointF centre = QRectF(rect()).center();
  p.translate(centre);
  p.scale(scale_, scale_);  // about the centre; the layout space stays the same
  // The box comes from sizeHint, not from the widget's rectangle, so a stretched widget still
  // shows a badge of its natural size.
  const QRectF r(-box.width() / 2, -box.height() / 2, box.width(), box.height());
  QPainterPath path;
  path.addRoundedRect(r, radius_, radius_);
  p.fillPath(path, background_);
  p.setPen(text_);
  p.setFont(font_);
  p.drawText(r, Qt::AlignCenter, QString::number(count_));
}

namespace {
QFont boldOf(int px) {
  QFont f;
  f.setPixelSize(px);
  f.setBold(true);
  return f;
}
}  // namespace

_AnimatedBadge::_AnimatedBadge(std::int64_t count, QColor background, QColor text, QWidget* parent)
    : AnimatedCountBadge(count, background, text, boldOf(14), 8, parent) {
  setObjectName("cart-badge");
}

_AnimatedModBadge::_AnimatedModBadge(std::int64_t count, QFont font, QWidget* parent)
    : AnimatedCountBadge(count, QColor(0xE5, 0x39, 0x35), Qt::white, font, 10, parent) {}

}  // namespace kestrio
