#pragma once
// One employee's timecard_day row of one business date, read with its `updated_at` and
// written back only while it is still the row that was read: the backend stamps
// `updated_at` on every update, and a row that was not there is inserted only while
// there still is none. Two stations changing one employee's day then never overwrite
// each other's change: the one that lost is told so and reads again.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <string>

#include "kestrio/json.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

struct TimecardDayKey {
  QString storeId;
  QString employeeId;
  std::string ymd;
};

struct TimecardDayRead {
  bool ok = false;
  std::optional<Json> row;  // none: the employee has no row that day
  QString error;            // why the read failed
};

QCoro::Task<TimecardDayRead> readTimecardDay(supabase::SupabaseClient& client, TimecardDayKey key);

enum class TimecardDayWrite { written, changedMeanwhile, failed };
struct TimecardDayWriteResult {
  TimecardDayWrite outcome = TimecardDayWrite::failed;
  QString error;
};

// `row` holds the columns to store, its key among them; `read` is the row as it was
// read, none when there was none.
QCoro::Task<TimecardDayWriteResult> writeTimecardDayIfUnchanged(supabase::SupabaseClient& client, Json row,
                                                                std::optional<Json> read);

}  // namespace kestrio
