/*
 * Drives a router through small label pages and checks what is shown, where it stands and how
 * often shells are built. Each test makes its own `Fixture`, which attaches the router to a root
 * outlet and counts shell builds and redirect hops. Page labels carry their text as object name,
 * so `shown()` can tell which page is current without looking into the layout. The root is never
 * made visible, so `RouterOutlet::setPage` replaces pages immediately and no test has to wait for
 * an animation.
 */
#include "app/router/router.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "app/router/router_error_page.h"

namespace kestrio {
namespace {

QLabel* label(const QString& text) {
  auto* l = new QLabel(text);
  l->setObjectName(text);
  return l;
}

// A shell frame with a caption and its navigator below.
QWidget* shellFrame(const RouteMatch& match, AttachNavigator attach, int* builds) {
  // Counts every build, which lets the tests tell a kept shell from a rebuilt one.
  ++*builds;
  auto* frame = new QWidget;
  auto* layout = new QVBoxLayout(frame);
  layout->addWidget(new QLabel("shell " + match.param("storeId")));
  auto* navigator = new RouterOutlet(frame);
  layout->addWidget(navigator);
  // Hands the nested outlet to the router, so that pages of this shell appear inside the frame
  // instead of replacing it.
  attach(navigator, frame);
  return frame;
}

// The counters and `root` are declared before `router`, so they exist when its route callbacks are
// set up and outlive it on destruction.
struct Fixture {
  int shellBuilds = 0;
  int redirectHops = 0;
  QString pageScope;
  RouterOutlet root;
  Router router;

