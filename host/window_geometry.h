#pragma once
#include <QList>
#include <QRect>

namespace kestrio::host {

inline constexpr int kWindowOriginX = 10;
inline constexpr int kWindowOriginY = 10;
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 720;

// Origin and size in logical pixels (96 per inch) scaled to the monitor's DPI,
// each product truncated toward zero.
QRect scaledWindowRect(QPoint origin, QSize size, double dpi);

// How much of a window's top strip (where its title bar is) one monitor's work area
// must show for the window to be reached there: the strip's whole height and this much
// of its width (all of it when the window is narrower).
inline constexpr int kReachableStripHeight = 24;
inline constexpr int kReachableStripWidth = 100;

// True when the frame's top strip lies that far on one of the work areas: a window
// put there can be seen and dragged.
bool isReachableWindowPlace(const QRect& frame, const QList<QRect>& workAreas);

}  // namespace kestrio::host
