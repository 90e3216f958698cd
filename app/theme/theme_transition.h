#pragma once
class QWidget;

namespace kestrio {

struct ThemeData;

// Applies a theme to a frame with a short linear cross-fade from the old look
// (200 ms); without a visible frame it applies at once.
void animateThemeChange(QWidget* frame, const ThemeData& theme, int durationMs = 200);

}  // namespace kestrio
