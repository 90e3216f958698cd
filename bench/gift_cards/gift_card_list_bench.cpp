// Speed of the gift card list over 5,000 cards: a search keystroke with the balance sort
// in place and the page slice (target: inside one 60 Hz frame, 16 ms).
#include <benchmark/benchmark.h>

#include "app/apps/admin/giftcard/gift_card_table.h"

namespace kestrio::giftcard {
namespace {

std::vector<Json> giftCardBenchCards(int count) {
  std::vector<Json> cards;
  cards.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    cards.push_back(Json{{"id", "id-" + std::to_string(i)},
                         {"store_id", "store-a"},
                         {"card_number", "6000" + std::to_string(1000 + i)},
                         {"balance", static_cast<double>(i % 500)},
                         {"phone", "555" + std::to_string(100 + (count - i))},
                         {"code", nullptr},
                         {"org_wide", false}});
  return cards;
}

void BM_SearchKeystroke5000(benchmark::State& state) {
  const std::vector<Json> cards = giftCardBenchCards(5000);
  GiftCardList list;
  list.sort(kGiftCardBalanceColumn);
  const QString queries[] = {QStringLiteral("60001"), QStringLiteral("600012"), QStringLiteral("5551"),
                             QStringLiteral("6000")};
  int n = 0;
  for (auto _ : state) {
    list.setQuery(queries[n++ % 4]);
    benchmark::DoNotOptimize(list.pageRows(cards));
  }
}
BENCHMARK(BM_SearchKeystroke5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrio::giftcard

BENCHMARK_MAIN();
