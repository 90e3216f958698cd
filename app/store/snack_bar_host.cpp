/*
 * Shows one message at a time in a frame laid over its parent. showSnackBar installs the new
 * texts, buttons and callbacks, takes its colours from the screen below, places the bar and starts
 * the timer unless the snack is persistent. The timeout, the close button and the action button
 * end in dismiss, which hides the bar and reports the closing; for a replaced snack showSnackBar
 * reports it. Callbacks leave their fields before they run, so one that shows another snack
 * neither runs twice nor clears the new one's.
 */
#include "app/store/snack_bar_host.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <utility>

#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// The deepest widget of host at `at` other than the bar: its theme is the bar's.
const QWidget* widgetUnder(const QWidget* host, const QWidget* bar, QPoint at) {
  // Later siblings lie on top, so walking backwards meets the topmost widget first.
  const QObjectList& children = host->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* w = qobject_cast<QWidget*>(*it);
    if (!w || w == bar || w->isWindow() || w->isHidden() || !w->geometry().contains(at)) continue;
    const QWidget* deeper = w->childAt(w->mapFromParent(at));
    return deeper ? deeper : w;
  }
  return host;
}

}  // namespace

SnackBarHost::SnackBarHost(QWidget* parent, int bottomInset)
    : QFrame(parent),
      bottomInset_(bottomInset),
      text_(new QLabel(this)),
      action_(new QPushButton(this)),
      close_(new QPushButton(QStringLiteral("\u2715"), this)),
      timer_(new QTimer(this)) {
  setObjectName(QStringLiteral("snackBarHost"));
  text_->setWordWrap(true);
  action_->setObjectName(QStringLiteral("snackAction"));
  action_->setFlat(true);
  close_->setObjectName(QStringLiteral("snackClose"));
  close_->setFlat(true);
  close_->setToolTip(QStringLiteral("Dismiss"));
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(text_, 1);
  layout->addWidget(action_);
  layout->addWidget(close_);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &SnackBarHost::dismiss);
  connect(action_, &QPushButton::clicked, this, &SnackBarHost::pressAction);
  connect(close_, &QPushButton::clicked, this, &SnackBarHost::dismiss);
  // A child hears nothing of its parent's resizing by itself. The parent must not be null.
  parent->installEventFilter(this);
  // Hidden explicitly, or showing the parent would show an empty bar.
  hide();
}

void SnackBarHost::showSnackBar(SnackBar snack) {
  // The bar shown until now goes.
  auto replaced = std::exchange(onClosed_, std::move(snack.onClosed));
  const bool hasAction = !snack.actionLabel.isEmpty();
  const bool buttons = hasAction || snack.persistent;
  text_->setText(snack.message);
  action_->setText(snack.actionLabel);
  action_->setVisible(hasAction);
  close_->setVisible(snack.persistent);
  // A plain message reads centred; one with buttons starts at the left, before them.
  text_->setAlignment(buttons ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
  layout()->setContentsMargins(buttons ? QMargins(16, 8, 8, 8) : QMargins(16, 12, 16, 12));
  setAttribute(Qt::WA_TransparentForMouseEvents, !buttons);
  onAction_ = std::move(snack.onAction);
  // Before place, because font and padding decide the bar's size.
  restyle(snack);
  place();
  show();
  raise();
  // A timed snack may have left the timer running, and it would close this one.
  if (snack.persistent)
    timer_->stop();
  else
    timer_->start(snack.durationMs);
  // Last, when the new snack is fully in place and may itself be replaced by the callback.
  if (replaced) replaced();
}

void SnackBarHost::restyle(const SnackBar& snack) {
  QWidget* host = parentWidget();
  // Samples just above the inset: in an 800 by 600 host with inset 24, the point (400, 575).
  const ui::Palette& p = ui::paletteOf(widgetUnder(host, this, {host->width() / 2, host->height() - bottomInset_ - 1}));
  QColor background = p.dark ? p.surfaceContainerHighest : QColor(0x32, 0x32, 0x32);
  QColor text = p.dark ? p.onSurface : QColor(Qt::white);
  if (snack.background) {
    // A colour of the caller's own: the text that reads on it.
    background = *snack.background;
    text = background.lightnessF() > 0.6 ? QColor(0x1c, 0x1b, 0x1f) : QColor(Qt::white);
  }
  // The screen's own rules reach the bar too; these name everything the bar shows.
  setStyleSheet(QStringLiteral("#snackBarHost { background: %1; border: none; border-radius: 8px; }"
                               " QLabel { background: transparent; color: %2; font-size: 14px; }"
                               " QPushButton { background: transparent; color: %2; font-size: 14px;"
                               " font-weight: bold; padding: 6px 10px; border: none; border-radius: 4px; }"
                               " QPushButton:hover, QPushButton:pressed { background: %3; }")
                    .arg(ui::css(background), ui::css(text), ui::css(ui::withAlpha(text, 0.12))));
}

void SnackBarHost::setBottomInset(int bottomInset) {
  bottomInset_ = bottomInset;
  if (isVisible()) place();
}

// Also empty while the host itself is hidden, since visibility depends on the ancestors.
QString SnackBarHost::current() const { return isVisible() ? text_->text() : QString(); }
QString SnackBarHost::actionLabel() const { return action_->isVisible() ? action_->text() : QString(); }

// The action is taken out before dismiss clears it, and runs after the bar has gone, so a snack it
// shows stays up.
void SnackBarHost::pressAction() {
  auto action = std::move(onAction_);
  dismiss();
  if (action) action();
}

void SnackBarHost::dismiss() {
  timer_->stop();
  onAction_ = nullptr;
  hide();
  if (auto closed = std::exchange(onClosed_, nullptr)) closed();
}

bool SnackBarHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
  return QFrame::eventFilter(watched, event);
}

// Keeps 16 pixels free on both sides, within 200 to 560: a host 800 wide gives 560, 400 gives 368,
// 220 gives 200. The width is fixed first, so adjustSize can find the height of the wrapped text
// that the move needs.
void SnackBarHost::place() {
  QWidget* host = parentWidget();
  setFixedWidth(std::max(std::min(host->width() - 32, 560), 200));
  adjustSize();
  move((host->width() - width()) / 2, host->height() - height() - bottomInset_);
}

}  // namespace kestrio
