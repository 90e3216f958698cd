/*
 * Builds the order entry screen from an open store's session and providers, and wires the pages it
 * hosts to the same objects. One AppBarActions object is shared by the screen, the order page and
 * the customer page, so a snack action set on it late reaches them all. The order of steps
 * matters: the dependencies are moved into the screen, the snack host needs the screen, and the
 * page factory copies its environment last. A kept screen is given new inputs later instead of
 * being rebuilt.
 */
#include "app/pages/store/order_entry_route.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/apps/ecr/pax_operations.h"
#include "app/apps/ecr/pax_service.h"
#include "app/services/terminal/store_terminal_link.h"
#include "app/apps/orders/page/order_customer_editor.h"
#include "app/services/orders/order_ui_services.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/apps/payments/views/pay_panel_logic.h"
#include "app/services/receipts/pay_panel_printing.h"
#include "app/state/day/timecard_session.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/services/payments/coupon_service.h"
#include "app/services/payments/customer_service.h"
#include "app/services/payments/gift_card_service.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/apps/orders/entry/order_entry_screen.h"
#include "app/apps/orders/page/order_page.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/store/store_init_route.h"
#include "app/router/detached_task.h"
#include "app/services/customers/customer_lookup.h"
#include "app/services/messages/msg_session.h"
#include "app/shell/store_shell.h"
#include "app/state/orders/order_session.h"
#include "app/store/snack_bar_host.h"
#include "app/store/store_boundary.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/theme/store_look.h"
#include "app/theme/theme_notifier.h"
#include "app/widgets/lan_toggle_button.h"

