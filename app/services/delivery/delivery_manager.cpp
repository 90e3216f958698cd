/*
 * Keeps one intake state and changes it only in apply(), which compares, logs and stores.
 * checkNow() works out the wanted state from the readers and the rule, while disabling and
 * disposing apply the default, stopped state. Only checkNow() emits the signal here.
 */
#include "app/services/delivery/delivery_manager.h"

#include "app/utils/log.h"

namespace kestrio {

DeliveryManager::DeliveryManager(DeliveryIntakeLog log, DeliveryStationRule rule, DeliveryReaders readers,
                                 QObject* parent)
    : QObject(parent), log_(std::move(log)), rule_(rule), readers_(std::move(readers)) {}

bool DeliveryManager::isAutoStation() const { return rule_(readers_.readSettings(), readers_.readStation()); }

bool DeliveryManager::enable() {
  if (enabled_ || disposed_) return false;
  enabled_ = true;
  logi(log_.tag, QStringLiteral("%1 manager enabled, checking conditions...").arg(log_.manager));
  return true;
}

bool DeliveryManager::disable() {
  if (!enabled_ || disposed_) return false;
  enabled_ = false;
  // The result is dropped: disable() reports that the manager was enabled, not that an intake was
  // running.
  apply(DeliveryIntake{});
  return true;
}

void DeliveryManager::checkNow() {
  if (disposed_) return;
  const std::optional<Json> settings = readers_.readSettings();
  const std::optional<QString> station = readers_.readStation();
  DeliveryIntake next;
  // The rule refuses when either value is missing, which is what allows both to be dereferenced.
  // In the other cases next stays stopped and ends a running intake.
  if (enabled_ && rule_(settings, station)) next = {true, *settings, *station};
  if (apply(std::move(next))) emit changed();
}

void DeliveryManager::disposeIntake() {
  if (disposed_) return;
  disposed_ = true;
  apply(DeliveryIntake{});
}

bool DeliveryManager::apply(DeliveryIntake next) {
  switch (intakeChange(intake_, next)) {
    case IntakeChange::none:
      return false;
    case IntakeChange::started:
      logi(log_.tag, log_.prefix + QStringLiteral("intake started for station %1").arg(next.station));
      break;
    case IntakeChange::restarted:
      logi(log_.tag,
           log_.prefix +
               QStringLiteral("settings or station changed, intake restarted for station %1").arg(next.station));
      break;
    case IntakeChange::stopped:
      logi(log_.tag, log_.prefix + QStringLiteral("intake stopped"));
      break;
  }
  // Moved last because the log lines above still read next.station.
  intake_ = std::move(next);
  return true;
}

}  // namespace kestrio
