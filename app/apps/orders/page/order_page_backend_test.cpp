// The order page over the program's own store parts against the real gateway: an order
// is opened, an item and a modifier are tapped, the pane shows them priced, the order is
// left with a save and its row arrives through the version-checked upload.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include "app/apps/orders/dispatcher/test/order_page_backend_station.h"
#include "app/apps/orders/page/order_item_edit.h"
#include "app/apps/orders/page/order_menu_page.h"
#include "app/apps/orders/page/order_menu_panel.h"
#include "app/apps/orders/page/order_page.h"
#include "app/apps/orders/ticket/ticket_pane.h"
#include "app/apps/orders/ticket/ticket_summary.h"
#include "app/apps/orders/ticket/ticket_summary_content.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/test/wait_until.h"
#include "app/state/orders/order_session.h"
#include "app/store/store_boundary.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/state/store/store_task_owner.h"

namespace kestrio {
namespace {

using supabase::testing::waitUntil;

const char* kMenu = R"({
  "menu": {
    "POS": {"subs": ["g1"]},
    "g1": {"id": "g1", "name": "Food", "subs": ["c1"]},
    "c1": {"id": "c1", "kind": "CATEGORY", "name": "Mains", "subs": ["i1"]},
    "i1": {"id": "i1", "kind": "ITEM", "name": "Burger", "prices": {"unit_price": {"price": "9.50"}},
           "modifier": {"popup": {"enable": true, "data": ["mg1"]}}}},
  "modifier": {
    "POS": {"subs": ["mg1"]},
    "mg1": {"id": "mg1", "name": "Cheese", "subs": ["m1", "m2"], "choose_one": true},
    "m1": {"id": "m1", "name": "Cheddar", "prices": {"unit_price": {"price": "1.25"}}},
    "m2": {"id": "m2", "name": "Swiss", "prices": {"unit_price": {"price": "1.50"}}}}
})";

TEST(OrderPageBackend, AnOrderIsTakenPricedSavedAndUploaded) {
  testing::OrderPageBackendStation station;
  const QString error = station.open(Json::parse(kMenu), Json{{"no_auth", true}, {"auto_save", true}});
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  StoreSession& session = station.session();
  OrderSession* orders = station.boundary().providers()->read<OrderSession>();
  ASSERT_NE(orders, nullptr);
  const std::string storeId = station.storeId().toStdString();
  const std::string orderId = awaitTask(orders->createOrder(storeId, Json::object(), "dinein"))["uuid"];

  std::vector<QString> visits;
  OrderPageEnv env;
  env.store = session.context();
  env.orders = orders;
  env.tasks = &session.tasks();
  env.go = [&](const QString& location, const QVariant&) { visits.push_back(location); };

  QWidget window;
  window.resize(1280, 800);
  auto page = std::make_unique<OrderPage>(env, orderId, std::nullopt, &window);
  page->resize(window.size());
  window.show();
  page->show();
  auto* menu = qobject_cast<OrderMenuPage*>(page->currentScreen());
  ASSERT_NE(menu, nullptr);

  // The item: its line is added, and the editor opens for its modifier group.
  awaitTask([](OrderMenuPanel* panel) -> QCoro::Task<int> {
    co_await panel->tapItem("i1");
    co_return 0;
  }(menu->pane()->panel()));
  ASSERT_TRUE(waitUntil([&] { return menu->pane()->editPane() != nullptr; }, 5000));
  OrderItemEditPane* edit = menu->pane()->editPane();
  EXPECT_TRUE(edit->cancelButton()->isVisible());  // opened after adding the item
  awaitTask([](OrderItemEditPane* pane) -> QCoro::Task<int> {
    co_await pane->tapTile("mg1", "m1");
    co_return 0;
  }(edit));
  const Json line = orders->snapshot(orderId)->at("data").at("details").at(0);
  EXPECT_EQ(line["item_id"], "i1");
  ASSERT_EQ(line["subs"].size(), 1u);
  EXPECT_EQ(line["subs"][0]["name"], "Cheddar");
  // The ticket beside the pane shows the line and the modifier priced.
  auto* ticket = menu->findChild<TicketPane*>();
  ASSERT_NE(ticket, nullptr);
  ticket->rebuild();
  std::string subtotal;
  for (const SummaryRow& row : ticket->summary()->rows())
    if (row.label.find("Sub Total") != std::string::npos) subtotal = row.value;
  EXPECT_EQ(subtotal, "$10.75");  // 9.50 and the 1.25 of the modifier
  edit->ok();
  EXPECT_FALSE(menu->pane()->editedLine().has_value());

  // Leaving with auto save: the page navigates at once, the commit runs on without it.
  awaitTask(menu->_handleUiEvent(Json{{"op", "menu_back"}}));
  ASSERT_EQ(visits.size(), 1u);
  EXPECT_EQ(visits[0], "/s/" + station.storeId());
  page.reset();
  ASSERT_TRUE(waitUntil([&] { return session.tasks().running() == 0; }, 15000));
  const Json rows = testing::OrderPageBackendStation::query(
      "SELECT version, daily_seq, data->'data'->'details'->0->>'item_id' AS item FROM app_public.order_tb "
      "WHERE id = $1",
      {QString::fromStdString(orderId)});
  ASSERT_TRUE(rows.is_array() && rows.size() == 1) << rows.dump();
  EXPECT_EQ(rows[0]["version"], 1);
  EXPECT_GE(rows[0]["daily_seq"].get<std::int64_t>(), 1);
  EXPECT_EQ(rows[0]["item"], "i1");
  EXPECT_TRUE(orders->getById(orderId)->value("synced", false));
}

}  // namespace
}  // namespace kestrio
