// Speed of the daily dashboard's read: the hourly rollup of one store and one business day
// of 1,000 orders, read through the gateway page by page and summed into the dashboard's
// rows (target: under 100 ms on the local gateway).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/domain/reports/dashboard_rows.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/events/test/backend_setup.h"
#include "app/services/reports/report_reads.h"

namespace kestrio {
namespace {

using backend::BackendHarness;

struct RollupBenchFixture {
  bool ok = false;
  events_test::Member member;
  QString storeId;
};

RollupBenchFixture& rollupBenchFixture() {
  static RollupBenchFixture f = [] {
    RollupBenchFixture out;
    if (!events_test::tryMemberWithStore("rollup-bench", out.member, out.storeId)) return out;
    BackendHarness& harness = BackendHarness::shared();
    // A busy day: 1,000 orders over 14 hours, 4 stations, 3 types and 4 sources.
    const Json rows = harness.query(
        "INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, source, type, data) "
        "SELECT 'b-' || i, $1::uuid, '2026-03-10', 'togo', (ARRAY['pos','kiosk','onlineorder','ecr'])[1 + i % 4], "
        "(ARRAY['instore','online','thirdparty'])[1 + i % 3], jsonb_build_object('station', 'c' || (i % 4), 'facts', "
        "jsonb_build_object('hour', 9 + i % 14, 'station_id', 'st-' || (i % 4), 'grand_total', 10 + i % 50, "
        "'cash_total', (i % 2) * 10, 'credit_total', (1 - i % 2) * 10, 'credit_tip', i % 3, 'guest_count', 1 + i % 4, "
        "'order_voided', i % 97 = 0)) FROM generate_series(1, 1000) AS i RETURNING id",
        {out.storeId});
    out.ok = rows.is_array() && rows.size() == 1000;
    if (!out.ok) std::fprintf(stderr, "seeding failed: %s\n", rows.dump().substr(0, 300).c_str());
    return out;
  }();
  return f;
}

void BM_DashboardFromRollup1000Orders(benchmark::State& state) {
  RollupBenchFixture& f = rollupBenchFixture();
  if (!f.ok) {
    state.SkipWithError("no backend");
    return;
  }
  auto reader = reports::makeSupabaseReportReader(*f.member.client);
  std::size_t rows = 0;
  for (auto _ : state) {
    auto read = awaitTask(reader->dayRows(QStringLiteral("hourly_rollup"), f.storeId, QStringLiteral("2026-03-10")));
    if (!read.ok()) {
      state.SkipWithError(read.message().c_str());
      return;
    }
    const auto data = reports::DashboardData::fromRollup(read.value());
    benchmark::DoNotOptimize(reports::buildSummaryRows(data, false));
    benchmark::DoNotOptimize(reports::buildTypeSummaryRows(data, false));
    rows = read.value().size();
  }
  state.counters["rollup_rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_DashboardFromRollup1000Orders)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrio
