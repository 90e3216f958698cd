#pragma once
// How the reports read the backend: every row of a query, page after page, so a
// hosted project's cap on rows per answer cannot cut a sum short. Each page starts past
// the last row's keys, so a page costs the same wherever it falls in the read.
#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/platform/supabase/postgrest_query.h"
#include "kestrio/json.h"
#include "kestrio/result.h"

namespace kestrio::reports {

enum class ReportReadOutcome { ok, failed };
// The rows (an array) or the failure's text.
using ReportRowsResult = Result<ReportReadOutcome, Json>;

inline constexpr qint64 kReportPageRows = 1000;

// One column of a paged read's order; rows without a value come after those with one.
// `nullable` false lets the read bound the first column too, which an index can serve.
struct PageKey {
  QString column;
  bool ascending = true;
  bool nullable = true;
};

// Every row of `query` (filters and selection set, no order), ordered by `keys`, which
// must name the rows uniquely and be selected, read `pageRows` at a time. Only the first
// page asks for the exact count: every later one would cost the whole query again.
QCoro::Task<ReportRowsResult> readAllPages(supabase::PostgrestQuery query, std::vector<PageKey> keys,
                                           qint64 pageRows = kReportPageRows);

// The rows that follow `last` in the order of `keys`: empty when none can.
std::optional<supabase::FilterNode> rowsPast(const std::vector<PageKey>& keys, const Json& last);

// One condition of a read: `op` is a PostgREST operator ("eq", "neq", "gt", "gte", "lt",
// "lte", "in"; an "in" value is a list).
struct ReportFilter {
  QString column;
  QString op;
  Json value;
};

// A read of one relation: the columns, every filter, a group of which one must hold, and
// the order of the rows.
struct ReportQuery {
  QString relation;
  QString select = QStringLiteral("*");
  std::vector<ReportFilter> filters;
  std::vector<ReportFilter> anyOf;  // empty: no such group
  std::vector<std::pair<QString, bool>> order;  // column, ascending
  // Rows asked for per page; 0: the reader's own. A project that answers fewer still
  // gets asked for the rest.
  qint64 pageRows = 0;
};

// The reads the report views make, so a view runs over the gateway or a fixture alike.
class ReportReader {
 public:
  virtual ~ReportReader() = default;
  // All rows of `relation` for one store and business day ("yyyy-MM-dd").
  virtual QCoro::Task<ReportRowsResult> dayRows(QString relation, QString storeId, QString ymd) = 0;
  // Every row the query selects, in its order.
  virtual QCoro::Task<ReportRowsResult> read(ReportQuery query) = 0;
};

// Over the module's backend client, which must outlive it.
std::unique_ptr<ReportReader> makeSupabaseReportReader(supabase::SupabaseClient& client,
                                                       qint64 pageRows = kReportPageRows);

}  // namespace kestrio::reports
