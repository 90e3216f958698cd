// KitchenHub end to end on the demo store as run.sh seeds it: KitchenHub posts orders to
// the gateway's webhook; "Counter 1" (the station the seed's "thirdparty" settings name)
// takes in the one that came before it opened the store by its catch-up and the next one
// by the store's event, and prints the kitchen ticket of each on the loopback kitchen
// printer, once: the same order delivered again, announced again or found again by a
// catch-up prints nothing more. The admin home's "3rd Party" tile opens the page on the
// seeded settings.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

#include "app/apps/admin/online_kh/kh_admin_page.h"
#include "app/apps/admin/online_kh/kh_settings_pane.h"
#include "app/pages/store/store_init_page.h"
#include "app/pages/test/demo_program.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/router/router.h"
#include "app/services/delivery/kh_manager.h"
#include "app/shell/app_frame.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/store_boundary.h"
#include "app/store/store_session.h"
#include "app/utils/log.h"
#include "app/widgets/pinpad_dialog.h"
#include "backend/harness/backend_harness.h"
#include "tools/demo_printer/escpos_rendering.h"

namespace kestrio {
namespace {

using backend::BackendHarness;
using testing::DemoProgram;
using testing::jobs;
using testing::seedData;
using testing::waitUntil;

// How KitchenHub delivers: no sign-in, the deployment's secret in a header.
struct KhDemoDelivery {
  int status = 0;
  bool duplicate = false;
};

KhDemoDelivery khDemoDeliver(const std::string& khStore, const std::string& orderId, const QByteArray& secret) {
  BackendHarness& h = BackendHarness::shared();
  supabase::SupabaseOptions options;
  options.url = h.url();
  options.anonKey = h.anonKey();
  options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
  supabase::SupabaseClient kitchenHub(options);
  const Json payload{
      {"store_id", khStore},
      {"order",
       {{"id", orderId}, {"paid", true}, {"status", "new"}, {"asap", true}, {"type", "delivery"}, {"daily_number", 7}}},
      {"provider", {{"id", "doordash"}, {"name", "DoorDash"}}},
      {"charges", {{"subtotal", "29.00"}, {"total", "31.32"}, {"tax", "2.32"}}},
      {"customer", {{"name", "Pat O'Brien"}, {"phone_number", "555-0100"}}},
      {"delivery", {{"address", {{"street", "1 Main St"}, {"city", "Portland"}}}}},
      {"items", Json::array({Json{{"id", "kh-item-1"}, {"name", "Beef Pho"}, {"quantity", 2}, {"price", "29.00"}}})}};
  supabase::HeaderList headers;
  supabase::addHeader(headers, "x-kh-webhook-secret", secret);
  const auto answer =
      QCoro::waitFor(kitchenHub.functions().invoke(QStringLiteral("kh-webhook"), payload, "POST", headers));
  if (!answer.ok()) return {answer.error().status, false};
  return {answer.value().status, answer.value().json.value("duplicate", false)};
}

QByteArray khDemoSecret() {
  QFile file(QFileInfo(BackendHarness::shared().secretFile()).absolutePath() + QStringLiteral("/kh_webhook_secret"));
  return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

Json khDemoRow(const std::string& orderId) {
  return BackendHarness::shared().query(
      "SELECT status, kestrio_store_id::text AS store FROM app_public.kh_orders WHERE order_id = $1",
      {QString::fromStdString(orderId)});
}

// The store's orders taken in for that KitchenHub order, as the backend holds them.
Json khDemoOrders(const QString& storeId, const std::string& khOrderId) {
  return BackendHarness::shared().query(
      "SELECT id, data->>'kind' AS kind, data->'data'->'customer'->>'name' AS customer FROM app_public.order_tb "
      "WHERE store_id = $1::uuid AND data->>'kh_order_id' = $2",
      {storeId, QString::fromStdString(khOrderId)});
}

TEST(KhDemoStoreBackend, AWebhookOrderPrintsItsKitchenTicketOnceOnTheConfiguredStation) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  const Json settings = seedData("thirdparty")["settings"];
  ASSERT_TRUE(settings.is_object()) << "the seed configures KitchenHub";
  const std::string khStore = settings.value("api_key", "");
  ASSERT_FALSE(khStore.empty());
  ASSERT_EQ(settings.value("station", ""), "Counter 1");
  // The demo store's map row, as run.sh writes it.
  BackendHarness& h = BackendHarness::shared();
  const Json mapped = h.query(
      "INSERT INTO app_public.kh_store_map (kh_store_id, store_id, station_id) VALUES ($1, $2::uuid, $3) "
      "RETURNING id",
      {QString::fromStdString(khStore), p.storeId, QStringLiteral("Counter 1")});
  ASSERT_TRUE(mapped.is_array() && mapped.size() == 1) << mapped.dump();

  // The first delivery of this deployment makes its secret; a wrong one is refused.
  EXPECT_EQ(khDemoDeliver(khStore, "kh-demo-e2e-0", "not-the-secret").status, 401);
  const QByteArray secret = khDemoSecret();
  ASSERT_FALSE(secret.isEmpty());
  // An order that comes while no station has the store open waits for its catch-up.
  const std::string early = "kh-demo-e2e-early";
  ASSERT_EQ(khDemoDeliver(khStore, early, secret).status, 200);

  auto* boundary = p.openStore(QStringLiteral("Counter 1"));
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
  KhManager* kh = boundary->providers()->read<KhManager>();
  ASSERT_NE(kh, nullptr);
  ASSERT_TRUE(waitUntil([&] { return kh->isInitialised() && kh->isAutoStation() && kh->isConnected(); }, 20000))
      << "initialised " << kh->isInitialised() << ", auto " << kh->isAutoStation() << ", connected "
      << kh->isConnected();

  ASSERT_TRUE(waitUntil([&] { return jobs(p.kitchenPrinter).size() == 1; }, 30000)) << "no ticket from the catch-up";
  ASSERT_TRUE(waitUntil([&] { return khDemoRow(early)[0]["status"] == "fetched"; }, 20000));
  // The ticket prints before the order's upload lands.
  EXPECT_TRUE(waitUntil([&] { return khDemoOrders(p.storeId, early).size() == 1; }, 20000))
      << khDemoOrders(p.storeId, early).dump();

  // The store is open and caught up: only the store's event can bring this order in.
  const std::string khOrder = "kh-demo-e2e-1";
  const KhDemoDelivery first = khDemoDeliver(khStore, khOrder, secret);
  ASSERT_EQ(first.status, 200);
  EXPECT_FALSE(first.duplicate);
  ASSERT_TRUE(waitUntil([&] { return jobs(p.kitchenPrinter).size() == 2; }, 30000)) << "no kitchen ticket";
  for (const QByteArray& job : jobs(p.kitchenPrinter)) {
    const QString ticket = demo_printer::renderEscPos(job).text;
    EXPECT_TRUE(ticket.contains(QStringLiteral("Beef Pho"))) << ticket.toStdString();
  }
  Json row;
  ASSERT_TRUE(waitUntil(
      [&] {
        row = khDemoRow(khOrder);
        return row.is_array() && row.size() == 1 && row[0]["status"] == "fetched";
      },
      20000))
      << row.dump();
  EXPECT_EQ(row[0]["store"], p.storeId.toStdString());
  Json orders;
  ASSERT_TRUE(waitUntil(
      [&] {
        orders = khDemoOrders(p.storeId, khOrder);
        return orders.is_array() && orders.size() == 1;
      },
      20000))
      << orders.dump();
  EXPECT_EQ(orders[0]["kind"], "delivery");
  EXPECT_EQ(orders[0]["customer"], "Pat O'Brien");
  OrderSession* session = boundary->providers()->read<OrderSession>();
  ASSERT_NE(session, nullptr);
  const auto local = session->snapshot(orders[0]["id"].get<std::string>());
  ASSERT_TRUE(local.has_value());
  EXPECT_EQ(local->value("processed", false), true);

  // KitchenHub delivers the same order again: one row, no event.
  const KhDemoDelivery again = khDemoDeliver(khStore, khOrder, secret);
  EXPECT_EQ(again.status, 200);
  EXPECT_TRUE(again.duplicate);

  // The row back at "received" and announced again: the station knows the order.
  QStringList duplicates;
  setLogSink([&](LogLevel, const QString& tag, const QString& message, const QString& detail) {
    if (tag == QLatin1String("KhManager") && message.startsWith(QStringLiteral("KH: Duplicate"))) duplicates << detail;
  });
  h.query("UPDATE app_public.kh_orders SET status = 'received' WHERE order_id = $1", {QString::fromStdString(khOrder)});
  const Json announced = h.query(
      "SELECT app_public.append_store_event($1::uuid, 'insert', 'kh_order', $2, $3, NULL, "
      "jsonb_build_object('status', 'received'))",
      {p.storeId, QString::fromStdString(khOrder), p.storeId + QStringLiteral(":Counter 1")});
  ASSERT_TRUE(announced.is_array()) << announced.dump();
  EXPECT_TRUE(waitUntil([&] { return !duplicates.isEmpty(); }, 20000)) << "the station did not take up the event";
  setLogSink({});
  EXPECT_EQ(duplicates, QStringList{QString::fromStdString(khOrder)});

  // The next catch-up finds the row and only marks it.
  QCoro::waitFor(kh->catchUp());
  EXPECT_EQ(khDemoRow(khOrder)[0]["status"], "fetched");

  EXPECT_EQ(jobs(p.kitchenPrinter).size(), 2u) << "one ticket for each order";
  EXPECT_EQ(khDemoOrders(p.storeId, khOrder).size(), 1u);
  EXPECT_EQ(khDemoOrders(p.storeId, early).size(), 1u);
  EXPECT_EQ(kh->processedOrderIds(), (std::vector<std::string>{early, khOrder}));
}

// The demo store's "3rd Party" page opens on the seeded settings.
TEST(KhDemoStoreBackend, TheThirdPartyPageOpensOnTheSeededSettings) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  p.router->go(QStringLiteral("/s/") + p.storeId);
  ASSERT_NE(p.find<StoreInitPage>({}, 60000), nullptr) << p.router->location().toStdString();
  p.router->go(QStringLiteral("/s/%1/admin").arg(p.storeId));
  ASSERT_TRUE(p.tapTile("thirdparty")) << p.router->location().toStdString();
  if (p.find<PinPadSheet>({}, 3000)) ASSERT_TRUE(p.enterPin("1111"));
  KhAdminPage* page = p.find<KhAdminPage>();
  ASSERT_NE(page, nullptr) << p.router->location().toStdString();
  ASSERT_NE(page->settingsPane(), nullptr);
  EXPECT_EQ(page->settingsPane()->keyField()->text(),
            QString::fromStdString(seedData("thirdparty")["settings"].value("api_key", "")));
  EXPECT_EQ(page->settingsPane()->stationList()->currentText(), "Counter 1");
}

}  // namespace
}  // namespace kestrio
