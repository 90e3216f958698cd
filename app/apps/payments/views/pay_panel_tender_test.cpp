// The tender flow driven through the pay panel's logic and its real dialogs, offscreen:
// what is recorded, what the display, drawer and printers get, and the page's event.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "app/domain/orders/test/order_fixture.h"
#include "app/apps/payments/services/unrecorded_payments.h"
#include "app/apps/payments/test/pay_panel_fixture.h"
#include "app/apps/payments/views/gift_card_pay_dialog.h"
#include "app/apps/payments/views/payment_confirmed_dialog.h"
#include "app/apps/payments/views/points_pay_dialog.h"
#include "app/apps/payments/views/tender_dialogs.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/payments/customer_service.h"
#include "app/services/payments/gift_card_service.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

using testing::finish;
using testing::OrderFixture;
using testing::PayStation;
using testing::waitForDialog;

// Takes the same index as the panel: -1 is the order as a whole, 0 and up one of its splits. The
// order has to be in the session, as the lookup is dereferenced directly.
const Json& payments(PayStation& s, const std::string& id, int idx = -1) {
  return BaseOrderSession::ticketDataFor(*s.orders->getById(id), idx)["data"]["pay"];
}

// Walks one cash tender from tap to event with the confirmation switched on: the dialog's figures,
// the second tap, the stored record, then the display, drawer and page in turn.
TEST(PayPanelTender, ConfirmedCashIsRecordedWithItsChangeAndOpensTheDrawer) {
  PayStation station;
  // In "host" mode the tender goes on at the register. With "customer" handlePay would broadcast
  // customerPay and end before any record is made.
  station.pairDisplay("host");
  station.setDocument("workflow", {"data", "cash_confirm"}, true);
  station.putPricedOrder("o1", OrderFixture().line(8.50).json());
  auto logic = station.panel("o1", -1, 850);
  // The customer hands over 10.00 for 8.50 due, so the record's amount is 8.50 and its tender
  // field holds the change, 10.00 - 8.50 = 1.50.
  logic->setCustPayCents(1000);

  // The coroutine runs at once up to the confirmation and waits there. The task is kept so the
  // dialog can be answered first; finishing it here would wait for an answer nobody gives.
  auto task = logic->handlePay(PayMethod::cash);
  auto* dialog = waitForDialog<PaymentConfirmedDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->valueText("Customer Pay"), "10.00");
  EXPECT_EQ(dialog->valueText("Tender"), "1.50");
  EXPECT_EQ(dialog->valueText("Method"), "CASH");
  EXPECT_EQ(dialog->valueText("Order #"), "o1") << "a ticket without a daily number shows its id";
  // One tender at a time: a second tap while the first waits does nothing.
  EXPECT_TRUE(logic->tenderRunning());
  // This call returns at the tenderRunning_ test before it reaches a dialog, so it can be finished
  // while the first is still waiting. Its early return comes before the guard is made, so it does
  // not clear the first tender's flag.
  finish(logic->handlePay(PayMethod::cash));
  dialog->rightButton()->click();
  finish(std::move(task));
  EXPECT_FALSE(logic->tenderRunning());

  const Json& pay = payments(station, "o1");
  ASSERT_EQ(pay.size(), 1u) << pay.dump();
  const Json& p = pay[0];
  std::vector<std::string> keys;
  for (const auto& [key, value] : p.items()) keys.push_back(key);
  // The list is compared in order, so it pins both the names and the sequence of
  // _createPaymentTemplate. A field added, dropped or moved there has to be changed here too; cash
  // adds none of its own.
  EXPECT_EQ(keys, (std::vector<std::string>{"type",      "kind",     "id",        "status",  "station",      "gw_kind",
                                            "gw_action", "gw_status", "trans_id", "last4",   "card_type",    "cust_name",
                                            "msg",       "mode",     "action",    "method",  "total",        "amount",
                                            "tender",    "tip",      "cd",        "cd_collected", "order_id", "cashier",
                                            "master_id", "created_at", "ext_info", "subs",    "orig",         "gateway"}));
  EXPECT_EQ(p["amount"], "8.50");
  EXPECT_EQ(p["total"], "8.50");
  EXPECT_EQ(p["tender"], "1.50");
  EXPECT_EQ(p["method"], "CASH");
  EXPECT_EQ(p["mode"], "CASH");
  EXPECT_EQ(p["status"], "APPROVED");
  EXPECT_EQ(p["kind"], "pos");
  EXPECT_EQ(p["action"], "SALE");
  EXPECT_EQ(p["tip"], "0.00");
  EXPECT_EQ(p["station"], "pos");
  // A UUID without braces: 32 hex digits and 4 hyphens make 36 characters.
  EXPECT_EQ(p["id"].get<std::string>().size(), 36u);

  // The change message follows "approved" and is sent as 1.50 is above zero; the exact-cash split
  // test below gets "approved" alone.
  EXPECT_EQ(station.displayStatuses(), (std::vector<std::string>{"approved", "changeDue"}));
  // The drawer is opened by the step that runs before completion. No receipt follows, since
  // post_confirm is not set and so nothing asks the cashier for one.
  EXPECT_EQ(station.printing.calls, (std::vector<std::string>{"drawer"}));
  ASSERT_EQ(station.events.size(), 1u);
  // The amount goes to the page as the number 8.5, though the record stores it as the text "8.50".
  EXPECT_EQ(station.events[0],
            (Json{{"op", "payment_complete"}, {"method", "CASH"}, {"amount", 8.5}, {"order_id", "o1"}}));
  EXPECT_EQ(station.orders->getById("o1")->value("status", std::string()), "CLOSED");
}

// Ways a tender can end with no money taken. A refused cash confirmation leaves handlePay
// directly, while the on-house and online steps hand back a record that must not be APPROVED, or
// _postPay would write it to the ticket.
TEST(PayPanelTender, NothingIsRecordedWithoutAnApprovedTender) {
  struct Case {
    const char* name;
    PayMethod method;
    const char* payMode;  // the customer display's mode
    // Runs after the tap, while the tender waits for its dialog, and presses the button that
    // cancels it.
    std::function<void()> answer;
    std::vector<std::string> statuses;
  };
  const Case cases[] = {
      {"cash confirmation cancelled", PayMethod::cash, "host",
       [] {
         auto* d = waitForDialog<PaymentConfirmedDialog>();
         ASSERT_NE(d, nullptr);
         d->leftButton()->click();
       },
       {}},
      {"on house cancelled", PayMethod::on_house, "host",
       [] {
         auto* d = waitForDialog<OnHousePayDialog>();
         ASSERT_NE(d, nullptr);
         d->cancelButton()->click();
       },
       {}},
      {"online cancelled", PayMethod::online_pay, "host",
       [] {
         auto* d = waitForDialog<OnlinePayDialog>();
         ASSERT_NE(d, nullptr);
         d->button("Cancel")->click();
       },
       {}},
      // The display asks the customer to complete the payment instead.
      {"customer-pay display", PayMethod::cash, "customer", [] {}, {"customerPay"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PayStation station;
    station.pairDisplay(c.payMode);
    // Set for the whole table, but it matters for cash alone. In the customer-pay case the display
    // is checked before the confirmation, so no dialog opens and the answer is empty.
    station.setDocument("workflow", {"data", "cash_confirm"}, true);
    station.putPricedOrder("o1", OrderFixture().line(8.50).json());
    auto logic = station.panel("o1", -1, 850);
    auto task = logic->handlePay(c.method);
    c.answer();
    finish(std::move(task));
    EXPECT_TRUE(payments(station, "o1").empty());
    // The cancelled cases expect no status at all: "approved" is broadcast after recording, so a
    // cancelled tender must not reach it.
    EXPECT_EQ(station.displayStatuses(), c.statuses);
    EXPECT_TRUE(station.events.empty());
    EXPECT_TRUE(station.printing.calls.empty());
  }
}

// Takes two tenders from one panel, which also shows that the running flag and the station's money
// hold are released after the first; otherwise the second tap would do nothing.
TEST(PayPanelTender, OnlineAndOnHouseFillTheirRecords) {
  PayStation station;
  station.putPricedOrder("o1", OrderFixture().line(4).line(6).json());
  auto logic = station.panel("o1", -1, 1000);
  // Pays 4.00 of the 10.00 due. The amount is not set again before the on-house tender, which
  // takes 4.00 as well.
  logic->setCustPayCents(400);
  auto online = logic->handlePay(PayMethod::online_pay);
  auto* platforms = waitForDialog<OnlinePayDialog>();
  ASSERT_NE(platforms, nullptr);
  platforms->button("DoorDash")->click();
  finish(std::move(online));

  auto house = logic->handlePay(PayMethod::on_house);
  auto* confirm = waitForDialog<OnHousePayDialog>();
  ASSERT_NE(confirm, nullptr);
  // The dialog names its value labels after their captions, so the captions serve as lookup keys
  // here.
  EXPECT_EQ(confirm->findChild<QLabel*>("Order #")->text(), "o1");
  EXPECT_EQ(confirm->findChild<QLabel*>("Amount")->text(), "$4.00");
  confirm->confirmButton()->click();
  finish(std::move(house));

  const Json& pay = payments(station, "o1");
  ASSERT_EQ(pay.size(), 2u);
  EXPECT_EQ(pay[0]["method"], "ONLINE");
  // The template leaves last4, card_type and msg empty; the online step puts the chosen platform
  // in them and repeats it under ext_info.
  EXPECT_EQ(pay[0]["last4"], "DoorDash");
  EXPECT_EQ(pay[0]["card_type"], "DoorDash");
  EXPECT_EQ(pay[0]["msg"], "Online payment via DoorDash");
  EXPECT_EQ(pay[0]["ext_info"], (Json{{"platform", "DoorDash"}}));
  EXPECT_EQ(pay[1]["method"], "HOUSE");
  EXPECT_EQ(pay[1]["msg"], "On house payment");
  EXPECT_EQ(pay[1]["amount"], "4.00");
  EXPECT_EQ(pay[1]["tender"], "0.00");
  EXPECT_TRUE(station.events.empty()) << "6.00 is still due";
  EXPECT_TRUE(station.printing.calls.empty()) << "only cash opens the drawer";
}

// Plays both dialogs against a fake backend and checks what each writes over the template: the
// gateway fields, the last four digits, the amount and the details under ext_info.
TEST(PayPanelTender, GiftCardAndPointsRecordWhatWasTakenAndEarnNoCashDiscount) {
  testing::PayBackend backend;
  PayStation station;
  GiftCardService cards("org-1", "s1", *backend.client);
  station.giftCards = &cards;
  // Ten points are worth one dollar, so the 5.00 paid below costs 5 x 10 = 50 points.
  station.setDocument("customer", {"data", "point2dollar"}, 10);
  CustomerService customers("s1", *station.context, *backend.client);
  station.customers = &customers;
  station.putPricedOrder("o1", OrderFixture().line(30).json());
  auto logic = station.panel("o1", -1, 3000);
  logic->setCustPayCents(1000);

  auto card = logic->handlePay(PayMethod::gift_card);
  auto* cardDialog = waitForDialog<GiftCardPayDialog>();
  ASSERT_NE(cardDialog, nullptr);
  cardDialog->cardField()->setText("4000123");
  // The dialog's own coroutines are driven from here while handlePay stays suspended on the
  // dialog. The search has to come first, as the payment charges the card it found.
  QCoro::waitFor(cardDialog->searchCard());
  ASSERT_TRUE(cardDialog->cardNumber().has_value()) << cardDialog->message().value_or("").toStdString();
  EXPECT_EQ(cardDialog->amountText(), "10.00");
  QCoro::waitFor(cardDialog->processPayment());
  ASSERT_FALSE(cardDialog->message().has_value()) << cardDialog->message()->toStdString();
  finish(std::move(card));

  logic->setCustPayCents(500);
  auto points = logic->handlePay(PayMethod::points);
  auto* pointsDialog = waitForDialog<PointsPayDialog>();
  ASSERT_NE(pointsDialog, nullptr);
  // The phone number goes in one digit at a time, as from a keypad; its last four, 4567, end up in
  // the record's last4.
  for (QChar d : QStringLiteral("5551234567")) pointsDialog->handleDigit(QString(d));
  QCoro::waitFor(pointsDialog->searchCustomer());
  QCoro::waitFor(pointsDialog->processPayment());
  finish(std::move(points));

  const Json& pay = payments(station, "o1");
  ASSERT_EQ(pay.size(), 2u) << pay.dump();
  const Json& g = pay[0];
  EXPECT_EQ(g["method"], "GIFTCARD");
  EXPECT_EQ(g["gw_kind"], "GIFTCARD");
  EXPECT_EQ(g["gw_action"], "REDEEM");
  EXPECT_EQ(g["gw_status"], "APPROVED");
  EXPECT_EQ(g["trans_id"], "t-1");
  // The last four digits of card number 4000123.
  EXPECT_EQ(g["last4"], "0123");
  EXPECT_EQ(g["amount"], "10.00");
  // Neither method earns the cash discount, so both the offered and the collected field must read
  // 0.00.
  EXPECT_EQ(g["cd"], "0.00");
  EXPECT_EQ(g["cd_collected"], "0.00");
  EXPECT_EQ(g["gateway"], "GIFTCARD");
  // The backend's card starts at 50.00, and 50.00 - 10.00 leaves 40.00. The tx_id is the same id
  // as the record's trans_id.
  EXPECT_EQ(g["ext_info"], (Json{{"card_number", "4000123"}, {"previous_balance", 50.0}, {"new_balance", 40.0},
                                 {"tx_id", "t-1"}}));
  const Json& p = pay[1];
  EXPECT_EQ(p["method"], "POINTS");
  EXPECT_EQ(p["gw_kind"], "POINTS");
  EXPECT_EQ(p["last4"], "4567");
  EXPECT_EQ(p["trans_id"], "");
  EXPECT_EQ(p["amount"], "5.00");
  EXPECT_EQ(p["msg"], "Points redeemed");
  EXPECT_EQ(p["ext_info"]["phone"], "5551234567");
  EXPECT_EQ(p["ext_info"]["points_redeemed"], 50) << "a void gives back these, whatever the rate is then";
  // The backend is sent a change, not a new total: redeeming 50 points is -50.
  EXPECT_EQ(backend.lastBody("/rest/v1/rpc/customer_add_counters")["p_point"], -50);
  EXPECT_TRUE(station.events.empty()) << "15.00 is still due";
}

// Pays split 0 of a two-way split in cash. The event's op depends on the whole order, which
// _afterRecorded looks up again after the payment, not on the split alone.
TEST(PayPanelTender, APaidSplitTellsThePageWhetherTheOrderIsDone) {
  struct Case {
    const char* name;
    bool otherSplitPaid;
    const char* op;
  };
  const Case cases[] = {
      {"last open split", true, "payment_complete"},
      {"another split still open", false, "split_payment_complete"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PayStation station;
    station.pairDisplay("host");
    OrderFixture other;
    other.line(7);
    // With 7.00 already paid on the second split, paying 5.00 on the first settles the order;
    // without it 7.00 stays open.
    if (c.otherSplitPaid) other.payment("CASH", 7);
    station.putPricedOrder("o1", OrderFixture().split(OrderFixture().line(5)).split(other).json());
    auto logic = station.panel("o1", 0, 500);
    // No amount was entered, so the panel starts from what the split owes.
    EXPECT_EQ(logic->custPayCents(), 500);
    finish(logic->handlePay(PayMethod::cash));
    ASSERT_EQ(payments(station, "o1", 0).size(), 1u);
    ASSERT_EQ(station.events.size(), 1u);
    EXPECT_EQ(station.events[0]["op"], c.op);
    // The split closes by itself in both cases; the order around it closes only when the other
    // split was paid too.
    EXPECT_EQ(BaseOrderSession::ticketDataFor(*station.orders->getById("o1"), 0)["status"], "CLOSED");
    EXPECT_EQ(station.orders->getById("o1")->value("status", std::string()) == "CLOSED", c.otherSplitPaid);
    EXPECT_EQ(station.displayStatuses(), (std::vector<std::string>{"approved"})) << "exact cash: no change due";
  }
}

// Covers money taken for an order that cannot be edited: the record waits in the box, the cashier
// gets a reference, and a later flush writes it to the ticket.
TEST(PayPanelTender, APaymentTheOrderCouldNotTakeIsKeptAndRecordedLater) {
  PayStation station;
  const Json order = OrderFixture().line(8.50).json();
  station.putPricedOrder("o1", order);
  auto logic = station.panel("o1", -1, 850);
  // Dropped after the panel was opened, so the panel still has the id and the amount due while the
  // ticket edit finds no order.
  finish(station.orders->discardLocalOrder("o1"));

  finish(logic->handlePay(PayMethod::cash));
  // A box made here, apart from the one that kept the payment, still finds it: what is pending is
  // reached through the order session, not held in one box object.
  UnrecordedPayments box(*station.orders);
  const Json kept = box.pending();
  ASSERT_EQ(kept.size(), 1u);
  const std::string id = kept[0]["payment"]["id"];
  EXPECT_EQ(kept[0]["order_id"], "o1");
  ASSERT_FALSE(station.snacks.messages.empty());
  // For cash, which has no transaction id, the reference shown is the payment's own id.
  EXPECT_EQ(station.snacks.messages.back(), QString::fromStdString("Payment taken but not recorded: " + id));
  EXPECT_TRUE(station.events.empty()) << "the flow ends with the failed edit";

  // While the order is away, a flush keeps the record.
  EXPECT_EQ(awaitTask(box.flush()), 0);
  EXPECT_EQ(box.pending().size(), 1u);
  station.putPricedOrder("o1", order);
  // flush returns how many records it got onto their tickets: 0 while the order was away, 1 now
  // that it is back.
  EXPECT_EQ(awaitTask(box.flush()), 1);
  EXPECT_TRUE(box.pending().empty());
  ASSERT_EQ(payments(station, "o1").size(), 1u);
  // The same id shows that the kept record itself was written, not a new one built for the retry.
  EXPECT_EQ(payments(station, "o1")[0]["id"], id);
  EXPECT_EQ(payments(station, "o1")[0]["amount"], "8.50");
  EXPECT_EQ(awaitTask(box.flush()), 0) << "recorded once";
  EXPECT_EQ(payments(station, "o1").size(), 1u);
}

// The panel is destroyed at the worst moment of a tender, and the payment must still reach the
// ticket once. The recording therefore may use only the store's objects and values copied
// beforehand.
TEST(PayPanelTender, AScreenThatGoesWhileTheMoneyIsTakenLosesNoPayment) {
  struct Case {
    const char* name;
    PayMethod method;
    const char* recordedMethod;
    // Plays the tender and takes the panel away (the logic reset) at its moment; `before`
    // runs before the tap, `during` once the tender has started.
    std::function<void(PayStation&, testing::PayBackend&, std::unique_ptr<PayPanelLogic>&)> before;
    std::function<void(PayStation&, testing::PayBackend&, std::unique_ptr<PayPanelLogic>&)> during;
  };
  const std::vector<Case> cases{
      {"cash, while the drawer opens", PayMethod::cash, "CASH",
       [](PayStation& s, testing::PayBackend&, std::unique_ptr<PayPanelLogic>& logic) {
         // The drawer opens inside the store's recording task, before completion, so the logic is
         // destroyed with the payment half done. _postPay then has to stop at its gone() check
         // without touching the panel.
         s.printing.onCall = [&logic](const std::string& call) {
           if (call == "drawer") logic.reset();
         };
       },
       {}},
      {"gift card, while the card is charged", PayMethod::gift_card, "GIFTCARD", {},
       [](PayStation&, testing::PayBackend& backend, std::unique_ptr<PayPanelLogic>& logic) {
         auto* dialog = waitForDialog<GiftCardPayDialog>();
         ASSERT_NE(dialog, nullptr);
         dialog->cardField()->setText("4000123");
         QCoro::waitFor(dialog->searchCard());
         // A QPointer turns null if the dialog is deleted by someone else first, and deleting null
         // does nothing.
         QPointer<GiftCardPayDialog> open = dialog;
         // The panel and its dialog go while the charge is on its way.
         backend.onTransact = [&logic, open] {
           logic.reset();
           delete open.data();
         };
         // The hook fires within this call, so the dialog is gone by the time the charge is
         // answered. The approved record then has to be written without _postPay, which needs a
         // living panel.
         QCoro::waitFor(dialog->processPayment());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::PayBackend backend;
    PayStation station;
    GiftCardService cards("org-1", "s1", *backend.client);
    station.giftCards = &cards;
    station.putPricedOrder("o1", OrderFixture().line(10).json());
    auto logic = station.panel("o1", -1, 1000);
    logic->setCustPayCents(1000);
    if (c.before) c.before(station, backend, logic);
    auto task = logic->handlePay(c.method);
    if (c.during) c.during(station, backend, logic);
    finish(std::move(task));
    // Finishing handlePay is not enough: the recording belongs to the store's tasks and can
    // outlast it, so the ticket is read once those are idle.
    QTest::qWaitFor([&] { return station.tasks.running() == 0; }, 5000);
    EXPECT_FALSE(logic) << "the panel went before the payment was recorded";
    const Json& pay = payments(station, "o1");
    ASSERT_EQ(pay.size(), 1u) << pay.dump();
    EXPECT_EQ(pay[0]["method"], c.recordedMethod);
    EXPECT_EQ(pay[0]["amount"], "10.00");
    EXPECT_EQ(station.orders->getById("o1")->value("status", std::string()), "CLOSED");
    // The hold is a local of the handlePay coroutine and goes with it, even though the panel that
    // started the tender no longer exists.
    EXPECT_FALSE(station.tasks.moneyRunning()) << "the next tender may start";
    EXPECT_TRUE(station.recorder().box().pending().empty());
  }
}

// While the card is charged the station's box holds the tender's intent: the record the
// panel would write and the charge under the payment's reference; the record replaces it.
TEST(PayPanelTender, AGiftCardChargeIsInTheBoxWhileItIsAskedFor) {
  testing::PayBackend backend;
  PayStation station;
  GiftCardService cards("org-1", "s1", *backend.client);
  station.giftCards = &cards;
  station.putPricedOrder("o1", OrderFixture().line(10).json());
  auto logic = station.panel("o1", -1, 1000);
  logic->setCustPayCents(1000);
  auto task = logic->handlePay(PayMethod::gift_card);
  auto* dialog = waitForDialog<GiftCardPayDialog>();
  ASSERT_NE(dialog, nullptr);
  dialog->cardField()->setText("4000123");
  QCoro::waitFor(dialog->searchCard());
  // Taken while the dialog is still open, as it closes with the payment.
  const std::string paymentId = dialog->paymentId();
  Json during;
  // Copies the box at the moment the charge is asked for; by the end of the tender the entry has
  // been replaced and cleared.
  backend.onTransact = [&] { during = station.recorder().box().pending(); };
  QCoro::waitFor(dialog->processPayment());
  finish(std::move(task));
  QTest::qWaitFor([&] { return station.tasks.running() == 0; }, 5000);
  ASSERT_EQ(during.size(), 1u) << during.dump();
  EXPECT_EQ(during[0]["kind"], "redeem");
  EXPECT_EQ(during[0]["payment"]["id"], paymentId);
  EXPECT_EQ(during[0]["payment"]["method"], "GIFTCARD");
  EXPECT_EQ(during[0]["payment"]["amount"], "10.00");
  // The charge carries its amount as the number 10.0, the payment beside it as the text "10.00".
  // The reference is built from the payment id, which ties the charge to the record.
  EXPECT_EQ(during[0]["charge"], (Json{{"kind", "gift_card"}, {"card_number", "4000123"}, {"amount", 10.0},
                                       {"reference", "PAY-" + paymentId}}));
  ASSERT_EQ(payments(station, "o1").size(), 1u);
  // The ticket gets the id already announced in the box, now with the transaction id the charge
  // returned.
  EXPECT_EQ(payments(station, "o1")[0]["id"], paymentId);
  EXPECT_EQ(payments(station, "o1")[0]["trans_id"], "t-1");
  EXPECT_TRUE(station.recorder().box().pending().empty()) << station.recorder().box().pending().dump();
}

TEST(PayPanelTender, TheConfirmationCountsFromFifteenWhenTheSettingIsNoNumberAndPrintsOnReceipt) {
  PayStation station;
  // post_confirm governs cash and the other non-card methods; a card payment looks at
  // post_credit_confirm instead.
  station.setDocument("workflow", {"data", "post_confirm"}, true);
  station.setDocument("payment", {"data", "tender_close"}, "abc");
  station.putPricedOrder("o1", OrderFixture().line(3).json());
  auto logic = station.panel("o1", -1, 300);
  auto task = logic->handlePay(PayMethod::cash);
  auto* dialog = waitForDialog<PaymentConfirmedDialog>();
  ASSERT_NE(dialog, nullptr);
  // The unreadable "abc" falls back to 15 seconds. The button shows the time left, so its text is
  // read right after the dialog opens.
  EXPECT_EQ(dialog->rightButton()->text(), "Ok (15)");
  EXPECT_EQ(dialog->leftButton()->text(), "Receipt");
  dialog->leftButton()->click();
  finish(std::move(task));
  // The drawer comes first because it opens before completion, while the receipt waits for the
  // cashier's choice. A customer copy would follow for a card payment only.
  EXPECT_EQ(station.printing.calls, (std::vector<std::string>{"drawer", "receipt"}));
  EXPECT_EQ(station.snacks.messages.back(), "Receipt sent to printer");
  // Choosing the receipt delays the event but does not replace it.
  EXPECT_EQ(station.events.size(), 1u);
}

// A receipt that went out marks the ticket receipted with its time, whether the payment's
// confirmation asked for it or the panel's print did; one that did not leaves it unmarked.
TEST(PayPanelTender, AReceiptThatPrintedMarksTheTicketReceipted) {
  // The flags in order: a printer exists, the printer throws, the print is asked for in the
  // confirmation, and the ticket should end up marked.
  struct Case {
    const char* name;
    bool hasPrinter, failing, fromConfirmation, receipted;
  } cases[] = {
      {"confirmation, printed", true, false, true, true},
      {"panel print, printed", true, false, false, true},
      {"panel print, no printer", false, false, false, false},
      {"panel print, transport error", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PayStation station;
    station.printing.hasPrinter = c.hasPrinter;
    station.printing.failing = c.failing;
    station.setDocument("workflow", {"data", "post_confirm"}, c.fromConfirmation);
    station.putPricedOrder("o1", OrderFixture().line(3).json());
    auto logic = station.panel("o1", -1, 300);
    if (c.fromConfirmation) {
      auto task = logic->handlePay(PayMethod::cash);
      auto* dialog = waitForDialog<PaymentConfirmedDialog>();
      ASSERT_NE(dialog, nullptr);
      QTest::mouseClick(dialog->leftButton(), Qt::LeftButton, {}, dialog->leftButton()->rect().center());
      finish(std::move(task));
    } else {
      // Prints without any payment, so the mark can come from nothing but the receipt.
      finish(logic->_printReceipt());
    }
    // _printReceipt leaves the mark's save to the store's tasks and returns without waiting for
    // it, so the check has to wait until they are done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return station.tasks.running() == 0; }, 5000));
    EXPECT_EQ(station.orders->isReceipted("o1"), c.receipted);
    const Json* order = station.orders->getById("o1");
    ASSERT_NE(order, nullptr);
    const Json times = order->value("receipt_time", Json());
    // The times are a list with one entry per receipt that went out. On an unmarked ticket the
    // field may be missing, which counts as zero.
    EXPECT_EQ(times.is_array() ? times.size() : 0u, c.receipted ? 1u : 0u) << times.dump();
  }
}

// Checks the message for each printer state and that cash still goes through in all three,
// including the one where opening the drawer throws.
TEST(PayPanelTender, PrintsReportTheirOutcomeAndNeverStopTheFlow) {
  struct Case {
    const char* name;
    bool hasPrinter, failing;
    const char* receipt;
    const char* copies;
    // Calls are logged even when nothing prints, so "merchant" shows up in every case. "customer"
    // appears in the first alone, as the second copy is not tried once the merchant's has failed.
    std::vector<std::string> copyCalls;
  };
  const Case cases[] = {
      {"printed", true, false, "Receipt sent to printer", "Merchant & customer copy sent to printer",
       {"merchant", "customer"}},
      {"no printer", false, false, "No receipt printer configured", "No receipt data to print (check printer config)",
       {"merchant"}},
      {"transport error", true, true, "Print failed: printer unreachable", "Print failed: printer unreachable",
       {"merchant"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PayStation station;
    station.printing.hasPrinter = c.hasPrinter;
    station.printing.failing = c.failing;
    station.putPricedOrder("o1", OrderFixture().line(3).json());
    auto logic = station.panel("o1", -1, 300);
    finish(logic->_printReceipt());
    EXPECT_EQ(station.snacks.messages.back(), c.receipt);
    // Drops the receipt call just made, leaving the copies' calls to be compared by themselves.
    station.printing.calls.clear();
    finish(logic->_printMerchantCopy("tr-1"));
    EXPECT_EQ(station.snacks.messages.back(), c.copies);
    EXPECT_EQ(station.printing.calls, c.copyCalls);
    // A cash payment goes through whatever the drawer does.
    finish(logic->handlePay(PayMethod::cash));
    EXPECT_EQ(payments(station, "o1").size(), 1u);
    EXPECT_EQ(station.events.size(), 1u);
  }
  PayStation station;
  station.putPricedOrder("o1", OrderFixture().line(3).json());
  auto logic = station.panel("o1", -1, 300);
  // The second argument skips the customer's copy, which changes both the calls made and the
  // message.
  finish(logic->_printMerchantCopy("tr-1", true));
  EXPECT_EQ(station.snacks.messages.back(), "Merchant copy sent to printer");
  EXPECT_EQ(station.printing.calls, (std::vector<std::string>{"merchant"}));
  // Once the panel is gone nothing is shown.
  station.widget.reset();
  // Emptied so that a message from the earlier print cannot be taken for a new one. The logic
  // object is still there; only its widget has gone.
  station.snacks.messages.clear();
  finish(logic->_printReceipt());
  EXPECT_TRUE(station.snacks.messages.empty());
}

}  // namespace
}  // namespace kestrio
