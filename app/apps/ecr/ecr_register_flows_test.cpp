// The register end to end: the screen over a station's order session, on the simulated
// PAX terminal through the bridge and on the scripted CodePay terminal; the batch close
// across stations and its printed log; the CodePay settings panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <limits>
#include <set>

#include "app/apps/ecr/ecr_closed_batches.h"
#include "app/apps/ecr/ecr_home.h"
#include "app/apps/ecr/ecr_payment_helper.h"
#include "app/apps/ecr/ecr_register_dialogs.h"
#include "app/apps/ecr/ecr_service.h"
#include "app/apps/ecr/ecr_settings.h"
#include "app/apps/ecr/ecr_transactions.h"
#include "app/apps/ecr/test/pax_bridge.h"
#include "app/apps/ecr/test/scripted_codepay_peer.h"
#include "app/apps/payments/test/pay_panel_fixture.h"
#include "app/apps/payments/views/card_tip.h"
#include "app/apps/payments/views/pay_panel.h"
#include "app/apps/payments/views/payment_void_helper.h"
#include "app/domain/orders/test/order_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/poslink2/channels/poslink_set_api.h"
#include "app/poslink2/console/console_controls.h"
#include "app/poslink2/console/setting_view.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/state/orders/order_session.h"
#include "app/state/settings_documents.h"
#include "app/store/snack_bar_host.h"
#include "host/terminal_bridge/transaction/poslink_plugin_transaction.h"

namespace kestrio {
namespace {

// Returns the first visible descendant with this object name. Hidden widgets of the same name are
// passed over, so null means that none is on screen at this moment; it does not wait for one to
// appear.
template <class T = QPushButton>
T* shown(QWidget* root, const char* name) {
  for (T* w : root->findChildren<T*>(QString::fromLatin1(name)))
    if (w->isVisible()) return w;
  return nullptr;
}

// Turns the event loop in 10 ms slices, so that timers, sockets and suspended coroutines can move
// on between checks. The condition is asked once more after the loop, which counts a success in
// the last slice. It therefore runs at least twice even when it holds at once, and must be
// harmless to repeat.
bool waitUntil(const std::function<bool()>& done, int ms = 8000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QTest::qWait(10);
  return done();
}

// Looks among the top-level windows, because a dialog is its own window even when it has a parent.
// Returns null once the time is up, so callers check the pointer or hand it to press() or
// titled(), which report a null as a test failure.
EcrRegisterDialog* dialogNamed(const char* name, int ms = 8000) {
  EcrRegisterDialog* found = nullptr;
  waitUntil(
      [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* d = qobject_cast<EcrRegisterDialog*>(w); d && d->isVisible() && d->objectName() == name) found = d;
        return found != nullptr;
      },
      ms);
  return found;
}

// Matches the end of the button's text because some buttons start with a glyph: "Print" finds "🖶
// Print". The ASSERT leaves only this helper, so after a missing dialog the calling test records
// the failure and still runs on.
void press(EcrRegisterDialog* d, const QString& text) {
  ASSERT_TRUE(d);
  for (QPushButton* b : d->findChildren<QPushButton*>())
    if (b->text().endsWith(text)) {
      b->click();
      return;
    }
  ADD_FAILURE() << "no button " << text.toStdString() << " in " << d->titleText().toStdString();
}

// One station with its order session, a simulated PAX terminal, a scripted CodePay terminal and,
// after open(), the register screen. What the screen would send out is caught in members: notices
// holds the messages to the managers and rows the batch results. A test picks a provider with
// usePax() or useCodePay(), or neither, and must call open() before keypad(), key() or submit(),
// since home is null until then.
struct RegisterStation : testing::PayStation, testing::PaxBridge {
  std::unique_ptr<poslink::POSLinkSetApi> setApi = std::make_unique<poslink::POSLinkSetApi>(messenger);
  testing::ScriptedCodePayPeer peer;
  std::vector<std::pair<QString, Json>> notices;
  std::vector<Json> rows;
  // When set, the insert hook in open() answers with an error text and keeps no row.
  bool failInsert = false;
  std::unique_ptr<EcrHome> home;
  const StoreContext* storeContext = context.get();
  StoreReceiptPrinting receipts{[this] { return ReceiptPrintContext::fromStore(*storeContext); }};

  RegisterStation() {
    // The name matters: the station, terminal and printer documents written by the tests are keyed
    // or named "pos" to belong to this station.
    EXPECT_TRUE(awaitTask(context->setStation(QStringLiteral("pos"))).ok());
    // Void and refund mails are both switched on, so tests can wait for an entry in notices after
    // either operation.
    setDocument("messaging", {"data", "operations"},
                Json{{"void", {{"enabled", true}, {"email", "boss@example.com"}}},
                     {"refund", {{"enabled", true}, {"email", "boss@example.com"}}}});
  }
  // The screen holds pointers to members declared after it, such as receipts, which would be
  // destroyed before it in the normal reverse order. Resetting it here takes it down while
  // everything it points to is still alive.
  ~RegisterStation() { home.reset(); }
  using testing::PayStation::setDocument;

  void usePax() { setDocument("payment", {"data", "pos"}, Json{{"pax", true}}); }
  // The timeout is how long the client waits for the scripted terminal. The default of 3000 ms
  // leaves room for answers delayed by 300 or 400 ms, while tests of a lost answer pass 300 so
  // that silence is noticed quickly.
  void useCodePay(std::int64_t timeoutMs = 3000) {
    setDocument("payment", {"data", "pos"}, Json{{"codepay_wlan", true}});
    setDocument("thirdparty", {"data", "codepay_wlan"},
                Json{{"ip", "127.0.0.1"}, {"port", peer.port()}, {"app_id", "app-7"}, {"timeout", timeoutMs}});
  }

  EcrHome& open() {
    EcrHomeDeps d;
    d.store = context.get();
    d.orders = orders.get();
    d.tasks = &tasks;
    d.recorder = &recorder();
    d.ecr.store = context.get();
    d.ecr.commSettings = providers.read<poslink::CommSettingViewModel>();
    d.ecr.setApi = setApi.get();
    d.ecr.paxService = [this] { return paxService(); };
    d.ecr.codePayTestLimit = std::chrono::milliseconds(1000);
    d.messenger = &messenger;
    d.receipts = &receipts;
    // Takes the place of the database insert: an empty optional means the row was written, a
    // string is the error to show in the batch log.
    d.insertBatchResult = [this](Json row) -> QCoro::Task<std::optional<std::string>> {
      if (failInsert) co_return std::string("permission denied for table batch_results");
      rows.push_back(std::move(row));
      co_return std::nullopt;
    };
    d.notices.storeId = "s1";
    // Records the function name and body instead of sending anything; a void, for instance, leaves
    // "send-email" with the operation in its body.
    d.notices.call = [this](QString function, Json body) -> QCoro::Task<> {
      notices.emplace_back(function, std::move(body));
      co_return;
    };
    home = std::make_unique<EcrHome>(std::move(d), [] {});
    home->resize(480, 860);
    home->show();
    return *home;
  }

  EcrKeypadModel& keypad() { return home->keypad()->model(); }
  // Digits build an amount in cents, so "2500" becomes 25.00 and, in tip adjust, "250" becomes
  // 2.50. They go to the model directly, not through the keypad's buttons. An empty string presses
  // nothing, which table tests use for modes that need no amount.
  void key(const std::string& digits) {
    for (char c : digits) keypad()._onDigit(std::string(1, c));
  }
  // Goes through the real button, so a hidden or disabled submit fails the test here. The click
  // only starts the work; the outcome has to be awaited through a dialog or a condition.
  void submit() {
    QPushButton* button = shown(home.get(), "ecrSubmit");
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->isEnabled());
    button->click();
  }
  // Submits and returns the dialog the register answers with, if it shows one.
  EcrRegisterDialog* submitFor(const char* dialog) {
    submit();
    return dialogNamed(dialog);
  }
  // The register orders, oldest first.
  std::vector<Json> registerOrders() {
    std::vector<Json> out;
    std::set<std::string> seen;  // an edited synced order is held twice: the edit first
    // insert().second is false for a uuid already met, so the first copy held for an order is the
    // one returned and a synced order with a local edit counts once.
    for (const Json* o : orders->all())
      if (o->value("source", std::string()) == "ecr" && seen.insert(o->value("uuid", std::string())).second)
        out.push_back(*o);
    return out;
  }
  // Takes the order as the backend would give it back, so the day's lists hold it.
  void markSynced(const std::string& id) {
    // Copied by value before the discard, so that adding it back does not depend on the pointer
    // getById returned.
    const Json copy = *orders->getById(id);
    QCoro::waitFor(orders->discardLocalOrder(id));
    QCoro::waitFor(orders->addToSynced(id, copy));
  }
  // The rows of a list share one object name and are told apart by their transId property. The
  // wait covers a list that fills only after the mode was chosen; a payment that is not offered
  // there ends in the ASSERT after the time limit.
  void clickRow(const char* name, const std::string& transId) {
    QPushButton* row = nullptr;
    waitUntil([&] {
      for (QPushButton* b : home->findChildren<QPushButton*>(QString::fromLatin1(name)))
        if (b->isVisible() && b->property("transId").toString().toStdString() == transId) row = b;
      return row != nullptr;
    });
    ASSERT_TRUE(row) << transId;
    row->click();
  }
};

