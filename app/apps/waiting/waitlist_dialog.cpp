/*
 * Lays a dimmed layer over a host widget with a centred card on it, which the caller fills with
 * content and buttons. ask() shows the layer and suspends until finished is emitted. Answer
 * buttons, the floating close button and, where allowed, a press beside the card all end in
 * finish(), which lets one answer through. place() sizes and centres the card again whenever the
 * layer or the card's width changes.
 */
#include "app/apps/waiting/waitlist_dialog.h"

#include <QCoro/QCoroSignal>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/ui_style.h"

namespace kestrio {

WaitlistDialog::WaitlistDialog(QWidget* host, const QString& title, bool closesOnScrim)
    : QWidget(host), closesOnScrim_(closesOnScrim) {
  setObjectName(QStringLiteral("waitlistDialog"));
  setAttribute(Qt::WA_NoSystemBackground);
  card_ = new QFrame(this);
  card_->setObjectName(QStringLiteral("waitlistDialogCard"));
  ui::setRole(card_, "card");
  card_->setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(24, 20, 24, 16);
  column->setSpacing(12);
  auto* heading = new QLabel(title, card_);
  heading->setObjectName(QStringLiteral("waitlistDialogTitle"));
  heading->setTextFormat(Qt::PlainText);
  ui::setRole(heading, "title");
  column->addWidget(heading);
  content_ = new QVBoxLayout;
  content_->setSpacing(10);
  column->addLayout(content_);
  actions_ = new QHBoxLayout;
  actions_->addStretch();
  column->addLayout(actions_);
  // The layer is in no layout of the host, so watching the host's resize events is what keeps it
  // covering the whole area.
  host->installEventFilter(this);
  setGeometry(host->rect());
}

QPushButton* WaitlistDialog::addAnswer(const QString& text, const char* role, bool answer) {
  QPushButton* button = addAction(text, role);
  connect(button, &QPushButton::clicked, this, [this, answer] { finish(answer); });
  return button;
}

QPushButton* WaitlistDialog::addAction(const QString& text, const char* role) {
  auto* button = new QPushButton(text, card_);
  if (role) ui::setRole(button, role);
  actions_->addWidget(button);
  return button;
}

QToolButton* WaitlistDialog::addFloatingClose(const QString& tooltip) {
  close_ = new QToolButton(this);
  close_->setObjectName(QStringLiteral("waitlistDialogClose"));
  close_->setText(QStringLiteral("✕"));
  close_->setToolTip(tooltip);
  close_->setFixedSize(36, 36);
  const ui::Palette& palette = ui::paletteOf(parentWidget());
  close_->setStyleSheet(QStringLiteral("QToolButton { border-radius: 18px; background: %1; color: %2; font-size: 16px; }")
                            .arg(ui::css(palette.surfaceContainerHighest), ui::css(palette.onSurface)));
  connect(close_, &QToolButton::clicked, this, [this] { finish(false); });
  place();
  return close_;
}

void WaitlistDialog::setCardWidth(int width) {
  card_->setFixedWidth(width);
  place();
}

QCoro::Task<bool> WaitlistDialog::ask() {
  // The dialog is a child of its host and can be destroyed along with it during the wait; the
  // guard keeps deleteLater() from being called on a dead object.
  QPointer<WaitlistDialog> self(this);
  show();
  raise();
  place();
  const bool answer = co_await qCoro(this, &WaitlistDialog::finished);
  // Deleted only now: the resumption is queued to the dialog, and a dialog deleted as it
  // finished would take it along unrun, so its answer would never reach the page.
  if (self) deleteLater();
  co_return answer;
}

void WaitlistDialog::finish(bool answer) {
  // A second click or press finds done_ set and does nothing. It isn't reset, so each dialog
  // answers once.
  if (done_) return;
  done_ = true;
  hide();
  emit finished(answer);
}

void WaitlistDialog::tapAt(const QPoint& point) {
  // Null means bare scrim, since the card and its contents are child widgets. A hit on a label or
  // on the card itself does nothing.
  QWidget* target = childAt(point);
  if (!target) {
    if (closesOnScrim_) finish(false);
    return;
  }
  if (auto* button = qobject_cast<QAbstractButton*>(target)) button->click();
}

void WaitlistDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, 138));
}

void WaitlistDialog::mousePressEvent(QMouseEvent* event) {
  // A press on an empty part of the card can be passed up to here, so the position is checked
  // before closing. Accepting the event keeps it from going on to the page beneath.
  if (!card_->geometry().contains(event->position().toPoint()) && closesOnScrim_) finish(false);
  event->accept();
}

void WaitlistDialog::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

bool WaitlistDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void WaitlistDialog::place() {
  card_->adjustSize();
  QSize size = card_->sizeHint().expandedTo(card_->minimumSize());
  // Equal limits mean setCardWidth() has fixed the width, which then wins over the size hint.
  if (card_->minimumWidth() == card_->maximumWidth()) size.setWidth(card_->minimumWidth());
  // In a host 800 pixels high the card is asked to take at most 784, leaving 8 above and below.
  size = size.boundedTo(this->size() - QSize(16, 16));
  card_->resize(size);
  card_->move((width() - size.width()) / 2, (height() - size.height()) / 2);
  if (close_) {
    // Puts the button's centre 4 pixels inside the card's top right corner, so it overlaps the
    // edge; raise() keeps it above the card.
    close_->move(card_->geometry().right() - close_->width() / 2 - 4, card_->geometry().top() - close_->height() / 2 + 4);
    close_->raise();
  }
}

}  // namespace kestrio
