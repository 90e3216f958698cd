/*
 * Assembles the recall page for an open store and returns it in a plain holder widget together
 * with a snack host. Store objects, navigation callbacks and app-bar actions are gathered in one
 * RecallEnv, which is moved into the page near the end. The holder lets the snack host lie over
 * the page as its sibling.
 */
#include "app/pages/store/recall_route.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/apps/ecr/pax_operations.h"
#include "app/apps/ecr/pax_service.h"
#include "app/services/terminal/store_terminal_link.h"
#include "app/services/orders/order_ui_services.h"
#include "app/apps/orders/recall/recall_page.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/apps/payments/views/payment_void_helper.h"
#include "app/state/day/timecard_session.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/store/order_entry_route.h"
#include "app/pages/store/store_init_route.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/router/detached_task.h"
#include "app/router/router.h"
#include "app/services/payments/gift_card_service.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/shell/store_shell.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_facts_reader.h"
#include "app/state/orders/order_session.h"
#include "app/store/snack_bar_host.h"
#include "app/store/store_boundary.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/theme/theme_notifier.h"
#include "app/widgets/lan_toggle_button.h"

namespace kestrio {

QWidget* createRecallRoute(StoreShell& shell, Router& router, std::function<void()> exit) {
  StoreBoundary* boundary = boundaryOfShell(shell);
  if (!boundary || !boundary->session() || !boundary->providers()) return nullptr;
  StoreProviders& providers = *boundary->providers();
  StoreContext* context = boundary->session()->context();
  OrderSession* orders = providers.read<OrderSession>();
  if (!context) return nullptr;

  RecallEnv env;
  env.page.store = context;
  env.page.orders = orders;
  env.page.tasks = &boundary->session()->tasks();
  env.page.look = &shell.look();
  env.page.receipts = providers.read<StoreReceiptPrinting>();
  env.page.timecards = providers.read<TimecardSession>();
  env.page.services = providers.read<OrderUiServices>();
  Router* nav = &router;
  // The page has two ways to navigate: go calls Router::go, while open calls Router::push. Both
  // keep a plain pointer, so the router must outlive the page.
  env.page.go = [nav](const QString& location, const QVariant& extra) { nav->go(location, extra); };
  env.open = [nav](const QString& location, const QVariant& extra) { nav->push(location, extra); };
  env.backend = providers.read<OrderBackend>();
  env.facts = providers.read<OrderFactsReader>();
  env.giftCards = providers.read<GiftCardService>();
  StoreProviders* all = &providers;
  // Fills a host that belongs to the caller, reading the providers at the time of the call. When
  // there is no terminal link, setApi and paxService are left as they came.
  env.fillVoidHost = [all, context](PaymentVoidHost& host) {
    host.recorder = all->read<PaymentRecorder>();
    host.ecr.store = context;
    host.ecr.commSettings = all->read<poslink::CommSettingViewModel>();
    if (auto* link = all->read<StoreTerminalLink>()) {
      host.ecr.setApi = &link->setApi();
      host.ecr.paxService = [link] { return makePaxService(*link); };
    }
  };
  env.exit = std::move(exit);

  auto actions = storeAppBarActions(context, &shell.themeNotifier());
  env.actions = actions;

  auto* holder = new QWidget;
  // Created before the page, since env has to carry the pointer when the page is built.
  auto* snacks = new SnackBarHost(holder);
  env.page.snacks = snacks;
  // env holds the same shared actions object, so the page sees the snack action set here.
  actions->snack = [snacks](const QString& text, int ms) {
    SnackBar bar;
    bar.message = text;
    bar.durationMs = ms;
    snacks->showSnackBar(bar);
  };
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  // env must be complete by this point, as it is moved from and not used again.
  auto* page = new RecallPage(std::move(env), holder);
  layout->addWidget(page);
  // Siblings stack in the order they were created, so without this the page, made later, would
  // cover the snack host.
  snacks->raise();
  return holder;
}

}  // namespace kestrio
