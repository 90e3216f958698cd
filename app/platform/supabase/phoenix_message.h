#pragma once
// The realtime wire envelope (Phoenix, vsn 1.0.0): one JSON object per text frame.
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::supabase {

struct PhoenixMessage {
  QString topic;
  QString event;
  Json payload = Json::object();
  std::optional<QString> ref;
  std::optional<QString> joinRef;

  QByteArray encode() const;
  // None when the frame is not an envelope (not JSON, or topic/event missing).
  static std::optional<PhoenixMessage> parse(const QByteArray& frame);
};

// A database change as the channel hands it to a listener.
struct RealtimeChange {
  QString type;  // INSERT, UPDATE, DELETE
  QString schema;
  QString table;
  QString commitTimestamp;
  Json record = Json::object();
  Json oldRecord = Json::object();
  Json errors;
  std::vector<qint64> ids;  // the subscriptions it matched

  // From a postgres_changes payload; the older client-side names (eventType/new/old) are read too.
  static std::optional<RealtimeChange> fromPayload(const Json& payload);
};

struct PostgresChangesFilter {
  QString event = QStringLiteral("*");  // INSERT, UPDATE, DELETE or *
  QString schema;
  QString table;
  QString filter;  // "column=op.value"; empty for none
};

// The most values one "in" filter may list.
inline constexpr int kMaxInFilterValues = 100;
// "filter_key=in.(a,b)". An item holding a comma, a bracket, a double quote or a backslash
// is written in double quotes, its quotes and backslashes escaped with a backslash; none
// for more than kMaxInFilterValues items.
std::optional<QString> realtimeInFilter(const QString& column, const QStringList& values);

}  // namespace kestrio::supabase