// The result refers into the order passed in. With a temporary, as in
// firstPay(s.registerOrders()[0])["amount"], it may be used only within that same expression. The
// const lookup does not create missing keys, so the order must already have a payment.
const Json& firstPay(const Json& order) { return order["data"]["pay"][0]; }

::testing::AssertionResult titled(const EcrRegisterDialog* dialog, const char* title) {
  // Turns a missing dialog into a readable failure, so tests can wrap a wait and the title check
  // in one ASSERT_TRUE.
  if (!dialog) return ::testing::AssertionFailure() << "no dialog";
  if (dialog->titleText() != QString::fromUtf8(title))
    return ::testing::AssertionFailure() << "titled \"" << dialog->titleText().toStdString() << '"';
  return ::testing::AssertionSuccess();
}

// Takes one card sale through its whole life: sale of 25.00, tip of 2.50, void. Each step starts
// from what the step before stored, so the payment's reference and the order's uuid are carried
// along to find the same record again.
TEST(EcrRegisterFlows, PaxSaleIsRecordedThenVoidedAndTipAdjusted) {
  RegisterStation s;
  s.usePax();
  s.open();
  s.key("2500");
  EcrRegisterDialog* result = s.submitFor("ecrResultDialog");
  ASSERT_TRUE(titled(result, "Approved"));
  auto orders = s.registerOrders();
  ASSERT_EQ(orders.size(), 1u);
  // A copy, because the session's own record changes in the later steps while this one keeps the
  // values as first recorded.
  const Json sale = orders[0];
  EXPECT_EQ(firstPay(sale)["gateway"], "PAX");
  EXPECT_EQ(firstPay(sale)["amount"], "25.00");
  EXPECT_EQ(firstPay(sale)["ext_info"]["tcp_ip"], "127.0.0.1");
  const std::string ref = firstPay(sale)["trans_id"];
  ASSERT_FALSE(ref.empty());
  press(result, "OK");
  // The keypad returns to zero only after the result dialog has been dealt with. Choosing the next
  // mode before that could let the late reset wipe the new selection.
  ASSERT_TRUE(waitUntil([&] { return s.keypad().amount() == "0"; }));

  // Tip adjust from the TIP list, through the terminal that took the sale.
  const std::string id = sale["uuid"];
  s.markSynced(id);
  s.keypad().chooseMode(EcrMode::adjust);
  s.clickRow("ecrTransactionRow", ref);
  s.key("250");
  EcrRegisterDialog* tip = s.submitFor("ecrTipResultDialog");
  ASSERT_TRUE(titled(tip, "Tip Adjusted"));
  EXPECT_TRUE(tip->lines().contains("TIP $2.50"));
  EXPECT_EQ(firstPay(*s.orders->getById(id))["tip"], "2.50");
  press(tip, "OK");

  // Void from the VOID list: the order is VOIDED, the payment marked, the managers told.
  s.keypad().chooseMode(EcrMode::void_);
  // No amount is keyed for a void: the chosen row already names the payment.
  s.clickRow("ecrTransactionRow", ref);
  EcrRegisterDialog* voided = s.submitFor("ecrVoidResultDialog");
  ASSERT_TRUE(titled(voided, "Voided"));
  const Json& after = *s.orders->getById(id);
  EXPECT_EQ(after["status"], "VOIDED");
  EXPECT_EQ(after["data"]["order"]["voided"], true);
  EXPECT_EQ(firstPay(after)["voided"], true);
  EXPECT_EQ(firstPay(after)["gw_action"], "VOID");
  EXPECT_TRUE(firstPay(after)["ext_info"].contains("void_ref"));
  // The mail is sent apart from the result dialog, so seeing "Voided" does not mean it has gone
  // out yet.
  ASSERT_TRUE(waitUntil([&] { return !s.notices.empty(); }));
  EXPECT_EQ(s.notices[0].first, "send-email");
  EXPECT_EQ(s.notices[0].second["operation"], "VOID");
  // The mail gives the sale's own total: 25.00, not 27.50 with the tip.
  EXPECT_EQ(s.notices[0].second["order_data"]["grand_total"], "25.00");
  // Sale, tip adjust and void make one doCredit call each. A fourth would mean that a step was
  // sent to the terminal twice.
  const auto events = s.library.events();
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.starts_with("doCredit"); }),
            3);
}

// Three sales meet three printer states: none configured, working, and failing between the two
// copies. In each the sale itself is approved, so a print problem may show only in the snack bar
// and must not hold up the keypad.
TEST(EcrRegisterFlows, PrintSendsTheCardCopiesOrSaysWhyNot) {
  RegisterStation s;
  s.usePax();
  s.open();
  // No receipt printer: the dialog still closes and the keypad is reset.
  s.key("700");
  s.submit();
  press(dialogNamed("ecrResultDialog"), "Print");
  ASSERT_TRUE(waitUntil([&] { return s.keypad().amount() == "0"; }));
  EXPECT_EQ(s.home->snacks()->current(), "No receipt data to print (check printer config)");

  testing::LoopbackPrinter printer;
  s.setDocument("printers", {"data", "receipt", "printers"},
                Json::array({Json{{"name", "pos"}, {"printer", {{"ip", "127.0.0.1"}, {"port", printer.port()}}}}}));
  s.key("800");
  s.submit();
  press(dialogNamed("ecrResultDialog"), "Print");
  // Each sale prints two copies, the merchant's first, so the first entry is checked for its
  // heading and for the amount, 800 cents shown as 8.00.
  ASSERT_TRUE(waitUntil([&] { return printer.prints().size() >= 2; }));
  EXPECT_TRUE(printer.prints()[0].contains("MERCHANT COPY"));
  EXPECT_TRUE(printer.prints()[0].contains("8.00"));
  ASSERT_TRUE(waitUntil([&] { return s.home->snacks()->current() == "Merchant & customer copy sent to printer"; }));
  EXPECT_EQ(s.keypad().amount(), "0");

  // The printer goes off after the merchant's copy: the customer's is said to have failed.
  printer.refuseAfter(3);
  s.key("900");
  s.submit();
  press(dialogNamed("ecrResultDialog"), "Print");
  ASSERT_TRUE(waitUntil([&] {
    return s.home->snacks()->current().startsWith("Merchant copy printed; customer copy: ");
  })) << s.home->snacks()->current().toStdString();
  // Two copies of the 8.00 sale plus the merchant copy of the 9.00 sale make three. The 7.00 sale
  // adds none, as no printer existed then.
  EXPECT_EQ(printer.prints().size(), 3u);
}

// The terminal approves less than was asked. The register records the approved part as one order
// and puts the rest back on the keypad for another card.
TEST(EcrRegisterFlows, PartialApprovalContinueLeavesTheRest) {
  RegisterStation s;
  s.useCodePay();
  s.peer.script = [](const Json& request) {
    return testing::ScriptedCodePayPeer::approve(request, Json{{"approved_amount", "6.00"}});
  };
  s.open();
  s.key("1000");
  EcrRegisterDialog* result = s.submitFor("ecrResultDialog");
  ASSERT_TRUE(titled(result, "Partial Payment"));
  EXPECT_TRUE(result->lines().contains("Approved: $6.00"));
  EXPECT_TRUE(result->lines().contains("Remaining: $4.00"));
  press(result, "Continue");
  // 1000 cents asked less 600 approved leaves 400. The mode stays on sale, so the cashier can
  // submit the rest without keying it again.
  ASSERT_TRUE(waitUntil([&] { return s.keypad().amount() == "400"; }));
  EXPECT_EQ(s.keypad().mode(), EcrMode::sale);
  const auto orders = s.registerOrders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0]["pay_status"], "PARTIAL");
  EXPECT_EQ(firstPay(orders[0])["gateway"], "CodePay WLAN");
}

