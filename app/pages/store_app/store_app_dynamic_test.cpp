/*
 * Builds a store shell and a router by hand and checks what StoreAppDynamic shows for known and
 * unknown section keys, along with the section table it is looked up in. The pages under test are
 * made directly and the router's own routes are plain labels, so the router shows just where an
 * exit leads. Access requests end in a coroutine that records the key and answers with the
 * fixture's grant flag, which a test may flip at any time before the exit runs.
 */
#include "app/pages/store_app/store_app_dynamic.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

#include "app/shell/unavailable_page.h"
#include "app/pages/store_app/store_app_sections.h"
#include "app/router/router.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/theme/test_store_look.h"

namespace kestrio {
namespace {

// Member order matters here: the shell is declared last and so destroyed first, taking the opened
// pages with it while the look, the router and the answers they refer to still exist.
struct AppFixture {
  TestStoreLook look{"dark"};
  bool grant = true;
  QStringList asked;
  RouterOutlet root;
  Router router{
      {},
      {route("/s/:storeId", [](const RouteMatch&, RouteContext&) { return new QLabel("home"); }),
       route("/s/:storeId/app/:section", [](const RouteMatch&, RouteContext&) { return new QLabel("app"); })}};
  std::unique_ptr<StoreShell> shell;

  AppFixture() {
    StoreShellInputs inputs;
    inputs.storeId = "7";
    inputs.look = &look;
    // Captures the fixture by address and reads grant when the request is made, not when the shell
    // is built.
    inputs.requestAccess = [this](QString key) -> QCoro::Task<bool> {
      asked << key;
      co_return grant;
    };
    shell = std::make_unique<StoreShell>(inputs, new QWidget);
    router.attach(&root);
    // Starting inside an app route makes both outcomes visible: a granted exit moves to "/s/7", a
    // refused one leaves this location unchanged.
    router.go("/s/7/app/x");
  }
  // The shell is the Qt parent and owns the page, so tests need not delete it.
  StoreAppDynamic* open(const QString& section, const QVariant& extra = {}) {
    return new StoreAppDynamic(*shell, router, "7", section, extra, shell.get());
  }
};

TEST(StoreAppSections, EighteenSectionsMatchedExactly) {
  EXPECT_EQ(store_app::sectionCount(), 18u);
  EXPECT_NE(store_app::findSection("recall"), nullptr);
  EXPECT_EQ(store_app::findSection("Recall"), nullptr);
  EXPECT_EQ(store_app::findSection(""), nullptr);
  EXPECT_EQ(std::string(store_app::findSection("kds")->page), "KdsScreen");
}

struct OrderIdCase {
  const char* name;
  QVariant extra;
  const char* expected;
};

TEST(StoreAppSections, HandheldPayOrderIdComesFromTheExtraMap) {
  const OrderIdCase cases[] = {
      {"number becomes text", QVariantMap{{"orderId", 42}}, "42"},
      {"text", QVariantMap{{"orderId", "o-9"}}, "o-9"},
      {"map without the entry", QVariantMap{{"other", 1}}, ""},
      {"not a map", QVariant("42"), ""},
      {"absent", QVariant(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(store_app::handheldPayOrderId(c.extra).toStdString(), c.expected) << c.name;
}

TEST(StoreAppDynamic, KnownSectionShowsItsPageWithTheExit) {
  AppFixture f;
  StoreAppDynamic* app = f.open("handheld_pay_order", QVariantMap{{"orderId", 42}});
  auto* page = qobject_cast<UnavailablePage*>(app->page());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->pageName(), "HandheldPayOrderPage");
  // The number 42 arrives as text, since the page's arguments are built as strings.
  EXPECT_EQ(page->arguments(), QStringList({"storeId: 7", "orderId: 42"}));
}

TEST(StoreAppDynamic, GrantedExitReturnsToTheStoreHome) {
  AppFixture f;
  StoreAppDynamic* app = f.open("kds");
  QCoro::waitFor(app->handleExit());
  EXPECT_EQ(f.asked, QStringList({"kds_exit"}));
  EXPECT_EQ(f.router.location(), "/s/7");
}

TEST(StoreAppDynamic, RefusedExitStaysOpen) {
  AppFixture f;
  f.grant = false;
  StoreAppDynamic* app = f.open("kds");
  QCoro::waitFor(app->handleExit());
  EXPECT_EQ(f.router.location(), "/s/7/app/x");
}

TEST(StoreAppDynamic, PushedPagesLieOverTheSectionUntilPopped) {
  AppFixture f;
  StoreAppDynamic* app = f.open("kds");
  // A QPointer turns null when its widget is deleted, which lets the test observe the deletion
  // without touching freed memory.
  QPointer<QWidget> first = new QLabel("first");
  QPointer<QWidget> second = new QLabel("second");
  app->pushPage(first);
  app->pushPage(second);
  EXPECT_EQ(app->stackDepth(), 2);
  EXPECT_EQ(app->topPage(), second.data());
  app->popPage();
  // No event loop is running between these calls, so a deferred deletion has to be delivered by
  // hand before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(second.isNull()) << "a popped page is dropped";
  EXPECT_EQ(app->topPage(), first.data());
  app->popPage();
  // One page is left before these two pops, so the second one meets an empty stack and must change
  // nothing.
  app->popPage();
  EXPECT_EQ(app->stackDepth(), 0);
  EXPECT_EQ(app->topPage(), app->page()) << "the section's own page stays";
  QPointer<QWidget> left = new QLabel("left");
  app->pushPage(left);
  delete app;
  EXPECT_TRUE(left.isNull()) << "leaving the section drops the stack";
}

TEST(StoreAppDynamic, UnknownSectionShowsTheFallback) {
  AppFixture f;
  // Differs from the known key "recall" by its capital alone, which is enough to miss the table.
  StoreAppDynamic* plain = f.open("Recall");
  EXPECT_EQ(plain->page()->findChild<AppBar*>()->title(), "App: Recall");
  EXPECT_EQ(plain->page()->findChild<QLabel*>("fallbackSection")->text(), "Section: Recall");
  EXPECT_EQ(plain->page()->findChild<QLabel*>("fallbackStore")->text(), "Store: 7");
  EXPECT_EQ(plain->page()->findChild<QLabel*>("fallbackPayload"), nullptr);
  StoreAppDynamic* withExtra = f.open("custom", QVariantMap{{"a", 1}});
  EXPECT_EQ(withExtra->page()->findChild<QLabel*>("fallbackPayload")->text(), "Payload: {\"a\":1}");
  // Stands for a press on the back arrow. The key asked for is built from the section's name, so
  // an unknown section has an exit key too.
  emit withExtra->page()->findChild<AppBar*>()->backRequested();
  QCoreApplication::processEvents();
  EXPECT_EQ(f.asked, QStringList({"custom_exit"}));
}

TEST(StoreAppDynamic, FollowsTheStoresThemeAndLanguage) {
  AppFixture f;
  StoreAppDynamic* app = f.open("kds");
  EXPECT_EQ(app->palette().color(QPalette::Window), QColor("#121212"));
  QCoro::waitFor(f.look.setTheme("cafe"));
  EXPECT_EQ(app->palette().color(QPalette::Window), QColor("#FFF8F1"));
  int switched = 0;
  QObject::connect(f.shell.get(), &StoreShell::localizationsChanged, [&] { ++switched; });
  f.look.setLocale(QLocale(QLocale::Japanese));
  // The theme change above came before the connection, so the one signal counted here belongs to
  // the switch to Japanese.
  EXPECT_EQ(switched, 1);
  EXPECT_EQ(f.shell->localizations().language(), l10n::AppLanguage::ja);
  f.look.setLocale(QLocale(QLocale::French));  // unsupported: English
  EXPECT_EQ(f.shell->localizations().language(), l10n::AppLanguage::en);
}

}  // namespace
}  // namespace kestrio
