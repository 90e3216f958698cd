#pragma once
#include <QPointer>

#include "kestrio/host_api.h"

class QMainWindow;

namespace kestrio::host {

// Owns the frameless main window's frame: the exported function table and the
// show gate (first rendered frame and the module's "ready", whichever is later).
class FrameKit {
 public:
  static constexpr int kCustomFrame = 1;
  static constexpr int kHiddenAtStartup = 2;

  static void configure(int flags);
  static void attach(QMainWindow* window);
  static void detach();
  static const WindowFrameTable* table();

  // The host calls this once the first frame has been rendered.
  static void frameRendered();
  static bool isReady();
  static bool isFrameRendered();
  // Shows the window when the gate allows it; otherwise the request waits.
  static void requestShow();
};

}  // namespace kestrio::host
