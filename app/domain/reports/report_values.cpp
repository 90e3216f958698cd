/*
 * Turns loosely typed backend rows into numbers and text, then into figures per hour and per
 * server. The readers give 0 or an empty text for a value they can't use, so one bad field doesn't
 * stop a report. hourlyData and serverData fetch each field through the same lookup, pass it to a
 * reader and add the result to its group. The formatting and axis functions work on the finished
 * figures and keep no state.
 */
#include "app/domain/reports/report_values.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace kestrio::reports {
namespace {

// Keeps "no number" apart from a real 0, so each caller picks its own fallback. Booleans, null,
// arrays and objects give nullopt.
std::optional<double> reportValuesNumber(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    bool ok = false;
    const double d = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
    if (ok && std::isfinite(d)) return d;
  }
  return std::nullopt;
}

// Returns a reference into the row, so the row must outlive it. The shared static null stands in
// for an absent key or a row that is no object, which the readers then turn into 0 or "".
const Json& reportValuesField(const Json& row, const char* key) {
  static const Json kNull;
  if (!row.is_object()) return kNull;
  const auto it = row.find(key);
  return it == row.end() ? kNull : *it;
}

}  // namespace

double readAmount(const Json& value) { return reportValuesNumber(value).value_or(0.0); }

std::int64_t readCount(const Json& value) {
  // Integers skip the path through double, which can't hold every 64-bit value exactly.
  if (value.is_number_integer()) return value.get<std::int64_t>();
  const auto d = reportValuesNumber(value);
  return d ? static_cast<std::int64_t>(std::round(*d)) : 0;  // std::round takes halves away from zero
}

std::int64_t readWhole(const Json& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number()) return static_cast<std::int64_t>(std::trunc(value.get<double>()));
  if (value.is_string()) {
    bool ok = false;
    // The whole text must be an integer: " 7 " gives 7, but "12.50" gives 0 and not 12.
    const qlonglong n = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
    return ok ? n : 0;
  }
  return 0;
}

QString readText(const Json& row, const char* key) {
  const Json& v = reportValuesField(row, key);
  return v.is_string() ? QString::fromStdString(v.get<std::string>()).trimmed() : QString();
}

std::vector<HourData> hourlyData(const Json& rollupRows) {
  // The map both groups the rows and yields the hours in ascending order. An hour that can't be
  // read becomes 0, so its sales are added to midnight.
  std::map<std::int64_t, HourData> hours;
  if (rollupRows.is_array()) {
    for (const Json& row : rollupRows) {
      const std::int64_t hour = readWhole(reportValuesField(row, "hour"));
      HourData& h = hours[hour];
      h.hour = hour;
      h.sales += readAmount(reportValuesField(row, "grand_total"));
      h.orders += readCount(reportValuesField(row, "order_count"));
      h.guests += readCount(reportValuesField(row, "guest_count"));
    }
  }
  std::vector<HourData> out;
  out.reserve(hours.size());
  for (auto& [hour, data] : hours) out.push_back(data);
  return out;
}

QString formatHour(std::int64_t hour) {
  // Adding 12 before the second modulo keeps the result in 0 to 11 even for a negative hour. 0 is
  // then shown as 12.
  const std::int64_t twelve = ((hour % 12) + 12) % 12;
  return QStringLiteral("%1:00 %2").arg(twelve == 0 ? 12 : twelve).arg(hour < 12 ? "AM" : "PM");
}

QString formatHourShort(std::int64_t hour) {
  const std::int64_t twelve = ((hour % 12) + 12) % 12;
  return QStringLiteral("%1%2").arg(twelve == 0 ? 12 : twelve).arg(hour < 12 ? "A" : "P");
}

SalesAxis salesAxis(const std::vector<HourData>& hours) {
  double most = 0;
  for (const HourData& h : hours) most = std::max(most, h.sales);
  SalesAxis axis;
  // Without sales the default axis stays, and the loop below never runs with a step of 0, which
  // would not end.
  if (!(most > 0)) return axis;
  axis.top = most * 1.1;
  axis.gridStep = most / 5;
  // For a top hour of 12000 the axis ends at 13200 and the step is 2400. The fifth line lies at
  // 12000, and a sixth at 14400 would be past the end.
  for (int k = 1; k * axis.gridStep <= axis.top + 1e-9; ++k) {
    const double value = k * axis.gridStep;
    axis.labels.emplace_back(value, QStringLiteral("$%1k").arg(std::llround(value / 1000)));
  }
  return axis;
}

QString ServerData::shownName() const {
  if (!serverName.isEmpty()) return serverName;
  if (!serverId.isEmpty()) return serverId;
  return QStringLiteral("Unknown");
}

std::vector<ServerData> serverData(const Json& factRows) {
  std::vector<ServerData> servers;
  // Holds positions in servers, not pointers, because push_back may move the elements.
  std::map<QString, std::size_t> byKey;
  if (factRows.is_array()) {
    for (const Json& row : factRows) {
      // Only the boolean true marks a void; a text "true" doesn't.
      if (reportValuesField(row, "order_voided") == Json(true)) continue;
      const QString id = readText(row, "server_id");
      const QString name = readText(row, "server_name");
      const QString key = !id.isEmpty() ? id : !name.isEmpty() ? name : QStringLiteral("unknown");
      // emplace leaves an existing key alone, so a known server keeps its position and only a new
      // one is appended.
      auto [it, fresh] = byKey.emplace(key, servers.size());
      if (fresh) servers.push_back(ServerData{id, name});
      ServerData& s = servers[it->second];
      // Later rows fill in what is still blank but replace nothing, so the first name met stays.
      if (s.serverId.isEmpty()) s.serverId = id;
      if (s.serverName.isEmpty()) s.serverName = name;
      s.gross += readAmount(reportValuesField(row, "grand_total"));
      s.paid += readAmount(reportValuesField(row, "paid_total"));
      s.refunds +=
          readAmount(reportValuesField(row, "cash_refund")) + readAmount(reportValuesField(row, "credit_refund"));
      s.orders += 1;
      s.guests += readCount(reportValuesField(row, "guest_count"));
    }
  }
  // Stable, so servers with equal gross stay in the order they were first met.
  std::stable_sort(servers.begin(), servers.end(),
                   [](const ServerData& a, const ServerData& b) { return a.gross > b.gross; });
  return servers;
}

double perCount(double amount, std::int64_t count) { return count < 1 ? 0 : amount / static_cast<double>(count); }

}  // namespace kestrio::reports
