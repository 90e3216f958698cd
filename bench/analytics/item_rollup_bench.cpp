// Speed of the analytics screen's read: the item rollup of a busy store's month (30 days
// of 300 orders, 8 lines with 2 modifiers each) read through the gateway in spans of days
// side by side, each page by page, each page past the last row's keys (target: under 1 s
// on the local gateway, and pages of any size within 20 % of one page). A read whose rows
// differ from the seeded month's fails rather than report a figure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "app/platform/await_task_for_test.h"
#include "app/services/analytics/item_rollup_reader.h"
#include "app/services/events/test/backend_setup.h"

namespace kestrio {
namespace {

using backend::BackendHarness;

struct ItemRollupBenchFixture {
  bool ok = false;
  events_test::Member member;
  QString storeId;
  std::size_t monthRows = 0;  // as the database counts them
};

// A row's grouping columns, which name it once.
std::string itemRollupBenchKey(const Json& row) {
  std::string key;
  for (const char* column : {"y_m_d", "hour", "order_kind", "order_source", "cat_id", "item_id", "item_name", "mod_id"})
    key += row.value(column, Json()).dump() + '|';
  return key;
}

ItemRollupBenchFixture& itemRollupBenchFixture() {
  static ItemRollupBenchFixture f = [] {
    ItemRollupBenchFixture out;
    if (!events_test::tryMemberWithStore("item-rollup-bench", out.member, out.storeId)) return out;
    BackendHarness& harness = BackendHarness::shared();
    // 9,000 orders over March: 12 hours a day, 3 kinds and 3 sources, lines from a menu of
    // 40 items in 6 categories, each with 2 of 12 modifiers.
    const Json rows = harness.query(
        "INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, source, type, data) "
        "SELECT 'ir-' || d || '-' || o, $1::uuid, to_char(date '2026-03-01' + d, 'YYYY-MM-DD'), "
        "(ARRAY['dinein','togo','delivery'])[1 + o % 3], (ARRAY['pos','kiosk','onlineorder'])[1 + o % 3], 'instore', "
        "jsonb_build_object('facts', jsonb_build_object('hour', 10 + o % 12), 'data', jsonb_build_object('details', "
        "(SELECT jsonb_agg(jsonb_build_object('kind', 'ITEM', 'status', 'PLACED', 'item_id', 'it-' || ((o * 7 + l * 3) % 40), "
        "'cat_id', 'cat-' || ((o * 7 + l * 3) % 40 % 6), 'name', 'Item ' || ((o * 7 + l * 3) % 40), 'count', '1', "
        "'sub_total', '12.50', 'subs', jsonb_build_array("
        "jsonb_build_object('id', 'm-' || ((o + l) % 12), 'kind', 'MOD', 'name', 'Mod', 'count', '1', 'sub_total', '1.00'),"
        "jsonb_build_object('id', 'm-' || ((o + l + 5) % 12), 'kind', 'MOD', 'name', 'Mod', 'count', '1', 'sub_total', '0.50'))))"
        " FROM generate_series(1, 8) AS l))) "
        "FROM generate_series(0, 29) AS d, generate_series(1, 300) AS o RETURNING id",
        {out.storeId});
    out.ok = rows.is_array() && rows.size() == 9000;
    const Json counted = harness.query(
        "SELECT count(*) AS n FROM app_public.item_rollup WHERE store_id = $1::uuid", {out.storeId});
    if (out.ok && counted.is_array() && counted.size() == 1)
      out.monthRows = static_cast<std::size_t>(counted[0]["n"].get<long long>());
    if (!out.ok) std::fprintf(stderr, "seeding failed: %s\n", rows.dump().substr(0, 300).c_str());
    return out;
  }();
  return f;
}

void BM_ItemRollupOfAMonth(benchmark::State& state) {
  ItemRollupBenchFixture& f = itemRollupBenchFixture();
  if (!f.ok) {
    state.SkipWithError("no backend");
    return;
  }
  auto reader = analytics::makeSupabaseItemRollupReader(*f.member.client, state.range(0));
  std::size_t rows = 0;
  Json last;
  for (auto _ : state) {
    auto read = awaitTask(reader->rangeRows(f.storeId, QStringLiteral("2026-03-01"), QStringLiteral("2026-03-30")));
    if (!read.ok()) {
      state.SkipWithError(read.message().c_str());
      return;
    }
    rows = read.value().size();
    last = std::move(read.value());
  }
  // Checked once, untimed: every row of the month, each once, in the days' order.
  std::set<std::string> keys;
  std::map<std::string, std::size_t> perDay;
  std::string day;
  bool ordered = true;
  for (const Json& row : last) {
    keys.insert(itemRollupBenchKey(row));
    const std::string d = row.value("y_m_d", Json("")).get<std::string>();
    ordered = ordered && d >= day;
    day = d;
    ++perDay[d];
  }
  if (keys.size() != rows || rows != f.monthRows || !ordered) {
    state.SkipWithError("the pages lost, repeated or reordered rows");
    return;
  }
  // The requests the read made: each span of days is read page after page.
  std::size_t pages = 0;
  for (const auto& [from, to] : analytics::itemRollupDaySpans(QDate(2026, 3, 1), QDate(2026, 3, 30),
                                                              analytics::kItemRollupSpans)) {
    std::size_t n = 0;
    for (const auto& [d, count] : perDay)
      if (d >= from.toString(Qt::ISODate).toStdString() && d <= to.toString(Qt::ISODate).toStdString()) n += count;
    pages += std::max<std::size_t>(1, (n + state.range(0) - 1) / state.range(0));
  }
  state.counters["rollup_rows"] = static_cast<double>(rows);
  state.counters["pages"] = static_cast<double>(pages);
}
// Rows per page: the whole month at once, the screen's pages, and the reports' pages.
BENCHMARK(BM_ItemRollupOfAMonth)
    ->Arg(100000)
    ->Arg(analytics::kItemRollupPageRows)
    ->Arg(reports::kReportPageRows)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrio
