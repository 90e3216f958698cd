/*
 * Builds the whole ticket in memory: printer reset, title, one header line, item lines, then feed
 * and cut. Orders and kitchen jobs go through the same two helpers and differ only in where the
 * items are read from, so a layout change in a helper reaches both.
 */
#include "app/services/print_jobs/raw_ticket.h"

#include "app/state/settings_values.h"

namespace kestrio {
namespace {

using settings::member;

// Converted as a C string, so a zero byte added here would cut it short.
constexpr char kInit[] = "\x1b@";                  // ESC @: reset the printer
constexpr char kFeedAndCut[] = "\n\n\n\x1dV\x01";  // GS V 1: partial cut

// A boolean counts as empty, so callers drop it like a missing field.
QByteArray text(const Json& value) {
  return value.is_boolean() ? QByteArray() : QByteArray::fromStdString(settings::textOr(value));
}

QByteArray header(const QString& title, const Json& fields) {
  QByteArray out = kInit;
  out += title.toUtf8() + '\n';
  const QByteArray seq = text(member(fields, "daily_seq"));
  // The "#" goes in only with a number, so daily_seq 42 and kind "togo" give "#42 togo", and kind
  // alone gives "togo".
  QByteArray line = seq.isEmpty() ? QByteArray() : "#" + seq;
  for (const char* key : {"kind", "order_type", "table_no", "guest_name"}) {
    const QByteArray part = text(member(fields, key));
    if (part.isEmpty()) continue;
    if (!line.isEmpty()) line += ' ';
    line += part;
  }
  if (!line.isEmpty()) out += line + '\n';
  return out;
}

QByteArray lines(const Json& items) {
  QByteArray out;
  if (!items.is_array()) return out;
  for (const Json& item : items) {
    const QByteArray name = text(member(item, "name"));
    if (name.isEmpty()) continue;
    QByteArray count = text(member(item, "count"));
    // qty is read only when count gives no text.
    if (count.isEmpty()) count = text(member(item, "qty"));
    out += (count.isEmpty() ? QByteArray("1") : count) + " x " + name + '\n';
  }
  return out;
}

}  // namespace

QByteArray orderTicketBytes(const QString& title, const Json& order) {
  return header(title, order) + lines(member(member(order, "data"), "details")) + kFeedAndCut;
}

QByteArray kdsJobTicketBytes(const QString& stationName, const Json& job) {
  return header(stationName, job) + lines(member(job, "items")) + kFeedAndCut;
}

}  // namespace kestrio
