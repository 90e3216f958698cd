/*
 * Drives the FrameKit functions on real main windows and checks when a window becomes visible and
 * where it is put. FrameKit keeps its flags, its window and the two gate marks in one process-wide
 * state, so a test sets the flags first and attaches second: attaching reads them for the
 * frameless hint and resets both marks. The table's functions act on whichever window is attached
 * at the moment of the call.
 */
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
  // Clears the window pointer alone; the flags stay in the shared state until the next configure.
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
    // A refused request leaves no mark behind. The later frameRendered or show call asks again
    // itself, and that second request is the one that opens the gate.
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
  // Both marks are false again after this, so it is the absent kHiddenAtStartup flag that lets the
  // request through.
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

// The module reads the window's place and puts it back on the next start; a place off
// every monitor attached now leaves the window where it is, for the module to centre.
TEST_F(FrameKitTest, TellsAndSetsThePlaceOnlyOnAMonitorThatExists) {
  const WindowFrameTable* frame = FrameKit::table();
  int x = -1, y = -1;
  EXPECT_FALSE(frame->position(&x, &y)) << "no window attached";
  EXPECT_FALSE(frame->setPosition(100, 100)) << "no window attached";

  FrameKit::configure(FrameKit::kCustomFrame | FrameKit::kHiddenAtStartup);
  // setPosition judges the whole frame rectangle and not just its corner, so the size takes part
  // in the cases below.
  window.resize(1024, 768);
  FrameKit::attach(&window);
  struct Case {
    const char* name;
    QPoint place;
    bool taken;
  };
  const Case cases[] = {
      {"on the left monitor", {120, 90}, true},
      {"on the right monitor", {2100, 150}, true},
      {"hanging off the right monitor's right edge", {3000, 40}, true},
      {"right of both monitors", {3300, 100}, false},
      {"above both monitors", {200, -400}, false},
      {"below the shorter right monitor", {2100, 1050}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the same spot, so a refused place must read back as 400, 300 and not
    // as the place of the case before.
    window.move(400, 300);
    EXPECT_EQ(frame->setPosition(c.place.x(), c.place.y()), c.taken);
    ASSERT_TRUE(frame->position(&x, &y));
    EXPECT_EQ(QPoint(x, y), c.taken ? c.place : QPoint(400, 300));
  }
}

}  // namespace
}  // namespace kestrio::host
