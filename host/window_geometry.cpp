/*
 * Scales window rectangles to a monitor's DPI and tests whether a frame's top strip shows on a
 * work area.
 */
#include "host/window_geometry.h"

#include <algorithm>

namespace kestrio::host {

QRect scaledWindowRect(QPoint origin, QSize size, double dpi) {
  const double scale = dpi / 96.0;
  // At 144 dpi the scale is 1.5, so 15 becomes 22.
  auto scaled = [scale](int v) { return static_cast<int>(v * scale); };
  return QRect(scaled(origin.x()), scaled(origin.y()), scaled(size.width()), scaled(size.height()));
}

bool isReachableWindowPlace(const QRect& frame, const QList<QRect>& workAreas) {
  if (frame.isEmpty()) return false;
  const QRect strip(frame.topLeft(), QSize(frame.width(), std::min(frame.height(), kReachableStripHeight)));
  const int across = std::min(frame.width(), kReachableStripWidth);
  for (const QRect& area : workAreas) {
    // Areas are not summed: a 300-wide frame showing 60 pixels on each of two monitors fails.
    const QRect shown = strip.intersected(area);
    if (shown.height() == strip.height() && shown.width() >= across) return true;
  }
  return false;
}

}  // namespace kestrio::host
