// Cost of pricing one ticket as its line count grows, and of a root with split tickets.
#include <benchmark/benchmark.h>

#include "app/domain/orders/order_pricing.h"
#include "app/domain/orders/test/order_fixture.h"

namespace {

using kestrio::testing::OrderFixture;

OrderFixture orderWithLines(int lines) {
  static const char* taxes[] = {"0.08", "0.0825", "0.00"};
  OrderFixture f("dinein");
  f.fee("tax_after_disc", true).order("tax_rate", "0.08").fee("price_roundup", true);
  for (int i = 0; i < lines; ++i) {
    Json extra = Json::object();
    if (i % 7 == 0) extra["disc"] = 1;
    if (i % 11 == 0) extra["perc_disc"] = 10;
    f.line(5.0 + (i % 13) * 0.75, taxes[i % 3], 1 + i % 3, extra);
    if (i % 2 == 0) f.modifier(0.5);
    if (i % 5 == 0) f.modifier(1.25, {{"type", "CREDIT"}});
  }
  f.charge("grat", "service_fee", "%", 0.18)
      .dollarDiscount(5)
      .payment("CASH", 20)
      .payment("CREDIT", 30, {{"last4", "4242"}});
  return f;
}

void BM_CalcPricesLines(benchmark::State& state) {
  // Building and first pricing stay outside the timed loop; each iteration then reprices the same
  // ticket in place.
  Json ticket = orderWithLines(static_cast<int>(state.range(0))).priced();
  for (auto _ : state) {
    kestrio::calcPrices(ticket);
    benchmark::DoNotOptimize(ticket);
  }
  state.SetItemsProcessed(state.iterations());  // orders priced
  // Gives Complexity() the line count to fit the growth of the time against.
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CalcPricesLines)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_CalcPricesTwentySplits(benchmark::State& state) {
  OrderFixture root("dinein");
  // Twenty splits of 5 lines make 100 lines, which can be set beside the 100-line run above.
  for (int i = 0; i < 20; ++i) root.split(orderWithLines(5));
  Json ticket = root.priced();
  for (auto _ : state) {
    kestrio::calcPrices(ticket);
    benchmark::DoNotOptimize(ticket);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalcPricesTwentySplits)->Unit(benchmark::kMicrosecond);

// The editing path: reprice one split ticket, store it, reprice the root.
void BM_CalcPricesEditOneOfTwentySplits(benchmark::State& state) {
  OrderFixture root("dinein");
  for (int i = 0; i < 20; ++i) root.split(orderWithLines(5));
  Json ticket = root.priced();
  for (auto _ : state) {
    // A reference into the root, so the repriced split is already stored when the root is priced
    // next. It is taken again on each pass because the root's repricing works on the same ticket.
    Json& split = ticket["splits"][7];
    kestrio::calcPrices(split, false);
    kestrio::calcPrices(ticket);
    benchmark::DoNotOptimize(ticket);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CalcPricesEditOneOfTwentySplits)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines the program's main, so it has to stand outside the namespaces.
BENCHMARK_MAIN();
