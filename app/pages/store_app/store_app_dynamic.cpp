/*
 * Turns a section key from the route into the page that runs it, wired to the open store's
 * services. Construction picks a builder by key; the builder finds the store boundary, reads what
 * it needs from its providers and passes the page callbacks for exit, navigation and messages. A
 * builder that lacks a required provider returns null, and the section then shows a placeholder
 * that can still be left. The page sits at the bottom of a stack on which some sections push
 * further pages. Leaving mostly runs through handleExit, which asks the shell for access before it
 * goes to the store's home.
 */
#include "app/pages/store_app/store_app_dynamic.h"

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/apps/analytics/analytics_home.h"
#include "app/apps/customer_display/cust_disp_screen.h"
#include "app/apps/ecr/ecr_home.h"
#include "app/apps/ecr/pax_operations.h"
#include "app/apps/ecr/pax_service.h"
#include "app/apps/handheld_pay/handheld_pay_cover_page.h"
#include "app/apps/handheld_pay/handheld_pay_order_page.h"
#include "app/apps/kiosk/screens/kiosk_cover_page.h"
#include "app/apps/kiosk/screens/kiosk_order_page.h"
#include "app/apps/tableside/screens/tableside_cover_page.h"
#include "app/apps/tableside/screens/tableside_order_page.h"
#include "app/services/orders/order_ui_services.h"
#include "app/apps/kds/kds_screen.h"
#include "app/apps/admin/gallery/store_gallery_picker_dialog.h"
#include "app/apps/marketing/marketing_app.h"
#include "app/apps/marketing/marketing_remote.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/apps/payments/views/pay_panel_logic.h"
#include "app/apps/reports/report_page.h"
#include "app/apps/timecard/all_cards/all_timecard_page.h"
#include "app/apps/timecard/home/timecard_home.h"
#include "app/apps/vip/vip_cover_page.h"
#include "app/apps/vip/vip_info_page.h"
#include "app/apps/waiting/wait_cover_page.h"
#include "app/apps/waiting/wait_cust_page.h"
#include "app/apps/waiting/waitlist_manage_page.h"
#include "app/extensions/store_tile_l10n_ext.h"
#include "app/l10n/app_localizations.h"
#include "app/shell/unavailable_page.h"
#include "app/pages/store/recall_route.h"
#include "app/pages/store_app/store_app_sections.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/router/app_paths.h"
#include "app/router/detached_task.h"
#include "app/router/router.h"
#include "app/services/kds/kds_session_manager.h"
#include "app/services/messages/msg_session.h"
#include "app/services/payments/coupon_service.h"
#include "app/services/payments/gift_card_service.h"
#include "app/services/receipts/receipt_delivery_service.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/services/analytics/item_rollup_reader.h"
#include "app/services/reports/report_reads.h"
#include "app/services/terminal/ecr_register_backend.h"
#include "app/services/terminal/store_terminal_link.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/state/menu_session.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/state/day/timecard_session.h"
#include "app/state/day/waitlist_session.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/state/store/store_task_owner.h"
#include "app/store/snack_bar_host.h"
#include "app/store/store_boundary.h"
#include "app/store/store_session.h"
#include "app/theme/store_look.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_notifier.h"
#include "app/theme/theme_style.h"
#include "app/widgets/lan_toggle_button.h"

