/*
 * Turns rows of the store's event feed into typed events and gives the enums and events their text
 * form. fromMap checks the required texts, translates the type names through tables and parses the
 * time. A missing or mistyped required key, or an unreadable time, throws; unknown type names and
 * odd optional values fall back to defaults instead. The tables follow the order of the enums,
 * because positions are cast to enum values and back.
 */
#include "app/state/store/store_event.h"

#include <QRegularExpression>
#include <array>
#include <stdexcept>
#include <utility>

namespace kestrio {
namespace {

constexpr std::array<const char*, 3> kEventTypes{"insert", "update", "delete"};
// The first name is the one in the row, the second the enum's own. "kds_job" stands at index 5,
// which is StoreEntityType::kdsJob, and prints as "kdsJob". A new enum value needs its entry at
// the same position.
constexpr std::array<std::pair<const char*, const char*>, 8> kEntityTypes{{{"settings", "settings"},
                                                                           {"order", "order"},
                                                                           {"order_state", "orderState"},
                                                                           {"timecard", "timecard"},
                                                                           {"waitlist", "waitlist"},
                                                                           {"kds_job", "kdsJob"},
                                                                           {"kh_order", "khOrder"},
                                                                           {"msg", "msg"}}};
constexpr std::array<const char*, 4> kStatuses{"disconnected", "connecting", "connected", "error"};

std::string requiredText(const Json& row, const char* key) {
  auto it = row.find(key);
  if (it == row.end() || !it->is_string()) throw std::invalid_argument(std::string("missing or invalid ") + key);
  return it->get<std::string>();
}

// Postgres writes "2026-01-02 03:04:05.123456+00"; Qt reads ISO-8601 with milliseconds.
QDateTime parseTime(QString text) {
  text.replace(QLatin1Char(' '), QLatin1Char('T'));
  // Splits the text into date and time, fraction and zone, the last two optional. The first group
  // is lazy, so a trailing "-05" goes to the zone although the date has dashes too.
  static const QRegularExpression shape(QStringLiteral(R"(^([^.+Z]*?)(\.\d+)?(Z|[+-]\d\d(:?\d\d)?)?$)"));
  const auto m = shape.match(text);
  if (!m.hasMatch()) return {};
  // Keeps the dot and three digits: ".123456" becomes ".123", cut and not rounded.
  QString fraction = m.captured(2).left(4);
  QString zone = m.captured(3);
  // Postgres shortens whole-hour zones, so "+00" is completed to "+00:00".
  if (zone.size() == 3) zone += QStringLiteral(":00");
  // A time without a zone is taken as UTC, not as the station's local time.
  if (zone.isEmpty()) zone = QStringLiteral("Z");
  return QDateTime::fromString(m.captured(1) + fraction + zone, fraction.isEmpty() ? Qt::ISODate : Qt::ISODateWithMs);
}

Json textKeyed(const Json& value) {
  if (!value.is_object()) return nullptr;
  return value;  // JSON objects only ever have text keys
}

}  // namespace

QString toText(StoreEventType value) {
  const char* names[] = {"insert", "update", "delete"};
  return QStringLiteral("StoreEventType.") + QString::fromLatin1(names[static_cast<int>(value)]);
}

QString entityTypeName(StoreEntityType value) {
  return QString::fromLatin1(kEntityTypes[static_cast<size_t>(value)].second);
}

QString toText(StoreEntityType value) { return QStringLiteral("StoreEntityType.") + entityTypeName(value); }

QString toText(RealtimeConnectionStatus value) {
  return QStringLiteral("RealtimeConnectionStatus.") + QString::fromLatin1(kStatuses[static_cast<size_t>(value)]);
}

StoreEvent StoreEvent::fromMap(const Json& row) {
  if (!row.is_object()) throw std::invalid_argument("store event row is not an object");
  const auto id = requiredText(row, "id");
  // Checked for presence only; the event does not carry the store id.
  requiredText(row, "store_id");
  StoreEvent event;
  event.id = QString::fromStdString(id);
  const auto eventType = requiredText(row, "event_type");
  // This stays in place when no table entry matches, so "upsert" is handled as an update.
  event.eventType = StoreEventType::update;
  for (size_t i = 0; i < kEventTypes.size(); ++i)
    if (eventType == kEventTypes[i]) event.eventType = static_cast<StoreEventType>(i);
  const auto entityType = requiredText(row, "entity_type");
  event.entityType = StoreEntityType::settings;
  for (size_t i = 0; i < kEntityTypes.size(); ++i)
    if (entityType == kEntityTypes[i].first) event.entityType = static_cast<StoreEntityType>(i);
  event.entityId = QString::fromStdString(requiredText(row, "entity_id"));
  event.filterKey = QString::fromStdString(requiredText(row, "filter_key"));
  // A missing, null or non-integer revision leaves cloudRev empty and does not reject the row.
  if (auto it = row.find("cloud_rev"); it != row.end() && it->is_number_integer()) event.cloudRev = it->get<qint64>();
  const auto created = QString::fromStdString(requiredText(row, "created_at"));
  event.createdAt = parseTime(created);
  if (!event.createdAt.isValid()) throw std::invalid_argument("unparsable created_at: " + created.toStdString());
  auto payload = row.find("payload");
  // An array or plain value becomes null here, so a payload is either an object or null.
  event.payload = payload == row.end() ? Json(nullptr) : textKeyed(*payload);
  return event;
}

QString StoreEvent::toString() const {
  return QStringLiteral("StoreEvent(eventType: %1, entityType: %2, entityId: %3, cloudRev: %4, hasPayload: %5)")
      .arg(toText(eventType), toText(entityType), entityId,
           cloudRev ? QString::number(*cloudRev) : QStringLiteral("null"),
           payload.is_object() ? QStringLiteral("true") : QStringLiteral("false"));
}

}  // namespace kestrio
