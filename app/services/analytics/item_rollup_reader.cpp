/*
 * Reads one store's rollup rows for a range of days by cutting the range into spans, reading each
 * span page by page and joining the results in day order. The range goes through
 * itemRollupDaySpans, rangeRows starts a spanRows coroutine for each span, and each of those hands
 * its query and sort keys to readAllPages. The reads share one client. If a span fails, its error
 * is returned in place of the rows, so a partial range is not passed off as complete.
 */
#include "app/services/analytics/item_rollup_reader.h"

#include <QDate>
#include <algorithm>
#include <iterator>

#include "app/platform/supabase/supabase_client.h"

namespace kestrio::analytics {

std::vector<std::pair<QDate, QDate>> itemRollupDaySpans(QDate start, QDate end, int most) {
  // Requiring at least one span and one day also keeps the divisions below from dividing by zero.
  if (!start.isValid() || !end.isValid() || end < start || most < 1) return {};
  const qint64 days = start.daysTo(end) + 1;
  const qint64 spans = std::min<qint64>(most, days);
  std::vector<std::pair<QDate, QDate>> out;
  QDate from = start;
  // Nine days from the 1st in at most 4 spans: 9 / 4 is 2 with 1 left over, which gives 1-3, 4-5,
  // 6-7 and 8-9.
  for (qint64 i = 0; i < spans; ++i) {
    // The first spans take the days left over, so no two differ by more than one.
    const qint64 length = days / spans + (i < days % spans ? 1 : 0);
    const QDate to = from.addDays(length - 1);
    out.emplace_back(from, to);
    from = to.addDays(1);
  }
  return out;
}

namespace {

class SupabaseItemRollupReader final : public ItemRollupReader {
 public:
  SupabaseItemRollupReader(supabase::SupabaseClient& client, qint64 pageRows) : client_(client), pageRows_(pageRows) {}

  QCoro::Task<reports::ReportRowsResult> rangeRows(QString storeId, QString start, QString end) override {
    const auto spans = itemRollupDaySpans(QDate::fromString(start, Qt::ISODate), QDate::fromString(end, Qt::ISODate),
                                          kItemRollupSpans);
    // A single day needs no joining. Dates that do not parse and a reversed range give no spans
    // and also come here, passed on as the caller wrote them.
    if (spans.size() < 2) co_return co_await spanRows(storeId, start, end);
    // The spans are read side by side, each page after page, so their pages' round trips
    // overlap instead of adding up; they follow each other in the rows' order.
    std::vector<QCoro::Task<reports::ReportRowsResult>> reads;
    // A QCoro task starts running when it is called, so this loop sets all the reads going.
    // spanRows takes its strings by value because these temporaries are gone before it finishes.
    for (const auto& [from, to] : spans)
      reads.push_back(spanRows(storeId, from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
    std::vector<reports::ReportRowsResult> got;
    // Awaiting in span order keeps the days in order, whichever read finishes first.
    for (auto& read : reads) got.push_back(co_await std::move(read));
    Json rows = Json::array();
    auto& all = rows.get_ref<Json::array_t&>();
    for (auto& result : got) {
      // With several failures the one for the earliest days is returned.
      if (!result.ok()) co_return std::move(result);
      auto& part = result.value().get_ref<Json::array_t&>();
      all.insert(all.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    co_return reports::ReportRowsResult::success(reports::ReportReadOutcome::ok, std::move(rows));
  }

 private:
  QCoro::Task<reports::ReportRowsResult> spanRows(QString storeId, QString start, QString end) {
    auto query = client_.from(QStringLiteral("item_rollup"));
    query.select(QStringLiteral("*"))
        .eq(QStringLiteral("store_id"), storeId.toStdString())
        .gte(QStringLiteral("y_m_d"), start.toStdString())
        .lte(QStringLiteral("y_m_d"), end.toStdString());
    // The rollup's grouping columns name each row once, in the order of its unique index.
    std::vector<reports::PageKey> keys;
    for (const char* column : {"y_m_d", "hour", "order_kind", "order_source", "cat_id", "item_id", "item_name", "mod_id"})
      keys.push_back({QString::fromLatin1(column)});
    // hour, order_kind, order_source and mod_id may be null, and paging must know this to continue
    // past a row that has a null in its key.
    for (reports::PageKey& key : keys) {
      const QString& c = key.column;
      key.nullable = !(c == QLatin1String("y_m_d") || c == QLatin1String("cat_id") || c == QLatin1String("item_id") ||
                       c == QLatin1String("item_name"));
    }
    co_return co_await reports::readAllPages(std::move(query), std::move(keys), pageRows_);
  }

  supabase::SupabaseClient& client_;
  qint64 pageRows_;
};

}  // namespace

std::unique_ptr<ItemRollupReader> makeSupabaseItemRollupReader(supabase::SupabaseClient& client, qint64 pageRows) {
  return std::make_unique<SupabaseItemRollupReader>(client, pageRows);
}

}  // namespace kestrio::analytics
