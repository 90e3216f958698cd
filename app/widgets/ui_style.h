#pragma once
// The controls' one visual language: spacing, radii and tonal surfaces over the
// colour roles of the current theme. A screen root gets the style once; controls
// only name their role ("kRole") and state properties and never pick colours.
#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace kestrio {
struct ThemeData;
}

namespace kestrio::ui {

// The colour roles the controls use (tonal palette of the theme).
struct Palette {
  bool dark = false;
  QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
  QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  QColor tertiary;
  QColor error, onError, errorContainer, onErrorContainer;
  QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
  QColor surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
  QColor outline, outlineVariant;
  QColor appBar, onAppBar;  // the theme's app-bar colours (full-page editors)
  QColor success;           // the running dot of the caller-ID button
};

namespace metrics {
inline constexpr int gap = 8;
inline constexpr int radiusField = 6;
inline constexpr int radiusKey = 10;
inline constexpr int radiusCard = 12;
inline constexpr int radiusSheet = 20;
inline constexpr int appBarHeight = 56;
inline constexpr int footerHeight = 72;
}  // namespace metrics

// The controls' tones for a theme preset: containers and surface steps are blended
// from the preset's roles.
Palette paletteFor(const ThemeData& theme);
// paletteFor(getThemeData(name)): "modern", "cafe", "dark".
Palette paletteFor(const QString& themeName);

// The style sheet for a palette: every role and state the controls use.
QString styleSheet(const Palette& palette);
// Gives root and everything under it the palette (style sheet and QPalette). A frame
// with rules of its own passes them as baseSheet; the controls' rules follow them.
void applyStyle(QWidget* root, const Palette& palette, const QString& baseSheet = {});
// The palette last applied to w or one of its ancestors (the light default otherwise).
const Palette& paletteOf(const QWidget* w);

// Names the role a control plays; the style sheet keys on it.
void setRole(QWidget* w, const char* role);
// Sets a boolean state property ("dirty", "wrong", "selected", ...) and restyles w.
void setState(QWidget* w, const char* name, bool on);

// The font `factor` times as large, in whichever unit it is set: a style sheet's font
// is set in pixels, and its point size then reads -1.
QFont scaledFont(QFont font, double factor);

// "#rrggbb" or "rgba(r,g,b,a)" for the style sheet.
QString css(const QColor& c);
QColor withAlpha(QColor c, double alpha);

}  // namespace kestrio::ui
