/*
 * Times routeDetails over one 200-line order, once by kitchen keys and once by station keys. Both
 * benchmarks build the same order before their loop, so building it is not measured. The order is
 * const, so each pass routes the same input, and DoNotOptimize keeps the unused result from being
 * dropped.
 */
#include <benchmark/benchmark.h>

#include "app/services/kitchen/kitchen_routing.h"

namespace {

using kestrio::kitchen::routeDetails;

// 200 lines, every tenth a separator, each item with three modifiers of which one goes
// to another kitchen; a quarter already sent, some of those with a new modifier.
Json bigOrder() {
  const char* kitchens[] = {"Grill", "Fry", "Salad", "Wok", "Bar", "Pastry"};
  const char* stations[] = {"kds1", "kds2", "kds3"};
  Json details = Json::array();
  for (int i = 0; i < 200; ++i) {
    const std::string id = "line" + std::to_string(i);
    if (i % 10 == 9) {
      details.push_back(Json{{"uuid", id}, {"kind", "SEPARATOR"}, {"name", "---"}});
      continue;
    }
    Json subs = Json::array();
    for (int m = 0; m < 3; ++m) {
      // On a line already sent, the first two modifiers are PLACED and the third is still PENDING.
      Json sub = {{"name", "mod" + std::to_string(m)}, {"status", i % 4 == 0 && m < 2 ? "PLACED" : "PENDING"}};
      if (m == 0) sub["printer"] = {{"kitchen", {kitchens[(i + 1) % 6]}}, {"kds", {stations[(i + 1) % 3]}}};
      if (m == 1) sub["sub_mod"] = true;
      subs.push_back(std::move(sub));
    }
    details.push_back(Json{{"uuid", id},
                           {"kind", "ITEM"},
                           {"name", "Item " + std::to_string(i)},
                           {"status", i % 4 == 0 ? "PLACED" : "PENDING"},
                           {"indi_cut", i % 7 == 0},
                           {"kitchen", {kitchens[i % 6]}},
                           {"kds", {stations[i % 3]}},
                           {"subs", std::move(subs)}});
  }
  return details;
}

void BM_RouteToKitchens(benchmark::State& state) {
  const Json details = bigOrder();
  for (auto _ : state) benchmark::DoNotOptimize(routeDetails(details, kestrio::kitchen::kKitchenKeys));
}
BENCHMARK(BM_RouteToKitchens);

void BM_RouteToStations(benchmark::State& state) {
  const Json details = bigOrder();
  for (auto _ : state) benchmark::DoNotOptimize(routeDetails(details, kestrio::kitchen::kKdsKeys));
}
BENCHMARK(BM_RouteToStations);

}  // namespace

BENCHMARK_MAIN();
