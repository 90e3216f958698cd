#include "app/apps/caller_id/caller_id_overlay.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "app/services/caller_id/caller_id_service.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/phone_format.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

// The draggable "Calls" button: icon, label and connection dot on a raised pill. While
// dragged it lifts (elevation 8 instead of 4), fades to 80 % and grows to 110 %.
class CallsButton : public QWidget {
 public:
  static constexpr int kMargin = 14;  // room for the larger size and the shadow

  explicit CallsButton(QWidget* parent) : QWidget(parent), lift_(new QVariantAnimation(this)) {
    setCursor(Qt::OpenHandCursor);
    setAccessibleName(QStringLiteral("Calls"));
    lift_->setDuration(CallerIdOverlay::kDragLookMs);
    lift_->setStartValue(0.0);
    lift_->setEndValue(1.0);
    connect(lift_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      t_ = v.toReal();
      update();
    });
  }

  void setRunning(bool running) {
    if (running == running_) return;
    running_ = running;
    update();
  }
  void setDragging(bool dragging) {
    if (dragging == dragging_) return;
    dragging_ = dragging;
    lift_->stop();
    lift_->setStartValue(t_);
    lift_->setEndValue(dragging ? 1.0 : 0.0);
    lift_->start();
    update();
  }
  CallerIdOverlay::ButtonLook look() const { return {4 + 4 * t_, 1 - 0.2 * t_, 1 + 0.1 * t_}; }

  QSize sizeHint() const override {
    const QSize pill = pillSize();
    return {pill.width() + 2 * kMargin, pill.height() + 2 * kMargin};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ui::Palette& palette = ui::paletteOf(this);
    const CallerIdOverlay::ButtonLook l = look();
    p.setOpacity(l.opacity);
    const QSizeF pill = QSizeF(pillSize()) * l.scale;
    const QRectF body(QRectF(rect()).center() - QPointF(pill.width() / 2, pill.height() / 2), pill);
    const qreal radius = body.height() / 2;
    // A soft shadow: rings fading outwards, as deep as the elevation.
    p.setPen(Qt::NoPen);
    const int rings = static_cast<int>(l.elevation);
    for (int i = rings; i >= 1; --i) {
      p.setBrush(QColor(0, 0, 0, palette.dark ? 26 : 14));
      p.drawRoundedRect(body.adjusted(-i * 0.5, -i * 0.25, i * 0.5, i * 0.75 + l.elevation * 0.25), radius + i * 0.5,
                        radius + i * 0.5);
    }
    p.setBrush(palette.surfaceContainerHigh);
    p.setPen(QPen(palette.outlineVariant, 1));
    p.drawRoundedRect(body, radius, radius);

    p.translate(body.topLeft());
    p.scale(l.scale, l.scale);
    const qreal h = pillSize().height();
    const QPixmap icon = tintedGlyph(dragging_ ? QStringLiteral("✥") : QStringLiteral("☎"), kIconPx, palette.primary,
                                     devicePixelRatioF());
    const QSizeF iconSize = icon.deviceIndependentSize();
    p.drawPixmap(QPointF(kPadLeft, (h - iconSize.height()) / 2), icon);
    p.setFont(labelFont());
    p.setPen(palette.onSurface);
    const qreal labelX = kPadLeft + iconSize.width() + kGap;
    const int labelW = QFontMetrics(labelFont()).horizontalAdvance(QStringLiteral("Calls"));
    p.drawText(QRectF(labelX, 0, labelW + 1, h), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Calls"));
    p.setPen(Qt::NoPen);
    p.setBrush(running_ ? palette.success : palette.error);
    p.drawEllipse(QPointF(labelX + labelW + kGap + 5, h / 2), 5, 5);
  }

 private:
  static constexpr int kIconPx = 20;
  static constexpr int kPadLeft = 12;
  static constexpr int kGap = 8;

  QFont labelFont() const {
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    return f;
  }
  QSize pillSize() const {
    const int icon = static_cast<int>(std::ceil(kIconPx * 1.3));
    const int label = QFontMetrics(labelFont()).horizontalAdvance(QStringLiteral("Calls"));
    return {kPadLeft + icon + kGap + label + kGap + 10 + 14, 48};
  }

  QVariantAnimation* lift_;
  qreal t_ = 0;
  bool running_ = false;
  bool dragging_ = false;
};

