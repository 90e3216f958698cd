// Cost of an even split: a 100-line order divided onto 10 new split tickets, each
// ticket and the order repriced.
#include <benchmark/benchmark.h>

#include "app/domain/orders/order_split_rules.h"
#include "app/domain/orders/test/order_fixture.h"

namespace {

using kestrio::testing::OrderFixture;

Json orderWithLines(int lines, int emptySplits) {
  static const char* taxes[] = {"0.08", "0.0825", "0.00"};
  OrderFixture f("dinein");
  f.fee("tax_after_disc", true).order("tax_rate", "0.08");
  for (int i = 0; i < lines; ++i) {
    f.line(5.0 + (i % 13) * 0.75, taxes[i % 3], 1 + i % 3);
    if (i % 2 == 0) f.modifier(0.5);
  }
  f.charge("grat", "service_fee", "%", 0.18);
  for (int i = 0; i < emptySplits; ++i) f.split(OrderFixture("dinein"));
  return f.priced();
}

void BM_EvenSplit(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const int parts = static_cast<int>(state.range(1));
  const Json before = orderWithLines(lines, parts);
  for (auto _ : state) {
    // The split changes the order in place, so each iteration needs a fresh copy; the timing
    // includes that copy.
    Json order = before;
    kestrio::order_split::distributeEvenly(order, parts, [](int t, int k) {
      return "even-0-" + std::to_string(t) + "-" + std::to_string(k);
    });
    benchmark::DoNotOptimize(order);
  }
  state.SetItemsProcessed(state.iterations());  // orders split
}
// The first argument is the number of lines, the second the number of split tickets.
BENCHMARK(BM_EvenSplit)->Args({100, 10})->Args({10, 2})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
