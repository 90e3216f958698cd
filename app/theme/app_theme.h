#pragma once
#include <QString>

namespace kestrio {

// The store's colour themes; the member names are what the store keeps ("cafe", ...).
enum class AppTheme { cafe, modern, dark };

QString appThemeName(AppTheme theme);
// Exact, case-sensitive: "cafe" and "dark" name their theme, anything else is modern.
AppTheme appThemeFromName(const QString& name);
// modern -> cafe -> dark -> modern.
AppTheme nextAppTheme(AppTheme theme);

}  // namespace kestrio
