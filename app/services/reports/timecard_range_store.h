#pragma once
// The timecard_day rows of a range of business dates for the time card report, and the
// write-back of one row only while it is still the row that was read.
#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "app/state/day/timecard_day_write.h"
#include "kestrio/json.h"

namespace kestrio::supabase {
class SupabaseClient;
}

namespace kestrio::reports {

struct TimecardRangeRead {
  bool ok = false;
  Json rows = Json::array();  // newest date first, then employee id descending
  QString error;
};

class TimecardRangeStore {
 public:
  virtual ~TimecardRangeStore() = default;
  // The store's rows with from <= y_m_d <= to ("yyyy-MM-dd"), each with its updated_at.
  virtual QCoro::Task<TimecardRangeRead> readRange(QString storeId, std::string from, std::string to) = 0;
  // `read` is the row as loaded (none: there was none).
  virtual QCoro::Task<TimecardDayWriteResult> writeIfUnchanged(Json row, std::optional<Json> read) = 0;
};

// Over the module's backend client, which must outlive it.
std::unique_ptr<TimecardRangeStore> makeSupabaseTimecardRangeStore(supabase::SupabaseClient& client);

}  // namespace kestrio::reports
