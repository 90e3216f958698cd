#include "app/shell/app_window_handle.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QToolButton>

#include "app/shell/title_bar.h"
#include "kestrio/host_api.h"

namespace kestrio {
namespace {

// Records what the module asks of the host's frame table.
QStringList& calls() {
  static QStringList list;
  return list;
}
bool& maximized() {
  static bool value = false;
  return value;
}

const WindowFrameTable kRecordingTable = {
    [] { calls() << "show"; },
    [](const char* title) { calls() << QStringLiteral("title %1").arg(QString::fromUtf8(title)); },
    [](int w, int h) { calls() << QStringLiteral("size %1x%2").arg(w).arg(h); },
    [](int w, int h) { calls() << QStringLiteral("min %1x%2").arg(w).arg(h); },
    [] { calls() << "center"; },
    [] { calls() << "minimize"; },
    [] {
      calls() << "maximize";
      maximized() = true;
    },
    [] {
      calls() << "restore";
      maximized() = false;
    },
    [](bool on) { calls() << (on ? "fullscreen on" : "fullscreen off"); },
    [] { return false; },
    [] { return maximized(); },
    [] { calls() << "move"; },
    [] { calls() << "close"; },
};

TEST(AppWindowHandle, HandsEachOperationToTheFrameTable) {
  calls().clear();
  AppWindowHandle handle;
  EXPECT_FALSE(handle.show());  // not bound yet
  handle.bind(&kRecordingTable);
  handle.setMinSize({200, 100});
  handle.setSize({1024, 768});
  handle.center();
  handle.setTitle("Kestrio");
  handle.show();
  EXPECT_EQ(calls(), QStringList({"min 200x100", "size 1024x768", "center", "title Kestrio", "show"}));
}

TEST(AppWindowHandle, FullScreenFlagIsTheLastValueGiven) {
  calls().clear();
  AppWindowHandle handle;
  handle.bind(&kRecordingTable);
  EXPECT_FALSE(handle.isFullScreen());
  handle.setFullScreen(true);
  EXPECT_TRUE(handle.isFullScreen());
  handle.maximize();  // leaving full screen another way keeps the flag
  EXPECT_TRUE(handle.isFullScreen());
  handle.setFullScreen(false);
  EXPECT_FALSE(handle.isFullScreen());
  EXPECT_EQ(calls(), QStringList({"fullscreen on", "maximize", "fullscreen off"}));
}

TEST(TitleBar, ButtonsDriveTheWindow) {
  calls().clear();
  maximized() = false;
  AppWindowHandle handle;
  handle.bind(&kRecordingTable);
  TitleBar bar(handle, "Kestrio");
  bar.findChild<QToolButton*>("titleBarMinimize")->click();
  bar.findChild<QToolButton*>("titleBarMaximize")->click();
  bar.findChild<QToolButton*>("titleBarMaximize")->click();
  bar.findChild<QToolButton*>("titleBarClose")->click();
  EXPECT_EQ(calls(), QStringList({"minimize", "maximize", "restore", "close"}));
}

}  // namespace
}  // namespace kestrio
