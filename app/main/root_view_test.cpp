/*
 * Runs RootView::start() with a recording table in place of the host's window, and checks the
 * calls it makes and the preferences it leaves. The bound table, the recorded calls and the
 * storage root are shared by the whole process, so each test sets them before it creates a view
 * and resets them at the end. Kept values are written to preferences before start() reads them,
 * and later moves, resizes and closes are checked by reading the preferences back.
 */
#include "app/main/root_view.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>

#include "app/platform/preferences.h"
#include "app/platform/storage_paths.h"
#include "app/router/router_outlet.h"
#include "app/shell/app_window_handle.h"
#include "app/shell/test/recording_frame_table.h"

namespace kestrio::app {
namespace {

using kestrio::testing::frameCalls;
using kestrio::testing::frameMaximized;
using kestrio::testing::framePosition;
using kestrio::testing::kRecordingFrameTable;

// Both outcomes of start-up must make the same window calls, since start() ends in windowReady()
// on either path; only the body of the window differs.
TEST(RootView, WindowReadyStepsRunOnceStartUpHasEnded) {
  struct Case {
    const char* name;
    std::optional<QByteArray> env;  // the ".env.prod" beside the program; none: no file
    bool startsTheRouter;
  };
  const Case cases[] = {
      {"start-up stops on a missing value", std::nullopt, false},
      {"start-up completes offline", "SUPABASE_URL=http://127.0.0.1:9\nSUPABASE_ANON_KEY=anon\n", true},
  };
  // The file lies beside the test program, not in the temporary directory, so it outlives a round
  // unless it is removed.
  const QString envPath = QDir(QCoreApplication::applicationDirPath()).filePath("data/.env.prod");
  appWindowHandle().bind(&kRecordingFrameTable);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    // An empty root means no kept size or place, which is why both cases expect 1024x768 and a
    // centred window.
    useStorageRoot(dir.filePath("documents"));
    QFile::remove(envPath);
    if (c.env) {
      ASSERT_TRUE(QDir().mkpath(QFileInfo(envPath).path()));
      // The file object ends with this block, which flushes and closes it before start() reads the
      // file.
      QFile file(envPath);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(*c.env);
    }
    frameCalls().clear();
    {
      RootView view;
      // Building the view must not touch the window, as the host's window stays hidden until
      // start-up has ended.
      EXPECT_TRUE(frameCalls().isEmpty()) << "asked for the window before start-up";
      QCoro::waitFor(view.start());
      // The whole list is compared, so an additional call or another order fails too.
      EXPECT_EQ(frameCalls(), QStringList({"min 200x100", "size 1024x768", "center", "title Kestrio", "show"}));
      auto* error = view.findChild<QLabel*>("startupErrorMessage");
      if (c.startsTheRouter) {
        EXPECT_EQ(error, nullptr);
        EXPECT_NE(view.findChild<RouterOutlet*>(), nullptr) << "the window opened before the routes";
      } else {
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->text(), "Missing env `SUPABASE_URL` in dotenv.");
      }
    }
    QFile::remove(envPath);
    useStorageRoot(QString());
  }
  appWindowHandle().bind(nullptr);
}

