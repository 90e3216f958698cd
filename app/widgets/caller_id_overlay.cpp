/*
 * Lays an incoming-call banner and a draggable calls button over a child widget, and keeps the
 * caller ID service connected. Service signals and user actions change the state, and rebuild()
 * then derives what is shown from it, so a change to the call or to the drag state must be
 * followed by a rebuild. The first rebuild that finds the feature enabled, a saved port and a
 * stopped service starts it once; after that, failures and stops go through the reconnect timer.
 */
#include "app/widgets/caller_id_overlay.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/services/caller_id/caller_id_service.h"
#include "app/widgets/phone_format.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

// Only a Json true counts. A missing station, a missing flag or a value of another type reads as
// off, so {"A": {"caller_id": 1}} gives false for "A".
bool callerIdEnabled(const Json& usersData, const QString& station) {
  if (station.isEmpty() || !usersData.is_object()) return false;
  const auto it = usersData.find(station.toStdString());
  if (it == usersData.end() || !it->is_object()) return false;
  const auto flag = it->find("caller_id");
  return flag != it->end() && flag->is_boolean() && flag->get<bool>();
}

// The service is held by reference and is still used in the destructor, so it must outlive the
// overlay. The child is reparented and deleted with the overlay.
CallerIdOverlay::CallerIdOverlay(CallerIdService& service, CallerIdOverlayContext context, QWidget* child,
                                 QWidget* parent)
    : QWidget(parent),
      service_(service),
      context_(std::move(context)),
      child_(child),
      bannerTimer_(new QTimer(this)),
      reconnectTimer_(new QTimer(this)) {
  if (child_) child_->setParent(this);
  bannerTimer_->setSingleShot(true);
  connect(bannerTimer_, &QTimer::timeout, this, &CallerIdOverlay::dismiss);
  reconnectTimer_->setSingleShot(true);
  // Checked again when the timer fires, since the service may have come up meanwhile. Dropping the
  // task does not cancel it: a QCoro task starts at once and runs on.
  connect(reconnectTimer_, &QTimer::timeout, this, [this] {
    if (!service_.isRunning() && savedPort_) (void)service_.start(*savedPort_);
  });

  banner_ = new QFrame(this);
  ui::setRole(banner_, "banner");
  banner_->setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(banner_);
  row->setContentsMargins(16, 10, 8, 10);
  row->setSpacing(14);
  auto* ring = new QLabel(QStringLiteral("📞"), banner_);
  ring->setStyleSheet(QStringLiteral("font-size: 26px;"));
  row->addWidget(ring);
  auto* text = new QVBoxLayout;
  auto* incoming = new QLabel(QStringLiteral("Incoming Call"), banner_);
  incoming->setStyleSheet(QStringLiteral("font-size: 12px;"));
  bannerNumber_ = new QLabel(banner_);
  ui::setRole(bannerNumber_, "bignumber");
  bannerName_ = new QLabel(banner_);
  text->addWidget(incoming);
  text->addWidget(bannerNumber_);
  text->addWidget(bannerName_);
  row->addLayout(text, 1);
  auto* tap = new QVBoxLayout;
  auto* touch = new QLabel(QStringLiteral("👆"), banner_);
  touch->setAlignment(Qt::AlignCenter);
  auto* tapText = new QLabel(QStringLiteral("Tap to order"), banner_);
  tapText->setStyleSheet(QStringLiteral("font-size: 12px;"));
  tap->addWidget(touch);
  tap->addWidget(tapText);
  row->addLayout(tap);
  auto* close = new QToolButton(banner_);
  close->setText(QStringLiteral("✕"));
  close->setToolTip(QStringLiteral("Dismiss"));
  ui::setRole(close, "icon");
  connect(close, &QToolButton::clicked, this, &CallerIdOverlay::dismiss);
  row->addWidget(close);
  // A QFrame has no clicked signal, so taps on the banner, and on labels that pass them up, are
  // caught by the event filter.
  banner_->installEventFilter(this);
  banner_->hide();

  button_ = new QFrame(this);
  ui::setRole(button_, "card");
  button_->setCursor(Qt::OpenHandCursor);
  button_->setMinimumHeight(48);
  auto* brow = new QHBoxLayout(button_);
  brow->setContentsMargins(12, 6, 14, 6);
  brow->setSpacing(8);
  buttonIcon_ = new QLabel(QStringLiteral("☎"), button_);
  buttonIcon_->setStyleSheet(QStringLiteral("font-size: 18px;"));
  brow->addWidget(buttonIcon_);
  auto* calls = new QLabel(QStringLiteral("Calls"), button_);
  calls->setStyleSheet(QStringLiteral("font-weight: 600;"));
  brow->addWidget(calls);
  dot_ = new QLabel(button_);
  dot_->setFixedSize(10, 10);
  brow->addWidget(dot_);
  button_->installEventFilter(this);
  button_->hide();

  connect(&service_, &CallerIdService::callReceived, this, &CallerIdOverlay::onIncomingCall);
  connect(&service_, &CallerIdService::statusChanged, this, &CallerIdOverlay::onStatusChanged);
  // Without this hook, or without a saved port, the overlay does not start the service by itself.
  if (context_.readSavedPort) {
    savedPort_ = context_.readSavedPort();
    settingsLoaded_ = savedPort_.has_value();
  }
  if (service_.history().isEmpty()) service_.addSampleCall();
  rebuild();
}

// The signals are cut before the service stops; otherwise its status change could call back into
// an overlay being destroyed and start the reconnect timer again.
CallerIdOverlay::~CallerIdOverlay() {
  bannerTimer_->stop();
  reconnectTimer_->stop();
  disconnect(&service_, nullptr, this, nullptr);
  service_.stop();
}

