#include "app/main/root_view.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include "app/platform/storage_paths.h"
#include "app/router/router_outlet.h"
#include "app/shell/app_window_handle.h"
#include "app/shell/test/recording_frame_table.h"

namespace kestrio::app {
namespace {

using kestrio::testing::frameCalls;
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

}  // namespace
}  // namespace kestrio::app
