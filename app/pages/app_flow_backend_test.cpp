// The program's pages over the real local gateway, from the landing page through the
// e-mail sign-in (code from the outbox) and store selection to the picked store's home.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QUuid>

#include "app/apps/orders/page/qr_order_scanner.h"
#include "app/apps/orders/entry/order_entry_screen.h"
#include "app/pages/admin_console/admin_home_page.h"
#include "app/pages/admin_console/console_widgets.h"
#include "app/pages/admin_console/platform_settings_page.h"
#include "app/pages/app_router.h"
#include "app/pages/orgs/store_settings_page.h"
#include "app/pages/auth/sign_in_page.h"
#include "app/pages/auth/sign_in_test_support.h"
#include "app/pages/landing/landing_page.h"
#include "app/pages/store/store_init_page.h"
#include "app/pages/stores/store_select_page.h"
#include "app/pages/test/routed_program.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/router/router.h"
#include "app/shell/app_frame.h"
#include "app/shell/store_shell.h"
#include "app/state/settings_documents.h"
#include "app/store/store_boundary.h"
#include "app/state/store/store_providers.h"
#include "app/theme/theme_notifier.h"
#include "app/utils/biz_date.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;
using namespace kestrio::testing;
using supabase::testing::waitUntil;

QString firstId(const Json& rows) {
  if (!rows.is_array() || rows.empty()) return {};
  return QString::fromStdString(rows[0].value("id", std::string()));
}

// An owner of an organisation with two stores, so that store selection waits for a pick.
struct SeededOwner {
  QString email = QStringLiteral("flow-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
  QString storeId;

  SeededOwner() {
    BackendHarness& h = BackendHarness::shared();
    const QString user = h.createUser(email);
    const QString org =
        firstId(h.query("INSERT INTO app_public.organizations (name) VALUES ('Harbour Group')"
                        " RETURNING id::text"));
    h.query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1, $2, 'owner')", {org, user});
    storeId =
        firstId(h.query("INSERT INTO app_public.stores (org_id, name) VALUES ($1, 'Harbour Grill')"
                        " RETURNING id::text",
                        {org}));
    h.query("INSERT INTO app_public.stores (org_id, name) VALUES ($1, 'Noodle Bar')", {org});
    // Someone on shift and a party waiting, for the home's counters.
    const QString ymd = QString::fromStdString(y_m_d(SettingsDocuments::demoSeed()["workflow"]["data"]));
    h.query(
        "INSERT INTO app_public.timecard_day (store_id, employee_id, y_m_d, filter_key, data) VALUES ($1::uuid, 'e1', "
        "$2, $1 || ':' || $2, '{\"data\": [{\"end\": \"\"}]}'::jsonb)",
        {storeId, ymd});
    h.query(
        "INSERT INTO app_public.waitlist_tb (store_id, y_m_d, name, phone, party_size) VALUES ($1::uuid, $2, 'Ana', "
        "'5550100100', 4)",
        {storeId, ymd});
    // An order of an earlier day, found only through the backend when its receipt is scanned.
    h.query(
        "INSERT INTO app_public.order_tb (id, store_id, y_m_d, kind, daily_seq, data) VALUES ('o-old-77', $1::uuid, "
        "'2026-01-02', 'dinein', 77, '{\"uuid\": \"o-old-77\", \"daily_seq\": 77, \"details\": []}'::jsonb)",
        {storeId});
  }
};

// The route table over a real backend client, in the window frame, with the store
// boundary the program opens stores with.
struct Program : RoutedProgram {
  // The page at the location, itself or inside the gate that wraps it.
  template <typename Page>
  Page* waitForPage(const QString& location) {
    Page* page = nullptr;
    waitUntil(
        [&] {
          QWidget* current = router->location() == location ? router->currentPage() : nullptr;
          page = current ? qobject_cast<Page*>(current) : nullptr;
          if (current && !page) page = current->findChild<Page*>();
          return page != nullptr;
        },
        20000);
    return page;
  }
};

void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

QWidget* cardTitled(QWidget* page, const char* cardName, const char* labelName, const QString& title) {
  for (QWidget* card : page->findChildren<QWidget*>(QString::fromLatin1(cardName))) {
    if (!card->isVisibleTo(page)) continue;
    for (QLabel* label : card->findChildren<QLabel*>(labelName ? QString::fromLatin1(labelName) : QString()))
      if (label->text() == title) return card;
  }
  return nullptr;
}