// isHidden() reads the widget's own flag, so the answer holds even while the window itself is not
// shown.
bool CallerIdOverlay::bannerShown() const { return !banner_->isHidden(); }
bool CallerIdOverlay::historyButtonShown() const { return !button_->isHidden(); }
bool CallerIdOverlay::reconnectPending() const { return reconnectTimer_->isActive(); }

void CallerIdOverlay::rebuild() {
  // Asked anew at each rebuild; a missing callback counts as off. A call that arrives while off is
  // kept but not shown.
  enabled_ = context_.enabled && context_.enabled();
  banner_->setVisible(enabled_ && currentCall_.has_value());
  if (currentCall_) {
    bannerNumber_->setText(formatPhoneNumber(currentCall_->phoneNumber));
    bannerName_->setText(currentCall_->name.value_or(QString()));
    bannerName_->setVisible(currentCall_->name.has_value());
  }
  const bool running = service_.isRunning();
  // A saved port, a running service or any past call is enough to show the button, so the history
  // can be reached while disconnected.
  button_->setVisible(enabled_ && (savedPort_ || running || !service_.history().isEmpty()));
  const ui::Palette& p = ui::paletteOf(this);
  dot_->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;")
                          .arg(ui::css(running ? p.success : p.error)));
  buttonIcon_->setText(dragging_ ? QStringLiteral("✥") : QStringLiteral("☎"));
  placeOverlays();

  if (enabled_ && savedPort_ && !running && !autoStartAttempted_) {
    // Set before the start is queued, so rebuilds that happen in between do not queue a second
    // one.
    autoStartAttempted_ = true;
    // After the current frame, so the port never starts in the middle of a rebuild.
    QTimer::singleShot(0, this, [this]() -> void {
      // The pointer is passed as a parameter because a coroutine copies its parameters into its
      // frame, while a capture would die with the lambda. It turns null if the overlay is deleted
      // during the wait.
      [](QPointer<CallerIdOverlay> self) -> QCoro::Task<> {
        // The event loop ran since this was queued, so the conditions are checked again.
        if (!self->settingsLoaded_ || !self->savedPort_ || self->service_.isRunning()) co_return;
        const bool ok = co_await self->service_.start(*self->savedPort_);
        if (self && !ok && self->savedPort_) self->scheduleReconnect();
      }(this);
    });
  }
}

// A further failure restarts the full wait, so at most one attempt is pending.
void CallerIdOverlay::scheduleReconnect() {
  reconnectTimer_->stop();
  reconnectTimer_->start(ms(kReconnectSeconds));
}

// A stop reported before the automatic start was tried schedules nothing; that first attempt
// belongs to rebuild().
void CallerIdOverlay::onStatusChanged(bool running) {
  if (running) reconnectTimer_->stop();
  else if (savedPort_ && autoStartAttempted_) scheduleReconnect();
  rebuild();
}

// A second call replaces the first one and gets the full display time, because the old timer is
// stopped.
void CallerIdOverlay::onIncomingCall(const CallerIdData& call) {
  bannerTimer_->stop();
  currentCall_ = call;
  QApplication::beep();
  bannerTimer_->start(ms(kBannerSeconds));
  rebuild();
}

void CallerIdOverlay::dismiss() {
  bannerTimer_->stop();
  currentCall_.reset();
  rebuild();
}

void CallerIdOverlay::tapBanner() {
  if (!currentCall_) return;
  // Copied first, because dismiss() clears the call it comes from.
  const QString phone = currentCall_->phoneNumber;
  dismiss();
  if (context_.navigate) context_.navigate(deliveryOrderRoute(context_.storeId, phone));
}

// The x offset counts from the right edge, so a move to the right lowers it, while y counts from
// the top. In a width of 1000, x stays within 8 to 880. The inner max keeps the upper bound from
// falling under 8 in a tiny window, as std::clamp requires.
void CallerIdOverlay::dragBy(QPoint delta) {
  buttonOffset_.setX(std::clamp(buttonOffset_.x() - delta.x(), 8, std::max(8, width() - 120)));
  buttonOffset_.setY(std::clamp(buttonOffset_.y() + delta.y(), 8, std::max(8, height() - 60)));
  placeOverlays();
}

// The banner and the button are raised on each placement, which keeps them above the child.
void CallerIdOverlay::placeOverlays() {
  if (child_) child_->setGeometry(rect());
  banner_->setGeometry(12, 8, width() - 24, banner_->sizeHint().height());
  banner_->raise();
  button_->adjustSize();
  button_->move(width() - buttonOffset_.x() - button_->width(), buttonOffset_.y());
  button_->raise();
}

void CallerIdOverlay::resizeEvent(QResizeEvent*) { placeOverlays(); }

bool CallerIdOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == banner_ && event->type() == QEvent::MouseButtonRelease) {
    tapBanner();
    return true;
  }
  if (watched == button_) {
    auto* me = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        pressPos_ = me->globalPosition().toPoint();
        moved_ = false;
        return true;
      case QEvent::MouseMove: {
        const QPoint now = me->globalPosition().toPoint();
        // Up to 4 pixels of movement still count as a tap, so an unsteady finger opens the history
        // instead of dragging.
        if (!dragging_ && (now - pressPos_).manhattanLength() > 4) {
          dragging_ = true;
          moved_ = true;
          rebuild();
        }
        if (dragging_) {
          dragBy(now - pressPos_);
          // Moves the reference point along, so each step adds only the distance since the last
          // event.
          pressPos_ = now;
        }
        return true;
      }
      case QEvent::MouseButtonRelease:
        // Letting go after a drag only restores the icon; the history is requested by a press that
        // did not become a drag.
        if (dragging_) {
          dragging_ = false;
          rebuild();
        } else if (!moved_) {
          emit historyRequested();
        }
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kestrio
