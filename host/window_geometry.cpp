#include "host/window_geometry.h"

namespace kestrio::host {

QRect scaledWindowRect(QPoint origin, QSize size, double dpi) {
  const double scale = dpi / 96.0;
  auto scaled = [scale](int v) { return static_cast<int>(v * scale); };
  return QRect(scaled(origin.x()), scaled(origin.y()), scaled(size.width()), scaled(size.height()));
}

}  // namespace kestrio::host