TEST(AppFlowBackend, SignInByEmailCodeThenPickAStoreOpensItsRoute) {
  ASSERT_TRUE(BackendHarness::shared().ok()) << BackendHarness::shared().error().toStdString();
  SeededOwner owner;
  ASSERT_FALSE(owner.storeId.isEmpty());
  Program p;

  // Nobody signed in and no kept store: the start page leads to the landing page.
  p.router->go(QStringLiteral("/"));
  LandingPage* landing = p.waitForPage<LandingPage>(QStringLiteral("/landing"));
  ASSERT_NE(landing, nullptr) << p.router->location().toStdString();
  EXPECT_FALSE(landing->signedIn());
  click(landing, "signInButton");

  SignInPage* signIn = p.waitForPage<SignInPage>(QStringLiteral("/sign-in"));
  ASSERT_NE(signIn, nullptr) << p.router->location().toStdString();
  if (!child<QLineEdit>(signIn, "emailField")->isVisibleTo(signIn)) click(signIn, "switchViewButton");
  type(signIn, "emailField", owner.email);
  click(signIn, "sendEmailButton");
  ASSERT_TRUE(waitUntil([&] { return !signIn->busy(); }, 20000));
  const QString code = BackendHarness::shared().latestCode(owner.email);
  ASSERT_EQ(code.size(), 6);
  type(signIn, "emailCodeField", code);
  click(signIn, "verifyEmailButton");

  // Signed in, the landing page loads the user's pages; "Stores" leads to store selection.
  landing = p.waitForPage<LandingPage>(QStringLiteral("/landing"));
  ASSERT_NE(landing, nullptr) << p.router->location().toStdString();
  ASSERT_TRUE(waitUntil([&] { return landing->signedIn() && !landing->loading(); }, 20000));
  EXPECT_EQ(landing->pageCardTitles(), QStringList({"Organizations", "Stores"}));
  // The cards show once the page has laid them out.
  QWidget* storesCard = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] { return (storesCard = cardTitled(landing, "pageCard", nullptr, QStringLiteral("Stores"))) != nullptr; },
      20000));
  tap(storesCard);

  StoreSelectPage* select = p.waitForPage<StoreSelectPage>(QStringLiteral("/store/login"));
  ASSERT_NE(select, nullptr) << p.router->location().toStdString();
  ASSERT_TRUE(waitUntil([&] { return select->shownCards() == 2; }, 20000));
  EXPECT_EQ(p.router->location(), "/store/login");  // two stores: nothing opens by itself
  QWidget* storeCard = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        return (storeCard = cardTitled(select, "storeCard", "storeName", QStringLiteral("Harbour Grill"))) != nullptr;
      },
      20000));
  tap(storeCard);

  // The store route opens the picked store and shows its home in the store shell.
  const QString storeLocation = QStringLiteral("/s/") + owner.storeId;
  ASSERT_TRUE(waitUntil([&] { return p.router->location() == storeLocation; }, 20000))
      << p.router->location().toStdString();
  EXPECT_EQ(p.opened, QStringList({owner.storeId}));
  StoreInitPage* home = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (home = p.frame->findChild<StoreInitPage*>()) != nullptr; }, 30000))
      << "the store did not open";
  StoreShell* shell = nullptr;
  for (QObject* o = home; o && !shell; o = o->parent()) shell = qobject_cast<StoreShell*>(o);
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->storeId(), owner.storeId);
  auto* boundary = p.frame->findChild<StoreBoundary*>();
  ASSERT_NE(boundary, nullptr);
  ASSERT_NE(boundary->session(), nullptr);
  EXPECT_EQ(boundary->session()->stage(), StoreSession::Stage::open);
  EXPECT_EQ(boundary->providers()->read<ThemeNotifier>(), &shell->themeNotifier());
  // The home counts from the store's own timecard and waitlist sessions.
  EXPECT_EQ(home->figures().clockedIn, 1);
  EXPECT_EQ(home->figures().waiting, 1);

  // A receipt scanner types the order code into the home: unknown codes say so, a known
  // one opens that order at payment.
  auto* scanner = p.frame->findChild<QrScannerListener*>();
  ASSERT_NE(scanner, nullptr);
  scanner->field()->setText(QStringLiteral("5\n"));
  ASSERT_TRUE(waitUntil([&] { return home->lastSnack() == "Order #5 not found"; }, 10000))
      << home->lastSnack().toStdString();
  scanner->field()->setText(QStringLiteral("77|1\n"));
  const QString orderLocation = storeLocation + QStringLiteral("/orders/o-old-77");
  ASSERT_TRUE(waitUntil([&] { return p.router->location() == orderLocation; }, 10000))
      << p.router->location().toStdString();
  // The entry screen opens the existing order at once and hands its page the event.
  OrderEntryScreen* entry = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        entry = p.frame->findChild<OrderEntryScreen*>();
        return entry && entry->stage() == _EntryStage::ready;
      },
      10000));
  EXPECT_EQ(entry->orderUuid(), "o-old-77");
  ASSERT_TRUE(entry->initialEvent());
  const Json& event = *entry->initialEvent();
  EXPECT_EQ(event["op"], "pay");
  EXPECT_EQ(event["order_id"], "o-old-77");
  EXPECT_EQ(event["from"], "recall");
}

