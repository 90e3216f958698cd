/*
 * Declares one preset's colours as packed 0xRRGGBB numbers and the lookup that returns a reference
 * to its constant.
 */
#pragma once
#include <cstdint>

#include "app/theme/app_theme.h"

namespace kestrio::theme_presets {

struct PresetColors {
  bool dark;
  std::uint32_t primary, onPrimary, secondary, onSecondary, error, onError, surface, onSurface;
  std::uint32_t surfaceVariant, surfaceContainerHighest, onSurfaceVariant, outline, outlineVariant;
  // When false, shadow is ignored; 0 alone would mean black.
  bool hasShadow;
  std::uint32_t shadow;
  std::uint32_t background, onBackground;
};

const PresetColors& colors(AppTheme theme);

}  // namespace kestrio::theme_presets