namespace kestrio {

// The route's values are stored before loadPage runs, because the builders read the store id,
// section and payload from the members. The shell and router are held by reference and must
// outlive this widget.
StoreAppDynamic::StoreAppDynamic(StoreShell& shell, Router& router, QString storeId, QString section, QVariant extra,
                                 QWidget* parent)
    : QWidget(parent),
      shell_(shell),
      router_(router),
      storeId_(std::move(storeId)),
      section_(std::move(section)),
      extra_(std::move(extra)) {
  setObjectName(QStringLiteral("storeAppDynamic"));
  // The section's page, and the pages it opens over it.
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  // Builders can return a page without a parent; adding it to the stack gives it to this widget.
  page_ = loadPage();
  stack_->addWidget(page_);
  applyStoreTheme();
  // Repeats the styling on theme changes. The connection ends with this widget.
  connect(&shell_.themeNotifier(), &ThemeNotifier::changed, this, &StoreAppDynamic::applyStoreTheme);
}

void StoreAppDynamic::applyStoreTheme() {
  const ThemeData& theme = shell_.themeNotifier().themeData();
  applyTheme(this, theme);
  // A new style sheet puts back the palette its first polish saw (the page stack polishes
  // the host early), so the theme's palette goes on after it.
  applyThemePalette(this, theme);
}

// Chooses the page by key, and lets a null builder result fall through to the placeholder at the
// end. For example, "ecr" in a store without an order session gets null from ecrPage, matches none
// of the later keys and ends as an UnavailablePage. A key that findSection does not know goes to
// fallbackPage instead.
QWidget* StoreAppDynamic::loadPage() {
  const store_app::Section* section = store_app::findSection(section_);
  if (!section) return fallbackPage();
  if (section->key == "kds") return kdsPage();
  if (section->key == "ecr") {
    if (QWidget* ecr = ecrPage()) return ecr;
  }
  if (section->key == "time_card" || section->key == "all_time_card") {
    // The flag tells the two keys apart: "time_card" opens the home, "all_time_card" the list of
    // all cards.
    if (QWidget* timecard = timecardPage(section->key == "time_card")) return timecard;
  }
  if (section->key == "kiosk" || section->key == "kiosk_cover" || section->key == "table_side" ||
      section->key == "tableside")
    if (QWidget* selfService = selfServicePage(section->key)) return selfService;
  if (section->key == "handheld_pay" || section->key == "handheld_pay_order")
    if (QWidget* handheld = handheldPayPage(section->key == "handheld_pay")) return handheld;
  if (section->key == "report")
    if (QWidget* reports = reportsPage()) return reports;
  if (section->key == "wait_cust" || section->key == "waitinglist") {
    if (QWidget* waitlist = waitlistPage(section->key == "wait_cust")) return waitlist;
  }
  if (section->key == "analytics")
    if (QWidget* analytics = analyticsPage()) return analytics;
  if (section->key == "vip_info")
    if (QWidget* vip = vipPage()) return vip;
  if (section->key == "cust_disp")
    if (QWidget* display = custDispPage()) return display;
  if (section->key == "marketing")
    if (QWidget* marketing = marketingPage()) return marketing;
  // The recall page is built outside this class, but it leaves through the same exit check as the
  // sections here.
  if (section->key == "recall")
    if (QWidget* recall = createRecallRoute(shell_, router_, [this] { runDetached(handleExit()); })) return recall;
  // The arguments are shown on the placeholder, and tell which store and order the page would have
  // opened with.
  QStringList arguments;
  if (section->takesStoreId) arguments << QStringLiteral("storeId: %1").arg(storeId_);
  // Reached only when handheldPayPage returned null, since that builder is tried first for this
  // key.
  if (section->key == "handheld_pay_order") {
    arguments << QStringLiteral("orderId: %1").arg(store_app::handheldPayOrderId(extra_));
  }
  // Until the application exists its stand-in offers the exit, so nobody is stuck.
  return new UnavailablePage(QString::fromLatin1(section->page.data(), static_cast<qsizetype>(section->page.size())),
                             arguments, QStringLiteral("Back to store"), [this] { runDetached(handleExit()); });
}

// Unlike the other builders that look for a boundary, this one returns its screen even when no
// providers are found. The manager is then null and the station id empty.
QWidget* StoreAppDynamic::kdsPage() {
  // The shell is built before the boundary adopts it; its look belongs to the boundary.
  StoreBoundary* boundary = StoreBoundary::above(&shell_);
  if (!boundary) boundary = StoreBoundary::above(&shell_.look());
  StoreProviders* providers = boundary ? boundary->providers() : nullptr;
  KdsScreen::Deps deps;
  deps.manager = providers ? providers->read<KdsSessionManager>() : nullptr;
  StoreContext* context = providers ? providers->read<StoreContext>() : nullptr;
  // The screen may ask for the station id after the context is gone; the guarded pointer then
  // gives an empty string instead of a dangling read.
  QPointer<StoreContext> station(context);
  deps.stationId = [station] { return station ? station->station().value_or(QString()) : QString(); };
  deps.label = tileLabel(shell_.localizations(), QStringLiteral("kds"));
  deps.exit = [this] { runDetached(handleExit()); };
  return new KdsScreen(storeId_, std::move(deps));
}

// Builds the register page. The store context and order session are required, while the terminal
// link, register backend and task owner are wired only when they are present.
QWidget* StoreAppDynamic::ecrPage() {
  StoreBoundary* boundary = StoreBoundary::above(&shell_);
  if (!boundary) boundary = StoreBoundary::above(&shell_.look());
  StoreProviders* providers = boundary ? boundary->providers() : nullptr;
  StoreContext* context = providers ? providers->read<StoreContext>() : nullptr;
  OrderSession* orders = providers ? providers->read<OrderSession>() : nullptr;
  // A non-null context also proves that the boundary and its providers exist, which is why both
  // are used below without another test. The other builders rely on the same reasoning.
  if (!context || !orders) return nullptr;
  EcrHomeDeps deps;
  deps.store = context;
  deps.orders = orders;
  deps.ecr.store = context;
  deps.ecr.commSettings = providers->read<poslink::CommSettingViewModel>();
  if (auto* link = providers->read<StoreTerminalLink>()) {
    deps.ecr.setApi = &link->setApi();
    // The service is made from the link whenever the page asks for it, so the link must still
    // exist at that time.
    deps.ecr.paxService = [link] { return makePaxService(*link); };
    deps.messenger = &link->messenger();
  }
  deps.receipts = providers->read<StoreReceiptPrinting>();
  if (auto* backend = providers->read<EcrRegisterBackend>()) {
    deps.insertBatchResult = backend->insertBatchResult;
    deps.notices = backend->notices;
  }
  if (boundary->session()) deps.tasks = &boundary->session()->tasks();
  deps.recorder = providers->read<PaymentRecorder>();
  // Shared ownership matters here: the page receives this object before its snack callback is set,
  // and sees the callback later through the same pointer.
  auto actions = std::make_shared<AppBarActions>();
  actions->storeId = storeId_;
  actions->toggleLocale = [context]() -> QCoro::Task<> { co_await context->toggleLocale(); };
  actions->locale = [context] { return context->locale(); };
  actions->switchedLabel = [](const QString& locale) {
    return l10n::localizationsForCode(locale).text(QStringLiteral("language_switched"));
  };
  // Guards against a theme button pressed after the notifier is destroyed; the toggle is then
  // ignored.
  QPointer<ThemeNotifier> notifier(&shell_.themeNotifier());
  actions->toggleTheme = [notifier] {
    if (notifier) runDetached(notifier->toggleTheme());
  };
  deps.actions = actions;
  auto* home = new EcrHome(std::move(deps), [this] { runDetached(handleExit()); });
  // The snack bar host belongs to the finished page, so the callback can only be filled in after
  // construction. The local actions pointer is still valid because deps took a copy of it.
  SnackBarHost* snacks = home->snacks();
  actions->snack = [snacks](const QString& text, int ms) {
    SnackBar bar;
    bar.message = text;
    bar.durationMs = ms;
    snacks->showSnackBar(bar);
  };
  return home;
}

// Builds the app bar callbacks that the section builders share: store id, language and theme. The
// snack callback is left unset, because the host that shows the messages may not exist until the
// page does. The context is captured as a plain pointer and must outlive the returned actions.
std::shared_ptr<AppBarActions> StoreAppDynamic::storeBarActions(StoreContext* context) {
  auto actions = std::make_shared<AppBarActions>();
  actions->storeId = storeId_;
  actions->toggleLocale = [context]() -> QCoro::Task<> { co_await context->toggleLocale(); };
  actions->locale = [context] { return context->locale(); };
  // Looks the text up in the table of the locale passed in, so the message can appear in the
  // language just switched to.
  actions->switchedLabel = [](const QString& locale) {
    return l10n::localizationsForCode(locale).text(QStringLiteral("language_switched"));
  };
  QPointer<ThemeNotifier> notifier(&shell_.themeNotifier());
  actions->toggleTheme = [notifier] {
    if (notifier) runDetached(notifier->toggleTheme());
  };
  return actions;
}

// Builds one of two pages over the same timecard session. Both get the same bar actions, and the
// branches differ in what the page may do: the home can ask for access, navigate and stack pages,
// while the list only goes back.
QWidget* StoreAppDynamic::timecardPage(bool home) {
  StoreBoundary* boundary = StoreBoundary::above(&shell_);
  if (!boundary) boundary = StoreBoundary::above(&shell_.look());
  StoreProviders* providers = boundary ? boundary->providers() : nullptr;
  StoreContext* context = providers ? providers->read<StoreContext>() : nullptr;
  auto* session = providers ? providers->read<TimecardSession>() : nullptr;
  if (!context || !session) return nullptr;
  std::shared_ptr<AppBarActions> actions = storeBarActions(context);
  SnackBarHost* snacks = nullptr;
  QWidget* page = nullptr;
  if (home) {
    TimecardHomeDeps deps;
    deps.store = context;
    deps.session = session;
    deps.title = tileLabel(shell_.localizations(), QStringLiteral("timecard"));
    deps.actions = actions;
    deps.requestAccess = [this](QString key) { return shell_.requestAccess(std::move(key)); };
    deps.go = [this](const QString& route) { router_.go(route); };
    // Pages opened by the home go over it on this widget's stack, so the home stays alive
    // underneath.
    deps.pushPage = [this](QWidget* pushed) { pushPage(pushed); };
    deps.popPage = [this] { popPage(); };
    auto* timecardHome = new TimecardHome(storeId_, std::move(deps), [this] { runDetached(handleExit()); });
    snacks = timecardHome->snacks();
    page = timecardHome;
  } else {
    AllTimecardPageDeps deps;
    deps.session = session;
    deps.actions = actions;
    deps.back = [this] { runDetached(handleExit()); };
    auto* all = new AllTimecardPage(std::move(deps));
    snacks = all->snacks();
    page = all;
  }
  // Set after the branches, once either page has supplied its host. The page already holds the
  // same actions object, so it needs no second hand-over.
  actions->snack = [snacks](const QString& text, int ms) {
    SnackBar bar;
    bar.message = text;
    bar.durationMs = ms;
    snacks->showSnackBar(bar);
  };
  return page;
}

// Only the store context is required. The report reader is passed on as the providers return it.
QWidget* StoreAppDynamic::reportsPage() {
  StoreBoundary* boundary = StoreBoundary::above(&shell_);
  if (!boundary) boundary = StoreBoundary::above(&shell_.look());
  StoreProviders* providers = boundary ? boundary->providers() : nullptr;
  StoreContext* context = providers ? providers->read<StoreContext>() : nullptr;
  if (!context) return nullptr;
  reports::ReportsPageDeps deps;
  deps.store = context;
  deps.reader = providers->read<reports::ReportReader>();
  deps.actions = storeBarActions(context);
  // Reads the shell's localizations when a label is asked for, not when the page is built.
  deps.label = [this](const QString& key) { return tileLabel(shell_.localizations(), key); };
  return new reports::ReportsPage(storeId_, std::move(deps), [this] { runDetached(handleExit()); });
}

// Needs the database client as well as the context, because the page's reader is made from it.
// Without either one the section shows its placeholder.
QWidget* StoreAppDynamic::analyticsPage() {
  StoreBoundary* boundary = StoreBoundary::above(&shell_);
  if (!boundary) boundary = StoreBoundary::above(&shell_.look());
  StoreProviders* providers = boundary ? boundary->providers() : nullptr;
  StoreContext* context = providers ? providers->read<StoreContext>() : nullptr;
  auto* client = providers ? providers->read<supabase::SupabaseClient>() : nullptr;
  if (!context || !client) return nullptr;
  analytics::AnalyticsHomeDeps deps;
  // The page owns its reader: nothing else reads the item rollup.
  deps.reader = analytics::makeSupabaseItemRollupReader(*client);
  deps.menu = providers->read<MenuSession>();
  deps.actions = storeBarActions(context);
  deps.kindLabel = [this](const QString& key) { return tileLabel(shell_.localizations(), key); };
  // Keeps a second reference to the actions before deps is moved into the page; the snack callback
  // is set through it afterwards.
  std::shared_ptr<AppBarActions> actions = deps.actions;
  auto* home = new analytics::AnalyticsHome(storeId_, std::move(deps), [this] { runDetached(handleExit()); });
  SnackBarHost* snacks = home->snacks();
  actions->snack = [snacks](const QString& text, int ms) {
    SnackBar bar;
    bar.message = text;
    bar.durationMs = ms;
    snacks->showSnackBar(bar);
  };
  return home;
}

// Builds either the guest cover, whose sign-in form opens above it, or the staff page that manages
// the list. Both use one snack bar host owned by this widget.
QWidget* StoreAppDynamic::waitlistPage(bool cover) {
  StoreBoundary* boundary = StoreBoundary::above(&shell_);
  if (!boundary) boundary = StoreBoundary::above(&shell_.look());
  StoreProviders* providers = boundary ? boundary->providers() : nullptr;
  StoreContext* context = providers ? providers->read<StoreContext>() : nullptr;
  auto* session = providers ? providers->read<WaitlistSession>() : nullptr;
  if (!context || !session) return nullptr;
  // The host is a child of this widget and not of the page, so messages can appear above pushed
  // pages too. It is created once and then reused.
  if (!snacks_) snacks_ = new SnackBarHost(this);
  WaitlistPageDeps deps;
  deps.session = session;
  deps.storeId = storeId_;
  // The name is read once here, so a later change does not reach a page that is already open.
  deps.storeName = context->storeName();
  deps.actions = storeBarActions(context);
  deps.snacks = snacks_;
  SnackBarHost* snacks = snacks_;
  deps.actions->snack = [snacks](const QString& text, int ms) {
    SnackBar bar;
    bar.message = text;
    bar.durationMs = ms;
    snacks->showSnackBar(bar);
  };
  // The manage page goes straight to the store's home, while the cover leaves through handleExit
  // and its access question.
  if (!cover) return new WaitlistManagePage(std::move(deps), [this] { router_.go(R::store(storeId_)); });
  GuestCoverDeps coverDeps;
  coverDeps.storeName = deps.storeName;
  coverDeps.actions = deps.actions;
  coverDeps.exit = [this] { runDetached(handleExit()); };
  // Returns a reference to the notifier's current theme on each call, so the cover does not keep
  // an old copy.
  coverDeps.theme = [this]() -> const ThemeData& { return shell_.themeNotifier().themeData(); };
  coverDeps.pushPage = [this](QWidget* page) { pushPage(page); };
  // The cover runs this later to get a new form. It keeps its own copy of deps because the local
  // one is gone by then; the copies still share the actions, session and snack bar host.
  auto signIn = [this, deps]() -> QWidget* {
    WaitCustNav nav;
    // The form's back arrow asks for the cover's key: both leave the app.
    nav.requestAccess = [this](QString key) { return shell_.requestAccess(std::move(key)); };
    nav.go = [this](const QString& route) { router_.go(route); };
    // Closing removes the top page of the stack, so this expects the form to have been opened
    // through pushPage.
    nav.close = [this] { popPage(); };
    return new WaitCustPage(deps, std::move(nav));
  };
  return new WaitCoverPage(std::move(coverDeps), std::move(signIn));
}

// Builds the marketing page over remotes made from the store's database client. The store name,
// organization id and texts are taken once, at build time.
QWidget* StoreAppDynamic::marketingPage() {
  StoreBoundary* boundary = StoreBoundary::above(&shell_);
  if (!boundary) boundary = StoreBoundary::above(&shell_.look());
  StoreProviders* providers = boundary ? boundary->providers() : nullptr;
  StoreContext* context = providers ? providers->read<StoreContext>() : nullptr;
  auto* client = providers ? providers->read<supabase::SupabaseClient>() : nullptr;
  if (!context || !client) return nullptr;
  marketing::MarketingAppDeps deps;
  deps.compose.remote = marketing::makeSupabaseMarketingRemote(*client);
  deps.compose.texts = shell_.localizations();
  deps.compose.storeName = context->storeName();
  deps.compose.orgId = context->orgId();
  // The picker callback holds a shared reference to the gallery remote, which keeps it alive for
  // as long as the page keeps the callback.
  std::shared_ptr<gallery::GalleryRemote> gallery = gallery::makeSupabaseGalleryRemote(*client);
  deps.compose.pickUrls = [gallery, texts = shell_.localizations()](QWidget* parent, QString storeId) {
    return StoreGalleryPickerDialog::pickUrls(StoreGalleryPickerContext{parent, gallery, texts}, true,
                                              std::move(storeId));
  };
  return new marketing::MarketingApp(storeId_, std::move(deps), [this] { runDetached(handleExit()); });
}

// Builds the guest cover and a factory for the check-in page behind it. The context and client are
// required; the coupon service is passed on as it is found.
QWidget* StoreAppDynamic::vipPage() {
  StoreBoundary* boundary = StoreBoundary::above(&shell_);
  if (!boundary) boundary = StoreBoundary::above(&shell_.look());
  StoreProviders* providers = boundary ? boundary->providers() : nullptr;
  StoreContext* context = providers ? providers->read<StoreContext>() : nullptr;
  auto* client = providers ? providers->read<supabase::SupabaseClient>() : nullptr;
  if (!context || !client) return nullptr;
  if (!snacks_) snacks_ = new SnackBarHost(this);
  std::shared_ptr<AppBarActions> actions = storeBarActions(context);
  SnackBarHost* snacks = snacks_;
  actions->snack = [snacks](const QString& text, int ms) {
    SnackBar bar;
    bar.message = text;
    bar.durationMs = ms;
    snacks->showSnackBar(bar);
  };
  CouponService* coupons = providers->read<CouponService>();
  GuestCoverDeps coverDeps;
  coverDeps.storeName = context->storeName();
  coverDeps.actions = actions;
  coverDeps.exit = [this] { runDetached(handleExit()); };
  coverDeps.theme = [this]() -> const ThemeData& { return shell_.themeNotifier().themeData(); };
  coverDeps.pushPage = [this](QWidget* page) { pushPage(page); };
  // Everything the later page needs is captured by value. The actions are shared with the cover,
  // so messages from both pages reach the same host.
  auto checkIn = [this, context, client, coupons, actions, snacks]() -> QWidget* {
    VipInfoDeps deps;
    deps.store = context;
    deps.client = client;
    deps.coupons = coupons;
    deps.actions = actions;
    deps.snacks = snacks;
    // The page's back arrow asks for the app's key: both leave the app.
    deps.requestAccess = [this](QString key) { return shell_.requestAccess(std::move(key)); };
    deps.go = [this](const QString& route) { router_.go(route); };
    // Takes the check-in page off the stack and shows the cover again.
    deps.close = [this] { popPage(); };
    return new VipInfoPage(storeId_, std::move(deps));
  };
  return new VipCoverPage(std::move(coverDeps), std::move(checkIn));
}

// Needs only the store context; the message session is handed over as the providers return it. The
// page gets no app bar actions, only an exit callback.
QWidget* StoreAppDynamic::custDispPage() {
  StoreBoundary* boundary = StoreBoundary::above(&shell_);
  if (!boundary) boundary = StoreBoundary::above(&shell_.look());
  StoreProviders* providers = boundary ? boundary->providers() : nullptr;
  StoreContext* context = providers ? providers->read<StoreContext>() : nullptr;
  if (!context) return nullptr;
  CustDispScreenDeps deps;
  deps.messages = providers->read<MsgSession>();
  deps.store = context;
  deps.title = tileLabel(shell_.localizations(), QStringLiteral("cust_disp"));
  deps.texts = shell_.localizations();
  return new CustDispScreen(storeId_, [this] { runDetached(handleExit()); }, std::move(deps));
}

// Handles four keys, two covers and two order screens. Mind the spelling: "table_side" is the
// cover, and "tableside" the order screen. Likewise "kiosk_cover" is the cover and "kiosk" the
// order screen.
QWidget* StoreAppDynamic::selfServicePage(std::string_view key) {
  StoreBoundary* boundary = StoreBoundary::above(&shell_);
  if (!boundary) boundary = StoreBoundary::above(&shell_.look());
  StoreProviders* providers = boundary ? boundary->providers() : nullptr;
  StoreContext* context = providers ? providers->read<StoreContext>() : nullptr;
  OrderSession* orders = providers ? providers->read<OrderSession>() : nullptr;
  if (!context || !orders) return nullptr;
  if (!snacks_) snacks_ = new SnackBarHost(this);
  // Kept in a member and shared with the page, so the snack callback set next is seen by both.
  selfServiceActions_ = storeBarActions(context);
  SnackBarHost* snacks = snacks_;
  selfServiceActions_->snack = [snacks](const QString& text, int ms) {
    SnackBar bar;
    bar.message = text;
    bar.durationMs = ms;
    snacks->showSnackBar(bar);
  };
  // Cover and order screen take each other's place; no history is kept.
  auto go = [this](const QString& route) { router_.go(route); };
  if (key == "kiosk_cover" || key == "table_side") {
    SelfServiceCoverDeps deps;
    deps.store = context;
    deps.actions = selfServiceActions_;
    deps.exit = [this] { runDetached(handleExit()); };
    deps.go = go;
    if (key == "kiosk_cover") return new KioskCoverPage(storeId_, std::move(deps));
    return new TableSideCoverPage(storeId_, std::move(deps));
  }
  OrderPageEnv env;
  env.store = context;
  env.orders = orders;
  // Without a session the task owner keeps its default, and the payment context below receives
  // that same value.
  if (boundary->session()) env.tasks = &boundary->session()->tasks();
  env.look = &shell_.look();
  env.actions = selfServiceActions_;
  env.services = providers->read<OrderUiServices>();
  env.snacks = snacks_;
  // The order page's callback type carries a payload, but these routes need none, so it is
  // dropped.
  env.go = [go](const QString& location, const QVariant&) { go(location); };
  env.receipts = providers->read<StoreReceiptPrinting>();
  // Sends a receipt and reports the outcome: no value means it was sent, a text says why it was
  // not. The address and order are taken by value, so they live in the coroutine while the send is
  // in progress.
  env.sendReceipt = [providers](bool isEmail, QString to, Json order) -> QCoro::Task<std::optional<QString>> {
    auto* client = providers->read<supabase::SupabaseClient>();
    auto* receipts = providers->read<StoreReceiptPrinting>();
    if (!client || !receipts) co_return QStringLiteral("Receipts cannot be sent from this station");
    // Only the chosen kind is started. The two senders take their last arguments in opposite
    // order: the address first for email, the order first for text.
    QCoro::Task<DeliveryResult> delivery =
        isEmail ? ReceiptDeliveryService::sendEmailReceipt(*client, receipts->context(), to, order)
                : ReceiptDeliveryService::sendTextReceipt(*client, receipts->context(), order, to);
    const DeliveryResult result = co_await std::move(delivery);
    if (result.ok()) co_return std::nullopt;
    co_return QString::fromStdString(result.message());
  };
  // The card payment's terminal link and recorder of money outcomes.
  StoreTaskOwner* tasks = env.tasks;
  // Assembles a new payment context on each call, reading the recorder, settings and terminal link
  // at that moment. The task owner was copied out beforehand because env is moved into the page
  // below.
  env.payContext = [providers, context, orders, snacks, tasks] {
    PayPanelContext pay;
    pay.orders = orders;
    pay.store = context;
    pay.snacks = snacks;
    pay.tasks = tasks;
    pay.recorder = providers->read<PaymentRecorder>();
    pay.ecr.store = context;
    pay.ecr.commSettings = providers->read<poslink::CommSettingViewModel>();
    if (auto* link = providers->read<StoreTerminalLink>()) {
      pay.ecr.setApi = &link->setApi();
      pay.ecr.paxService = [link] { return makePaxService(*link); };
    }
    return pay;
  };
  QWidget* page = nullptr;
  if (key == "kiosk") page = new KioskOrderPage(std::move(env), storeId_);
  else page = new TableSideOrderPage(std::move(env), storeId_);
  snacks_->raise();
  return page;
}

// Puts a page over the current one and shows it. The stack's parent widget takes ownership, and
// the pages below stay alive but hidden.
void StoreAppDynamic::pushPage(QWidget* page) {
  stack_->addWidget(page);
  stack_->setCurrentWidget(page);
  // Making a page current raises it above its siblings, so the snack bar host has to be lifted
  // again afterwards.
  if (snacks_) snacks_->raise();
}

void StoreAppDynamic::popPage() {
  // The section's own page at the bottom is never popped, so a surplus call does nothing.
  if (stack_->count() <= 1) return;
  QWidget* top = stack_->widget(stack_->count() - 1);
  stack_->removeWidget(top);
  // Its back button may still be on the stack.
  top->hide();
  // Removing a widget from the layout does not delete it, and deleting it at once could destroy
  // the button whose click is still being handled.
  top->deleteLater();
  // With the base and two pushed pages the count is 3: the page at index 2 is removed, the count
  // becomes 2, and index 1 is shown.
  stack_->setCurrentIndex(stack_->count() - 1);
  if (snacks_) snacks_->raise();
}

// Counts only the pushed pages, so it is 0 while the section's own page is showing.
int StoreAppDynamic::stackDepth() const { return stack_->count() - 1; }

// Pushing and popping both make the last page current, so the current widget is also the top one.
QWidget* StoreAppDynamic::topPage() const { return stack_->currentWidget(); }

// Shows what the route asked for when its section key is unknown: the section, the store and any
// payload. The back button keeps the usual exit check.
QWidget* StoreAppDynamic::fallbackPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("storeAppFallback"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  const ThemeData& theme = shell_.themeNotifier().themeData();
  auto* bar = new AppBar(QStringLiteral("App: %1").arg(section_),
                         theme.components && theme.components->appBarCenteredTitle, page);
  bar->showBackButton();
  // The signal is bound to this widget, which owns the exit coroutine, and not to the page.
  connect(bar, &AppBar::backRequested, this, [this] { runDetached(handleExit()); });
  layout->addWidget(bar);
  // This stretch and the one at the end share the spare height, which centres the lines vertically
  // below the bar.
  layout->addStretch();
  // Captures by reference because it is used only within this method. It returns the label so that
  // the caller can style it.
  auto addLine = [&](const QString& text, const char* name) {
    auto* label = new QLabel(text, page);
    label->setObjectName(QString::fromLatin1(name));
    // The values come from the route, and plain text shows any markup characters in them as they
    // are.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return label;
  };
  setThemeRole(addLine(QStringLiteral("Section: %1").arg(section_), "fallbackSection"), theme_role::kHeadlineSmall);
  layout->addSpacing(12);
  addLine(QStringLiteral("Store: %1").arg(storeId_), "fallbackStore");
  // Both tests are needed, since a variant can hold a type and still be null.
  if (extra_.isValid() && !extra_.isNull()) {
    layout->addSpacing(12);
    addLine(QStringLiteral("Payload: %1").arg(store_app::extraAsText(extra_)), "fallbackPayload");
  }
  layout->addStretch();
  return page;
}

// Builds the handheld payment cover or its order page. Both need the context and the order
// session, but only the order page gets the receipt and payment wiring.
QWidget* StoreAppDynamic::handheldPayPage(bool cover) {
  StoreBoundary* boundary = StoreBoundary::above(&shell_);
  if (!boundary) boundary = StoreBoundary::above(&shell_.look());
  StoreProviders* providers = boundary ? boundary->providers() : nullptr;
  StoreContext* context = providers ? providers->read<StoreContext>() : nullptr;
  OrderSession* orders = providers ? providers->read<OrderSession>() : nullptr;
  if (!context || !orders) return nullptr;
  if (!snacks_) snacks_ = new SnackBarHost(this);
  selfServiceActions_ = storeBarActions(context);
  SnackBarHost* snacks = snacks_;
  selfServiceActions_->snack = [snacks](const QString& text, int ms) {
    SnackBar bar;
    bar.message = text;
    bar.durationMs = ms;
    snacks->showSnackBar(bar);
  };
  // Cover and order page take each other's place; the order id rides in the payload.
  auto go = [this](const QString& location, const QVariant& extra) { router_.go(location, extra); };
  // The cover returns early, before the order environment is assembled.
  if (cover) {
    HandheldPayCoverDeps deps;
    deps.store = context;
    deps.orders = orders;
    deps.actions = selfServiceActions_;
    deps.exit = [this] { runDetached(handleExit()); };
    deps.go = go;
    QWidget* page = new HandheldPayCoverPage(storeId_, std::move(deps));
    snacks_->raise();
    return page;
  }
  OrderPageEnv env;
  env.store = context;
  env.orders = orders;
  if (boundary->session()) env.tasks = &boundary->session()->tasks();
  env.look = &shell_.look();
  env.actions = selfServiceActions_;
  env.services = providers->read<OrderUiServices>();
  env.snacks = snacks_;
  env.go = go;
  env.receipts = providers->read<StoreReceiptPrinting>();
  // Reads the client and receipt printing when a receipt is sent, so a station that lacks either
  // answers with a message and the page still opens.
  env.sendReceipt = [providers](bool isEmail, QString to, Json order) -> QCoro::Task<std::optional<QString>> {
    auto* client = providers->read<supabase::SupabaseClient>();
    auto* receipts = providers->read<StoreReceiptPrinting>();
    if (!client || !receipts) co_return QStringLiteral("Receipts cannot be sent from this station");
    QCoro::Task<DeliveryResult> delivery =
        isEmail ? ReceiptDeliveryService::sendEmailReceipt(*client, receipts->context(), to, order)
                : ReceiptDeliveryService::sendTextReceipt(*client, receipts->context(), order, to);
    const DeliveryResult result = co_await std::move(delivery);
    if (result.ok()) co_return std::nullopt;
    co_return QString::fromStdString(result.message());
  };
  // Copied out now because env is moved into the page, while the callback below runs later.
  StoreTaskOwner* tasks = env.tasks;
  // Like the self-service payment context, but it also carries the gift card and coupon services.
  env.payContext = [providers, context, orders, snacks, tasks] {
    PayPanelContext pay;
    pay.orders = orders;
    pay.store = context;
    pay.snacks = snacks;
    pay.tasks = tasks;
    pay.recorder = providers->read<PaymentRecorder>();
    pay.giftCards = providers->read<GiftCardService>();
    pay.coupons = providers->read<CouponService>();
    pay.ecr.store = context;
    pay.ecr.commSettings = providers->read<poslink::CommSettingViewModel>();
    if (auto* link = providers->read<StoreTerminalLink>()) {
      pay.ecr.setApi = &link->setApi();
      pay.ecr.paxService = [link] { return makePaxService(*link); };
    }
    return pay;
  };
  HandheldPayDeps deps;
  // The success dialog closes once someone allowed into the app confirms on the PIN pad.
  deps.confirm = [this](QWidget*) { return shell_.requestAccess(QStringLiteral("handheld_pay")); };
  // The order id is taken from the route's payload, which the cover passes along when it navigates
  // here.
  QWidget* page =
      new HandheldPayOrderPage(std::move(env), storeId_, store_app::handheldPayOrderId(extra_), std::move(deps));
  snacks_->raise();
  return page;
}

// Asks for access under the section's exit key and goes to the store's home only when it is
// granted. Callers start it detached from plain callbacks, so nobody waits for its result and a
// refusal simply leaves the page open.
QCoro::Task<void> StoreAppDynamic::handleExit() {
  // The widget can be destroyed while the access question is open, for instance by a route change,
  // so a guarded pointer is taken before the wait.
  QPointer<StoreAppDynamic> self(this);
  const bool granted = co_await shell_.requestAccess(exitKey());
  // The pointer is checked before any member is touched; router_ and storeId_ below belong to this
  // widget and would be gone with it.
  if (!self || !granted) co_return;
  router_.go(R::store(storeId_));
}

}  // namespace kestrio
