/*
 * Compares a document's auto_station with the station's id, answering false when either is
 * missing, null or empty.
 */
#include "app/services/live/auto_station.h"

namespace kestrio {

bool isScanOrderAutoStation(const Json* doc, const std::optional<QString>& station) {
  if (!doc || !station || station->isEmpty() || !doc->is_object()) return false;
  auto data = doc->find("data");
  if (data == doc->end() || !data->is_object()) return false;
  auto autoStation = data->find("auto_station");
  if (autoStation == data->end() || autoStation->is_null()) return false;
  // A value that is not a string is compared by its JSON text, so the number 7 matches station
  // "7".
  const QString value = autoStation->is_string() ? QString::fromStdString(autoStation->get<std::string>())
                                                 : QString::fromStdString(autoStation->dump());
  return !value.isEmpty() && value == *station;
}

}  // namespace kestrio
