// Speed of the order menu panel: one rebuild (kind filter, counts per item and category
// over the shown ticket, tile records, grid layout) over a 2,000-item menu and a
// 100-line ticket. Target: inside one 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/apps/orders/page/menu_tile_model.h"
#include "app/apps/orders/page/order_menu_panel.h"
#include "app/apps/orders/page/test/order_page_stage.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

// 4 groups of 5 categories; `perCategory` items each (the first category may hold more).
Json menuDocuments(int perCategory, int firstCategory) {
  Json docs = testing::OrderPageStage::defaultDocuments();
  Json menu = Json::object();
  Json groups = Json::array();
  int item = 0;
  for (int g = 0; g < 4; ++g) {
    const std::string gid = "g" + std::to_string(g);
    groups.push_back(gid);
    Json cats = Json::array();
    for (int c = 0; c < 5; ++c) {
      const std::string cid = gid + "c" + std::to_string(c);
      cats.push_back(cid);
      Json items = Json::array();
      const int n = g == 0 && c == 0 ? firstCategory : perCategory;
      for (int i = 0; i < n; ++i, ++item) {
        const std::string iid = "i" + std::to_string(item);
        items.push_back(iid);
        menu[iid] = Json{{"id", iid}, {"kind", "ITEM"}, {"name", "Item " + std::to_string(item)},
                         {"code", std::to_string(item)}, {"exclude_togo", item % 7 == 0},
                         {"prices", {{"unit_price", {{"price", std::to_string(3 + item % 20) + ".50"}}}}}};
      }
      menu[cid] = Json{{"id", cid}, {"kind", "CATEGORY"}, {"name", "Category " + cid}, {"subs", items}};
    }
    menu[gid] = Json{{"id", gid}, {"name", "Group " + gid}, {"subs", cats}};
  }
  menu["POS"] = Json{{"subs", groups}};
  docs["menu"]["data"]["menu"] = menu;
  docs["menu"]["data"]["settings"]["data"] = Json{{"show_item_code", true}};
  return docs;
}

void rebuildOver(benchmark::State& state, int perCategory, int firstCategory) {
  testing::OrderPageStage stage(menuDocuments(perCategory, firstCategory));
  const std::string id = stage.newOrder("dinein");
  for (int i = 0; i < 100; ++i)
    stage.addLine(id, testing::OrderPageStage::line(
                          "L" + std::to_string(i),
                          Json{{"item_id", "i" + std::to_string(i * 7 % 2000)}, {"cat_id", "g0c0"},
                               {"count", std::to_string(1 + i % 3)}}));
  OrderMenuPanel panel(stage.env(), id, -1, {});
  panel.resize(900, 700);
  for (auto _ : state) {
    panel.rebuild();
    benchmark::DoNotOptimize(panel.items().rowCount());
  }
}

// A 2,000-item menu, the shown category holding 100 of them.
void BM_MenuPanelRebuild2000Items(benchmark::State& state) { rebuildOver(state, 100, 100); }
BENCHMARK(BM_MenuPanelRebuild2000Items)->Unit(benchmark::kMillisecond);

// The worst case: all 2,000 items in the shown category.
void BM_MenuPanelRebuildOneCategoryOf2000(benchmark::State& state) { rebuildOver(state, 0, 2000); }
BENCHMARK(BM_MenuPanelRebuildOneCategoryOf2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
