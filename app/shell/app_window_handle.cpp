#include "app/shell/app_window_handle.h"

#include "kestrio/host_api.h"

namespace kestrio {

bool AppWindowHandle::show() {
  if (!frame_) return false;
  frame_->show();
  return true;
}

bool AppWindowHandle::setTitle(const QString& title) {
  if (!frame_) return false;
  frame_->setTitle(title.toUtf8().constData());
  return true;
}

bool AppWindowHandle::center() {
  if (!frame_) return false;
  frame_->center();
  return true;
}

bool AppWindowHandle::setSize(QSize size) {
  if (!frame_) return false;
  frame_->setSize(size.width(), size.height());
  return true;
}

bool AppWindowHandle::setMinSize(QSize size) {
  if (!frame_) return false;
  frame_->setMinimumSize(size.width(), size.height());
  return true;
}

bool AppWindowHandle::minimize() {
  if (!frame_) return false;
  frame_->minimize();
  return true;
}

bool AppWindowHandle::maximize() {
  if (!frame_) return false;
  frame_->maximize();
  return true;
}

bool AppWindowHandle::restore() {
  if (!frame_) return false;
  frame_->restore();
  return true;
}

bool AppWindowHandle::startMove() {
  if (!frame_) return false;
  frame_->startMove();
  return true;
}

bool AppWindowHandle::close() {
  if (!frame_) return false;
  frame_->close();
  return true;
}

bool AppWindowHandle::isMaximized() const { return frame_ && frame_->isMaximized(); }

std::optional<QPoint> AppWindowHandle::position() const {
  int x = 0, y = 0;
  if (!frame_ || !frame_->position || !frame_->position(&x, &y)) return std::nullopt;
  return QPoint(x, y);
}

bool AppWindowHandle::setPosition(QPoint place) {
  return frame_ && frame_->setPosition && frame_->setPosition(place.x(), place.y());
}

void AppWindowHandle::setFullScreen(bool full) {
  isFullScreen_ = full;
  // The switch acts on our own window, not on whichever window has the focus.
  if (frame_) frame_->setFullScreen(full);
}

AppWindowHandle& appWindowHandle() {
  static AppWindowHandle handle;
  return handle;
}

}  // namespace kestrio
