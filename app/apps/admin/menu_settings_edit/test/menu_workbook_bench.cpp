// Export and import of a large menu: 2,000 items in 100 categories with two sizes each,
// and 200 modifier groups of two actions and ten items.
#include <benchmark/benchmark.h>

#include "app/apps/admin/menu_settings_edit/excel_menu_parser.h"

namespace kestrio {
namespace {

// Builds the menu and modifier trees as flat objects keyed by id, where a parent names its
// children through "subs". Ids grow from their parent's id: group 3, category 7, item 12 is
// "g3c7i12". The loops give 10 x 10 x 20 = 2,000 items, and since nothing is random both
// benchmarks work on equal data.
std::pair<Json, Json> menuWorkbookBenchTrees() {
  Json menu = Json::object();
  Json modifier = Json::object();
  Json groups = Json::array();
  for (int g = 0; g < 10; ++g) {
    const std::string gid = "g" + std::to_string(g);
    Json cats = Json::array();
    for (int c = 0; c < 10; ++c) {
      const std::string cid = gid + "c" + std::to_string(c);
      Json items = Json::array();
      for (int i = 0; i < 20; ++i) {
        const std::string iid = cid + "i" + std::to_string(i);
        // The unit price is a string and the size prices are numbers, so both JSON forms occur.
        // "popup" names modifier groups "m1" and "m2", which the second half of this function
        // creates.
        menu[iid] = Json{{"name", "Item " + iid}, {"lan2", "L " + iid}, {"code", iid}, {"popup", {"m1", "m2"}},
                         {"prices", {{"unit_price", {{"price", "9.5"}, {"sub_prices", {{{"size", "S"}, {"price", 8}},
                                                                                        {{"size", "L"}, {"price", 11}}}}}}}}};
        items.push_back(iid);
      }
      menu[cid] = Json{{"name", "Category " + cid}, {"subs", items}};
      cats.push_back(cid);
    }
    menu[gid] = Json{{"name", "Group " + gid}, {"subs", cats}};
    groups.push_back(gid);
  }
  // The root entry lists the ten groups; the modifier tree gets a root under the same key with its
  // 200 groups.
  menu["POS"] = Json{{"subs", groups}};
  Json modGroups = Json::array();
  for (int g = 0; g < 200; ++g) {
    const std::string gid = "m" + std::to_string(g);
    Json actions = Json::array(), items = Json::array();
    for (int a = 0; a < 2; ++a) {
      const std::string aid = gid + "a" + std::to_string(a);
      modifier[aid] = Json{{"name", "Action " + aid}};
      actions.push_back(aid);
    }
    for (int i = 0; i < 10; ++i) {
      const std::string iid = gid + "i" + std::to_string(i);
      modifier[iid] = Json{{"name", "Mod " + iid}, {"prices", {{"unit_price", {{"price", "0.75"}}}}}};
      items.push_back(iid);
    }
    modifier[gid] = Json{{"name", "Modifier " + gid}, {"actions", actions}, {"subs", items}};
    modGroups.push_back(gid);
  }
  modifier["POS"] = Json{{"subs", modGroups}};
  return {menu, modifier};
}

void BM_MenuWorkbookExport(benchmark::State& state) {
  // Building the trees stays outside the timed loop, so only the export is measured.
  const auto [menu, modifier] = menuWorkbookBenchTrees();
  for (auto _ : state) benchmark::DoNotOptimize(ExcelMenuParser::exportWorkbook(menu, modifier));
}
BENCHMARK(BM_MenuWorkbookExport)->Unit(benchmark::kMillisecond);

void BM_MenuWorkbookImport(benchmark::State& state) {
  const auto [menu, modifier] = menuWorkbookBenchTrees();
  // The workbook is exported once before timing starts. The import therefore reads what the
  // exporter writes, and a change to the export format also changes this benchmark's input.
  const QByteArray bytes = ExcelMenuParser::exportWorkbook(menu, modifier);
  for (auto _ : state) benchmark::DoNotOptimize(ExcelMenuParser::parse(bytes));
}
BENCHMARK(BM_MenuWorkbookImport)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrio

BENCHMARK_MAIN();
