#include "app/pages/app_router.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/apps/admin/admin_dynamic/admin_dynamic.h"
#include "app/apps/admin/admin_home/admin_home.h"
#include "app/apps/admin/hardware_edit/hardware_edit_sub.h"
#include "app/guards/auth_gate.h"
#include "app/guards/test_auth_source.h"
#include "app/guards/test_station_session.h"
#include "app/pages/dev/clear_session_page.h"
#include "app/pages/dev/controls_gallery_page.h"
#include "app/shell/unavailable_page.h"
#include "app/pages/splash/splash_gate.h"
#include "app/pages/store/store_init_page.h"
#include "app/pages/store_app/store_app_dynamic.h"
#include "app/pages/store_boundary_factory.h"
#include "app/pages/test_store_boundary.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/router/router.h"
#include "app/router/router_error_page.h"
#include "app/state/store/clock.h"
#include "app/state/store/store_context.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/store_parts.h"
#include "app/state/store/store_providers.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/widgets/menu_tile.h"
#include "app/store/least_store_parts.h"
#include "app/store/public_store_boundary.h"
#include "app/apps/kestrio_online/public_scan_and_order_page.h"
#include "app/apps/online_order/public_online_order_shell.h"
#include "app/apps/online_order/widgets/landing_page.h"
#include "app/apps/online_order/online_order_page.h"
#include "app/apps/online_order/tip/tip_payment_page.h"
#include "app/apps/online_order/tip/tip_payment_shell.h"
#include "app/store/store_boundary.h"
#include "app/theme/online_order_theme.h"
#include "app/widgets/ui_style.h"
#include "app/platform/storage_paths.h"
#include "app/platform/supabase/supabase_client.h"

namespace kestrio {
namespace {

// Several rounds, because handling one queued event may post another. Deferred deletes are not
// delivered here, since no event loop is running: a page left behind outlives settle() until a
// test flushes it.
void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Recurses through frames, so the text shows the nesting: a StoreAppDynamic holding a widget named
// kdsScreen gives "StoreAppDynamic:kdsScreen". A new page type needs a branch here unless its
// object name is enough to tell it apart.
QString describe(QWidget* widget) {
  if (!widget) return QStringLiteral("nothing");
  // A gate adds no text of its own. The same route therefore reads "SignInPage()" when signed out
  // and "StoresHome(orgId: o1)" when signed in.
  if (auto* gate = qobject_cast<AuthGate*>(widget)) return describe(gate->content());
  // The arguments are the page's own "name: value" texts, and a page without any still gets its
  // brackets, as in "LandingPage()". Brackets with labels thus mark a placeholder, not the built
  // page.
  if (auto* page = qobject_cast<UnavailablePage*>(widget)) {
    return page->pageName() + "(" + page->arguments().join(", ") + ")";
  }
  if (auto* app = qobject_cast<StoreAppDynamic*>(widget)) return "StoreAppDynamic:" + describe(app->page());
  if (auto* guest = qobject_cast<PublicStoreBoundary*>(widget)) return "PublicStoreBoundary:" + describe(guest->child());
  if (auto* scan = qobject_cast<PublicScanAndOrderPage*>(widget)) {
    // "(none)" stands for a table that was not given, so that it differs from one given as empty
    // text.
    return QStringLiteral("PublicScanAndOrderPage(%1, %2):").arg(scan->storeId(), scan->tableId().value_or("(none)")) +
           describe(scan->boundary()->child());
  }
  if (auto* landing = qobject_cast<OnlineOrderLandingPage*>(widget))
    return "OnlineOrderLandingPage(storeId: " + landing->storeId() + ")";
  if (auto* tip = qobject_cast<TipPaymentShell*>(widget))
    return QStringLiteral("TipPaymentShell(%1):").arg(tip->storeId()) + describe(tip->child());
  // Values stand without labels, so a location without a query reads "TipPaymentPage(, )".
  if (auto* tip = qobject_cast<TipPaymentPage*>(widget))
    return QStringLiteral("TipPaymentPage(%1, %2)").arg(tip->orderId(), tip->seq());
  if (auto* admin = qobject_cast<AdminDynamic*>(widget)) return "AdminDynamic:" + describe(admin->page());
  if (auto* unknown = qobject_cast<_UnknownPage*>(widget)) return "_UnknownPage(" + unknown->section() + ")";
  if (qobject_cast<AdminHome*>(widget)) return QStringLiteral("AdminHome");
  if (qobject_cast<SplashGate*>(widget)) return QStringLiteral("SplashGate");
  if (qobject_cast<ClearSessionPage*>(widget)) return QStringLiteral("ClearSessionPage");
  if (qobject_cast<ControlsGalleryPage*>(widget)) return QStringLiteral("ControlsGalleryPage");
  if (qobject_cast<RouterErrorPage*>(widget)) return QStringLiteral("error");
  // Last resort for pages known by object name alone. A widget with no name gives an empty text,
  // which then shows up as the actual value of a failed comparison.
  return widget->objectName();
}

// Member order matters: destruction runs backwards, so the outlet goes first, then the router, and
// only then the services and the sources they point to.
struct AppFixture {
  TestAuthSource auth;
  TestStationSession station;
  TestStores stores;
  AppServices services;
  std::unique_ptr<Router> router;
  RouterOutlet root;

  // Without stores the boundary factory stays empty, and store routes show a placeholder until a
  // test wires another one.
  explicit AppFixture(bool withStores = true) {
    services.auth = &auth;
    services.station = &station;
    if (withStores) services.storeBoundary = stores.factory();
    // The router works on this very `services` object, not a copy, so a member a test fills in
    // later, such as storeBoundary or makeGuestClient, still takes effect if set before the
    // navigation that needs it.
    router = createRouter(services);
    root.resize(800, 600);
    router->attach(&root);
  }
  void go(const QString& location, const QVariant& extra = {}) {
    router->go(location, extra);
    settle();
  }
  // The page a user sees: the routed page when it is on screen, else what the
  // outermost frame shows (a gate's sign-in page, say).
  QString shown() {
    QWidget* page = router->currentPage();
    // isVisibleTo() rather than isVisible(): the outlet is never shown in these tests, so
    // isVisible() would be false for each page. When a gate hides the routed page, the outlet's
    // own page is described instead and gives "SignInPage()".
    if (page && page->isVisibleTo(&root)) return describe(page);
    return describe(root.page());
  }
};

// The program's own store boundary over the least store parts and a fake backend.
struct ProgramStores {
  // Declare this before the AppFixture in a test. The fixture, with the boundary built over these
  // members, is then destroyed first, while the parts, the backend and the directory still exist.
  QTemporaryDir dir;
  std::unique_ptr<StorePartsFactory> parts = makeLeastStoreParts();
  testing::FakeStoreBackend backend;
  // Call it before the first store route, on a fixture made without stores. The lambdas keep
  // `this` and a reference to the fixture, so neither object may move or go away while the
  // boundary is in use.
  void wire(AppFixture& f) {
    // A box named store_7 is kept as store_7.db in the temporary directory, so a test leaves
    // nothing for the next one. The two location lambdas look up f.router when they are called,
    // not now.
    f.services.storeBoundary = makeStoreBoundaryFactory(StoreBoundaryWiring{
        *parts, backend, systemClock(), qtTimers(), nullptr, nullptr, nullptr,
        [this](const QString& name) { return LocalBox::openFile(dir.filePath(name + ".db"), name); },
        [&f] { return f.router->location(); }, [&f](const QString& location) { f.router->go(location); }});
  }
};

// A keptStore of nullopt leaves the station as the fixture made it, while "" stores an empty id;
// the table has a case for each. The expected location includes the query, still encoded.
struct RouteCase {
  const char* name;
  bool signedIn;
  std::optional<const char*> keptStore;
  const char* location;
  const char* expectedLocation;
  const char* expectedPage;
};

// Two things are checked separately, since a gate changes the page but not the location: with
// store 42 kept and the session expired, "/" moves to "/s/42" and shows sign-in there. No guest
// client is set, so the scan, tip and online cases expect labelled placeholders instead of the
// built guest pages.
TEST(AppRouter, LocationsResolveToTheirPages) {
  const RouteCase cases[] = {
      // Start route.
      {"no kept store signs out and lands", true, std::nullopt, "/", "/landing", "LandingPage()"},
      {"empty kept store counts as none", true, "", "/", "/landing", "LandingPage()"},
      {"kept store opens it", true, "42", "/", "/s/42", "StoreInitPage(storeId: 42)"},
      {"kept store with expired session shows sign-in there", false, "42", "/", "/s/42", "SignInPage()"},
      // Sign-in redirect and gates.
      {"sign-in while signed in", true, std::nullopt, "/sign-in", "/landing", "LandingPage()"},
      {"sign-in while signed out", false, std::nullopt, "/sign-in", "/sign-in", "SignInPage()"},
      {"gated page signed out", false, std::nullopt, "/orgs/o1/stores", "/orgs/o1/stores", "SignInPage()"},
      {"gated page signed in", true, std::nullopt, "/orgs/o1/stores", "/orgs/o1/stores", "StoresHome(orgId: o1)"},
      {"store selection signed in without a store", true, std::nullopt, "/store/login", "/store/login",
       "StoreSelectPage()"},
      {"query parameter", true, std::nullopt, "/orgs/o1/store-requests?name=Main%20St",
       "/orgs/o1/store-requests?name=Main%20St", "OrgStoreRequestsPage(orgId: o1, name: Main St)"},
      {"two path parameters", true, std::nullopt, "/orgs/o1/stores/s2/settings", "/orgs/o1/stores/s2/settings",
       "StoreSettingsPage(orgId: o1, storeId: s2, name: (none))"},
      // Public pages need no session.
      {"scan order without table", false, std::nullopt, "/scanorder/s1", "/scanorder/s1",
       "PublicScanAndOrderPage(storeId: s1, table: (none))"},
      {"tip without query gives empty texts", false, std::nullopt, "/tip/s1", "/tip/s1",
       "TipPaymentPage(storeId: s1, order_id: , seq: )"},
      {"tip with query", false, std::nullopt, "/tip/s1?order_id=o7&seq=12", "/tip/s1?order_id=o7&seq=12",
       "TipPaymentPage(storeId: s1, order_id: o7, seq: 12)"},
      {"online shell", false, std::nullopt, "/online/s1/menu", "/online/s1/menu",
       "PublicOnlineOrderShell(storeId: s1)"},
      {"dev clear", false, std::nullopt, "/dev/clear", "/dev/clear", "ClearSessionPage"},
      {"dev controls", false, std::nullopt, "/dev/controls", "/dev/controls", "ControlsGalleryPage"},
      // Store routes.
      {"store app section", true, std::nullopt, "/s/7/app/kds", "/s/7/app/kds",
       "StoreAppDynamic:kdsScreen"},
      {"store admin section without a page", true, std::nullopt, "/s/7/admin/fees", "/s/7/admin/fees",
       "AdminDynamic:_UnknownPage(fees)"},
      {"store admin section not built yet", true, std::nullopt, "/s/7/admin/menu", "/s/7/admin/menu",
       "AdminDynamic:MenuEditSub()"},
      {"store admin home", true, std::nullopt, "/s/7/admin", "/s/7/admin", "AdminHome"},
      {"order entry", true, std::nullopt, "/s/7/orders/o1?kind=togo", "/s/7/orders/o1?kind=togo",
       "OrderEntryScreen(storeId: 7, orderId: o1, kind: togo, payload: (none))"},
      {"store route signed out", false, std::nullopt, "/s/7/app/kds", "/s/7/app/kds", "SignInPage()"},
      // No such route.
      {"unknown route", true, std::nullopt, "/nowhere", "/nowhere", "error"},
      {"deeper than any route", true, std::nullopt, "/s/7/app/kds/more", "/s/7/app/kds/more", "error"},
  };
  for (const auto& c : cases) {
    // A fresh fixture for each case: the start route can sign out and store frames are kept
    // between navigations, so a shared one would let cases affect each other.
    AppFixture f;
    f.auth.signedIn = c.signedIn;
    if (c.keptStore) f.station.lastStore = QString::fromUtf8(*c.keptStore);
    f.go(QString::fromUtf8(c.location));
    EXPECT_EQ(f.router->location().toStdString(), c.expectedLocation) << c.name;
    EXPECT_EQ(f.shown().toStdString(), c.expectedPage) << c.name;
  }
}

// The start route itself ends the session when no store is kept; the fake counts the calls, so a
// second sign-out would fail too.
TEST(AppRouter, StartWithoutKeptStoreSignsOutEvenAValidSession) {
  AppFixture f;
  f.auth.signedIn = true;
  f.go("/");
  EXPECT_EQ(f.auth.signOuts, 1);
  EXPECT_FALSE(f.auth.signedIn);
}

TEST(AppRouter, SigningOutReplacesAGatedPageAtOnce) {
  AppFixture f;
  f.auth.signedIn = true;
  f.go("/s/7/app/kds");
  EXPECT_EQ(f.shown(), "StoreAppDynamic:kdsScreen");
  // There is no settle() before the next check, so the gate has to swap the page within this call.
  // A change that queues the swap would leave the store page on view for a moment and fail here.
  f.auth.setSignedIn(false);
  EXPECT_EQ(f.shown(), "SignInPage()");
  f.auth.setSignedIn(true);  // the store frame comes back with its page
  settle();
  EXPECT_EQ(f.shown(), "StoreAppDynamic:kdsScreen");
}

// `opened` records the store id on each call of the boundary factory. Home, app and admin routes
// of store 7 share one frame and add one entry; leaving store 8 for the landing page drops its
// frame, so coming back adds "8" again.
TEST(AppRouter, StoreFrameIsKeptWithinAStoreAndRebuiltForAnother) {
  AppFixture f;
  f.auth.signedIn = true;
  f.go("/s/7");
  f.go("/s/7/app/recall");
  f.go("/s/7/admin");
  EXPECT_EQ(f.stores.opened, QStringList({"7"}));
  f.go("/s/8");
  f.go("/landing");
  f.go("/s/8");
  EXPECT_EQ(f.stores.opened, QStringList({"7", "8", "8"}));
}

// The extra value travels beside the location, not in it, and the page exposes it as its
// routeExtra property. Comparing whole maps catches a lost or altered key.
TEST(AppRouter, ExtraValueReachesTheOrderRouteUnchanged) {
  AppFixture f;
  f.auth.signedIn = true;
  const QVariantMap extra{{"op", "pay"}, {"order_id", "o1"}};
  f.go("/s/7/orders/o1", extra);
  EXPECT_EQ(f.router->currentPage()->property("routeExtra").toMap(), extra);
}

TEST(AppRouter, StoreRoutesSayWhenNoStoreSessionExists) {
  AppFixture f(/*withStores=*/false);
  f.auth.signedIn = true;
  f.go("/s/42");
  EXPECT_EQ(f.shown(), "StoreBoundary(storeId: 42)");
  // The outermost page is the gate and the placeholder is its content, hence the two casts. With
  // no store to return to, going back leads to the landing page.
  qobject_cast<UnavailablePage*>(qobject_cast<AuthGate*>(f.root.page())->content())->goBack();
  settle();
  EXPECT_EQ(f.router->location(), "/landing");
}

TEST(AppRouter, StoreRouteOpensTheStoreHomeInTheProgramsBoundary) {
  ProgramStores stores;
  AppFixture f(/*withStores=*/false);
  stores.wire(f);
  f.auth.signedIn = true;
  f.go("/s/7");
  // The store opens over several turns of the event loop, so its home page appears some time after
  // go() returns. ASSERT stops the test here, before the lines below follow pointers that would be
  // null.
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return f.root.findChild<StoreInitPage*>() != nullptr; }))
      << "shown instead: " << f.shown().toStdString();
  auto* boundary = f.root.findChild<StoreBoundary*>();
  ASSERT_NE(boundary, nullptr);
  EXPECT_EQ(boundary->storeId(), "7");
  EXPECT_EQ(boundary->session()->stage(), StoreSession::Stage::open);
  EXPECT_EQ(boundary->session()->box()->name(), "store_7");
  EXPECT_NE(boundary->providers()->read<StoreContext>(), nullptr);
}

