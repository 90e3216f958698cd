#include "host/window_geometry.h"

#include <gtest/gtest.h>

namespace kestrio::host {
namespace {

TEST(ScaledWindowRect, DpiTable) {
  struct Case {
    double dpi;
    QRect expected;
  };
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

}  // namespace
}  // namespace kestrio::host
