#include "host/host_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "host/frame_kit.h"
#include "host/platform.h"
#include "host/terminal_bridge/terminal_groups.h"
#include "host/window_geometry.h"

namespace kestrio::host {

HostWindow::HostWindow(EngineProject project)
    : project_(std::move(project)), messenger_(std::make_unique<HostMessenger>()) {}

HostWindow::~HostWindow() {
  FrameKit::detach();
  messenger_->shutdown();
}

bool HostWindow::create(const QString& title, QPoint origin, QSize size) {
  setWindowTitle(title);
  QScreen* screen = QGuiApplication::screenAt(origin);
  if (!screen) screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  setGeometry(scaledWindowRect(origin, size, dpi));
  platform::applyTitleBarTheme(*this);
  FrameKit::attach(this);

  plugins_.registerAll();
  // Channels exist before the module starts, so its first calls are served.
  setUpTerminalChannels(*messenger_);

  engine_ = std::make_unique<Engine>(project_);
  HostInterface host{this, messenger_.get(), &plugins_, FrameKit::table(), {}};
  if (!engine_->start(host)) {
    error_ = engine_->error();
    return false;
  }
  // The module has built its root view; render it once off screen so the first
  // frame exists before the window may appear.
  QTimer::singleShot(0, this, &HostWindow::renderFirstFrame);
  return true;
}

void HostWindow::renderFirstFrame() {
  if (QWidget* content = centralWidget()) {
    content->ensurePolished();
    (void)content->grab();
  }
  FrameKit::frameRendered();
}

void HostWindow::closeEvent(QCloseEvent* event) {
  // Replies from terminal workers still running are dropped from here on.
  messenger_->shutdown();
  QMainWindow::closeEvent(event);
}

}  // namespace kestrio::host
