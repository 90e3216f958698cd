// Speed of the recall live pane over a busy day of 500 and 5,000 open orders: the update
// after one order changes (target: inside one 60 Hz frame, 16.7 ms), first the tile
// records and the item model, then the pane's whole handling of the session's change
// signal (its page of tiles and side panel built again where they moved).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalBlocker>

#include "app/apps/orders/recall/recall_live_model.h"
#include "app/apps/orders/recall/recall_live_pane.h"
#include "app/apps/orders/ticket/test/ticket_view_stage.h"
#include "app/domain/orders/order_pricing.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

using testing::OrderFixture;

// The day's orders, read from the box as a store's opening reads them.
std::vector<std::string> fill(testing::TicketViewStage& stage, int count) {
  std::vector<std::string> ids;
  std::vector<std::string> texts;
  const std::string today = stage.session().currentBizDate();
  for (int i = 0; i < count; ++i) {
    OrderFixture f(i % 2 ? "togo" : "dinein");
    f.line(4.5, "0.00", 2).line(3.25);
    if (i % 3 == 0) f.payment("CASH", 12.25);
    const std::string id = "order-" + std::to_string(i);
    Json order = f.priced();
    const Json top{{"uuid", id},   {"id", id},
                   {"daily_seq", i + 1}, {"y_m_d", today},
                   {"open", true},       {"source", i % 5 ? "pos" : "kiosk"},
                   {"status", "PENDING"}, {"version", 1}};
    for (const auto& [k, v] : top.items()) order[k] = v;
    // Priced again with its number and source, as a saved order's facts carry them.
    calcPrices(order, true, "");
    ids.push_back(id);
    texts.push_back(order.dump());
  }
  (void)awaitTask(stage.session().writeStringList("synced", std::move(texts)));
  (void)awaitTask(stage.session().load());
  return ids;
}

void changeOne(testing::TicketViewStage& stage, const std::vector<std::string>& ids, int n) {
  stage.edit(ids[static_cast<std::size_t>(n) % ids.size()], [n](Json& o) { o["data"]["order"]["note"] = std::to_string(n); });
}

// Every tile built again from every open order.
void BM_LiveModelUpdateAfterOneChange(benchmark::State& state) {
  testing::TicketViewStage stage;
  const auto ids = fill(stage, static_cast<int>(state.range(0)));
  RecallLiveModel model;
  recall::LiveInputs in;
  model.update(stage.session().todayLiveOrders(), in);
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      const QSignalBlocker quiet(&stage.session());
      changeOne(stage, ids, n++);
    }
    state.ResumeTiming();
    model.update(stage.session().todayLiveOrders(), in);
    benchmark::DoNotOptimize(model.rowCount());
  }
  state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_LiveModelUpdateAfterOneChange)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The changed order's tile built again, the others kept.
void BM_LiveModelUpdateChangedOnly(benchmark::State& state) {
  testing::TicketViewStage stage;
  const auto ids = fill(stage, static_cast<int>(state.range(0)));
  RecallLiveModel model;
  recall::LiveInputs in;
  model.update(stage.session().todayLiveOrders(), in);
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string id = ids[static_cast<std::size_t>(n) % ids.size()];
    {
      const QSignalBlocker quiet(&stage.session());
      changeOne(stage, ids, n++);
    }
    state.ResumeTiming();
    model.updateChanged(stage.session().todayLiveOrders(), in, {id});
    benchmark::DoNotOptimize(model.rowCount());
  }
  state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_LiveModelUpdateChangedOnly)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

// The pane's handling of the session's change signal after one edit: timed from the
// first listener of the signal to the last, the pane between them.
void BM_LivePaneOnOneChange(benchmark::State& state) {
  testing::TicketViewStage stage;
  const auto ids = fill(stage, static_cast<int>(state.range(0)));
  QElapsedTimer clock;
  qint64 start = 0, took = 0;
  QObject::connect(&stage.session(), &BaseOrderSession::ordersChanged, [&] { start = clock.nsecsElapsed(); });
  RecallEnv env;
  env.page.orders = &stage.session();
  RecallLivePane pane(env, RecallLiveInputs{});
  pane.resize(1280, 760);
  QObject::connect(&stage.session(), &BaseOrderSession::ordersChanged, [&] { took = clock.nsecsElapsed() - start; });
  clock.start();
  int n = 0;
  for (auto _ : state) {
    changeOne(stage, ids, n++);
    state.SetIterationTime(static_cast<double>(took) / 1e9);
    benchmark::DoNotOptimize(pane.tiles().size());
  }
  state.counters["tiles"] = static_cast<double>(pane.tiles().size());
}
BENCHMARK(BM_LivePaneOnOneChange)->Arg(500)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_LOGGING_RULES", "*.debug=false");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
