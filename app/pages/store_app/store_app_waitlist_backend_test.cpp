// The waitlist apps of the demo store, offscreen over the real gateway: the
// guest cover and its sign-in form, then the host's page listing the party.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/apps/waiting/wait_cover_page.h"
#include "app/apps/waiting/wait_cust_page.h"
#include "app/apps/waiting/waitlist_manage_page.h"
#include "app/pages/store/store_init_page.h"
#include "app/pages/test/demo_program.h"
#include "app/router/router.h"
#include "app/shell/app_frame.h"
#include "app/state/day/waitlist_session.h"
#include "app/state/store/store_providers.h"
#include "app/store/store_boundary.h"
#include "app/store/store_session.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;
using testing::DemoProgram;
using testing::waitUntil;

QString storeAppWaitlistText(QWidget* root, const char* name) {
  for (QLabel* l : root->findChildren<QLabel*>(QString::fromLatin1(name)))
    if (l->isVisible()) return l->text();
  return {};
}

TEST(StoreAppWaitlist, AGuestSignsInAtTheCoverAndTheHostSeesTheParty) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  // A store without a name still greets its guests.
  BackendHarness::shared().query("UPDATE app_public.stores SET name = '' WHERE id = $1::uuid", {p.storeId});
  p.router->go(QStringLiteral("/s/") + p.storeId);
  ASSERT_NE(p.find<StoreInitPage>({}, 60000), nullptr) << p.router->location().toStdString();
  auto* boundary = p.frame->findChild<StoreBoundary*>();
  ASSERT_TRUE(boundary && boundary->session());
  auto* waitlist = boundary->providers()->read<WaitlistSession>();
  ASSERT_NE(waitlist, nullptr);

  // The route the home's "wait_cust" tile opens; the demo home shows no waitlist tiles.
  p.router->go(QStringLiteral("/s/%1/app/wait_cust").arg(p.storeId));
  WaitCoverPage* cover = p.find<WaitCoverPage>();
  ASSERT_NE(cover, nullptr) << p.router->location().toStdString();
  EXPECT_EQ(storeAppWaitlistText(cover, "guestCoverStore"), "Unnamed Store");

  QTest::mouseClick(cover->body(), Qt::LeftButton, {}, QPoint(4, 4));
  WaitCustPage* form = p.find<WaitCustPage>();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(storeAppWaitlistText(form, "waitCustWelcome"), "Welcome to Unnamed Store");
  form->nameField()->setText(QStringLiteral("Ada"));
  QTest::keyClicks(form->phoneField(), QStringLiteral("5551234567"));
  form->findChild<QPushButton*>(QStringLiteral("waitCustJoin"))->click();
  ASSERT_TRUE(waitUntil([&] { return waitlist->entries().size() == 1; }, 20000));
  // The form closes itself and the cover waits for the next guest.
  ASSERT_NE(p.find<WaitCoverPage>([](WaitCoverPage* c) { return c->isVisible(); }), nullptr);
  ASSERT_TRUE(waitUntil([&] { return p.frame->findChildren<WaitCustPage*>().isEmpty(); }, 5000));

  p.router->go(QStringLiteral("/s/%1/app/waitinglist").arg(p.storeId));
  WaitlistManagePage* host = p.find<WaitlistManagePage>();
  ASSERT_NE(host, nullptr) << p.router->location().toStdString();
  ASSERT_TRUE(waitUntil([&] { return storeAppWaitlistText(host, "waitlistName") == "Ada"; }, 10000));
  EXPECT_EQ(storeAppWaitlistText(host, "waitlistPhone").right(14), "(555) 123-4567");
}

}  // namespace
}  // namespace kestrio
