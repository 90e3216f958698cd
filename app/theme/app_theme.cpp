/*
 * Turns each theme into its stored name and back, and steps through the themes in a cycle, without
 * keeping any state.
 */
#include "app/theme/app_theme.h"

namespace kestrio {

QString appThemeName(AppTheme theme) {
  switch (theme) {
    case AppTheme::cafe:
      return QStringLiteral("cafe");
    case AppTheme::modern:
      return QStringLiteral("modern");
    case AppTheme::dark:
      return QStringLiteral("dark");
  }
  // Reached only by a value outside the enum; modern is also what appThemeFromName falls back to.
  return QStringLiteral("modern");
}

AppTheme appThemeFromName(const QString& name) {
  if (name == u"cafe") return AppTheme::cafe;
  if (name == u"dark") return AppTheme::dark;
  return AppTheme::modern;
}

AppTheme nextAppTheme(AppTheme theme) {
  switch (theme) {
    case AppTheme::modern:
      return AppTheme::cafe;
    case AppTheme::cafe:
      return AppTheme::dark;
    case AppTheme::dark:
      return AppTheme::modern;
  }
  return AppTheme::cafe;
}

}  // namespace kestrio
