// The front page over the guest's own client on the real gateway: the code from the
// outbox signs that client in through the sheet and leads to the menu, and "Logout"
// signs it out again.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUuid>

#include "app/apps/online_order/widgets/landing_page.h"
#include "app/apps/online_order/widgets/otp_gate.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/store_providers.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/widget_test_support.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;

// Runs one guest's whole round on a single client: sign in through the sheet, reopen the page, log
// out. The session is checked on the client itself as well as through the page's buttons, so a
// header that merely looks right is not enough.
TEST(OnlineLandingBackendTest, TheGuestsOwnClientSignsInThroughTheSheetAndOutWithLogout) {
  BackendHarness& harness = BackendHarness::shared();
  ASSERT_TRUE(harness.ok()) << harness.error().toStdString();
  supabase::SupabaseOptions options;
  options.url = harness.url();
  options.anonKey = harness.anonKey();
  options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
  supabase::SupabaseClient client(options);
  QCoro::waitFor(client.auth().initialize());

  // Declared ahead of the context, so the directory is removed after the context that uses the box
  // file in it.
  QTemporaryDir dir;
  testing::FakeStoreBackend store;
  store.onlineSettings = Json{{"settings", {{"store_name", "Noodle Bar"}}}};
  PublicStoreContext context(LocalBox::openFile(dir.filePath("pub.db"), "store_s1_public"), "s1", store);
  QCoro::waitFor(context.load());
  StoreProviders providers;
  providers.provide(context);
  providers.provide(client);
  QStringList went;
  // Builds a page from the same providers on every call, so a second page knows of the sign-in
  // only through the shared client. At 420 pixels it falls in the narrow class, below 600.
  auto open = [&] {
    OnlineOrderLandingPage::Env env;
    env.go = [&went](QString location) { went << location; };
    std::unique_ptr<OnlineOrderLandingPage> page(OnlineOrderLandingPage::create("s1", providers, std::move(env)));
    page->resize(420, 800);
    page->show();
    return page;
  };

  auto page = open();
  ASSERT_NE(page->loginButton(), nullptr);
  page->loginButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return page->openSheet() != nullptr; }));
  auto* gate = page->openSheet()->findChild<OnlineOrderOtpGate*>();
  ASSERT_NE(gate, nullptr);
  // Ten hex digits of a fresh UUID give each run its own address: the guest is new to the shared
  // harness, and latestCode() cannot pick up a code from an earlier run.
  const QString email =
      QStringLiteral("landing-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
  gate->emailButton()->click();
  gate->contactField()->setText(email);
  gate->sendButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return gate->codeSent(); }, 15000)) << "a new guest gets a code";
  gate->codeField()->setText(harness.latestCode(email));
  gate->verifyButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !went.isEmpty(); }, 15000));
  EXPECT_EQ(went, QStringList{"/online/s1/menu"});
  ASSERT_TRUE(client.auth().session().has_value()) << "the guest's own client holds the sign-in";

  // Back on the front page, which the router builds anew.
  page.reset();
  // The sign-in must be read from the client when the page is built, since nothing of the first
  // page is left.
  page = open();
  EXPECT_EQ(page->loginButton(), nullptr);
  ASSERT_NE(page->logoutButton(), nullptr);
  page->logoutButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return page->loginButton() != nullptr; }, 15000));
  EXPECT_FALSE(client.auth().session().has_value());
  // The page goes first, then deletions still queued are carried out while the client, context and
  // store exist.
  page.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace kestrio
