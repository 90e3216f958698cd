/*
 * Turns what the given functions return into usable settings and station or none, and names the
 * step from one intake state to the next.
 */
#include "app/services/delivery/delivery_intake.h"

#include "app/state/settings_values.h"

namespace kestrio {

std::optional<Json> DeliveryReaders::readSettings() const {
  // Calling an empty std::function would throw, so a missing reader counts as none.
  if (!settings) return std::nullopt;
  std::optional<Json> value = settings();
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

std::optional<QString> DeliveryReaders::readStation() const {
  if (!station) return std::nullopt;
  std::optional<QString> value = station();
  if (!value || value->isEmpty()) return std::nullopt;
  return value;
}

std::optional<QString> settingsStation(const std::optional<Json>& settings) {
  if (!settings) return std::nullopt;
  const std::optional<std::string> text = settings::textOf(settings::member(*settings, "station"));
  if (!text || text->empty()) return std::nullopt;
  return QString::fromStdString(*text);
}

IntakeChange intakeChange(const DeliveryIntake& current, const DeliveryIntake& next) {
  if (current == next) return IntakeChange::none;
  // Relies on a stopped intake being the default value: two stopped ones with different settings
  // would count as a stop.
  if (!next.running) return IntakeChange::stopped;
  return current.running ? IntakeChange::restarted : IntakeChange::started;
}

}  // namespace kestrio
