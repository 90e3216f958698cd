#include "app/services/reports/report_reads.h"

#include <iterator>
#include <optional>

#include "app/platform/supabase/supabase_client.h"

namespace kestrio::reports {
namespace {

// The columns that tell one row of a relation from another, for a stable page order.
QStringList reportReadsKeyColumns(const QString& relation) {
  if (relation == QLatin1String("hourly_rollup"))
    return {QStringLiteral("hour"),       QStringLiteral("order_type"), QStringLiteral("source"),
            QStringLiteral("kind"),       QStringLiteral("station_id"), QStringLiteral("station"),
            QStringLiteral("station_name")};
  return {QStringLiteral("order_id")};
}

class SupabaseReportReader final : public ReportReader {
 public:
  SupabaseReportReader(supabase::SupabaseClient& client, qint64 pageRows) : client_(client), pageRows_(pageRows) {}

  QCoro::Task<ReportRowsResult> dayRows(QString relation, QString storeId, QString ymd) override {
    auto query = client_.from(relation);
    query.select(QStringLiteral("*")).eq(QStringLiteral("store_id"), storeId.toStdString()).eq(
        QStringLiteral("y_m_d"), ymd.toStdString());
    QStringList keys = reportReadsKeyColumns(relation);
    co_return co_await readAllPages(std::move(query), std::move(keys), pageRows_);
  }

  QCoro::Task<ReportRowsResult> read(ReportQuery request) override {
    auto query = client_.from(request.relation);
    query.select(request.select);
    for (const ReportFilter& f : request.filters)
      query.filter(supabase::FilterNode::condition(f.column, f.op, f.value));
    if (!request.anyOf.empty()) {
      std::vector<supabase::FilterNode> any;
      for (const ReportFilter& f : request.anyOf) any.push_back(supabase::FilterNode::condition(f.column, f.op, f.value));
      query.or_(std::move(any));
    }
    for (const auto& [column, ascending] : request.order)
      query.order(column, supabase::OrderOptions{ascending, std::nullopt, {}});
    // The key columns after the asked order keep the pages from overlapping.
    QStringList keys = reportReadsKeyColumns(request.relation);
    co_return co_await readAllPages(std::move(query), std::move(keys), request.pageRows > 0 ? request.pageRows : pageRows_);
  }

 private:
  supabase::SupabaseClient& client_;
  qint64 pageRows_;
};

}  // namespace

QCoro::Task<ReportRowsResult> readAllPages(supabase::PostgrestQuery query, QStringList orderBy, qint64 pageRows) {
  for (const QString& column : orderBy) query.order(column, supabase::OrderOptions{true, false, {}});
  Json rows = Json::array();
  qint64 from = 0;
  std::optional<qint64> total;  // as last counted
  for (;;) {
    supabase::PostgrestQuery page = query;
    page.range(from, from + pageRows - 1);
    // An exact count costs the backend the whole query again, so only the first page and
    // a page that may be the last ask for it: the end is still decided on a fresh total.
    const bool counted = !total || from + pageRows >= *total;
    if (counted) page.count(supabase::CountMode::exact);
    auto reply = co_await page.execute();
    if (!reply.ok())
      co_return ReportRowsResult::failure(ReportReadOutcome::failed, reply.error().toString().toStdString());
    if (!reply->data.is_array())
      co_return ReportRowsResult::failure(ReportReadOutcome::failed, "the answer is not a list of rows");
    const auto got = static_cast<qint64>(reply->data.size());
    // Moved, not copied: a month's rows are tens of thousands of objects.
    if (rows.empty()) {
      rows = std::move(reply.value().data);
    } else {
      auto& page = reply.value().data.get_ref<Json::array_t&>();
      auto& all = rows.get_ref<Json::array_t&>();
      all.insert(all.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
    }
    const std::optional<qint64> count = counted ? reply->count : std::nullopt;
    if (count) total = count;
    from += got;
    // A project may answer fewer rows than a page asks for, so a short page is no end:
    // the total is, or else an empty page.
    if (got == 0 || (count && from >= *count)) break;
  }
  co_return ReportRowsResult::success(ReportReadOutcome::ok, std::move(rows));
}

std::unique_ptr<ReportReader> makeSupabaseReportReader(supabase::SupabaseClient& client, qint64 pageRows) {
  return std::make_unique<SupabaseReportReader>(client, pageRows);
}

}  // namespace kestrio::reports
