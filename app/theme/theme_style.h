#pragma once
// Theming a frame: palette and one style sheet for a whole widget subtree. Widgets
// that need a themed look name their role with setThemeRole() instead of styling
// themselves, so a theme change restyles every screen at once.
#include <QString>

class QWidget;

namespace kestrio {

struct ThemeData;

namespace theme_role {
inline constexpr const char* kAppBar = "appBar";              // a page's top bar
inline constexpr const char* kAppBarTitle = "appBarTitle";    // its title label
inline constexpr const char* kAppBarAction = "appBarAction";  // icon buttons on it
inline constexpr const char* kCard = "card";
inline constexpr const char* kFilledButton = "filled";
inline constexpr const char* kTextButton = "text";
inline constexpr const char* kTitleMedium = "titleMedium";
inline constexpr const char* kHeadlineSmall = "headlineSmall";
inline constexpr const char* kBodyMedium = "bodyMedium";
inline constexpr const char* kError = "error";
}  // namespace theme_role

void setThemeRole(QWidget* widget, const char* role);

// The style sheet of a theme (exposed for tests and for frames that add rules).
QString themeStyleSheet(const ThemeData& theme);

// Palette, background and style sheet for `frame` and everything below it. A nested
// frame applies its own theme and wins inside it.
void applyTheme(QWidget* frame, const ThemeData& theme);
// applyTheme without the style sheet, for a frame that sets one sheet of its own with
// themeStyleSheet in it.
void applyThemePalette(QWidget* frame, const ThemeData& theme);

}  // namespace kestrio
