#pragma once
// One row of the store's event feed as the stations see it.
#include <QDateTime>
#include <QString>
#include <optional>

#include "common/kestrio/json.h"

namespace kestrio {

enum class StoreEventType { insert, update, remove };
enum class StoreEntityType { settings, order, orderState, timecard, waitlist, kdsJob, khOrder, msg };
enum class RealtimeConnectionStatus { disconnected, connecting, connected, error };

// "<EnumName>.<value>"
QString toText(StoreEventType value);
QString toText(StoreEntityType value);
QString toText(RealtimeConnectionStatus value);
QString entityTypeName(StoreEntityType value);  // the bare value, "kdsJob"

struct StoreEvent {
  QString id;  // the row's id; a back-fill skips rows already handled
  StoreEventType eventType = StoreEventType::update;
  StoreEntityType entityType = StoreEntityType::settings;
  QString entityId;
  Json payload;  // an object, or null
  std::optional<qint64> cloudRev;
  QDateTime createdAt;
  // The routing key of the row; kept so a back-fill can skip rows addressed elsewhere.
  QString filterKey;

  // Throws std::invalid_argument when a required key is missing or of another type.
  static StoreEvent fromMap(const Json& row);
  QString toString() const;
};

}  // namespace kestrio