// A refund chosen from the list touches two records: it gets an order of its own, and the sale it
// came from is marked so that it is not offered for refund again.
TEST(EcrRegisterFlows, ARefundMarksTheRefundedSale) {
  RegisterStation s;
  s.useCodePay();
  s.open();
  s.key("2500");
  s.submit();
  press(dialogNamed("ecrResultDialog"), "OK");
  // Copied by value because registerOrders() returns a temporary vector; at() throws if the sale
  // was not recorded, instead of reading past the end.
  const Json sale = s.registerOrders().at(0);
  const std::string ref = firstPay(sale)["trans_id"];
  s.markSynced(sale["uuid"]);

  s.keypad().chooseMode(EcrMode::refund);
  // Choosing the row also fills in the amount, which is why nothing is keyed before submitting and
  // the question still says $25.00.
  s.clickRow("ecrTransactionRow", ref);
  EcrRegisterDialog* confirm = s.submitFor("ecrRefundConfirmDialog");
  ASSERT_TRUE(confirm);
  EXPECT_TRUE(confirm->lines().contains("Refund $25.00 to the card?")) << confirm->lines().join(" | ").toStdString();
  press(confirm, "Refund");
  EcrRegisterDialog* result = dialogNamed("ecrResultDialog");
  ASSERT_TRUE(titled(result, "Approved"));
  auto* amountShown = result->findChild<QLabel*>(QStringLiteral("ecrRefundedAmount"));
  ASSERT_NE(amountShown, nullptr) << "the refund's result shows its amount";
  EXPECT_EQ(amountShown->text(), "Refunded: $25.00");
  // back() is the latest request the terminal received, which is the refund and not the sale
  // before it.
  const Json& request = s.peer.requests().back();
  EXPECT_EQ(request["biz_data"]["trans_type"], "3") << request.dump();

  const Json& refunded = *s.orders->getById(sale["uuid"]);
  EXPECT_EQ(firstPay(refunded)["refunded"], true);
  const auto all = s.registerOrders();
  ASSERT_EQ(all.size(), 2u);
  // The session's order of the two is not relied on: whichever does not carry the sale's uuid is
  // the refund.
  const Json& refundOrder = all[0]["uuid"] == sale["uuid"] ? all[1] : all[0];
  EXPECT_EQ(firstPay(refundOrder)["gw_action"], "REFUND");
  EXPECT_EQ(firstPay(refundOrder)["amount"], "25.00");
  // The day is built from the sale alone. It drops out of the refundable list but stays in the
  // history, where canRefund() is false.
  const DayOrders day{&refunded};
  EXPECT_TRUE(_getRefundableTransactions(day).empty());
  const auto history = _getAllEcrTransactions(day);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_FALSE(history[0].canRefund());
  ASSERT_TRUE(waitUntil([&] { return !s.notices.empty(); }));
  EXPECT_EQ(s.notices[0].second["operation"], "REFUND");
}

// A keyed refund is money leaving the store: staff see its amount and confirm it first;
// Cancel sends nothing.
TEST(EcrRegisterFlows, AKeyedRefundAsksWithItsAmount) {
  // The amount is keyed with no sale chosen, so there is no earlier payment to take it from: 50000
  // cents must be spelled out as $500.00 in the question.
  RegisterStation s;
  s.usePax();
  s.open();
  s.keypad().chooseMode(EcrMode::refund);
  s.key("50000");
  EcrRegisterDialog* asked = s.submitFor("ecrRefundConfirmDialog");
  ASSERT_TRUE(titled(asked, "Refund"));
  EXPECT_TRUE(asked->lines().contains("Refund $500.00 to the card?")) << asked->lines().join(" | ").toStdString();
  press(asked, "Cancel");
  ASSERT_TRUE(waitUntil([&] { return !asked->isVisible(); }));
  EXPECT_TRUE(s.library.transactionCalls().empty()) << "nothing reached the terminal";
  EXPECT_TRUE(s.registerOrders().empty());

  // Nothing is keyed again: the cancelled refund left its amount and mode on the keypad, so the
  // second submit asks about the same $500.00.
  press(s.submitFor("ecrRefundConfirmDialog"), "Refund");
  EcrRegisterDialog* result = dialogNamed("ecrResultDialog");
  ASSERT_TRUE(titled(result, "Approved"));
  ASSERT_EQ(s.registerOrders().size(), 1u);
  EXPECT_EQ(firstPay(s.registerOrders()[0])["gw_action"], "REFUND");
  EXPECT_EQ(firstPay(s.registerOrders()[0])["amount"], "500.00");
  press(result, "OK");
}

// Pressing Cancel cannot call the card payment back here, so the approval that arrives afterwards
// has to be recorded and shown like any other.
TEST(EcrRegisterFlows, AnApprovalAfterCancelIsRecordedAndShown) {
  RegisterStation s;
  s.useCodePay();
  s.peer.script = [](const Json& request) {
    testing::PeerAnswer a = testing::ScriptedCodePayPeer::approve(request);
    // Long enough to press Cancel and try a second sale while the first is running, and well
    // inside the 3000 ms timeout.
    a.delayMs = 400;
    return a;
  };
  s.open();
  s.key("1500");
  EcrRegisterDialog* processing = s.submitFor("ecrProcessingDialog");
  ASSERT_TRUE(titled(processing, "Processing SALE..."));
  press(processing, "Cancel");
  // The CodePay client cannot cancel: the dialog stays and says where to stop it.
  QTest::qWait(50);
  ASSERT_TRUE(processing && processing->isVisible());
  EXPECT_TRUE(processing->lines().contains("This transaction can only be stopped on the terminal."))
      << processing->lines().join(" | ").toStdString();
  // A second sale meanwhile goes nowhere.
  s.key("1");
  // The refusal is checked right after the click: the running sale blocks a new one before any
  // request is made.
  s.submit();
  EXPECT_EQ(s.home->snacks()->current(), "A card transaction is still running");
  EcrRegisterDialog* result = dialogNamed("ecrResultDialog");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->titleText(), "Approved");
  // One request although submit was pressed twice, and below one order of 15.00, untouched by the
  // extra digit keyed meanwhile.
  EXPECT_EQ(s.peer.requests().size(), 1u);
  const auto orders = s.registerOrders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(firstPay(orders[0])["status"], "APPROVED");
  EXPECT_EQ(firstPay(orders[0])["amount"], "15.00");
}

// The approval arrives when the store no longer takes orders. It waits in the recorder's box, and
// a later recorder turns it into an order exactly once.
TEST(EcrRegisterFlows, AnApprovalWhileTheStoreClosesWaitsInTheBoxAndMakesItsOrderOnce) {
  RegisterStation s;
  s.useCodePay();
  s.peer.script = [](const Json& request) {
    testing::PeerAnswer a = testing::ScriptedCodePayPeer::approve(request);
    a.delayMs = 300;
    return a;
  };
  s.open();
  s.key("1250");
  s.submit();
  ASSERT_TRUE(dialogNamed("ecrProcessingDialog"));
  // The store is being left and its wait ran out before the terminal answered.
  s.tasks.setClosing();
  // The screen goes away while the request is on its way. With the tasks already closing, the
  // answer must end up in the box and not as an order.
  s.home.reset();
  // The running count drops to zero when the payment's work has finished, so the two checks after
  // it look at a settled state.
  ASSERT_TRUE(waitUntil([&] { return s.tasks.running() == 0; }));
  EXPECT_TRUE(s.registerOrders().empty());
  ASSERT_EQ(s.recorder().box().pending().size(), 1u) << s.recorder().box().pending().dump();

  // The store opens again: the next owner's flush makes the order, once.
  StoreTaskOwner reopened;
  // A second recorder over the same orders, with a task owner that is not closing. It finds the
  // entry the first one left: the first flush makes 1 order, the second finds nothing and returns
  // 0.
  PaymentRecorder next({*s.orders, reopened, {}});
  EXPECT_EQ(awaitTask(next.flush()), 1);
  EXPECT_EQ(awaitTask(next.flush()), 0);
  const auto orders = s.registerOrders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(firstPay(orders[0])["amount"], "12.50");
  EXPECT_EQ(firstPay(orders[0])["status"], "APPROVED");
  EXPECT_TRUE(next.box().pending().empty());
}

// Differs from the test before in that only the screen closes and the store stays open. The
// approval then becomes an order without a flush.
TEST(EcrRegisterFlows, ClosingTheScreenDuringASaleStillRecordsIt) {
  RegisterStation s;
  s.useCodePay();
  s.peer.script = [](const Json& request) {
    testing::PeerAnswer a = testing::ScriptedCodePayPeer::approve(request);
    a.delayMs = 300;
    return a;
  };
  s.open();
  s.key("990");
  s.submit();
  ASSERT_TRUE(dialogNamed("ecrProcessingDialog"));
  // Destroys the screen while the sale is in flight, so what records the sale must not depend on
  // the screen still being there.
  s.home.reset();
  ASSERT_TRUE(waitUntil([&] { return !s.registerOrders().empty(); }));
  EXPECT_EQ(firstPay(s.registerOrders()[0])["amount"], "9.90");
}

// The terminal has charged the card but the order cannot be completed. Staff must learn both facts
// and get the reference, since the register has no order to look it up in later.
TEST(EcrRegisterFlows, AnApprovalThatCannotBeStoredSaysSo) {
  RegisterStation s;
  s.usePax();
  s.open();
  // Another writer spoils the new order before its line and payment go in.
  bool broke = false;
  // Runs on each change of the session and spoils the first register order it meets by replacing
  // its data with a string, which can hold neither lines nor payments. The flag is set before
  // replaceOrder, because that change can raise the same signal again and would otherwise recurse.
  QObject::connect(s.orders.get(), &BaseOrderSession::ordersChanged, s.orders.get(), [&] {
    for (const Json* o : s.orders->all()) {
      if (broke || o->value("source", std::string()) != "ecr") continue;
      broke = true;
      Json copy = *o;
      copy["data"] = "spoiled";
      s.orders->replaceOrder(copy["uuid"].get<std::string>(), copy);
    }
  });
  s.key("1200");
  EcrRegisterDialog* result = s.submitFor("ecrResultDialog");
  ASSERT_TRUE(titled(result, "Approved but not recorded"));
  bool hasRef = false;
  // Only the start of the line is compared, as the reference itself is made during the run.
  for (const QString& line : result->lines()) hasRef = hasRef || line.startsWith("Ref #: ");
  EXPECT_TRUE(hasRef) << result->lines().join(" | ").toStdString();
  // action() compares the whole text, glyph included. Print is left out because no recorded order
  // stands behind the result.
  EXPECT_EQ(result->action("🖶  Print"), nullptr);
  // The half-made order is not left in the session either.
  EXPECT_TRUE(s.registerOrders().empty());
  press(result, "OK");
  ASSERT_TRUE(waitUntil([&] { return s.keypad().amount() == "0"; }));
}