  Fixture()
      : router({ShellDef{"store", [](const RouteMatch& m) { return m.param("storeId"); },
                         [this](const RouteMatch& m, RouteContext&, AttachNavigator attach) {
                           return shellFrame(m, std::move(attach), &shellBuilds);
                         }}},
               {
                   route("/", [](const RouteMatch&, RouteContext&) { return label("splash"); }),
                   route("/landing", [](const RouteMatch&, RouteContext&) { return label("landing"); }),
                   route(
                       "/loop", [](const RouteMatch&, RouteContext&) { return label("loop"); },
                       [this](const RouteMatch&) -> std::optional<QString> {
                         // The query changes on every hop (`/loop?n=1`, `/loop?n=2`), so no
                         // location repeats and only a limit on the number of hops can end the
                         // chain.
                         ++redirectHops;
                         return QStringLiteral("/loop?n=%1").arg(redirectHops);
                       }),
                   route(
                       "/chain/:n", [](const RouteMatch& m, RouteContext&) { return label("chain " + m.param("n")); },
                       [](const RouteMatch& m) -> std::optional<QString> {
                         const int n = m.param("n").toInt();
                         // Zero ends the chain: `/chain/2` goes to `/chain/1`, then `/chain/0`,
                         // which is shown. The number in the path is therefore the exact count of
                         // redirects.
                         if (n == 0) return std::nullopt;
                         return QStringLiteral("/chain/%1").arg(n - 1);
                       }),
                   route("/bounce",
                         [](const RouteMatch&, RouteContext& ctx) {
                           ctx.router.go("/landing");  // runs once this page is in place
                           return label("bounce");
                         }),
                   route(
                       "/s/:storeId",
                       [this](const RouteMatch& m, RouteContext& ctx) {
                         // Records whether the page was built with a shell scope, which a test
                         // reads after navigating.
                         pageScope = ctx.scope ? "shell" : "none";
                         return label("home " + m.param("storeId"));
                       },
                       {}, PageTransition::standard, "store"),
                   route(
                       "/s/:storeId/app/:section",
                       [](const RouteMatch& m, RouteContext&) {
                         return label("app " + m.param("section") + " " + m.extra.toString());
                       },
                       {}, PageTransition::standard, "store"),
               }) {
    root.resize(400, 300);
    router.attach(&root);
  }
  // Gives an empty string when there is no page, and also for a page without an object name, such
  // as the error page.
  QString shown() const { return router.currentPage() ? router.currentPage()->objectName() : QString(); }
};

TEST(Router, GoReplacesThePageShown) {
  Fixture f;
  f.router.go("/");
  // A guarded pointer turns null when the widget is destroyed, so the test can observe the
  // deletion.
  QPointer<QWidget> splash = f.router.currentPage();
  f.router.go("/landing");
  EXPECT_EQ(f.shown(), "landing");
  EXPECT_EQ(f.router.location(), "/landing");
  // The replaced page is released with `deleteLater`, and no event loop runs here, so the pending
  // deletions are delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(splash.isNull());
}

TEST(Router, ShellIsKeptForTheSameStoreAndRebuiltForAnother) {
  Fixture f;
  f.router.go("/s/1");
  EXPECT_EQ(f.shown(), "home 1");
  EXPECT_EQ(f.pageScope, "shell");
  f.router.go("/s/1/app/kds", QVariant("payload"));
  // The extra travels with the navigation and reaches the page builder, which puts it at the end
  // of the label.
  EXPECT_EQ(f.shown(), "app kds payload");
  // Both locations give the store shell the key "1", so the second one reuses the frame.
  EXPECT_EQ(f.shellBuilds, 1);
  f.router.go("/s/2");
  EXPECT_EQ(f.shellBuilds, 2);
  // Leaving for a page outside the shell gives the shell up: returning to the same store builds a
  // third one, although the key is still "2".
  f.router.go("/landing");
  f.router.go("/s/2");
  EXPECT_EQ(f.shellBuilds, 3);
}

TEST(Router, FollowsRedirectsUpToTheLimit) {
  Fixture f;
  // Five hops, 5 to 4 to 3 to 2 to 1 to 0, are still allowed. Starting at 6 needs one more and is
  // refused, which pins the limit from both sides.
  const Resolution five = f.router.resolve("/chain/5");
  ASSERT_TRUE(five.route);
  EXPECT_EQ(five.match->location, "/chain/0");
  EXPECT_EQ(five.redirectedFrom.size(), 5);
  const Resolution six = f.router.resolve("/chain/6");
  EXPECT_FALSE(six.route);
  EXPECT_TRUE(six.error.startsWith("Too many redirects"));
  // Going to an unresolvable location still shows something: the error page takes the place of the
  // target.
  f.router.go("/loop");
  EXPECT_NE(qobject_cast<RouterErrorPage*>(f.router.currentPage()), nullptr);
}

TEST(Router, UnknownLocationShowsTheErrorPage) {
  Fixture f;
  f.router.go("/nowhere");
  auto* page = qobject_cast<RouterErrorPage*>(f.router.currentPage());
  ASSERT_NE(page, nullptr);
  // Stands in for a click on the button; the router has to answer it by going to `/`.
  emit page->homeRequested();
  EXPECT_EQ(f.shown(), "splash");
}

TEST(Router, GoFromInsideABuilderRunsAfterIt) {
  Fixture f;
  // The `/bounce` builder calls `go` before it has returned its own page. If that call ran at
  // once, the bounce page would be put in place last and cover the landing page.
  f.router.go("/bounce");
  EXPECT_EQ(f.shown(), "landing");
}

TEST(Router, BackShowsWhatAPushCoveredAndGoForgetsIt) {
  Fixture f;
  EXPECT_FALSE(f.router.back()) << "nothing to go back to";
  // Builds a stack of three: recall at the bottom, then orders, then landing on top. Two steps
  // back reach the bottom, where nothing is left to return to.
  f.router.go("/s/1/app/recall", QVariant("kept"));
  f.router.push("/s/1/app/orders");
  f.router.push("/landing");
  EXPECT_TRUE(f.router.canGoBack());
  ASSERT_TRUE(f.router.back());
  EXPECT_EQ(f.router.location(), "/s/1/app/orders");
  ASSERT_TRUE(f.router.back());
  EXPECT_EQ(f.shown(), "app recall kept") << "with the extra it was shown with";
  EXPECT_FALSE(f.router.canGoBack());
  // Pushes again so that there is an entry for the following `go` to discard; otherwise the check
  // would pass trivially.
  f.router.push("/s/1/app/orders");
  f.router.go("/s/1");  // a go replaces the whole stack
  EXPECT_FALSE(f.router.canGoBack());
  EXPECT_FALSE(f.router.back());
  EXPECT_EQ(f.shown(), "home 1");
}

}  // namespace
}  // namespace kestrio
