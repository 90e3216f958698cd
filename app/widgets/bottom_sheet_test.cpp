/*
 * Drives the sheet with synthetic mouse input in a window 1000 pixels high. The table covers the
 * ways to close it, with a new sheet for each since a closed one deletes itself; the second half
 * drags and taps a single sheet that must stay open until it is finished.
 */
#include "app/widgets/bottom_sheet.h"

#include <gtest/gtest.h>

#include <QTest>

#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

// A plain function: a coroutine lambda's captures would die with the lambda. The task
// runs eagerly up to its first wait.
QCoro::Task<> bottomSheetWait(BottomSheet* sheet, std::optional<std::any>* out) {
  // The optional stays unset while the sheet is open. Closed without a result, it is set and holds
  // an empty std::any.
  std::any result = co_await BottomSheet::run(sheet);
  *out = std::move(result);
}

void bottomSheetDrag(BottomSheet* sheet, int dy) {
  QWidget* handle = sheet->handle();
  const QPoint at = handle->rect().center();
  QTest::mousePress(handle, Qt::LeftButton, {}, at);
  // Built by hand so that it carries a global position and the held left button; the sheet
  // measures the drag by the global position.
  QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(0, dy)), handle->mapToGlobal(QPointF(at + QPoint(0, dy))),
                   Qt::NoButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(handle, &move);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, at + QPoint(0, dy));
}

TEST(BottomSheetTest, OpensDragsAndCloses) {
  QWidget window;
  window.resize(400, 1000);
  window.show();
  // The tap at y 20 lies above the panel, whose top is at 300. The drag of 400 takes the fraction
  // from 0.7 to 0.3, under the minimum of 0.4.
  struct Case {
    const char* name;
    std::function<void(BottomSheet*)> act;
    bool hasResult;
  } cases[] = {
      {"finished with a result", [](BottomSheet* s) { s->finish(true); }, true},
      {"tapped outside", [](BottomSheet* s) { QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(200, 20)); }, false},
      {"dragged below its minimum", [](BottomSheet* s) { bottomSheetDrag(s, 400); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* sheet = new BottomSheet(&window, 0.7, 0.4, 0.9);
    std::optional<std::any> result;
    QCoro::Task<> waiting = bottomSheetWait(sheet, &result);
    EXPECT_EQ(sheet->panel()->height(), 700) << "opens at its fraction of the window";
    c.act(sheet);
    // ASSERT, since the lines below dereference the result.
    ASSERT_TRUE(testing::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->has_value(), c.hasResult);
    if (c.hasResult) EXPECT_TRUE(std::any_cast<bool>(*result));
  }

  auto* sheet = new BottomSheet(&window, 0.7, 0.4, 0.9);
  std::optional<std::any> result;
  QCoro::Task<> waiting = bottomSheetWait(sheet, &result);
  // Half the window upwards would give 1.2, so the maximum of 0.9 holds; the next drag starts from
  // there and ends at 0.5.
  bottomSheetDrag(sheet, -500);
  EXPECT_DOUBLE_EQ(sheet->fraction(), 0.9) << "no higher than its maximum";
  bottomSheetDrag(sheet, 400);
  EXPECT_NEAR(sheet->fraction(), 0.5, 1e-9) << "a drag above the minimum keeps it open";
  EXPECT_FALSE(result.has_value());
  QTest::mouseClick(sheet->panel(), Qt::LeftButton, {}, QPoint(10, 100));
  // Lets a queued closing run first, so the check after it would notice one.
  QCoreApplication::processEvents();
  EXPECT_FALSE(result.has_value()) << "a tap on the sheet keeps it";
  sheet->finish();
  EXPECT_TRUE(testing::waitUntil([&] { return result.has_value(); }));
}

}  // namespace
}  // namespace kestrio
