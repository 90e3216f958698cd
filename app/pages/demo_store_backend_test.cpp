// The demo store end to end, offscreen, over the real gateway: the seeded store opens
// as "Counter 1" through the program's store route, a dine-in order is taken on the
// order screens, sent (kitchen ticket on the kitchen printer, a KDS job for "Kitchen"),
// paid in cash (receipt with its total and the drawer kick), then a second order is
// paid by card on the simulated PAX terminal. The printers are loopback listeners on
// free ports, the terminal is the program's own bridge over the simulated library.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <cmath>

#include "app/apps/kestrio_online/public_scan_and_order_page.h"
#include "app/apps/kestrio_online/scan_and_order_page.h"
#include "app/apps/online_order/widgets/otp_gate.h"
#include "app/widgets/bottom_sheet.h"
#include <QLineEdit>
#include <QToolButton>
#include "app/apps/orders/ticket/order_action_button.h"
#include "app/apps/orders/dispatcher/order_ui_dispatcher.h"
#include "app/services/orders/order_ui_services.h"
#include "app/state/store/snack.h"
#include "app/apps/orders/page/order_item_edit.h"
#include "app/apps/orders/page/order_menu_page.h"
#include "app/apps/orders/page/order_menu_panel.h"
#include "app/apps/orders/entry/table_select_page.h"
#include "app/apps/payments/views/pay_panel.h"
#include "app/apps/payments/views/payment_confirmed_dialog.h"
#include "app/apps/timecard/all_cards/all_timecard_page.h"
#include "app/apps/timecard/home/timecard_home.h"
#include "app/pages/store/store_init_page.h"
#include "app/pages/test/demo_program.h"
#include "app/pages/test/routed_program.h"
#include "app/platform/local_box.h"
#include "app/platform/preferences.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/supabase_options.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/router/router.h"
#include "app/router/router_outlet.h"
#include "app/services/events/store_events_service.h"
#include "app/services/print_jobs/print_job_session.h"
#include "app/services/print_jobs/tcp_print_job_printer.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/shell/app_frame.h"
#include "app/state/day/timecard_session.h"
#include "app/state/orders/order_session.h"
#include "app/store/store_boundary.h"
#include "app/state/store/store_context.h"
#include "app/store/store_parts_factory.h"
#include "app/state/store/store_providers.h"
#include "app/widgets/pinpad_dialog.h"
#include "backend/gateway/seed.h"
#include "backend/harness/backend_harness.h"
#include "host/binary_messenger.h"
#include "host/terminal_bridge/terminal_groups.h"
#include "host/terminal_library/simulated_terminal_library.h"
#include "tools/demo_printer/escpos_rendering.h"

namespace kestrio {
namespace {

using backend::BackendHarness;
using testing::DemoProgram;
using testing::expectClosedWithOnePayment;
using testing::jobs;
using testing::money;
using testing::tap;
using testing::taxedTotal;
using testing::waitUntil;

QString readable(const QByteArray& job) { return demo_printer::renderEscPos(job).text; }

// A label of that text is drawn in the window now: shown, with some of it not covered.
bool textOnScreen(QWidget* root, const QString& text) {
  for (QLabel* label : root->window()->findChildren<QLabel*>())
    if (label->isVisible() && label->text() == text && !label->visibleRegion().isEmpty()) return true;
  return false;
}

TEST(DemoStoreBackend, DineInSentPaidInCashThenACardSale) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  // The guest pages' address, as run.sh gives it, for the receipt's tip QR code.
  p.services.publicWebBase = QStringLiteral("http://127.0.0.1:54321");
  p.parts->setPublicWebBase(p.services.publicWebBase);

  // The store route opens the seeded store; its first open takes "Counter 1".
  p.router->go(QStringLiteral("/s/") + p.storeId);
  StoreInitPage* home = p.find<StoreInitPage>({}, 60000);
  ASSERT_NE(home, nullptr) << p.router->location().toStdString();
  auto* boundary = p.frame->findChild<StoreBoundary*>();
  ASSERT_TRUE(boundary && boundary->session());
  StoreContext* context = boundary->session()->context();
  ASSERT_TRUE(waitUntil([&] { return context->station() == QStringLiteral("Counter 1"); }, 20000));

  // Dine In: the entry flow asks for the table.
  ASSERT_TRUE(p.tapTile("dinein"));
  TableSelectPage* tables = p.find<TableSelectPage>();
  ASSERT_NE(tables, nullptr) << "Dine In asks for the table";
  if (!tables->nodeButton("table-1")) tap(tables->nodeButton("room-main"));
  ASSERT_TRUE(waitUntil([&] { return tables->nodeButton("table-1") != nullptr; }));
  tap(tables->nodeButton("table-1"));
  ASSERT_TRUE(p.enterPin("3333")) << "the server's PIN";

  // The order page of the new order: the burger with its required doneness and a
  // priced topping, then an iced tea, tapped as a finger would.
  OrderMenuPage* menu = p.find<OrderMenuPage>();
  ASSERT_NE(menu, nullptr) << p.router->location().toStdString();
  ASSERT_TRUE(waitUntil([&] { return p.router->location().section(u'/', 4, 4) != u"new"; }));
  const QString dineIn = p.router->location().section(u'/', 4, 4);
  OrderSession* orders = boundary->providers()->read<OrderSession>();
  ASSERT_NE(orders, nullptr);
  // The modifier lines of the order's first line, as "Medium" or "Extra Cheese".
  auto modifiers = [&] {
    QStringList names;
    const auto order = orders->snapshot(dineIn.toStdString());
    if (!order || order->at("data").at("details").empty()) return names;
    for (const Json& sub : order->at("data").at("details").at(0).value("subs", Json::array()))
      names << QString::fromStdString(sub.value("name", ""));
    return names;
  };
  OrderMenuPanel* panel = menu->pane()->panel();
  QCoro::waitFor(panel->tapCategory("cat-mains"));
  QCoro::waitFor(panel->tapItem("itm-build-your-burger"));
  ASSERT_TRUE(waitUntil([&] { return menu->pane()->editPane() != nullptr; }));
  OrderItemEditPane* edit = menu->pane()->editPane();
  // The toppings take a modifier once "No" or "Extra" is chosen.
  struct Tap {
    const char* tile;
    std::function<bool()> done;
  };
  const Tap taps[] = {
      {"mod-tile-mod-medium", [&] { return modifiers() == QStringList{"Medium"}; }},
      {"action-act-extra",
       [&] { return edit->chosenAction("mgrp-toppings") == std::optional<std::string>("act-extra"); }},
      {"mod-tile-mod-cheese",
       [&] {
         return modifiers() == QStringList({"Medium", "Extra Cheese"});
       }},
  };
  for (const Tap& t : taps) {
    QWidget* tile = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      // A locked grid's tiles are disabled until the choice that opens it is drawn.
      for (QWidget* w : edit->findChildren<QWidget*>(QString::fromLatin1(t.tile)))
        if (w->isVisible() && w->isEnabled()) tile = w;
      return tile != nullptr;
    })) << t.tile;
    tap(tile);
    ASSERT_TRUE(waitUntil(t.done)) << t.tile << ": " << modifiers().join(", ").toStdString();
  }
  tap(edit->okButton());
  panel->tapGroup("grp-drinks");
  QCoro::waitFor(panel->tapCategory("cat-soft"));
  QCoro::waitFor(panel->tapItem("itm-iced-tea"));
  const std::int64_t expectedTotal =
      taxedTotal({{"menu", "itm-build-your-burger"}, {"modifier", "mod-cheese"}, {"menu", "itm-iced-tea"}});
  ASSERT_FALSE(dineIn.isEmpty()) << p.router->location().toStdString();

  // Send, with the owner's PIN: the ticket reaches the kitchen printer and the
  // kitchen display gets its job.
  ASSERT_TRUE(p.tapAction("send"));
  ASSERT_TRUE(p.enterPin("1111"));
  ASSERT_TRUE(waitUntil([&] { return !jobs(p.kitchenPrinter).empty(); }, 20000)) << "no kitchen ticket";
  const QString ticket = readable(jobs(p.kitchenPrinter).front());
  // The double-size name wraps at the blank before its last word.
  for (const char* text : {"Dine In #", "Build Your", "Burger", "Medium", "Extra Cheese"})
    EXPECT_TRUE(ticket.contains(QString::fromUtf8(text))) << text << "\n" << ticket.toStdString();
  EXPECT_FALSE(ticket.contains(QStringLiteral("Iced Tea"))) << "soft drinks have no kitchen printer";
  Json kds;
  ASSERT_TRUE(waitUntil(
      [&] {
        kds = BackendHarness::shared().query(
            "SELECT station_id, job_type, status, items FROM app_public.kds_jobs WHERE store_id = $1::uuid AND "
            "order_id = $2",
            {p.storeId, dineIn});
        return kds.is_array() && !kds.empty();
      },
      20000))
      << "no KDS job";
  EXPECT_EQ(kds.size(), 1u) << kds.dump();
  EXPECT_EQ(kds[0]["station_id"], "Kitchen");
  const QString kdsItems = QString::fromStdString(kds[0]["items"].dump());
  EXPECT_TRUE(kdsItems.contains("Build Your Burger") && kdsItems.contains("Extra Cheese")) << kds.dump();
  EXPECT_FALSE(kdsItems.contains("Iced Tea")) << "soft drinks go to no kitchen display";

  // Back on the table: its open order, then Pay.
  ASSERT_TRUE(p.tapTile("dinein"));
  tables = p.find<TableSelectPage>();
  ASSERT_NE(tables, nullptr);
  if (!tables->nodeButton("table-1")) tap(tables->nodeButton("room-main"));
  ASSERT_TRUE(waitUntil([&] { return tables->nodeButton("table-1") != nullptr; }));
  tap(tables->nodeButton("table-1"));
  ASSERT_TRUE(p.enterPin("3333"));
  menu = p.find<OrderMenuPage>();
  ASSERT_NE(menu, nullptr) << p.router->location().toStdString();
  EXPECT_EQ(p.router->location().section(u'/', 4, 4), dineIn) << "the table's open order";
  ASSERT_TRUE(p.tapAction("pay"));
  ASSERT_TRUE(p.enterPin("1111"));

  // Cash for the whole balance.
  PayPanel* pay = p.find<PayPanel>();
  ASSERT_NE(pay, nullptr) << p.router->location().toStdString();
  ASSERT_NE(pay->payButton(PayMethod::cash), nullptr);
  tap(pay->payButton(PayMethod::cash));
  // The demo asks to confirm a cash tender, then shows the payment with its change and
  // closes that by itself once its countdown has run.
  auto paymentDialog = [&](const char* leftButton) {
    return p.find<PaymentConfirmedDialog>([&](PaymentConfirmedDialog* d) { return d->leftButton()->text() == leftButton; });
  };
  PaymentConfirmedDialog* confirm = paymentDialog("Cancel");
  ASSERT_NE(confirm, nullptr) << "no cash confirmation";
  EXPECT_EQ(confirm->valueText(QStringLiteral("Total")), money(expectedTotal));
  EXPECT_EQ(confirm->valueText(QStringLiteral("Customer Pay")), money(expectedTotal)) << "the whole balance";
  tap(confirm->rightButton());
  QPointer<PaymentConfirmedDialog> confirmed = paymentDialog("Receipt");
  ASSERT_FALSE(confirmed.isNull()) << "no confirmation of the payment";
  EXPECT_GT(confirmed->secondsRemaining(), 0);
  while (confirmed && confirmed->isVisible()) confirmed->tick();  // the countdown, without its seconds
  ASSERT_TRUE(waitUntil([&] { return jobs(p.receiptPrinter).size() >= 2; }, 20000)) << "no drawer kick and receipt";
  const std::vector<QByteArray> counter = jobs(p.receiptPrinter);
  ASSERT_EQ(counter.size(), 2u);
  EXPECT_TRUE(demo_printer::renderEscPos(counter[0]).drawerKick) << "the drawer opens first";
  const demo_printer::EscPosRendering receipt = demo_printer::renderEscPos(counter[1]);
  EXPECT_FALSE(receipt.drawerKick);
  EXPECT_EQ(receipt.cuts, 1);
  const QString total = "$" + money(expectedTotal);
  for (const QString& text :
       {QStringLiteral("Paid"), QStringLiteral("Table: 1"), QStringLiteral("Extra Cheese"), QStringLiteral("Iced Tea"),
        QStringLiteral("Grand Total    ") + total, QStringLiteral("CASH"), total})
    EXPECT_TRUE(receipt.text.contains(text)) << text.toStdString() << "\n" << receipt.text.toStdString();
  EXPECT_FALSE(receipt.text.contains(QStringLiteral("Scheduled"))) << receipt.text.toStdString();
  // The demo's receipts carry the tip QR code.
  EXPECT_TRUE(receipt.text.contains(QStringLiteral("Scan to add tip"))) << receipt.text.toStdString();
  EXPECT_FALSE(receipt.images.empty()) << receipt.text.toStdString();
  expectClosedWithOnePayment(p.storeId, dineIn, "CASH", expectedTotal);

  // A to-go order paid by card on the simulated PAX terminal.
  ASSERT_TRUE(p.tapTile("togo"));
  ASSERT_TRUE(p.enterPin("3333"));
  menu = p.find<OrderMenuPage>();
  ASSERT_NE(menu, nullptr) << p.router->location().toStdString();
  ASSERT_TRUE(waitUntil([&] { return p.router->location().section(u'/', 4, 4) != u"new"; }));
  const QString togo = p.router->location().section(u'/', 4, 4);
  ASSERT_NE(togo, dineIn);
  panel = menu->pane()->panel();
  panel->tapGroup("grp-food");
  QCoro::waitFor(panel->tapCategory("cat-mains"));
  QCoro::waitFor(panel->tapItem("itm-steak-frites"));
  // The server who opened it with the Togo tile is still the station's: no PIN to pay.
  ASSERT_TRUE(p.tapAction("pay"));
  pay = p.find<PayPanel>();
  ASSERT_NE(pay, nullptr) << p.router->location().toStdString();
  ASSERT_NE(pay->payButton(PayMethod::credit_card), nullptr);
  const std::int64_t cardTotal = taxedTotal({{"menu", "itm-steak-frites"}});
  auto* terminal = dynamic_cast<terminal::SimulatedTerminalLibrary*>(&terminal::platformTerminalLibrary());
  ASSERT_NE(terminal, nullptr);
  const std::size_t batched = terminal->batch().size();
  const std::size_t printed = jobs(p.receiptPrinter).size();
  // The first tap chooses the method, the second pays with it.
  QPointer<QPushButton> choose = pay->payButton(PayMethod::credit_card);
  tap(choose);
  ASSERT_TRUE(waitUntil([&] { return !choose && pay->logic().method() == PayMethod::credit_card; }))
      << "the pay row is drawn again with the card chosen";
  tap(pay->payButton(PayMethod::credit_card));
  // The sale leaves for the home, and the home shows its word: read off what the window
  // shows, not off a list of messages.
  ASSERT_TRUE(waitUntil(
      [&] {
        auto* home = p.frame->findChild<StoreInitPage*>();
        return home && home->isVisible() && testing::shown(home) && textOnScreen(p.frame.get(), "Payment Approved");
      },
      20000))
      << "no \"Payment Approved\" on the home after the card sale; at " << p.router->location().toStdString();
  expectClosedWithOnePayment(p.storeId, togo, "CREDIT", cardTotal);
  const Json card = BackendHarness::shared().query(
      "SELECT data->'data'->'pay'->0 AS pay FROM app_public.order_tb WHERE id = $1", {togo})[0]["pay"];
  EXPECT_EQ(card["gw_kind"], "PAX");
  EXPECT_EQ(card["ext_info"]["raw_response"]["responseCode"], "000000");
  const auto batch = terminal->batch();
  ASSERT_EQ(batch.size(), batched + 1) << "the sale is in the terminal's batch";
  EXPECT_EQ(QString::fromStdU16String(batch.back().amount), QString::number(cardTotal));
  EXPECT_EQ(QString::fromStdU16String(batch.back().referenceNumber),
            QString::fromStdString(card.value("trans_id", "")));
  // The card slips print, and no drawer opens for a card.
  ASSERT_TRUE(waitUntil([&] { return jobs(p.receiptPrinter).size() >= printed + 2; }, 20000));
  std::vector<QByteArray> slips = jobs(p.receiptPrinter);
  slips.erase(slips.begin(), slips.begin() + std::ptrdiff_t(printed));
  ASSERT_EQ(slips.size(), 2u);
  for (const auto& [job, copy] : {std::pair{slips[0], "MERCHANT COPY"}, std::pair{slips[1], "CUSTOMER COPY"}}) {
    const demo_printer::EscPosRendering slip = demo_printer::renderEscPos(job);
    EXPECT_TRUE(slip.text.contains(QString::fromLatin1(copy))) << slip.text.toStdString();
    EXPECT_TRUE(slip.text.contains("$" + money(cardTotal))) << slip.text.toStdString();
    EXPECT_FALSE(slip.drawerKick);
  }
}

TEST(DemoStoreBackend, TheHomesTimeCardTileClocksTheServerInAndAllTimeCardsShowIt) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  auto* boundary = p.openStore(QStringLiteral("Counter 1"));
  ASSERT_NE(boundary, nullptr) << p.router->location().toStdString();
  StoreContext* context = boundary->session()->context();

  ASSERT_TRUE(p.tapTile("time_card"));
  TimecardHome* timeClock = p.find<TimecardHome>();
  ASSERT_NE(timeClock, nullptr) << p.router->location().toStdString();
  ASSERT_TRUE(p.enterPin("3333")) << "the server's PIN on the time clock's pad";
  ASSERT_TRUE(waitUntil([&] { return timeClock->userId() == std::optional<QString>("server"); }));
  EXPECT_EQ(timeClock->selectedGroupId(), std::optional<QString>("grp-servers")) << "the server's only group";
  EXPECT_EQ(context->server(), std::optional<QString>("server"));
  auto* clockIn = p.find<QPushButton>([](QPushButton* b) { return b->objectName() == "timecardClockIn"; });
  ASSERT_TRUE(clockIn && clockIn->isEnabled());
  tap(clockIn);
  auto* cards = boundary->providers()->read<TimecardSession>();
  ASSERT_NE(cards, nullptr);
  ASSERT_TRUE(waitUntil([&] { return cards->isClockedIn("server"); }, 20000));
  ASSERT_TRUE(waitUntil([&] { return p.router->location() == "/s/" + p.storeId; }, 10000)) << "back to the home";

  p.router->go(QStringLiteral("/s/%1/app/all_time_card").arg(p.storeId));
  ASSERT_NE(p.find<AllTimecardPage>(), nullptr) << p.router->location().toStdString();
  QLabel* open = p.find<QLabel>([](QLabel* l) { return l->objectName() == "allTimecardOpenText"; });
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->text(), "1 Open");
}

// The server is told "Sent to kitchen" at once; a kitchen ticket that then does not
// print must still reach the screen, or the food is never made.
TEST(DemoStoreBackend, AKitchenTicketThatDidNotPrintShowsOnTheScreen) {
  DemoProgram p(true);
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  p.router->go(QStringLiteral("/s/") + p.storeId);
  ASSERT_NE(p.find<StoreInitPage>({}, 60000), nullptr) << p.router->location().toStdString();
  ASSERT_TRUE(p.tapTile("togo"));
  ASSERT_TRUE(p.enterPin("3333"));
  OrderMenuPage* menu = p.find<OrderMenuPage>();
  ASSERT_NE(menu, nullptr) << p.router->location().toStdString();
  ASSERT_TRUE(waitUntil([&] { return p.router->location().section(u'/', 4, 4) != u"new"; }));
  const std::string orderId = p.router->location().section(u'/', 4, 4).toStdString();
  OrderMenuPanel* panel = menu->pane()->panel();
  panel->tapGroup("grp-food");
  QCoro::waitFor(panel->tapCategory("cat-mains"));
  QCoro::waitFor(panel->tapItem("itm-steak-frites"));
  ASSERT_TRUE(p.tapAction("send"));
  if (p.find<PinPadSheet>({}, 3000)) ASSERT_TRUE(p.enterPin("1111"));
  auto boundary = p.frame->findChild<StoreBoundary*>();
  ASSERT_NE(boundary, nullptr);
  OrderSession* orders = boundary->providers()->read<OrderSession>();
  ASSERT_NE(orders, nullptr);
  const QString shown = p.snackStartingWith(QStringLiteral("Kitchen print failed"), 30000);
  ASSERT_FALSE(shown.isEmpty()) << "no kitchen failure on screen";
  const auto order = orders->snapshot(orderId);
  ASSERT_TRUE(order.has_value()) << orderId;
  EXPECT_EQ(shown.toStdString(), "Kitchen print failed: Kitchen (#" + order->at("daily_seq").dump() + ")");
  EXPECT_TRUE(jobs(p.kitchenPrinter).empty());
}

// The demo's workflow sends a void to the kitchen: a sent order voided prints its ticket
// again with its lines struck through and none left, so the kitchen stops cooking it.
TEST(DemoStoreBackend, AVoidOfASentOrderPrintsItsVoidTicketInTheKitchen) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  p.router->go(QStringLiteral("/s/") + p.storeId);
  ASSERT_NE(p.find<StoreInitPage>({}, 60000), nullptr) << p.router->location().toStdString();
  ASSERT_TRUE(p.tapTile("togo"));
  ASSERT_TRUE(p.enterPin("3333"));
  OrderMenuPage* menu = p.find<OrderMenuPage>();
  ASSERT_NE(menu, nullptr) << p.router->location().toStdString();
  ASSERT_TRUE(waitUntil([&] { return p.router->location().section(u'/', 4, 4) != u"new"; }));
  const std::string orderId = p.router->location().section(u'/', 4, 4).toStdString();
  OrderMenuPanel* panel = menu->pane()->panel();
  panel->tapGroup("grp-food");
  QCoro::waitFor(panel->tapCategory("cat-mains"));
  QCoro::waitFor(panel->tapItem("itm-steak-frites"));
  ASSERT_TRUE(p.tapAction("send"));
  if (p.find<PinPadSheet>({}, 3000)) ASSERT_TRUE(p.enterPin("1111"));
  ASSERT_TRUE(waitUntil([&] { return !jobs(p.kitchenPrinter).empty(); }, 20000)) << "no kitchen ticket";
  const std::size_t sent = jobs(p.kitchenPrinter).size();

  auto* boundary = p.frame->findChild<StoreBoundary*>();
  ASSERT_TRUE(boundary && boundary->session());
  StoreProviders& providers = *boundary->providers();
  struct : SnackSink {
    void showSnackBar(SnackBar) override {}
  } snacks;
  OrderScreen screen{p.frame.get(), boundary->session()->context(), providers.read<OrderSession>(), &snacks, nullptr, nullptr,
                     providers.read<OrderUiServices>()};
  auto voiding = order_ui_dispatcher::handle_order_ui_event(OrderUiContext{screen, orderId, -1, "togo"},
                                                            Json{{"op", "order_void"}});
  // The owner's PIN each time a pad asks, then the void's confirmation.
  QAbstractButton* confirm = nullptr;
  int pinGiven = 0;
  ASSERT_TRUE(waitUntil(
      [&] {
        if (pinGiven < 3 && p.find<PinPadSheet>({}, 50) && p.enterPin("1111")) ++pinGiven;
        for (auto* b : p.frame->window()->findChildren<QAbstractButton*>())
          if (b->isVisible() && b->text() == QStringLiteral("Void Order")) confirm = b;
        return confirm != nullptr;
      },
      15000)) << [&] {
    std::string out = std::to_string(pinGiven) + " PINs given; ";
    for (QWidget* top : QApplication::topLevelWidgets())
      for (auto* b : top->findChildren<QAbstractButton*>())
        if (b->isVisible()) out += b->text().toStdString() + "|";
    return out;
  }();
  confirm->click();
  (void)QCoro::waitFor(std::move(voiding));
  const auto voidTickets = [&] {
    std::vector<QString> out;
    const std::vector<QByteArray> all = jobs(p.kitchenPrinter);
    for (std::size_t i = sent; i < all.size(); ++i)
      if (readable(all[i]).contains(QStringLiteral("** VOID **"))) out.push_back(readable(all[i]));
    return out;
  };
  ASSERT_TRUE(waitUntil([&] { return !voidTickets().empty(); }, 20000)) << [&] {
    std::string out;
    for (const QByteArray& job : jobs(p.kitchenPrinter)) out += readable(job).toStdString() + "\n=====\n";
    return out;
  }();
  EXPECT_TRUE(voidTickets().front().contains(QStringLiteral("Togo #"))) << voidTickets().front().toStdString();
  EXPECT_FALSE(voidTickets().front().contains(QStringLiteral("Items: 0"))) << voidTickets().front().toStdString();
  QTest::qWait(1000);
  EXPECT_EQ(voidTickets().size(), 1u) << "one void, one ticket on the kitchen's printer";
}

// Another running station of the demo store, signed in as another owner on a client
// of its own: its channel and its print-job session, printing on a port nobody serves.
struct DemoOtherStation {
  std::unique_ptr<supabase::SupabaseClient> client;
  std::unique_ptr<StoreEventsService> events;
  std::unique_ptr<PrintJobSession> session;

  QString open(const DemoProgram& p, const QString& station) {
    BackendHarness& h = BackendHarness::shared();
    // A member of the store's organisation of its own, as a second PC signs in.
    const QString email = QStringLiteral("other-") + p.email;
    const QString user = h.createUser(email);
    const Json org =
        h.query("SELECT org_id::text AS id FROM app_public.stores WHERE id = $1::uuid", {p.storeId});
    if (!org.is_array() || org.empty()) return QStringLiteral("no organisation");
    h.query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1, $2, 'owner')",
            {QString::fromStdString(org[0]["id"].get<std::string>()), user});
    supabase::SupabaseOptions options;
    options.url = h.url();
    options.functionsUrl = h.functionsUrl();
    options.anonKey = h.anonKey();
    options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
    client = std::make_unique<supabase::SupabaseClient>(options);
    if (!QCoro::waitFor(client->auth().signInWithOtpEmail(email)).ok()) return QStringLiteral("no code sent");
    if (!QCoro::waitFor(client->auth().verifyOtp("email", email, h.latestCode(email))).ok())
      return QStringLiteral("code refused");
    events = std::make_unique<StoreEventsService>(p.storeId, *client);
    const quint16 refused = testing::LoopbackPrinter::closedPort();
    auto printer = std::make_unique<TcpPrintJobPrinter>(
        [refused](const QString&) { return PrinterAddress{QStringLiteral("127.0.0.1"), refused}; });
    PrintJobSession::Options tries;
    tries.maxAttempts = 1;
    session = std::make_unique<PrintJobSession>(*events, *client, station, p.storeId, std::move(printer), tries);
    QCoro::waitFor(events->start());
    return {};
  }
};

