/*
 * Builds the admin home path and the action set behind the language and theme buttons. The actions
 * hold guarded pointers, so one that runs after its store or notifier is gone does nothing.
 */
#include "app/apps/admin/common/admin_page_context.h"

#include <QPointer>

#include "app/l10n/app_localizations.h"
#include "app/router/app_paths.h"
#include "app/router/detached_task.h"
#include "app/shell/store_shell.h"
#include "app/state/store/store_context.h"
#include "app/theme/theme_notifier.h"
#include "app/widgets/lan_toggle_button.h"

namespace kestrio {

QString adminHomeLocation(const QString& storeId) { return R::store(storeId) + QStringLiteral("/admin"); }

std::shared_ptr<AppBarActions> adminAppBarActions(const AdminPageContext& page) {
  auto actions = std::make_shared<AppBarActions>();
  actions->storeId = page.storeId;
  actions->navigate = page.go;
  if (StoreContext* context = page.context) {
    QPointer<StoreContext> store(context);
    // The captured pointer is read before the coroutine suspends and not after, so the closure
    // need not outlive the wait.
    actions->toggleLocale = [store]() -> QCoro::Task<> {
      if (store) co_await store->toggleLocale();
    };
    actions->locale = [store] { return store ? store->locale() : QString(); };
    // The text is looked up in the language passed in, not in the one shown before the switch.
    actions->switchedLabel = [](const QString& locale) {
      return l10n::localizationsForCode(locale).text(QStringLiteral("language_switched"));
    };
  }
  if (page.shell) {
    QPointer<ThemeNotifier> notifier(&page.shell->themeNotifier());
    actions->toggleTheme = [notifier] {
      if (notifier) runDetached(notifier->toggleTheme());
    };
  }
  return actions;
}

}  // namespace kestrio
