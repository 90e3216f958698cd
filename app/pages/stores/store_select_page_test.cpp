/*
 * Drives the page with a scripted directory, a test sign-in source and a temporary storage root in
 * place of the outside world. The behaviour tests open it through the Router of a Fixture, let
 * queued events run with settle and then read the route, the preferences and the page's widgets,
 * which they find by object name. A last test puts the page straight into an AppFrame and grabs
 * pictures of it.
 */
#include "app/pages/stores/store_select_page.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/guards/test_auth_source.h"
#include "app/pages/auth/page_snack.h"
#include "app/pages/stores/store_directory.h"
#include "app/platform/preferences.h"
#include "app/platform/storage_paths.h"
#include "app/router/router.h"
#include "app/shell/app_frame.h"
#include "app/shell/app_window_handle.h"

namespace kestrio {
namespace {

// One pass may not be enough: a finished load queues the zero timer of the auto open, and running
// that can queue more.
void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// While failure is set it wins over rows; resetting it lets the next load succeed, which is how a
// test scripts a retry.
class ScriptedDirectory final : public StoreDirectory {
 public:
  Json rows = Json::array();
  std::optional<std::string> failure;
  int loads = 0;
  QCoro::Task<StoreLoadResult> loadStores() override {
    ++loads;
    if (failure) co_return StoreLoadResult::failure(StoreLoadOutcome::failed, *failure);
    co_return StoreLoadResult::success(StoreLoadOutcome::loaded, Json(rows));
  }
};

// Ids and names count from 1: stores(2) gives s1 "Store 1" and s2 "Store 2", without any `org_id`.
Json stores(int n) {
  Json rows = Json::array();
  for (int i = 1; i <= n; ++i)
    rows.push_back({{"id", "s" + std::to_string(i)}, {"name", "Store " + std::to_string(i)}});
  return rows;
}

struct Fixture {
  QTemporaryDir dir;
  ScriptedDirectory directory;
  TestAuthSource auth;
  int clears = 0;
  bool clearFails = false;
  RouterOutlet outlet;
  std::unique_ptr<Router> router;

  Fixture() {
    useStorageRoot(dir.path());
    auth.signedIn = true;
    auto label = [](const RouteMatch& m, RouteContext&) -> QWidget* {
      auto* page = new QLabel(m.location);
      page->setObjectName(m.location);
      return page;
    };
    // The two target routes lead to plain labels, so a test checks where the page went without
    // building a store.
    router = std::make_unique<Router>(
        std::vector<ShellDef>{},
        std::vector<RouteDef>{route("/landing", label), route("/s/:storeId", label),
                              route("/store/login", [this](const RouteMatch&, RouteContext& c) -> QWidget* {
                                return new StoreSelectPage(directory, &auth, clearLastStore(), preferences(), c.router);
                              })});
    outlet.resize(900, 600);
    router->attach(&outlet);
  }
  ~Fixture() {
    // Members would be destroyed after this body; the explicit reset ends the router while the
    // temporary root is still set.
    router.reset();
    useStorageRoot({});
  }
  StoreSelectPage::ClearLastStore clearLastStore() {
    // The call is counted even when it then reports failure, so a test can tell a failed step from
    // a skipped one.
    return [this]() -> QCoro::Task<bool> {
      ++clears;
      co_return !clearFails;
    };
  }
  StoreSelectPage* open() {
    router->go("/store/login");
    settle();
    return qobject_cast<StoreSelectPage*>(router->currentPage());
  }
};

struct AutoOpenCase {
  const char* name;
  int stores;
  std::optional<bool> suppressed;
  const char* location;
  bool suppressedAfter;
};

// With one store and no preference, value_or gives false, autoOpenStoreId returns "s1", and the
// timer sets the flag and moves to /s/s1. A flag that is already true leaves the page at
// /store/login with the flag unchanged.
TEST(StoreSelectPage, OpensASingleStoreByItselfOnce) {
  const AutoOpenCase cases[] = {
      {"one store opens it", 1, std::nullopt, "/s/s1", true},
      {"one store, preference false", 1, false, "/s/s1", true},
      {"one store, preference set", 1, true, "/store/login", true},
      {"two stores need a tap", 2, std::nullopt, "/store/login", false},
      {"no store", 0, std::nullopt, "/store/login", false},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.directory.rows = stores(c.stores);
    if (c.suppressed) preferences().setBool(StoreSelectPage::kSuppressAutoNavKey, *c.suppressed);
    f.open();
    settle();
    EXPECT_EQ(f.router->location().toStdString(), c.location) << c.name;
    EXPECT_EQ(preferences().getBool(StoreSelectPage::kSuppressAutoNavKey).value_or(false), c.suppressedAfter) << c.name;
  }
}

TEST(StoreSelectPage, ComingBackAfterTheAutoOpenShowsTheList) {
  Fixture f;
  f.directory.rows = stores(1);
  f.open();
  settle();
  ASSERT_EQ(f.router->location(), "/s/s1");
  // The first visit has left the flag set, so this one stays on the list with its single card.
  StoreSelectPage* page = f.open();
  settle();
  EXPECT_EQ(f.router->location(), "/store/login");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->state(), StoreSelectPage::State::stores);
  EXPECT_EQ(page->shownCards(), 1);
}

TEST(StoreSelectPage, SearchFailureAndRetry) {
  Fixture f;
  f.directory.failure = "network: connection refused";
  StoreSelectPage* page = f.open();
  ASSERT_EQ(page->state(), StoreSelectPage::State::failed);
  EXPECT_EQ(page->findChild<QLabel*>("loadError")->text(), "Error loading stores: network: connection refused");
  f.directory.failure.reset();
  f.directory.rows = stores(3);
  page->findChild<QPushButton*>("retryButton")->click();
  settle();
  EXPECT_EQ(page->state(), StoreSelectPage::State::stores);
  EXPECT_EQ(page->shownCards(), 3);

  auto* search = page->findChild<QLineEdit*>("storeSearch");
  // The field text becomes "store 2", which fits one of the three names.
  search->setText("  STORE 2 ");
  EXPECT_EQ(page->shownCards(), 1);
  EXPECT_TRUE(page->findChild<QPushButton*>("clearSearchButton")->isVisibleTo(page));
  search->setText("pizza");
  EXPECT_EQ(page->state(), StoreSelectPage::State::noMatch);
  page->findChild<QPushButton*>("clearSearchButton")->click();
  EXPECT_EQ(page->shownCards(), 3);
  EXPECT_FALSE(page->findChild<QPushButton*>("clearSearchButton")->isVisibleTo(page));
  EXPECT_EQ(f.router->location(), "/store/login");
}

struct SignOutCase {
  const char* name;
  bool clearFails;
  bool signOutFails;
  int signOuts;
  bool preferenceKept;
  const char* location;
  const char* snack;
};

// The directory has no rows, which brings up the view with the Sign Out button. The count of auth
// sign-outs shows how far the run got: 0 when deleting the kept store failed, 1 otherwise.
TEST(StoreSelectPage, SignOutStepsEachWaitForThePreviousOne) {
  const SignOutCase cases[] = {
      {"all steps succeed", false, false, 1, false, "/landing", ""},
      {"kept store not deleted stops at once", true, false, 0, true, "/store/login",
       "Sign out failed: the kept store could not be deleted"},
      {"backend not told stays", false, true, 1, true, "/store/login", "Sign out failed: offline"},
  };
  for (const auto& c : cases) {
    Fixture f;
    // Set beforehand so that its removal, or its survival after a failed step, can be seen.
    preferences().setBool(StoreSelectPage::kSuppressAutoNavKey, true);
    f.clearFails = c.clearFails;
    f.auth.failSignOut = c.signOutFails;
    StoreSelectPage* page = f.open();
    ASSERT_EQ(page->state(), StoreSelectPage::State::empty) << c.name;
    page->findChild<QPushButton*>("signOutButton")->click();
    settle();
    EXPECT_EQ(f.clears, 1) << c.name;
    EXPECT_EQ(f.auth.signOuts, c.signOuts) << c.name;
    EXPECT_EQ(preferences().contains(StoreSelectPage::kSuppressAutoNavKey), c.preferenceKept) << c.name;
    EXPECT_EQ(f.router->location().toStdString(), c.location) << c.name;
    // A row without a snack text skips this, so `page` is not used after the move to /landing.
    if (*c.snack) EXPECT_EQ(pageSnackText(page).toStdString(), c.snack) << c.name;
  }
}

}  // namespace
}  // namespace kestrio