// A sale whose answer never came back may have charged: it is kept as unknown under the
// reference it was sent with, counted as unpaid, and the void list offers it when that
// reference is there to void it by.
TEST(EcrRegisterFlows, ASaleWhoseAnswerWasLostIsKeptAsUnknown) {
  // One way for a sale to end, with what the record and the dialog must then say. setUp picks the
  // provider and scripts the failure before the screen opens; offeredForVoid tells whether the
  // void list must show the payment afterwards.
  struct Case {
    const char* name;
    std::function<void(RegisterStation&)> setUp;
    const char* status;
    const char* title;
    bool offeredForVoid;
  };
  const std::vector<Case> cases{
      {"CodePay silence",
       [](RegisterStation& s) {
         // The request is received but never answered, so the sale ends when the 300 ms timeout
         // runs out.
         s.useCodePay(300);
         s.peer.script = [](const Json&) { return testing::ScriptedCodePayPeer::silence(); };
       },
       "UNKNOWN", "Result unknown", true},
      {"CodePay closed after the request",
       [](RegisterStation& s) {
         s.useCodePay(300);
         s.peer.script = [](const Json&) { return testing::ScriptedCodePayPeer::closeWithoutReply(); };
       },
       "UNKNOWN", "Result unknown", true},
      // The PAX request carries the station's own ECR reference: the sale is voided by it.
      {"PAX channel failure",
       [](RegisterStation& s) {
         s.usePax();
         // Without channels the PAX request ends in a failure that carries no answer from a
         // terminal, which counts as unknown and not as declined.
         POSLinkTransaction::POSLinkTransactionApi::SetUpChannels(s.messenger, nullptr);
       },
       "UNKNOWN", "Result unknown", true},
      {"decoded decline",
       [](RegisterStation& s) {
         s.useCodePay(300);
         // A decline that arrives and can be read is an answer. It is the contrast to the other
         // cases: the result is certain, so nothing is left to void.
         s.peer.script = [](const Json& r) {
           return testing::ScriptedCodePayPeer::reply(r, "106", "Insufficient funds", Json::object());
         };
       },
       "DECLINED", "Declined", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh station for each case keeps orders, box entries and scripts from leaking into the
    // next.
    RegisterStation s;
    c.setUp(s);
    s.open();
    s.key("1200");
    s.submit();
    EcrRegisterDialog* result = dialogNamed("ecrResultDialog");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->titleText(), c.title);
    const bool unknown = std::string(c.status) == "UNKNOWN";
    // Comparing with the flag checks both directions: the advice to check the terminal appears for
    // an unknown result and must be absent for a decline.
    EXPECT_EQ(result->lines().contains(QString::fromLatin1(EcrPaymentHelper::kCheckTerminal)), unknown)
        << result->lines().join(" | ").toStdString();
    const auto orders = s.registerOrders();
    ASSERT_EQ(orders.size(), 1u);
    const Json& pay = firstPay(orders[0]);
    EXPECT_EQ(pay["status"], c.status);
    EXPECT_EQ(orders[0]["status"], c.status);
    // An unknown payment counts as unpaid, because the register has no proof that money was taken.
    EXPECT_EQ(orders[0]["pay_status"], unknown ? "UNPAID" : "DECLINED");
    EXPECT_EQ(orders[0]["data"]["details"][0]["status"], c.status);
    // For CodePay the kept reference must equal the order number in the request that went out. The
    // PAX case never reaches the scripted peer, so its request list is empty and back() must not
    // be called on it.
    if (unknown && c.offeredForVoid && std::string(c.name) != "PAX channel failure")
      EXPECT_EQ(pay["trans_id"], s.peer.requests().back()["biz_data"].value("merchant_order_no", std::string()));
    if (unknown) EXPECT_FALSE(pay.value("trans_id", "").empty()) << "kept with the reference sent";
    EXPECT_TRUE(s.recorder().box().pending().empty()) << "the intent gave way to the answer's order";
    const DayOrders day{&orders[0]};
    // A lost sale can be voided, which helps if it was charged after all. Refund and tip adjust
    // need a confirmed approval, so both lists stay empty in all four cases.
    EXPECT_EQ(_getVoidableTransactions(day).size(), c.offeredForVoid ? 1u : 0u);
    EXPECT_TRUE(_getRefundableTransactions(day).empty());
    EXPECT_TRUE(_getAdjustableTransactions(day).empty());
    press(result, "OK");
  }
}

// The simulated PAX terminal charges the card and its answer is lost: the register keeps
// the sale under its own ECR reference, and its Void reaches the terminal by it.
TEST(EcrRegisterFlows, ASaleWhoseAnswerWasLostIsVoidedByTheStationsReference) {
  RegisterStation s;
  s.usePax();
  terminal::SimulatedTerminalLibrary::TransactionScript lost;
  // The card is charged and entered in the terminal's batch, but the register gets no answer. This
  // is the case where treating silence as a decline would lose money.
  lost.answerLost = true;
  s.library.setTransactionScript(lost);
  s.open();
  s.key("1200");
  EcrRegisterDialog* result = s.submitFor("ecrResultDialog");
  ASSERT_TRUE(titled(result, "Result unknown"));
  ASSERT_EQ(s.library.batch().size(), 1u) << "the terminal charged the card";
  // Copied now, because the void later empties the terminal's batch.
  const std::u16string ecrSent = s.library.batch()[0].ecrReference;
  auto orders = s.registerOrders();
  ASSERT_EQ(orders.size(), 1u);
  const Json unknown = firstPay(orders[0]);
  EXPECT_EQ(unknown["status"], "UNKNOWN");
  EXPECT_EQ(QString::fromStdString(unknown["trans_id"]).toStdU16String(), ecrSent);
  // Marks the stored reference as the station's own. Without the mark it would look like a
  // reference given by the terminal, which this sale never received.
  EXPECT_EQ(unknown["ext_info"]["reference_kind"], "ecr");
  const std::string ref = unknown["trans_id"];
  const std::string id = orders[0]["uuid"];
  press(result, "OK");

  // An empty script makes the terminal answer normally again, so the void's result can come back.
  s.library.setTransactionScript({});
  s.markSynced(id);
  s.keypad().chooseMode(EcrMode::void_);
  s.clickRow("ecrTransactionRow", ref);
  EcrRegisterDialog* voided = s.submitFor("ecrVoidResultDialog");
  ASSERT_TRUE(titled(voided, "Voided")) << voided->lines().join(" | ").toStdString();
  // The empty batch shows that the void found the charge by the station's reference; the order's
  // status alone would only show what the register believes.
  EXPECT_TRUE(s.library.batch().empty()) << "voided on the terminal";
  const Json& after = *s.orders->getById(id);
  EXPECT_EQ(after["status"], "VOIDED");
  EXPECT_EQ(firstPay(after)["voided"], true);
  press(voided, "OK");
}

