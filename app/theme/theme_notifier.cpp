/*
 * Answers from the store's look at the moment of each call and passes changes back to it; a toggle
 * reads the current theme, steps to the next and awaits the write.
 */
#include "app/theme/theme_notifier.h"

#include "app/theme/store_look.h"
#include "app/theme/theme_data.h"

namespace kestrio {

ThemeNotifier::ThemeNotifier(StoreLook& look, QObject* parent) : QObject(parent), look_(look) {
  // The look is held by reference, so it must outlive every call here.
  connect(&look_, &StoreLook::changed, this, &ThemeNotifier::changed);
}

const ThemeData& ThemeNotifier::themeData() const { return getThemeData(look_.themeName()); }

AppTheme ThemeNotifier::currentTheme() const { return appThemeFromName(look_.themeName()); }

QCoro::Task<void> ThemeNotifier::setTheme(AppTheme theme) { co_await look_.setTheme(appThemeName(theme)); }

QCoro::Task<void> ThemeNotifier::toggleTheme() { co_await setTheme(nextAppTheme(currentTheme())); }

}  // namespace kestrio
