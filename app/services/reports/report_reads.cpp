#include "app/services/reports/report_reads.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "app/platform/supabase/supabase_client.h"

namespace kestrio::reports {
namespace {

// The columns that tell one row of a relation from another, for a stable page order.
std::vector<PageKey> reportReadsKeyColumns(const QString& relation) {
  if (relation == QLatin1String("hourly_rollup")) {
    std::vector<PageKey> keys;
    for (const char* column : {"hour", "order_type", "source", "kind", "station_id", "station", "station_name"})
      keys.push_back({QString::fromLatin1(column)});
    return keys;
  }
  return {{QStringLiteral("order_id"), true, false}};
}

// Columns every row of the report relations holds, so a read may bound them.
bool reportReadsAlwaysSet(const QString& relation, const QString& column) {
  if (column == QLatin1String("y_m_d") || column == QLatin1String("store_id")) return true;
  return relation == QLatin1String("order_facts") &&
         (column == QLatin1String("order_id") || column == QLatin1String("created_at"));
}

class SupabaseReportReader final : public ReportReader {
 public:
  SupabaseReportReader(supabase::SupabaseClient& client, qint64 pageRows) : client_(client), pageRows_(pageRows) {}

  QCoro::Task<ReportRowsResult> dayRows(QString relation, QString storeId, QString ymd) override {
    auto query = client_.from(relation);
    query.select(QStringLiteral("*")).eq(QStringLiteral("store_id"), storeId.toStdString()).eq(
        QStringLiteral("y_m_d"), ymd.toStdString());
    std::vector<PageKey> keys = reportReadsKeyColumns(relation);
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
    // The asked order first, then the key columns, so that pages neither overlap nor skip.
    std::vector<PageKey> keys;
    auto has = [&keys](const QString& column) {
      return std::any_of(keys.begin(), keys.end(), [&column](const PageKey& k) { return k.column == column; });
    };
    for (const auto& [column, ascending] : request.order)
      if (!has(column)) keys.push_back({column, ascending, !reportReadsAlwaysSet(request.relation, column)});
    for (PageKey& key : reportReadsKeyColumns(request.relation))
      if (!has(key.column)) keys.push_back(std::move(key));
    co_return co_await readAllPages(std::move(query), std::move(keys), request.pageRows > 0 ? request.pageRows : pageRows_);
  }

 private:
  supabase::SupabaseClient& client_;
  qint64 pageRows_;
};

supabase::FilterNode pageKeyEquals(const PageKey& key, const Json& value) {
  if (value.is_null()) return supabase::cond::is(key.column, nullptr);
  return supabase::cond::eq(key.column, value);
}

// The conditions of rows whose `key` comes after `value`, added to `any`; none when the
// value is empty (those come last).
void addPageKeyAfter(const PageKey& key, const Json& value, std::vector<supabase::FilterNode>& any) {
  if (value.is_null()) return;
  any.push_back(key.ascending ? supabase::cond::gt(key.column, value) : supabase::cond::lt(key.column, value));
  if (key.nullable) any.push_back(supabase::cond::is(key.column, nullptr));
}

}  // namespace

std::optional<supabase::FilterNode> rowsPast(const std::vector<PageKey>& keys, const Json& last) {
  // Nested from the last key: k1 after v1, or k1 = v1 and (k2 after v2, or k2 = v2 and (...)),
  // so that a row's every key is compared at most once.
  std::optional<supabase::FilterNode> rest;
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
    const std::string column = key->column.toStdString();
    const Json value = last.is_object() ? last.value(column, Json()) : Json();
    std::vector<supabase::FilterNode> any;
    addPageKeyAfter(*key, value, any);
    if (rest) any.push_back(supabase::cond::and_({pageKeyEquals(*key, value), std::move(*rest)}));
    rest.reset();
    if (any.empty()) continue;
    rest = any.size() == 1 ? std::move(any.front()) : supabase::cond::or_(std::move(any));
  }
  if (!rest) return std::nullopt;
  supabase::FilterNode past = std::move(*rest);
  // A bound on the first column lets an index start at the last row's day, not the read's.
  const PageKey& first = keys.front();
  const Json firstValue = last.is_object() ? last.value(first.column.toStdString(), Json()) : Json();
  if (first.nullable || firstValue.is_null()) return past;
  return supabase::cond::and_(
      {supabase::FilterNode::condition(first.column, first.ascending ? QStringLiteral("gte") : QStringLiteral("lte"),
                                       firstValue),
       std::move(past)});
}

QCoro::Task<ReportRowsResult> readAllPages(supabase::PostgrestQuery query, std::vector<PageKey> keys,
                                           qint64 pageRows) {
  if (keys.empty()) co_return ReportRowsResult::failure(ReportReadOutcome::failed, "a paged read needs an order");
  for (const PageKey& key : keys) query.order(key.column, supabase::OrderOptions{key.ascending, false, {}});
  query.limit(pageRows);
  Json rows = Json::array();
  std::optional<qint64> total;  // counted on the first page
  std::optional<supabase::FilterNode> past;
  for (bool first = true;; first = false) {
    supabase::PostgrestQuery page = query;
    if (past) page.filter(*past);
    if (first) page.count(supabase::CountMode::exact);
    auto reply = co_await page.execute();
    if (!reply.ok())
      co_return ReportRowsResult::failure(ReportReadOutcome::failed, reply.error().toString().toStdString());
    if (!reply->data.is_array())
      co_return ReportRowsResult::failure(ReportReadOutcome::failed, "the answer is not a list of rows");
    if (first) total = reply->count;
    if (reply->data.empty()) break;
    const Json& last = reply->data.back();
    for (const PageKey& key : keys) {
      if (!last.is_object() || !last.contains(key.column.toStdString()))
        co_return ReportRowsResult::failure(ReportReadOutcome::failed,
                                            "the rows lack the page key " + key.column.toStdString());
    }
    past = rowsPast(keys, last);
    // Moved, not copied: a month's rows are tens of thousands of objects.
    if (rows.empty()) {
      rows = std::move(reply.value().data);
    } else {
      auto& got = reply.value().data.get_ref<Json::array_t&>();
      auto& all = rows.get_ref<Json::array_t&>();
      all.insert(all.end(), std::make_move_iterator(got.begin()), std::make_move_iterator(got.end()));
    }
    // A project may answer fewer rows than a page asks for, so a short page is no end:
    // the first page's total is, or else an empty page, or a last row nothing can follow.
    if (!past || (total && static_cast<qint64>(rows.size()) >= *total)) break;
  }
  co_return ReportRowsResult::success(ReportReadOutcome::ok, std::move(rows));
}

std::unique_ptr<ReportReader> makeSupabaseReportReader(supabase::SupabaseClient& client, qint64 pageRows) {
  return std::make_unique<SupabaseReportReader>(client, pageRows);
}

}  // namespace kestrio::reports