// The register keeps its sale's intent in the box before the request, under the reference
// the terminal gets; a void or tip adjust whose answer was lost is kept on the record.
TEST(EcrRegisterFlows, TheSalesIntentAndLostVoidAndAdjustAnswersAreKept) {
  // Watches three moments: the box while the sale is being sent, the record after a tip adjust
  // without an answer, and the record after a void without an answer. In the last two the payment
  // must be marked unknown without the change being written as done.
  RegisterStation s;
  s.useCodePay(300);
  Json keptDuringTheSale;
  // Runs when a request reaches the terminal, so the copy of the box shows what was kept before
  // any answer. Sales are approved; any other request, here the tip adjust and the void, gets
  // silence.
  s.peer.script = [&s, &keptDuringTheSale](const Json& r) {
    if (r["biz_data"].value("trans_type", "") == "1") {
      keptDuringTheSale = s.recorder().box().pending();
      return testing::ScriptedCodePayPeer::approve(r);
    }
    return testing::ScriptedCodePayPeer::silence();
  };
  s.open();
  s.key("2500");
  EcrRegisterDialog* result = s.submitFor("ecrResultDialog");
  ASSERT_TRUE(titled(result, "Approved"));
  ASSERT_EQ(keptDuringTheSale.size(), 1u) << keptDuringTheSale.dump();
  EXPECT_EQ(keptDuringTheSale[0]["kind"], "order");
  const std::string sent = s.peer.requests().back()["biz_data"].value("merchant_order_no", "");
  // The intent already holds the reference that was sent and the status UNKNOWN. If the program
  // stopped at this point, the entry would describe the sale as one that may have been charged.
  EXPECT_EQ(firstPay(keptDuringTheSale[0]["record"])["trans_id"], sent);
  EXPECT_EQ(firstPay(keptDuringTheSale[0]["record"])["status"], "UNKNOWN");
  // Kept under the station's own reference, so a void after a stop reaches the sale.
  EXPECT_EQ(firstPay(keptDuringTheSale[0]["record"])["ext_info"]["reference_kind"], "ecr");
  // Once the answer is recorded as an order the intent has to go, or a later flush would handle
  // the same sale again.
  EXPECT_TRUE(s.recorder().box().pending().empty());
  auto orders = s.registerOrders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_FALSE(firstPay(orders[0])["ext_info"].contains("reference_kind"))
      << "the answer's reference is the terminal's";
  // Read from the finished order, whose reference came with the answer, since the rows of the
  // lists are found by it.
  const std::string ref = firstPay(orders[0])["trans_id"];
  const std::string id = orders[0]["uuid"];
  press(result, "OK");
  ASSERT_TRUE(waitUntil([&] { return s.keypad().amount() == "0"; }));

  s.markSynced(id);
  s.keypad().chooseMode(EcrMode::adjust);
  s.clickRow("ecrTransactionRow", ref);
  s.key("250");
  s.submit();
  ASSERT_TRUE(
      waitUntil([&] { return firstPay(*s.orders->getById(id)).value("tip_adjust_status", "") == "UNKNOWN"; }, 5000));
  // The tip asked for is kept under its own key, so the unanswered 2.50 can be shown to staff
  // without counting as a tip received.
  EXPECT_EQ(firstPay(*s.orders->getById(id))["tip_adjust_asked"], "2.50");
  EXPECT_NE(firstPay(*s.orders->getById(id)).value("tip", ""), "2.50") << "not written as added";
  // Closes whichever register dialogs are open without checking their names; they are modal and
  // would stand in front of the next step.
  for (auto* d : QApplication::topLevelWidgets())
    if (auto* shown = qobject_cast<EcrRegisterDialog*>(d); shown && shown->isVisible()) press(shown, "OK");

  s.keypad().chooseMode(EcrMode::void_);
  s.clickRow("ecrTransactionRow", ref);
  s.submit();
  // The record shows that a void was tried, while the order must not become VOIDED, as the
  // terminal never confirmed it.
  ASSERT_TRUE(waitUntil([&] { return firstPay(*s.orders->getById(id)).value("void_status", "") == "UNKNOWN"; }, 5000));
  EXPECT_NE(s.orders->getById(id)->value("status", ""), "VOIDED");
}

// Neither usePax() nor useCodePay() is called, so there is no terminal to ask. The register
// declines by itself and leaves no order, since no card was ever involved.
TEST(EcrRegisterFlows, NoProviderDeclinesWithoutRecording) {
  RegisterStation s;
  s.open();
  s.key("100");
  EcrRegisterDialog* d = s.submitFor("ecrNoProviderDialog");
  ASSERT_TRUE(titled(d, "Declined"));
  EXPECT_TRUE(s.registerOrders().empty());
}

