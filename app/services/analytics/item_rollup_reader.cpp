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
    // The rollup's grouping columns name each row once, so pages neither overlap nor skip.
    QStringList keys = {QStringLiteral("y_m_d"),        QStringLiteral("hour"),    QStringLiteral("order_kind"),
                        QStringLiteral("order_source"), QStringLiteral("cat_id"),  QStringLiteral("item_id"),
                        QStringLiteral("item_name"),    QStringLiteral("mod_id")};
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
