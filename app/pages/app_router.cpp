/*
 * Builds the program's router: it maps location patterns to page builders and puts store and
 * online ordering pages inside shells that several routes share. The builders capture one shared
 * table holding the app services and the router, and read both only when a page is built, so the
 * table can be filled in after the builders exist. Small wrappers add what a route needs around
 * its page builder: a sign-in gate, a check for a backend client, or a lookup of the enclosing
 * store shell. Where a needed service or page is absent, most routes fall back to a placeholder
 * that shows the route's arguments and a button leading back. Navigation from the router may begin
 * only once createRouter has stored the router pointer in the table.
 */
#include "app/pages/app_router.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include "app/apps/admin/admin_dynamic/admin_dynamic.h"
#include "app/apps/admin/admin_home/admin_home.h"
#include "app/pages/admin_console/admin_console_route.h"
#include "app/guards/auth_gate.h"
#include "app/guards/sign_in_redirect.h"
#include "app/pages/auth/sign_in_route.h"
#include "app/pages/dev/clear_session_page.h"
#include "app/pages/dev/controls_gallery_page.h"
#include "app/pages/landing/landing_route.h"
#include "app/pages/orgs/orgs_route.h"
#include "app/shell/unavailable_page.h"
#include "app/pages/requests/store_requests_route.h"
#include "app/pages/splash/splash_gate.h"
#include "app/apps/orders/entry/order_entry_screen.h"
#include "app/pages/store/order_entry_route.h"
#include "app/pages/store/store_init_route.h"
#include "app/pages/store_app/store_app_dynamic.h"
#include "app/pages/stores/store_select_route.h"
#include "app/router/app_paths.h"
#include "app/router/router.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/state/store/store_providers.h"
#include "app/store/public_store_boundary.h"
#include "app/apps/kestrio_online/public_scan_and_order_page.h"
#include "app/apps/online_order/public_online_order_shell.h"
#include "app/apps/online_order/widgets/landing_page.h"
#include "app/apps/online_order/tip/tip_payment_page.h"
#include "app/apps/online_order/tip/tip_payment_shell.h"
#include "app/apps/online_order/online_order_page.h"

