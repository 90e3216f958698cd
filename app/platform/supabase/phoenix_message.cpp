/*
 * Turns realtime text frames into structs and back, and writes the text of an "in" filter for a
 * subscription. A received frame passes through PhoenixMessage::parse, and its payload can then go
 * to RealtimeChange::fromPayload. Both readers tolerate missing or oddly typed optional fields and
 * give none only when a field they cannot do without is empty.
 */
#include "app/platform/supabase/phoenix_message.h"

#include <QStringList>
#include <algorithm>

namespace kestrio::supabase {
namespace {

// A missing key and a value that is not a string both give an empty text, so callers need only
// test for empty.
QString textOf(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

// A ref sent as a number is kept as its JSON text: 7 becomes "7".
std::optional<QString> refOf(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  return QString::fromStdString(it->dump());
}

Json objectOr(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || !it->is_object()) return Json::object();
  return *it;
}

}  // namespace

QByteArray PhoenixMessage::encode() const {
  Json json = Json::object();
  json["topic"] = topic.toStdString();
  json["event"] = event.toStdString();
  json["payload"] = payload;
  // ref is written as null when unset, while join_ref is left out altogether.
  json["ref"] = ref ? Json(ref->toStdString()) : Json();
  if (joinRef) json["join_ref"] = joinRef->toStdString();
  return QByteArray::fromStdString(json.dump());
}

std::optional<PhoenixMessage> PhoenixMessage::parse(const QByteArray& frame) {
  Json json = Json::parse(frame.constData(), frame.constData() + frame.size(), nullptr, false);
  // Text that is not JSON gives a discarded value, which is no object, so this one test covers
  // both cases.
  if (!json.is_object()) return std::nullopt;
  PhoenixMessage message;
  message.topic = textOf(json, "topic");
  message.event = textOf(json, "event");
  if (message.topic.isEmpty() || message.event.isEmpty()) return std::nullopt;
  if (auto it = json.find("payload"); it != json.end() && !it->is_null()) message.payload = *it;
  message.ref = refOf(json, "ref");
  message.joinRef = refOf(json, "join_ref");
  return message;
}

std::optional<RealtimeChange> RealtimeChange::fromPayload(const Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  // The change may sit under "data" or be the payload itself.
  Json data = payload.contains("data") && payload["data"].is_object() ? payload["data"] : payload;
  RealtimeChange change;
  change.type = textOf(data, "type");
  if (change.type.isEmpty()) change.type = textOf(data, "eventType");
  change.schema = textOf(data, "schema");
  change.table = textOf(data, "table");
  change.commitTimestamp = textOf(data, "commit_timestamp");
  // The key's presence decides, not its value: a "record" of null gives an empty object and "new"
  // is not consulted.
  change.record = data.contains("record") ? objectOr(data, "record") : objectOr(data, "new");
  change.oldRecord = data.contains("old_record") ? objectOr(data, "old_record") : objectOr(data, "old");
  if (auto it = data.find("errors"); it != data.end()) change.errors = *it;
  // The ids are read from the outer payload, beside "data"; entries that are not integers are
  // skipped.
  if (auto it = payload.find("ids"); it != payload.end() && it->is_array()) {
    for (const Json& id : *it) {
      if (id.is_number_integer()) change.ids.push_back(id.get<qint64>());
    }
  }
  if (change.type.isEmpty() || change.table.isEmpty()) return std::nullopt;
  return change;
}

std::optional<QString> realtimeInFilter(const QString& column, const QStringList& values) {
  if (values.size() > kMaxInFilterValues) return std::nullopt;
  QStringList items;
  for (const QString& value : values) {
    // A value with a separator, a bracket or a quote in it is quoted, with its quotes and
    // backslashes escaped, so it stays one value.
    const bool plain = std::none_of(value.begin(), value.end(), [](QChar c) {
      return c == u',' || c == u'(' || c == u')' || c == u'"' || c == u'\\';
    });
    // An empty value passes the character test but still needs quotes, or it would vanish between
    // commas. The values x and b,c for column id give id=in.(x,"b,c").
    if (plain && !value.isEmpty()) {
      items << value;
      continue;
    }
    QString quoted = value;
    // Backslashes go first; otherwise the ones added before quotes would be doubled.
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    items << QLatin1Char('"') + quoted + QLatin1Char('"');
  }
  return column + QStringLiteral("=in.(") + items.join(QLatin1Char(',')) + QLatin1Char(')');
}

}  // namespace kestrio::supabase
