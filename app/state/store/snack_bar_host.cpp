/*
 * Shows one message at a time in a frame that floats over its parent widget. showSnackBar refills
 * the same label and buttons, so a newer message replaces the one on show. The timer, the close
 * button and the action button all lead to dismiss, which hides the frame for reuse instead of
 * deleting it.
 */
#include "app/state/store/snack_bar_host.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace kestrio {

SnackBarHost::SnackBarHost(QWidget* parent)
    : QFrame(parent),
      text_(new QLabel(this)),
      action_(new QPushButton(this)),
      close_(new QPushButton(QStringLiteral("\u2715"), this)),
      timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("snackBarHost"));
  text_->setWordWrap(true);
  action_->setFlat(true);
  close_->setFlat(true);
  close_->setToolTip(QStringLiteral("Dismiss"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 8, 8, 8);
  layout->addWidget(text_, 1);
  layout->addWidget(action_);
  layout->addWidget(close_);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &SnackBarHost::dismiss);
  connect(action_, &QPushButton::clicked, this, &SnackBarHost::pressAction);
  connect(close_, &QPushButton::clicked, this, &SnackBarHost::dismiss);
  // The parent must not be null: its events are filtered here and place() measures it.
  parent->installEventFilter(this);
  hide();
}

void SnackBarHost::showSnackBar(SnackBar snack) {
  const QColor background = snack.background.value_or(QColor(0x32, 0x32, 0x32));
  const QString fg = background.lightnessF() > 0.6 ? QStringLiteral("#1c1b1f") : QStringLiteral("#ffffff");
  setStyleSheet(QStringLiteral("#snackBarHost { background: %1; border-radius: 8px; }"
                               " QLabel { color: %2; font-size: 14px; }"
                               " QPushButton { color: %2; font-weight: bold; padding: 6px 10px; border: none; }")
                    .arg(background.name(), fg));
  text_->setText(snack.message);
  action_->setText(snack.actionLabel);
  action_->setVisible(!snack.actionLabel.isEmpty());
  onAction_ = std::move(snack.onAction);
  place();
  show();
  raise();
  // A timer still running from an earlier message would hide a persistent one.
  if (snack.persistent)
    timer_->stop();
  else
    timer_->start(snack.durationMs);
}

QString SnackBarHost::current() const { return isVisible() ? text_->text() : QString(); }
QString SnackBarHost::actionLabel() const { return action_->isVisible() ? action_->text() : QString(); }

void SnackBarHost::pressAction() {
  // Taken out first because dismiss() clears onAction_. Running it last lets the action show a new
  // bar that dismiss() does not hide.
  auto action = std::move(onAction_);
  dismiss();
  if (action) action();
}

void SnackBarHost::dismiss() {
  timer_->stop();
  onAction_ = nullptr;
  hide();
}

bool SnackBarHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
  return QFrame::eventFilter(watched, event);
}

void SnackBarHost::place() {
  QWidget* host = parentWidget();
  // A parent 400 wide gives 368, one of 1000 gives 560, and one of 150 gives 200. The width is
  // fixed before adjustSize() because the height of wrapped text depends on it.
  setFixedWidth(std::max(std::min(host->width() - 32, 560), 200));
  adjustSize();
  move((host->width() - width()) / 2, host->height() - height() - 24);
}

}  // namespace kestrio
