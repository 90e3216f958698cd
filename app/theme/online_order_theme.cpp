/*
 * Builds one fixed light theme on the first request and hands every caller a reference to that
 * same constant object.
 */
#include "app/theme/online_order_theme.h"

namespace kestrio {
namespace {

// The value is 0xAARRGGBB, so 0xFFE8573A is opaque with red 232, green 87, blue 58; without the
// leading FF the colour would be fully transparent.
QColor onlineOrderThemeRgb(std::uint32_t value) { return QColor::fromRgba(static_cast<QRgb>(value)); }

ThemeData onlineOrderThemeBuild() {
  ThemeData data;
  // AppTheme has no member for this palette, so a reader of this field sees modern.
  data.theme = AppTheme::modern;
  ColorScheme& s = data.scheme;
  s.dark = false;
  s.primary = onlineOrderThemeRgb(0xFFE8573A);
  s.onPrimary = Qt::white;
  s.secondary = onlineOrderThemeRgb(0xFFFF9A3E);
  s.onSecondary = Qt::white;
  s.error = onlineOrderThemeRgb(0xFFE53935);
  s.onError = Qt::white;
  s.surface = onlineOrderThemeRgb(0xFFFFFCF8);
  s.onSurface = onlineOrderThemeRgb(0xFF2D2D2D);
  s.surfaceVariant = onlineOrderThemeRgb(0xFFFFF3EB);
  s.surfaceContainerHighest = onlineOrderThemeRgb(0xFFFFF0E6);
  s.onSurfaceVariant = onlineOrderThemeRgb(0xFF5C5C5C);
  s.outline = onlineOrderThemeRgb(0xFFB0A8A0);
  s.outlineVariant = onlineOrderThemeRgb(0xFFE8DFD6);
  s.shadow = QColor(Qt::black);
  s.background = Qt::white;
  s.onBackground = Qt::black;
  LightComponents k;
  k.pageBackground = onlineOrderThemeRgb(0xFFFFFCF8);
  // Copied from the scheme, as iconColor is below, so primary must be set before this.
  k.appBarBackground = s.primary;
  k.appBarForeground = Qt::white;
  k.appBarFlat = true;
  k.appBarCenteredTitle = true;
  k.tabSelected = Qt::white;
  // White at alpha 179 of 255, about 70% opaque.
  k.tabUnselected = QColor(255, 255, 255, 179);
  k.cardColor = Qt::white;
  k.cardElevation = 1;
  k.cardMargin = 8;
  k.cardRadius = 16;
  k.iconColor = s.primary;
  k.titleMediumWeight = 600;
  k.bodyMediumPointSize = 16;
  k.bodyMediumColor = onlineOrderThemeRgb(0xFF2D2D2D);
  data.components = k;
  data.floatingSnackBars = true;
  return data;
}

}  // namespace

const ThemeData& onlineOrderTheme() {
  static const ThemeData theme = onlineOrderThemeBuild();
  return theme;
}

}  // namespace kestrio