namespace kestrio {

// The notifier is held weakly, so the theme toggle does nothing when themes is null or has been
// destroyed. The context is held as a plain pointer and must outlive every use of the returned
// actions.
std::shared_ptr<AppBarActions> storeAppBarActions(StoreContext* context, ThemeNotifier* themes) {
  auto actions = std::make_shared<AppBarActions>();
  QPointer<ThemeNotifier> notifier(themes);
  actions->storeId = context->storeId();
  actions->toggleLocale = [context]() -> QCoro::Task<> { co_await context->toggleLocale(); };
  actions->locale = [context] { return context->locale(); };
  // Looks the text up by the locale passed in, not the context's current one, so the caller
  // decides the language of the message.
  actions->switchedLabel = [](const QString& locale) {
    return l10n::localizationsForCode(locale).text(QStringLiteral("language_switched"));
  };
  actions->toggleTheme = [notifier] {
    // The action returns nothing that could be awaited, so the task is run detached.
    if (notifier) runDetached(notifier->toggleTheme());
  };
  return actions;
}

OrderEntryScreen* createOrderEntryScreen(StoreBoundary& boundary, StoreLook* look, ThemeNotifier* themes,
                                         OrderEntryInputs inputs,
                                         std::function<void(const QString&, const QVariant&)> go,
                                         OneTimeCodeClient* otp, std::function<bool()> back) {
  // Both are dereferenced below, so they are checked first; nothing has been allocated yet at
  // either early return.
  if (!boundary.session() || !boundary.providers()) return nullptr;
  StoreProviders& providers = *boundary.providers();
  StoreContext* context = boundary.session()->context();
  OrderSession* orders = providers.read<OrderSession>();
  if (!context || !orders) return nullptr;

  OrderEntryDeps deps;
  deps.store = context;
  deps.orders = orders;
  deps.messages = providers.read<MsgSession>();
  deps.lookup = providers.read<CustomerLookup>();
  // Points at data reached through the notifier and does not copy it, so it relies on themes
  // staying alive.
  deps.theme = themes ? &themes->themeData() : nullptr;
  deps.go = go;
  deps.back = std::move(back);
  auto actions = storeAppBarActions(context, themes);
  deps.actions = actions;

  OrderPageEnv env;
  env.store = context;
  env.orders = orders;
  env.tasks = &boundary.session()->tasks();
  env.look = look;
  env.otp = otp;
  env.actions = actions;
  env.go = go;
  env.receipts = providers.read<StoreReceiptPrinting>();
  env.timecards = providers.read<TimecardSession>();
  env.services = providers.read<OrderUiServices>();
  DeliveryCustomerInfoPage::Deps customerDeps;
  customerDeps.store = context;
  customerDeps.orders = orders;
  customerDeps.lookup = deps.lookup;
  customerDeps.theme = deps.theme;
  customerDeps.actions = actions;

  // deps is moved from here, which is why customerDeps took its lookup and theme above.
  auto* screen = new OrderEntryScreen(std::move(deps), std::move(inputs));
  auto* snacks = new SnackBarHost(screen);
  env.snacks = snacks;
  // The pay panel's store services, read when a pay screen opens.
  StoreProviders* all = &providers;
  StoreTaskOwner* tasks = env.tasks;
  // Reads the providers at each call, so a pay screen gets what they hold at that moment. It
  // captures single pointers and not env, of which this function is itself a field.
  env.payContext = [all, context, orders, snacks, tasks] {
    PayPanelContext pay;
    pay.orders = orders;
    pay.recorder = all->read<PaymentRecorder>();
    pay.tasks = tasks;
    pay.store = context;
    pay.messages = all->read<MsgSession>();
    pay.giftCards = all->read<GiftCardService>();
    pay.coupons = all->read<CouponService>();
    pay.customers = all->read<CustomerService>();
    pay.printing = all->read<PayPanelPrinting>();
    pay.snacks = snacks;
    pay.storeSnacks = all->read<SnackSink>();
    pay.ecr.store = context;
    pay.ecr.commSettings = all->read<poslink::CommSettingViewModel>();
    // Without a terminal link, setApi and paxService keep their defaults. With one, the PAX
    // service is made when paxService is called, not here.
    if (auto* link = all->read<StoreTerminalLink>()) {
      pay.ecr.setApi = &link->setApi();
      pay.ecr.paxService = [link] { return makePaxService(*link); };
    }
    return pay;
  };
  customerDeps.snacks = snacks;
  screen->setSnackSink(snacks);
  // The screen, env and customerDeps already hold this same object, so setting the field now still
  // reaches them.
  actions->snack = [snacks](const QString& text, int ms) {
    SnackBar bar;
    bar.message = text;
    bar.durationMs = ms;
    snacks->showSnackBar(bar);
  };
  // The actions live as long as the screen that holds them.
  screen->setOrderPageFactory(
      [env, customerDeps, actions](const QString& orderId, const std::optional<Json>& initialEvent) -> QWidget* {
        // Each call makes a new page from the copies of env and customerDeps taken when the
        // factory was set; a field changed on them afterwards would not reach it.
        auto* page = new OrderPage(env, orderId.toStdString(), initialEvent);
        hookCustomerButtons(page, customerDeps);
        return page;
      });
  return screen;
}

QWidget* createOrderEntryRoute(StoreShell& shell, OrderEntryInputs inputs,
                               std::function<void(const QString&, const QVariant&)> go, OneTimeCodeClient* otp,
                               std::function<bool()> back) {
  StoreBoundary* boundary = boundaryOfShell(shell);
  if (!boundary) return nullptr;
  return createOrderEntryScreen(*boundary, &shell.look(), &shell.themeNotifier(), std::move(inputs), std::move(go),
                                otp, std::move(back));
}

bool updateOrderEntryRoute(QWidget* page, OrderEntryInputs inputs) {
  // The cast gives null for a null page as well as for another kind of widget; both return false
  // and the inputs are dropped.
  auto* screen = qobject_cast<OrderEntryScreen*>(page);
  if (!screen) return false;
  screen->setInputs(std::move(inputs));
  return true;
}

}  // namespace kestrio
