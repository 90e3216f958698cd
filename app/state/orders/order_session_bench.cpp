// Cost of one locked edit of an order (copy, edit, reprice, store, write the box's
// dirty list) as its line count grows, and the resident size of a session holding a
// day of orders beside a large menu.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QTemporaryDir>
#include <fstream>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"

namespace {

// Both calls finish without suspending and answer unreachable, so the timings hold no network wait
// and the session works from its own copies and box alone.
class NoBackend final : public kestrio::OrderBackend {
 public:
  QCoro::Task<kestrio::OrderBackendResult> rpc(std::string, Json) override {
    co_return kestrio::OrderBackendResult::failure(kestrio::OrderBackendOutcome::unreachable, "bench");
  }
  QCoro::Task<kestrio::OrderBackendResult> selectOne(std::string, std::string, Json, std::string) override {
    co_return kestrio::OrderBackendResult::failure(kestrio::OrderBackendOutcome::unreachable, "bench");
  }
};

// Builds the same line for the same index, with values that cycle. Index 4 gives price "9.75",
// count "2", tax "0.0825" and one modifier; index 3 gives "8.75", "1", "0.000" and no modifier.
Json line(int i) {
  Json subs = Json::array();
  if (i % 2 == 0)
    subs.push_back(Json{{"id", "mod-" + std::to_string(i)},
                        {"kind", "MOD"},
                        {"status", "PENDING"},
                        {"name", "Extra"},
                        {"unit_price", "0.50"},
                        {"count", "1"},
                        {"type", "DEBIT"}});
  return Json{{"id", "detail-" + std::to_string(i)},
              {"kind", "ITEM"},
              {"type", "DEBIT"},
              {"status", "PENDING"},
              {"name", "Item " + std::to_string(i)},
              {"unit_price", std::to_string(5 + i % 13) + ".75"},
              {"count", std::to_string(1 + i % 3)},
              {"tax", i % 3 == 0 ? "0.000" : "0.0825"},
              {"subs", subs}};
}

// The session is declared last and so destroyed first, while the backend and the directory it was
// built over still exist.
struct Fixture {
  QTemporaryDir dir;
  NoBackend backend;
  std::unique_ptr<kestrio::OrderSession> session;

  Fixture() {
    auto box = kestrio::LocalBox::openFile(dir.filePath("bench.sqlite"), "bench");
    kestrio::OrderSession::Deps deps{backend,
                                     [](const std::string& key) {
                                       // Only the fees document exists here; a lookup of another
                                       // key gives null, as for a store that never saved that
                                       // page.
                                       if (key == "fees") return Json{{"data", {{"tax", "0.0825"}}}};
                                       return Json(nullptr);
                                     },
                                     [] { return std::string("bench"); },
                                     nullptr,
                                     nullptr,
                                     {},
                                     {}};
    session = std::make_unique<kestrio::OrderSession>(box, "store", std::move(deps));
    (void)kestrio::awaitTask(session->load());
  }

  // Adds all the lines in one locked edit, so the setup reprices and stores once instead of once
  // per line. Returns the new order's id.
  std::string orderWithLines(int lines) {
    const std::string id = kestrio::awaitTask(session->createOrder("store", {}, "dinein"))["uuid"];
    QCoro::waitFor(session->editOrder(id, [lines](Json& t) {
      for (int i = 0; i < lines; ++i) t["data"]["details"].push_back(line(i));
    }));
    return id;
  }
};

void BM_EditOrderRepriceAndSave(benchmark::State& state) {
  Fixture f;
  const std::string id = f.orderWithLines(static_cast<int>(state.range(0)));
  int n = 0;
  for (auto _ : state) {
    // The count runs "2", "3", "4", "5", "1" and round again, so an edit never writes the value
    // already there and the copy stored differs from the one before.
    QCoro::waitFor(
        f.session->editOrder(id, [&n](Json& t) { t["data"]["details"][0]["count"] = std::to_string(1 + (++n % 5)); }));
  }
  state.SetItemsProcessed(state.iterations());  // edits
  // The line count is the N of the complexity fit, which compares the times at 10, 100 and 1000
  // lines.
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EditOrderRepriceAndSave)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

// The second field of statm is the resident size in pages: 256 pages of 4096 bytes give 1.0. An
// unreadable file leaves the zeros and the result is 0.
double residentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A day of 500 synced orders of 20 lines and a 2,000-item menu document in memory.
void BM_DayOfOrdersResidentSize(benchmark::State& state) {
  for (auto _ : state) {
    // Read before the fixture exists, so session_mb also covers the box, the menu and the orders.
    const double before = residentMb();
    Fixture f;
    Json menu = Json::object();
    for (int i = 0; i < 2000; ++i)
      menu["item-" + std::to_string(i)] =
          Json{{"id", "item-" + std::to_string(i)},
               {"name", "Menu item " + std::to_string(i)},
               {"lan2", "菜"},
               {"prices", {{"unit_price", {{"price", "9.50"}, {"sub_prices", Json::array()}}}}},
               {"printer", {{"kitchen", {"k1"}}, {"kds", Json::array()}}},
               {"modifier", {{"popup", {{"enable", false}, {"data", Json::array()}}}}}};
    // The menu is captured by reference, which keeps a single whole copy of it in the measured
    // size; a lookup returns one item, or null for an unknown id.
    f.session->menuNodes = [&menu](const std::string&, const std::string& id) { return menu.value(id, Json(nullptr)); };
    for (int o = 0; o < 500; ++o) {
      // Every fourth order is open, 125 of the 500, and all carry the current business date.
      Json order{{"uuid", "o-" + std::to_string(o)},
                 {"y_m_d", f.session->currentBizDate()},
                 {"open", o % 4 == 0},
                 {"version", 1},
                 {"data", {{"details", Json::array()}, {"pay", Json::array()}}}};
      for (int i = 0; i < 20; ++i) order["data"]["details"].push_back(line(i));
      QCoro::waitFor(f.session->addToSynced("o-" + std::to_string(o), std::move(order)));
    }
    // Both counters are read while the session and the menu are still in scope; after the block
    // their memory may already be given back.
    state.counters["resident_mb"] = residentMb();
    state.counters["session_mb"] = residentMb() - before;
  }
}
// One pass only: a second would take its base reading from a process that may still hold pages
// freed by the first.
BENCHMARK(BM_DayOfOrdersResidentSize)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
