/*
 * Drives the shell over a backend whose settings reply is held back, a local box in a temporary
 * directory, and counters in the session and child factories. Clearing held lets the boundary
 * open, and the counters then show that theme changes rebuild neither the session nor the child.
 * The second test has the box factory return null and checks the failure text and that no child or
 * frame was made.
 */
#include "app/apps/online_order/public_online_order_shell.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "app/apps/kestrio_online/widgets/test/guest_menu_fixture.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/store/public_store_context.h"
#include "app/theme/online_order_theme.h"
#include "app/widgets/ui_style.h"

#include <qcoro/qcorotimer.h>

namespace kestrio {
namespace {

// The store's published record, answered once the test lets it go.
class PublicOnlineOrderShellHeldBackend final : public StoreBackend {
 public:
  QCoro::Task<Result<BackendOutcome, std::optional<Json>>> fetchStoreRow(QString) override {
    co_return Result<BackendOutcome, std::optional<Json>>::success(BackendOutcome::ok, std::nullopt);
  }
  // Polls held every 10 ms, which keeps the event loop running while the reply is outstanding, so
  // the test can look at the boundary before it opens.
  QCoro::Task<Result<BackendOutcome, Json>> getOnlineSettings(QString) override {
    while (held) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    co_return Result<BackendOutcome, Json>::success(BackendOutcome::ok, onlineSettings);
  }
  bool held = true;
  Json onlineSettings;
};

struct PublicOnlineOrderShellTest : ::testing::Test {
  QTemporaryDir dir;
  PublicOnlineOrderShellHeldBackend store;
  testing::GuestMenuFixtureBackend orders;
  int sessions = 0;
  int children = 0;
  bool boxOpens = true;

  void SetUp() override {
    store.onlineSettings =
        Json{{"settings", {{"store_name", "Noodle Bar"}}}, {"order_template", {{"data", {{"order", Json::object()}}}}}};
  }
  std::unique_ptr<PublicOnlineOrderShell> shell() {
    PublicStoreBoundary::Deps deps{
        store,
        [this](const QString& name) -> std::shared_ptr<LocalBox> {
          // A null box is how a test makes the opening fail.
          if (!boxOpens) return nullptr;
          return LocalBox::openFile(dir.filePath("pub.db"), name);
        },
        [this](std::shared_ptr<LocalBox> box, PublicStoreContext& context, const QString& id) {
          ++sessions;
          return std::make_unique<OnlineOrderSession>(std::move(box), context, orders, id.toStdString());
        },
        {}};
    return std::make_unique<PublicOnlineOrderShell>(QStringLiteral("s1"), std::move(deps), [this](QWidget* parent) {
      ++children;
      return new QWidget(parent);
    });
  }
};

TEST_F(PublicOnlineOrderShellTest, TheSiteKeepsItsOwnLookWhateverTheStoresTheme) {
  auto s = shell();
  s->resize(800, 600);
  s->show();
  EXPECT_FALSE(s->boundary()->isOpen()) << "the boundary's progress page comes first";
  // Five turns of the event loop give the boundary a chance to open; it must stay closed, as the
  // settings reply is still held.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(s->boundary()->isOpen());
  EXPECT_EQ(children, 0);
  store.held = false;
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return s->boundary()->isOpen(); }, 5000));
  ASSERT_NE(s->frame(), nullptr);
  EXPECT_EQ(children, 1);
  EXPECT_EQ(sessions, 1);
  const ui::Palette site = ui::paletteFor(onlineOrderTheme());
  struct Theme {
    const char* name;
  } themes[] = {{"dark"}, {"cafe"}, {"modern"}};
  for (const Theme& t : themes) {
    // waitFor runs the event loop until setTheme has finished; the extra turn below lets queued
    // work run before the frame's palette is read.
    QCoro::waitFor(s->boundary()->context()->setTheme(QString::fromLatin1(t.name)));
    QCoreApplication::processEvents();
    EXPECT_EQ(ui::paletteOf(s->frame()).primary, site.primary) << t.name;
    EXPECT_EQ(ui::paletteOf(s->frame()).surface, site.surface) << t.name;
    EXPECT_FALSE(ui::paletteOf(s->frame()).dark) << t.name;
  }
  // Pins the colour itself: comparing the frame with the theme would still pass if both changed
  // together.
  EXPECT_EQ(site.primary, QColor(0xE8, 0x57, 0x3A));
  EXPECT_EQ(children, 1) << "the pages stay; only the look is drawn again";
  EXPECT_EQ(sessions, 1);
}

TEST_F(PublicOnlineOrderShellTest, AFailedOpeningShowsItsTextAndNeitherPage) {
  boxOpens = false;
  auto s = shell();
  s->show();
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return !s->boundary()->pageText().isEmpty(); }, 5000));
  EXPECT_TRUE(s->boundary()->pageText().startsWith("Error loading store"));
  EXPECT_EQ(children, 0);
  EXPECT_EQ(s->frame(), nullptr);
}

}  // namespace
}  // namespace kestrio
