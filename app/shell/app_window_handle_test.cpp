#include "app/shell/app_window_handle.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QToolButton>

#include "app/shell/test/recording_frame_table.h"
#include "app/shell/title_bar.h"

namespace kestrio {
namespace {

using testing::frameCalls;
using testing::frameMaximized;
using testing::kRecordingFrameTable;

TEST(AppWindowHandle, HandsEachOperationToTheFrameTable) {
  frameCalls().clear();
  AppWindowHandle handle;
  EXPECT_FALSE(handle.show());  // not bound yet
  handle.bind(&kRecordingFrameTable);
  handle.setMinSize({200, 100});
  handle.setSize({1024, 768});
  handle.center();
  handle.setTitle("Kestrio");
  handle.show();
  EXPECT_EQ(frameCalls(), QStringList({"min 200x100", "size 1024x768", "center", "title Kestrio", "show"}));
}

TEST(AppWindowHandle, FullScreenFlagIsTheLastValueGiven) {
  frameCalls().clear();
  AppWindowHandle handle;
  handle.bind(&kRecordingFrameTable);
  EXPECT_FALSE(handle.isFullScreen());
  handle.setFullScreen(true);
  EXPECT_TRUE(handle.isFullScreen());
  handle.maximize();  // leaving full screen another way keeps the flag
  EXPECT_TRUE(handle.isFullScreen());
  handle.setFullScreen(false);
  EXPECT_FALSE(handle.isFullScreen());
  EXPECT_EQ(frameCalls(), QStringList({"fullscreen on", "maximize", "fullscreen off"}));
}

TEST(TitleBar, ButtonsDriveTheWindow) {
  frameCalls().clear();
  frameMaximized() = false;
  AppWindowHandle handle;
  handle.bind(&kRecordingFrameTable);
  TitleBar bar(handle, "Kestrio");
  bar.findChild<QToolButton*>("titleBarMinimize")->click();
  bar.findChild<QToolButton*>("titleBarMaximize")->click();
  bar.findChild<QToolButton*>("titleBarMaximize")->click();
  bar.findChild<QToolButton*>("titleBarClose")->click();
  EXPECT_EQ(frameCalls(), QStringList({"minimize", "maximize", "restore", "close"}));
}

}  // namespace
}  // namespace kestrio
