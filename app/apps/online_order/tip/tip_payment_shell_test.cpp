/*
 * Checks that the shell shows its child only after the store's context has loaded, and that a box
 * which fails to open leads to the error page. The backend holds its settings answer until the
 * test releases it, so the state during the load can be observed. The child factory counts its
 * calls and keeps the context it was given.
 */
#include "app/apps/online_order/tip/tip_payment_shell.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "app/platform/local_box.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/store_backend.h"
#include "app/state/store/store_providers.h"
#include "app/theme/online_order_theme.h"
#include "app/widgets/ui_style.h"

#include <qcoro/qcorotimer.h>

namespace kestrio {
namespace {

// The store's published record, answered once the test lets it go.
class TipShellHeldBackend final : public StoreBackend {
 public:
  QCoro::Task<Result<BackendOutcome, std::optional<Json>>> fetchStoreRow(QString) override {
    // Success without a row: the shell has to open on the settings alone.
    co_return Result<BackendOutcome, std::optional<Json>>::success(BackendOutcome::ok, std::nullopt);
  }
  QCoro::Task<Result<BackendOutcome, Json>> getOnlineSettings(QString id) override {
    asked << id;
    while (held) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    co_return Result<BackendOutcome, Json>::success(BackendOutcome::ok,
                                                    Json{{"settings", {{"store_name", "Noodle Bar"}}}});
  }
  bool held = true;
  QStringList asked;
};

struct TipShellTest : ::testing::Test {
  QTemporaryDir dir;
  TipShellHeldBackend store;
  QStringList boxes;
  bool boxOpens = true;
  int children = 0;
  PublicStoreContext* seen = nullptr;

  std::unique_ptr<TipPaymentShell> shell() {
    TipPaymentShell::Deps deps{store,
                               [this](const QString& name) -> std::shared_ptr<LocalBox> {
                                 boxes << name;
                                 // A null box is one of the two failures the shell checks for; the
                                 // other is a box that is not open.
                                 if (!boxOpens) return nullptr;
                                 return LocalBox::openFile(dir.filePath("tip.db"), name);
                               },
                               {},
                               {}};
    return std::make_unique<TipPaymentShell>(QStringLiteral("s1"), std::move(deps),
                                             [this](StoreProviders& providers, QWidget* parent) {
                                               ++children;
                                               seen = providers.read<PublicStoreContext>();
                                               return new QWidget(parent);
                                             });
  }
};

TEST_F(TipShellTest, ThePageWaitsForTheStoresContextOnItsOwnBoxAndKeepsTheSitesLook) {
  auto s = shell();
  s->resize(480, 600);
  s->show();
  // Lets the load get as far as the held request, so the checks below see a load in progress and
  // not one that has yet to start.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(s->isOpen()) << "a progress page while the context loads";
  EXPECT_EQ(children, 0);
  EXPECT_EQ(boxes, QStringList{"store_s1_tip"}) << "the tip page's own box, not the ordering pages'";
  store.held = false;
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return s->isOpen(); }));
  EXPECT_EQ(children, 1);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen, s->context());
  EXPECT_EQ(seen->storeId(), "s1");
  EXPECT_EQ(store.asked, QStringList{"s1"});
  const ui::Palette site = ui::paletteFor(onlineOrderTheme());
  // Each theme is set on the store's context, whose change makes the shell apply its style again.
  // The child must keep the site's primary colour and stay light, even under "dark".
  for (const char* theme : {"dark", "cafe", "modern"}) {
    QCoro::waitFor(s->context()->setTheme(QString::fromLatin1(theme)));
    QCoreApplication::processEvents();
    EXPECT_EQ(ui::paletteOf(s->child()).primary, site.primary) << theme;
    EXPECT_FALSE(ui::paletteOf(s->child()).dark) << theme;
  }
  // Changing the theme restyles the existing child and must not build a second one, which would
  // lose what the guest had entered.
  EXPECT_EQ(children, 1);
}

TEST_F(TipShellTest, ABoxThatCannotOpenShowsTheErrorAndNoPage) {
  boxOpens = false;
  auto s = shell();
  s->show();
  // The wait is on the page's text, which stays empty until the error page is the one shown.
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return !s->pageText().isEmpty(); }));
  EXPECT_EQ(s->pageText(), "Error: the box store_s1_tip could not be opened");
  EXPECT_EQ(children, 0);
  EXPECT_FALSE(s->isOpen());
}

}  // namespace
}  // namespace kestrio
