// Speed of the analytics tabs' aggregation: each tab's pass over 20,000 rollup rows, as
// every build of the tab runs it (target: under 50 ms per build).
#include <benchmark/benchmark.h>

#include "app/apps/analytics/views/detail_tab.h"
#include "app/apps/analytics/views/hourly_tab.h"
#include "app/apps/analytics/views/overview_tab.h"
#include "app/apps/analytics/views/source_tab.h"

namespace kestrio::analytics {
namespace {

const Json& analyticsBenchRows() {
  static const Json rows = [] {
    Json out = Json::array();
    for (int i = 0; i < 20000; ++i) {
      const bool mod = i % 3 == 2;
      const std::string item = "it-" + std::to_string(i % 40);
      Json row{{"y_m_d", "2026-03-" + std::to_string(10 + i % 20)},
               {"hour", 10 + i % 12},
               {"order_kind", i % 3 == 0 ? "dinein" : "togo"},
               {"order_source", i % 4 == 0 ? "kiosk" : "pos"},
               {"cat_id", "cat-" + std::to_string(i % 40 % 6)},
               {"item_id", item},
               {"item_name", "Item " + item}};
      if (mod) {
        row["mod_id"] = "m-" + std::to_string(i % 12);
        row["mod_name"] = "Mod";
        row["mod_qty"] = 1 + i % 3;
        row["mod_sales"] = 0.5 * (1 + i % 3);
      } else {
        row["item_qty"] = 1 + i % 5;
        row["item_sales"] = 12.5 * (1 + i % 5);
        row["order_count"] = 1 + i % 4;
      }
      out.push_back(std::move(row));
    }
    return out;
  }();
  return rows;
}

void BM_AnalyticsTabsAggregation20000Rows(benchmark::State& state) {
  const Json& rows = analyticsBenchRows();
  const CategoryName names = [](const QString& id) { return id; };
  for (auto _ : state) {
    benchmark::DoNotOptimize(overview::_aggregate(rows));
    benchmark::DoNotOptimize(hourly::_aggregateByHour(rows));
    benchmark::DoNotOptimize(source::_aggregateBy(rows, "order_kind", {}));
    benchmark::DoNotOptimize(source::_aggregateBy(rows, "order_source", {}));
    benchmark::DoNotOptimize(detail::_aggregate(rows, names));
  }
}
BENCHMARK(BM_AnalyticsTabsAggregation20000Rows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrio::analytics
