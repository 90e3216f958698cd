/*
 * Draws the store's footer from two small pure mappings, one that turns hold state into a label
 * and one that turns a connection status into a coloured dot. The constructor builds the fixed
 * widgets once; afterwards setHold and refreshDot only restyle them. Hold state is pushed in by
 * the owner, while the dot follows the events service through its changed signal. The power menu
 * acts on nothing itself and only emits the value of the chosen entry.
 */
#include "app/pages/store/store_status_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "app/platform/build_number.h"
#include "app/services/events/store_events_service.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

// With a release order, a running timer and 2 held orders, the text is "HOLD · 2". With no release
// order the default result goes back, and its shown flag is false.
HoldIndicator holdIndicator(bool releaseOrder, bool timerRunning, int heldOrders, const QColor& outline) {
  HoldIndicator h;
  if (!releaseOrder) return h;
  h.shown = true;
  h.timerRunning = timerRunning;
  h.text = heldOrders > 0 ? QStringLiteral("HOLD · %1").arg(heldOrders) : QStringLiteral("HOLD");
  // A stopped timer is tested first, so it stays red however many orders are held.
  if (!timerRunning)
    h.color = Qt::red;
  else
    h.color = heldOrders == 0 ? outline : QColor::fromRgba(0xFFF4511E);
  h.tooltip = timerRunning ? QStringLiteral("Hold timer running") : QStringLiteral("Hold timer not running");
  return h;
}

RealtimeDot realtimeDot(RealtimeConnectionStatus status) {
  switch (status) {
    case RealtimeConnectionStatus::connecting:
      return {QColor(0xFF, 0x98, 0x00), QStringLiteral("Connecting...")};
    case RealtimeConnectionStatus::connected:
      return {QColor(0x43, 0xA0, 0x47), QStringLiteral("Realtime connected")};
    case RealtimeConnectionStatus::error:
      return {QColor(0xE5, 0x39, 0x35), QStringLiteral("Connection error")};
    // Breaks to the grey result below, which also catches a value outside the enum, so the
    // function returns on every path.
    case RealtimeConnectionStatus::disconnected:
      break;
  }
  return {QColor(0x9E, 0x9E, 0x9E), QStringLiteral("Disconnected")};
}

StoreStatusBar::StoreStatusBar(QWidget* parent)
    : QWidget(parent), power_(new QToolButton), hold_(new QLabel), build_(new QLabel), dot_(new QLabel) {
  ui::setRole(this, "footer");
  setAttribute(Qt::WA_StyledBackground);
  setMinimumHeight(56);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 4, 16, 4);
  layout->setSpacing(12);

  power_->setText(QStringLiteral("⏻"));
  power_->setToolTip(QStringLiteral("Power Options"));
  power_->setAccessibleName(QStringLiteral("Power Options"));
  power_->setFixedSize(48, 48);
  power_->setPopupMode(QToolButton::InstantPopup);
  power_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
  ui::setRole(power_, "tonal");
  auto* menu = new QMenu(power_);
  const struct {
    const char* glyph;
    const char* label;
    const char* value;
  } entries[] = {{"⛶", "Full Screen", "fullscreen"},
                 {"🗗", "Windowed", "windowed"},
                 {"🗕", "Minimize", "minimize"},
                 {nullptr, nullptr, nullptr},
                 {"🚪", "Exit Store", "back_to_stores"}};
  for (const auto& e : entries) {
    // The row without a label marks the separator, and must be skipped before its null strings are
    // read.
    if (!e.label) {
      menu->addSeparator();
      continue;
    }
    const QString value = QString::fromLatin1(e.value);
    QAction* action = menu->addAction(QString::fromUtf8(e.glyph) + QStringLiteral("  ") + QString::fromLatin1(e.label));
    action->setData(value);
    // The value is captured by copy because the table row is gone by the time the action fires.
    connect(action, &QAction::triggered, this, [this, value] { emit powerChosen(value); });
  }
  power_->setMenu(menu);
  layout->addWidget(power_);
  layout->addStretch(1);

  QFont bold = hold_->font();
  bold.setBold(true);
  hold_->setFont(bold);
  // Stays hidden until setHold reports a release order.
  hold_->hide();
  layout->addWidget(hold_);

  const QString& build = appBuildNumber();
  build_->setText(build);
  ui::setRole(build_, "caption");
  build_->setVisible(!build.isEmpty());
  layout->addWidget(build_);

  dot_->setFixedSize(10, 10);
  layout->addWidget(dot_);
  refreshDot();
}

void StoreStatusBar::setHold(bool releaseOrder, bool timerRunning, int heldOrders) {
  // The outline colour is read from the palette on this call, so a changed palette shows at the
  // next setHold.
  const HoldIndicator h = holdIndicator(releaseOrder, timerRunning, heldOrders, ui::paletteOf(this).outline);
  hold_->setVisible(h.shown);
  if (!h.shown) return;
  // The timer icon is crossed out while the timer is stopped.
  hold_->setText((h.timerRunning ? QStringLiteral("⏱ ") : QStringLiteral("⏱̸ ")) + h.text);
  hold_->setToolTip(h.tooltip);
  hold_->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(h.color)));
}

void StoreStatusBar::setEventsService(StoreEventsService* events) {
  // Drops the previous service's signal first, so a replaced service no longer repaints the dot.
  disconnect(eventsConnection_);
  events_ = events;
  if (events_) eventsConnection_ = connect(events_, &StoreEventsService::changed, this, &StoreStatusBar::refreshDot);
  // Repaints at once, since the new service may not emit changed for some time.
  refreshDot();
}

void StoreStatusBar::refreshDot() {
  const RealtimeDot d = realtimeDot(events_ ? events_->connectionStatus() : RealtimeConnectionStatus::disconnected);
  dot_->setToolTip(d.tooltip);
  dot_->setAccessibleName(d.tooltip);
  // A radius of 5 on the 10 by 10 label makes a circle.
  dot_->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(ui::css(d.color)));
}

}  // namespace kestrio
