/*
 * Covers a window with a dimmed sheet and a centred card, and hands the card's answer to a waiting
 * coroutine. run() shows the frame and suspends on the finished signal of a DialogOutcome it
 * shares with the frame. Cancel, Escape and a press beside the card go through the frame's
 * finish(), which hides the widget and stores the answer; the destructor supplies an empty one if
 * none was given. Resizes of the window lead back to placeCard().
 */
#include "app/apps/orders/dispatcher/order_dialog_frame.h"

#include <qcoro/qcorosignal.h>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/widgets/ui_style.h"

namespace kestrio {

// The flag and value are set before the signal, because a receiver may read value() at once.
void DialogOutcome::finish(std::any value) {
  if (done_) return;
  done_ = true;
  value_ = std::move(value);
  emit finished();
}

OrderDialogFrame::OrderDialogFrame(QWidget* host, int maxWidth)
    : QWidget(host ? host->window() : nullptr), card_(new QFrame(this)), content_(new QWidget), maxWidth_(maxWidth) {
  setAttribute(Qt::WA_StyledBackground, false);
  ui::setRole(card_, "card");
  card_->setAttribute(Qt::WA_StyledBackground);
  auto* frame = new QVBoxLayout(card_);
  frame->setContentsMargins(1, 1, 1, 1);
  auto* scroll = new QScrollArea(card_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  scroll->setWidget(content_);
  frame->addWidget(scroll);
  if (QWidget* window = parentWidget()) {
    // Qt does not resize a child along with its parent unless a layout does it, so eventFilter()
    // copies the window's new size.
    window->installEventFilter(this);
    setGeometry(window->rect());
  }
  // The window lies outside the store's styled frame: the dialog takes the host's look.
  ui::applyStyle(this, ui::paletteOf(host));
  // No focus of its own: a tap on a key must leave it in the text field.
  setFocusPolicy(Qt::NoFocus);
}

// The queued lambda holds its own shared_ptr, so the outcome lives until the call runs, although
// the member is gone by then.
OrderDialogFrame::~OrderDialogFrame() {
  // Gone without an answer (the window closed): wake the caller from the event loop,
  // not from inside this destructor.
  if (!outcome_->done())
    QMetaObject::invokeMethod(
        outcome_.get(), [o = outcome_] { o->finish({}); }, Qt::QueuedConnection);
}

void OrderDialogFrame::finish(std::any value) {
  if (outcome_->done()) return;
  hide();
  // Deferred, since the caller may be the click handler of a button inside this frame.
  deleteLater();
  outcome_->finish(std::move(value));
}

QPushButton* OrderDialogFrame::addActions(QBoxLayout* layout, const QString& confirmLabel, const QString& cancelLabel) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* cancel =
      new QPushButton(cancelLabel.isEmpty() ? texts_.text(QStringLiteral("dialog_cancel")) : cancelLabel, content_);
  ui::setRole(cancel, "text");
  cancel->setFocusPolicy(Qt::NoFocus);
  auto* confirm = new QPushButton(confirmLabel, content_);
  ui::setRole(confirm, "filled");
  confirm->setFocusPolicy(Qt::NoFocus);
  // The lambda drops the signal's bool, which could otherwise convert to std::any and pass for an
  // answer.
  connect(cancel, &QPushButton::clicked, this, [this] { finish(); });
  row->addWidget(cancel);
  row->addWidget(confirm);
  layout->addLayout(row);
  return confirm;
}

void OrderDialogFrame::addCancelRow(QBoxLayout* layout) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* cancel = new QPushButton(texts_.text(QStringLiteral("dialog_cancel")), content_);
  ui::setRole(cancel, "text");
  cancel->setFocusPolicy(Qt::NoFocus);
  connect(cancel, &QPushButton::clicked, this, [this] { finish(); });
  row->addWidget(cancel);
  layout->addLayout(row);
}

QCoro::Task<std::any> OrderDialogFrame::run(OrderDialogFrame* frame) {
  // A copy, since the frame may be deleted before the coroutine resumes; nothing after the wait
  // touches the frame.
  std::shared_ptr<DialogOutcome> outcome = frame->outcome();
  frame->placeCard();
  frame->show();
  frame->raise();
  // Once shown, the content has its style's sizes.
  frame->placeCard();
  // A signal sent before the wait is not repeated, so an outcome already done must skip it.
  if (!outcome->done()) co_await qCoro(outcome.get(), &DialogOutcome::finished);
  co_return outcome->value();
}

bool OrderDialogFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    placeCard();
  }
  return QWidget::eventFilter(watched, event);
}

// In a 1024 by 768 window with maxWidth_ 480 the card is 480 wide; content needing 300 gives a
// height of 304, placed at (272, 232), while content needing 900 is cut to 691 and scrolls. The
// floors of 200 and 80 win over the window's size.
void OrderDialogFrame::placeCard() {
  const int width = std::max(200, std::min(maxWidth_, this->width() - 32));
  const int maxHeight = static_cast<int>(this->height() * 0.9);
  card_->setFixedWidth(width);
  content_->setMinimumWidth(0);
  content_->ensurePolished();
  const int inner = width - 2;
  // heightForWidth() gives -1 for a layout whose height does not depend on its width; the size
  // hints then decide.
  const int wanted = content_->layout() ? content_->layout()->heightForWidth(inner) : -1;
  const int needed = std::max({wanted, content_->sizeHint().height(), content_->minimumSizeHint().height()});
  const int height = std::min(needed + 4, maxHeight);
  card_->setFixedHeight(std::max(height, 80));
  card_->move((this->width() - width) / 2, (this->height() - card_->height()) / 2);
}

void OrderDialogFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, 110));
}

void OrderDialogFrame::mousePressEvent(QMouseEvent* event) {
  if (!card_->geometry().contains(event->position().toPoint())) finish();
}

// The frame takes no focus itself, so keys arrive here from a focused child that ignored them.
void OrderDialogFrame::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    finish();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace kestrio