namespace kestrio {
namespace {

// Ties routes to their ShellDef: a route that names this id is built inside the shell registered
// under it, so both sides must use the same constant.
constexpr const char* kStoreShell = "store";

// A route's extra value as the router carries it: a JSON object becomes a variant map.
QVariant routeExtraOf(const Json& extra) {
  // The JSON passes through text because the two libraries share no value type. {"op": "pay"}
  // becomes a map with one entry and {} becomes an empty map, while null, an array or a bare
  // number gives an invalid QVariant, the same as passing no extra.
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(extra.dump()));
  return doc.isObject() ? QVariant(doc.object().toVariantMap()) : QVariant();
}
// The counterpart for the two /online routes, which share one shell and therefore one opened
// store.
constexpr const char* kOnlineShell = "online";

// What the builders share; every builder holds it, so it lives as long as the router.
struct Table {
  // Held by reference, so the services must outlive the router. A builder sees their state at the
  // moment it runs, not as it was when the table was made.
  AppServices& services;
  // Null until the end of createRouter. It is a plain pointer because the router owns the builders
  // and they own this table; an owning pointer here would close a cycle and nothing would be
  // freed.
  Router* router = nullptr;
};
using TablePtr = std::shared_ptr<Table>;

// How an absent query parameter reaches a page: as none, or as an empty text.
enum class Absent { none, empty };

// Stands in for a page that a later part of the program provides, naming what the
// route would hand it, with the way back.
QWidget* placeholder(const TablePtr& t, const char* page, const RouteMatch& match, const QStringList& names,
                     const QStringList& queries = {}, Absent absent = Absent::none) {
  // The lines follow the order of names, then queries. For /s/abc/orders/o1 with names storeId and
  // orderId and queries kind and payload, they read "storeId: abc", "orderId: o1", "kind: (none)",
  // "payload: (none)".
  QStringList arguments;
  for (const QString& name : names) arguments << QStringLiteral("%1: %2").arg(name, match.param(name));
  for (const QString& name : queries) {
    const std::optional<QString> value = match.queryValue(name);
    // Absent matters only when the parameter is missing; one that is present but empty shows as
    // empty text in both modes. With Absent::empty, a tip link without seq shows "seq: ", matching
    // the empty string the real tip page would receive.
    const QString shown = value ? *value : (absent == Absent::none ? QStringLiteral("(none)") : QString());
    arguments << QStringLiteral("%1: %2").arg(name, shown);
  }
  QString back = QStringLiteral("/landing");
  QString label = QStringLiteral("Back to landing");
  // Pages inside a store go back to that store's home. The home itself is excluded, since its
  // button would lead to the page already shown, and the landing page goes to sign-in for the same
  // reason. The prefix includes the closing slash, so /scanorder/:storeId does not count as a
  // store page.
  if (match.pattern.startsWith(u"/s/") && match.pattern != u"/s/:storeId") {
    back = R::store(match.param(QStringLiteral("storeId")));
    label = QStringLiteral("Back to store");
  } else if (match.pattern == u"/landing") {
    back = QStringLiteral("/sign-in");
    label = QStringLiteral("Sign in");
  }
  // The button's callback keeps the router pointer itself, not the table, so this must run after
  // createRouter has set it.
  Router* router = t->router;
  return new UnavailablePage(QString::fromLatin1(page), arguments, label, [router, back] { router->go(back); });
}

PageBuilder later(TablePtr t, const char* page, QStringList names = {}, QStringList queries = {},
                  Absent absent = Absent::none) {
  // The arguments are captured by value because the builder runs long after this call returns; the
  // match is read at build time, so one builder serves each location of its pattern.
  return [t, page, names, queries, absent](const RouteMatch& match, RouteContext&) -> QWidget* {
    return placeholder(t, page, match, names, queries, absent);
  };
}

// The table ordering page over the guest's own client; the back arrow goes to the
// store's home, whose staff sign-in applies as ever.
PageBuilder scanOrderRoute(TablePtr t) {
  return [t](const RouteMatch& match, RouteContext& context) -> QWidget* {
    // Tested at each build, not when the route table is made. The placeholder lists table but not
    // the token.
    if (!t->services.makeGuestClient)
      return placeholder(t, "PublicScanAndOrderPage", match, {"storeId"}, {"table"});
    // The context is a reference valid for this call, while the page's callbacks run later, so
    // they keep the router's address instead.
    Router* router = &context.router;
    PublicScanAndOrderPage::Env env;
    env.publicWebBase = t->services.publicWebBase;
    env.websiteBase = QStringLiteral("https://kestrio.app");
    env.go = [router](const QString& location) { router->go(location); };
    // A missing token becomes an empty string, whereas the table below is passed on as an
    // optional, so the page can tell a missing table from an empty one.
    env.tableToken = match.queryValue(QStringLiteral("token")).value_or(QString());
    return new PublicScanAndOrderPage(match.param(QStringLiteral("storeId")), match.queryValue(QStringLiteral("table")),
                                      PublicStoreBoundary::guestDeps(t->services.makeGuestClient()), std::move(env));
  };
}

// The store's public front page, over what the online shell's boundary provides.
PageBuilder onlineLandingRoute(TablePtr t) {
  return [t](const RouteMatch& match, RouteContext& context) -> QWidget* {
    // The scope is the object the route is built within. The cast gives null when that is not the
    // online shell, and the null then leads to the placeholder instead of a dereference.
    auto* shell = qobject_cast<PublicOnlineOrderShell*>(context.scope);
    StoreProviders* providers = shell ? shell->boundary()->providers() : nullptr;
    Router* router = &context.router;
    OnlineOrderLandingPage::Env env;
    env.go = [router](const QString& location) { router->go(location); };
    env.websiteBase = QStringLiteral("https://kestrio.app");
    if (providers) {
      // create can return null, so the result is tested before use. The env is moved into that
      // call and must not be read afterwards.
      if (QWidget* page = OnlineOrderLandingPage::create(match.param(QStringLiteral("storeId")), *providers, std::move(env)))
        return page;
    }
    return placeholder(t, "OnlineOrderLandingPage", match, {"storeId"});
  };
}

// The tip page of a receipt's tip link, over the guest's own client; a missing query
// value is an empty text.
PageBuilder tipRoute(TablePtr t) {
  return [t](const RouteMatch& match, RouteContext&) -> QWidget* {
    if (!t->services.makeGuestClient)
      return placeholder(t, "TipPaymentPage", match, {"storeId"}, {"order_id", "seq"}, Absent::empty);
    const QString storeId = match.param(QStringLiteral("storeId"));
    const QString orderId = match.queryValue(QStringLiteral("order_id")).value_or(QString());
    const QString seq = match.queryValue(QStringLiteral("seq")).value_or(QString());
    const QString webBase = t->services.publicWebBase;
    // The page cannot be built here because it needs the store's providers, so the shell gets a
    // callback that makes it from them. The callback captures the plain strings by value and needs
    // neither the match nor the table.
    return new TipPaymentShell(
        storeId, PublicStoreBoundary::guestDeps(t->services.makeGuestClient()),
        [storeId, orderId, seq, webBase](StoreProviders& providers, QWidget* parent) -> QWidget* {
          auto* client = providers.read<supabase::SupabaseClient>();
          // The payment backend is made from a client reference, so without a client in the
          // providers there is nothing to build and the callback returns null to the shell.
          if (!client) return nullptr;
          TipPaymentPage::Deps deps;
          deps.backend = makeSupabaseGuestPaymentBackend(*client);
          deps.publicWebBase = webBase;
          return new TipPaymentPage(storeId, orderId, seq, std::move(deps), parent);
        });
  };
}

// The web ordering page inside the online shell, over the store the shell's boundary opened.
PageBuilder onlineMenuRoute(TablePtr t) {
  return [t](const RouteMatch& match, RouteContext& context) -> QWidget* {
    auto* shell = qobject_cast<PublicOnlineOrderShell*>(context.scope);
    StoreProviders* providers = shell ? shell->boundary()->providers() : nullptr;
    QWidget* page = nullptr;
    // Two cases leave page null and share the fallback below: no providers, either from a wrong
    // scope or a boundary that offers none, and create declining to make the page.
    if (providers) {
      Router* router = &context.router;
      OnlineOrderPage::Env env;
      env.publicWebBase = t->services.publicWebBase;
      env.websiteBase = QStringLiteral("https://kestrio.app");
      env.go = [router](const QString& location) { router->go(location); };
      page = OnlineOrderPage::create(match.param(QStringLiteral("storeId")), *providers, std::move(env));
    }
    return page ? page : placeholder(t, "OnlineOrderPage", match, {"storeId"});
  };
}

AuthGate::Builder signInPage(TablePtr t) {
  // A gate's builder receives no match, so the placeholder branch makes one holding only the
  // pattern. That pattern is neither a store page nor /landing, so the button leads to the landing
  // page. The router is dereferenced when the gate asks for the page, by which time it is set.
  return [t] {
    if (t->services.backend) return buildSignInPage(*t->services.backend, *t->router);
    RouteMatch signIn;
    signIn.pattern = QStringLiteral("/sign-in");
    return placeholder(t, "SignInPage", signIn, {});
  };
}

// The account-level pages read the backend directly; without a client they are placeholders.
PageBuilder withBackend(TablePtr t, std::function<QWidget*(supabase::SupabaseClient&, Router&)> page,
                        PageBuilder without) {
  // The page function gets only the client and the router. Routes whose page also needs path or
  // query values therefore check the backend themselves in the table below.
  return [t, page, without](const RouteMatch& match, RouteContext& context) -> QWidget* {
    if (!t->services.backend) return without(match, context);
    return page(*t->services.backend, context.router);
  };
}

// AuthGate around the page.
PageBuilder gated(TablePtr t, PageBuilder page) {
  return [t, page](const RouteMatch& match, RouteContext& context) -> QWidget* {
    Router* router = &context.router;
    QObject* scope = context.scope;
    // The gate calls the content builder when it wants the page, which may be after this call has
    // returned. The match is therefore copied, and the context is taken apart into router and
    // scope and rebuilt inside, since a captured reference to it could dangle.
    return new AuthGate(t->services.auth, signInPage(t), [page, match, router, scope] {
      RouteContext inner{*router, scope};
      return page(match, inner);
    });
  };
}

// The store shell: the gate around the store session around the store's frame,
// whose navigator the store routes stack in.
QWidget* storeShell(const TablePtr& t, const RouteMatch& match, AttachNavigator attach) {
  const QString storeId = match.param(QStringLiteral("storeId"));
  // Captures by value and leaves the match out, because the gate runs it on its own schedule and
  // needs only the store id and the attach callback.
  auto content = [t, storeId, attach]() -> QWidget* {
    // Without a boundary factory no store session can be opened, so no navigator is attached here
    // and the store's pages have nowhere to stack; the gate shows this page in their place.
    if (!t->services.storeBoundary) {
      Router* router = t->router;
      return new UnavailablePage(QStringLiteral("StoreBoundary"), {QStringLiteral("storeId: %1").arg(storeId)},
                                 QStringLiteral("Back to landing"),
                                 [router] { router->go(QStringLiteral("/landing")); });
    }
    // The boundary calls the inner function with the shell's inputs. The order inside matters: the
    // navigator must exist before the shell that takes it, and attach needs both, so that the
    // router can place store pages in the one and hand them the other as scope.
    return t->services.storeBoundary(storeId, [attach](StoreShellInputs inputs) {
      auto* navigator = new RouterOutlet;
      auto* shell = new StoreShell(std::move(inputs), navigator);
      attach(navigator, shell);
      return shell;
    });
  };
  // The gate is outermost, so the store session is created from within the gate's content and not
  // ahead of it. It also covers each page in the shell, which is why the /s/ routes are not
  // wrapped in gated themselves.
  return new AuthGate(t->services.auth, signInPage(t), content);
}

// Store pages are built inside the store shell and read it.
PageBuilder inStore(std::function<QWidget*(const RouteMatch&, StoreShell&)> page) {
  return [page](const RouteMatch& match, RouteContext& context) -> QWidget* {
    StoreShell* shell = storeShellOf(context.scope);
    // A missing shell here means a route was declared without kStoreShell, a mistake in the table
    // and not a state a user can reach by navigating, so it throws instead of showing a
    // placeholder.
    if (!shell) throw std::logic_error("store page built outside the store shell");
    return page(match, *shell);
  };
}

// Building and updating the order screen both read the location through this function, so they
// cannot disagree about it. For /s/abc/orders/o-old-77 with no query, orderId is "o-old-77", kind
// and payload are none, and extra carries whatever the caller navigated with, such as a payment
// event.
OrderEntryInputs orderEntryInputs(const RouteMatch& m) {
  OrderEntryInputs inputs;
  inputs.storeId = m.param(QStringLiteral("storeId"));
  inputs.orderId = m.param(QStringLiteral("orderId"));
  inputs.kind = m.queryValue(QStringLiteral("kind"));
  inputs.payload = m.queryValue(QStringLiteral("payload"));
  inputs.extra = m.extra;
  return inputs;
}

// Every order opens here; the screen is kept from one order location to the next, so
// the location can name a new order once it exists.
RouteDef orderEntryRoute(const TablePtr& t) {
  RouteDef def = route(
      "/s/:storeId/orders/:orderId", inStore([t](const RouteMatch& m, StoreShell& shell) -> QWidget* {
        Router* router = t->router;
        auto go = [router](const QString& location, const QVariant& extra) { router->go(location, extra); };
        auto back = [router] { return router->back(); };
        // Null means the screen could not be made from this shell, and the placeholder then shows
        // the same ids and query values.
        if (QWidget* page = createOrderEntryRoute(shell, orderEntryInputs(m), go, t->services.otp, back)) return page;
        QWidget* page = placeholder(t, "OrderEntryScreen", m, {"storeId", "orderId"}, {"kind", "payload"});
        page->setProperty("routeExtra", m.extra);  // handed on unchanged
        return page;
      }),
      {}, PageTransition::standard, kStoreShell);
  // Applies the new location's inputs to the page already on screen. Without this hook a change of
  // orderId would build a new screen and lose what the current one holds.
  def.reuse = [](QWidget* page, const RouteMatch& m) { return updateOrderEntryRoute(page, orderEntryInputs(m)); };
  return def;
}

}  // namespace

