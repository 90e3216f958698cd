#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QWindow>

#include "app/apps/orders/page/app_bar_drag_behavior.h"
#include "app/apps/orders/page/order_app_bar.h"
#include "app/apps/orders/page/order_menu_page_mobile.h"
#include "app/apps/orders/page/test/order_page_stage.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/orders/order_session.h"
#include "app/theme/touch_mouse_scroll_behavior.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

using testing::waitUntil;

// Presses `w` at `at` (its centre when null), moves the pointer through the sideways
// offsets of `path` and releases at the last one, through the window as the platform
// delivers a mouse: the pressed widget keeps the pointer until the release.
void pressAndMove(QWidget* w, const std::vector<int>& path, QPoint at = {}) {
  QWindow* window = w->window()->windowHandle();
  const QPoint start = w->mapTo(w->window(), at.isNull() ? w->rect().center() : at);
  QTest::mousePress(window, Qt::LeftButton, {}, start);
  for (int dx : path)
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(window, start + QPoint(dx * step / 4, 0));
  QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(path.empty() ? 0 : path.back(), 0));
}

struct DragCase {
  const char* name;
  std::vector<int> path;  // sideways offsets the pointer passes through, the last one the release
  bool clicks;
  int scrolled;           // how far the row moved under the pointer
};

std::vector<DragCase> dragCases() {
  const int below = _AppBarDragBehavior::threshold() - 1;
  return {
      {"a tap", {}, true, 0},
      {"a tap that shakes a little", {below, -below}, true, 0},
      {"a drag to the left", {-80}, false, 80},
      {"a drag that comes back to where it began", {-80, 0}, false, 0},
  };
}

// The rows live in a frame whose scroll areas get kinetic scrolling by default, as in
// the running program.
class DragRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame.resize(1280, 800);
    TouchMouseScrollBehavior::install(&frame);
    frame.show();
    orderId = stage.newOrder();
  }

  testing::OrderPageStage stage;
  QWidget frame;
  std::string orderId;
};

struct PressCounter : QObject {
  int presses = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    presses += e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
    return false;
  }
};

// The row, one of its chips a little way in, and how many taps that chip has had.
struct Row {
  QScrollArea* scroll;
  QWidget* chip;
  std::function<int()> taps;
};

TEST_F(DragRowTest, ADragScrollsAndATapStillReachesTheChip) {
  int selected = 0;
  std::vector<std::string> ops;
  awaitTask(stage.orders().addSplits(orderId, 12));
  auto* bar = new OrderTopBar(stage.env(), orderId, -1,
                              OrderTopBar::Actions{[] {}, [&](int i) { selected += i == 1; }, [] {}, {}, {}, {}, {}},
                              &frame);
  bar->setGeometry(0, 0, 1280, 56);
  bar->show();
  auto* controls = new _HorizontalItemControls(stage.env().tickets(), SelectedLineFlags{},
                                               [&](Json e) { ops.push_back(e["op"]); }, &frame);
  controls->setGeometry(0, 100, 300, 48);
  controls->show();
  QCoreApplication::processEvents();
  const std::vector<std::pair<const char*, Row>> rows = {
      {"ticket chips", Row{bar->ticketSelector()->scroll(), bar->ticketSelector()->chips()[1], [&] { return selected; }}},
      {"line buttons",
       Row{controls->scroll(), controls->button("-"), [&] { return static_cast<int>(std::count(ops.begin(), ops.end(), "-")); }}},
  };
  for (const auto& [rowName, row] : rows) {
    QScrollBar* scroll = row.scroll->horizontalScrollBar();
    ASSERT_GT(scroll->maximum(), 100) << rowName << ": the row must have room to scroll";
    EXPECT_FALSE(QScroller::hasScroller(row.scroll->viewport())) << rowName;
    for (const DragCase& c : dragCases()) {
      SCOPED_TRACE(std::string(rowName) + ": " + c.name);
      scroll->setValue(0);
      const int tapsBefore = row.taps();
      const QPoint start = row.chip->mapTo(&frame, row.chip->rect().center());
      pressAndMove(row.chip, c.path);
      EXPECT_EQ(row.taps() - tapsBefore, c.clicks ? 1 : 0);
      EXPECT_EQ(scroll->value(), c.scrolled);
      // Each drag ends with the pointer over the chip it pressed: only the drag keeps it from clicking.
      const int end = c.path.empty() ? 0 : c.path.back();
      EXPECT_TRUE(row.chip->rect().contains(row.chip->mapFrom(&frame, start + QPoint(end, 0))));
      EXPECT_FALSE(static_cast<QPushButton*>(row.chip)->isDown());
    }
  }
}

