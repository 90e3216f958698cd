/*
 * Turns the packed colour table into ready ThemeData objects. A name becomes an AppTheme, and that
 * picks one of three function-local statics filled by build(). Callers share these const objects
 * by reference, so a theme change rebuilds nothing.
 */
#include "app/theme/theme_data.h"

#include "app/theme/theme_presets.h"

namespace kestrio {
namespace {

// The table has no alpha, so the top byte is set to FF: 0x00A896 becomes 0xFF00A896, red 0, green
// 168, blue 150.
QColor rgb(std::uint32_t value) { return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | value)); }

ThemeData build(AppTheme theme) {
  const auto& c = theme_presets::colors(theme);
  ThemeData data;
  data.theme = theme;
  ColorScheme& s = data.scheme;
  s.dark = c.dark;
  s.primary = rgb(c.primary);
  s.onPrimary = rgb(c.onPrimary);
  s.secondary = rgb(c.secondary);
  s.onSecondary = rgb(c.onSecondary);
  s.error = rgb(c.error);
  s.onError = rgb(c.onError);
  s.surface = rgb(c.surface);
  s.onSurface = rgb(c.onSurface);
  s.surfaceVariant = rgb(c.surfaceVariant);
  s.surfaceContainerHighest = rgb(c.surfaceContainerHighest);
  s.onSurfaceVariant = rgb(c.onSurfaceVariant);
  s.outline = rgb(c.outline);
  s.outlineVariant = rgb(c.outlineVariant);
  // An empty optional keeps "no shadow given" apart from black, which is also 0.
  if (c.hasShadow) s.shadow = rgb(c.shadow);
  s.background = rgb(c.background);
  s.onBackground = rgb(c.onBackground);
  // Dark leaves the components empty, and the ThemeData accessors then fall back to scheme
  // colours.
  if (!c.dark) {
    LightComponents k;
    k.pageBackground = s.surface;
    k.appBarBackground = s.primary;
    k.appBarForeground = Qt::white;
    k.appBarFlat = theme == AppTheme::modern;
    k.appBarCenteredTitle = theme == AppTheme::modern;
    k.tabSelected = Qt::white;
    k.tabUnselected = QColor(255, 255, 255, 179);
    k.cardColor = Qt::white;
    k.iconColor = s.primary;
    k.bodyMediumColor = s.onSurface;
    data.components = k;
  }
  return data;
}

}  // namespace

const ThemeData& themeData(AppTheme theme) {
  // The first call builds all three, whichever theme it asks for.
  static const ThemeData cafe = build(AppTheme::cafe);
  static const ThemeData modern = build(AppTheme::modern);
  static const ThemeData dark = build(AppTheme::dark);
  switch (theme) {
    case AppTheme::cafe:
      return cafe;
    case AppTheme::dark:
      return dark;
    case AppTheme::modern:
      break;
  }
  return modern;
}

const ThemeData& getThemeData(const QString& name) { return themeData(appThemeFromName(name)); }

}  // namespace kestrio
