/*
 * Reads and writes one employee's day row with optimistic locking. The caller passes the row it
 * read back to the write, which inserts when there was none and otherwise updates on condition
 * that the stamp is unchanged. A lost race comes back as changedMeanwhile, apart from real
 * failures, so the caller can read again and retry.
 */
#include "app/state/day/timecard_day_write.h"

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/utils/json_text.h"

namespace kestrio {
namespace {

const QString kTimecardDayTable = QStringLiteral("timecard_day");
// The backend's unique-key violation: someone inserted the row first.
const QString kTimecardDayUniqueViolation = QStringLiteral("23505");

}  // namespace

// The key is taken by value because the coroutine outlives the call expression; the client is a
// reference and must live until the read ends.
QCoro::Task<TimecardDayRead> readTimecardDay(supabase::SupabaseClient& client, TimecardDayKey key) {
  auto result = co_await client.from(kTimecardDayTable)
                    .select(QStringLiteral("*"))
                    .eq(QStringLiteral("store_id"), key.storeId.toStdString())
                    .eq(QStringLiteral("employee_id"), key.employeeId.toStdString())
                    .eq(QStringLiteral("y_m_d"), key.ymd)
                    .limit(1)
                    .execute();
  TimecardDayRead read;
  if (!result.ok()) {
    read.error = result.error().toString();
    co_return read;
  }
  read.ok = true;
  const Json& data = result->data;
  // No match is still a successful read: ok is true and row stays empty, which the write takes as
  // "insert".
  if (data.is_array() && !data.empty() && data.front().is_object()) read.row = data.front();
  co_return read;
}

QCoro::Task<TimecardDayWriteResult> writeTimecardDayIfUnchanged(supabase::SupabaseClient& client, Json row,
                                                                std::optional<Json> read) {
  TimecardDayWriteResult out;
  if (!read) {
    // If two stations both read no row, the first insert is written and the second breaks the
    // unique key, which is reported as changedMeanwhile.
    auto inserted = co_await client.from(kTimecardDayTable).insert(row).select(QStringLiteral("*")).execute();
    if (inserted.ok()) {
      out.outcome = TimecardDayWrite::written;
    } else if (inserted.error().code == kTimecardDayUniqueViolation) {
      out.outcome = TimecardDayWrite::changedMeanwhile;
    } else {
      out.error = inserted.error().toString();
    }
    co_return out;
  }
  const Json& stamp = jsonField(*read, "updated_at");
  // Without a stamp there is nothing to compare, so the write fails rather than overwrite blindly.
  if (!stamp.is_string()) {
    out.error = QStringLiteral("the stored row has no updated_at");
    co_return out;
  }
  // The key comes from the new row, the stamp from the row read. Say both stations read stamp T1:
  // the first update moves it to T2, so the second matches no row and gets an empty list. A row
  // deleted meanwhile looks the same, and the next read then leads to an insert. The select makes
  // the backend return the rows it changed.
  auto updated = co_await client.from(kTimecardDayTable)
                     .update(row)
                     .eq(QStringLiteral("store_id"), jsonField(row, "store_id"))
                     .eq(QStringLiteral("employee_id"), jsonField(row, "employee_id"))
                     .eq(QStringLiteral("y_m_d"), jsonField(row, "y_m_d"))
                     .eq(QStringLiteral("updated_at"), stamp)
                     .select(QStringLiteral("*"))
                     .execute();
  if (!updated.ok()) {
    out.error = updated.error().toString();
    co_return out;
  }
  // No row came back: another write stamped it since the read.
  const Json& rows = updated->data;
  out.outcome = rows.is_array() && !rows.empty() ? TimecardDayWrite::written : TimecardDayWrite::changedMeanwhile;
  co_return out;
}

}  // namespace kestrio