TEST(AppRouter, ReportTileOpensTheReportsPageOverTheOpenStore) {
  ProgramStores stores;
  AppFixture f(/*withStores=*/false);
  stores.wire(f);
  f.auth.signedIn = true;
  f.go("/s/7");
  // Waits for the store home first, so that the next navigation stays inside a store that is
  // already open.
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return f.root.findChild<StoreInitPage*>() != nullptr; }));
  f.go("/s/7/app/report");
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return f.shown() == "StoreAppDynamic:reportsPage"; }))
      << "shown instead: " << f.shown().toStdString();
}

TEST(AppRouter, AdminHomeLeadsToTheHardwareSectionAndItsTerminalAction) {
  ProgramStores stores;
  AppFixture f(/*withStores=*/false);
  stores.wire(f);
  f.auth.signedIn = true;
  f.go("/s/7");
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return f.root.findChild<StoreInitPage*>() != nullptr; }));
  f.go("/s/7/admin");
  EXPECT_EQ(f.shown(), "AdminHome");
  auto* home = qobject_cast<AdminHome*>(f.router->currentPage());
  ASSERT_NE(home, nullptr);
  QStringList keys;
  // Tiles are found by their tileKey property, so the test does not depend on their captions or
  // order.
  for (MenuTile* tile : home->tiles()) keys << tile->property("tileKey").toString();
  ASSERT_TRUE(keys.contains("hardware"));
  home->_onTileTap(QStringLiteral("hardware"));
  // The tap asks for access before it navigates, and here the real boundary answers in its own
  // time, so the location is polled.
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return f.router->location() == "/s/7/admin/hardware"; }))
      << "shown instead: " << f.shown().toStdString();
  // A matching location does not mean the queued work for the new page is done; these rounds let
  // it run before the page is inspected.
  settle();
  auto* admin = qobject_cast<AdminDynamic*>(f.router->currentPage());
  ASSERT_NE(admin, nullptr) << "shown instead: " << f.shown().toStdString();
  auto* page = qobject_cast<HardwareEditSub*>(admin->page());
  ASSERT_NE(page, nullptr) << "shown instead: " << f.shown().toStdString();
  // The least store parts offer no terminal link: there is nothing to configure.
  EXPECT_FALSE(page->configureButton()->isEnabled());
  EXPECT_EQ(page->configureButton()->toolTip(), QStringLiteral("Configure Current Station"));
}

