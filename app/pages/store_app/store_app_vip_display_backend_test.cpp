// The VIP and customer display apps of the demo store, offscreen over the real gateway:
// the routes the home's "vip_info" and "cust_disp" tiles open.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/apps/customer_display/cust_disp_screen.h"
#include "app/apps/vip/vip_cover_page.h"
#include "app/apps/vip/vip_info_page.h"
#include "app/pages/store/store_init_page.h"
#include "app/pages/test/demo_program.h"
#include "app/router/router.h"
#include "app/shell/app_frame.h"
#include "app/store/store_boundary.h"
#include "app/store/store_session.h"

namespace kestrio {
namespace {

using testing::DemoProgram;
using testing::waitUntil;

// Hidden labels of the same name are passed over. With no visible match the result is an empty
// string, so a text comparison fails on it instead of reading stale text.
QString storeAppVipText(QWidget* root, const char* name) {
  for (QLabel* l : root->findChildren<QLabel*>(QString::fromLatin1(name)))
    if (l->isVisible()) return l->text();
  return {};
}

TEST(StoreAppVipDisplay, TheTilesOpenTheVipPageAndTheCustomerDisplay) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  p.router->go(QStringLiteral("/s/") + p.storeId);
  // The home is awaited before any app route is tried, so the steps below start from a store that
  // has opened.
  ASSERT_NE(p.find<StoreInitPage>({}, 60000), nullptr) << p.router->location().toStdString();

  p.router->go(QStringLiteral("/s/%1/app/vip_info").arg(p.storeId));
  VipCoverPage* cover = p.find<VipCoverPage>();
  ASSERT_NE(cover, nullptr) << p.router->location().toStdString();
  // The click lands near the corner of the cover's body, not on a button.
  QTest::mouseClick(cover->body(), Qt::LeftButton, {}, QPoint(4, 4));
  VipInfoPage* page = p.find<VipInfoPage>();
  ASSERT_NE(page, nullptr);
  // Typed key by key, so the field's own input handling runs as it would for a guest.
  QTest::keyClicks(page->phoneField(), QStringLiteral("5551234567"));
  // Only a visible button is clicked. If none is, nothing happens here and the wait below runs
  // out.
  for (QPushButton* b : page->findChildren<QPushButton*>(QStringLiteral("vipInfoCheckIn")))
    if (b->isVisible()) b->click();
  // The result stays null until the check-in is answered, so the heading is read only after this
  // wait.
  ASSERT_TRUE(waitUntil([&] { return !page->result().is_null(); }, 20000));
  EXPECT_EQ(storeAppVipText(page, "vipInfoHeading"), "Check-In Successful!");
  for (QPushButton* b : page->findChildren<QPushButton*>(QStringLiteral("vipInfoDone")))
    if (b->isVisible()) b->click();
  // "Done" brings back the cover for the next guest.
  ASSERT_TRUE(waitUntil([&] { return p.frame->findChildren<VipInfoPage*>().isEmpty(); }, 5000));

  p.router->go(QStringLiteral("/s/%1/app/cust_disp").arg(p.storeId));
  CustDispScreen* display = p.find<CustDispScreen>();
  ASSERT_NE(display, nullptr) << p.router->location().toStdString();
  ASSERT_NE(display->session(), nullptr) << "the store's message channel";
  // The welcome view may come up some time after the screen exists, so its text is checked only
  // once the view has changed.
  ASSERT_TRUE(waitUntil([&] { return display->view() == CustDispScreen::View::welcome; }, 20000));
  EXPECT_EQ(storeAppVipText(display, "custDispWelcomeText"), "Welcome!");
}

}  // namespace
}  // namespace kestrio
