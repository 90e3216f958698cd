#include "host/frame_kit.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

namespace kestrio::host {
namespace {

class FrameKitTest : public ::testing::Test {
 protected:
  void TearDown() override { FrameKit::detach(); }
  QMainWindow window;
};

TEST_F(FrameKitTest, ShowsOnlyOnceTheFirstFrameAndTheReadyStepAreBothThere) {
  struct Case {
    const char* name;
    bool frameFirst;
  };
  for (const Case c : {Case{"frame, then ready", true}, Case{"ready, then frame", false}}) {
    QMainWindow w;
    FrameKit::configure(FrameKit::kCustomFrame | FrameKit::kHiddenAtStartup);
    FrameKit::attach(&w);
    FrameKit::requestShow();
    EXPECT_FALSE(w.isVisible()) << c.name << ": shown before either";
    if (c.frameFirst) {
      FrameKit::frameRendered();
      EXPECT_FALSE(w.isVisible()) << c.name << ": shown before the application was ready";
      FrameKit::table()->show();
    } else {
      FrameKit::table()->show();
      EXPECT_FALSE(w.isVisible()) << c.name << ": shown before the first frame";
      FrameKit::frameRendered();
    }
    EXPECT_TRUE(w.isVisible()) << c.name;
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint)) << c.name;
    FrameKit::detach();
  }

  // Without the start-up gate a show request is served at once.
  FrameKit::configure(0);
  FrameKit::attach(&window);
  FrameKit::requestShow();
  EXPECT_TRUE(window.isVisible());
}

TEST_F(FrameKitTest, FirstCentresOnTheMonitorThatHoldsThePointer) {
  const auto screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2) << "runs with the two-screen offscreen set-up";
  FrameKit::configure(FrameKit::kCustomFrame | FrameKit::kHiddenAtStartup);
  for (QScreen* screen : screens) {
    SCOPED_TRACE(screen->name().toStdString());
    QCursor::setPos(screen->geometry().topLeft() + QPoint(5, 5));
    QMainWindow w;
    w.resize(640, 480);
    FrameKit::attach(&w);
    EXPECT_EQ(w.frameGeometry().center(), screen->availableGeometry().center());
    FrameKit::detach();
  }
}

}  // namespace
}  // namespace kestrio::host