// Runs the same tap with access granted and refused. Either way the store is asked exactly once,
// for "workflow"; on refusal the location and the admin home stay as they were.
TEST(AppRouter, AdminTilesAskTheStoreBeforeTheyOpenTheirSection) {
  for (const bool granted : {true, false}) {
    AppFixture f;
    f.auth.signedIn = true;
    f.stores.grantAccess = granted;
    f.go("/s/7/admin");
    auto* home = qobject_cast<AdminHome*>(f.router->currentPage());
    ASSERT_NE(home, nullptr);
    home->_onTileTap(QStringLiteral("workflow"));
    settle();
    EXPECT_EQ(f.stores.asked, QStringList{"workflow"});
    EXPECT_EQ(f.router->location(), granted ? "/s/7/admin/workflow" : "/s/7/admin");
    // Without an open store's documents the page names itself.
    EXPECT_EQ(f.shown(), granted ? "AdminDynamic:WorkflowSettingsPage()" : "AdminHome");
  }
}

// Where going back leads depends on the route: an admin section goes to its store's admin home,
// another store page to the store home, and an account page to the landing page.
TEST(AppRouter, PlaceholdersLeadBack) {
  AppFixture f;
  f.auth.signedIn = true;
  f.go("/s/7/admin/menu");
  // describe() yields only text, so the casts repeat its unwrapping to reach the widget that has
  // goBack(). "menu" holds an UnavailablePage and "fees" an _UnknownPage, so both classes are
  // covered.
  qobject_cast<UnavailablePage*>(qobject_cast<AdminDynamic*>(f.router->currentPage())->page())->goBack();
  settle();
  EXPECT_EQ(f.router->location(), "/s/7/admin");
  f.go("/s/7/admin/fees");
  qobject_cast<_UnknownPage*>(qobject_cast<AdminDynamic*>(f.router->currentPage())->page())->goBack();
  settle();
  EXPECT_EQ(f.router->location(), "/s/7/admin");
  // Other store placeholders lead to the store home.
  f.go("/s/7/orders/o1");
  // An order page is the current page itself, while for "/orgs" the current page is the gate
  // around it, which is why that one needs an extra step through content().
  qobject_cast<UnavailablePage*>(f.router->currentPage())->goBack();
  settle();
  EXPECT_EQ(f.router->location(), "/s/7");
  f.go("/orgs");
  qobject_cast<UnavailablePage*>(qobject_cast<AuthGate*>(f.router->currentPage())->content())->goBack();
  settle();
  EXPECT_EQ(f.router->location(), "/landing");
}