// The window comes back as it was left: its size and place, and maximised when it was; a
// place off every monitor attached now gives way to the centre. A size and place the user
// gives it are kept for the next run, once the drag has settled or at once on the close.
TEST(RootView, TheWindowComesBackAsItWasLeft) {
  struct Case {
    const char* name;
    // An absent value is not written to the preferences at all, which differs from writing 0.
    std::optional<int> width, height, x, y;
    std::optional<bool> maximized;
    QStringList calls;
  };
  // A size of 5 x 5 is below the 200 x 100 minimum, so the default is used. With x but no y, no
  // place is tried and the window is centred at once; at 2500,200 the place is tried, refused, and
  // then centred.
  const Case cases[] = {
      {"the first run", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       {"min 200x100", "size 1024x768", "center", "title Kestrio", "show"}},
      {"left at 1300 x 860 at 300, 200", 1300, 860, 300, 200, false,
       {"min 200x100", "size 1300x860", "place 300,200", "title Kestrio", "show"}},
      {"left maximised", 1300, 860, 300, 200, true,
       {"min 200x100", "size 1300x860", "place 300,200", "title Kestrio", "show", "maximize"}},
      {"left on a monitor that is gone", 1300, 860, 2500, 200, false,
       {"min 200x100", "size 1300x860", "place 2500,200 refused", "center", "title Kestrio", "show"}},
      {"a place without its other half", 1300, 860, 300, std::nullopt, false,
       {"min 200x100", "size 1300x860", "center", "title Kestrio", "show"}},
      {"a size no window has", 5, 5, std::nullopt, std::nullopt, std::nullopt,
       {"min 200x100", "size 1024x768", "center", "title Kestrio", "show"}},
  };
  const QString envPath = QDir(QCoreApplication::applicationDirPath()).filePath("data/.env.prod");
  appWindowHandle().bind(&kRecordingFrameTable);
  // Waits 600 ms in an event loop, longer than the 400 ms single-shot timer that RootView starts
  // again with each move or resize.
  auto settle = [] {
    QEventLoop loop;
    QTimer::singleShot(600, &loop, &QEventLoop::quit);
    loop.exec();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    useStorageRoot(dir.filePath("documents"));
    QFile::remove(envPath);  // start-up stops at once; the window still opens
    if (c.width) preferences().setInt(RootView::kWindowWidthKey, *c.width);
    if (c.height) preferences().setInt(RootView::kWindowHeightKey, *c.height);
    if (c.x) preferences().setInt(RootView::kWindowXKey, *c.x);
    if (c.y) preferences().setInt(RootView::kWindowYKey, *c.y);
    if (c.maximized) preferences().setBool(RootView::kWindowMaximizedKey, *c.maximized);
    // The previous round ends maximised, and a window that is still maximised would not have its
    // size and place kept.
    frameMaximized() = false;
    framePosition() = QPoint(10, 10);
    frameCalls().clear();
    {
      RootView view;
      QCoro::waitFor(view.start());
      EXPECT_EQ(frameCalls(), c.calls);
      // The user drags it to another size and place: kept once the drag has settled.
      frameMaximized() = false;
      // Qt holds back move and resize events for a hidden widget, so the view has to be visible
      // for the steps below.
      view.show();
      view.resize(1111, 777);
      // keepWindow() takes the size from the widget but the place from the window handle. The
      // recorded position therefore has to change too; view.move() only brings the event that
      // starts the timer.
      framePosition() = QPoint(640, 120);
      view.move(640, 120);
      settle();
      EXPECT_EQ(preferences().getInt(RootView::kWindowWidthKey), 1111);
      EXPECT_EQ(preferences().getInt(RootView::kWindowHeightKey), 777);
      EXPECT_EQ(preferences().getInt(RootView::kWindowXKey), 640);
      EXPECT_EQ(preferences().getInt(RootView::kWindowYKey), 120);
      EXPECT_EQ(preferences().getBool(RootView::kWindowMaximizedKey), false);
      // Only moved: the place is kept too.
      framePosition() = QPoint(700, 150);
      // A move alone does not reach resizeEvent(), so this goes through the event filter installed
      // in windowReady().
      view.move(700, 150);
      settle();
      EXPECT_EQ(preferences().getInt(RootView::kWindowXKey), 700);
      EXPECT_EQ(preferences().getInt(RootView::kWindowYKey), 150);
      // Moved and closed at once: the close keeps the last place, no timer left to run.
      framePosition() = QPoint(50, 60);
      view.move(50, 60);
      // The values are read without settling: the close event stops the timer and keeps the window
      // directly.
      view.close();
      EXPECT_EQ(preferences().getInt(RootView::kWindowXKey), 50);
      EXPECT_EQ(preferences().getInt(RootView::kWindowYKey), 60);
      // Maximised, it keeps the size and place it comes back to.
      view.show();
      frameMaximized() = true;
      framePosition() = QPoint(0, 0);
      view.move(0, 0);
      view.resize(1900, 1000);
      settle();
      // While maximised, keepWindow() stores this flag and returns before size and place, so 1111
      // and 50,60 remain from the earlier steps instead of 1900 and 0,0.
      EXPECT_EQ(preferences().getBool(RootView::kWindowMaximizedKey), true);
      EXPECT_EQ(preferences().getInt(RootView::kWindowWidthKey), 1111);
      EXPECT_EQ(preferences().getInt(RootView::kWindowXKey), 50);
      EXPECT_EQ(preferences().getInt(RootView::kWindowYKey), 60);
    }
    useStorageRoot(QString());
  }
  frameMaximized() = false;
  appWindowHandle().bind(nullptr);
}

// What is kept is what the next start restores.
TEST(RootView, AKeptSizeAndPlaceOpenTheNextRun) {
  const QString envPath = QDir(QCoreApplication::applicationDirPath()).filePath("data/.env.prod");
  appWindowHandle().bind(&kRecordingFrameTable);
  QTemporaryDir dir;
  // One directory serves both views, so what the first keeps is there for the next.
  useStorageRoot(dir.filePath("documents"));
  QFile::remove(envPath);
  frameMaximized() = false;
  {
    RootView first;
    QCoro::waitFor(first.start());
    first.show();
    first.resize(900, 650);
    framePosition() = QPoint(420, 180);
    first.move(420, 180);
    // The close writes 900 x 650 and 420,180 at once, before the first view is destroyed.
    first.close();
  }
  // Drops the calls of the first view, so the comparison sees only those of the second.
  frameCalls().clear();
  {
    RootView next;
    QCoro::waitFor(next.start());
    EXPECT_EQ(frameCalls(), QStringList({"min 200x100", "size 900x650", "place 420,180", "title Kestrio", "show"}));
  }
  useStorageRoot(QString());
  appWindowHandle().bind(nullptr);
}

}  // namespace
}  // namespace kestrio::app
