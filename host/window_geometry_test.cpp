/*
 * Checks two window placement calculations against tables of expected results. One scales a fixed
 * origin and size by dpi; the other judges from a frame and the monitors' usable areas whether a
 * window can be reached.
 */
#include "host/window_geometry.h"

#include <gtest/gtest.h>

namespace kestrio::host {
namespace {

TEST(ScaledWindowRect, DpiTable) {
  struct Case {
    double dpi;
    QRect expected;
  };
  // The factor is dpi / 96. At 120 it is 1.25, so an origin of 10 becomes 12.5, and the expected
  // 12 rules out rounding halves up.
  const Case cases[] = {
      {96, QRect(10, 10, 1280, 720)},
      {120, QRect(12, 12, 1600, 900)},
      {144, QRect(15, 15, 1920, 1080)},
      {100, QRect(10, 10, 1333, 750)},  // 10.41 and 1333.33 truncate toward zero
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scaledWindowRect({kWindowOriginX, kWindowOriginY}, {kWindowWidth, kWindowHeight}, c.dpi), c.expected)
        << "dpi " << c.dpi;
  }
}

// Two monitors side by side, the left one with a 40 px panel at its foot.
TEST(IsReachableWindowPlace, TheTopStripMustLieOnOneMonitor) {
  // The right area ends at x = 1920 + 1280 = 3200, so a frame at 3100 shows 100 px and one at 3101
  // shows 99.
  const QList<QRect> areas = {QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1024)};
  struct Case {
    const char* name;
    QRect frame;
    bool reachable;
  };
  // At y = 1010 the right area has 14 px left, which must be too few for the strip. The 100 px of
  // width is not asked of a window that is only 60 px wide.
  const Case cases[] = {
      {"inside the left monitor", QRect(100, 80, 1024, 768), true},
      {"inside the right monitor", QRect(2000, 100, 1024, 768), true},
      {"across both, most on the left", QRect(1500, 50, 1024, 768), true},
      {"the foot hangs below the panel", QRect(100, 700, 1024, 768), true},
      {"100 px of the strip left at the right edge", QRect(3100, 10, 1024, 768), true},
      {"99 px left at the right edge", QRect(3101, 10, 1024, 768), false},
      {"the strip 1 px above the top", QRect(100, -1, 1024, 768), false},
      {"the strip in the panel", QRect(100, 1030, 1024, 768), false},
      {"below the shorter right monitor", QRect(2000, 1010, 800, 600), false},
      {"left of every monitor", QRect(-1200, 100, 1024, 768), false},
      {"a monitor that is gone", QRect(3400, 200, 1024, 768), false},
      {"a narrow window wholly on screen", QRect(10, 10, 60, 40), true},
      {"an empty frame", QRect(100, 100, 0, 0), false},
  };
  for (const Case& c : cases) EXPECT_EQ(isReachableWindowPlace(c.frame, areas), c.reachable) << c.name;
  EXPECT_FALSE(isReachableWindowPlace(QRect(100, 100, 800, 600), {})) << "no monitor at all";
}

}  // namespace
}  // namespace kestrio::host
