/*
 * Builds the two-card choice between pickup and delivery. The step makes one card for each kind
 * that is enabled and marks the one whose name equals the given kind. A left click on a card runs
 * its tap callback, which hands the kind's name to onSelected. Nothing is redrawn after a tap: a
 * card's look is fixed when it is built, so a new choice shows only once the step is built again
 * with the new kind.
 */
#include "app/apps/online_order/widgets/service_type_step.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

_ServiceCard::_ServiceCard(const QString& icon, const QString& title, const QString& subtitle, bool selected,
                           std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), title_(title), selected_(selected), onTap_(std::move(onTap)) {
  ui::setRole(this, selected ? "banner" : "tile");
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(72);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(14);
  auto* glyph = new QLabel(iconGlyph(icon));
  glyph->setStyleSheet(QStringLiteral("font-size: 28px;"));
  row->addWidget(glyph);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* t = new QLabel(title);
  ui::setRole(t, "heading");
  auto* s = new QLabel(subtitle);
  ui::setRole(s, "caption");
  texts->addWidget(t);
  texts->addWidget(s);
  row->addLayout(texts, 1);
  auto* mark = new QLabel(selected ? QStringLiteral("●") : QStringLiteral("○"));
  mark->setObjectName(QStringLiteral("serviceCardMark"));
  mark->setStyleSheet(QStringLiteral("font-size: 22px;"));
  ui::setRole(mark, selected ? "accent" : "caption");
  row->addWidget(mark);
}

void _ServiceCard::tap() {
  if (onTap_) onTap_();
}

// A release outside the card does nothing, so a press can be called off by dragging away.
void _ServiceCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
  QFrame::mouseReleaseEvent(event);
}

OnlineOrderServiceTypeStep::OnlineOrderServiceTypeStep(Inputs inputs, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 16, 16, 16);
  col->setSpacing(12);
  auto* heading = new QLabel(tr("How would you like your order?"));
  ui::setRole(heading, "heading");
  col->addWidget(heading);
  // The kind is kept as a bare pointer, which holds because the callers pass string literals.
  // onSelected is looked up at tap time and may be empty.
  const auto report = [this](const char* kind) {
    return [this, kind] {
      if (in_.onSelected) in_.onSelected(QString::fromLatin1(kind));
    };
  };
  // A kind that is switched off gets no card, and its accessor then returns null.
  if (in_.pickupEnabled) {
    pickup_ = new _ServiceCard(QStringLiteral("storefront"), tr("Pickup"), tr("Pick up at the store"),
                               in_.serviceKind == QLatin1String("pickup"), report("pickup"));
    col->addWidget(pickup_);
  }
  if (in_.deliveryEnabled) {
    delivery_ = new _ServiceCard(QStringLiteral("moped"), tr("Delivery"), tr("Delivered to your address"),
                                 in_.serviceKind == QLatin1String("delivery"), report("delivery"));
    col->addWidget(delivery_);
  }
  col->addStretch();
}

}  // namespace kestrio
