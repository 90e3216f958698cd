// Cost of the settings documents on a store-sized menu: reading a value by path,
// changing one and saving the document, and opening all documents from the box. Then
// the users document's secrets: the longest the UI thread stalls while a store of 30
// staff with clear passcodes and cards is saved (target: under 50 ms), and one PIN
// entry checked against them (target: under 100 ms).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/storage_paths.h"
#include "app/state/setting_session.h"
#include "app/state/settings_documents.h"
#include "app/state/users_settings_session.h"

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

constexpr int kStaff = 30;

Json staffInClear() {
  Json data = Json::object();
  for (int i = 0; i < kStaff; ++i) {
    data["e" + std::to_string(i)] = {{"kind", "EMPLOYEE"},
                                     {"first_name", "Staff " + std::to_string(i)},
                                     {"code", std::to_string(1000 + i)},
                                     {"card", "6011" + std::to_string(100000 + i)}};
  }
  return data;
}

// The UI thread's event loop ticks every millisecond while the save runs; the counter is
// the longest gap between two ticks, over every iteration.
void BM_UsersSaveUiStall(benchmark::State& state) {
  StorageRoot root;
  double worstMs = 0;
  int i = 0;
  for (auto _ : state) {
    kestrio::UsersSettingsSession users(kestrio::box(QStringLiteral("bench_users_%1").arg(i++)));
    if (!awaitTask(users.load(Json{{"data", staffInClear()}}, false)).ok()) state.SkipWithError("users did not load");
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    ticker.start(1);
    sinceTick.start();
    const auto saved = awaitTask([](kestrio::UsersSettingsSession& u, QElapsedTimer& t) -> QCoro::Task<bool> {
      t.restart();
      auto result = co_await u.save();
      co_return result.ok();
    }(users, sinceTick));
    longest = std::max(longest, sinceTick.elapsed());
    ticker.stop();
    if (!saved) state.SkipWithError("save failed");
    worstMs = std::max(worstMs, static_cast<double>(longest));
  }
  state.counters["max_ui_stall_ms"] = worstMs;
  state.counters["staff"] = kStaff;
}
BENCHMARK(BM_UsersSaveUiStall)->Unit(benchmark::kMillisecond)->Iterations(5);

// One PIN entry matched against the hashed passcodes of 30 staff (the last one's).
void BM_PinEntryCheck(benchmark::State& state) {
  StorageRoot root;
  kestrio::UsersSettingsSession users(kestrio::box("bench_pin"));
  if (!awaitTask(users.load(Json{{"data", staffInClear()}}, false)).ok()) state.SkipWithError("users did not load");
  if (!awaitTask(users.save()).ok()) state.SkipWithError("save failed");
  const std::string last = std::to_string(1000 + kStaff - 1);
  for (auto _ : state) {
    auto found = users.findEntryByCode(last, "EMPLOYEE");
    if (!found) state.SkipWithError("PIN not found");
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_PinEntryCheck)->Unit(benchmark::kMillisecond);

}  // namespace
