#pragma once
// The top bar of the entry stages: back arrow, title, the language and theme toggles,
// drawn in the store's theme.
#include <QString>

class QWidget;

namespace kestrio {

class AppBar;
struct AppBarActions;
struct ThemeData;

// `actions` none: the toggles only click. The actions must outlive the bar.
AppBar* makeEntryBar(const QString& title, const ThemeData& theme, std::shared_ptr<const AppBarActions> actions, QWidget* parent);

}  // namespace kestrio
