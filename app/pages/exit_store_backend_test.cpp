// Leaving the demo store from its home, over the real gateway: "Exit Store" proves the
// account with the code from the outbox and lands on the store list, still signed in;
// "Full Logout" lands on the landing page signed out. Both forget the kept store.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "app/guards/supabase_auth_source.h"
#include "app/pages/landing/landing_page.h"
#include "app/pages/store/store_init_page.h"
#include "app/pages/store/store_status_bar.h"
#include "app/pages/stores/store_select_page.h"
#include "app/pages/test/demo_program.h"
#include "app/platform/preferences.h"
#include "app/router/router.h"
#include "app/widgets/exit_store_auth_dialog.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;
using testing::DemoProgram;
using testing::tap;
using testing::waitUntil;

// The demo store's home, with its station taken.
StoreInitPage* exitStoreHome(DemoProgram& p) {
  p.router->go(QStringLiteral("/s/") + p.storeId);
  return p.find<StoreInitPage>({}, 60000);
}

// Power Options → "Exit Store", as a finger picks the menu entry; the dialog it opens.
ExitStoreAuthDialog* exitStoreOpen(DemoProgram& p, StoreInitPage* home) {
  QToolButton* power = nullptr;
  for (auto* b : home->statusBar()->findChildren<QToolButton*>())
    if (b->toolTip() == u"Power Options") power = b;
  if (!power || !power->menu()) return nullptr;
  for (QAction* action : power->menu()->actions())
    if (action->data() == QStringLiteral("back_to_stores")) action->trigger();
  return p.find<ExitStoreAuthDialog>();
}

QPushButton* exitStoreButton(QWidget* dialog, const QString& text) {
  for (auto* b : dialog->findChildren<QPushButton*>())
    if (b->isVisible() && b->text().endsWith(text)) return b;
  return nullptr;
}

TEST(ExitStoreBackend, TheVerifiedCodeLeavesForTheStoreListStillSignedIn) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  StoreInitPage* home = exitStoreHome(p);
  ASSERT_NE(home, nullptr) << p.router->location().toStdString();
  // The sign-in code was just sent; the service holds a new one back for a while.
  BackendHarness::shared().query("UPDATE auth.one_time_codes SET sent_at = sent_at - interval '10 minutes' "
                                 "WHERE user_id = (SELECT id FROM auth.users WHERE email = $1)",
                                 {p.email});
  ExitStoreAuthDialog* dialog = exitStoreOpen(p, home);
  ASSERT_NE(dialog, nullptr);

  QPushButton* send = exitStoreButton(dialog, QStringLiteral("Send Code"));
  ASSERT_NE(send, nullptr);
  tap(send);
  ASSERT_TRUE(waitUntil([&] { return dialog->sent(); }, 15000)) << dialog->error().toStdString();
  const QString code = BackendHarness::shared().latestCode(p.email);
  ASSERT_EQ(code.size(), 6);
  auto* field = p.find<QLineEdit>([dialog](QLineEdit* e) { return dialog->isAncestorOf(e); });
  ASSERT_NE(field, nullptr);
  field->setText(code);
  QPushButton* verify = exitStoreButton(dialog, QStringLiteral("Verify"));
  ASSERT_NE(verify, nullptr);
  tap(verify);

  ASSERT_TRUE(waitUntil([&] { return p.router->location() == u"/store/login"; }, 20000))
      << p.router->location().toStdString();
  EXPECT_NE(p.find<StoreSelectPage>(), nullptr);
  EXPECT_TRUE(p.auth->hasSession());
  EXPECT_TRUE(p.frame->findChildren<StoreInitPage*>().isEmpty());
  EXPECT_TRUE(preferences().getBool(QStringLiteral("suppress_store_auto_nav")).value_or(false));
  // The program keeps running on the store list: the store can be opened again.
  p.router->go(QStringLiteral("/s/") + p.storeId);
  EXPECT_NE(p.find<StoreInitPage>({}, 60000), nullptr);
}

TEST(ExitStoreBackend, FullLogoutLandsSignedOut) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  StoreInitPage* home = exitStoreHome(p);
  ASSERT_NE(home, nullptr) << p.router->location().toStdString();
  ExitStoreAuthDialog* dialog = exitStoreOpen(p, home);
  ASSERT_NE(dialog, nullptr);
  QPushButton* logout = exitStoreButton(dialog, QStringLiteral("Full Logout"));
  ASSERT_NE(logout, nullptr);
  tap(logout);

  ASSERT_TRUE(waitUntil([&] { return p.router->location() == u"/landing"; }, 20000))
      << p.router->location().toStdString();
  EXPECT_TRUE(waitUntil([&] { return !p.auth->hasSession(); }, 10000));
  EXPECT_NE(p.find<LandingPage>(), nullptr);
  EXPECT_TRUE(p.frame->findChildren<StoreInitPage*>().isEmpty());
}

}  // namespace
}  // namespace kestrio
