/*
 * Paints a control bar button by hand from its ActionButtonSpec and label, and turns a left press
 * and release inside it into an event for the handler. setContent swaps the content and asks for a
 * repaint only if drawnAlike finds a visible difference; pressed_ links the mouse handlers and
 * darkens the fill. Whatever paintEvent reads from the spec must also be compared in drawnAlike,
 * or the button keeps showing its old picture.
 */
#include "app/apps/orders/ticket/order_action_button.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/apps/orders/ticket/ticket_painters.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {
const QColor kOrange700(0xF5, 0x7C, 0x00);
const QColor kAmber700(0xFF, 0xA0, 0x00);
const QColor kDeepOrange(0xE6, 0x4A, 0x19);
const QColor kRed(0xD3, 0x2F, 0x2F);
}  // namespace

OrderActionButton::OrderActionButton(ActionButtonSpec spec, std::string orderId, QString label,
                                     OrderEventHandler onEvent, QWidget* parent)
    : QWidget(parent),
      spec_(std::move(spec)),
      orderId_(std::move(orderId)),
      label_(std::move(label)),
      onEvent_(std::move(onEvent)) {
  setCursor(Qt::PointingHandCursor);
}

namespace {
// What paintEvent draws of a button: most buttons carry the subtotal without showing it.
bool drawnAlike(const ActionButtonSpec& a, const QString& labelA, const ActionButtonSpec& b, const QString& labelB) {
  // Amounts are compared as the texts made from them, so a new subtotal that changes neither
  // suffix nor summary costs no repaint.
  return a.release == b.release && a.primary == b.primary && a.badges == b.badges && a.paymentCount == b.paymentCount &&
         labelA == labelB && actionAmountSuffix(a) == actionAmountSuffix(b) && actionSummary(a) == actionSummary(b);
}
}  // namespace

void OrderActionButton::setContent(ActionButtonSpec spec, QString label) {
  if (spec == spec_ && label == label_) return;
  // Worked out before the moves below, which take the contents of spec and label.
  const bool repaint = !drawnAlike(spec, label, spec_, label_);
  // Stored even when nothing is repainted, since tap() builds its event from the current spec.
  spec_ = std::move(spec);
  label_ = std::move(label);
  if (repaint) update();
}

QString OrderActionButton::caption() const {
  return label_ + QString::fromStdString(actionAmountSuffix(spec_));
}

void OrderActionButton::tap() {
  if (onEvent_) onEvent_(kestrio::actionEvent(spec_, orderId_));
}

void OrderActionButton::mousePressEvent(QMouseEvent* e) {
  pressed_ = e->button() == Qt::LeftButton;
  update();
}

void OrderActionButton::mouseReleaseEvent(QMouseEvent* e) {
  // The pressed state is cleared before tap(), which comes last, so no member is touched here
  // after the handler has run. A release outside the button cancels the press.
  const bool wasPressed = pressed_;
  pressed_ = false;
  update();
  if (wasPressed && rect().contains(e->position().toPoint())) tap();
}

void OrderActionButton::paintBadges(QPainter& p, bool left) {
  if (spec_.badges.empty()) return;
  p.setFont(withPointSize(font(), 7.5, QFont::Bold));
  const QFontMetrics fm(p.font());
  int x = left ? 4 : width() - 4;
  for (std::size_t i = 0; i < spec_.badges.size(); ++i) {
    // On the right the badges are laid from the last one leftwards, so they still read in list
    // order. In a 100 wide button with A and B each 20 wide, B spans 76 to 96 and A 54 to 74.
    const std::string& b = spec_.badges[left ? i : spec_.badges.size() - 1 - i];
    const QString text = QString::fromStdString(b);
    const int w = fm.horizontalAdvance(text) + 8;
    const QRect r(left ? x : x - w, 3, w, fm.height() + 2);
    paintChip(p, r, text, kDeepOrange, Qt::white, QColor(), 0, 4);
    x = left ? x + w + 2 : x - w - 2;
  }
}

void OrderActionButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ui::Palette& pal = ui::paletteOf(this);
  const int h = height();
  QColor fill = spec_.release ? kAmber700 : spec_.primary ? kOrange700 : pal.surfaceContainerHighest;
  if (pressed_) fill = fill.darker(112);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()), 10, 10);

  const QColor text = spec_.release ? QColor(0, 0, 0, 0xDD) : spec_.primary ? QColor(Qt::white) : pal.onSurface;
  const QFont captionFont = withPointSize(font(), actionCaptionPointSize(h), QFont::DemiBold);
  // Primary and release buttons show no summary, so only the others can get two lines of text.
  const auto summary = spec_.primary || spec_.release ? std::nullopt : actionSummary(spec_);
  const QRect inner = rect().adjusted(6, 0, -6, 0);
  p.setPen(text);
  p.setFont(captionFont);
  const QString cap = p.fontMetrics().elidedText(spec_.release ? QStringLiteral("Release") : caption(),
                                                 Qt::ElideRight, inner.width());
  if (summary) {
    const QFont summaryFont = withPointSize(font(), actionSummaryPointSize(h), QFont::DemiBold);
    const int capH = QFontMetrics(captionFont).height();
    const int sumH = QFontMetrics(summaryFont).height();
    // Centres both lines as one block: with a height of 60, a caption of 18 and a summary of 14,
    // the caption starts at 14 and the summary at 32.
    const int top = (h - capH - sumH) / 2;
    p.drawText(QRect(inner.left(), top, inner.width(), capH), Qt::AlignCenter, cap);
    p.setFont(summaryFont);
    p.setPen(ui::withAlpha(text, 0.65));
    p.drawText(QRect(inner.left(), top + capH, inner.width(), sumH), Qt::AlignCenter,
               p.fontMetrics().elidedText(QString::fromStdString(*summary), Qt::ElideRight, inner.width()));
  } else {
    p.drawText(inner, Qt::AlignCenter, cap);
  }

  if (spec_.release) return;
  // A primary button has its badges on the left because the payment count takes the right corner.
  paintBadges(p, spec_.primary);
  if (spec_.primary && spec_.paymentCount && *spec_.paymentCount > 0) {
    p.setFont(withPointSize(font(), 8, QFont::Bold));
    const QString count = QString::number(*spec_.paymentCount);
    // At least as wide as the chip's height of 20, so a single digit doesn't make a narrow chip.
    const int w = std::max(20, p.fontMetrics().horizontalAdvance(count) + 8);
    paintChip(p, QRect(width() - w - 3, 3, w, 20), count, kRed, Qt::white, QColor(), 0, 10);
  }
}

}  // namespace kestrio
