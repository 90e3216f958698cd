#pragma once
// The analytics screen's read of the backend: the item rollup rows of one store between
// two dates, both included, page after page so a cap on rows per answer cannot cut an
// export short.
#include <qcoro/qcorotask.h>
#include <QDate>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "app/services/reports/report_reads.h"

namespace kestrio {
namespace supabase {
class SupabaseClient;
}

namespace analytics {

// A month of a busy store is tens of thousands of rows, and every page is a request of
// its own, so pages are larger than the reports'; a project that answers fewer rows per
// page is still read to the end.
inline constexpr qint64 kItemRollupPageRows = 10000;
// A range is read as up to this many spans of days side by side.
inline constexpr int kItemRollupSpans = 4;

// `start` to `end` (both included) cut into at most `most` spans of whole days, in order,
// no two differing by more than a day; none for an empty or invalid range.
std::vector<std::pair<QDate, QDate>> itemRollupDaySpans(QDate start, QDate end, int most);

class ItemRollupReader {
 public:
  virtual ~ItemRollupReader() = default;
  // Every row of item_rollup for the store with start <= y_m_d <= end ("yyyy-MM-dd").
  virtual QCoro::Task<reports::ReportRowsResult> rangeRows(QString storeId, QString start, QString end) = 0;
};

// Over the module's backend client, which must outlive it.
std::unique_ptr<ItemRollupReader> makeSupabaseItemRollupReader(supabase::SupabaseClient& client,
                                                               qint64 pageRows = kItemRollupPageRows);

}  // namespace analytics
}  // namespace kestrio
