/*
 * Lets a card be dragged sideways over a red band, and builds the title bar of list pages. A press
 * stores the start, moves shift the card by the distance from it, and the release either reports a
 * dismissal or puts the card back.
 */
#include "app/poslink2/console/editors/swipe_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace kestrio::poslink {

// Adopts the card and raises it, so that it hides the band until it is moved.
SwipeCard::SwipeCard(QWidget* card, std::function<void()> dismissed, QWidget* parent)
    : QWidget(parent), card_(card), dismissed_(std::move(dismissed)) {
  band_ = new QLabel(QStringLiteral("Delete"), this);
  band_->setObjectName(QStringLiteral("deleteBand"));
  band_->setStyleSheet(QStringLiteral("background:red;color:white;padding-left:20px;"));
  card_->setParent(this);
  card_->raise();
  // The children are placed by hand without a layout, so the height has to be passed on here.
  setMinimumHeight(card_->sizeHint().height());
}

void SwipeCard::resizeEvent(QResizeEvent*) {
  band_->setGeometry(rect());
  // Keeps the current offset, so a resize during a drag does not make the card jump.
  card_->setGeometry(QRect(QPoint(offset_, 0), size()));
}

void SwipeCard::mousePressEvent(QMouseEvent* event) { start_ = event->position().toPoint().x(); }

void SwipeCard::mouseMoveEvent(QMouseEvent* event) {
  offset_ = event->position().toPoint().x() - start_;
  card_->move(offset_, 0);
}

void SwipeCard::mouseReleaseEvent(QMouseEvent*) {
  // Either direction counts and the limit is strict: at width 300, 100 pixels spring back and 101
  // dismiss.
  if (std::abs(offset_) > width() / 3) {
    dismissed_();
    return;
  }
  offset_ = 0;
  card_->move(0, 0);
}

QWidget* listPageBar(const QString& title, QWidget* parent, QWidget* left, const std::vector<QWidget*>& right) {
  auto* bar = new QWidget(parent);
  bar->setObjectName(QStringLiteral("listPageBar"));
  bar->setStyleSheet(QStringLiteral("#listPageBar{background:#2196F3;}"));
  bar->setFixedHeight(56);
  auto* line = new QHBoxLayout(bar);
  line->setContentsMargins(0, 0, 0, 0);
  if (left) line->addWidget(left);
  auto* heading = new QLabel(title, bar);
  heading->setObjectName(QStringLiteral("listPageTitle"));
  heading->setStyleSheet(QStringLiteral("color:white;font-size:18px;"));
  line->addWidget(heading, 1);
  for (QWidget* w : right)
    if (w) line->addWidget(w);
  return bar;
}

}  // namespace kestrio::poslink
