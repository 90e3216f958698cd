/*
 * Turns a tile's badge chips into a row of small widgets. Most kinds become a styled label whose
 * colours come from the constants here or from the palette, while the attention kind becomes a
 * custom-painted widget that runs its own animation. The row and its chips let mouse events
 * through or sit inside a parent that does, so the tile beneath stays clickable.
 */
#include "app/pages/store/home_badges.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// The leading FF byte is the alpha, so these colours are opaque.
constexpr QRgb kCountRed = 0xFFE53935;
constexpr QRgb kConflictOrange = 0xFFFB8C00;
constexpr QRgb kAttentionAmber = 0xFFFFA000;
constexpr QRgb kStatusGreen = 0xFF43A047;
constexpr QRgb kStatusGrey = 0xFF9E9E9E;

// The corner radius is half of font size plus vertical padding: 13 px with padding 2 gives 17 / 2,
// rounded down to 8, for nearly round ends. The label has no parent until a layout takes it.
QLabel* pill(const QString& text, QColor background, QColor foreground, int fontPx, int padV, int padH) {
  auto* label = new QLabel(text);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; font-weight: bold; font-size: %3px;"
                                      " border-radius: %4px; padding: %5px %6px; }")
                           .arg(ui::css(background), ui::css(foreground))
                           .arg(fontPx)
                           .arg((fontPx + 2 * padV) / 2)
                           .arg(padV)
                           .arg(padH));
  return label;
}

QWidget* chipWidget(const BadgeChip& c, const ui::Palette& p) {
  using K = BadgeChip::Kind;
  switch (c.kind) {
    case K::count:
      return pill(c.text, QColor::fromRgba(kCountRed), Qt::white, 13, 2, 8);
    case K::conflict:
      // Conflict is the one kind with a compact form, with smaller text and padding.
      return pill(QStringLiteral("⚠ ") + c.text, QColor::fromRgba(kConflictOrange), Qt::white, c.compact ? 11 : 13,
                  c.compact ? 1 : 2, c.compact ? 6 : 8);
    case K::clockedIn:
      return pill(QStringLiteral("🕘 ") + c.text, p.primaryContainer, p.onPrimaryContainer, 12, 2, 6);
    case K::clockedOut:
      return pill(QStringLiteral("✔ ") + c.text, p.secondaryContainer, p.onSecondaryContainer, 12, 2, 6);
    case K::status:
      // An active status is green, an inactive one grey; the text is the chip's own in both cases.
      return pill(c.text, QColor::fromRgba(c.active ? kStatusGreen : kStatusGrey), Qt::white, 11, 2, 6);
    case K::attention:
      return new BlinkingAttentionBadge(c.text);
  }
  return nullptr;
}

}  // namespace

BlinkingAttentionBadge::BlinkingAttentionBadge(QString count, QWidget* parent)
    : QWidget(parent), count_(std::move(count)), ctrl_(new QVariantAnimation(this)) {
  // Taps go through to the tile under the badge.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(QStringLiteral("Attention %1").arg(count_));
  // Forwards then backwards, 800 ms each way, for as long as the badge is shown.
  ctrl_->setStartValue(0.0);
  ctrl_->setEndValue(1.0);
  ctrl_->setDuration(800);
  // One pass per start, so that finished fires at each end and the handler below can turn the
  // direction round. Endless looping would jump from 1 back to 0 and never reach that handler.
  ctrl_->setLoopCount(1);
  connect(ctrl_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  connect(ctrl_, &QVariantAnimation::finished, this, [this] {
    ctrl_->setDirection(ctrl_->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                          : QAbstractAnimation::Forward);
    // Started backwards, the animation begins at its end value, so the pulse goes on without a
    // jump.
    ctrl_->start();
  });
  ctrl_->start();
}

// Maps the animation's 0 to 1 onto 0.4 to 1.0; halfway gives 0.7, so the count never fades out
// fully.
double BlinkingAttentionBadge::opacity() const { return 0.4 + 0.6 * ctrl_->currentValue().toDouble(); }

QSize BlinkingAttentionBadge::sizeHint() const {
  // Bold at 13 px, as in paintEvent; if the two differ, the text no longer fits the measured
  // width.
  QFont f = font();
  f.setBold(true);
  f.setPixelSize(13);
  const int text = QFontMetrics(f).horizontalAdvance(QStringLiteral("🔔 ") + count_);
  // 8 px on either side of the text; at height 22 the painted ends have a radius of 11.
  return {text + 16, 22};
}

void BlinkingAttentionBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(opacity());
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(kAttentionAmber));
  p.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
  QFont f = font();
  f.setBold(true);
  f.setPixelSize(13);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(rect(), Qt::AlignCenter, QStringLiteral("🔔 ") + count_);
}

QWidget* makeTileBadge(const std::vector<BadgeChip>& chips, int spacing, const ui::Palette& palette) {
  // Null tells the caller that there is no badge to place.
  if (chips.empty()) return nullptr;
  auto* row = new QWidget;
  row->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  // Adding a chip to the layout makes the row its parent, so deleting the row deletes the chips.
  // The row itself has no parent yet and belongs to the caller.
  for (const BadgeChip& c : chips) layout->addWidget(chipWidget(c, palette));
  return row;
}

}  // namespace kestrio
