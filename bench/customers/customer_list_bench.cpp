// Speed of the customer list over 10,000 records: a search keystroke with the sort in
// place, the page slice and the model's reset (target: inside one 60 Hz frame, 16 ms),
// and loading the records with their display maps and search index (target: 300 ms).
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "app/apps/admin/customer/customer_list_model.h"
#include "app/apps/admin/customer/customer_table.h"
#include "app/services/payments/customer_service.h"

namespace kestrio {
namespace {

// Each field is computed from the index, so every run measures the same data. Record 12 is "Guest
// 12" with phone 555-100012, 444 points and city Salem; the different moduli keep the columns from
// repeating in step.
std::vector<Json> customerBenchRecords(int count) {
  std::vector<Json> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    rows.push_back(Json{{"store_id", "5b2f0a64-8c47-4c55-9a0e-0f1c2d3e4f50"},
                        {"phone", "555-" + std::to_string(100000 + i)},
                        {"name", "Guest " + std::to_string(i)},
                        {"point", (i * 37) % 5000},
                        {"ticket", i % 40},
                        {"checkin", i % 90},
                        {"spending", 12.5 * (i % 300)},
                        {"street", std::to_string(i) + " Main Street"},
                        {"city", i % 2 ? "Portland" : "Salem"},
                        {"state", "OR"},
                        {"zip", std::to_string(97000 + i % 999)},
                        {"email", "guest" + std::to_string(i) + "@example.com"},
                        {"pvt_msg", i % 7 ? "" : "window seat"},
                        {"last_visit", "2024-05-01T18:30:00+00:00"},
                        {"source", i % 3 ? "manual" : ""}});
  return rows;
}

// The raw records are built once, outside the timing. The formatted rows are built anew in each
// iteration because setRows is handed them by move.
void BM_LoadAndFormat10000(benchmark::State& state) {
  const std::vector<Json> records = customerBenchRecords(10000);
  for (auto _ : state) {
    std::vector<Json> rows;
    rows.reserve(records.size());
    for (const Json& record : records) rows.push_back(CustomerService::formatForUI(record));
    customer::CustomerList list;
    list.setRows(std::move(rows));
    benchmark::DoNotOptimize(list.pageCount());
  }
}
BENCHMARK(BM_LoadAndFormat10000)->Unit(benchmark::kMillisecond);

// Formatting and loading happen before the loop, so only the query, sort, page slice and model
// reset are timed.
void BM_SearchKeystroke10000(benchmark::State& state) {
  std::vector<Json> rows;
  for (const Json& record : customerBenchRecords(10000)) rows.push_back(CustomerService::formatForUI(record));
  customer::CustomerList list;
  list.setRows(std::move(rows));
  customer::CustomerListModel model;
  // The last query is the start of the phone numbers of records 900 to 999, 555-100900 to
  // 555-100999.
  const QString queries[] = {QStringLiteral("guest 12"), QStringLiteral("guest 123"), QStringLiteral("portland"),
                             QStringLiteral("555-1009")};
  int n = 0;
  for (auto _ : state) {
    // Cycling through four queries means two iterations in a row never set the same text.
    list.setQuery(queries[n++ % 4]);
    list.sort(3, 10);
    model.setPage(list.pageRows(), 10);
    benchmark::DoNotOptimize(model.rowCount());
  }
}
BENCHMARK(BM_SearchKeystroke10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // The application object exists before any benchmark runs and outlives them all. Initialize then
  // takes the benchmark flags out of argc and argv.
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
