#pragma once
// What the reports read out of backend rows, and the per-hour and per-server figures they
// add up. Every report reads amounts and counts through the readers here, so one row reads
// the same everywhere.
#include <QString>
#include <cstdint>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::reports {

// A number as it is; a text parsed as a decimal number; 0 for anything else.
double readAmount(const Json& value);
// A count: numbers and numeric texts rounded, halves away from zero (2.5 gives 3); 0 for
// anything else. Rounded per row, before rows are added.
std::int64_t readCount(const Json& value);
// A whole number that is no count (an hour): numbers truncated toward zero, texts parsed
// as whole numbers; 0 for anything else.
std::int64_t readWhole(const Json& value);
// A text trimmed; absent or not a text gives "".
QString readText(const Json& row, const char* key);

// One hour of a business day, summed over its rollup rows.
struct HourData {
  std::int64_t hour = 0;
  double sales = 0;
  std::int64_t orders = 0;
  std::int64_t guests = 0;
};

// The rollup rows' hours, sorted by hour; hours without rows do not appear.
std::vector<HourData> hourlyData(const Json& rollupRows);
// "12:00 AM", "9:00 AM", "12:00 PM", "11:00 PM".
QString formatHour(std::int64_t hour);
// "12A", "9A", "1P".
QString formatHourShort(std::int64_t hour);

// The value axis of the hourly sales chart: 0 to 1.1 times the top hour, a grid line
// and a "$2k" label every fifth of the top hour. With no sales it runs 0 to 1 without grid.
struct SalesAxis {
  double top = 1;
  double gridStep = 0;  // 0: no grid
  std::vector<std::pair<double, QString>> labels;
};
SalesAxis salesAxis(const std::vector<HourData>& hours);

// One server's day over the order summaries.
struct ServerData {
  QString serverId;
  QString serverName;
  double gross = 0;
  double paid = 0;
  double refunds = 0;
  std::int64_t orders = 0;
  std::int64_t guests = 0;

  double net() const { return paid - refunds; }
  double averageTicket() const { return orders < 1 ? 0 : net() / static_cast<double>(orders); }
  double averagePerGuest() const { return guests < 1 ? 0 : net() / static_cast<double>(guests); }
  // The name, else the id, else "Unknown".
  QString shownName() const;
};

// Voided orders skipped; grouped by server id, else name, else "unknown"; highest gross first.
std::vector<ServerData> serverData(const Json& factRows);

// Sales divided by a count, 0 when the count is below 1.
double perCount(double amount, std::int64_t count);

}  // namespace kestrio::reports
