/*
 * Shows one message at a time in a label over its parent widget, and hides it again by a
 * single-shot timer unless the message is persistent. Each new message replaces the style, text
 * and timer of the one before, and a resize of the parent places the label anew.
 */
#include "app/pages/store/home_snack_bar.h"

#include <QEvent>
#include <QTimer>

#include "app/widgets/ui_style.h"

namespace kestrio {

HomeSnackBar::HomeSnackBar(QWidget* parent) : QLabel(parent), timer_(new QTimer(this)) {
  setAlignment(Qt::AlignCenter);
  setWordWrap(true);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &QWidget::hide);
  // The label places itself by the parent's size, so it has to see the parent's resizes; parent
  // must not be null.
  parent->installEventFilter(this);
  hide();
}

void HomeSnackBar::showSnackBar(SnackBar snack) {
  const ui::Palette& p = ui::paletteOf(parentWidget());
  const QColor background = snack.background.value_or(p.dark ? p.surfaceContainerHighest : QColor(0x32, 0x32, 0x32));
  setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 12px 16px;"
                               " font-size: 14px; }")
                    .arg(ui::css(background), ui::css(p.dark ? p.onSurface : QColor(Qt::white))));
  setText(snack.message);
  place();
  show();
  raise();
  // A timer still running from an earlier message would hide a persistent one, so it is stopped.
  if (snack.persistent)
    timer_->stop();
  else
    timer_->start(snack.durationMs);
}

bool HomeSnackBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QLabel::eventFilter(watched, event);
}

void HomeSnackBar::place() {
  QWidget* host = parentWidget();
  const int width = std::min(host->width() - 32, 560);
  setFixedWidth(std::max(width, 120));
  adjustSize();
  // Above the status bar, centred.
  move((host->width() - this->width()) / 2, host->height() - height() - 72);
}

}  // namespace kestrio
