// Speed of the monthly statement's read: the hourly rollup of one store over 30 business
// days of 300 orders each, read through the gateway page by page and summed into the
// statement's totals and lines (target: under 500 ms on the local gateway).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/apps/reports/views/statement_report.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/events/test/backend_setup.h"
#include "app/services/reports/report_reads.h"

namespace kestrio {
namespace {

using backend::BackendHarness;

struct StatementBenchFixture {
  bool ok = false;
  events_test::Member member;
  QString storeId;
};

StatementBenchFixture& statementBenchFixture() {
  static StatementBenchFixture f = [] {
    StatementBenchFixture out;
    if (!events_test::tryMemberWithStore("statement-bench", out.member, out.storeId)) return out;
    BackendHarness& harness = BackendHarness::shared();
    // April: 30 days of 300 orders over 14 hours, 4 stations, 3 channels, 4 sources, 4 kinds.
    const Json rows = harness.query(
        "INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, source, type, data) "
        "SELECT 'm-' || d || '-' || i, $1::uuid, to_char(DATE '2026-04-01' + (d - 1), 'YYYY-MM-DD'), "
        "(ARRAY['dinein','togo','pickup','delivery'])[1 + i % 4], (ARRAY['pos','kiosk','onlineorder','ecr'])[1 + i % 4], "
        "(ARRAY['instore','online','thirdparty'])[1 + i % 3], jsonb_build_object('station', 'c' || (i % 4), 'facts', "
        "jsonb_build_object('hour', 9 + i % 14, 'station_id', 'st-' || (i % 4), 'grand_total', 10 + i % 50, "
        "'paid_total', 10 + i % 50, 'cash_total', (i % 2) * 10, 'credit_total', (1 - i % 2) * 10, 'credit_tip', i % 3, "
        "'guest_count', 1 + i % 4)) FROM generate_series(1, 30) AS d, generate_series(1, 300) AS i RETURNING 1",
        {out.storeId});
    out.ok = rows.is_array() && rows.size() == 9000;
    if (!out.ok) std::fprintf(stderr, "seeding failed: %s\n", rows.dump().substr(0, 300).c_str());
    return out;
  }();
  return f;
}

void BM_MonthlyStatement30Days(benchmark::State& state) {
  StatementBenchFixture& f = statementBenchFixture();
  if (!f.ok) {
    state.SkipWithError("no backend");
    return;
  }
  auto reader = reports::makeSupabaseReportReader(*f.member.client);
  std::size_t rows = 0;
  for (auto _ : state) {
    auto read = awaitTask(reader->read(
        reports::statementQuery(f.storeId, QDate(2026, 4, 15), reports::StatementDateMode::monthly, std::nullopt)));
    if (!read.ok()) {
      state.SkipWithError(read.message().c_str());
      return;
    }
    const auto totals = reports::StatementTotals::fromRollup(read.value());
    benchmark::DoNotOptimize(reports::statementRows(totals));
    rows = read.value().size();
  }
  state.counters["rollup_rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_MonthlyStatement30Days)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrio
