// The kiosk and tableside card payment on the demo store, offscreen over the real
// gateway, tapped as a guest would: the real Pay button, tip and signature dialogs, the
// simulated PAX terminal behind the program's bridge, and the store's printers on
// loopback listeners. What reaches the printers, the backend row and the outbox is read
// where it lands.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "app/apps/kiosk/dialogs/payment_success_dialog.h"
#include "app/apps/kiosk/dialogs/signature_dialog.h"
#include "app/apps/kiosk/dialogs/tip_dialog.h"
#include "app/apps/kiosk/screens/kiosk_cover_page.h"
#include "app/apps/kiosk/screens/kiosk_order_page.h"
#include "app/apps/kiosk/screens/self_service_screen_parts.h"
#include "app/apps/kiosk/widgets/self_service_cart_pane.h"
#include "app/apps/kiosk/widgets/self_service_tile.h"
#include "app/apps/tableside/screens/tableside_cover_page.h"
#include "app/apps/tableside/screens/tableside_order_page.h"
#include "app/domain/orders/ticket_number.h"
#include "app/pages/store/store_init_page.h"
#include "app/pages/test/demo_program.h"
#include "app/platform/await_task_for_test.h"
#include "app/router/router.h"
#include "app/shell/app_frame.h"
#include "app/state/orders/order_session.h"
#include "app/state/setting_session.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/state/store/store_task_owner.h"
#include "app/store/store_boundary.h"
#include "app/store/store_session.h"
#include "app/widgets/pinpad_dialog.h"
#include "backend/harness/backend_harness.h"
#include "host/terminal_library/simulated_terminal_library.h"
#include "tools/demo_printer/escpos_rendering.h"

namespace kestrio {
namespace {

using backend::BackendHarness;
using testing::DemoProgram;
using testing::jobs;
using testing::money;
using testing::tap;
using testing::waitUntil;

QString selfPayReadable(const QByteArray& job) { return demo_printer::renderEscPos(job).text; }

// The demo store opened on "Counter 1", whose terminal is the simulated PAX one.
struct SelfPayDemo {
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
  void set(const char* document, std::vector<std::string> path, Json value) {
    SettingSession* doc = context->session(document);
    ASSERT_NE(doc, nullptr) << document;
    (void)awaitTask(doc->set_curr_and_save(std::move(path), std::move(value)));
  }
  bool idle(int ms = 20000) {
    return waitUntil([&] { return boundary->session()->tasks().running() == 0; }, ms);
  }
  terminal::SimulatedTerminalLibrary* terminal() const {
    return dynamic_cast<terminal::SimulatedTerminalLibrary*>(&terminal::platformTerminalLibrary());
  }
};

// A tile whose "+" puts its item straight into the cart (one price, no modifier groups),
// and that item's menu id.
std::pair<SelfServiceMenuItemTile*, std::string> selfPayPlainTile(SelfServiceOrderScreen* page) {
  for (const auto& category : page->state().categories()) {
    page->tapCategory(category.id);
    page->render();
    for (QWidget* cell : page->grid()->built()) {
      SelfServiceMenuItemTile* tile = nullptr;
      for (QObject* child : cell ? cell->children() : QObjectList())
        if (auto* t = dynamic_cast<SelfServiceMenuItemTile*>(child)) tile = t;
      if (!tile || !tile->addButton() || tile->data().multiPrice) continue;
      const auto& items = page->state().items();
      const auto record = std::find_if(items.begin(), items.end(), [&](const Json& r) {
        return QString::fromStdString(self_service::textOf(r.value("name", Json()))) == tile->data().itemName;
      });
      if (record == items.end() || record->value("has_mods", Json()) == Json(true)) continue;
      // The screen's records leave out the modifier popup: the seed's menu has it.
      const std::string id = self_service::textOf(record->value("id", Json()));
      const Json node = testing::seedData("menu")["menu"].value(id, Json::object());
      const Json popup = node.value("modifier", Json::object()).value("popup", Json::object());
      if (popup.value("enable", false) != true) return {tile, id};
    }
  }
  return {nullptr, {}};
}

// Taps the cart's big button (Pay on the kiosk; Place Order or Pay on tableside) once it
// shows with that text, opening the cart first. The pane is built again on each change,
// so the button is found and tapped in one go.
bool selfPayTapCartAction(SelfServiceOrderScreen* page, const std::function<SelfServiceCartPane*()>& pane,
                          const std::function<void()>& openCart, const QString& text) {
  (void)page;
  if (!pane()) openCart();
  return waitUntil(
      [&] {
        if (!pane()) return false;
        for (auto* b : pane()->findChildren<QPushButton*>(QStringLiteral("summaryAction")))
          // A button still sliding in is too narrow to take the tap.
          if (b->isVisible() && b->isEnabled() && b->text().contains(text) && b->width() > 120) {
            tap(b);
            return true;
          }
        return false;
      },
      10000);
}

// The guest's part of a card sale: 18 % in the tip dialog, Continue; a stroke on the
// signature pad, Confirm. `beforeSigning` runs while the signature dialog is shown, after
// the terminal approved. Answers the tip chosen, in dollars; negative when a dialog did
// not show.
double selfPayTipAndSign(DemoProgram& p, const std::function<void()>& beforeSigning = {}) {
  TipDialog* tip = p.find<TipDialog>();
  if (!tip) return -1;
  const auto& percents = tip->percents();
  const auto at = std::find(percents.begin(), percents.end(), 0.18);
  if (at == percents.end()) return -1;
  const int index = int(at - percents.begin());
  if (index >= int(tip->presetButtons().size())) return -1;
  tap(tip->presetButtons()[index]);
  const double chosen = tip->currentTip();
  tap(tip->continueButton());
  SignatureDialog* sign = p.find<SignatureDialog>();
  if (!sign) return -1;
  if (beforeSigning) beforeSigning();
  QPointer<SignaturePad> pad = sign->pad();
  // Confirm opens once something is drawn; the pad takes strokes once it is laid out.
  const bool drawn = waitUntil(
      [&] {
        if (!pad || !pad->isVisible() || pad->width() < 100 || pad->height() < 60) return false;
        QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(30, 30));
        for (int x = 40; x <= 90; x += 10) QTest::mouseMove(pad, QPoint(x, 30 + (x % 20)));
        QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(90, 40));
        return sign->confirmButton()->isEnabled();
      },
      10000);
  if (!drawn) return -1;
  tap(sign->confirmButton());
  return chosen;
}

// The order's backend row, or null.
Json selfPayRow(const QString& storeId, const std::string& orderId) {
  const Json rows = BackendHarness::shared().query(
      "SELECT status, data FROM app_public.order_tb WHERE id = $1 AND store_id = $2::uuid",
      {QString::fromStdString(orderId), storeId});
  return rows.is_array() && rows.size() == 1 ? rows[0] : Json(nullptr);
}

std::int64_t selfPayCents(double dollars) { return std::llround(dollars * 100); }

// Starts the gateway again however the test ends, so the tests after it have one.
struct SelfPayGatewayBack {
  bool stopped = false;
  void stop() {
    BackendHarness::shared().stopGateway();
    stopped = true;
  }
  bool start() {
    stopped = !BackendHarness::shared().startGateway();
    return !stopped;
  }
  ~SelfPayGatewayBack() {
    if (stopped) BackendHarness::shared().startGateway();
  }
};

// The kiosk with one plain item in its cart, paid by tapping Pay; the draft's id and
// the item's id. Leaves the guest at the tip dialog.
struct SelfPayKioskCart {
  QPointer<KioskOrderPage> page;
  std::string orderId;
  std::string itemId;
};

SelfPayKioskCart selfPayKioskCart(SelfPayDemo& d) {
  SelfPayKioskCart cart;
  d.p.router->go(QStringLiteral("/s/%1/app/kiosk").arg(d.p.storeId));
  cart.page = d.p.find<KioskOrderPage>();
  if (!cart.page) return cart;
  auto [tile, itemId] = selfPayPlainTile(cart.page);
  if (!tile) return cart;
  cart.itemId = itemId;
  tile->addButton()->click();
  if (!waitUntil([&] { return cart.page->cartCount() == 1 && cart.page->state().draftOrderId(); }, 20000)) return cart;
  cart.orderId = *cart.page->state().draftOrderId();
  KioskOrderPage* page = cart.page;
  if (!selfPayTapCartAction(
          page, [page] { return page->cartPane(); }, [page] { page->cartButton()->click(); }, QStringLiteral("$")))
    cart.orderId.clear();
  return cart;
}

TEST(SelfServicePayBackend, KioskPaidOnTheTerminalPrintsSendsPushesAndReturnsToTheCover) {
  SelfPayDemo d;
  const QString problem = d.open();
  ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
  d.set("kiosk_admin", {"data", "auto_receipt"}, true);
  auto* terminal = d.terminal();
  ASSERT_NE(terminal, nullptr);
  const std::size_t batched = terminal->batch().size();

  const SelfPayKioskCart cart = selfPayKioskCart(d);
  ASSERT_FALSE(cart.orderId.empty()) << d.p.router->location().toStdString();
  const std::int64_t itemsTotal = testing::taxedTotal({{"menu", cart.itemId.c_str()}});
  const double tip = selfPayTipAndSign(d.p);
  ASSERT_GT(tip, 0) << "the tip and signature dialogs";
  const std::int64_t subtotal = testing::menuSubtotal({{"menu", cart.itemId.c_str()}});
  EXPECT_EQ(money(selfPayCents(tip)), money(std::llround(double(subtotal) * 0.18))) << "18 % of the subtotal";
  const std::int64_t charged = itemsTotal + selfPayCents(tip);

  QPointer<PaymentSuccessDialog> success = d.p.find<PaymentSuccessDialog>({}, 30000);
  if (success.isNull()) d.p.frame->grab().save("/tmp/spe2e_fail1.png");
  ASSERT_FALSE(success.isNull()) << "no success dialog";
  EXPECT_EQ(success->buttonText(), "No Thanks (15)");
  ASSERT_TRUE(waitUntil([&] { return success && success->secondsLeft() < 15; }, 5000)) << "no countdown";
  EXPECT_TRUE(success->buttonText().startsWith("No Thanks (1")) << success->buttonText().toStdString();

  // The terminal took the tipped amount once.
  const auto batch = terminal->batch();
  ASSERT_EQ(batch.size(), batched + 1);
  EXPECT_EQ(QString::fromStdU16String(batch.back().amount), QString::number(charged));

  // Sent to the kitchen, numbered and pushed, paid once.
  ASSERT_TRUE(waitUntil([&] { return !jobs(d.p.kitchenPrinter).empty(); }, 20000)) << "no kitchen ticket";
  const auto order = d.orders->snapshot(cart.orderId);
  ASSERT_TRUE(order.has_value());
  ASSERT_TRUE(order->contains("daily_seq")) << order->dump();
  const std::string number = std::to_string(order->at("daily_seq").get<int>());
  const std::string itemName = d.orders->snapshot(cart.orderId)->at("data").at("details").at(0).value("name", "");
  const QString kitchen = selfPayReadable(jobs(d.p.kitchenPrinter).front());
  EXPECT_TRUE(kitchen.contains(QString::fromStdString(itemName))) << kitchen.toStdString();
  testing::expectClosedWithOnePayment(d.p.storeId, QString::fromStdString(cart.orderId), "CREDIT", charged);
  const Json row = selfPayRow(d.p.storeId, cart.orderId);
  ASSERT_FALSE(row.is_null());
  EXPECT_EQ(row["data"].value("daily_seq", Json()), order->at("daily_seq"));
  const Json& pay = row["data"]["data"]["pay"][0];
  EXPECT_EQ(pay["gw_kind"], "PAX");
  EXPECT_EQ(pay["kind"], "kiosk");
  EXPECT_EQ(pay["trans_id"], QString::fromStdU16String(batch.back().referenceNumber).toStdString());
  EXPECT_FALSE(pay["ext_info"].value("signature", std::string()).empty()) << "the guest's signature is kept";
  EXPECT_EQ(row["data"]["data"]["order"]["grat"]["data"]["tip"]["amount"], money(selfPayCents(tip)).toStdString());

  // The automatic receipt with the card's merchant slip.
  ASSERT_TRUE(waitUntil([&] { return !jobs(d.p.receiptPrinter).empty(); }, 20000)) << "no receipt";
  ASSERT_TRUE(d.idle());
  QString printed;
  for (const QByteArray& job : jobs(d.p.receiptPrinter)) printed += selfPayReadable(job);
  for (const QString& text : {QString::fromStdString(itemName), QStringLiteral("MERCHANT COPY"),
                              QStringLiteral("$") + money(charged)})
    EXPECT_TRUE(printed.contains(text)) << text.toStdString() << "\n" << printed.toStdString();

  // The countdown ends the dialog by itself and the cover takes the screen's place.
  ASSERT_TRUE(waitUntil([&] { return success.isNull() || !success->isVisible(); }, 25000));
  ASSERT_NE(d.p.find<KioskCoverPage>(), nullptr) << d.p.router->location().toStdString();
  EXPECT_EQ(d.p.router->location(), QStringLiteral("/s/%1/app/kiosk_cover").arg(d.p.storeId));
  EXPECT_TRUE(waitUntil([&] { return cart.page.isNull(); })) << "the cover replaced the order screen";
}

TEST(SelfServicePayBackend, WithoutAReceiptPrinterTheDialogOpensAndItsEmailReachesTheOutbox) {
  SelfPayDemo d;
  const QString problem = d.open();
  ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
  d.set("kiosk_admin", {"data", "auto_receipt"}, true);
  d.set("kiosk_admin", {"data", "email_receipt"}, true);
  d.set("printers", {"data", "receipt", "printers"}, Json::array());

  const SelfPayKioskCart cart = selfPayKioskCart(d);
  ASSERT_FALSE(cart.orderId.empty()) << d.p.router->location().toStdString();
  ASSERT_GT(selfPayTipAndSign(d.p), 0);
  QPointer<PaymentSuccessDialog> success = d.p.find<PaymentSuccessDialog>({}, 30000);
  ASSERT_FALSE(success.isNull()) << "the missing printer ends the run before the dialog";
  EXPECT_TRUE(jobs(d.p.receiptPrinter).empty());

  // The guest asks for the receipt by e-mail.
  auto* email = d.p.find<QPushButton>([](QPushButton* b) { return b->objectName() == "successEmail"; });
  ASSERT_NE(email, nullptr) << success->sectionText().toStdString();
  tap(email);
  ASSERT_EQ(success->mode(), ReceiptMode::email);
  const QString address = QStringLiteral("guest-%1@example.test").arg(QString::fromStdString(cart.orderId).left(8));
  QTest::keyClicks(success->contactField(), address);
  auto* send = d.p.find<QPushButton>([](QPushButton* b) { return b->objectName() == "successSend"; });
  ASSERT_NE(send, nullptr);
  tap(send);
  ASSERT_TRUE(waitUntil([&] { return success && success->mode() == ReceiptMode::sent; }, 30000))
      << (success && success->sendError() ? success->sendError()->toStdString() : std::string("closed"));
  EXPECT_EQ(success->buttonText(), "Done (15)");

  Json mail;
  ASSERT_TRUE(waitUntil(
      [&] {
        mail = BackendHarness::shared().query("SELECT channel, body, order_id FROM dev.outbox WHERE recipient = $1",
                                              {address});
        return mail.is_array() && !mail.empty();
      },
      10000))
      << mail.dump();
  ASSERT_EQ(mail.size(), 1u) << mail.dump();
  EXPECT_EQ(mail[0]["channel"], "email");
  const QString body = QString::fromStdString(mail[0]["body"].get<std::string>());
  const QString link = QStringLiteral("/receipt/%1/").arg(d.p.storeId);
  EXPECT_TRUE(body.contains(link)) << body.toStdString();
  EXPECT_TRUE(body.contains(QString::fromStdString(cart.orderId))) << body.toStdString();

  // Closed 15 s after the receipt went, then the cover.
  ASSERT_TRUE(waitUntil([&] { return success.isNull() || !success->isVisible(); }, 25000));
  ASSERT_NE(d.p.find<KioskCoverPage>(), nullptr) << d.p.router->location().toStdString();
}

TEST(SelfServicePayBackend, TheGatewayStoppedBeforeTheSendPrintsUnderTheLocalNumberAndNumbersOnItsReturn) {
  SelfPayDemo d;
  const QString problem = d.open();
  ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
  SelfPayGatewayBack gateway;
  const SelfPayKioskCart cart = selfPayKioskCart(d);
  ASSERT_FALSE(cart.orderId.empty()) << d.p.router->location().toStdString();
  const std::int64_t itemsTotal = testing::taxedTotal({{"menu", cart.itemId.c_str()}});
  // The terminal has approved; the backend goes away before anything is numbered or uploaded.
  const double tip = selfPayTipAndSign(d.p, [&] { gateway.stop(); });
  ASSERT_GT(tip, 0);
  QPointer<PaymentSuccessDialog> success = d.p.find<PaymentSuccessDialog>({}, 60000);
  // The kitchen does not wait for the backend: the ticket prints under the station's own
  // number while the gateway is still down.
  const bool printed = waitUntil([&] { return !jobs(d.p.kitchenPrinter).empty(); }, 20000);
  const auto local = d.orders->snapshot(cart.orderId);
  const bool started = gateway.start();
  ASSERT_FALSE(success.isNull()) << "the failed upload ends the run before the dialog";
  ASSERT_TRUE(printed) << "no kitchen ticket while the backend was away";
  ASSERT_TRUE(started);
  ASSERT_TRUE(local.has_value());
  ASSERT_EQ(local->at("data").at("pay").size(), 1u) << "paid on the station while the backend was away";
  EXPECT_EQ(local->value("daily_seq", Json()), -1) << "no shared number yet";
  const std::string localNumber = local->value("local_seq", std::string());
  ASSERT_TRUE(isLocalTicketNumber(localNumber)) << local->dump();
  EXPECT_NE(localNumber.find(d.context->station()->toStdString()), std::string::npos) << localNumber;
  const QString ticket = selfPayReadable(jobs(d.p.kitchenPrinter).front());
  EXPECT_TRUE(ticket.contains(QStringLiteral("#") + QString::fromStdString(localNumber))) << ticket.toStdString();
  EXPECT_FALSE(d.orders->needsKitchenPrint(cart.orderId)) << "marked sent as any send marks it";
  ASSERT_TRUE(d.orders->isDirty(cart.orderId)) << "kept to be pushed";

  // The backend is back: the order session's push sends it, paid once.
  ASSERT_TRUE(waitUntil(
      [&] {
        (void)awaitTask(d.orders->pushDirtyOrders());
        return !d.orders->isDirty(cart.orderId);
      },
      30000));
  testing::expectClosedWithOnePayment(d.p.storeId, QString::fromStdString(cart.orderId), "CREDIT",
                                      itemsTotal + selfPayCents(tip));
  ASSERT_TRUE(waitUntil([&] { return success.isNull() || !success->isVisible(); }, 25000));
  ASSERT_NE(d.p.find<KioskCoverPage>(), nullptr) << d.p.router->location().toStdString();

  // The store's next try numbers the order, with the screen long gone: the shared number
  // on the station and the backend, the local one kept, the ticket not printed again.
  Json number;
  ASSERT_TRUE(waitUntil(
      [&] {
        number = d.orders->snapshot(cart.orderId)->value("daily_seq", Json());
        return number.is_number() && number.get<int>() > 0;
      },
      45000))
      << number.dump();
  EXPECT_EQ(d.orders->snapshot(cart.orderId)->value("local_seq", std::string()), localNumber);
  ASSERT_TRUE(waitUntil(
      [&] {
        const Json row = selfPayRow(d.p.storeId, cart.orderId);
        return !row.is_null() && row["data"].value("daily_seq", Json()) == number;
      },
      20000));
  EXPECT_EQ(selfPayRow(d.p.storeId, cart.orderId)["data"].value("local_seq", std::string()), localNumber);
  // The display job kept while the backend was away goes in with the ticket's number.
  Json displayJobs;
  ASSERT_TRUE(waitUntil(
      [&] {
        displayJobs = BackendHarness::shared().query(
            "SELECT local_seq FROM app_public.kds_jobs WHERE order_id = $1 AND job_type = 'kds'",
            {QString::fromStdString(cart.orderId)});
        return displayJobs.is_array() && !displayJobs.empty();
      },
      45000))
      << "no display job";
  for (const Json& job : displayJobs) EXPECT_EQ(job.value("local_seq", Json()), localNumber) << displayJobs.dump();
  ASSERT_TRUE(d.idle());
  EXPECT_EQ(jobs(d.p.kitchenPrinter).size(), 1u);
  EXPECT_FALSE(d.orders->needsKitchenPrint(cart.orderId));
}

TEST(SelfServicePayBackend, TableSidePaysWithoutAKitchenSendOrANumberAndTheNextAddStartsANewDraft) {
  SelfPayDemo d;
  const QString problem = d.open();
  ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
  d.set("table_side_admin", {"data", "table_map"}, Json{{"Counter 1", "T7"}});
  d.set("table_side_admin", {"data", "credit_pay"}, true);
  auto* terminal = d.terminal();
  ASSERT_NE(terminal, nullptr);
  const std::size_t batched = terminal->batch().size();

  d.p.router->go(QStringLiteral("/s/%1/app/table_side").arg(d.p.storeId));
  TableSideCoverPage* cover = d.p.find<TableSideCoverPage>();
  ASSERT_NE(cover, nullptr) << d.p.router->location().toStdString();
  QTest::mouseClick(cover->body(), Qt::LeftButton, {}, QPoint(4, 4));
  QPointer<TableSideOrderPage> table = d.p.find<TableSideOrderPage>();
  ASSERT_FALSE(table.isNull()) << d.p.router->location().toStdString();

  // One item, placed: the kitchen has it and the order its number.
  auto [tile, itemId] = selfPayPlainTile(table);
  ASSERT_NE(tile, nullptr);
  tile->addButton()->click();
  ASSERT_TRUE(waitUntil([&] { return table->cartCount() == 1 && table->state().draftOrderId(); }, 20000));
  const std::string orderId = *table->state().draftOrderId();
  TableSideOrderPage* screen = table;
  const auto pane = [screen] { return screen->cartPane(); };
  const auto openCart = [screen] { screen->cartButton()->click(); };
  ASSERT_TRUE(selfPayTapCartAction(screen, pane, openCart, QStringLiteral("Place Order")));
  // Placing is the dispatcher's send, with its staff PIN on this store.
  if (d.p.find<PinPadSheet>({}, 3000)) ASSERT_TRUE(d.p.enterPin("1111"));
  const bool placed = waitUntil([&] { return !jobs(d.p.kitchenPrinter).empty(); }, 20000);
  if (!placed) d.p.frame->grab().save("/tmp/spe2e_fail4.png");
  ASSERT_TRUE(placed) << "placing sends to the kitchen";
  ASSERT_TRUE(d.idle());
  const std::size_t kitchenJobs = jobs(d.p.kitchenPrinter).size();
  const Json numberBefore = d.orders->snapshot(orderId)->value("daily_seq", Json());

  // Pay.
  ASSERT_TRUE(selfPayTapCartAction(screen, pane, openCart, QStringLiteral("Pay")));
  const double tip = selfPayTipAndSign(d.p);
  ASSERT_GT(tip, 0);
  QPointer<PaymentSuccessDialog> success = d.p.find<PaymentSuccessDialog>({}, 30000);
  ASSERT_FALSE(success.isNull());
  // The guest closes the dialog; the screen stays.
  tap(success->bottomButton());
  ASSERT_TRUE(waitUntil([&] { return success.isNull() || !success->isVisible(); }, 10000));
  ASSERT_FALSE(table.isNull()) << "tableside stays on its order screen";
  ASSERT_EQ(terminal->batch().size(), batched + 1);
  const std::int64_t charged = testing::taxedTotal({{"menu", itemId.c_str()}}) + selfPayCents(tip);
  testing::expectClosedWithOnePayment(d.p.storeId, QString::fromStdString(orderId), "CREDIT", charged);
  EXPECT_EQ(selfPayRow(d.p.storeId, orderId)["data"]["data"]["pay"][0]["kind"], "tableside");
  ASSERT_TRUE(d.idle());
  EXPECT_EQ(jobs(d.p.kitchenPrinter).size(), kitchenJobs) << "the payment sends nothing to the kitchen";
  EXPECT_EQ(d.orders->snapshot(orderId)->value("daily_seq", Json()), numberBefore) << "nor numbers the order";
  EXPECT_TRUE(jobs(d.p.receiptPrinter).empty()) << "no automatic receipt on tableside";

  // The next add is a new order.
  ASSERT_FALSE(table.isNull());
  EXPECT_FALSE(table->state().draftOrderId().has_value());
  auto [again, againId] = selfPayPlainTile(table);
  ASSERT_NE(again, nullptr);
  again->addButton()->click();
  ASSERT_TRUE(waitUntil([&] { return table->state().draftOrderId().has_value(); }, 20000));
  EXPECT_NE(*table->state().draftOrderId(), orderId);
  const auto fresh = d.orders->snapshot(*table->state().draftOrderId());
  ASSERT_TRUE(fresh.has_value());
  EXPECT_TRUE(fresh->at("data").value("pay", Json::array()).empty());
  EXPECT_EQ(fresh->at("data").at("details").size(), 1u);
}

}  // namespace
}  // namespace kestrio
