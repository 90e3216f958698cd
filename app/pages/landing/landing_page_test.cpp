/*
 * Runs the landing page inside a router and frame over a scripted backend, so a test decides what
 * the reads answer and then checks what the page shows. Screen wires the pieces: a test adjusts
 * the backend's fields, calls open() to route to "/landing", and acts through buttons or signals,
 * with settle() to let the page catch up. The order matters, because a page opened while signed in
 * loads at once, from the answers as they stand then.
 */
#include "app/pages/landing/landing_page.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

#include "app/pages/auth/page_snack.h"
#include "app/pages/landing/landing_backend.h"
#include "app/pages/landing/landing_request_list.h"
#include "app/pages/requests/store_request_list.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/router/detached_task.h"
#include "app/router/router.h"
#include "app/shell/app_frame.h"
#include "app/shell/app_window_handle.h"

namespace kestrio {
namespace {

// A handler may queue further events, so several passes let a chain of steps run out. The count is
// fixed and nothing is waited for: this suits answers that are ready at once, not a timer or a
// network reply.
void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Each coroutine here finishes without suspending and answers from the public fields as they are
// at the call. The answers are built from copies, so one script serves repeated loads, and a field
// changed between two loads shows up in the second.
class ScriptedLanding final : public LandingBackend {
 public:
  bool in = false;
  // The id is the one that the request rows of the sign-in test carry as user_id, which makes
  // those requests the viewer's own.
  Json user = Json{{"id", "u-1"}, {"email", "owner@example.com"}, {"phone", ""}};
  std::optional<bool> superAdmin = false;  // none: the call fails
  Json profileRow = Json{{"email", "owner@example.com"}, {"phone", nullptr}, {"display_name", "Dana Reyes"}};
  Json orgs = Json::array({{{"org_id", "o1"}, {"org_name", "Harbour Group"}, {"role", "owner"}}});
  Json stores = Json::array({{{"id", "s1"}, {"name", "Harbour Grill"}}, {{"id", "s2"}, {"name", "Noodle Bar"}}});
  // The label is expected to read "v1.4.2", so the page has to drop the line end.
  std::optional<QByteArray> version = QByteArray("1.4.2\n");
  Json requests = Json::array();
  std::optional<std::string> saveFailure;
  // Holds the name of each save call, failed ones included, so a test can check what was sent
  // apart from what was accepted.
  std::vector<QString> savedNames;
  // Counts calls of isSuperAdmin() as a measure of whole loads: a signed-out page must leave it at
  // 0, and one reload must add exactly 1.
  int loads = 0;

  void flip(bool value) {
    in = value;
    // The flag changes before the signal, since a slot that asks signedIn() or currentUser() must
    // already see the new state.
    emit signInChanged(value);
  }
  bool signedIn() const override { return in; }
  Json currentUser() const override { return in ? user : Json(); }
  QCoro::Task<LandingRead> isSuperAdmin() override {
    ++loads;
    if (!superAdmin) co_return LandingRead::failure(LandingOutcome::failed, "function missing");
    co_return LandingRead::success(LandingOutcome::ok, Json(*superAdmin));
  }
  QCoro::Task<LandingRead> profile(QString) override {
    co_return LandingRead::success(LandingOutcome::ok, Json(profileRow));
  }
  QCoro::Task<LandingRead> myOrgs() override { co_return LandingRead::success(LandingOutcome::ok, Json(orgs)); }
  QCoro::Task<LandingRead> myStores() override { co_return LandingRead::success(LandingOutcome::ok, Json(stores)); }
  QCoro::Task<LandingRead> storeRequests() override {
    co_return LandingRead::success(LandingOutcome::ok, Json(requests));
  }
  QCoro::Task<LandingRead> upsertProfile(QString name) override {
    savedNames.push_back(name);
    if (saveFailure) co_return LandingRead::failure(LandingOutcome::failed, *saveFailure);
    co_return LandingRead::success(LandingOutcome::ok, Json());
  }
  QCoro::Task<LandingBytes> downloadVersion() override {
    if (!version) co_return LandingBytes::failure(LandingOutcome::failed, "not found");
    co_return LandingBytes::success(LandingOutcome::ok, QByteArray(*version));
  }
  QString downloadUrl(const QString& file) const override { return "http://127.0.0.1/downloads/" + file; }
  QCoro::Task<LandingRead> signOut() override {
    // The signal goes out before the result is returned, so the page hears of the change while its
    // own signOut() is still under way.
    flip(false);
    co_return LandingRead::success(LandingOutcome::ok, Json());
  }
};

struct Screen {
  ScriptedLanding backend;
  AppWindowHandle window;
  RouterOutlet* outlet = new RouterOutlet;
  std::unique_ptr<AppFrame> frame;
  std::unique_ptr<Router> router;

  std::unique_ptr<supabase::SupabaseClient> client;  // set: the page has its store-request list

