/*
 * Reads one store's timecard_day rows between two dates and passes the write-back of a single day
 * on to writeTimecardDayIfUnchanged. Both go through the one client the store borrows. A range
 * read builds its filters, hands them with the sort keys to readAllPages, and turns the result
 * into either rows or an error text.
 */
#include "app/services/reports/timecard_range_store.h"

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/reports/report_reads.h"

namespace kestrio::reports {
namespace {

class SupabaseTimecardRangeStore final : public TimecardRangeStore {
 public:
  explicit SupabaseTimecardRangeStore(supabase::SupabaseClient& client) : client_(client) {}

  QCoro::Task<TimecardRangeRead> readRange(QString storeId, std::string from, std::string to) override {
    auto query = client_.from(QStringLiteral("timecard_day"));
    query.select(QStringLiteral("store_id,employee_id,y_m_d,data,status,source,filter_key,updated_at"))
        .eq(QStringLiteral("store_id"), storeId.toStdString())
        .gte(QStringLiteral("y_m_d"), from)
        .lte(QStringLiteral("y_m_d"), to);
    // Two years of a staff's days pass any project's cap on one answer: read every page,
    // newest day first. Built before the co_await: the compiler mishandles a braced list across one.
    std::vector<PageKey> keys;
    // The store is fixed by the filter, so day and employee name a row once. Both must stay in the
    // select list, because the next page starts from their values in the last row read.
    keys.push_back({QStringLiteral("y_m_d"), false, false});
    keys.push_back({QStringLiteral("employee_id"), false, false});
    auto rows = co_await readAllPages(std::move(query), std::move(keys));
    TimecardRangeRead read;
    if (!rows.ok()) {
      // The rows stay an empty array here, so a failed read never passes for part of a range.
      read.error = QString::fromStdString(rows.message());
    } else {
      read.ok = true;
      read.rows = std::move(rows.value());
    }
    co_return read;
  }

  QCoro::Task<TimecardDayWriteResult> writeIfUnchanged(Json row, std::optional<Json> read) override {
    co_return co_await writeTimecardDayIfUnchanged(client_, std::move(row), std::move(read));
  }

 private:
  supabase::SupabaseClient& client_;
};

}  // namespace

std::unique_ptr<TimecardRangeStore> makeSupabaseTimecardRangeStore(supabase::SupabaseClient& client) {
  return std::make_unique<SupabaseTimecardRangeStore>(client);
}

}  // namespace kestrio::reports
