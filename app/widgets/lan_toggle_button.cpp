/*
 * Gives the language and theme buttons a common look and wires their clicks to the store's
 * callbacks. The click handlers hold the shared actions, and a callback that is not set is skipped
 * or, for the message label, replaced by an English text.
 */
#include "app/widgets/lan_toggle_button.h"

#include "app/widgets/toggle_rules.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {
void dress(QToolButton* b, const QString& glyph, const QString& tip, std::optional<QColor> color) {
  b->setText(glyph);
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  b->setFocusPolicy(Qt::NoFocus);
  ui::setRole(b, "icon");
  if (color) b->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(*color)));
}
}  // namespace

// Takes the actions by value: the coroutine keeps its own copy across the wait, so the callbacks
// outlive a button destroyed meanwhile.
QCoro::Task<> switchStoreLanguage(AppBarActions actions) {
  if (!actions.toggleLocale) co_return;
  co_await actions.toggleLocale();
  if (!actions.snack || !actions.locale) co_return;
  // Read only after the toggle has finished, so the message names the new language and is worded
  // in it.
  const QString now = actions.locale();
  const QString label = actions.switchedLabel ? actions.switchedLabel(now) : QStringLiteral("Language switched");
  actions.snack(languageSwitchedText(label, now), 1000);
}

LangToggleBtn::LangToggleBtn(const QString& tooltip, std::optional<QColor> color, QWidget* parent,
                             std::shared_ptr<const AppBarActions> actions)
    : QToolButton(parent) {
  dress(this, QStringLiteral("文A"), tooltip, color);
  if (actions) connect(this, &QToolButton::clicked, this, [actions] { switchStoreLanguage(*actions); });
}

ThemeToggleBtn::ThemeToggleBtn(const QString& tooltip, std::optional<QColor> color, QWidget* parent,
                               std::shared_ptr<const AppBarActions> actions)
    : QToolButton(parent) {
  dress(this, QStringLiteral("🎨"), tooltip, color);
  if (actions) {
    connect(this, &QToolButton::clicked, this, [actions] {
      if (actions->toggleTheme) actions->toggleTheme();
    });
  }
}

}  // namespace kestrio