namespace kestrio {
namespace {

TEST(StoreSelectScreens, ListSearchAndEmpty) {
  QTemporaryDir dir;
  useStorageRoot(dir.path());
  ScriptedDirectory directory;
  directory.rows = Json::array({
      {{"id", "s1"}, {"name", "Harbour Grill"}, {"org_id", "o1"}, {"org_name", "Blue Fin Group"}},
      {{"id", "s2"},
       {"name", "Harbour Grill Airport Terminal Two Departures"},
       {"org_id", "o1"},
       {"org_name", "Blue Fin Group"}},
      {{"id", "s3"}, {"name", "Noodle Bar"}, {"org_id", "o2"}, {"org_name", "Acme Hospitality"}},
      {{"id", "s4"}, {"name", "Pop-up Kitchen"}},
      {{"id", "s5"}, {"name", "Sunset Cafe"}, {"org_id", "o2"}, {"org_name", "Acme Hospitality"}},
  });
  TestAuthSource auth;
  // The frame hosts the page directly, so the router needs no routes as long as nothing navigates;
  // five stores keep the auto open from firing.
  std::unique_ptr<Router> router = std::make_unique<Router>(std::vector<ShellDef>{}, std::vector<RouteDef>{});
  AppWindowHandle window;
  auto save = [](QWidget& frame, const char* file) {
    settle();
    const QImage image = frame.grab().toImage();
    EXPECT_EQ(image.size(), QSize(1024, 768));
    // Without the variable the test still renders and checks the size, but writes no file.
    const QString out = qEnvironmentVariable("KESTRIO_SCREENSHOT_DIR");
    if (!out.isEmpty()) image.save(QDir(out).filePath(QString::fromLatin1(file)));
  };
  {
    auto* page = new StoreSelectPage(directory, &auth, {}, preferences(), *router);
    AppFrame frame(window, page);
    frame.resize(1024, 768);
    frame.show();
    settle();
    EXPECT_EQ(page->shownCards(), 5);
    save(frame, "stores_list.png");
    // "acme" is in no store name; it matches the organisation of s3 and s5.
    page->findChild<QLineEdit*>("storeSearch")->setText("acme");
    EXPECT_EQ(page->shownCards(), 2);
    save(frame, "stores_search.png");
  }
  {
    directory.rows = Json::array();
    auto* page = new StoreSelectPage(directory, &auth, {}, preferences(), *router);
    AppFrame frame(window, page);
    frame.resize(1024, 768);
    frame.show();
    settle();
    save(frame, "stores_empty.png");
  }
  useStorageRoot({});
}

}  // namespace
}  // namespace kestrio