// A super administrator reaches the console from the landing page's card, its areas
// by their cards, and a store's settings by their route.
TEST(AppFlowBackend, SuperAdminReachesTheConsoleAndAStoresSettings) {
  BackendHarness& h = BackendHarness::shared();
  ASSERT_TRUE(h.ok()) << h.error().toStdString();
  SeededOwner owner;
  h.query("INSERT INTO app_public.super_admins (user_id) SELECT id FROM auth.users WHERE email = $1", {owner.email});
  Program p;
  QCoro::waitFor(p.client->auth().initialize());
  ASSERT_TRUE(QCoro::waitFor(p.client->auth().signInWithOtpEmail(owner.email)).ok());
  ASSERT_TRUE(QCoro::waitFor(p.client->auth().verifyOtp("email", owner.email, h.latestCode(owner.email))).ok());

  p.router->go(QStringLiteral("/landing"));
  LandingPage* landing = p.waitForPage<LandingPage>(QStringLiteral("/landing"));
  ASSERT_NE(landing, nullptr);
  QWidget* card = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] { return (card = cardTitled(landing, "pageCard", nullptr, QStringLiteral("Super Admin"))) != nullptr; },
      20000));
  tap(card);
  AdminHomePage* home = p.waitForPage<AdminHomePage>(QStringLiteral("/admin/login"));
  ASSERT_NE(home, nullptr) << p.router->location().toStdString();
  ASSERT_TRUE(waitUntil([&] { return home->view() == u"console"; }, 20000));
  QWidget* settingsCard = nullptr;
  for (QWidget* c : home->findChildren<QWidget*>(QStringLiteral("adminCard")))
    if (c->property("route").toString() == u"/admin/settings") settingsCard = c;
  ASSERT_NE(settingsCard, nullptr);
  ASSERT_TRUE(waitUntil([&] { return settingsCard->isVisible(); }, 20000));
  tap(settingsCard);
  PlatformSettingsPage* settings = p.waitForPage<PlatformSettingsPage>(QStringLiteral("/admin/settings"));
  ASSERT_NE(settings, nullptr) << p.router->location().toStdString();
  ASSERT_TRUE(waitUntil([&] { return settings->listArea()->state() != u"loading"; }, 20000));
  EXPECT_NE(settings->listArea()->state(), QStringLiteral("error")) << settings->listArea()->errorText().toStdString();

  const QString org = firstId(h.query("SELECT org_id::text AS id FROM app_public.stores WHERE id = $1::uuid", {owner.storeId}));
  const QString location = QStringLiteral("/orgs/%1/stores/%2/settings?name=Harbour%20Grill").arg(org, owner.storeId);
  p.router->go(location);
  StoreSettingsPage* store = p.waitForPage<StoreSettingsPage>(location);
  ASSERT_NE(store, nullptr) << p.router->location().toStdString();
  EXPECT_EQ(store->titleBar()->subtitle(), QStringLiteral("Harbour Grill"));
  ASSERT_TRUE(waitUntil([&] { return store->listArea()->state() == u"cards"; }, 20000));
  EXPECT_EQ(store->settings().size(), 4u);
}

}  // namespace
}  // namespace kestrio
