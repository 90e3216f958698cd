// Cost of the settings documents on a store-sized menu: reading a value by path,
// changing one and saving the document, and opening all documents from the box.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/storage_paths.h"
#include "app/state/setting_session.h"
#include "app/state/settings_documents.h"

namespace {

using kestrio::awaitTask;
using kestrio::JsonPath;
using kestrio::SettingsDocuments;
using kestrio::SettingSession;

constexpr int kItems = 2000;

std::string itemId(int i) { return "itm-" + std::to_string(i); }

// Twenty groups of ten categories of ten items: the shape a large store's menu has.
Json largeMenu() {
  Json menu = Json::object();
  Json root = {{"id", "POS"}, {"kind", "ROOT"}, {"subs", Json::array()}};
  int item = 0;
  for (int g = 0; g < 20; ++g) {
    const std::string groupId = "grp-" + std::to_string(g);
    Json group = {{"id", groupId}, {"name", "Group " + std::to_string(g)}, {"kind", "GROUP"}, {"subs", Json::array()}};
    for (int c = 0; c < 10; ++c) {
      const std::string catId = "cat-" + std::to_string(g) + "-" + std::to_string(c);
      Json cat = {{"id", catId}, {"name", "Category " + catId}, {"kind", "CATEGORY"}, {"subs", Json::array()}};
      for (int k = 0; k < kItems / 200; ++k, ++item) {
        const std::string id = itemId(item);
        menu[id] = {{"id", id},
                    {"name", "Item " + std::to_string(item)},
                    {"lan2", ""},
                    {"kind", "ITEM"},
                    {"price", std::to_string(5 + item % 20) + ".50"},
                    {"bg_color", "#ffffff"},
                    {"text_color", "#000000"},
                    {"subs", Json::array()}};
        cat["subs"].push_back(id);
      }
      group["subs"].push_back(catId);
      menu[catId] = std::move(cat);
    }
    root["subs"].push_back(groupId);
    menu[groupId] = std::move(group);
  }
  menu["POS"] = std::move(root);
  return Json{{"data", {{"menu", std::move(menu)}}}};
}

struct StorageRoot {
  StorageRoot() { kestrio::useStorageRoot(dir.path()); }
  ~StorageRoot() { kestrio::useStorageRoot({}); }
  QTemporaryDir dir;
};

void BM_MenuReadByPath(benchmark::State& state) {
  StorageRoot root;
  SettingSession menu("menu", kestrio::box("bench_read"));
  if (!awaitTask(menu.load(largeMenu(), true)).ok()) state.SkipWithError("menu did not load");
  int i = 0;
  for (auto _ : state) {
    const JsonPath path{"data", "menu", itemId(i++ % kItems), "price"};
    benchmark::DoNotOptimize(&menu.curr(path));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MenuReadByPath);

void BM_MenuSetCurrAndSave(benchmark::State& state) {
  StorageRoot root;
  SettingSession menu("menu", kestrio::box("bench_write"));
  if (!awaitTask(menu.load(largeMenu(), true)).ok()) state.SkipWithError("menu did not load");
  int i = 0;
  for (auto _ : state) {
    menu.set_curr({"data", "menu", itemId(i % kItems), "price"}, Json(std::to_string(i % 50) + ".25"));
    ++i;
    benchmark::DoNotOptimize(awaitTask(menu.save()));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MenuSetCurrAndSave)->Unit(benchmark::kMillisecond);

// Every document from a box that already holds them, as a station's start does.
void BM_LoadAllDocuments(benchmark::State& state) {
  StorageRoot root;
  Json seed = SettingsDocuments::demoSeed();
  seed["menu"] = largeMenu();
  {
    SettingsDocuments first(kestrio::box("bench_all"));
    if (!awaitTask(first.load(seed)).ok()) state.SkipWithError("documents did not load");
  }
  for (auto _ : state) {
    kestrio::useStorageRoot(root.dir.path());  // drops open handles: the box is read from its file
    SettingsDocuments docs(kestrio::box("bench_all"));
    benchmark::DoNotOptimize(awaitTask(docs.load(seed)));
  }
  state.counters["documents"] = static_cast<double>(SettingsDocuments::keys().size());
}
BENCHMARK(BM_LoadAllDocuments)->Unit(benchmark::kMillisecond);

}  // namespace
