// Speed of the recall live pane over a busy day of 500 open orders: the update after one
// order changes (target: inside one 60 Hz frame, 16.7 ms), first the tile records and
// the item model, then the pane's whole redraw with its page of tiles and side panel.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSignalBlocker>

#include "app/apps/orders/recall/recall_live_model.h"
#include "app/apps/orders/recall/recall_live_pane.h"
#include "app/apps/orders/ticket/test/ticket_view_stage.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

using testing::OrderFixture;

std::vector<std::string> fill(testing::TicketViewStage& stage, int count) {
  std::vector<std::string> ids;
  const std::string today = stage.session().currentBizDate();
  for (int i = 0; i < count; ++i) {
    OrderFixture f(i % 2 ? "togo" : "dinein");
    f.line(4.5, "0.00", 2).line(3.25);
    if (i % 3 == 0) f.payment("CASH", 12.25);
    const std::string id = "order-" + std::to_string(i);
    ids.push_back(stage.put(f, Json{{"uuid", id}, {"id", id}, {"daily_seq", i + 1}, {"y_m_d", today}, {"open", true},
                                    {"source", i % 5 ? "pos" : "kiosk"}, {"status", "PENDING"}}));
  }
  return ids;
}

void changeOne(testing::TicketViewStage& stage, const std::vector<std::string>& ids, int n) {
  const QSignalBlocker quiet(&stage.session());
  stage.edit(ids[static_cast<std::size_t>(n) % ids.size()], [n](Json& o) { o["data"]["order"]["note"] = std::to_string(n); });
}

void BM_LiveModelUpdateAfterOneChange500(benchmark::State& state) {
  testing::TicketViewStage stage;
  const auto ids = fill(stage, 500);
  RecallLiveModel model;
  recall::LiveInputs in;
  model.update(stage.session().todayLiveOrders(), in);
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    changeOne(stage, ids, n++);
    state.ResumeTiming();
    model.update(stage.session().todayLiveOrders(), in);
    benchmark::DoNotOptimize(model.rowCount());
  }
  state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_LiveModelUpdateAfterOneChange500)->Unit(benchmark::kMillisecond);

void BM_LivePaneRedrawAfterOneChange500(benchmark::State& state) {
  testing::TicketViewStage stage;
  const auto ids = fill(stage, 500);
  RecallEnv env;
  env.page.orders = &stage.session();
  RecallLivePane pane(env, RecallLiveInputs{});
  pane.resize(1280, 760);
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    changeOne(stage, ids, n++);
    state.ResumeTiming();
    pane.redraw();
    benchmark::DoNotOptimize(pane.tiles().size());
  }
  state.counters["tiles"] = static_cast<double>(pane.tiles().size());
}
BENCHMARK(BM_LivePaneRedrawAfterOneChange500)->Unit(benchmark::kMillisecond);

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