// The details dialog offers different actions by kind of payment, gateway, provider and order
// state. A PAX refund can be voided but a CodePay one cannot; without a provider Tip is missing
// while Void and Refund remain; a voided order leaves only Print.
TEST(EcrRegisterFlows, TransactionDetailsOfferWhatEachPaymentAllows) {
  struct Case {
    const char* name;
    const char* action;
    const char* gateway;
    bool orderVoided;
    bool provider;
    std::vector<std::string> buttons;
  };
  const Case cases[] = {
      {"PAX refund", "REFUND", "PAX", false, true, {"Print", "Void"}},
      {"CodePay refund", "REFUND", "CodePay WLAN", false, true, {"Print"}},
      {"sale", "SALE", "PAX", false, true, {"Print", "Void", "Refund", "Tip"}},
      {"sale without a provider", "SALE", "PAX", false, false, {"Print", "Void", "Refund"}},
      {"sale of a voided order", "SALE", "PAX", true, true, {"Print"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegisterStation s;
    if (c.provider) s.usePax();
    s.open();
    // Filled by hand with no order behind it in the session, so the dialog's choices can depend
    // only on these fields and on the provider.
    EcrTransactionInfo e;
    e.orderId = "o1";
    e.dailySeq = 3;
    e.transId = "R9";
    e.amount = "12.5";
    e.amountCents = 1250;
    e.action = c.action;
    e.voided = c.orderVoided;
    e.payment = Json{{"gateway", c.gateway}, {"trans_id", "R9"}};
    s.home->keypad()->_showTransactionActionsDialog(e);
    EcrRegisterDialog* d = dialogNamed("ecrTransactionDetails");
    ASSERT_TRUE(d);
    std::vector<std::string> shownButtons;
    // Looks the buttons up by object name in a fixed sequence, so the comparison shows which ones
    // exist and not how they are arranged on screen.
    for (const char* name : {"Print", "Void", "Refund", "Tip"})
      if (d->findChild<QPushButton*>(QStringLiteral("ecrAction") + name)) shownButtons.push_back(name);
    EXPECT_EQ(shownButtons, c.buttons);
    // The amount text is shown as stored, "$12.5". The refund below takes its amount from
    // amountCents instead and therefore gets 1250.
    EXPECT_TRUE(d->lines().contains("$12.5"));
    if (std::find(c.buttons.begin(), c.buttons.end(), "Refund") != c.buttons.end()) {
      // Refund does not send anything yet: it switches the keypad to refund mode with the payment
      // chosen and the amount filled in, and the usual submit and question follow.
      d->findChild<QPushButton*>(QStringLiteral("ecrActionRefund"))->click();
      EXPECT_EQ(s.keypad().mode(), EcrMode::refund);
      EXPECT_EQ(s.keypad().amount(), "1250");
      ASSERT_TRUE(s.keypad().selectedRefund());
      EXPECT_EQ(s.keypad().selectedRefund()->amountCents, 1250);
    } else {
      press(d, "Close");
    }
  }
}

// ---- batch close ----

struct BatchStation : RegisterStation {
  // Two stations, of which only "pos" has an address: "bar" exists to go through the branch for a
  // terminal that is not set up. The link type of "pos" is in lower case on purpose, as the stored
  // row must show it in capitals.
  BatchStation() {
    usePax();
    setDocument("users", {"data"}, Json{{"pos", {{"kind", "STATION"}}}, {"bar", {{"kind", "STATION"}}}});
    setDocument(
        "pax", {"data"},
        Json{{"pos", {{"comm_type", "tcp"}, {"ip", "127.0.0.1"}, {"port", "10009"}}}, {"bar", {{"comm_type", "TCP"}}}});
  }
  EcrBatch& batch() { return home->keypad()->batch(); }
};

// Follows one batch run through its three outputs: the log on screen, one row for each station and
// the printed log. One station is skipped and one succeeds, so both kinds of row are compared.
TEST(EcrRegisterBatch, ClosesEachStationAndKeepsTheLogAndRows) {
  BatchStation s;
  s.open();
  s.key("250");
  s.submit();
  press(dialogNamed("ecrResultDialog"), "OK");
  s.keypad().chooseMode(EcrMode::batch);
  ASSERT_TRUE(waitUntil([&] { return !s.batch().selectedStations().empty(); }));
  EXPECT_EQ(s.batch().selectedStations(), (std::set<std::string>{"pos"}));  // those with an IP
  // Adds the station without an address by hand, as the automatic selection leaves it out.
  s.batch()._toggleBatchStation("bar");
  QPushButton* start = shown(s.home.get(), "ecrStartBatch");
  ASSERT_TRUE(start);
  start->click();
  // Waits for two rows because the skipped station gets one too, recording why it was not closed.
  ASSERT_TRUE(waitUntil([&] { return !s.batch().isBatching() && s.rows.size() == 2; }));
  const QString log = s.batch().log();
  // The selection is a sorted set, so "bar" is handled before "pos" although "pos" was selected
  // first; the rows below come in the same sequence.
  EXPECT_TRUE(log.startsWith("=== Starting Batch Close ===\nSelected stations: 2\n\n--- Station: bar ["))
      << log.toStdString();
  EXPECT_TRUE(log.contains("  SKIPPED: No IP address configured\n\n--- Station: pos")) << log.toStdString();
  EXPECT_TRUE(log.contains("  Connecting via TCP to 127.0.0.1:10009...\n  Connected, executing batch close...\n"));
  EXPECT_TRUE(log.contains("  Credit: $2.50, Debit: $0.00\n  SUCCESS\n")) << log.toStdString();
  EXPECT_TRUE(log.endsWith("=== Batch Close Complete ===\n"));
  const Json& bar = s.rows[0];
  EXPECT_EQ(bar["station_id"], "bar");
  EXPECT_EQ(bar["data"]["success"], false);
  EXPECT_EQ(bar["data"]["error_message"], "No IP address configured");
  // Null and not an empty text: no terminal was asked, so there is no response code.
  EXPECT_TRUE(bar["data"]["response_code"].is_null());
  const Json& pos = s.rows[1];
  EXPECT_EQ(pos["station_id"], "pos");
  EXPECT_EQ(pos["store_id"], "s1");
  EXPECT_EQ(pos["y_m_d"], pos["batch_date"]);
  EXPECT_EQ(pos["data"]["success"], true);
  // The 250 cents keyed at the start come back as the credit total. A missing debit total is
  // stored as null, although the log prints it as $0.00.
  EXPECT_EQ(pos["data"]["credit_amount"], "2.50");
  EXPECT_TRUE(pos["data"]["debit_amount"].is_null());
  EXPECT_EQ(pos["data"]["comm_type"], "TCP");
  EXPECT_TRUE(pos["data"]["error_message"].is_null());

  // The printed log on the station's receipt printer.
  testing::LoopbackPrinter printer;
  s.setDocument("printers", {"data", "receipt_ip"}, "127.0.0.1");
  s.setDocument("printers", {"data", "receipt", "printers"},
                Json::array({Json{{"name", "pos"}, {"printer", {{"ip", "127.0.0.1"}, {"port", printer.port()}}}}}));
  shown(s.home.get(), "ecrPrintBatchLog")->click();
  ASSERT_TRUE(waitUntil([&] { return !printer.prints().empty(); }));
  const QByteArray bytes = printer.prints()[0];
  // ESC @ is the ESC/POS command that resets the printer, so the log does not inherit the format
  // of an earlier job. The heading follows the commands for double size and bold.
  EXPECT_TRUE(bytes.startsWith("\x1B@"));
  EXPECT_TRUE(bytes.contains(QByteArray("\x1D\x21\x11\x1B\x45\x01      BATCH CLOSE\n")));
  EXPECT_TRUE(bytes.contains("  Credit: $2.50, Debit: $0.00\n"));
  EXPECT_TRUE(bytes.contains("Station: pos\n"));
  ASSERT_TRUE(waitUntil([&] { return s.home->snacks()->current() == "Batch log sent to printer"; }));
}

// Covers a terminal document with most fields missing, then a terminal that cannot be reached.
// Both runs use the same batch object, so the rows add up over the two while each log check looks
// at its own run.
TEST(EcrRegisterBatch, StationLinkDefaultsAndAnUnreachableTerminal) {
  RegisterStation s;
  s.usePax();
  s.setDocument("users", {"data"}, Json{{"pos", {{"kind", "STATION"}}}});
  // Stored as the hardware admin writes a USB terminal: lower case, no port or timeout.
  s.setDocument("pax", {"data"}, Json{{"pos", {{"comm_type", "usb"}, {"ip", "127.0.0.1"}}}});
  s.open();
  EcrBatch& batch = s.home->keypad()->batch();
  batch._selectAllBatchStations();
  // Called directly and not through the button, so waitFor returns only when the whole run has
  // finished and no polling is needed.
  QCoro::waitFor(batch._startBatch());
  EXPECT_TRUE(
      batch.log().contains("  Connecting via USB to 127.0.0.1:10009...\n  Connected, executing batch close...\n"))
      << batch.log().toStdString();
  const auto seen = s.library.settingsSeen();
  ASSERT_FALSE(seen.empty());
  // Read from what the terminal library was really given: with no port or timeout stored, 10009
  // and 60000 are filled in.
  EXPECT_EQ(seen.back().port, 10009);
  EXPECT_EQ(seen.back().timeout, 60000);
  ASSERT_EQ(s.rows.size(), 1u);
  EXPECT_EQ(s.rows[0]["data"]["comm_type"], "USB");

  s.library.setReachesTerminal(false);
  QCoro::waitFor(batch._startBatch());
  EXPECT_TRUE(batch.log().contains("  FAILED: Could not connect to terminal\n\n=== Batch Close Complete ===\n"))
      << batch.log().toStdString();
  // A failed connection still writes a row, the second one, with the reason and a null response
  // code.
  ASSERT_EQ(s.rows.size(), 2u);
  EXPECT_EQ(s.rows[1]["data"]["success"], false);
  EXPECT_EQ(s.rows[1]["data"]["error_message"], "Could not connect to terminal");
  EXPECT_TRUE(s.rows[1]["data"]["response_code"].is_null());
}

// A close would leave a lost sale and a lost tip adjust beyond the terminal's reach:
// they are listed and staff asked first; kept open, nothing reaches the terminal. After
// the close the terminal's refusal of a void of a payment it had is told as the closed
// batch, not as a sale it never had.
TEST(EcrRegisterBatch, UnsettledCardPaymentsAreListedAndAskedAboutBeforeTheClose) {
  // Runs the close twice over the same order, first refused by staff and then accepted, and
  // afterwards tries two voids on the closed terminal.
  RegisterStation s;
  s.usePax();
  s.setDocument("users", {"data"}, Json{{"pos", {{"kind", "STATION"}}}});
  s.setDocument("pax", {"data"}, Json{{"pos", {{"comm_type", "TCP"}, {"ip", "127.0.0.1"}, {"port", "10009"}}}});
  // A 30.00 order paid by two cards: a 10.00 sale whose result is unknown, and an approved 20.00
  // sale whose 3.00 tip adjust is unknown. Each is unsettled for a different reason and must give
  // its own line.
  Json order = testing::OrderFixture().line(30.00).top("daily_seq", 12).json();
  order["data"]["pay"] = Json::array(
      {Json{{"id", "lost"}, {"status", "UNKNOWN"}, {"method", "CREDIT"}, {"action", "SALE"}, {"amount", "10.00"},
            {"trans_id", "WL9"}, {"gw_kind", "PAX"}},
       Json{{"id", "tipped"}, {"status", "APPROVED"}, {"method", "CREDIT"}, {"action", "SALE"}, {"amount", "20.00"},
            {"trans_id", "000000000007"}, {"gw_kind", "PAX"}, {"tip_adjust_status", "UNKNOWN"},
            {"tip_adjust_asked", "3.00"}}});
  s.putPricedOrder("o1", order);
  s.open();
  EcrBatch& batch = s.home->keypad()->batch();
  batch._selectAllBatchStations();
  const std::vector<QString> listed{"Order #12: card sale $10.00 unknown (reference WL9)",
                                    "Order #12: tip adjust $3.00 unknown (reference 000000000007)"};
  // Answers the question with `button`; the items it listed.
  const auto answer = [&](const char* button) {
    std::vector<QString> items;
    QDialog* dialog = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QStringLiteral("unsettledBatchDialog")) dialog = qobject_cast<QDialog*>(w);
      return dialog != nullptr;
    })) << "staff are asked";
    if (!dialog) return items;
    // The texts are collected before the button is pressed, because the answer closes the dialog
    // they are read from. The mark and the space after it are two characters, hence mid(2).
    for (QLabel* l : dialog->findChildren<QLabel*>())
      if (l->text().startsWith(QStringLiteral("• "))) items.push_back(l->text().mid(2));
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text() == QLatin1String(button)) b->click();
    return items;
  };

  // A QCoro task starts running as soon as it is called and stops at the question. It is held here
  // while answer() works the dialog, and only then awaited; waiting first would block with nobody
  // to answer.
  QCoro::Task<> kept = batch._startBatch();
  EXPECT_EQ(answer("Cancel"), listed);
  QCoro::waitFor(std::move(kept));
  EXPECT_TRUE(s.rows.empty()) << "no close ran";
  EXPECT_TRUE(batch.log().contains("=== Batch Close Cancelled ===")) << batch.log().toStdString();
  EXPECT_FALSE(batch.isBatching());
  // The log and the rows are the register's own account; the library's events show that the
  // terminal really was not told to close.
  for (const std::string& e : s.library.events()) EXPECT_EQ(e.find("batchClose"), std::string::npos) << e;

  // Cancelling settled nothing, so the second run has to ask again with the same list.
  QCoro::Task<> closing = batch._startBatch();
  EXPECT_EQ(answer("Close Batch"), listed);
  QCoro::waitFor(std::move(closing));
  ASSERT_EQ(s.rows.size(), 1u);
  EXPECT_EQ(s.rows[0]["data"]["success"], true);
  EXPECT_TRUE(batch.log().contains("Unsettled card payments:\n  Order #12: card sale $10.00 unknown (reference WL9)\n"))
      << batch.log().toStdString();

  // After the close: the terminal refuses both voids; only the one it had says why.
  EcrContext ecr;
  ecr.store = s.context.get();
  ecr.commSettings = s.providers.read<poslink::CommSettingViewModel>();
  ecr.setApi = s.setApi.get();
  ecr.paxService = [&s] { return s.paxService(); };
  // Entry 1 is the approved 20.00 payment that the close just settled, read again from the session
  // because the close may have changed it.
  const EcrPaymentContext closed("o1", 12, s.orders->snapshot("o1")->at("data").at("pay").at(1));
  const EcrTransactionResult refused = awaitTask(EcrService(ecr).processVoid({closed}));
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.message, kBatchClosedRefusal);
  // A payment made up here, with a reference the terminal never had. Its void is refused too, but
  // must not be explained by the closed batch.
  const EcrPaymentContext never("o2", 13, Json{{"gw_kind", "PAX"}, {"trans_id", "000000000099"}, {"amount", "5.00"}});
  const EcrTransactionResult notFound = awaitTask(EcrService(ecr).processVoid({never}));
  EXPECT_FALSE(notFound.success);
  EXPECT_NE(notFound.message, kBatchClosedRefusal);
}

