#pragma once
#include <QRect>

namespace kestrio::host {

inline constexpr int kWindowOriginX = 10;
inline constexpr int kWindowOriginY = 10;
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 720;

// Origin and size in logical pixels (96 per inch) scaled to the monitor's DPI,
// each product truncated toward zero.
QRect scaledWindowRect(QPoint origin, QSize size, double dpi);

}  // namespace kestrio::host