TEST_F(DragRowTest, ADragFromBetweenTwoChipsScrollsTheRow) {
  awaitTask(stage.orders().addSplits(orderId, 12));
  int selections = 0;
  auto* bar = new OrderTopBar(stage.env(), orderId, -1,
                              OrderTopBar::Actions{[] {}, [&](int) { ++selections; }, [] {}, {}, {}, {}, {}}, &frame);
  bar->setGeometry(0, 0, 1280, 56);
  bar->show();
  QCoreApplication::processEvents();
  QScrollArea* area = bar->ticketSelector()->scroll();
  QWidget* row = area->widget();
  const QRect first = bar->ticketSelector()->chips()[0]->geometry();
  const QPoint gap(first.right() + 3, first.center().y());
  ASSERT_EQ(row->childAt(gap), nullptr);
  // The bar's background moves the window: the row's own presses must stop short of it.
  PressCounter barPresses;
  bar->installEventFilter(&barPresses);
  pressAndMove(row, {-60}, gap);
  EXPECT_EQ(area->horizontalScrollBar()->value(), 60);
  EXPECT_EQ(selections, 0);
  area->horizontalScrollBar()->setValue(0);
  QTest::mouseDClick(frame.windowHandle(), Qt::LeftButton, {}, row->mapTo(&frame, gap));
  EXPECT_EQ(barPresses.presses, 0) << "neither a drag nor a double tap between the chips reaches the bar";
  QTest::mouseClick(frame.windowHandle(), Qt::LeftButton, {}, bar->mapTo(&frame, QPoint(bar->width() / 2, 4)));
  EXPECT_EQ(barPresses.presses, 1) << "a press on the bar itself still reaches it";
}

TEST_F(DragRowTest, LineButtonsBounceBackFromTheirEnds) {
  auto* controls = new _HorizontalItemControls(stage.env().tickets(), SelectedLineFlags{}, [](Json) {}, &frame);
  controls->setGeometry(0, 0, 300, 48);
  controls->show();
  QCoreApplication::processEvents();
  QScrollArea* area = controls->scroll();
  auto* drag = area->findChild<_AppBarDragBehavior*>();
  ASSERT_NE(drag, nullptr);
  QWidget* minus = controls->button("-");
  QWindow* window = frame.windowHandle();
  const QPoint start = minus->mapTo(&frame, minus->rect().center());
  QTest::mousePress(window, Qt::LeftButton, {}, start);
  QTest::mouseMove(window, start + QPoint(30, 0));
  QTest::mouseMove(window, start + QPoint(60, 0));
  // Past the start the row follows at half the pace.
  EXPECT_EQ(area->horizontalScrollBar()->value(), 0);
  EXPECT_EQ(drag->overshoot(), 30);
  EXPECT_EQ(area->widget()->x(), 30);
  QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(60, 0));
  EXPECT_TRUE(waitUntil([&] { return drag->overshoot() == 0; }));
  EXPECT_EQ(area->widget()->x(), 0);
}

// The fade's mask: transparent at an end only while more buttons lie beyond it.
TEST_F(DragRowTest, LineButtonsFadeOnlyWhereMoreLiesBeyond) {
  auto* controls = new _HorizontalItemControls(stage.env().tickets(), SelectedLineFlags{}, [](Json) {}, &frame);
  controls->show();
  auto edges = [&] {
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(controls->scroll()->viewport()->graphicsEffect());
    const QGradientStops stops = fade && fade->isEnabled() && fade->opacityMask().gradient()
                                     ? fade->opacityMask().gradient()->stops()
                                     : QGradientStops{};
    const bool start = !stops.isEmpty() && stops.first().second.alpha() == 0;
    const bool end = !stops.isEmpty() && stops.last().second.alpha() == 0;
    EXPECT_EQ(start, controls->fadesStart());
    EXPECT_EQ(end, controls->fadesEnd());
    return std::pair{start, end};
  };
  QScrollBar* bar = controls->scroll()->horizontalScrollBar();
  controls->setGeometry(0, 0, 300, 48);
  QCoreApplication::processEvents();
  ASSERT_GT(bar->maximum(), 0);
  struct {
    const char* name;
    int value;
    std::pair<bool, bool> fades;
  } cases[] = {
      {"at the start", 0, {false, true}},
      {"in the middle", bar->maximum() / 2, {true, true}},
      {"at the end", bar->maximum(), {true, false}},
  };
  for (const auto& c : cases) {
    bar->setValue(c.value);
    EXPECT_EQ(edges(), c.fades) << c.name;
  }
  controls->setGeometry(0, 0, 2400, 48);  // every button in view
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->maximum(), 0);
  EXPECT_EQ(edges(), (std::pair{false, false})) << "a row that fits";
}

}  // namespace
}  // namespace kestrio
