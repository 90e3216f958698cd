/*
 * Opens public stores through PublicStoreBoundary, with box files in a temporary directory and
 * fake store data, and checks what it shows and in what order it works. The box opener, the
 * settings read, the guest orders and the page factory append to one shared log, so comparing a
 * single list shows both what ran and what was left out. Opening goes on in the event loop, so a
 * test waits until the boundary is open or has page text before it looks at the result. The
 * fixture's failure flags are read inside the callbacks, so they have to be set before the
 * boundary is made.
 */
#include "app/store/public_store_boundary.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorotimer.h>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/state/menu_session.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/store_providers.h"
#include "app/state/store/test/fake_store_backend.h"
#include "common/testing/qt_print.h"

namespace kestrio {
namespace {

// A backend that notes its calls in the shared log.
class LoggedBackend final : public StoreBackend {
 public:
  explicit LoggedBackend(QStringList& log) : log_(log) {}
  // Passed on without a log entry, so the expected lists name the settings read alone.
  QCoro::Task<Result<BackendOutcome, std::optional<Json>>> fetchStoreRow(QString id) override {
    co_return co_await inner.fetchStoreRow(id);
  }
  QCoro::Task<Result<BackendOutcome, Json>> getOnlineSettings(QString id) override {
    log_ << "settings:" + id;
    co_return co_await inner.getOnlineSettings(id);
  }
  testing::FakeStoreBackend inner;

 private:
  QStringList& log_;
};

class LoggedOrders final : public GuestOrderSession {
 public:
  LoggedOrders(QStringList& log, PublicStoreContext& context, bool fail) : log_(log), context_(context), fail_(fail) {
    // Making and loading are logged apart, which lets a test see that the orders exist before they
    // are asked to load.
    log_ << "orders.new";
  }
  QCoro::Task<GuestOrderResult> load() override {
    // The context is loaded before the guest's orders are.
    log_ << QStringLiteral("orders.load:%1").arg(context_.onlineSettings() ? "settings ready" : "no settings");
    // This text comes back on the error page, after "Error initializing orders: ".
    if (fail_) co_return GuestOrderResult::failure(GuestOrderOutcome::failed, "damaged order list");
    co_return GuestOrderResult::success(GuestOrderOutcome::loaded, {});
  }

 private:
  QStringList& log_;
  PublicStoreContext& context_;
  bool fail_;
};

class PublicStoreBoundaryTest : public ::testing::Test {
 protected:
  PublicStoreBoundaryTest() : backend(log) {
    backend.inner.onlineSettings =
        Json{{"settings", {{"store_name", "Noodle Bar"}}}, {"menu", {{"menu", {{"item-1", {{"price", "9.00"}}}}}}}};
  }
  // The callbacks capture the fixture, so the boundary must not outlive it; the tests keep it in a
  // local variable.
  std::unique_ptr<PublicStoreBoundary> make(const QString& storeId) {
    PublicStoreBoundary::Deps deps{backend,
                                   [this](const QString& name) -> std::shared_ptr<LocalBox> {
                                     log << "box:" + name;
                                     // Null stands for a box that could not be opened. The name is
                                     // logged first, so the failed attempt still shows.
                                     if (failBox) return nullptr;
                                     return LocalBox::openFile(dir.filePath(name + ".db"), name);
                                   },
                                   [this](std::shared_ptr<LocalBox>, PublicStoreContext& context, const QString&) {
                                     return std::make_unique<LoggedOrders>(log, context, failOrders);
                                   }};
    return std::make_unique<PublicStoreBoundary>(storeId, deps, [this](StoreProviders& p, QWidget* parent) -> QWidget* {
      log << "child";
      // Read while the page is being built: the three objects must be provided by then, not merely
      // later.
      childSaw = p.read<PublicStoreContext>() && p.read<MenuSession>() && p.read<GuestOrderSession>();
      return new QLabel("guest pages", parent);
    });
  }
  // Failure ends the wait as well as success, so a test that needs an open store must assert
  // isOpen afterwards. It relies on the page text staying empty while the store is still loading.
  static void waitSettled(PublicStoreBoundary& b) {
    QTRY_VERIFY_WITH_TIMEOUT(b.isOpen() || !b.pageText().isEmpty(), 5000);
  }