std::unique_ptr<Router> createRouter(AppServices& services) {
  // The router field starts null here and is assigned after the Router is constructed, because the
  // builders that need the pointer are themselves arguments to that constructor.
  auto t = std::make_shared<Table>(Table{services});
  const auto standard = PageTransition::standard;
  const auto fade = PageTransition::fadeScale;

  // The function beside each id gives the shell's key. It returns the store id, so /online/abc and
  // /online/abc/menu share a key and a shell, while a location of another store gets a different
  // key.
  std::vector<ShellDef> shells = {
      ShellDef{kOnlineShell, [](const RouteMatch& m) { return m.param(QStringLiteral("storeId")); },
               [t](const RouteMatch& m, RouteContext&, AttachNavigator attach) -> QWidget* {
                 // Without a guest client the placeholder takes the place of the whole shell and
                 // attach is not called, so the online pages have no navigator to be built in.
                 if (!t->services.makeGuestClient)
                   return placeholder(t, "PublicOnlineOrderShell", m, {QStringLiteral("storeId")});
                 // Both online pages stack in one navigator under the store's shell, made
                 // once the store has opened.
                 auto self = std::make_shared<QPointer<PublicOnlineOrderShell>>();
                 // The callback needs the shell that is still being constructed, so it gets a
                 // shared holder that is filled on the line after the constructor. It must run
                 // after that assignment, or attach would receive a null scope. The QPointer also
                 // turns null if the shell is destroyed first.
                 auto* shell = new PublicOnlineOrderShell(
                     m.param(QStringLiteral("storeId")), PublicStoreBoundary::guestDeps(t->services.makeGuestClient()),
                     [self, attach](QWidget*) -> QWidget* {
                       auto* navigator = new RouterOutlet;
                       attach(navigator, self->data());
                       return navigator;
                     });
                 *self = shell;
                 return shell;
               }},
      ShellDef{kStoreShell, [](const RouteMatch& m) { return m.param(QStringLiteral("storeId")); },
               [t](const RouteMatch& m, RouteContext&, AttachNavigator attach) -> QWidget* {
                 return storeShell(t, m, std::move(attach));
               }},
  };

  // The /admin, /orgs and /store/login routes wrap their pages in gated. The guest pages under
  // /scanorder, /tip and /online need no account, and the start, landing, sign-in and /dev pages
  // must open for a signed-out user.
  std::vector<RouteDef> routes = {
      route("/",
            [t](const RouteMatch&, RouteContext& c) -> QWidget* {
              return new SplashGate(t->services.station, t->services.auth, c.router);
            }),
      route("/landing", withBackend(t, buildLandingPage, later(t, "LandingPage"))),
      route("/sign-in", withBackend(t, buildSignInPage, later(t, "SignInPage")),
            [t](const RouteMatch&) { return signInRedirect(t->services.auth); }),
      route("/dev/clear",
            [t](const RouteMatch&, RouteContext& c) -> QWidget* {
              return new ClearSessionPage(t->services.auth, t->services.station, c.router);
            }),
      route("/dev/controls", [](const RouteMatch&, RouteContext&) -> QWidget* { return new ControlsGalleryPage; }),
      route("/admin/login", gated(t, withBackend(
                                         t,
                                         [t](supabase::SupabaseClient& client, Router& router) {
                                           // Wrapped in a lambda because this page also needs the
                                           // auth service, which the two-argument form of
                                           // withBackend does not pass.
                                           return buildAdminHomePage(client, t->services.auth, router);
                                         },
                                         later(t, "AdminHomePage")))),
      route("/admin/organizations", gated(t, withBackend(t, buildManageOrgsPage, later(t, "ManageOrgsPage")))),
      route("/admin/users", gated(t, withBackend(t, buildManageUsersPage, later(t, "ManageUsersPage")))),
      route("/admin/settings", gated(t, withBackend(t, buildPlatformSettingsPage, later(t, "PlatformSettingsPage")))),
      route("/admin/store-requests", gated(t, withBackend(t, buildStoreRequestsPage, later(t, "StoreRequestsPage")))),
      route("/store/login", gated(t, withBackend(
                                         t,
                                         [t](supabase::SupabaseClient& client, Router& router) {
                                           return buildStoreSelectPage(client, t->services.auth, router);
                                         },
                                         later(t, "StoreSelectPage")))),
      route("/orgs", gated(t, withBackend(t, buildOrgsHome, later(t, "OrgsHome")))),
      route("/orgs/:orgId/stores",
            gated(t,
                  [t](const RouteMatch& m, RouteContext& c) -> QWidget* {
                    // Checked here and not through withBackend, since the page needs orgId from
                    // the match.
                    if (!t->services.backend) return placeholder(t, "StoresHome", m, {"orgId"});
                    return buildStoresHome(*t->services.backend, c.router, m.param("orgId"));
                  })),
      route("/orgs/:orgId/members",
            gated(t,
                  [t](const RouteMatch& m, RouteContext& c) -> QWidget* {
                    if (!t->services.backend) return placeholder(t, "OrgMembersPage", m, {"orgId"});
                    return buildOrgMembersPage(*t->services.backend, c.router, m.param("orgId"));
                  })),
      route("/orgs/:orgId/store-requests",
            gated(t,
                  [t](const RouteMatch& m, RouteContext& c) -> QWidget* {
                    if (!t->services.backend) return placeholder(t, "OrgStoreRequestsPage", m, {"orgId"}, {"name"});
                    // The name stays optional on its way to the page, so a location without ?name=
                    // is distinct from one with an empty name.
                    return buildOrgStoreRequestsPage(*t->services.backend, c.router, m.param("orgId"),
                                                     m.queryValue("name"));
                  })),
      route("/orgs/:orgId/stores/:storeId/settings",
            gated(t,
                  [t](const RouteMatch& m, RouteContext& c) -> QWidget* {
                    if (!t->services.backend)
                      return placeholder(t, "StoreSettingsPage", m, {"orgId", "storeId"}, {"name"});
                    // The name comes decoded from the query: ?name=Harbour%20Grill reaches the
                    // page as "Harbour Grill" and can serve as its subtitle.
                    return buildStoreSettingsPage(*t->services.backend, c.router, m.param("orgId"),
                                                  m.param("storeId"), m.queryValue("name"));
                  })),
      route("/scanorder/:storeId", scanOrderRoute(t), {}, fade),
      route("/tip/:storeId", tipRoute(t), {}, fade),
      route("/online/:storeId", onlineLandingRoute(t), {}, fade, kOnlineShell),
      route("/online/:storeId/menu", onlineMenuRoute(t), {}, fade, kOnlineShell),
      route("/s/:storeId", inStore([t](const RouteMatch& m, StoreShell& shell) -> QWidget* {
              Router* router = t->router;
              StoreHomeRouteServices home;
              home.go = [router](const QString& location) { router->go(location); };
              home.goWithExtra = [router](const QString& location, const Json& extra) {
                // Home code works with Json while the router carries a QVariant, so the extra is
                // converted here. An extra that is not an object is dropped and the page opens
                // without one.
                router->go(location, routeExtraOf(extra));
              };
              home.auth = t->services.auth;
              home.otp = t->services.otp;
              // The services are moved into this call, so nothing below may read home. If no page
              // comes back, the placeholder's button leads to the landing page, because this is
              // the store's own home.
              if (QWidget* page = createStoreInitPage(shell, std::move(home))) return page;
              return placeholder(t, "StoreInitPage", m, {"storeId"});
            }),
            {}, standard, kStoreShell),
      orderEntryRoute(t),
      route("/s/:storeId/app/:section", inStore([t](const RouteMatch& m, StoreShell& shell) -> QWidget* {
              return new StoreAppDynamic(shell, *t->router, m.param("storeId"), m.param("section"), m.extra);
            }),
            {}, standard, kStoreShell),
      route("/s/:storeId/admin/:section",
            inStore([t](const RouteMatch& m, StoreShell& shell) -> QWidget* {
              Router* router = t->router;
              auto go = [router](const QString& location) { router->go(location); };
              AdminPageContext context = adminPageContext(shell, go);
              // Section pages also get push and pop, so one can open another on top and return to
              // it, where go moves to a location directly. The admin home below is given go alone.
              context.push = [router](const QString& location) { router->push(location); };
              context.pop = [router] { return router->back(); };
              return new AdminDynamic(std::move(context), m.param(QStringLiteral("section")));
            }),
            {}, standard, kStoreShell),
      route("/s/:storeId/admin",
            inStore([t](const RouteMatch&, StoreShell& shell) -> QWidget* {
              Router* router = t->router;
              auto go = [router](const QString& location) { router->go(location); };
              return new AdminHome(adminPageContext(shell, go));
            }),
            {}, standard, kStoreShell),
  };

  // The builders now live in the router, and their captures keep the table alive for as long as it
  // exists.
  auto router = std::make_unique<Router>(std::move(shells), std::move(routes));
  // Completes the table. Moving the returned unique_ptr does not move the Router object, so this
  // address stays valid for the builders.
  t->router = router.get();
  return router;
}

}  // namespace kestrio
