// Speed of the floor-plan editor's drag: one table moved in a room of 300 tables and
// walls, from the mouse-move event (two field writes to the house document, the page
// brought up to it) to the repainted frame, offscreen. Target: under 8 ms.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/apps/admin/layout/house_layout_inspector.h"
#include "app/apps/admin/layout/test/house_layout_page_fixture.h"

namespace kestrio {
namespace {

// 300 elements on a 20 × 15 grid, every fifth a wall and every seventh turned.
Json floorPlanBenchRoom() {
  Json elements = Json::object();
  for (int i = 0; i < 300; ++i) {
    const bool wall = i % 5 == 4;
    const std::string id = (wall ? "w" : "t") + std::to_string(i + 1);
    elements[id] = Json{{"name", (wall ? "Wall " : "Table ") + std::to_string(i + 1)},
                        {"kind", wall ? "WALL" : "TABLE"},
                        {"code", std::to_string(i + 1)},
                        {"x", 0.01 + 0.049 * (i % 20)},
                        {"y", 0.01 + 0.065 * (i / 20)},
                        {"w", 0.04},
                        {"h", wall ? 0.015 : 0.04},
                        {"shape", i % 3 == 0 ? "circle" : "round"},
                        {"rotation", i % 7 == 0 ? 30 : 0}};
  }
  return houseLayoutOneRoom(std::move(elements));
}

// Counts the canvas's paints, to show every move reached the screen.
class FloorPlanBenchPaints : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

void BM_DragOneTableOf300(benchmark::State& state) {
  HouseLayoutPageFixture p(floorPlanBenchRoom(), QStringLiteral("modern"), QSize(1200, 760));
  p.state()._select_room("r1");
  settleAdminPage();
  const std::string id = "t151";
  p.tap(p.at(id));
  settleAdminPage();
  FloorPlanBenchPaints counter;
  p.canvas()->installEventFilter(&counter);
  QPointF at = p.at(id);
  p.mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
  // Past the drag threshold once, so every timed move is a move of the table.
  at += QPointF(4, 0);
  p.mouse(QEvent::MouseMove, at, Qt::LeftButton);
  QCoreApplication::processEvents();
  double step = 2;
  for (auto _ : state) {
    at += QPointF(step, 0);
    step = -step;
    p.mouse(QEvent::MouseMove, at, Qt::LeftButton);
    // Delivers the canvas's pending update: the frame is painted before this returns.
    QCoreApplication::processEvents();
  }
  p.mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
  state.counters["paints_per_move"] = double(counter.paints) / double(state.iterations());
  if (p.data()[id]["x"].get<double>() == floorPlanBenchRoom()[id]["x"].get<double>())
    state.SkipWithError("the table did not move");
}
BENCHMARK(BM_DragOneTableOf300)->Unit(benchmark::kMillisecond);

// The two halves of a move apart: the edit with the page brought up to it, and the paint.
void BM_MoveEditWithoutPaint(benchmark::State& state) {
  HouseLayoutPageFixture p(floorPlanBenchRoom(), QStringLiteral("modern"), QSize(1200, 760));
  p.state()._select_room("r1");
  p.state()._on_element_tap("t151");
  settleAdminPage();
  double step = 0.002;
  for (auto _ : state) {
    p.state()._patch_position("t151", step, 0);
    step = -step;
  }
}
BENCHMARK(BM_MoveEditWithoutPaint)->Unit(benchmark::kMillisecond);

void BM_PaintRoomOf300(benchmark::State& state) {
  HouseLayoutPageFixture p(floorPlanBenchRoom(), QStringLiteral("modern"), QSize(1200, 760));
  p.state()._select_room("r1");
  p.state()._on_element_tap("t151");
  settleAdminPage();
  for (auto _ : state) p.canvas()->repaint();
}
BENCHMARK(BM_PaintRoomOf300)->Unit(benchmark::kMillisecond);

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
