// Speed of the analytics tabs' aggregation: each tab's pass over 20,000 rollup rows, as
// every build of the tab runs it (target: under 50 ms per build).
#include <benchmark/benchmark.h>

#include "app/apps/analytics/views/detail_tab.h"
#include "app/apps/analytics/views/hourly_tab.h"
#include "app/apps/analytics/views/overview_tab.h"
#include "app/apps/analytics/views/source_tab.h"

namespace kestrio::analytics {
namespace {

// Builds the shared input on the first call and returns the same 20,000 rows afterwards, so all
// four tabs are measured over identical data. Everything derives from the index, which keeps runs
// comparable: i = 46 gives an item row for it-6 in cat-0 on 2026-03-16 at hour 20, togo, pos,
// quantity 2, sales 25.
const Json& analyticsBenchRows() {
  static const Json rows = [] {
    Json out = Json::array();
    for (int i = 0; i < 20000; ++i) {
      // One row in three is a modifier row, 6,666 of the 20,000. Since i % 3 is 2 on these, they
      // are all togo, with quantity 3 and sales 1.5.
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

// One benchmark per tab: each build of a tab runs its own aggregation.
void BM_OverviewAggregation(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(overview::_aggregate(analyticsBenchRows()));
}
BENCHMARK(BM_OverviewAggregation)->Unit(benchmark::kMillisecond);

void BM_HourlyAggregation(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(hourly::_aggregateByHour(analyticsBenchRows()));
}
BENCHMARK(BM_HourlyAggregation)->Unit(benchmark::kMillisecond);

void BM_SourceAggregation(benchmark::State& state) {
  // One iteration makes both passes, by kind and by source, so the reported time is their sum.
  for (auto _ : state) {
    benchmark::DoNotOptimize(source::_aggregateBy(analyticsBenchRows(), "order_kind", {}));
    benchmark::DoNotOptimize(source::_aggregateBy(analyticsBenchRows(), "order_source", {}));
  }
}
BENCHMARK(BM_SourceAggregation)->Unit(benchmark::kMillisecond);

void BM_DetailAggregation(benchmark::State& state) {
  // Returns the id as the name, so the figure holds aggregation and not a name lookup.
  const CategoryName names = [](const QString& id) { return id; };
  for (auto _ : state) benchmark::DoNotOptimize(detail::_aggregate(analyticsBenchRows(), names));
}
BENCHMARK(BM_DetailAggregation)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrio::analytics
