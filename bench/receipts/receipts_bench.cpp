// Receipts per second: layout and printer bytes of a 100-line order, and of the ten
// tickets of a split order.
#include <benchmark/benchmark.h>

#include "app/services/receipts/receipt_printer.h"

namespace kestrio {
namespace {

// Lines are numbered from `from`, so ticket(10, 30) holds soups 30 to 39. The count cycles through
// 1, 2 and 3 with the line number. The totals are fixed texts, not sums of the lines: 1150.00 is a
// hundred times 11.50, leaving out counts and extras, and a ten-line ticket carries the same
// figures.
Json ticket(int lines, int from = 0) {
  // Made an array explicitly, since a default Json is null and would stay null if no line were
  // added.
  Json details = Json::array();
  for (int i = from; i < from + lines; ++i)
    details.push_back(Json{{"name", "Beef noodle soup " + std::to_string(i)},
                           {"lan2", "牛肉面"},
                           {"count", 1 + i % 3},
                           {"unit_price", "11.50"},
                           {"subs", Json::array({Json{{"name", "Extra beef"}, {"unit_price", 2}}})}});
  return {{"uuid", "order-1"},
          {"kind", "dinein"},
          {"daily_seq", 12},
          {"facts", {{"table_name", "T4"}, {"server_name", "Ana"}}},
          {"data",
           {{"order", {{"sub_total", "1150.00"}, {"tax", {{"total", "92.00"}}}, {"grand_total", "1242.00"}}},
            {"details", details},
            {"pay", Json::array({Json{{"method", "CASH"}, {"amount", "1242.00"}}})}}}};
}

const Json kConfig = {{"store", {{"name", "Kiko Noodle Bar"}, {"phone", "555-0100"}}},
                      {"station_id", "counter"},
                      {"tip_prompt_on_receipt", true},
                      {"tip1", 15},
                      {"tip2", 18},
                      {"tip3", 20}};

void BM_Receipt100Lines(benchmark::State& state) {
  const Json order = ticket(100);
  for (auto _ : state) {
    // A new printer for each pass, so its construction is timed along with the layout and the
    // bytes.
    ReceiptPrinter p;
    RasterResult job = p.voidStrikeJob(p._buildReceipt(order, kConfig), {});
    benchmark::DoNotOptimize(job.value().size());
  }
  state.counters["receipts_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TenSplitTickets(benchmark::State& state) {
  std::vector<Json> tickets;
  for (int i = 0; i < 10; ++i) {
    Json split = ticket(10, i * 10);
    // The index counts from 0, so it runs to 9 while the count is 10.
    split["split_idx"] = i;
    split["split_count"] = 10;
    tickets.push_back(split);
  }
  for (auto _ : state) {
    for (const Json& split : tickets) {
      ReceiptPrinter p;
      RasterResult job = p.voidStrikeJob(p._buildReceipt(split, kConfig), {});
      benchmark::DoNotOptimize(job.value().size());
    }
  }
  // One pass prints all ten tickets, so this is a rate of whole orders; the ticket rate is ten
  // times it.
  state.counters["orders_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Receipt100Lines);
BENCHMARK(BM_TenSplitTickets);

}  // namespace
}  // namespace kestrio
