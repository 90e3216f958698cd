// The handheld pay app of the demo store, offscreen over the real gateway: the cover lists
// an open order of today, its Pay opens the order page with that order, and the page's back
// arrow returns to the cover.
#include <gtest/gtest.h>

#include <QPushButton>

#include "app/apps/handheld_pay/handheld_pay_cover_page.h"
#include "app/apps/handheld_pay/handheld_pay_order_page.h"
#include "app/pages/test/demo_program.h"
#include "app/platform/await_task_for_test.h"
#include "app/router/router.h"
#include "app/shell/app_bar.h"
#include "app/shell/app_frame.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/store_boundary.h"
#include "app/store/store_session.h"

namespace kestrio {
namespace {

using testing::DemoProgram;
using testing::waitUntil;

TEST(StoreAppHandheld, TheCoverListsTodaysOrderAndItsPayOpensTheOrderPage) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  auto* boundary = p.openStore();
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
  StoreContext* context = boundary->providers()->read<StoreContext>();
  OrderSession* orders = boundary->providers()->read<OrderSession>();
  ASSERT_TRUE(context && orders);
  const Json created = awaitTask(orders->createOrder(context->storeId().toStdString(), Json::object(), "togo"));
  const QString id = QString::fromStdString(created.value("uuid", std::string()));
  ASSERT_FALSE(id.isEmpty());

  // The route the home's "handheld_pay" tile opens.
  p.router->go(QStringLiteral("/s/%1/app/handheld_pay").arg(p.storeId));
  HandheldPayCoverPage* cover = p.find<HandheldPayCoverPage>();
  ASSERT_NE(cover, nullptr) << p.router->location().toStdString();
  HandheldOrderTile* tile = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (std::size_t i = 0; i < cover->model()->orders().size(); ++i)
      if (cover->model()->orders()[i].value("uuid", std::string()) == id.toStdString()) tile = cover->tiles()[i];
    return tile != nullptr;
  }));
  tile->payButton()->click();
  HandheldPayOrderPage* page = p.find<HandheldPayOrderPage>();
  ASSERT_NE(page, nullptr) << p.router->location().toStdString();
  EXPECT_EQ(page->orderId(), id);
  EXPECT_FALSE(page->notFound());
  EXPECT_FALSE(page->payButtons().empty());

  emit page->appBar()->backRequested();
  EXPECT_NE(p.find<HandheldPayCoverPage>(), nullptr) << p.router->location().toStdString();
  EXPECT_EQ(p.router->location(), QStringLiteral("/s/%1/app/handheld_pay").arg(p.storeId));
}

}  // namespace
}  // namespace kestrio