// A register sale of 25.00 on one station, then that station's batch close: the order
// as the closing station sent it up, its card payment marked.
struct ClosedBatchSale {
  std::string id;
  std::string ref;
  // Held by value, as the station it comes from is gone by the time another station receives it.
  Json uploaded;
};

// Uses a complete station of its own, which is destroyed on return, so the tests that follow know
// about the close only through the returned order. If the sale was not recorded the result is
// empty, and callers check id before going on.
ClosedBatchSale closeABatchOfOneSale() {
  BatchStation closing;
  closing.open();
  closing.key("2500");
  closing.submit();
  press(dialogNamed("ecrResultDialog"), "OK");
  EXPECT_EQ(closing.registerOrders().size(), 1u);
  if (closing.registerOrders().empty()) return {};
  ClosedBatchSale sale;
  sale.id = closing.registerOrders()[0]["uuid"];
  sale.ref = firstPay(closing.registerOrders()[0])["trans_id"];
  EXPECT_TRUE(waitUntil([&] { return closing.keypad().amount() == "0"; }));
  closing.keypad().chooseMode(EcrMode::batch);
  EXPECT_TRUE(waitUntil([&] { return !closing.batch().selectedStations().empty(); }));
  QCoro::waitFor(closing.batch()._startBatch());
  EXPECT_TRUE(closing.batch().log().contains("  SUCCESS\n")) << closing.batch().log().toStdString();
  sale.uploaded = *closing.orders->getById(sale.id);
  // The close writes this mark on the payment itself. Travelling with the order is what lets other
  // stations recognise the closed batch.
  EXPECT_EQ(firstPay(sale.uploaded)[kBatchClosedMark], true);
  return sale;
}

// A batch closed on one station is known on the next: the card payments go up marked with
// their orders, and another station's void or tip adjust the terminal refuses is told
// the batch is closed, not that the terminal never had the sale.
TEST(EcrRegisterBatch, AnotherStationIsToldTheBatchIsClosed) {
  const ClosedBatchSale sale = closeABatchOfOneSale();
  ASSERT_FALSE(sale.id.empty());

  struct Case {
    const char* name;
    EcrMode mode;
    const char* dialog;
    // Digits to key before submitting; empty for the void, which takes its amount from the row.
    const char* tip;
  };
  const Case cases[] = {{"void", EcrMode::void_, "ecrVoidResultDialog", ""},
                        {"tip adjust", EcrMode::adjust, "ecrTipResultDialog", "250"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second station has the order as the closing one sent it; its own box knows of
    // no close.
    RegisterStation other;
    other.usePax();
    // Puts the order among the synced ones before the screen opens, just as if it had come from
    // the backend, so the void and tip lists can offer it.
    QCoro::waitFor(other.orders->addToSynced(sale.id, sale.uploaded));
    other.open();
    other.keypad().chooseMode(c.mode);
    other.clickRow("ecrTransactionRow", sale.ref);
    other.key(c.tip);
    EcrRegisterDialog* refused = other.submitFor(c.dialog);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->lines().contains(QString::fromLatin1(kBatchClosedRefusal)))
        << refused->lines().join(" | ").toStdString();
    // A refusal must leave the payment as it was, so that it is not shown as voided while the
    // charge stands.
    EXPECT_EQ(firstPay(*other.orders->getById(sale.id)).value("voided", false), false);
    press(refused, "OK");
  }
}

// The same on the order screens of a station that did not close the batch: the pay
// panel's Tip and Void and the order details' Void read the payment's mark, and the
// record stays as it was.
TEST(EcrRegisterBatch, AnotherStationsPayPanelAndOrderDetailsAreToldTheBatchIsClosed) {
  const ClosedBatchSale sale = closeABatchOfOneSale();
  ASSERT_FALSE(sale.id.empty());
  const std::string paymentId = firstPay(sale.uploaded)["id"];
  const std::string gateway = firstPay(sale.uploaded).value("gw_kind", std::string("PAX"));

  // Finds the question by its window title and presses Void. It waits first, because the dialog
  // appears only after the task has started.
  const auto confirmVoid = [&] {
    QDialog* confirm = nullptr;
    waitUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->windowTitle() == "Confirm Void") confirm = d;
      return confirm != nullptr;
    });
    ASSERT_TRUE(confirm);
    for (QPushButton* b : confirm->findChildren<QPushButton*>())
      if (b->text() == "Void") return b->click();
    ADD_FAILURE() << "no Void button";
  };
  const auto tipOfThree = [&] {
    TipAmountDialog* pad = testing::waitForDialog<TipAmountDialog>();
    ASSERT_TRUE(pad);
    for (const char* key : {"3", "00", "OK"}) pad->press(QString::fromLatin1(key));
  };
  struct Case {
    const char* name;
    // Returns the running task and does not wait for it, since the task stops at a dialog that the
    // answer function has to deal with from outside.
    std::function<QCoro::Task<>(RegisterStation&, PayPanel&, const Json& record)> start;
    std::function<void()> answer;  // the dialogs before the terminal is asked
  };
  const Case cases[] = {
      {"pay panel tip",
       [&](RegisterStation&, PayPanel& panel, const Json& record) {
         return panel._handleCreditTip(paymentId, sale.ref, record.value("ext_info", Json::object()), gateway);
       },
       tipOfThree},
      {"pay panel void",
       [&](RegisterStation&, PayPanel& panel, const Json& record) {
         return panel._handleCreditVoid(paymentId, sale.ref, record.value("ext_info", Json::object()), gateway);
       },
       confirmVoid},
      {"order details void",
       [&](RegisterStation& other, PayPanel& panel, const Json& record) -> QCoro::Task<> {
         PaymentVoidHost host;
         host.orders = other.orders.get();
         host.store = other.context.get();
         host.recorder = &other.recorder();
         host.tasks = &other.tasks;
         host.snacks = &other.snacks;
         host.ecr.setApi = other.setApi.get();
         host.ecr.paxService = [&other] { return other.paxService(); };
         // The helper lives in the coroutine's own frame, so it stays alive across the co_await.
         // The captured references stay valid as well, because the lambda is stored in the table
         // until the test ends.
         PaymentVoidHelper helper(std::move(host), &panel, sale.id, -1, &panel);
         (void)co_await helper.handleCreditVoid(record);
       },
       confirmVoid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegisterStation other;
    other.usePax();
    other.setDocument("workflow", {"data", "no_auth"}, true);
    QCoro::waitFor(other.orders->addToSynced(sale.id, sale.uploaded));
    PayPanelContext context = other.panelContext();
    context.ecr.setApi = other.setApi.get();
    context.ecr.paxService = [&other] { return other.paxService(); };
    PayPanel panel(context, sale.id, -1, 0, [](Json e) -> QCoro::Task<Json> { co_return e; });
    panel.show();
    // Copied by value, so the comparison at the end is with the payment as it was before the
    // attempt.
    const Json before = firstPay(*other.orders->getById(sale.id));
    QCoro::Task<> task = c.start(other, panel, before);
    c.answer();
    EcrResultDialog* refused = testing::waitForDialog<EcrResultDialog>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->titleText(), "Declined");
    EXPECT_TRUE(refused->lines().contains(QString::fromLatin1(kBatchClosedRefusal)))
        << refused->lines().join(" | ").toStdString();
    refused->okButton()->click();
    // The handler returns only after the result dialog is closed, so OK has to be pressed before
    // the task is finished off.
    testing::finish(std::move(task));
    const Json after = firstPay(*other.orders->getById(sale.id));
    // Both sides use the same default for an absent field, so a field missing before and after
    // counts as unchanged.
    EXPECT_EQ(after.value("action", ""), before.value("action", "")) << "not voided";
    EXPECT_EQ(after.value("tip", Json()), before.value("tip", Json())) << "no tip written";
    EXPECT_EQ(after.value("total", Json()), before.value("total", Json()));
    // A refusal is a definite answer. An unknown mark here would bring the payment up as unsettled
    // before the next close.
    EXPECT_FALSE(after.contains("tip_adjust_status")) << "the terminal answered: nothing unknown";
  }
}

// The terminal has closed its batch before the row is written, so a failed insert cannot undo the
// close. It is added to the log after the verdict and the run still completes.
TEST(EcrRegisterBatch, ARowThatCannotBeWrittenShowsInTheLog) {
  BatchStation s;
  s.failInsert = true;
  s.open();
  s.keypad().chooseMode(EcrMode::batch);
  ASSERT_TRUE(waitUntil([&] { return !s.batch().selectedStations().empty(); }));
  QCoro::waitFor(s.batch()._startBatch());
  // No sale is made here, yet either success wording is accepted, as the point is the save error
  // on the line after it.
  EXPECT_TRUE(
      s.batch().log().contains(
          "  SUCCESS (No Transactions)\n  Failed to save batch result: permission denied for table batch_results\n") ||
      s.batch().log().contains("  SUCCESS\n  Failed to save batch result: permission denied"))
      << s.batch().log().toStdString();
  EXPECT_TRUE(s.rows.empty());
}

