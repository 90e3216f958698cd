#include "app/pages/store/order_entry_route.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/apps/orders/views/order_entry_screen.h"
#include "app/l10n/app_localizations.h"
#include "app/services/customers/customer_lookup.h"
#include "app/services/messages/msg_session.h"
#include "app/shell/store_shell.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/snack_bar_host.h"
#include "app/state/store/store_boundary.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/theme/store_look.h"
#include "app/theme/theme_notifier.h"
#include "app/widgets/lan_toggle_button.h"

namespace kestrio {
namespace {

StoreBoundary* boundaryAbove(QObject* object) {
  for (QObject* o = object; o; o = o->parent())
    if (auto* boundary = qobject_cast<StoreBoundary*>(o)) return boundary;
  return nullptr;
}

}  // namespace

QWidget* createOrderEntryRoute(StoreShell& shell, OrderEntryInputs inputs,
                               std::function<void(const QString&, const QVariant&)> go) {
  StoreBoundary* boundary = boundaryAbove(&shell);
  if (!boundary) boundary = boundaryAbove(&shell.look());
  if (!boundary || !boundary->session() || !boundary->providers()) return nullptr;
  StoreProviders& providers = *boundary->providers();
  StoreContext* context = boundary->session()->context();
  OrderSession* orders = providers.read<OrderSession>();
  if (!context || !orders) return nullptr;

  OrderEntryDeps deps;
  deps.store = context;
  deps.orders = orders;
  deps.messages = providers.read<MsgSession>();
  deps.lookup = providers.read<CustomerLookup>();
  deps.theme = &shell.themeData();
  deps.go = go;
  auto actions = std::make_shared<AppBarActions>();
  QPointer<StoreShell> frame(&shell);
  actions->storeId = context->storeId();
  actions->toggleLocale = [context]() -> QCoro::Task<> { co_await context->toggleLocale(); };
  actions->locale = [context] { return context->locale(); };
  actions->switchedLabel = [](const QString& locale) {
    return l10n::localizationsForCode(locale).text(QStringLiteral("language_switched"));
  };
  actions->toggleTheme = [frame] {
    if (frame) frame->themeNotifier().toggleTheme();
  };
  deps.actions = actions;

  auto* screen = new OrderEntryScreen(std::move(deps), std::move(inputs));
  auto* snacks = new SnackBarHost(screen);
  actions->snack = [snacks](const QString& text, int ms) {
    SnackBar bar;
    bar.message = text;
    bar.durationMs = ms;
    snacks->showSnackBar(bar);
  };
  screen->setSnackSink(snacks);
  return screen;
}

bool updateOrderEntryRoute(QWidget* page, OrderEntryInputs inputs) {
  auto* screen = qobject_cast<OrderEntryScreen*>(page);
  if (!screen) return false;
  screen->setInputs(std::move(inputs));
  return true;
}

}  // namespace kestrio
