#pragma once
// A host window-frame table that records what the module asks of it, for tests of the
// module's window steps.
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
};

}  // namespace kestrio::testing
