// The station's own orders on the demo store, offscreen over the real gateway: an order
// saved while the backend is away is the station's at once (its table taken, in recall,
// in the register, counted on the home) and listed once after the push; a card sale
// taken while a push sends the station's other orders is stored with no conflict; and
// the marks written after a payment go out with the order, not with a later push.
#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <map>

#include "app/apps/ecr/ecr_order.h"
#include "app/apps/ecr/ecr_transactions.h"
#include "app/apps/orders/page/order_menu_page.h"
#include "app/apps/orders/page/order_menu_panel.h"
#include "app/apps/orders/recall/recall_live_pane.h"
#include "app/apps/orders/ticket/recall_order_tile.h"
#include "app/apps/orders/recall/recall_page.h"
#include "app/apps/orders/entry/table_select_page.h"
#include "app/apps/payments/views/pay_panel.h"
#include "app/apps/payments/views/payment_confirmed_dialog.h"
#include "app/pages/store/store_init_page.h"
#include "app/pages/test/demo_program.h"
#include "app/platform/await_task_for_test.h"
#include "app/router/router.h"
#include "app/state/orders/order_session.h"
#include "app/store/store_boundary.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/store_session.h"
#include "app/state/store/store_task_owner.h"
#include "app/utils/json_utils.h"
#include "backend/harness/backend_harness.h"
#include "host/terminal_library/simulated_terminal_library.h"

namespace kestrio {
namespace {

using backend::BackendHarness;
using testing::DemoProgram;
using testing::tap;
using testing::waitUntil;

// The demo store opened as "Counter 1", with its order session.
struct OpenDemo {
  DemoProgram p;
  StoreBoundary* boundary = nullptr;
  StoreContext* context = nullptr;
  OrderSession* orders = nullptr;

  QString open() {
    if (!p.error.isEmpty()) return p.error;
    p.router->go(QStringLiteral("/s/") + p.storeId);
    if (!p.find<StoreInitPage>({}, 60000)) return "no store home at " + p.router->location();
    boundary = p.frame->findChild<StoreBoundary*>();
    if (!boundary || !boundary->session()) return QStringLiteral("no store session");
    context = boundary->session()->context();
    if (!waitUntil([&] { return context->station() == QStringLiteral("Counter 1"); }, 20000))
      return QStringLiteral("the station is not Counter 1");
    orders = boundary->providers()->read<OrderSession>();
    return orders ? QString() : QStringLiteral("no order session");
  }
  QString orderInRoute() const { return p.router->location().section(u'/', 4, 4); }
  // Until the store's background steps (saves, prints) have all ended.
  bool idle(int ms = 20000) {
    return waitUntil([&] { return boundary->session()->tasks().running() == 0; }, ms);
  }
  // A to-go order of one steak frites, opened from the home; its id.
  QString togoWithSteak() {
    if (!p.tapTile("togo") || !p.enterPin("3333")) return {};
    OrderMenuPage* menu = p.find<OrderMenuPage>();
    if (!menu || !waitUntil([&] { return orderInRoute() != u"new"; })) return {};
    OrderMenuPanel* panel = menu->pane()->panel();
    panel->tapGroup("grp-food");
    QCoro::waitFor(panel->tapCategory("cat-mains"));
    QCoro::waitFor(panel->tapItem("itm-steak-frites"));
    return orderInRoute();
  }
  // Pay on the order page shown, then the whole balance in cash.
  bool payCash() {
    if (!p.tapAction("pay")) return false;
    QPointer<PayPanel> pay = p.find<PayPanel>();
    if (!pay || !pay->payButton(PayMethod::cash)) return false;
    tap(pay->payButton(PayMethod::cash));
    // The demo confirms a cash tender, then shows the change until its countdown ends.
    auto paymentDialog = [&](const char* leftButton) {
      return p.find<PaymentConfirmedDialog>(
          [&](PaymentConfirmedDialog* dialog) { return dialog->leftButton()->text() == leftButton; });
    };
    PaymentConfirmedDialog* confirm = paymentDialog("Cancel");
    if (!confirm) return false;
    tap(confirm->rightButton());
    QPointer<PaymentConfirmedDialog> confirmed = paymentDialog("Receipt");
    if (!confirmed) return false;
    while (confirmed && confirmed->isVisible()) confirmed->tick();
    return waitUntil([&] { return !pay || !pay->isVisible() || !testing::shown(pay); }, 20000);
  }
};

// Every stored version of the store's orders, kept by a trigger of the test's own.
void keepOrderVersions() {
  BackendHarness& h = BackendHarness::shared();
  h.query("CREATE TABLE IF NOT EXISTS public.own_order_versions (id text, version int, data jsonb)");
  h.query(
      "CREATE OR REPLACE FUNCTION public.own_order_versions_keep() RETURNS trigger LANGUAGE plpgsql "
      "SECURITY DEFINER SET search_path = public AS $$ BEGIN "
      "INSERT INTO public.own_order_versions VALUES (NEW.id, NEW.version, NEW.data); RETURN NEW; END $$");
  h.query("DROP TRIGGER IF EXISTS own_order_versions ON app_public.order_tb");
  h.query(
      "CREATE TRIGGER own_order_versions AFTER INSERT OR UPDATE ON app_public.order_tb FOR EACH ROW "
      "EXECUTE FUNCTION public.own_order_versions_keep()");
}

// The stored versions of one order, oldest first.
std::vector<Json> versionsOf(const QString& orderId) {
  const Json rows = BackendHarness::shared().query(
      "SELECT version, data FROM public.own_order_versions WHERE id = $1 ORDER BY version", {orderId});
  return rows.is_array() ? std::vector<Json>(rows.begin(), rows.end()) : std::vector<Json>{};
}

// What a save changes: the order without the stamps every edit and answer write.
Json contentOf(Json order) {
  for (const char* key : {"version", "uuid", "synced", "local_rev", "updated_at"}) order.erase(key);
  if (order.contains("facts") && order["facts"].is_object()) order["facts"].erase("updated_at");
  return order;
}

// Versions 1, 2, ... one per save, each holding a change over the one before.
void expectOneVersionPerChange(const QString& orderId) {
  const auto versions = versionsOf(orderId);
  ASSERT_FALSE(versions.empty()) << orderId.toStdString();
  for (std::size_t i = 0; i < versions.size(); ++i) {
    EXPECT_EQ(versions[i]["version"], Json(static_cast<int>(i) + 1)) << orderId.toStdString();
    if (i > 0)
      EXPECT_FALSE(deepEquals(contentOf(versions[i]["data"]), contentOf(versions[i - 1]["data"])))
          << orderId.toStdString() << " version " << i + 1 << " was written without a change";
  }
}

Json backendRow(const QString& orderId) {
  const Json rows = BackendHarness::shared().query(
      "SELECT version, data FROM app_public.order_tb WHERE id = $1", {orderId});
  return rows.is_array() && rows.size() == 1 ? rows[0] : Json(nullptr);
}

std::size_t listedTimes(const std::vector<const Json*>& list, const QString& id) {
  return std::count_if(list.begin(), list.end(),
                       [&](const Json* o) { return o->value("uuid", Json(nullptr)) == Json(id.toStdString()); });
}

TEST(OwnOrdersBackend, AnOrderSavedWhileTheBackendIsAwayIsTheStationsEverywhere) {
  OpenDemo d;
  const QString problem = d.open();
  ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
  DemoProgram& p = d.p;
  BackendHarness::shared().stopGateway();

  // Dine In on table 3 with the server's PIN, one item, Save.
  ASSERT_TRUE(p.tapTile("dinein"));
  TableSelectPage* tables = p.find<TableSelectPage>();
  ASSERT_NE(tables, nullptr);
  if (!tables->nodeButton("table-3")) tap(tables->nodeButton("room-main"));
  ASSERT_TRUE(waitUntil([&] { return tables->nodeButton("table-3") != nullptr; }));
  tap(tables->nodeButton("table-3"));
  ASSERT_TRUE(p.enterPin("3333"));
  OrderMenuPage* menu = p.find<OrderMenuPage>();
  ASSERT_NE(menu, nullptr) << p.router->location().toStdString();
  ASSERT_TRUE(waitUntil([&] { return d.orderInRoute() != u"new"; }));
  const QString dineIn = d.orderInRoute();
  OrderMenuPanel* panel = menu->pane()->panel();
  panel->tapGroup("grp-drinks");
  QCoro::waitFor(panel->tapCategory("cat-soft"));
  QCoro::waitFor(panel->tapItem("itm-iced-tea"));
  ASSERT_TRUE(p.tapAction("save"));
  ASSERT_NE(p.find<StoreInitPage>(), nullptr) << "Save goes back to the home";
  ASSERT_TRUE(d.idle());
  ASSERT_TRUE(d.orders->isDirty(dineIn.toStdString())) << "the backend is away: nothing was pushed";

  // A register sale on the terminal, taken while the backend is away.
  EcrTransactionResult approved;
  approved.success = true;
  approved.message = "APPROVED";
  approved.approvalCode = "A0001";
  approved.referenceNumber = "R0001";
  approved.cardType = "VISA";
  approved.maskedAccount = "XXXXXXXXXXXX1111";
  approved.approvedAmount = "1200";
  EcrOrder recorder(*d.orders, EcrOrderStore::of(*d.context, [] { return std::optional(PaymentProvider::pax); }));
  const auto sale = awaitTask(recorder.createEcrOrder("1200", EcrMode::sale, approved));
  ASSERT_TRUE(sale.has_value());
  const QString saleId = QString::fromStdString(sale->orderId);

  // What each of the station's screens shows, and the orders' copies listed by the day.
  auto checkEverywhere = [&](const char* when) {
    SCOPED_TRACE(when);
    const auto all = d.orders->todayAllOrders();
    EXPECT_EQ(listedTimes(all, dineIn), 1u);
    EXPECT_EQ(listedTimes(all, saleId), 1u);
    EXPECT_EQ(listedTimes(d.orders->todayLiveOrders(), dineIn), 1u);
    const auto register_ = [&](const auto& offered) {
      return std::count_if(offered.begin(), offered.end(),
                           [&](const auto& t) { return t.orderId == saleId.toStdString(); });
    };
    EXPECT_EQ(register_(_getAdjustableTransactions(all)), 1) << "offered for a tip";
    EXPECT_EQ(register_(_getVoidableTransactions(all)), 1) << "offered for a void";

    StoreInitPage* home = p.find<StoreInitPage>();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(waitUntil([&] { return home->figures().liveOrders == 1; })) << home->figures().liveOrders;

    p.router->go(QStringLiteral("/s/%1/app/recall").arg(p.storeId));
    RecallPage* recall = p.find<RecallPage>();
    ASSERT_NE(recall, nullptr) << p.router->location().toStdString();
    ASSERT_TRUE(waitUntil([&] {
      const auto& tiles = recall->livePane()->tiles();
      return std::count_if(tiles.begin(), tiles.end(), [&](RecallOrderTile* t) {
               return t->data().order_id == dineIn.toStdString();
             }) == 1;
    })) << "recall's live list holds the order once";

    // The table shows taken, and a tap opens its order, not a new one.
    p.router->go(QStringLiteral("/s/") + p.storeId);
    ASSERT_NE(p.find<StoreInitPage>(), nullptr);
    ASSERT_TRUE(p.tapTile("dinein"));
    TableSelectPage* plan = p.find<TableSelectPage>();
    ASSERT_NE(plan, nullptr);
    if (!plan->nodeButton("table-3")) tap(plan->nodeButton("room-main"));
    ASSERT_TRUE(waitUntil([&] { return plan->nodeButton("table-3") != nullptr; }));
    EXPECT_EQ(plan->nodeButton("table-3")->inputs().orderCount, 1);
    tap(plan->nodeButton("table-3"));
    ASSERT_TRUE(p.enterPin("3333"));
    ASSERT_NE(p.find<OrderMenuPage>(), nullptr);
    EXPECT_EQ(d.orderInRoute(), dineIn) << "the table's open order";
    p.router->go(QStringLiteral("/s/") + p.storeId);
    ASSERT_NE(p.find<StoreInitPage>(), nullptr);
  };
  checkEverywhere("while the backend is away");
  EXPECT_EQ(d.orders->dirtyCount(), 2u);

  // The backend is back: after the push each is listed once, as the synced copy.
  ASSERT_TRUE(BackendHarness::shared().startGateway());
  ASSERT_TRUE(waitUntil(
      [&] {
        (void)awaitTask(d.orders->pushDirtyOrders());
        return d.orders->dirtyCount() == 0;
      },
      30000));
  ASSERT_TRUE(d.idle());
  EXPECT_FALSE(backendRow(dineIn).is_null());
  EXPECT_FALSE(backendRow(saleId).is_null());
  checkEverywhere("after the push");
  for (const QString& id : {dineIn, saleId}) {
    EXPECT_FALSE(d.orders->isDirty(id.toStdString())) << id.toStdString();
    EXPECT_EQ(d.orders->getById(id.toStdString())->value("version", Json()), backendRow(id).value("version", Json()))
        << id.toStdString();
  }
}

// Two orders paid in cash and left dirty by marks written after their saves, a third on
// the pay panel with the card chosen; the station's push sends all three, then the
// terminal approves. The backend holds the card payment, nothing goes to review, and
// each order's versions go up by one per save.
TEST(OwnOrdersBackend, ACardSaleAfterAPushOfTheStationsOrdersIsNoConflict) {
  OpenDemo d;
  const QString problem = d.open();
  ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
  DemoProgram& p = d.p;
  keepOrderVersions();

  std::vector<QString> paid;
  for (int i = 0; i < 2; ++i) {
    const QString id = d.togoWithSteak();
    ASSERT_FALSE(id.isEmpty()) << p.router->location().toStdString();
    ASSERT_TRUE(d.payCash());
    ASSERT_NE(p.find<StoreInitPage>(), nullptr);
    ASSERT_TRUE(d.idle());
    paid.push_back(id);
  }
  // A mark written after each order's last save, as a later step writes one.
  for (const QString& id : paid) awaitTask([&]() -> QCoro::Task<int> {
      co_await d.orders->markPacked(id.toStdString(), -1);
      co_return 0;
    }());

  const QString card = d.togoWithSteak();
  ASSERT_FALSE(card.isEmpty());
  ASSERT_TRUE(p.tapAction("pay"));
  PayPanel* pay = p.find<PayPanel>();
  ASSERT_NE(pay, nullptr) << p.router->location().toStdString();
  QPointer<QPushButton> choose = pay->payButton(PayMethod::credit_card);
  ASSERT_NE(choose, nullptr);
  tap(choose);
  ASSERT_TRUE(waitUntil([&] { return !choose && pay->logic().method() == PayMethod::credit_card; }));

  // The push while the pay panel holds the order.
  EXPECT_EQ(awaitTask(d.orders->pushDirtyOrders()), 3);
  ASSERT_FALSE(backendRow(card).is_null()) << "the push sent the order on the pay panel";

  tap(pay->payButton(PayMethod::credit_card));
  testing::expectClosedWithOnePayment(p.storeId, card, "CREDIT", testing::taxedTotal({{"menu", "itm-steak-frites"}}));
  ASSERT_TRUE(d.idle());
  EXPECT_EQ(d.orders->conflictCount(), 0);
  for (const QString& id : {paid[0], paid[1], card}) {
    SCOPED_TRACE(id.toStdString());
    const Json* held = d.orders->getById(id.toStdString());
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held->value("is_conflict", Json(false)), Json(true));
    EXPECT_FALSE(d.orders->isDirty(id.toStdString()));
    EXPECT_EQ(held->value("version", Json(nullptr)), backendRow(id)["version"]);
    expectOneVersionPerChange(id);
  }
}

// A to-go order paid in cash: the receipt prints after the payment's save and marks the
// order receipted. That mark is saved with it at once; nothing is left for a later push
// to write, and every version holds a change.
TEST(OwnOrdersBackend, APaidOrdersMarksGoOutWithItNotWithALaterPush) {
  OpenDemo d;
  const QString problem = d.open();
  ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
  DemoProgram& p = d.p;
  keepOrderVersions();

  const QString id = d.togoWithSteak();
  ASSERT_FALSE(id.isEmpty());
  const std::size_t printed = testing::jobs(p.receiptPrinter).size();
  ASSERT_TRUE(d.payCash());
  ASSERT_TRUE(waitUntil([&] { return testing::jobs(p.receiptPrinter).size() > printed; }, 20000)) << "no receipt";
  ASSERT_TRUE(d.idle());
  testing::expectClosedWithOnePayment(p.storeId, id, "CASH", testing::taxedTotal({{"menu", "itm-steak-frites"}}));

  EXPECT_FALSE(d.orders->isDirty(id.toStdString())) << "nothing left for a later push";
  const Json row = backendRow(id);
  EXPECT_EQ(row["data"].value("receipted", Json(false)), Json(true)) << "the receipt's mark is on the backend";
  const Json version = row["version"];
  EXPECT_EQ(awaitTask(d.orders->pushDirtyOrders()), 0);
  EXPECT_EQ(backendRow(id)["version"], version);
  expectOneVersionPerChange(id);
}

}  // namespace
}  // namespace kestrio
