// The kiosk and tableside apps of the demo store, offscreen over the real gateway: the
// kiosk's order screen takes items into its cart; the tableside cover shows the bound
// table and its order screen takes over the table's open order.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "app/apps/kiosk/screens/kiosk_order_page.h"
#include "app/apps/kiosk/screens/self_service_screen_parts.h"
#include "app/apps/kiosk/widgets/self_service_cart_pane.h"
#include "app/apps/kiosk/widgets/self_service_tile.h"
#include "app/apps/tableside/screens/tableside_cover_page.h"
#include "app/apps/tableside/screens/tableside_order_page.h"
#include "app/pages/test/demo_program.h"
#include "app/widgets/pinpad_dialog.h"
#include "backend/harness/backend_harness.h"
#include "app/platform/await_task_for_test.h"
#include "app/router/router.h"
#include "app/shell/app_bar.h"
#include "app/shell/app_frame.h"
#include "app/state/orders/order_session.h"
#include "app/state/setting_session.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/store_boundary.h"
#include "app/store/store_session.h"

namespace kestrio {
namespace {

using testing::DemoProgram;
using testing::waitUntil;

// The tile of an item a quick add puts straight into the cart: one price, no modifiers.
SelfServiceMenuItemTile* storeAppPlainTile(SelfServiceOrderScreen* page) {
  // Walks the categories on the page itself, so the page is left on the category of the tile that
  // is returned and that tile can be clicked at once.
  for (const auto& category : page->state().categories()) {
    page->tapCategory(category.id);
    // Rendering here brings the grid up to date with the tapped category before its cells are
    // read.
    page->render();
    for (QWidget* cell : page->grid()->built()) {
      SelfServiceMenuItemTile* tile = nullptr;
      // A cell may be null, which counts as having no children. The tile is looked for among the
      // direct children of a cell.
      for (QObject* child : cell ? cell->children() : QObjectList())
        if (auto* t = dynamic_cast<SelfServiceMenuItemTile*>(child)) tile = t;
      if (!tile || !tile->addButton() || tile->data().multiPrice) continue;
      const auto& items = page->state().items();
      // The tile does not tell whether the item has modifiers, so its menu record is looked up by
      // name. If two items shared a name, the first record would decide.
      const auto record = std::find_if(items.begin(), items.end(), [&](const Json& r) {
        return QString::fromStdString(self_service::textOf(r.value("name", Json()))) == tile->data().itemName;
      });
      // Only an explicit true rules an item out; a record without has_mods counts as having none.
      if (record != items.end() && record->value("has_mods", Json()) != Json(true)) return tile;
    }
  }
  return nullptr;
}

TEST(StoreAppSelfService, TheKioskTakesItemsAndTheTableSideAdoptsTheTablesOrder) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  auto* boundary = p.openStore();
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
  StoreContext* context = boundary->providers()->read<StoreContext>();
  OrderSession* orders = boundary->providers()->read<OrderSession>();
  ASSERT_TRUE(context && orders);

  // The route the home's "kiosk" tile opens.
  p.router->go(QStringLiteral("/s/%1/app/kiosk").arg(p.storeId));
  KioskOrderPage* kiosk = p.find<KioskOrderPage>();
  ASSERT_NE(kiosk, nullptr) << p.router->location().toStdString();
  ASSERT_FALSE(kiosk->state().categories().empty());
  SelfServiceMenuItemTile* tile = storeAppPlainTile(kiosk);
  ASSERT_NE(tile, nullptr);
  // Copied before the click, so the failure message does not depend on the tile still existing by
  // then.
  const QString name = tile->data().itemName;
  tile->addButton()->click();
  ASSERT_TRUE(waitUntil([&] { return kiosk->cartCount() == 1; }, 20000)) << name.toStdString();
  // Set while the page is alive, to show later that moving to the tableside cover destroys it.
  QPointer<KioskOrderPage> kioskAlive(kiosk);
  kiosk->cartButton()->click();
  // The pane is checked for null first, as it may not exist until the cart is opened.
  ASSERT_TRUE(waitUntil([&] { return kiosk->cartPane() != nullptr && kiosk->cartPane()->isVisible(); }));
  EXPECT_TRUE(kiosk->scrim()->isVisible());
  EXPECT_EQ(kiosk->cartButton()->badgeText(), "1");

  // The tableside station is bound to a table with an open order.
  (void)awaitTask(context->setStation(QStringLiteral("tableside-1")));
  // This setting maps station names to tables. With tableside-1 set to T7, the station chosen
  // above stands for table T7.
  SettingSession* admin = context->session("table_side_admin");
  ASSERT_NE(admin, nullptr);
  (void)awaitTask(admin->set_curr_and_save({"data", "table_map"}, Json{{"tableside-1", "T7"}}));
  // The order carries the same table id, T7, which is what connects it to the station. Its uuid is
  // kept to compare with the draft the order screen ends up with.
  const std::string open =
      awaitTask(orders->createOrder(context->storeId().toStdString(), Json{{"data", {{"order", {{"table_id", "T7"}}}}}},
                                    "dinein"))["uuid"];

