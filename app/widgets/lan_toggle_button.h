#pragma once
// The language and theme buttons every app bar carries. They are intents: the page
// runs StoreContext::toggleLocale / ThemeNotifier::toggleTheme and shows the snack
// (languageSwitchedText).
#include <QToolButton>
#include <optional>

namespace kestrio {

class LangToggleBtn : public QToolButton {
  Q_OBJECT
 public:
  // tooltip: the catalogue's btn_switch_language.
  explicit LangToggleBtn(const QString& tooltip = QStringLiteral("Switch Language"),
                         std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);
};

class ThemeToggleBtn : public QToolButton {
  Q_OBJECT
 public:
  // tooltip: the catalogue's btn_toggle_theme.
  explicit ThemeToggleBtn(const QString& tooltip = QStringLiteral("Toggle Theme"),
                          std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);
};

}  // namespace kestrio