TEST(ClearSessionPage, SignsOutWipesTheStationAndLands) {
  AppFixture f;
  f.auth.signedIn = true;
  f.station.lastStore = "42";
  f.go("/dev/clear");
  auto* page = qobject_cast<ClearSessionPage*>(f.router->currentPage());
  ASSERT_NE(page, nullptr);
  // Takes the first push button found on the page, so adding another one to the page can make this
  // click the wrong one.
  page->findChild<QPushButton*>()->click();
  settle();
  EXPECT_EQ(f.auth.signOuts, 1);
  EXPECT_EQ(f.station.clears, 1);
  EXPECT_FALSE(f.station.lastStore);
  EXPECT_EQ(f.router->location(), "/landing");
}

// Walks one guest through scan, online and tip pages, counting the clients made and watching them
// die. Pages under one frame share a client; moving to another kind of guest page makes a new one
// and ends the old.
TEST(AppRouter, GuestPagesOpenUnderTheirOwnBoundaryAndClient) {
  QTemporaryDir dir;
  // Points storage at the temporary directory before a boundary opens, so the guest boxes are not
  // kept among real data.
  useStorageRoot(dir.path());
  AppFixture f;  // nobody signed in
  // Ownership of each client passes to the caller of makeGuestClient; these QPointers only observe
  // and turn null when a client is deleted.
  std::vector<QPointer<supabase::SupabaseClient>> made;
  f.services.makeGuestClient = [&made] {
    supabase::SupabaseOptions options;
    options.url = QStringLiteral("http://127.0.0.1:9");  // nothing answers: the boundary opens from the box
    options.anonKey = QStringLiteral("anon");
    auto client = std::make_unique<supabase::SupabaseClient>(options);
    made.emplace_back(client.get());
    return client;
  };
  // Polls for up to ten seconds, because a guest boundary shows a progress page until it has
  // opened. The result is returned, not asserted, so each caller can print what was on view
  // instead.
  auto opened = [&f](const char* expected) {
    return supabase::testing::waitUntil([&] { return f.shown() == QLatin1String(expected); }, 10000);
  };

  f.go("/scanorder/s1?table=T4");
  EXPECT_TRUE(opened("PublicScanAndOrderPage(s1, T4):ScanAndOrderPage")) << f.shown().toStdString();
  ASSERT_EQ(made.size(), 1u) << "the guest page has a client of its own";
  QPointer<QWidget> scanPage = f.router->currentPage();
  EXPECT_FALSE(made[0].isNull());

  f.go("/online/s1/menu");
  EXPECT_TRUE(opened("OnlineOrderPage")) << f.shown().toStdString();
  // Pages left are deleted later; a test without a running loop flushes them.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Valid only after the flush above; before it the page, and the client that goes with it, may
  // still be waiting for deletion.
  EXPECT_TRUE(scanPage.isNull());
  EXPECT_TRUE(made[0].isNull())
      << "leaving the guest page ends its client, and the guest's sign-in with it";
  ASSERT_EQ(made.size(), 2u);
  // From the menu to the landing page of the same store: the shell stays, so the count remains 2.
  f.go("/online/s1");
  EXPECT_TRUE(opened("OnlineOrderLandingPage(storeId: s1)")) << f.shown().toStdString();
  EXPECT_EQ(made.size(), 2u) << "both online pages share the shell's boundary";

  f.go("/tip/s1?order_id=o7&seq=12");
  EXPECT_TRUE(opened("TipPaymentShell(s1):TipPaymentPage(o7, 12)")) << f.shown().toStdString();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(made[1].isNull());
  ASSERT_EQ(made.size(), 3u) << "the tip page has a client of its own";
  // Another store and no query, so both values arrive as empty texts.
  f.go("/tip/s2");
  EXPECT_TRUE(opened("TipPaymentShell(s2):TipPaymentPage(, )")) << f.shown().toStdString();
  EXPECT_EQ(f.auth.signOuts, 0) << "the staff session is not touched";
  useStorageRoot({});
}

