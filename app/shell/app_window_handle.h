#pragma once
// The module's handle on its one main window, over the host's window-frame table.
// Every operation returns at once; the window changes asynchronously.
#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

namespace kestrio {

struct WindowFrameTable;

class AppWindowHandle {
 public:
  AppWindowHandle() = default;
  AppWindowHandle(const AppWindowHandle&) = delete;
  AppWindowHandle& operator=(const AppWindowHandle&) = delete;

  // The host's table; until it is bound every operation does nothing and reports false.
  void bind(const WindowFrameTable* frame) { frame_ = frame; }
  bool isBound() const { return frame_ != nullptr; }

  bool show();
  bool setTitle(const QString& title);
  bool center();
  bool setSize(QSize size);
  bool setMinSize(QSize size);
  bool minimize();
  bool maximize();
  bool restore();
  bool startMove();
  bool close();
  bool isMaximized() const;
  // The top-left corner of the window's frame on the desktop; none while unbound.
  std::optional<QPoint> position() const;
  // Moves the window there when the place lies on a monitor attached now; false (the
  // window stays where it is) otherwise.
  bool setPosition(QPoint place);

  // Remembers `full`, then switches our own window to full screen or back. Leaving
  // full screen another way (maximise, restore) does not clear the flag.
  void setFullScreen(bool full);
  bool isFullScreen() const { return isFullScreen_; }

 private:
  const WindowFrameTable* frame_ = nullptr;
  bool isFullScreen_ = false;
};

// The process-wide handle, created on first use.
AppWindowHandle& appWindowHandle();

}  // namespace kestrio