bool callerIdEnabled(const Json& usersData, const QString& station) {
  if (station.isEmpty() || !usersData.is_object()) return false;
  const auto it = usersData.find(station.toStdString());
  if (it == usersData.end() || !it->is_object()) return false;
  const auto flag = it->find("caller_id");
  return flag != it->end() && flag->is_boolean() && flag->get<bool>();
}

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
  connect(reconnectTimer_, &QTimer::timeout, this, [this] {
    if (!service_.isRunning() && savedPort_) (void)service_.start(*savedPort_);
  });

  banner_ = new QFrame(this);
  ui::setRole(banner_, "banner");
  banner_->setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(banner_);
  row->setContentsMargins(16, 10, 8, 10);
  row->setSpacing(14);
  const PaletteTone onContainer = [](const ui::Palette& p) { return p.onPrimaryContainer; };
  row->addWidget(new RingingPhoneIcon(
      onContainer, [](const ui::Palette& p) { return ui::withAlpha(p.onPrimaryContainer, 0.14); }, banner_));
  auto* text = new QVBoxLayout;
  auto* incoming = new QLabel(QStringLiteral("Incoming Call"), banner_);
  ui::setRole(incoming, "caption");
  bannerNumber_ = new QLabel(banner_);
  ui::setRole(bannerNumber_, "bignumber");
  bannerName_ = new QLabel(banner_);
  text->addWidget(incoming);
  text->addWidget(bannerNumber_);
  text->addWidget(bannerName_);
  row->addLayout(text, 1);
  auto* tap = new QVBoxLayout;
  tap->setSpacing(2);
  tap->addWidget(new GlyphIcon(QStringLiteral("👆"), 26, onContainer, banner_), 0, Qt::AlignHCenter);
  auto* tapText = new QLabel(QStringLiteral("Tap to order"), banner_);
  ui::setRole(tapText, "caption");
  tap->addWidget(tapText);
  row->addLayout(tap);
  auto* close = new QToolButton(banner_);
  close->setText(QStringLiteral("✕"));
  close->setToolTip(QStringLiteral("Dismiss"));
  ui::setRole(close, "icon");
  connect(close, &QToolButton::clicked, this, &CallerIdOverlay::dismiss);
  row->addWidget(close);
  banner_->installEventFilter(this);
  banner_->hide();

  button_ = new CallsButton(this);
  button_->installEventFilter(this);
  button_->hide();

  connect(&service_, &CallerIdService::callReceived, this, &CallerIdOverlay::onIncomingCall);
  connect(&service_, &CallerIdService::statusChanged, this, &CallerIdOverlay::onStatusChanged);
  if (context_.readSavedPort) {
    savedPort_ = context_.readSavedPort();
    settingsLoaded_ = savedPort_.has_value();
  }
  if (service_.history().isEmpty()) service_.addSampleCall();
  rebuild();
}

CallerIdOverlay::~CallerIdOverlay() {
  bannerTimer_->stop();
  reconnectTimer_->stop();
  disconnect(&service_, nullptr, this, nullptr);
  service_.stop();
}

bool CallerIdOverlay::bannerShown() const { return !banner_->isHidden(); }
bool CallerIdOverlay::historyButtonShown() const { return !button_->isHidden(); }
CallerIdOverlay::ButtonLook CallerIdOverlay::buttonLook() const { return button_->look(); }
bool CallerIdOverlay::reconnectPending() const { return reconnectTimer_->isActive(); }

void CallerIdOverlay::rebuild() {
  enabled_ = context_.enabled && context_.enabled();
  banner_->setVisible(enabled_ && currentCall_.has_value());
  if (currentCall_) {
    bannerNumber_->setText(formatPhoneNumber(currentCall_->phoneNumber));
    bannerName_->setText(currentCall_->name.value_or(QString()));
    bannerName_->setVisible(currentCall_->name.has_value());
  }
  const bool running = service_.isRunning();
  button_->setVisible(enabled_ && (savedPort_ || running || !service_.history().isEmpty()));
  button_->setRunning(running);
  button_->setDragging(dragging_);
  placeOverlays();

  if (enabled_ && savedPort_ && !running && !autoStartAttempted_) {
    autoStartAttempted_ = true;
    // After the current frame, so the port never starts in the middle of a rebuild.
    QTimer::singleShot(0, this, [this]() -> void {
      [](QPointer<CallerIdOverlay> self) -> QCoro::Task<> {
        if (!self->settingsLoaded_ || !self->savedPort_ || self->service_.isRunning()) co_return;
        const bool ok = co_await self->service_.start(*self->savedPort_);
        if (self && !ok && self->savedPort_) self->scheduleReconnect();
      }(this);
    });
  }
}

void CallerIdOverlay::scheduleReconnect() {
  reconnectTimer_->stop();
  reconnectTimer_->start(ms(kReconnectSeconds));
}

void CallerIdOverlay::onStatusChanged(bool running) {
  if (running)
    reconnectTimer_->stop();
  else if (savedPort_ && autoStartAttempted_)
    scheduleReconnect();
  rebuild();
}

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
  const QString phone = currentCall_->phoneNumber;
  dismiss();
  if (context_.navigate) context_.navigate(deliveryOrderRoute(context_.storeId, phone));
}

void CallerIdOverlay::dragBy(QPoint delta) {
  buttonOffset_.setX(std::clamp(buttonOffset_.x() - delta.x(), 8, std::max(8, width() - 120)));
  buttonOffset_.setY(std::clamp(buttonOffset_.y() + delta.y(), 8, std::max(8, height() - 60)));
  placeOverlays();
}

void CallerIdOverlay::placeOverlays() {
  if (child_) child_->setGeometry(rect());
  banner_->setGeometry(12, 8, width() - 24, banner_->sizeHint().height());
  banner_->raise();
  button_->adjustSize();
  // The widget leaves room round the button for its drag look; the offsets are the button's.
  const int margin = CallsButton::kMargin;
  button_->move(width() - buttonOffset_.x() - button_->width() + margin, buttonOffset_.y() - margin);
  button_->raise();
}

void CallerIdOverlay::resizeEvent(QResizeEvent*) { placeOverlays(); }

bool CallerIdOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == banner_ && event->type() == QEvent::MouseButtonRelease) {
    tapBanner();
    return true;
  }
  if (watched == button_) {
    // Only the mouse cases below are mouse events; the button gets others too.
    auto position = [event] { return static_cast<QMouseEvent*>(event)->globalPosition().toPoint(); };
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        pressPos_ = position();
        moved_ = false;
        return true;
      case QEvent::MouseMove: {
        const QPoint now = position();
        if (!dragging_ && (now - pressPos_).manhattanLength() > 4) {
          dragging_ = true;
          moved_ = true;
          rebuild();
        }
        if (dragging_) {
          dragBy(now - pressPos_);
          pressPos_ = now;
        }
        return true;
      }
      case QEvent::MouseButtonRelease:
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
