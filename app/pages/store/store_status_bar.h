#pragma once
// The bar along the bottom of the store home: the power menu, the held-order indicator,
// the build number and the realtime connection dot. It emits the chosen power entry;
// the home runs it.
#include <QWidget>

#include "app/state/store/store_event.h"

class QLabel;
class QToolButton;

namespace kestrio {

class StoreEventsService;

struct HoldIndicator {
  bool shown = false;
  QString text;  // "HOLD" or "HOLD · <n>"
  QColor color;
  QString tooltip;
  bool timerRunning = false;
};
// Absent without release order; red while the hold timer is stopped, else the outline
// colour with no held order and deep orange with some.
HoldIndicator holdIndicator(bool releaseOrder, bool timerRunning, int heldOrders, const QColor& outline);

struct RealtimeDot {
  QColor color;
  QString tooltip;
};
RealtimeDot realtimeDot(RealtimeConnectionStatus status);

class StoreStatusBar : public QWidget {
  Q_OBJECT
 public:
  explicit StoreStatusBar(QWidget* parent = nullptr);

  void setHold(bool releaseOrder, bool timerRunning, int heldOrders);
  // Follows the service's connection state; null: disconnected. The service must
  // outlive the bar or be reset first.
  void setEventsService(StoreEventsService* events);

  QToolButton* powerButton() const { return power_; }
  QLabel* holdLabel() const { return hold_; }
  QLabel* buildLabel() const { return build_; }
  QLabel* dot() const { return dot_; }

 signals:
  // "fullscreen", "windowed", "minimize" or "back_to_stores".
  void powerChosen(const QString& value);

 private:
  void refreshDot();

  QToolButton* power_;
  QLabel* hold_;
  QLabel* build_;
  QLabel* dot_;
  StoreEventsService* events_ = nullptr;
  QMetaObject::Connection eventsConnection_;
};

}  // namespace kestrio