// The receipt printer hangs on the bar's PC. The counter is told the receipt went out
// when the job row goes in; when the bar's printer then refuses it, the counter must
// see that on its screen and the ticket must not stay marked as receipted.
TEST(DemoStoreBackend, AReceiptThatFailedOnAnotherStationShowsOnTheSendersScreen) {
  DemoProgram p(false, QStringLiteral("Bar"));
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  DemoOtherStation bar;
  const QString opened = bar.open(p, QStringLiteral("Bar"));
  ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
  p.router->go(QStringLiteral("/s/") + p.storeId);
  ASSERT_NE(p.find<StoreInitPage>({}, 60000), nullptr) << p.router->location().toStdString();
  ASSERT_TRUE(p.tapTile("togo"));
  ASSERT_TRUE(p.enterPin("3333"));
  OrderMenuPage* menu = p.find<OrderMenuPage>();
  ASSERT_NE(menu, nullptr) << p.router->location().toStdString();
  ASSERT_TRUE(waitUntil([&] { return p.router->location().section(u'/', 4, 4) != u"new"; }));
  const std::string orderId = p.router->location().section(u'/', 4, 4).toStdString();
  OrderMenuPanel* panel = menu->pane()->panel();
  panel->tapGroup("grp-food");
  QCoro::waitFor(panel->tapCategory("cat-mains"));
  QCoro::waitFor(panel->tapItem("itm-steak-frites"));
  ASSERT_TRUE(p.tapAction("receipt"));
  if (p.find<PinPadSheet>({}, 3000)) ASSERT_TRUE(p.enterPin("1111"));

  const QString shown = p.snackStartingWith(QStringLiteral("Print failed on "), 30000);
  ASSERT_FALSE(shown.isEmpty()) << "no print failure on screen";
  const Json job = BackendHarness::shared().query(
      "SELECT status, station_id, last_error, items->'order'->>'uuid' AS order_id FROM app_public.kds_jobs "
      "WHERE store_id = $1::uuid AND job_type = 'receipt'",
      {p.storeId});
  ASSERT_TRUE(job.is_array() && job.size() == 1) << job.dump();
  EXPECT_EQ(job[0]["status"], "failed");
  EXPECT_EQ(job[0]["order_id"], orderId);
  ASSERT_TRUE(job[0]["last_error"].is_string()) << job.dump();
  EXPECT_EQ(shown.toStdString(), "Print failed on Bar: " + job[0]["last_error"].get<std::string>());
  auto boundary = p.frame->findChild<StoreBoundary*>();
  ASSERT_NE(boundary, nullptr);
  OrderSession* orders = boundary->providers()->read<OrderSession>();
  ASSERT_NE(orders, nullptr);
  EXPECT_TRUE(waitUntil([&] { return !orders->isReceipted(orderId); }, 10000)) << "the ticket stays receipted";
  EXPECT_TRUE(jobs(p.receiptPrinter).empty());
}

// A machine's first open takes "Counter 1" after the store is already open; a job
// another station queues for "Counter 1" then prints at once, not after a reopen.
TEST(DemoStoreBackend, AFirstOpenPrintsTheJobsQueuedForItsStationWithoutAReopen) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  p.router->go(QStringLiteral("/s/") + p.storeId);
  ASSERT_NE(p.find<StoreInitPage>({}, 60000), nullptr) << p.router->location().toStdString();
  auto boundary = p.frame->findChild<StoreBoundary*>();
  ASSERT_NE(boundary, nullptr);
  StoreContext* context = boundary->providers()->read<StoreContext>();
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(waitUntil([&] { return context->station() == QStringLiteral("Counter 1"); }, 20000));
  // Past the station's first read of its pending jobs: only the channel can bring this one.
  (void)waitUntil([] { return false; }, 2000);
  const QString order =
      QStringLiteral(R"({"uuid": "remote-1", "kind": "togo", "daily_seq": 41, "data": {"details": []}})");
  const Json row = BackendHarness::shared().query(
      "INSERT INTO app_public.kds_jobs (store_id, station_id, job_type, status, items) VALUES ($1::uuid, "
      "'Counter 1', 'receipt', 'pending', jsonb_build_object('print_type', 'receipt', 'order', $2::jsonb)) "
      "RETURNING id",
      {p.storeId, order});
  ASSERT_TRUE(row.is_array() && row.size() == 1) << row.dump();
  const QString id = QString::fromStdString(row[0]["id"].get<std::string>());
  Json status;
  EXPECT_TRUE(waitUntil(
      [&] {
        status = BackendHarness::shared().query("SELECT status FROM app_public.kds_jobs WHERE id = $1", {id});
        return status.is_array() && status.size() == 1 && status[0]["status"] == "served";
      },
      20000))
      << status.dump();
  ASSERT_TRUE(waitUntil([&] { return !jobs(p.receiptPrinter).empty(); }, 10000)) << "nothing printed";
  EXPECT_TRUE(readable(jobs(p.receiptPrinter).back()).contains(QStringLiteral("41")));
}

