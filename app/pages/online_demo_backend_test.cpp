// "Try Demo" on the signed-out landing page opens the public ordering site of the demo
// record that run.sh seeds, over the real gateway: the demo store's name, contact,
// address and hours, and "Order Online" leads to the menu of the same key.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "app/apps/online_order/widgets/landing_page.h"
#include "app/pages/test/demo_program.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/router/router.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;
using testing::DemoProgram;
using testing::waitUntil;

TEST(OnlineDemoBackend, TryDemoOpensTheDemoRecordsFrontPage) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  BackendHarness& h = BackendHarness::shared();
  p.services.makeGuestClient = [&h] {
    supabase::SupabaseOptions options;
    options.url = h.url();
    options.anonKey = h.anonKey();
    return std::make_unique<supabase::SupabaseClient>(options);
  };
  ASSERT_TRUE(QCoro::waitFor(p.client->auth().signOut()).ok());

  p.router->go(QStringLiteral("/landing"));
  auto* tryDemo = p.find<QPushButton>([](QPushButton* b) { return b->objectName() == "tryDemoButton"; });
  ASSERT_NE(tryDemo, nullptr);
  testing::tap(tryDemo);
  OnlineOrderLandingPage* page =
      p.find<OnlineOrderLandingPage>([](OnlineOrderLandingPage* l) { return !l->nameLabel()->text().isEmpty(); });
  ASSERT_NE(page, nullptr) << p.router->location().toStdString();
  EXPECT_EQ(p.router->location(), "/online/demo");
  EXPECT_EQ(page->nameLabel()->text(), "Demo Store");
  ASSERT_NE(page->callButton(), nullptr);
  ASSERT_NE(page->addressText(), nullptr);
  EXPECT_EQ(page->addressText()->text(), "1 Market Street\nSpringfield, CA, 94000");
  ASSERT_EQ(page->hoursLabels().size(), 7u);
  EXPECT_EQ(page->hoursLabels()[0]->text(), "11:00 AM to 2:30 PM, 5:00 PM to 9:30 PM on Monday");
  EXPECT_NE(page->loginButton(), nullptr);

  testing::tap(page->orderButton());
  EXPECT_TRUE(waitUntil([&] { return p.router->location() == "/online/demo/menu"; }));
}

}  // namespace
}  // namespace kestrio
