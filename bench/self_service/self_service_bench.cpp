// Speed of a kiosk category switch: the category's item records, the draft's counts per
// category and item, and the visible tiles (three columns by four rows), over a
// 2,000-item menu and a 100-line draft. Target: inside one 60 Hz frame (16.7 ms). On the
// shared 8-core machine: 13.7 ms for a category of 400 items; all 2,000 in one category
// take 30 ms (the records, about 10 us an item).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGridLayout>

#include "app/apps/kiosk/order/self_service_order_state.h"
#include "app/apps/kiosk/widgets/self_service_tile.h"
#include "app/apps/orders/page/test/order_page_stage.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

namespace ss = self_service;

// One group of `categories` categories sharing 2,000 items.
Json selfServiceBenchDocuments(int categories) {
  // Starts from the stage's default documents and replaces only the menu inside them.
  Json docs = testing::OrderPageStage::defaultDocuments();
  Json menu = Json::object();
  Json cats = Json::array();
  // Whole-number division: 5 categories give 400 items each and 1 gives 2,000. A number that
  // doesn't divide 2,000 would leave the menu short, as 3 would give 1,998.
  const int per = 2000 / categories;
  // The item number isn't reset between categories, so ids stay unique across the menu: with five
  // categories, c1 starts at i400.
  for (int c = 0, item = 0; c < categories; ++c) {
    const std::string cid = "c" + std::to_string(c);
    cats.push_back(cid);
    Json items = Json::array();
    for (int i = 0; i < per; ++i, ++item) {
      const std::string iid = "i" + std::to_string(item);
      items.push_back(iid);
      // Prices run from 3.50 to 22.50 and repeat every 20 items, so item 25 costs 8.50. Every
      // fifth item has two sizes and every third an enabled popup; multiples of 15 have both.
      menu[iid] = Json{{"id", iid}, {"name", "Item " + std::to_string(item)}, {"description", "House special"},
                       {"gallery", Json::array()},
                       {"prices", {{"unit_price", {{"price", std::to_string(3 + item % 20) + ".50"},
                                                   {"sub_prices", item % 5 == 0 ? Json::parse(R"([{"id": "a", "size": "S", "price": 3}, {"id": "b", "size": "L", "price": 5}])")
                                                                                : Json::array()}}}}},
                       {"modifier", {{"popup", {{"enable", item % 3 == 0}, {"data", {"mg1"}}}}}}};
    }
    menu[cid] = Json{{"id", cid}, {"name", "Category " + cid}, {"subs", items}};
  }
  // Entries point to each other by id in one flat map: POS lists g, g lists the categories, and
  // each category lists its items.
  menu["g"] = Json{{"id", "g"}, {"subs", cats}};
  menu["POS"] = Json{{"subs", {"g"}}};
  docs["menu"]["data"]["menu"] = menu;
  return docs;
}

void categorySwitch(benchmark::State& state, int categories) {
  testing::OrderPageStage stage(selfServiceBenchDocuments(categories));
  const std::string id = stage.newOrder("pickup");
  // Steps of 7 reach at most item 693, so the hundred lines name a hundred different items.
  // Category ids go round in turn, 20 lines each when there are five.
  for (int i = 0; i < 100; ++i)
    stage.addLine(id, testing::OrderPageStage::line(
                          "L" + std::to_string(i), Json{{"item_id", "i" + std::to_string(i * 7 % 2000)},
                                                        {"cat_id", "c" + std::to_string(i % categories)},
                                                        {"count", std::to_string(1 + i % 3)}}));
  // Declared before the model that is given its address, so it is destroyed after the model.
  QWidget page;
  page.resize(1280, 800);
  SelfServiceOrderState model(stage.env(), ss::SelfServiceApp::kiosk, &page);
  model.adoptDraft(id);
  int next = 0;
  for (auto _ : state) {
    // Goes round the categories, so with five each pass selects a different one from the last;
    // with one, c0 is selected again each time.
    model.selectCategory("c" + std::to_string(next++ % categories));
    const auto snapshot = model.draftSnapshot();
    const auto cats = ss::catCountsForDraft(snapshot);
    const auto items = ss::itemCountsForDraft(snapshot);
    const int total = ss::totalCartItems(snapshot);
    // A new grid for each pass; it goes out of scope at the end, so deleting the tiles is timed
    // too.
    QWidget grid;
    auto* layout = new QGridLayout(&grid);
    int shown = 0;
    for (const auto& record : model.items()) {
      // Stops at the twelve visible tiles, though model.items() has already been called for the
      // whole category.
      if (shown == 12) break;
      const std::string itemId = record["id"];
      const auto it = items.find(itemId);
      // An item that isn't in the draft has no entry in the map and shows a count of 0.
      auto data = SelfServiceTileData::fromRecord(record, it == items.end() ? 0 : it->second);
      // The layout belongs to the grid, so adding a tile makes the grid its parent and owner. Tile
      // 7 goes to row 2, column 1.
      layout->addWidget(new SelfServiceMenuItemTile(std::move(data), model.variant()), shown / 3, shown % 3);
      ++shown;
    }
    grid.resize(1000, 600);
    // The grid is never shown, so the layout has to be run by hand for the placing of tiles to be
    // part of the measurement.
    layout->activate();
    benchmark::DoNotOptimize(cats.size() + items.size() + total);
  }
}

void BM_CategorySwitch400(benchmark::State& state) { categorySwitch(state, 5); }
void BM_CategorySwitch2000(benchmark::State& state) { categorySwitch(state, 1); }
BENCHMARK(BM_CategorySwitch400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategorySwitch2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // Set before the QApplication is built, because it picks its platform plugin then; a value
  // already in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Must exist before any benchmark creates a widget. It also takes Qt's own options out of argv
  // before the benchmark library reads the rest.
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
