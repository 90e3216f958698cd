/*
 * Runs the 60-second countdown behind a guest dialog, swallows the input that would close the
 * dialog from outside, and lays out items in centred rows. Ticks lower the count and report it
 * through the caller's callbacks; resetTimer changes the number alone, never the timer. The layout
 * measures and places through the same arrange pass, so the height it promises matches the rows it
 * sets.
 */
#include "app/apps/kiosk/dialogs/guest_dialog_frame.h"

#include <QKeyEvent>
#include <algorithm>

namespace kestrio {

GuestDialogFrame::GuestDialogFrame(QWidget* host, int maxWidth, TimerFactory* timers)
    : OrderDialogFrame(host, maxWidth), timer_((timers ? *timers : qtTimers()).create()) {}

// The tick captures this, so the timer must stop before the members go.
GuestDialogFrame::~GuestDialogFrame() { timer_->cancel(); }

void GuestDialogFrame::startCountdown(std::function<void()> onTick, std::function<void()> onEnd) {
  secondsLeft_ = 60;
  onTick_ = std::move(onTick);
  timer_->start(std::chrono::seconds(1), true, [this, onEnd = std::move(onEnd)] {
    // Closed already (a button won): nothing more reaches the screen below.
    if (outcome()->done()) {
      timer_->cancel();
      return;
    }
    --secondsLeft_;
    if (onTick_) onTick_();
    if (secondsLeft_ < 1) {
      // The timer repeats: without this cancel, onEnd would run again a second later.
      timer_->cancel();
      onEnd();
    }
  });
}

void GuestDialogFrame::resetTimer() {
  secondsLeft_ = 60;
  if (onTick_) onTick_();
}

void GuestDialogFrame::mousePressEvent(QMouseEvent* event) { event->accept(); }

void GuestDialogFrame::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace kestrio

namespace kestrio {

GuestCentredWrap::GuestCentredWrap(int hSpacing, int vSpacing) : h_(hSpacing), v_(vSpacing) {
  setContentsMargins(0, 0, 0, 0);
}

// Deletes the layout items; the widgets they wrap belong to their parent widget.
GuestCentredWrap::~GuestCentredWrap() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

QLayoutItem* GuestCentredWrap::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize GuestCentredWrap::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  return size;
}

QSize GuestCentredWrap::sizeHint() const {
  int width = 0, height = 0;
  for (const QLayoutItem* item : items_) {
    width += item->sizeHint().width() + (width ? h_ : 0);
    height = std::max(height, item->sizeHint().height());
  }
  return {width, height};
}

void GuestCentredWrap::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

// Widths 40, 40, 40 with h_ 10 in a width of 100: the first row takes two (90) and starts at x 5,
// the third item wraps.
int GuestCentredWrap::arrange(const QRect& rect, bool place) const {
  int y = rect.y(), used = 0;
  int i = 0;
  while (i < items_.size()) {
    // One row: as many as fit, at least one.
    int rowWidth = 0, rowHeight = 0, j = i;
    while (j < items_.size()) {
      const QSize s = items_[j]->sizeHint();
      const int next = rowWidth + (j > i ? h_ : 0) + s.width();
      // Taking the first item even when too wide keeps the outer loop advancing.
      if (j > i && next > rect.width()) break;
      rowWidth = next;
      rowHeight = std::max(rowHeight, s.height());
      ++j;
    }
    if (place) {
      int x = rect.x() + std::max(0, (rect.width() - rowWidth) / 2);
      for (int k = i; k < j; ++k) {
        const QSize s = items_[k]->sizeHint();
        items_[k]->setGeometry(QRect(QPoint(x, y + (rowHeight - s.height()) / 2), s));
        x += s.width() + h_;
      }
    }
    y += rowHeight + v_;
    used = y - v_ - rect.y();
    i = j;
  }
  return used;
}

}  // namespace kestrio