TEST(AppRouter, TheOnlineLandingPageLeadsToTheMenuOfItsStoreInTheSameBoundary) {
  QTemporaryDir dir;
  useStorageRoot(dir.path());
  AppFixture f;
  int clients = 0;
  f.services.makeGuestClient = [&clients] {
    ++clients;
    supabase::SupabaseOptions options;
    options.url = QStringLiteral("http://127.0.0.1:9");  // nothing answers: the boundary opens from the box
    options.anonKey = QStringLiteral("anon");
    return std::make_unique<supabase::SupabaseClient>(options);
  };
  // Calls the router directly instead of f.go(), which would settle: the test first needs to see
  // the state before the boundary has opened.
  f.router->go("/online/s1");
  QPointer<PublicOnlineOrderShell> shell = f.root.findChild<PublicOnlineOrderShell*>();
  ASSERT_FALSE(shell.isNull());
  int settled = 0;
  // Connected before events are processed again, so the first settled signal is counted and the
  // final check can tell one load from two.
  QObject::connect(shell->boundary(), &PublicStoreBoundary::settled, [&settled] { ++settled; });
  EXPECT_FALSE(shell->boundary()->isOpen());
  EXPECT_EQ(f.root.findChild<OnlineOrderLandingPage*>(), nullptr) << "the boundary's progress page comes first";
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return f.root.findChild<OnlineOrderLandingPage*>() != nullptr; }, 10000))
      << f.shown().toStdString();
  auto* landing = f.root.findChild<OnlineOrderLandingPage*>();
  // Kept as a bare address to compare later: the same pointer after the move to the menu shows
  // that the guest session was not rebuilt.
  GuestOrderSession* session = shell->boundary()->providers()->read<GuestOrderSession>();
  ASSERT_NE(session, nullptr);

  // The store's own theme does not reach the site.
  QCoro::waitFor(shell->boundary()->context()->setTheme(QStringLiteral("dark")));
  settle();
  // Looked up again, since a theme change may replace the page and the earlier pointer must not be
  // relied on.
  landing = f.root.findChild<OnlineOrderLandingPage*>();
  ASSERT_NE(landing, nullptr);
  const ui::Palette site = ui::paletteFor(onlineOrderTheme());
  EXPECT_EQ(ui::paletteOf(landing->orderButton()).primary, site.primary);
  EXPECT_FALSE(ui::paletteOf(landing->orderButton()).dark);

  landing->orderButton()->click();
  settle();
  // The store id in the new location comes from the landing page, which was opened for s1.
  EXPECT_EQ(f.router->location(), "/online/s1/menu");
  EXPECT_EQ(f.shown(), "OnlineOrderPage");
  EXPECT_NE(f.root.findChild<OnlineOrderPage*>(), nullptr);
  EXPECT_EQ(f.root.findChild<PublicOnlineOrderShell*>(), shell.data()) << "the same shell";
  EXPECT_EQ(shell->boundary()->providers()->read<GuestOrderSession>(), session) << "the same guest session";
  EXPECT_EQ(settled, 1) << "the store and its session were loaded once";
  EXPECT_EQ(clients, 1);
  useStorageRoot({});
}

}  // namespace
}  // namespace kestrio
