#pragma once
#include <functional>

class QWidget;

namespace kestrio {

// Restyles a frame with a short linear cross-fade from the old look (200 ms): `restyle`
// gives it the new one. Without a visible frame it restyles at once.
void animateThemeChange(QWidget* frame, const std::function<void()>& restyle, int durationMs = 200);

}  // namespace kestrio
