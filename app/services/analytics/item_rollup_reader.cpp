#include "app/services/analytics/item_rollup_reader.h"

#include "app/platform/supabase/supabase_client.h"

namespace kestrio::analytics {
namespace {

class SupabaseItemRollupReader final : public ItemRollupReader {
 public:
  SupabaseItemRollupReader(supabase::SupabaseClient& client, qint64 pageRows) : client_(client), pageRows_(pageRows) {}

  QCoro::Task<reports::ReportRowsResult> rangeRows(QString storeId, QString start, QString end) override {
    auto query = client_.from(QStringLiteral("item_rollup"));
    query.select(QStringLiteral("*"))
        .eq(QStringLiteral("store_id"), storeId.toStdString())
        .gte(QStringLiteral("y_m_d"), start.toStdString())
        .lte(QStringLiteral("y_m_d"), end.toStdString());
    // The rollup's grouping columns name each row once, in the order of its unique index.
    std::vector<reports::PageKey> keys;
    for (const char* column : {"y_m_d", "hour", "order_kind", "order_source", "cat_id", "item_id", "item_name", "mod_id"})
      keys.push_back({QString::fromLatin1(column)});
    for (reports::PageKey& key : keys) {
      const QString& c = key.column;
      key.nullable = !(c == QLatin1String("y_m_d") || c == QLatin1String("cat_id") || c == QLatin1String("item_id") ||
                       c == QLatin1String("item_name"));
    }
    co_return co_await reports::readAllPages(std::move(query), std::move(keys), pageRows_);
  }

 private:
  supabase::SupabaseClient& client_;
  qint64 pageRows_;
};

}  // namespace

std::unique_ptr<ItemRollupReader> makeSupabaseItemRollupReader(supabase::SupabaseClient& client, qint64 pageRows) {
  return std::make_unique<SupabaseItemRollupReader>(client, pageRows);
}

}  // namespace kestrio::analytics
