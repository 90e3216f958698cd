#pragma once
// What both delivery-platform managers are: the once-only enabled flag, the intake they
// run for the settings and station their rule accepts, the lines they log on the way
// and the change signal. Each manager adds its start, its feed and its dispose.
#include <QObject>

#include "app/services/delivery/delivery_intake.h"
#include "app/state/store/store_parts.h"

namespace kestrio {

// Whether this station takes a platform's orders, for the settings and station read;
// never without both.
using DeliveryStationRule = bool (*)(const std::optional<Json>& settings, const std::optional<QString>& station);

// How a manager's intake lines read.
struct DeliveryIntakeLog {
  QString tag;      // the manager's log tag
  QString manager;  // "<manager> manager enabled, checking conditions..."
  QString prefix;   // starts the intake's own lines: "<prefix>intake started for station s1"
};

class DeliveryManager : public QObject, public StoreServicePart {
  Q_OBJECT
 public:
  // Re-reads settings and station and starts, restarts or stops the intake.
  void checkNow() override;

  // The manager's rule over what the readers give now.
  bool isAutoStation() const;
  bool isEnabled() const { return enabled_; }
  const DeliveryIntake& intake() const { return intake_; }

 signals:
  void changed();

 protected:
  DeliveryManager(DeliveryIntakeLog log, DeliveryStationRule rule, DeliveryReaders readers, QObject* parent);

  // Once and until disposeIntake(): enables the intake and logs so; false when it did
  // nothing. It does not check, so that the manager decides what it notifies.
  bool enable();
  // Until the next enable(): stops the intake; true when it was enabled.
  bool disable();
  // Once: stops the intake without notifying; enable() and checkNow() do nothing afterwards.
  void disposeIntake();
  bool isDisposed() const { return disposed_; }
  const DeliveryReaders& readers() const { return readers_; }

 private:
  bool apply(DeliveryIntake next);

  DeliveryIntakeLog log_;
  DeliveryStationRule rule_;
  DeliveryReaders readers_;
  bool enabled_ = false;
  bool disposed_ = false;
  DeliveryIntake intake_;
};

}  // namespace kestrio