// A guest pays a table order by card on the demo as it comes: the seed gives the store
// the local card gateway's credential, so nobody types one under Organizations first.
TEST(DemoStoreBackend, AGuestPaysATableOrderByCardWithNothingConfiguredByHand) {
  DemoProgram p;
  ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
  BackendHarness& h = BackendHarness::shared();
  auto guestClient = [&h] {
    supabase::SupabaseOptions options;
    options.url = h.url();
    options.functionsUrl = h.functionsUrl();
    options.anonKey = h.anonKey();
    return std::make_unique<supabase::SupabaseClient>(options);
  };
  p.services.makeGuestClient = guestClient;
  ASSERT_NE(p.openStore(QStringLiteral("Counter 1")), nullptr) << p.router->location().toStdString();

  // What the guest's cart asks before it offers the card.
  std::unique_ptr<supabase::SupabaseClient> guest = guestClient();
  auto infoCall = guest->rpc(QStringLiteral("get_payment_gateway_info"), Json{{"p_store_id", p.storeId.toStdString()}});
  auto info = QCoro::waitFor(infoCall.execute());
  ASSERT_TRUE(info.ok()) << info.error().toString().toStdString();
  EXPECT_EQ(info->data.value("payment_gateway", ""), "magensa") << info->data.dump();
  EXPECT_EQ(info->data.value("cc_gateway_configured", false), true) << info->data.dump();

  // The guest orders at table 2 from a phone of their own.
  auto tokenCall = p.client->rpc(QStringLiteral("table_link_token"),
                                 Json{{"p_store_id", p.storeId.toStdString()}, {"p_table_id", "table-2"}});
  auto token = QCoro::waitFor(tokenCall.execute());
  ASSERT_TRUE(token.ok() && token->data.is_string()) << token.error().toString().toStdString();
  std::unique_ptr<supabase::SupabaseClient> phoneClient = guestClient();
  supabase::SupabaseClient* phoneBackend = phoneClient.get();
  PublicStoreBoundary::Deps guestDeps = PublicStoreBoundary::guestDeps(std::move(phoneClient));
  const QString guestBox = p.dir.filePath(QStringLiteral("guest-phone.db"));
  guestDeps.openBox = [guestBox](const QString& name) { return LocalBox::openFile(guestBox, name); };
  PublicScanAndOrderPage::Env env;
  env.tableToken = QString::fromStdString(token->data.get<std::string>());
  PublicScanAndOrderPage phone(p.storeId, QStringLiteral("table-2"), std::move(guestDeps), std::move(env));
  phone.resize(420, 760);
  phone.show();
  ASSERT_TRUE(waitUntil([&] { return phone.page() && !phone.page()->loadingTableOrder(); }, 30000))
      << phone.boundary()->pageText().toStdString();
  ScanAndOrderPage* page = phone.page();
  ASSERT_FALSE(page->categories().empty());
  QCoro::waitFor(page->mechanics().addItemToCart("itm-edamame", QStringLiteral("Edamame"),
                                                 page->categories().front().id));
  const std::string orderId = page->mechanics().draftOrderId.value_or("");
  ASSERT_FALSE(orderId.empty());
  const QString email =
      QStringLiteral("card-guest-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
  auto placed = std::make_shared<std::pair<bool, bool>>(false, false);
  QCoro::connect(page->placeOrder(), page, [placed](bool ok) { *placed = {true, ok}; });
  ASSERT_TRUE(waitUntil([&] { return page->openSheet() && page->openSheet()->findChild<OnlineOrderOtpGate*>(); }));
  auto* gate = page->openSheet()->findChild<OnlineOrderOtpGate*>();
  gate->emailButton()->click();
  gate->contactField()->setText(email);
  gate->sendButton()->click();
  ASSERT_TRUE(waitUntil([&] { return gate->codeSent(); }, 15000));
  gate->codeField()->setText(h.latestCode(email));
  gate->verifyButton()->click();
  ASSERT_TRUE(waitUntil([&] { return placed->first; }, 30000));
  ASSERT_TRUE(placed->second) << page->shownSnacks().join(" / ").toStdString();

  // The card on the local gateway, for what the backend says is due, from the guest's
  // phone, signed in by its code.
  Json row;
  ASSERT_TRUE(waitUntil([&] {
    row = h.query("SELECT data FROM app_public.online_order_tb WHERE uuid = $1", {QString::fromStdString(orderId)});
    return row.is_array() && row.size() == 1;
  }, 20000));
  const std::string due = row[0]["data"]["data"]["order"].value("grand_total", std::string());
  ASSERT_FALSE(due.empty()) << row.dump();
  Json body{{"store_id", p.storeId.toStdString()},
            {"order_id", orderId},
            {"amount", std::stod(due)},
            {"payment_id", QUuid::createUuid().toString(QUuid::Id128).toStdString()},
            {"card_number", "4111111111111111"},
            {"expiration", "1230"},
            {"cvv", "123"},
            {"card_holder_name", "Ann Guest"},
            {"table_token", token->data.get<std::string>()}};
  auto charged = QCoro::waitFor(phoneBackend->functions().invoke(QStringLiteral("magensa-checkout"), body));
  ASSERT_TRUE(charged.ok()) << charged.error().toString().toStdString();
  EXPECT_EQ(charged->json.value("approved", false), true) << charged->json.dump();
  EXPECT_EQ(charged->json.value("last4", ""), "1111") << charged->json.dump();
}

}  // namespace
}  // namespace kestrio
