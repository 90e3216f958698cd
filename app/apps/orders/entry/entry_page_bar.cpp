#include "app/apps/orders/entry/entry_page_bar.h"

#include "app/shell/app_bar.h"
#include "app/shell/window_drag_area.h"
#include "app/theme/theme_data.h"
#include "app/widgets/lan_toggle_button.h"

namespace kestrio {

AppBar* makeEntryBar(const QString& title, const ThemeData& theme, std::shared_ptr<const AppBarActions> actions, QWidget* parent) {
  auto* bar = new AppBar(title, theme.components && theme.components->appBarCenteredTitle, parent);
  bar->showBackButton();
  const QColor fg = theme.appBarForeground();
  bar->addAction(new LangToggleBtn(QStringLiteral("Switch Language"), fg, bar, actions));
  bar->addAction(new ThemeToggleBtn(QStringLiteral("Toggle Theme"), fg, bar, actions));
  // The stages fill the frameless window: their bar moves it, as the order bar does.
  makeWindowDragArea(bar);
  return bar;
}

}  // namespace kestrio
