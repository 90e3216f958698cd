#pragma once
// The language and theme buttons every app bar carries. Given the open store's
// AppBarActions they act by themselves: the language button switches the store's
// language and shows "Language switched: <language now shown>" for one second, the
// theme button moves the store to its next theme. Without actions they only click.
#include <qcoro/qcorotask.h>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>

namespace kestrio {

// What the app-bar buttons act on in an open store; the store's screens build it from
// the store context, the theme notifier, the router and the snack.
struct AppBarActions {
  QString storeId;
  std::function<void(const QString& route)> navigate;
  std::function<QCoro::Task<>()> toggleLocale;  // StoreContext::toggleLocale
  std::function<QString()> locale;              // the store's language now
  // The "language_switched" text in the catalogue of the given language.
  std::function<QString(const QString& locale)> switchedLabel;
  std::function<void()> toggleTheme;  // ThemeNotifier::toggleTheme
  std::function<void(const QString& text, int durationMs)> snack;
};

// Switches the language and shows the message; the one rule for both the buttons and
// the store home's menu entry.
QCoro::Task<> switchStoreLanguage(AppBarActions actions);

class LangToggleBtn : public QToolButton {
  Q_OBJECT
 public:
  // tooltip: the catalogue's btn_switch_language. It shares the actions for as long as it lives.
  explicit LangToggleBtn(const QString& tooltip = QStringLiteral("Switch Language"),
                         std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr,
                         std::shared_ptr<const AppBarActions> actions = nullptr);
};

class ThemeToggleBtn : public QToolButton {
  Q_OBJECT
 public:
  // tooltip: the catalogue's btn_toggle_theme. It shares the actions for as long as it lives.
  explicit ThemeToggleBtn(const QString& tooltip = QStringLiteral("Toggle Theme"),
                          std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr,
                          std::shared_ptr<const AppBarActions> actions = nullptr);
};

}  // namespace kestrio