  Screen(bool signedIn, int width = 1024, bool withRequests = false) {
    if (withRequests) {
      supabase::SupabaseOptions options;
      options.url = QStringLiteral("http://127.0.0.1:9");  // nothing is sent in these tests
      options.anonKey = QStringLiteral("anon");
      options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
      client = std::make_unique<supabase::SupabaseClient>(options);
    }
    backend.in = signedIn;
    frame = std::make_unique<AppFrame>(window, outlet);
    // The other routes show just their location as a label, enough for a test to follow a button
    // to its target.
    auto label = [](const RouteMatch& m, RouteContext&) -> QWidget* { return new QLabel(m.location); };
    router = std::make_unique<Router>(
        std::vector<ShellDef>{},
        std::vector<RouteDef>{route("/landing",
                                    [this](const RouteMatch&, RouteContext& c) -> QWidget* {
                                      // Runs when the route opens. It captures this Screen by
                                      // pointer, so a Screen must stay where it was built. Without
                                      // a client the factory is empty and the page gets no request
                                      // list.
                                      return new LandingPage(
                                          backend, c.router,
                                          client ? landingRequestList(*client) : LandingPage::RequestListFactory());
                                    }),
                              route("/sign-in", label), route("/store/login", label), route("/orgs", label)});
    router->attach(outlet);
    frame->resize(width, 768);
  }
  // The frame goes first. Member order alone would destroy the client and the router before it,
  // yet the page shown in the frame must not outlive its router and backend.
  ~Screen() { frame.reset(); }
  LandingPage* open() {
    router->go("/landing");
    frame->show();
    settle();
    // The cast gives null if the route did not produce a landing page, which the first test
    // asserts on.
    return qobject_cast<LandingPage*>(router->currentPage());
  }
  void save(const char* file) {
    // Settles even when no directory is set, so a test takes the same steps with and without
    // pictures.
    settle();
    const QString dir = qEnvironmentVariable("KESTRIO_SCREENSHOT_DIR");
    if (!dir.isEmpty()) frame->grab().save(QDir(dir).filePath(QString::fromLatin1(file)));
  }
};

TEST(LandingPage, SignedOutShowsTheProductAtOnceWithTheVersion) {
  Screen s(false);
  LandingPage* page = s.open();
  ASSERT_NE(page, nullptr);
  // A page starts with loading() true, so false here shows that being signed out clears it without
  // a load; the count of 0 below confirms that no user data was asked for.
  EXPECT_FALSE(page->loading());
  EXPECT_EQ(page->findChild<QStackedWidget*>()->currentIndex(), 0);
  // findChild also returns hidden widgets, so finding the button proves nothing. isVisibleTo(page)
  // tells whether it would show along with the page.
  EXPECT_FALSE(page->findChild<QWidget*>("refreshButton")->isVisibleTo(page));
  EXPECT_EQ(page->findChild<QLabel*>("versionLabel")->text(), "v1.4.2");
  EXPECT_EQ(s.backend.loads, 0);
  s.save("landing_signed_out.png");
  page->findChild<QPushButton*>("signInButton")->click();
  settle();
  EXPECT_EQ(s.router->location(), "/sign-in");
}

TEST(LandingPage, MissingVersionFileLeavesNoVersionLine) {
  Screen s(false);
  s.backend.version.reset();
  LandingPage* page = s.open();
  EXPECT_FALSE(page->downloadVersion());
  // The label still exists after the failed read and is merely hidden, which is why it can be
  // looked up here.
  EXPECT_FALSE(page->findChild<QLabel*>("versionLabel")->isVisibleTo(page));
}

TEST(LandingPage, SignInEventLoadsTheUserAndSignOutClearsIt) {
  // Opened signed out, so the load checked below can only come from the sign-in signal.
  Screen s(false, 1024, true);
  s.backend.requests = Json::array({{{"id", "r1"},
                                     {"user_id", "u-1"},
                                     {"status", "pending"},
                                     {"store_name", "Harbour Grill Pier 39"},
                                     {"store_slug", "harbour-pier39"},
                                     {"org_id", "o1"},
                                     {"organizations", {{"name", "Harbour Group"}}},
                                     {"created_at", "2026-03-02T09:15:00+00:00"}},
                                    {{"id", "r2"},
                                     {"user_id", "u-1"},
                                     {"status", "approved"},
                                     {"store_name", "Noodle Bar"},
                                     {"store_slug", "noodle-bar"},
                                     {"org_id", "o1"},
                                     {"organizations", {{"name", "Harbour Group"}}},
                                     {"created_at", "2026-02-11T16:40:00+00:00"}}});
  LandingPage* page = s.open();
  s.backend.flip(true);
  settle();
  EXPECT_TRUE(page->signedIn());
  EXPECT_FALSE(page->loading());
  EXPECT_EQ(page->identity(), "owner@example.com");
  // "D" comes from the display name Dana Reyes, while identity() stays with the email address.
  EXPECT_EQ(page->initial(), "D");
  EXPECT_EQ(page->pageCardTitles(), QStringList({"Organizations", "Stores"}));
  EXPECT_EQ(pageSnackText(page), "");
  EXPECT_TRUE(page->findChild<QWidget*>("refreshButton")->isVisibleTo(page));
  auto* list = page->findChild<StoreRequestList*>();
  ASSERT_NE(list, nullptr);
  // Replaced cards are hidden at once and deleted later: count the ones shown.
  auto shown = [list](const char* name) {
    int n = 0;
    for (QWidget* w : list->findChildren<QWidget*>(name)) n += w->isVisibleTo(list) ? 1 : 0;
    return n;
  };
  EXPECT_EQ(list->requests(), s.backend.requests);
  // The requester's own pending request offers edit and withdraw, the approved one its status.
  EXPECT_EQ(shown("withdraw"), 1);
  EXPECT_EQ(shown("requestCard"), 2);
  s.save("landing_signed_in.png");

  // A changed request makes the page load again, and the list then shows the new rows.
  const int loads = s.backend.loads;
  // Row 0 is the pending request. Only the approved one is left, so the counts go from 2 cards
  // with 1 withdraw button to 1 card with none.
  s.backend.requests.erase(0);
  emit list->reloadRequested();
  settle();
  EXPECT_EQ(s.backend.loads, loads + 1);
  EXPECT_EQ(list->requests(), s.backend.requests);
  EXPECT_EQ(shown("withdraw"), 0);
  EXPECT_EQ(shown("requestCard"), 1);
  emit list->messageRequested("Request withdrawn");
  EXPECT_EQ(pageSnackText(page), "Request withdrawn");

  runDetached(page->signOut());
  settle();
  EXPECT_FALSE(page->signedIn());
  // Signing out clears the stores and their card with them, while the Organizations card needs no
  // loaded data to be listed.
  EXPECT_TRUE(page->pageCardTitles() == QStringList({"Organizations"}));
  EXPECT_EQ(page->identity(), "");
}

TEST(LandingPage, FailingSuperAdminCheckStillLoadsTheRest) {
  Screen s(true);
  s.backend.superAdmin.reset();
  // No stores and no super-admin answer leave Organizations as the sole card.
  s.backend.stores = Json::array();
  LandingPage* page = s.open();
  EXPECT_FALSE(page->isSuperAdmin());
  EXPECT_EQ(page->pageCardTitles(), QStringList({"Organizations"}));
  // The failed check counts as "not a super admin", and its error text reaches the user inside the
  // message instead of stopping the load.
  EXPECT_EQ(pageSnackText(page), "Could not load everything: function missing. Refresh to try again.");
}

TEST(LandingPage, ProfileEditorSavesTrimmedNameOrKeepsInputOnFailure) {
  Screen s(true, 700);
  s.backend.superAdmin = true;
  s.backend.profileRow = nullptr;  // no profile row yet
  LandingPage* page = s.open();
  EXPECT_EQ(page->initial(), "O");
  EXPECT_EQ(page->findChild<QLineEdit*>("displayNameField")->text(), "");
  page->toggleProfileEditor();
  page->findChild<QLineEdit*>("displayNameField")->setText("  Sam Lee ");
  s.save("landing_profile_editor.png");

  s.backend.saveFailure = "permission denied";
  page->findChild<QPushButton*>("saveProfileButton")->click();
  settle();
  EXPECT_EQ(pageSnackText(page), "Failed to update profile: permission denied");
  EXPECT_TRUE(page->editingProfile());
  // The field keeps the blanks as typed. Trimming applies to the name that is sent, so a failed
  // save costs the user no input.
  EXPECT_EQ(page->findChild<QLineEdit*>("displayNameField")->text(), "  Sam Lee ");

  s.backend.saveFailure.reset();
  page->findChild<QPushButton*>("saveProfileButton")->click();
  settle();
  EXPECT_EQ(s.backend.savedNames.back(), "Sam Lee");
  EXPECT_EQ(pageSnackText(page), "Profile updated");
  EXPECT_FALSE(page->editingProfile());
  // The scripted profile row is still null, so "S" must come from the name just saved and not from
  // another read.
  EXPECT_EQ(page->initial(), "S");

  // An empty name is sent as such; the title bar then shows the identity alone.
  page->toggleProfileEditor();
  page->findChild<QLineEdit*>("displayNameField")->setText("   ");
  page->findChild<QPushButton*>("saveProfileButton")->click();
  settle();
  EXPECT_EQ(s.backend.savedNames.back(), "");
  EXPECT_FALSE(page->findChild<QLabel*>("profileName")->isVisibleTo(page));
  EXPECT_EQ(page->initial(), "O");
}

}  // namespace
}  // namespace kestrio