  QTemporaryDir dir;
  // Declared before backend, which is built with a reference to it.
  QStringList log;
  LoggedBackend backend;
  bool failBox = false;
  bool failOrders = false;
  bool childSaw = false;
};

TEST_F(PublicStoreBoundaryTest, WaitsForTheBoxThenTheContextThenTheOrders) {
  auto b = make("s1");
  waitSettled(*b);
  ASSERT_TRUE(b->isOpen()) << b->pageText().toStdString();
  EXPECT_EQ(log,
            (QStringList{"box:store_s1_public", "settings:s1", "orders.new", "orders.load:settings ready", "child"}));
  EXPECT_TRUE(childSaw) << "the context, its menu and the guest's orders are provided";
  EXPECT_EQ(b->context()->getSetting("store_name"), "Noodle Bar");

  // Another store forgets the first and opens the new one from its own box.
  log.clear();
  b->setStoreId("s2");
  waitSettled(*b);
  ASSERT_TRUE(b->isOpen());
  EXPECT_EQ(log,
            (QStringList{"box:store_s2_public", "settings:s2", "orders.new", "orders.load:settings ready", "child"}));
  EXPECT_EQ(b->context()->storeId(), "s2");
}

TEST_F(PublicStoreBoundaryTest, AFailedWaitShowsItsErrorPage) {
  failBox = true;
  auto noBox = make("s1");
  waitSettled(*noBox);
  EXPECT_EQ(noBox->pageText(), "Error loading store: the box store_s1_public could not be opened");
  EXPECT_EQ(log, QStringList{"box:store_s1_public"}) << "nothing is loaded without the box";

  failBox = false;
  failOrders = true;
  // Drops the entries of the first boundary, so the last check speaks of the second one alone.
  log.clear();
  auto noOrders = make("s1");
  waitSettled(*noOrders);
  EXPECT_EQ(noOrders->pageText(), "Error initializing orders: damaged order list");
  // The orders were made but did not load, and no guest page may be built over them.
  EXPECT_EQ(noOrders->child(), nullptr);
  EXPECT_FALSE(log.contains("child"));
}


// A store whose settings take a while to come.
class SlowBackend final : public StoreBackend {
 public:
  QCoro::Task<Result<BackendOutcome, std::optional<Json>>> fetchStoreRow(QString id) override {
    co_return co_await inner.fetchStoreRow(id);
  }
  QCoro::Task<Result<BackendOutcome, Json>> getOnlineSettings(QString id) override {
    // Leaves the test 400 ms in which the loading page can be examined.
    co_await QCoro::sleepFor(std::chrono::milliseconds(400));
    co_return co_await inner.getOnlineSettings(id);
  }
  testing::FakeStoreBackend inner;
};

// While the store's settings are on their way the page says it is loading, in sight, and
// the guest pages replace it once they come.
TEST_F(PublicStoreBoundaryTest, SaysItIsLoadingWhileTheStoreOpens) {
  SlowBackend slow;
  PublicStoreBoundary::Deps deps{slow,
                                 [this](const QString& name) { return LocalBox::openFile(dir.filePath(name + ".db"), name); },
                                 [this](std::shared_ptr<LocalBox>, PublicStoreContext& context, const QString&) {
                                   return std::make_unique<LoggedOrders>(log, context, false);
                                 }};
  PublicStoreBoundary b("s1", deps, [](StoreProviders&, QWidget* parent) -> QWidget* {
    return new QLabel("guest pages", parent);
  });
  b.resize(1024, 768);
  b.show();
  // One pass lets the page be shown and laid out, well before the settings arrive.
  QCoreApplication::processEvents();
  ASSERT_FALSE(b.isOpen());
  auto* words = b.findChild<QLabel*>("openingText");
  ASSERT_NE(words, nullptr);
  EXPECT_TRUE(words->isVisible());
  EXPECT_EQ(words->text(), "Loading...");
  auto* bar = b.findChild<QWidget*>("openingBar");
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_GE(bar->width(), 240) << "wide enough to be seen";
  waitSettled(b);
  ASSERT_TRUE(b.isOpen()) << b.pageText().toStdString();
  // The label is read again after the opening, so the loading page must be hidden by then, not
  // deleted.
  EXPECT_FALSE(words->isVisible());
}

}  // namespace
}  // namespace kestrio
