// The colour table of the three presets, by role. Opaque RGB; 0 where a preset keeps
// the toolkit's default shadow.
#include <array>
#include <cstdint>

#include "app/theme/theme_presets.h"

namespace kestrio::theme_presets {

constexpr PresetColors kCafe = {
    /*dark*/ false,
    /*primary*/ 0x00A896,
    /*onPrimary*/ 0xFFFFFF,
    /*secondary*/ 0xF4A261,
    /*onSecondary*/ 0x000000,
    /*error*/ 0xE76F51,
    /*onError*/ 0xFFFFFF,
    /*surface*/ 0xFFF8F1,
    /*onSurface*/ 0x2C2C2C,
    /*surfaceVariant*/ 0xE9E0D4,
    /*surfaceContainerHighest*/ 0xF3E9DE,
    /*onSurfaceVariant*/ 0x4A3F36,
    /*outline*/ 0x7C6F64,
    /*outlineVariant*/ 0xD8CEC2,
    /*hasShadow*/ false,
    /*shadow*/ 0,
    /*background*/ 0xFFF8F1,
    /*onBackground*/ 0x000000,
};

constexpr PresetColors kModern = {
    /*dark*/ false,
    /*primary*/ 0x009688,
    /*onPrimary*/ 0xFFFFFF,
    /*secondary*/ 0xFFC766,
    /*onSecondary*/ 0x000000,
    /*error*/ 0xE57373,
    /*onError*/ 0xFFFFFF,
    /*surface*/ 0xFAFAF9,
    /*onSurface*/ 0x1E1E1E,
    /*surfaceVariant*/ 0xE7E5E3,
    /*surfaceContainerHighest*/ 0xF7F6F3,
    /*onSurfaceVariant*/ 0x494949,
    /*outline*/ 0x717171,
    /*outlineVariant*/ 0xD0CEC9,
    /*hasShadow*/ true,
    /*shadow*/ 0x000000,
    /*background*/ 0xFFFFFF,
    /*onBackground*/ 0x000000,
};

constexpr PresetColors kDark = {
    /*dark*/ true,
    /*primary*/ 0x4DB6AC,
    /*onPrimary*/ 0x000000,
    /*secondary*/ 0xFFB300,
    /*onSecondary*/ 0x000000,
    /*error*/ 0xCF6679,
    /*onError*/ 0x000000,
    /*surface*/ 0x121212,
    /*onSurface*/ 0xFFFFFF,
    /*surfaceVariant*/ 0x2C2C2C,
    /*surfaceContainerHighest*/ 0x1E1E1E,
    /*onSurfaceVariant*/ 0xCCCCCC,
    /*outline*/ 0x737373,
    /*outlineVariant*/ 0x363636,
    /*hasShadow*/ false,
    /*shadow*/ 0,
    /*background*/ 0x0A0A0A,
    /*onBackground*/ 0xFFFFFF,
};

const PresetColors& colors(AppTheme theme) {
  switch (theme) {
    case AppTheme::cafe:
      return kCafe;
    case AppTheme::dark:
      return kDark;
    case AppTheme::modern:
      break;
  }
  return kModern;
}

}  // namespace kestrio::theme_presets
