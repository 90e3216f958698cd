/*
 * Covers the window with a dimmed layer and keeps a panel at its bottom whose height is a fraction
 * of the window's. Closing by code, by a tap outside, by a drag or by destruction ends in one
 * outcome object, which the sheet and the waiting coroutine share, so the result outlives the
 * widget. The sheet must be created with new, because closing it schedules its own deletion.
 */
#include "app/widgets/bottom_sheet.h"

#include <QCoro/QCoroSignal>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "app/widgets/ui_style.h"

namespace kestrio {

// The first result wins and the signal is emitted at most once. The value is stored before the
// signal, since a waiter may read it as soon as it is emitted.
void BottomSheetOutcome::finish(std::any value) {
  if (done_) return;
  done_ = true;
  value_ = std::move(value);
  emit finished();
}

BottomSheet::BottomSheet(QWidget* host, double initial, double minimum, double maximum)
    : QWidget(host ? host->window() : nullptr),
      panel_(new QWidget(this)),
      handle_(new QWidget(panel_)),
      fraction_(initial),
      min_(minimum),
      max_(maximum),
      outcome_(std::make_shared<BottomSheetOutcome>()) {
  setObjectName(QStringLiteral("bottomSheet"));
  const ui::Palette& pal = ui::paletteOf(host);
  panel_->setObjectName(QStringLiteral("bottomSheetPanel"));
  // A plain QWidget paints a style sheet background only with this attribute.
  panel_->setAttribute(Qt::WA_StyledBackground);
  panel_->setStyleSheet(QStringLiteral("#bottomSheetPanel { background: %1; border-top-left-radius: 16px;"
                                       " border-top-right-radius: 16px; }")
                            .arg(ui::css(pal.surface)));
  auto* layout = new QVBoxLayout(panel_);
  layout->setContentsMargins(0, 8, 0, 0);
  layout->setSpacing(0);
  handle_->setFixedHeight(20);
  handle_->setCursor(Qt::SizeVerCursor);
  handle_->installEventFilter(this);
  auto* bar = new QFrame(handle_);
  bar->setFixedSize(40, 4);
  bar->setStyleSheet(QStringLiteral("background: #bdbdbd; border-radius: 2px;"));
  auto* handleRow = new QHBoxLayout(handle_);
  handleRow->setContentsMargins(0, 0, 0, 0);
  handleRow->addWidget(bar, 0, Qt::AlignCenter);
  layout->addWidget(handle_);
  if (QWidget* window = parentWidget()) {
    window->installEventFilter(this);
    setGeometry(window->rect());
  }
  ui::applyStyle(this, pal);
  place();
}

// The queued call holds its own reference, so the outcome lives until the event loop delivers it,
// even though the sheet is gone by then.
BottomSheet::~BottomSheet() {
  // Destroyed with its window: the waiting caller gets none, after this turn.
  if (!outcome_->done())
    QMetaObject::invokeMethod(
        outcome_.get(), [o = outcome_] { o->finish({}); }, Qt::QueuedConnection);
}

// The panel's layout takes the content as its child, so it is deleted with the sheet. Null just
// removes the earlier content.
void BottomSheet::setContent(QWidget* content) {
  auto* layout = static_cast<QVBoxLayout*>(panel_->layout());
  if (content_) {
    layout->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
  }
  content_ = content;
  if (content_) layout->addWidget(content_, 1);
}

void BottomSheet::setFraction(double f) {
  fraction_ = std::clamp(f, min_, max_);
  place();
}

// In a window 1000 high, a fraction of 0.7 gives a panel 700 high whose top is at y 300.
void BottomSheet::place() {
  const int h = static_cast<int>(height() * fraction_);
  panel_->setGeometry(0, height() - h, width(), h);
}

// The outcome comes last, so whoever waits finds the sheet already hidden. Deletion is deferred
// because this is also called from the sheet's own event handlers.
void BottomSheet::finish(std::any result) {
  if (outcome_->done()) return;
  hide();
  deleteLater();
  outcome_->finish(std::move(result));
}

QCoro::Task<std::any> BottomSheet::run(BottomSheet* sheet) {
  // Nothing after the wait may touch the sheet, which can be deleted by then; the result is read
  // through this reference.
  std::shared_ptr<BottomSheetOutcome> outcome = sheet->outcome_;
  sheet->show();
  sheet->raise();
  // A sheet finished before this point has already sent its signal, and waiting for it would never
  // end.
  if (!outcome->done()) co_await qCoro(outcome.get(), &BottomSheetOutcome::finished);
  std::any result = outcome->value();
  co_return result;
}

QCoro::Task<> BottomSheet::open(BottomSheet* sheet) { co_await run(sheet); }

bool BottomSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    place();
  }
  if (watched == handle_) {
    // Null for the handle's other events, which the branches below never read.
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress) {
      // Global coordinates, because the handle moves with the panel during the drag and local ones
      // would shift under the pointer.
      dragStartY_ = static_cast<int>(mouse->globalPosition().y());
      dragStartFraction_ = fraction_;
      return true;
    }
    if (event->type() == QEvent::MouseMove && dragStartY_ >= 0 && height() > 0) {
      // Below the minimum the sheet follows the finger; letting go there closes it.
      const double dy = mouse->globalPosition().y() - dragStartY_;
      // The fraction is taken from the start of the drag: from 0.7 in a height of 1000, 400 pixels
      // down give 0.3, which closes a sheet with a minimum of 0.4 on release.
      fraction_ = std::clamp(dragStartFraction_ - dy / height(), 0.0, max_);
      place();
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
      dragStartY_ = -1;
      if (fraction_ < min_) {
        finish();
      } else {
        setFraction(fraction_);
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void BottomSheet::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, 90));
}

// Presses that the panel and its children leave unhandled also arrive here, so the position
// decides whether the tap was outside.
void BottomSheet::mousePressEvent(QMouseEvent* event) {
  if (!panel_->geometry().contains(event->position().toPoint())) finish();
}

}  // namespace kestrio
