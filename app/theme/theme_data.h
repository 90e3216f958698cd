#pragma once
// A theme preset: the colour scheme by role plus the few component settings the light
// presets add. Widgets read roles from here; applyTheme() turns it into a palette and
// a style sheet for a whole frame.
#include <QColor>
#include <QString>
#include <optional>

#include "app/theme/app_theme.h"

namespace kestrio {

struct ColorScheme {
  bool dark = false;
  QColor primary, onPrimary;
  QColor secondary, onSecondary;
  QColor error, onError;
  QColor surface, onSurface;
  QColor surfaceVariant;
  QColor surfaceContainerHighest;
  QColor onSurfaceVariant;
  QColor outline, outlineVariant;
  std::optional<QColor> shadow;  // none: the toolkit's default
  QColor background, onBackground;
};

// Component settings of the two light presets; the dark preset has none.
struct LightComponents {
  QColor pageBackground;
  QColor appBarBackground;
  QColor appBarForeground;
  bool appBarFlat = false;  // no elevation
  bool appBarCenteredTitle = false;
  QColor tabSelected;    // indicator and selected labels
  QColor tabUnselected;  // white at 70 %
  QColor cardColor;
  int cardElevation = 1;
  int cardMargin = 8;
  int cardRadius = 16;
  QColor iconColor;
  int titleMediumWeight = 600;
  int bodyMediumPointSize = 16;
  QColor bodyMediumColor;
};

struct ThemeData {
  AppTheme theme = AppTheme::modern;
  ColorScheme scheme;
  std::optional<LightComponents> components;
  bool floatingSnackBars = true;

  // What a frame paints behind its pages.
  QColor pageBackground() const { return components ? components->pageBackground : scheme.surface; }
  QColor appBarBackground() const { return components ? components->appBarBackground : scheme.surface; }
  QColor appBarForeground() const { return components ? components->appBarForeground : scheme.onSurface; }
  QColor cardColor() const { return components ? components->cardColor : scheme.surfaceContainerHighest; }
  int cardRadius() const { return components ? components->cardRadius : 12; }
};

// "cafe" and "dark" give their preset, any other name (also "", "Dark") the modern one.
// Presets are built once and live for the process.
const ThemeData& getThemeData(const QString& name);
const ThemeData& themeData(AppTheme theme);

}  // namespace kestrio
