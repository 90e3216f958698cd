// Speed of the ticket views: drawing a long ticket, the pane's update after one edit
// (target: inside one 60 Hz frame, 16.7 ms) and the tile records of a day's orders.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QSignalBlocker>

#include "app/apps/orders/ticket/recall_tile_data.h"
#include "app/apps/orders/ticket/test/ticket_view_stage.h"
#include "app/apps/orders/ticket/ticket_header.h"
#include "app/apps/orders/ticket/ticket_pane.h"
#include "app/apps/orders/ticket/ticket_summary.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

using testing::OrderFixture;

OrderFixture ticketOf(int lines) {
  OrderFixture f;
  for (int i = 0; i < lines; ++i) {
    f.line(1.25 + i % 17, "0.00", 1 + i % 3, Json{{"id", "L" + std::to_string(i)}, {"name", "Menu item " + std::to_string(i)}});
    if (i % 4 == 0) f.modifier(0.50, Json{{"id", "M" + std::to_string(i)}, {"name", "Extra"}});
  }
  return f;
}

void BM_LayoutAndPaint1000Lines(benchmark::State& state) {
  testing::TicketViewStage stage;
  const std::string id = stage.put(ticketOf(1000));
  QImage image(420, 800, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // The pane is created and destroyed inside the loop, so construction, resizing and rendering
    // are all timed. The stage, the order and the image are reused.
    TicketPane pane(stage.env(), id, -1, {});
    pane.resize(image.size());
    pane.render(&image);
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_LayoutAndPaint1000Lines)->Unit(benchmark::kMillisecond);

void BM_PaneUpdateAfterOneEdit100Lines(benchmark::State& state) {
  testing::TicketViewStage stage;
  const std::string id = stage.put(ticketOf(100));
  TicketPane pane(stage.env(), id, -1, {});
  QImage image(420, 800, QImage::Format_ARGB32_Premultiplied);
  pane.resize(image.size());
  // The first render happens before the loop, so the cost of the initial layout stays out of the
  // per-edit figure.
  pane.render(&image);
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      // The edit itself is the session's cost; the views update below.
      const QSignalBlocker quiet(&stage.session());
      // The modulus keeps k within the 100 lines built above. Edit 7, for example, writes the
      // count "4", since 2 + 7 % 5 is 4.
      stage.edit(id, [k = n++ % 100](Json& o) { o["data"]["details"][k]["count"] = std::to_string(2 + k % 5); });
    }
    state.ResumeTiming();
    // The session's signals were blocked during the edit, so the three views are brought up to
    // date by hand here, inside the timed part.
    pane.header()->refresh();
    pane.summary()->refresh();
    pane.rebuild();
    pane.render(&image);
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_PaneUpdateAfterOneEdit100Lines)->Unit(benchmark::kMillisecond);

void BM_TileFromOrder500(benchmark::State& state) {
  std::vector<Json> orders;
  for (int i = 0; i < 500; ++i) {
    OrderFixture f(i % 2 ? "togo" : "dinein");
    f.top("uuid", "order-" + std::to_string(i)).top("daily_seq", i + 1).line(4.5, "0.00", 2).line(3.25);
    // The payment equals 2 × 4.50 + 3.25. Orders 0, 3, 6 and so on up to 498 get one, 167 of the
    // 500.
    if (i % 3 == 0) f.payment("CASH", 12.25);
    orders.push_back(f.priced());
  }
  for (auto _ : state) {
    std::size_t paid = 0;
    // Summing a field of each record gives DoNotOptimize a value that depends on all the calls.
    // The reported time is for one pass over the 500 orders, not for one tile.
    for (const Json& o : orders) paid += tileFromOrder(o).paid;
    benchmark::DoNotOptimize(paid);
  }
}
BENCHMARK(BM_TileFromOrder500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so the variable has to be set
  // before that. A value already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