  p.router->go(QStringLiteral("/s/%1/app/table_side").arg(p.storeId));
  TableSideCoverPage* cover = p.find<TableSideCoverPage>();
  ASSERT_NE(cover, nullptr) << p.router->location().toStdString();
  EXPECT_TRUE(waitUntil([&] { return kioskAlive.isNull(); })) << "the cover took the order screen's place";
  EXPECT_EQ(cover->chipShown(), "Table T7");
  // A tap near the corner of the body is enough to leave the cover.
  QTest::mouseClick(cover->body(), Qt::LeftButton, {}, QPoint(4, 4));
  TableSideOrderPage* table = p.find<TableSideOrderPage>();
  ASSERT_NE(table, nullptr) << p.router->location().toStdString();
  EXPECT_EQ(p.router->location(), QStringLiteral("/s/%1/app/tableside").arg(p.storeId));
  // The order is taken over some time after the page appears, hence the wait. An equal id proves
  // that the screen continues the existing order and has not started a second one.
  ASSERT_TRUE(waitUntil([&] { return table->state().draftOrderId() == open; }, 10000));
  EXPECT_TRUE(table->appBar()->title().endsWith("Table T7")) << table->appBar()->title().toStdString();
}

// A guest at the table taps "−" on food the kitchen already has: nothing is voided, the
// kitchen gets no "[VOID]" ticket and the backend keeps the order's total.
TEST(StoreAppSelfService, AGuestsMinusOnASentLineVoidsNothing) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  auto* boundary = p.openStore();
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
  StoreContext* context = boundary->providers()->read<StoreContext>();
  ASSERT_NE(context, nullptr);
  (void)awaitTask(context->setStation(QStringLiteral("tableside-1")));
  SettingSession* admin = context->session("table_side_admin");
  ASSERT_NE(admin, nullptr);
  (void)awaitTask(admin->set_curr_and_save({"data", "table_map"}, Json{{"tableside-1", "table-2"}}));

  p.router->go(QStringLiteral("/s/%1/app/table_side").arg(p.storeId));
  TableSideCoverPage* cover = p.find<TableSideCoverPage>();
  ASSERT_NE(cover, nullptr) << p.router->location().toStdString();
  QTest::mouseClick(cover->body(), Qt::LeftButton, {}, QPoint(4, 4));
  TableSideOrderPage* table = p.find<TableSideOrderPage>();
  ASSERT_NE(table, nullptr) << p.router->location().toStdString();
  SelfServiceMenuItemTile* tile = storeAppPlainTile(table);
  ASSERT_NE(tile, nullptr);
  // Kept as a copy because the tile may be rebuilt before the name is printed in a later failure
  // message.
  const std::string item = tile->data().itemName.toStdString();
  tile->addButton()->click();
  ASSERT_TRUE(waitUntil([&] { return table->cartCount() == 1; }, 20000));
  // Place Order, with a server's PIN where the send asks for one.
  auto place = [&] {
    // The task starts running when it is called and must be held while the PIN sheet is dealt
    // with. Waiting for it first would block, since nobody would be there to enter the PIN.
    QCoro::Task<> placing = table->state()._placeOrder();
    // If no sheet shows up within two seconds, the send is taken to need no PIN and the helper
    // goes on.
    if (p.find<PinPadSheet>({}, 2000)) p.enterPin(QStringLiteral("3333"));
    QCoro::waitFor(std::move(placing));
  };
  place();
  // Read after the first send and used by the total query below; an empty id would make that query
  // match nothing.
  const std::string id = table->state().draftOrderId().value_or("");
  ASSERT_FALSE(id.empty());
  // Gives the total as the text the database holds, so comparing two readings involves no
  // rounding. An empty result stands for no row yet or no total yet, which lets the wait below
  // keep polling.
  auto backendTotal = [&] {
    const Json rows = backend::BackendHarness::shared().query(
        "SELECT data->'data'->'order'->>'grand_total' AS total FROM app_public.order_tb WHERE id = $1",
        {QString::fromStdString(id)});
    return rows.is_array() && rows.size() == 1 && rows[0]["total"].is_string() ? rows[0]["total"].get<std::string>()
                                                                              : std::string();
  };
  // Both effects are awaited before the reference values are taken. Otherwise a late ticket or
  // total of the first send would look like a result of the guest's minus.
  ASSERT_TRUE(waitUntil([&] { return !testing::jobs(p.kitchenPrinter).empty() && !backendTotal().empty(); }, 20000))
      << "the placed order reached the kitchen and the backend";
  const std::string total = backendTotal();
  const std::size_t tickets = testing::jobs(p.kitchenPrinter).size();
  // The cart held one item, so the first detail is the line just sent. Its PLACED status is the
  // precondition for everything that follows.
  const Json line = table->state().draftSnapshot()->at("data").at("details").at(0);
  ASSERT_EQ(line.value("status", ""), "PLACED") << item;

  // The tile shows the sent unit and offers no "−" for it.
  table->render();
  // The tile is looked up anew because rendering may have replaced the earlier one. The same walk
  // over the same menu ends at the same item.
  SelfServiceMenuItemTile* again = storeAppPlainTile(table);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->minusButton(), nullptr) << "a minus on a sent line";
  // The sent unit is still shown as a count, so the guest sees what was ordered although it can't
  // be taken back here.
  EXPECT_EQ(again->sentCount(), "× 1");
  // The guest's minus, however it comes, and another Place Order.
  QCoro::waitFor(table->state()._changeDetailQty(line.value("id", ""), -1));
  // A second send would carry out any void the minus had left pending, so the checks come after it
  // and not right after the minus.
  place();
  // The expected result is that nothing happens, and there is no event to wait for. The fixed
  // pause gives a stray ticket or a changed total time to arrive.
  QTest::qWait(1500);
  EXPECT_EQ(table->state().draftSnapshot()->at("data").at("details").at(0).value("status", ""), "PLACED");
  for (const QByteArray& job : testing::jobs(p.kitchenPrinter))
    EXPECT_FALSE(job.contains("[VOID]")) << "a void ticket went to the kitchen";
  // The equal count also catches an extra ticket that does not carry the void mark.
  EXPECT_EQ(testing::jobs(p.kitchenPrinter).size(), tickets);
  EXPECT_EQ(backendTotal(), total) << "the backend's total changed";
}

}  // namespace
}  // namespace kestrio