// CodePay closes one terminal and not a list of stations, so the row names the kind of terminal as
// its station. On a device that is not Android the local variant fails at once but still logs the
// failure and writes a row.
TEST(EcrRegisterBatch, CodePayRunsCloseTheStationsOwnTerminal) {
  struct Case {
    const char* name;
    bool wlan;
    const char* header;
    const char* verdict;
    const char* station;
    const char* commType;
    const char* ip;
    bool success;
  };
  const Case cases[] = {
      {"network terminal", true, "=== CodePay WLAN Batch Close ===", "SUCCESS: ", "codepay_wlan", "WebSocket", "wlan",
       true},
      {"same device (Android only)", false, "=== CodePay Batch Close ===",
       "FAILED: CodePay is only available on Android devices", "codepay", "ECRHub", "local", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegisterStation s;
    s.useCodePay();
    EcrBatchDeps deps;
    deps.store = s.context.get();
    deps.insertRow = [&s](Json row) -> QCoro::Task<std::optional<std::string>> {
      s.rows.push_back(std::move(row));
      co_return std::nullopt;
    };
    // Built without the screen, from only the store and the insert hook, which is all these two
    // runs need here.
    EcrBatch batch(deps);
    QCoro::waitFor(c.wlan ? batch._startCodePayWlanBatch() : batch._startCodePayBatch());
    const QString log = batch.log();
    EXPECT_TRUE(log.startsWith(QString::fromLatin1(c.header) + "\nStarted: ")) << log.toStdString();
    EXPECT_TRUE(log.contains("\nSending batch close request...\n" + QString::fromLatin1(c.verdict)))
        << log.toStdString();
    EXPECT_TRUE(log.endsWith("\n\n=== Batch Close Complete ===\n"));
    EXPECT_FALSE(batch.isBatching());
    ASSERT_EQ(s.rows.size(), 1u);
    const Json& row = s.rows[0];
    EXPECT_EQ(row["station_id"], c.station);
    EXPECT_EQ(row["data"]["comm_type"], c.commType);
    EXPECT_EQ(row["data"]["ip"], c.ip);
    EXPECT_EQ(row["data"]["port"], "");
    EXPECT_EQ(row["data"]["success"], c.success);
    // The error text must be null exactly when the close succeeded, so one comparison covers both
    // cases.
    EXPECT_EQ(row["data"]["error_message"].is_null(), c.success);
    if (c.wlan) EXPECT_EQ(row["data"]["response_code"], "000");
    if (c.wlan) EXPECT_EQ(s.peer.requests().back()["topic"], "ecrhub.pay.batch.close");
  }
}

// With the day starting at 03:00, a close at 02:30 on 2 March belongs to 1 March, and one at
// exactly 03:00 already belongs to 2 March. The boundary minute counts for the new day.
TEST(EcrRegisterBatch, BusinessDateBeforeTheDayStartIsThePreviousDay) {
  RegisterStation s;
  s.setDocument("workflow", {"data", "day_start"}, "03:00");
  EcrBatchDeps deps;
  deps.store = s.context.get();
  deps.clock = [] { return QDateTime(QDate(2025, 3, 2), QTime(2, 30)); };
  EcrBatch batch(deps);
  const QDateTime day = batch._getBizDate();
  EXPECT_EQ(day.date(), QDate(2025, 3, 1));
  // Both date columns are taken from the business day passed in, not from the calendar date of the
  // clock.
  const Json row = EcrBatch::batchRow(day, "TCP", "1.2.3.4", "10009", "pos", "s1", true, {});
  EXPECT_EQ(row["y_m_d"], "2025-03-01");
  EXPECT_EQ(row["batch_date"], "2025-03-01");
  deps.clock = [] { return QDateTime(QDate(2025, 3, 2), QTime(3, 0)); };
  EXPECT_EQ(EcrBatch(deps)._getBizDate().date(), QDate(2025, 3, 2));
}

// ---- settings ----

TEST(EcrRegisterSettings, PaxSaveAndTestOverTheStationsLink) {
  // Saves and tests through the same link the register uses. The terminal is then made
  // unreachable, so the second test shows that the message follows the real attempt and not an
  // earlier success.
  RegisterStation s;
  QWidget view;
  SnackBarHost snacks(&view);
  view.show();
  PaxSettings::Context c{s.providers.read<poslink::CommSettingViewModel>(), &snacks, &view};
  QCoro::waitFor(PaxSettings::saveSettings(c));
  EXPECT_EQ(snacks.current(), "Settings saved");
  QCoro::waitFor(PaxSettings::testConnection(c));
  EXPECT_EQ(snacks.current(), "Connection successful");
  s.library.setReachesTerminal(false);
  QCoro::waitFor(PaxSettings::testConnection(c));
  EXPECT_EQ(snacks.current(), "Connection failed");
}

TEST(EcrRegisterSettings, PaxPaneShowsTheLinkTabAndSaveStoresItsEdits) {
  RegisterStation s;
  auto* model = s.providers.read<poslink::CommSettingViewModel>();
  QWidget view;
  SnackBarHost snacks(&view);
  auto* pane = new PaxSettings({}, {}, model, &view);
  view.show();
  auto* tab = pane->findChild<poslink::SettingView*>();
  ASSERT_NE(tab, nullptr);
  QLineEdit* ip = tab->ipField()->edit();
  // Clears and types with key events, as a user would, so the field's editing signals fire;
  // setting the text from code would not raise all of them.
  ip->selectAll();
  QTest::keyClick(ip, Qt::Key_Backspace);
  QTest::keyClicks(ip, "10.9.8.7");
  // Applying reads the stored link back: the typed address survives only if Save
  // stored it first.
  QCoro::waitFor(PaxSettings::saveSettings({model, &snacks, &view}));
  EXPECT_EQ(snacks.current(), "Settings saved");
  EXPECT_EQ(model->ip, "10.9.8.7");
  EXPECT_EQ(ip->text(), "10.9.8.7");
  // A timeout of 0 or below is refused and stores nothing.
  for (const std::int64_t timeout : {std::int64_t{0}, std::int64_t{-5}}) {
    // Set on the model directly to skip the field, so the refusal has to come from the save
    // itself. Both 0 and -5 are tried, to cover the boundary and a negative value.
    model->timeout = timeout;
    QCoro::waitFor(PaxSettings::saveSettings({model, &snacks, &view}));
    EXPECT_EQ(snacks.current(), "Failed to save settings: Timeout invalid") << timeout;
  }
}

TEST(EcrRegisterSettings, CodePayPanelSavesTestsAndRefusesAnEmptyAddress) {
  RegisterStation s;
  s.useCodePay();
  QWidget view;
  SnackBarHost snacks(&view);
  EcrSettingsDeps deps{s.context.get(), [] { return PaymentProvider::codepayWlan; }, &snacks,
                       std::chrono::milliseconds(1000), nullptr};
  CodePayWlanSettings panel(deps, &view);
  view.show();
  const auto documents = testing::documentReader(*s.context);
  auto stored = [&] { return documents("thirdparty")["data"]["codepay_wlan"]; };
  EXPECT_EQ(panel.port()->text(), QString::number(s.peer.port()));
  for (const char* port : {"abc", "", "0", "-1", "70000"}) {
    panel.port()->setText(port);
    QCoro::waitFor(panel._saveSettings());
    // Anything that is not a port number from 1 to 65535 is stored as the default 35779: a word,
    // an empty text, 0, -1 and 70000 all end there.
    EXPECT_EQ(stored()["port"], 35779) << port;
    // useCodePay() had stored a timeout, and saving from the panel drops it from the document.
    EXPECT_FALSE(stored().contains("timeout"));
  }
  // Puts the scripted terminal's real port back, or the connection test at the end would go to the
  // default port.
  panel.port()->setText(QString::number(s.peer.port()));
  panel.ipAddress()->setText("");
  const Json before = stored();
  QCoro::waitFor(panel._testConnection());
  EXPECT_EQ(snacks.current(), "IP Address is required");
  // The empty address is refused before anything is written, so the stored settings are still the
  // ones from the last save.
  EXPECT_EQ(stored(), before);
  panel.ipAddress()->setText(" 127.0.0.1 ");
  QCoro::waitFor(panel._testConnection());
  // The spaces around the address are trimmed, and a connection test also stores the fields it
  // uses, so what was tested is what the register will use.
  EXPECT_EQ(stored()["ip"], "127.0.0.1");
  EXPECT_EQ(snacks.current(), "Connection successful!");
  EXPECT_FALSE(panel.testing());

  // A document that cannot be written says so instead of "saved".
  s.context->documents().thirdparty().set_curr({"data", "rate"}, std::numeric_limits<double>::infinity());
  // JSON has no way to write an infinite number, so the document that now holds one cannot be
  // saved, and the message must give the failure.
  QCoro::waitFor(panel._saveSettings());
  EXPECT_TRUE(snacks.current().startsWith("Failed to save settings: ")) << snacks.current().toStdString();
}

}  // namespace
}  // namespace kestrio
