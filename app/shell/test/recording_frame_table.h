#pragma once
// A host window-frame table that records what the module asks of it, for tests of the
// module's window steps.
#include <QPoint>
#include <QRect>
#include <QStringList>

#include "kestrio/host_api.h"

namespace kestrio::testing {

inline QStringList& frameCalls() {
  static QStringList list;
  return list;
}
inline bool& frameMaximized() {
  static bool value = false;
  return value;
}

// Where the recorded window is, and the desktop a place must lie on to be taken.
inline QPoint& framePosition() {
  static QPoint value(10, 10);
  return value;
}
inline QRect& frameDesktop() {
  static QRect value(0, 0, 1920, 1080);
  return value;
}

inline const WindowFrameTable kRecordingFrameTable = {
    [] { frameCalls() << "show"; },
    [](const char* title) { frameCalls() << QStringLiteral("title %1").arg(QString::fromUtf8(title)); },
    [](int w, int h) { frameCalls() << QStringLiteral("size %1x%2").arg(w).arg(h); },
    [](int w, int h) { frameCalls() << QStringLiteral("min %1x%2").arg(w).arg(h); },
    [] { frameCalls() << "center"; },
    [] { frameCalls() << "minimize"; },
    [] {
      frameCalls() << "maximize";
      frameMaximized() = true;
    },
    [] {
      frameCalls() << "restore";
      frameMaximized() = false;
    },
    [](bool on) { frameCalls() << (on ? "fullscreen on" : "fullscreen off"); },
    [] { return false; },
    [] { return frameMaximized(); },
    [] { frameCalls() << "move"; },
    [] { frameCalls() << "close"; },
    [](int* x, int* y) {
      *x = framePosition().x();
      *y = framePosition().y();
      return true;
    },
    [](int x, int y) {
      const bool taken = frameDesktop().contains(QPoint(x, y));
      frameCalls() << QStringLiteral("place %1,%2%3").arg(x).arg(y).arg(taken ? "" : " refused");
      if (taken) framePosition() = QPoint(x, y);
      return taken;
    },
};

}  // namespace kestrio::testing
