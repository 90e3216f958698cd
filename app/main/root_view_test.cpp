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
using kestrio::testing::kRecordingFrameTable;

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
  const QString envPath = QDir(QCoreApplication::applicationDirPath()).filePath("data/.env.prod");
  appWindowHandle().bind(&kRecordingFrameTable);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    useStorageRoot(dir.filePath("documents"));
    QFile::remove(envPath);
    if (c.env) {
      ASSERT_TRUE(QDir().mkpath(QFileInfo(envPath).path()));
      QFile file(envPath);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(*c.env);
    }
    frameCalls().clear();
    {
      RootView view;
      EXPECT_TRUE(frameCalls().isEmpty()) << "asked for the window before start-up";
      QCoro::waitFor(view.start());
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

// The window comes back as it was left: its size, and maximised when it was; a size the
// user gives it is kept for the next run.
TEST(RootView, TheWindowComesBackAsItWasLeft) {
  struct Case {
    const char* name;
    std::optional<int> width, height;
    std::optional<bool> maximized;
    QStringList calls;
  };
  const Case cases[] = {
      {"the first run", std::nullopt, std::nullopt, std::nullopt,
       {"min 200x100", "size 1024x768", "center", "title Kestrio", "show"}},
      {"left at 1300 x 860", 1300, 860, false, {"min 200x100", "size 1300x860", "center", "title Kestrio", "show"}},
      {"left maximised", 1300, 860, true,
       {"min 200x100", "size 1300x860", "center", "title Kestrio", "show", "maximize"}},
      {"a size no window has", 5, 5, std::nullopt, {"min 200x100", "size 1024x768", "center", "title Kestrio", "show"}},
  };
  const QString envPath = QDir(QCoreApplication::applicationDirPath()).filePath("data/.env.prod");
  appWindowHandle().bind(&kRecordingFrameTable);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    useStorageRoot(dir.filePath("documents"));
    QFile::remove(envPath);  // start-up stops at once; the window still opens
    if (c.width) preferences().setInt(RootView::kWindowWidthKey, *c.width);
    if (c.height) preferences().setInt(RootView::kWindowHeightKey, *c.height);
    if (c.maximized) preferences().setBool(RootView::kWindowMaximizedKey, *c.maximized);
    frameMaximized() = false;
    frameCalls().clear();
    {
      RootView view;
      QCoro::waitFor(view.start());
      EXPECT_EQ(frameCalls(), c.calls);
      // The user drags it to another size: kept once the drag has settled.
      frameMaximized() = false;
      view.resize(1111, 777);
      view.show();
      QEventLoop settle;
      QTimer::singleShot(600, &settle, &QEventLoop::quit);
      settle.exec();
      EXPECT_EQ(preferences().getInt(RootView::kWindowWidthKey), 1111);
      EXPECT_EQ(preferences().getInt(RootView::kWindowHeightKey), 777);
      EXPECT_EQ(preferences().getBool(RootView::kWindowMaximizedKey), false);
    }
    useStorageRoot(QString());
  }
  frameMaximized() = false;
  appWindowHandle().bind(nullptr);
}

}  // namespace
}  // namespace kestrio::app
