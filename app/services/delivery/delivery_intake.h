#pragma once
// What the delivery-platform managers share: the readers they are given and the state
// of the order intake they run. The intake itself (the platform feed and the order
// transformers) comes with the platform clients; a manager decides when it runs and
// for which settings and station.
#include <QString>
#include <functional>
#include <optional>

#include "kestrio/json.h"

namespace kestrio {

struct DeliveryReaders {
  // The platform document's data.settings map, or none.
  std::function<std::optional<Json>()> settings;
  // This station's id, or none.
  std::function<std::optional<QString>()> station;

  // Read afresh at each call; a value that is not a map counts as none.
  std::optional<Json> readSettings() const;
  // An empty id counts as none.
  std::optional<QString> readStation() const;
};

// The station the settings name (their "station" as text), or none when they name none.
std::optional<QString> settingsStation(const std::optional<Json>& settings);

struct DeliveryIntake {
  bool running = false;
  Json settings;  // what it runs with; null while stopped
  QString station;
  bool operator==(const DeliveryIntake&) const = default;
};

enum class IntakeChange { none, started, restarted, stopped };

// A running intake whose settings or station differ from the next ones restarts.
IntakeChange intakeChange(const DeliveryIntake& current, const DeliveryIntake& next);

}  // namespace kestrio
