// Card payments through the pay panel over the scripted CodePay terminal, voids on
// both payment lists, the card tip adjust, and the pay panel screen's buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include "app/apps/ecr/ecr_payment_helper.h"
#include "app/apps/orders/dispatcher/order_ui_dispatcher.h"
#include "app/apps/ecr/test/ecr_station.h"
#include "app/domain/orders/test/order_fixture.h"
#include "app/apps/payments/test/pay_panel_fixture.h"
#include "app/apps/payments/views/card_tip.h"
#include "app/apps/payments/views/pay_panel.h"
#include "app/apps/payments/views/payment_confirmed_dialog.h"
#include "app/apps/payments/views/payment_records_view.h"
#include "app/apps/payments/views/payment_void_helper.h"
#include "app/apps/payments/views/payment_voids.h"
#include "app/apps/payments/views/points_pay_dialog.h"
#include "app/platform/await_task_for_test.h"
#include "app/poslink2/channels/poslink_set_api.h"
#include "app/services/orders/order_ui_services.h"
#include "app/services/payments/customer_service.h"
#include "app/services/payments/gift_card_service.h"
#include "app/state/orders/order_session.h"
#include "app/utils/string_utils.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

using testing::OrderFixture;
using testing::PayStation;
using testing::PeerAnswer;
using testing::ScriptedCodePayPeer;

// The order must exist, as the lookup is dereferenced unchecked. The result refers into the ticket
// and is not a copy, so tests that compare a record before and after a change first copy it into a
// Json of their own.
const Json& payments(PayStation& s, const std::string& id, int idx = -1) {
  return BaseOrderSession::ticketDataFor(*s.orders->getById(id), idx)["data"]["pay"];
}

// Gives the ticket's lines, not its payments; the tests read from them whether a sold gift card
// was marked as loaded.
const Json& cardPaymentsLines(PayStation& s, const std::string& id) {
  return BaseOrderSession::ticketDataFor(*s.orders->getById(id), -1)["data"]["details"];
}

// Looks through the top-level windows for a visible one of the type, with an optional test on it,
// until the time is up. An empty `match` accepts the first found. A null result can also be what a
// test wants: a 100 ms look is used to show that no dialog was left open.
template <class T>
T* visible(const std::function<bool(T*)>& match = {}, int ms = 3000) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<T*>(w); d && d->isVisible() && (!match || match(d))) return d;
    // Running the event loop between looks is what lets the started operation get as far as
    // opening its dialog.
    QTest::qWait(10);
  }
  return nullptr;
}

// Needs the exact title, so it finds a dialog only in the language the store is set to.
QDialog* dialogTitled(const QString& title, int ms = 3000) {
  return visible<QDialog>([&](QDialog* d) { return d->windowTitle() == title; }, ms);
}

// Presses the button with exactly this text. A null dialog is reported as a failure, which lets
// calls be chained as click(dialogTitled(...), ...). The assertions leave only this helper, so the
// calling test still goes on after a failure.
void click(QWidget* dialog, const QString& label) {
  ASSERT_NE(dialog, nullptr) << label.toStdString();
  for (auto* b : dialog->findChildren<QPushButton*>())
    if (b->text() == label) {
      // Returns at once after the click, because the click may close the dialog and take the
      // remaining buttons with it.
      b->click();
      return;
    }
  FAIL() << "no button " << label.toStdString();
}

// Waits for the terminal's result dialog, checks its title and dismisses it. Call it before
// waiting for the operation's task: a task that awaits this dialog cannot end while nobody presses
// OK.
void okResult(const char* title) {
  auto* result = visible<EcrResultDialog>();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->titleText(), title);
  result->okButton()->click();
}

void wait(QCoro::Task<> task) { testing::finish(std::move(task)); }

// A pay station with the store's CodePay terminal played by the scripted peer.
struct CardStation : PayStation {
  ScriptedCodePayPeer peer;
  testing::RecordingPax pax;
  testing::RecordingMessenger messenger;
  // Built over `messenger`, so it has to stay declared after it: members are made in this order
  // and destroyed in reverse.
  std::unique_ptr<poslink::POSLinkSetApi> setApi = std::make_unique<poslink::POSLinkSetApi>(messenger);

  // Points the CodePay settings at the port the scripted peer listens on, so a sale makes a real
  // round trip on the local machine. The station is chosen first, and CodePay is its gateway until
  // a test sets other flags.
  CardStation() {
    EXPECT_TRUE(awaitTask(context->setStation(QStringLiteral("pos"))).ok());
    setDocument("workflow", {"data", "no_auth"}, true);
    setDocument("thirdparty", {"data", "codepay_wlan"},
                Json{{"ip", "127.0.0.1"}, {"port", peer.port()}, {"timeout", 2000}});
    stationFlags(Json{{"codepay_wlan", true}});
  }
  // Writes the whole flags object and does not merge: setting only `pax` also drops the
  // `codepay_wlan` the constructor set, and flags without `hidden_methods` bring the hidden
  // buttons back.
  void stationFlags(Json flags) { setDocument("payment", {"data", "pos"}, std::move(flags)); }
  // Adds the two terminal links to the plain context. Both refer to members of this station, so a
  // panel made from the context must not outlive it.
  PayPanelContext cardContext() {
    PayPanelContext c = panelContext();
    c.ecr.setApi = setApi.get();
    c.ecr.paxService = [this] { return testing::forwardTo(pax); };
    return c;
  }
  // Same wiring as the base station's panel(), but over cardContext, so card tenders and voids can
  // reach a terminal.
  std::unique_ptr<PayPanelLogic> cardPanel(const std::string& id, std::int64_t balance) {
    return std::make_unique<PayPanelLogic>(
        cardContext(), id, -1, balance,
        [this](Json event) -> QCoro::Task<Json> {
          events.push_back(event);
          co_return event;
        },
        [] {});
  }
};

// An approved 25.00 sale with the gateway under both of its keys and the transaction id WL1. `ext`
// carries the link to the terminal that took it; tests pass the peer's port there so that a later
// void or tip adjust returns to the same peer.
Json cardRecord(const char* id, const char* gateway, Json ext) {
  return Json{{"id", id},           {"status", "APPROVED"},      {"method", "CREDIT"},
              {"action", "SALE"},   {"amount", "25.00"},         {"total", "25.00"},
              {"tip", "0.00"},      {"trans_id", "WL1"},         {"gw_kind", gateway},
              {"gateway", gateway}, {"ext_info", std::move(ext)}};
}

// Runs one sale on CodePay and one on PAX and checks the stored record field by field, because
// later voids and tip adjusts work from what is stored here.
TEST(CreditCardTender, AnApprovedTerminalSaleIsRecordedWithTheTerminalThatRanIt) {
  CardStation s;
  s.pairDisplay("host");
  s.putPricedOrder("o1", OrderFixture().line(25.00).json());
  s.peer.script = [](const Json& r) {
    return ScriptedCodePayPeer::approve(r, Json{{"approved_amount", "25.00"},
                                                {"card_no", "****1234"},
                                                {"pay_method_id", "Visa"},
                                                {"card_type", "2"},
                                                {"entry_mode", "3"},
                                                {"auth_code", "A9"}});
  };
  auto logic = s.cardPanel("o1", 2500);
  // The amount is in cents: 2500 settles the 25.00 line in full and is stored as the text "25.00".
  logic->setCustPayCents(2500);
  wait(logic->handlePay(PayMethod::credit_card));

  const Json& pay = payments(s, "o1");
  ASSERT_EQ(pay.size(), 1u) << pay.dump();
  const Json& p = pay[0];
  EXPECT_EQ(p["method"], "CREDIT");
  EXPECT_EQ(p["amount"], "25.00");
  EXPECT_EQ(p["total"], "25.00");
  EXPECT_EQ(p["last4"], "1234");
  EXPECT_EQ(p["gw_kind"], "CodePay WLAN");
  EXPECT_EQ(p["gateway"], "CodePay WLAN");
  EXPECT_EQ(p["gw_action"], "SALE");
  EXPECT_EQ(p["card_type"], "Visa (Credit)");
  EXPECT_EQ(p["entry_mode"], "Chip");
  // The id kept is the one this side sent in the request, not one the terminal made up. It is what
  // a later void names as the original order.
  EXPECT_EQ(p["trans_id"], s.peer.requests().back()["biz_data"]["merchant_order_no"]);
  std::vector<std::string> keys;
  for (const auto& [key, value] : p["ext_info"].items()) keys.push_back(key);
  // Compares names and order, so a key that is added, dropped or moved fails the test.
  EXPECT_EQ(keys, (std::vector<std::string>{"approval_code", "reference_number", "card_type", "masked_account",
                                            "entry_mode", "response_message", "tip_amount", "raw_response", "wlan_ip",
                                            "wlan_port", "wlan_app_id", "wlan_timeout"}));
  EXPECT_EQ(p["ext_info"]["approval_code"], "A9");
  EXPECT_EQ(p["ext_info"]["raw_response"]["response_code"], "000");
  EXPECT_EQ(p["ext_info"]["wlan_port"], s.peer.port());
  EXPECT_EQ(s.displayStatuses().front(), "awaitingCard");

  // PAX: the approved "2500" cents, with the TCP link that ran it.
  s.stationFlags(Json{{"pax", true}});
  // A second order on the same station. The flags above replaced the CodePay one, so this sale
  // goes to the recording PAX service.
  s.putPricedOrder("o2", OrderFixture().line(25.00).json());
  // The last four digits are taken from the masked account, here giving "1234".
  s.pax.answer.maskedAccount = "************1234";
  s.pax.answer.tcpSettings = TcpConnectionSettings{"10.0.0.5", "10009", 60000, "TCP"};
  auto paxPanel = s.cardPanel("o2", 2500);
  paxPanel->setCustPayCents(2500);
  wait(paxPanel->handlePay(PayMethod::credit_card));
  const Json& paxPay = payments(s, "o2");
  ASSERT_EQ(paxPay.size(), 1u);
  EXPECT_EQ(paxPay[0]["gw_kind"], "PAX");
  EXPECT_EQ(paxPay[0]["amount"], "25.00");
  EXPECT_EQ(paxPay[0]["last4"], "1234");
  EXPECT_EQ(paxPay[0]["ext_info"]["tcp_ip"], "10.0.0.5");
  // A record keeps the link of its own gateway only, so a void cannot pick up settings of the
  // other kind.
  EXPECT_FALSE(paxPay[0]["ext_info"].contains("wlan_ip"));
}

// Each case starts the sale, plays the cashier in `play` and then compares the record, the snack,
// the customer display and the order's status. The rule tested: a clear decline leaves no record,
// a late approval is recorded in spite of Cancel, and a lost answer is recorded as unknown.
TEST(CreditCardTender, WhatIsRecordedWhenTheSaleDoesNotRunToApproval) {
  struct Case {
    const char* name;
    Json flags;
    std::function<PeerAnswer(const Json&)> script;
    // Runs after the sale has started and before the test waits for its end, so it has to press or
    // dismiss the dialogs that the sale waits for.
    std::function<void(CardStation&)> play;
    std::optional<std::string> recordedMsg;  // none: nothing recorded
    bool asksToCheck = false;                // the cashier is told to check the terminal
  };
  const std::vector<Case> cases{
      {"declined by the terminal", Json{{"codepay_wlan", true}},
       [](const Json& r) { return ScriptedCodePayPeer::reply(r, "106", "Declined", Json::object()); },
       [](CardStation&) { okResult("Declined"); }, std::nullopt},
      {"PAX: cancelled, then approved late", Json{{"pax", true}},
       {},
       [](CardStation&) {
         auto* processing = visible<EcrProcessingDialog>();
         ASSERT_NE(processing, nullptr);
         processing->cancelButton()->click();
         okResult("Approved");
       },
       "APPROVED"},
      {"PAX: cancelled, and the answer was lost", Json{{"pax", true}},
       {},
       [](CardStation& s) {
         s.pax.answer = EcrTransactionResult::error("Transaction failed: channel-error");
         // The flag is set besides the error text: this case expects an UNKNOWN record, where the
         // plain decline above expects none.
         s.pax.answer.unanswered = true;
         auto* processing = visible<EcrProcessingDialog>();
         ASSERT_NE(processing, nullptr);
         processing->cancelButton()->click();
       },
"Cancelled with no answer from the terminal", true},
      {"CodePay: Cancel tapped, the terminal approves", Json{{"codepay_wlan", true}},
       [](const Json& r) {
         auto a = ScriptedCodePayPeer::approve(r);
         a.delayMs = 300;
         return a;
       },
       [](CardStation&) {
         auto* processing = visible<EcrProcessingDialog>();
         ASSERT_NE(processing, nullptr);
         // On CodePay the tap does not stop the sale. The dialog only says where it can be
         // stopped, and the approval that follows is recorded as usual.
         processing->cancelButton()->click();
         EXPECT_EQ(processing->bodyText(), "This sale can only be stopped on the terminal.");
       },
       "Approved"},
      {"no gateway: manual entry",
       Json{{"no_gateway", true}, {"codepay_wlan", true}},
       {},
       [](CardStation&) {},
       "Manual credit card entry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new station for each case, so records, snacks and display statuses do not carry over.
    CardStation s;
    s.pairDisplay("host");
    s.stationFlags(c.flags);
    if (c.script) s.peer.script = c.script;
    // Holds the PAX answer back long enough for the case to tap Cancel while the sale is still
    // running.
    s.pax.saleDelayMs = 300;
    s.putPricedOrder("o1", OrderFixture().line(25.00).json());
    auto logic = s.cardPanel("o1", 2500);
    logic->setCustPayCents(2500);
    // Started and kept, not awaited: waiting here would block before `play` can touch the dialogs.
    auto task = logic->handlePay(PayMethod::credit_card);
    c.play(s);
    wait(std::move(task));
    EXPECT_EQ(visible<EcrResultDialog>({}, 100), nullptr) << "no dialog left open";
    const Json& pay = payments(s, "o1");
    // True when the last snack ends with the check-the-terminal text. Only the ending is compared,
    // so the words before it may differ.
    const bool asked = !s.snacks.messages.empty() &&
                       s.snacks.messages.back().endsWith(QString::fromLatin1(EcrPaymentHelper::kCheckTerminal));
    EXPECT_EQ(asked, c.asksToCheck);
    if (!c.recordedMsg) {
      EXPECT_TRUE(pay.empty()) << pay.dump();
      EXPECT_NE(std::find(s.displayStatuses().begin(), s.displayStatuses().end(), "declined"),
                s.displayStatuses().end());
      continue;
    }
    ASSERT_EQ(pay.size(), 1u);
    EXPECT_EQ(pay[0]["msg"], *c.recordedMsg);
    EXPECT_EQ(pay[0]["amount"], "25.00");
    // A sale whose answer was lost may have charged: kept as unknown, the order unpaid.
    EXPECT_EQ(pay[0]["status"], c.asksToCheck ? "UNKNOWN" : "APPROVED");
    // The order closes exactly when the outcome is known to be an approval; an unknown sale must
    // leave it open.
    EXPECT_EQ(s.orders->getById("o1")->value("status", std::string()) == "CLOSED", !c.asksToCheck);
    if (*c.recordedMsg == "Manual credit card entry") {
      EXPECT_EQ(pay[0]["gw_kind"], "");
      EXPECT_EQ(pay[0]["gateway"], "");
      EXPECT_FALSE(pay[0].contains("entry_mode"));
      // CodePay is switched on in this case as well, so an empty request list shows that
      // `no_gateway` wins over a configured terminal.
      EXPECT_TRUE(s.peer.requests().empty());
    }
  }
}

// A card sale says it was approved, in the store's language: by its confirmation when the
// store asks for one, else by a snack before the order leaves for the home; cash says
// nothing of the kind.
TEST(CreditCardTender, AnApprovedSaleSaysSoBeforeTheOrderLeaves) {
  const QString approved = QStringLiteral("Payment Approved");
  // Counts exact matches and does not just look at the last snack, so a message shown twice fails
  // as well as one that is missing.
  auto said = [&](CardStation& s, const QString& words) {
    return std::count(s.snacks.messages.begin(), s.snacks.messages.end(), words);
  };
  for (const auto& [locale, words] : {std::pair{"en", "Payment Approved"}, std::pair{"zh", "付款成功"}}) {
    SCOPED_TRACE(locale);
    CardStation s;
    // Set before the panel is made, so the sale's messages are worded in this language from the
    // start.
    ASSERT_TRUE(awaitTask(s.context->setLocale(QString::fromLatin1(locale))).ok());
    // Manual entry needs no terminal and no dialog, so the sale can be awaited directly.
    s.stationFlags(Json{{"no_gateway", true}});
    s.putPricedOrder("o1", OrderFixture().line(25.00).json());
    auto logic = s.cardPanel("o1", 2500);
    logic->setCustPayCents(2500);
    wait(logic->handlePay(PayMethod::credit_card));
    ASSERT_EQ(payments(s, "o1").size(), 1u);
    EXPECT_EQ(said(s, QString::fromUtf8(words)), 1) << "the sale is told once";
    ASSERT_EQ(s.events.size(), 1u);
    // The finished sale sends exactly one event, and it is the one that tells the host the order
    // is paid.
    EXPECT_EQ(s.events[0]["op"], "payment_complete");
  }
  {
    CardStation s;
    s.stationFlags(Json{{"no_gateway", true}});
    // With this setting the confirmation dialog takes the snack's place, so the count of snacks at
    // the end of this block has to be zero.
    s.setDocument("workflow", {"data", "post_credit_confirm"}, true);
    s.putPricedOrder("o1", OrderFixture().line(25.00).json());
    auto logic = s.cardPanel("o1", 2500);
    logic->setCustPayCents(2500);
    auto task = logic->handlePay(PayMethod::credit_card);
    auto* confirmation = visible<PaymentConfirmedDialog>();
    ASSERT_NE(confirmation, nullptr) << "the store's own confirmation";
    // The sale waits for this dialog, so it is answered before the task is awaited.
    confirmation->rightButton()->click();
    wait(std::move(task));
    EXPECT_EQ(said(s, approved), 0) << "no second word beside the confirmation";
  }
  {
    CardStation s;
    s.putPricedOrder("o1", OrderFixture().line(25.00).json());
    auto logic = s.cardPanel("o1", 2500);
    logic->setCustPayCents(2500);
    // The order is paid here just as well; the check is that the approval text belongs to cards
    // alone.
    wait(logic->handlePay(PayMethod::cash));
    ASSERT_EQ(payments(s, "o1").size(), 1u);
    EXPECT_EQ(said(s, approved), 0);
  }
}

// Destroys the panel's logic while the terminal still works on the sale. The approval then has to
// reach the ticket through the station's recorder and tasks, and the station has to accept tenders
// again afterwards.
TEST(CreditCardTender, AnApprovalComingAfterThePanelWentIsRecordedOnceAndFreesTheStation) {
  struct Case {
    const char* name;
    Json flags;
    bool cancelFirst;
  };
  const std::vector<Case> cases{{"CodePay, gone before the answer", Json{{"codepay_wlan", true}}, false},
                                {"PAX, gone after Cancel", Json{{"pax", true}}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CardStation s;
    s.stationFlags(c.flags);
    s.peer.script = [](const Json& r) {
      auto a = ScriptedCodePayPeer::approve(r);
      // Leaves time to start the second tender and to destroy the first panel before the approval
      // arrives.
      a.delayMs = 300;
      return a;
    };
    s.pax.saleDelayMs = 300;
    s.putPricedOrder("o1", OrderFixture().line(25.00).json());
    s.putPricedOrder("o2", OrderFixture().line(5.00).json());
    auto logic = s.cardPanel("o1", 2500);
    logic->setCustPayCents(2500);
    auto task = logic->handlePay(PayMethod::credit_card);
    auto* processing = visible<EcrProcessingDialog>();
    ASSERT_NE(processing, nullptr);
    if (c.cancelFirst) processing->cancelButton()->click();

    // Another tender while the terminal still runs the first is refused.
    auto other = s.cardPanel("o2", 500);
    other->setCustPayCents(500);
    // The guard covers the station and not just the order: o2 is a different ticket and pays by
    // cash, yet it is turned away.
    wait(other->handlePay(PayMethod::cash));
    EXPECT_TRUE(payments(s, "o2").empty());
    ASSERT_FALSE(s.snacks.messages.empty());
    EXPECT_EQ(s.snacks.messages.back(), "A card transaction is still running");

    // The coroutine in `task` is still suspended at this point, so what follows its resumption
    // must not touch the destroyed logic.
    logic.reset();
    // A late approval after a Cancel is still shown.
    if (c.cancelFirst) okResult("Approved");
    wait(std::move(task));
    // The task can end before the station's own work does, so the records are read only after the
    // task owner has nothing running.
    QTest::qWaitFor([&] { return s.tasks.running() == 0; }, 5000);
    const Json& pay = payments(s, "o1");
    ASSERT_EQ(pay.size(), 1u) << pay.dump();
    EXPECT_EQ(pay[0]["amount"], "25.00");
    EXPECT_EQ(s.orders->getById("o1")->value("status", std::string()), "CLOSED");

    // The station is free again.
    wait(other->handlePay(PayMethod::cash));
    EXPECT_EQ(payments(s, "o2").size(), 1u);
  }
}

TEST(CreditCardTender, AnOrderWhoseCardSaleRunsOnAnotherScreenIsRefusedUntilItAnswers) {
  CardStation s;
  s.putPricedOrder("o1", OrderFixture().line(25.00).json());
  // A handheld of this station has a sale of the order at the terminal.
  std::shared_ptr<void> handheld = s.recorder().claimSale("o1");
  ASSERT_TRUE(handheld);
  auto logic = s.cardPanel("o1", 2500);
  logic->setCustPayCents(2500);
  wait(logic->handlePay(PayMethod::credit_card));
  // The refusal comes before the terminal is contacted, not after a second request has gone out.
  EXPECT_TRUE(s.peer.requests().empty()) << "no second sale";
  ASSERT_FALSE(s.snacks.messages.empty());
  EXPECT_EQ(s.snacks.messages.back(), "A card transaction is still running");
  EXPECT_TRUE(payments(s, "o1").empty());

  handheld.reset();  // answered
  wait(logic->handlePay(PayMethod::credit_card));
  QTest::qWaitFor([&] { return s.tasks.running() == 0; }, 5000);
  EXPECT_EQ(payments(s, "o1").size(), 1u);
  // The claim has to end with the sale, or the order could not be charged again.
  EXPECT_FALSE(s.recorder().saleRunning("o1")) << "the panel's own claim ends with its sale";
}

// Missing settings must not be taken for "no gateway". That path writes an approved card payment
// without any terminal, so the ticket would show money nobody charged.
TEST(CreditCardTender, UnreadablePaymentSettingsAreRefusedNotEnteredByHand) {
  CardStation s;
  s.setDocument("payment", {"data"}, nullptr);
  s.putPricedOrder("o1", OrderFixture().line(25.00).json());
  auto logic = s.cardPanel("o1", 2500);
  logic->setCustPayCents(2500);
  wait(logic->handlePay(PayMethod::credit_card));
  EXPECT_TRUE(payments(s, "o1").empty());
  ASSERT_FALSE(s.snacks.messages.empty());
  EXPECT_EQ(s.snacks.messages.back(), "Payment settings could not be read");
}

// A terminal's raw answer is kept as JSON when it can be serialized and as plain text when it
// cannot, so an odd answer does not cost the record.
TEST(CreditCardTender, RawResponsesAreStoredAsJsonOrAsText) {
  EXPECT_EQ(PayPanelLogic::_serializeRawResponse(nullptr), nullptr);
  EXPECT_EQ(PayPanelLogic::_serializeRawResponse(Json{{"a", 1}}), (Json{{"a", 1}}));
  // The byte 0xff is not valid UTF-8 and cannot be dumped as JSON. The text form {k: ...} keeps
  // the byte as it came.
  const Json bad{{"k", std::string("\xff")}};
  EXPECT_EQ(PayPanelLogic::_serializeRawResponse(bad), "{k: \xff}");
}

// The pay panel goes (a tab change, a turned tablet, the idle exit) at each point where
// an operation waits, and the terminal or backend then approves: the ticket gets the
// outcome exactly once, as if the screen had stayed.
struct ScreenGoesRun {
  // The order of these members matters: the services refer to the backend's client and to the
  // station, and the panel points at both. Destruction runs in reverse, so the panel and helper go
  // first.
  testing::PayBackend backend;
  CardStation s;
  GiftCardService cards{QStringLiteral("org1"), QStringLiteral("s1"), *backend.client};
  CustomerService customers{QStringLiteral("s1"), *s.context, *backend.client};
  std::unique_ptr<PayPanel> panel;
  std::string gateway = "CodePay WLAN";  // of the card record on the ticket
  // The order details dialog's void, over the panel's place, and the order actions' services.
  std::unique_ptr<PaymentVoidHelper> helper;
  // Filled in by the order void just before it calls the dispatcher, which gets a pointer to it.
  // It lives here so that it outlasts the suspended void.
  OrderUiServices services;
  void goAway() { panel.reset(); }
  // The store is left (the idle exit) with the screen: what follows goes to the box.
  void leaveStore() {
    goAway();
    // From here on the task owner counts as closing, so a finished outcome is kept as a pending
    // mark and not written to the ticket.
    s.tasks.setClosing();
  }
  // Gives the void helper the full set of services: the gift-card service for a credit-back, the
  // terminals for a card void, and the recorder and tasks that carry the outcome on once the
  // dialog is gone.
  PaymentVoidHost voidHost() {
    PaymentVoidHost host;
    host.orders = s.orders.get();
    host.store = s.context.get();
    host.giftCards = &cards;
    host.recorder = &s.recorder();
    host.tasks = &s.tasks;
    host.snacks = &s.snacks;
    host.ecr.setApi = s.setApi.get();
    host.ecr.paxService = [this] { return testing::forwardTo(s.pax); };
    return host;
  }
};

// Every case starts an operation on a visible panel, takes the panel away at a chosen wait and
// then lets the answer arrive. Whatever the moment, the ticket must end with one record in the
// right state, the backend and terminal must each have been asked once, and the station must be
// free again.
TEST(PayPanelScreenGoes, EachOperationRecordsOnceWhenThePanelGoesAtEachWait) {
  enum class Outcome { sale, voided, tip, creditedBack };
  struct Case {
    const char* name;
    Json flags;
    // Null stands for one approved card sale on the case's gateway. It is built in the loop,
    // because the peer's port is not known while this table is made.
    Json pay;  // the ticket's records before the operation
    // Set for the sales only; voids, tips and credit-backs start from a ticket with nothing due.
    std::int64_t dueCents;
    // Starts the operation on the panel.
    std::function<QCoro::Task<>(ScreenGoesRun&)> start;
    // Plays it and takes the panel away at its moment.
    std::function<void(ScreenGoesRun&)> play;
    Outcome outcome;
    const char* method;  // of the record the ticket ends with
    bool storeLeft = false;  // the outcome waits in the box until the store opens again
  };
  // A CodePay record carries the address it was charged through, so the operation goes back to the
  // scripted peer. The PAX record needs no link here, as the context supplies the service.
  const auto terminalCard = [](ScreenGoesRun& r) {
    if (r.gateway == "PAX") return cardRecord("card1", "PAX", Json::object());
    return cardRecord("card1", "CodePay WLAN",
                      Json{{"wlan_ip", "127.0.0.1"}, {"wlan_port", r.s.peer.port()}, {"wlan_timeout", 2000}});
  };
  // Waits until the terminal dialog is up, which shows that the operation is under way, and then
  // destroys the panel. With `cancelFirst` the cashier has also tapped Cancel, so a late approval
  // has to be recorded against that wish.
  const auto goneWhileProcessing = [](ScreenGoesRun& r, bool cancelFirst) {
    auto* processing = visible<EcrProcessingDialog>();
    ASSERT_NE(processing, nullptr);
    if (cancelFirst) processing->cancelButton()->click();
    r.goAway();
  };
  const auto voidCard = [&](ScreenGoesRun& r) {
    return r.panel->_handleCreditVoid("card1", "WL1", terminalCard(r)["ext_info"], r.gateway);
  };
  const auto tipCard = [&](ScreenGoesRun& r) {
    return r.panel->_handleCreditTip("card1", "WL1", terminalCard(r)["ext_info"], r.gateway);
  };
  const auto sale = [](PayMethod method) {
    return [method](ScreenGoesRun& r) { return r.panel->logic().handlePay(method); };
  };
  // Enters the phone number and looks the customer up first, so that the panel goes only while the
  // points are being spent.
  const auto playPoints = [](ScreenGoesRun& r) {
    auto* dialog = testing::waitForDialog<PointsPayDialog>();
    ASSERT_NE(dialog, nullptr);
    for (QChar d : QStringLiteral("5551234567")) dialog->handleDigit(QString(d));
    QCoro::waitFor(dialog->searchCustomer());
    // The dialog may be destroyed together with the panel. The guarded pointer then reads null,
    // and deleting null does nothing, so both ways of losing it work.
    QPointer<PointsPayDialog> open = dialog;
    // The backend runs this when the points change has arrived and before it answers: the spending
    // is already asked for, but nobody on screen hears the answer.
    r.backend.onCounters = [&r, open] {
      r.goAway();
      delete open.data();
    };
    QCoro::waitFor(dialog->processPayment());
  };
  const auto giftCardPaid = Json::array({Json{{"id", "g1"},
                                              {"status", "APPROVED"},
                                              {"method", "GIFTCARD"},
                                              {"action", "SALE"},
                                              {"amount", "10.00"},
                                              {"last4", "4321"},
                                              {"ext_info", Json{{"card_number", "GC-4321"}, {"new_balance", 40}}}}});
  // Voids the whole order through the dispatcher, as the order screen does, and not through the
  // panel's own void. The payment on it then has to be credited back on the way.
  const auto voidOrder = [](ScreenGoesRun& r) -> QCoro::Task<> {
    r.services.tasks = &r.s.tasks;
    r.services.giftCards = &r.cards;
    r.services.customers = &r.customers;
    r.services.recorder = &r.s.recorder();
    OrderScreen screen{r.panel.get(), r.s.context.get(), r.s.orders.get(), &r.s.snacks, nullptr, nullptr, &r.services};
    OrderUiContext ctx{screen, "o1", -1, "dinein"};
    Json event{{"op", "order_void"}};
    auto voiding = order_ui_dispatcher::handle_order_ui_event(ctx, std::move(event));
    (void)co_await std::move(voiding);
  };
  const auto detailsVoid = [](ScreenGoesRun& r) -> QCoro::Task<> {
    // The helper is kept in the run and not on this coroutine's frame, so that it is still there
    // for whatever follows the panel's end.
    r.helper = std::make_unique<PaymentVoidHelper>(r.voidHost(), r.panel.get(), "o1", -1, r.panel.get());
    // Copied, because the void rewrites this very record while the helper is still working from
    // it.
    const Json record = payments(r.s, "o1")[0];
    const bool card = record["method"] == "CREDIT";
    if (card) (void)co_await r.helper->handleCreditVoid(record);
    else (void)co_await r.helper->handleVoidPayment(record);
  };
  // The confirmation is looked for among the panel's own children and not among the top-level
  // windows, so the usual click helper cannot find it. The press comes once a visible button with
  // that text exists.
  const auto tapVoidOrder = [](ScreenGoesRun& r) {
    QPushButton* confirm = nullptr;
    QTest::qWaitFor([&] {
      for (auto* b : r.panel->findChildren<QPushButton*>())
        if (b->text() == "Void Order" && b->isVisible()) confirm = b;
      return confirm != nullptr;
    }, 3000);
    ASSERT_NE(confirm, nullptr);
    confirm->click();
  };
  const std::vector<Case> cases{
      {"points sale, gone while the points are spent", Json{{"codepay_wlan", true}}, Json::array(), 1000,
       sale(PayMethod::points), playPoints, Outcome::sale, "POINTS"},
      {"CodePay card sale, gone after Cancel", Json{{"codepay_wlan", true}}, Json::array(), 1000,
       sale(PayMethod::credit_card), [&](ScreenGoesRun& r) { goneWhileProcessing(r, true); }, Outcome::sale, "CREDIT"},
      {"PAX card sale, gone before the answer", Json{{"pax", true}}, Json::array(), 1000, sale(PayMethod::credit_card),
       [&](ScreenGoesRun& r) { goneWhileProcessing(r, false); }, Outcome::sale, "CREDIT"},
      {"CodePay card sale, gone as its completion prints the card copies", Json{{"codepay_wlan", true}}, Json::array(),
       1000, sale(PayMethod::credit_card),
       [](ScreenGoesRun& r) {
         // Called at the start of each print. The check on the panel matters, since several copies
         // are printed and only the first call finds a panel to take away.
         r.s.printing.onCall = [&r](const std::string&) {
           if (r.panel) r.goAway();
         };
       },
       Outcome::sale, "CREDIT"},
      {"PAX card sale, gone as its completion prints the card copies", Json{{"pax", true}}, Json::array(), 1000,
       sale(PayMethod::credit_card),
       [](ScreenGoesRun& r) {
         r.s.printing.onCall = [&r](const std::string&) {
           if (r.panel) r.goAway();
         };
       },
       Outcome::sale, "CREDIT"},
      {"CodePay card sale, gone while its completion activates the sold gift card", Json{{"codepay_wlan", true}},
       Json::array(), 1000, sale(PayMethod::credit_card),
       [](ScreenGoesRun& r) {
         // On this ticket the first transaction is the loading of the sold gift card, so the sale
         // is already approved when the panel goes.
         r.backend.onTransact = [&r] {
           if (r.panel) r.goAway();
         };
       },
       Outcome::sale, "CREDIT"},
      {"CodePay void, gone before the answer", Json{{"codepay_wlan", true}}, nullptr, 0, voidCard,
       [&](ScreenGoesRun& r) {
         // The void asks before it contacts the terminal, so its processing dialog appears only
         // after this press.
         click(dialogTitled("Confirm Void"), "Void");
         goneWhileProcessing(r, false);
       },
       Outcome::voided, "CREDIT"},
      {"PAX void, gone before the answer", Json{{"pax", true}}, nullptr, 0, voidCard,
       [&](ScreenGoesRun& r) {
         click(dialogTitled("Confirm Void"), "Void");
         goneWhileProcessing(r, false);
       },
       Outcome::voided, "CREDIT"},
      {"CodePay void, gone after Cancel", Json{{"codepay_wlan", true}}, nullptr, 0, voidCard,
       [&](ScreenGoesRun& r) {
         click(dialogTitled("Confirm Void"), "Void");
         goneWhileProcessing(r, true);
       },
       Outcome::voided, "CREDIT"},
      {"PAX void, gone after Cancel", Json{{"pax", true}}, nullptr, 0, voidCard,
       [&](ScreenGoesRun& r) {
         click(dialogTitled("Confirm Void"), "Void");
         goneWhileProcessing(r, true);
       },
       Outcome::voided, "CREDIT"},
      {"CodePay tip adjust, gone before the answer", Json{{"codepay_wlan", true}}, nullptr, 0, tipCard,
       [&](ScreenGoesRun& r) {
         auto* pad = visible<TipAmountDialog>();
         ASSERT_NE(pad, nullptr);
         // The keys build cents: 5 gives 5, then 00 gives 500, a tip of 5.00. OK sends the adjust
         // to the terminal.
         for (const char* key : {"5", "00", "OK"}) pad->press(QString::fromUtf8(key));
         goneWhileProcessing(r, false);
       },
       Outcome::tip, "CREDIT"},
      {"PAX tip adjust, gone before the answer", Json{{"pax", true}}, nullptr, 0, tipCard,
       [&](ScreenGoesRun& r) {
         auto* pad = visible<TipAmountDialog>();
         ASSERT_NE(pad, nullptr);
         for (const char* key : {"5", "00", "OK"}) pad->press(QString::fromUtf8(key));
         goneWhileProcessing(r, false);
       },
       Outcome::tip, "CREDIT"},
      {"CodePay tip adjust, gone after Cancel", Json{{"codepay_wlan", true}}, nullptr, 0, tipCard,
       [&](ScreenGoesRun& r) {
         auto* pad = visible<TipAmountDialog>();
         ASSERT_NE(pad, nullptr);
         for (const char* key : {"5", "00", "OK"}) pad->press(QString::fromUtf8(key));
         goneWhileProcessing(r, true);
       },
       Outcome::tip, "CREDIT"},
      {"PAX tip adjust, gone after Cancel", Json{{"pax", true}}, nullptr, 0, tipCard,
       [&](ScreenGoesRun& r) {
         auto* pad = visible<TipAmountDialog>();
         ASSERT_NE(pad, nullptr);
         for (const char* key : {"5", "00", "OK"}) pad->press(QString::fromUtf8(key));
         goneWhileProcessing(r, true);
       },
       Outcome::tip, "CREDIT"},
      {"gift-card credit-back, gone while the card is credited", Json{{"codepay_wlan", true}},
       Json::array({Json{{"id", "g1"},
                         {"status", "APPROVED"},
                         {"method", "GIFTCARD"},
                         {"action", "SALE"},
                         {"amount", "10.00"},
                         {"last4", "4321"},
                         {"ext_info", Json{{"card_number", "GC-4321"}, {"new_balance", 40}}}}}),
       0, [](ScreenGoesRun& r) { return r.panel->logic().handleVoidPayment("g1"); },
       [](ScreenGoesRun& r) {
         r.backend.onTransact = [&r] { r.goAway(); };
         click(dialogTitled("Void Gift Card Payment"), "Void & Reload");
       },
       Outcome::creditedBack, "GIFTCARD"},
      {"order void with a gift card, store left while the card is credited", Json{{"codepay_wlan", true}},
       giftCardPaid, 0, voidOrder,
       [&](ScreenGoesRun& r) {
         // Leaves the store while the backend has the reload in hand. The card is credited, but
         // the void can no longer be written to the ticket and has to wait in the box.
         r.backend.onTransact = [&r] { r.leaveStore(); };
         tapVoidOrder(r);
       },
       Outcome::creditedBack, "GIFTCARD", true},
      {"details-dialog card void, store left before the answer", Json{{"codepay_wlan", true}}, nullptr, 0,
       detailsVoid,
       [&](ScreenGoesRun& r) {
         click(dialogTitled("Confirm Void"), "Void");
         ASSERT_NE(visible<EcrProcessingDialog>(), nullptr);
         r.leaveStore();
       },
       Outcome::voided, "CREDIT", true},
      {"details-dialog gift-card void, store left while the card is credited", Json{{"codepay_wlan", true}},
       giftCardPaid, 0, detailsVoid,
       [](ScreenGoesRun& r) {
         r.backend.onTransact = [&r] { r.leaveStore(); };
         click(dialogTitled("Void Gift Card Payment"), "Void & Reload");
       },
       Outcome::creditedBack, "GIFTCARD", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenGoesRun r;
    // Set before cardContext is called below, because the context copies these pointers.
    r.s.giftCards = &r.cards;
    r.s.customers = &r.customers;
    r.s.setDocument("customer", {"data", "point2dollar"}, 10);
    r.s.stationFlags(c.flags);
    r.s.peer.script = [](const Json& req) {
      auto a = ScriptedCodePayPeer::approve(req);
      // Keeps the answer away long enough for the case to remove the panel first; answerDelayMs
      // does the same for the PAX calls that are not sales.
      a.delayMs = 300;
      return a;
    };
    r.s.pax.saleDelayMs = 300;
    // PAX amounts are text in cents: "1000" matches the 10.00 line, so the sale closes the order.
    r.s.pax.answer.approvedAmount = "1000";
    r.s.pax.answerDelayMs = 300;
    const bool onPax = c.flags.contains("pax");
    if (onPax) r.gateway = "PAX";
    // How many operations of the kind reached the terminal.
    const auto terminalOps = [&](const char* paxCall) {
      // The peer sees only this case's requests, so their number is the count. For PAX the
      // recorded calls are counted by their leading word, such as "void ".
      if (!onPax) return r.s.peer.requests().size();
      return static_cast<std::size_t>(
          std::count_if(r.s.pax.calls.begin(), r.s.pax.calls.end(),
                        [&](const std::string& call) { return call.rfind(paxCall, 0) == 0; }));
    };
    // The ticket sells a gift card: a paid ticket activates it, once.
    Json order = OrderFixture()
                     .line(10.00, "0.00", 1, Json{{"kind", "GIFTCARD"}, {"gc_card_number", "9001"}, {"gc_amount", 10}})
                     .json();
    // Placed on the ticket before it is priced, so the totals already take these payments into
    // account.
    order["data"]["pay"] = c.pay.is_null() ? Json::array({terminalCard(r)}) : c.pay;
    r.s.putPricedOrder("o1", order);
    r.panel = std::make_unique<PayPanel>(r.s.cardContext(), "o1", -1, c.dueCents,
                                         [](Json e) -> QCoro::Task<Json> { co_return e; });
    r.panel->logic().setCustPayCents(c.dueCents);
    r.panel->show();
    // The operation runs up to its first wait here; `play` then continues from that dialog or sets
    // the hook that removes the panel.
    auto task = c.start(r);
    c.play(r);
    // A late answer may still be shown over the station; the cashier dismisses it.
    QTimer dismiss;
    // An operation may wait for its result dialog to be closed, and which cases show one differs.
    // Pressing OK every 50 ms keeps the wait below from hanging without each case having to name
    // its dialogs.
    QObject::connect(&dismiss, &QTimer::timeout, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<EcrResultDialog*>(w); d && d->isVisible()) d->okButton()->click();
    });
    dismiss.start(50);
    wait(std::move(task));
    // Recording can go on in the station's tasks after the operation's own task has ended, so the
    // ticket is read only when they are done.
    QTest::qWaitFor([&] { return r.s.tasks.running() == 0; }, 5000);
    dismiss.stop();
    EXPECT_FALSE(r.panel) << "the panel went before the outcome was recorded";
    if (c.storeLeft) {
      // The outcome is known but not on the ticket yet, and exactly one mark says so.
      EXPECT_EQ(r.s.recorder().box().pending().size(), 1u) << "the mark waits in the box";
      StoreTaskOwner reopened;
      // Stands for the next opening of the store: a recorder over the same orders whose task owner
      // is not closing. Its flush writes the one waiting mark, after which the box is empty.
      PaymentRecorder next({*r.s.orders, reopened, {&r.cards, nullptr, &r.customers}});
      EXPECT_EQ(awaitTask(next.flush()), 1) << "written at the next open";
    }

    const Json& pay = payments(r.s, "o1");
    // Voids and tips change the existing record in place, so the count stays at one for them as it
    // does for a new sale.
    ASSERT_EQ(pay.size(), 1u) << pay.dump();
    const Json& p = pay[0];
    EXPECT_EQ(p["status"], "APPROVED");
    EXPECT_EQ(p["method"], c.method);
    const std::string status = r.s.orders->getById("o1")->value("status", std::string());
    switch (c.outcome) {
      case Outcome::sale:
        EXPECT_EQ(p["amount"], "10.00");
        EXPECT_EQ(status, "CLOSED");
        break;
      case Outcome::voided:
        EXPECT_EQ(p["action"], "VOID");
        EXPECT_EQ(p["gw_action"], "VOID");
        // A void gets a reference of its own: the PAX answer's, or the order number that this side
        // sent to CodePay.
        EXPECT_EQ(p["void_trans_id"],
                  onPax ? Json("P-REF") : r.s.peer.requests().back()["biz_data"]["merchant_order_no"]);
        EXPECT_EQ(terminalOps("void "), 1u);
        break;
      case Outcome::tip:
        EXPECT_EQ(p["tip"], "5.00");
        // The card was charged 25.00, so the total becomes 25.00 + 5.00. The ticket's 10.00 line
        // plays no part in it.
        EXPECT_EQ(p["total"], "30.00");
        EXPECT_EQ(terminalOps("adjust "), 1u);
        break;
      case Outcome::creditedBack: {
        EXPECT_EQ(p["action"], "VOID");
        // Tells a void that returned the money to the card from one that only marked the record.
        EXPECT_EQ(p["void_credited"], true);
        int reloads = 0;
        for (const auto& q : r.backend.server.requests())
          if (q.path() == "/rest/v1/rpc/giftcard_transact" && q.body.contains("RELOAD")) ++reloads;
        // One reload only: a second would put the 10.00 on the card twice.
        EXPECT_EQ(reloads, 1);
        break;
      }
    }
    int activations = 0;
    for (const auto& q : r.backend.server.requests())
      if (q.path() == "/rest/v1/rpc/giftcard_transact" && q.body.contains("9001")) ++activations;
    // 9001 is the gift card on the ticket's line. Only the sales pay the ticket, so only they may
    // load that card, and just once even though the panel went in the middle.
    EXPECT_EQ(activations, c.outcome == Outcome::sale ? 1 : 0);
    EXPECT_EQ(cardPaymentsLines(r.s, "o1")[0].value("gc_fulfilled", Json(false)), c.outcome == Outcome::sale);
    // Money operations are held one at a time, so a run that did not end would block the cashier's
    // next tender.
    EXPECT_FALSE(r.s.tasks.moneyRunning()) << "the next operation may start";
    EXPECT_TRUE(r.s.recorder().box().pending().empty());
  }
}

// The panel offers a void on a card record with no action or with an authorisation, while the
// details dialog wants a sale in `action`. A tip needs a card with a gateway, so cash and manual
// entry have none. A voided record can only be printed, and points offer nothing.
TEST(PaymentVoids, WhichRecordsOfferWhichActions) {
  struct Case {
    const char* name;
    Json record;
    bool panelVoid, detailsVoid, tip, print;
  };
  const std::vector<Case> cases{
      {"cash", Json{{"method", "CASH"}, {"action", "SALE"}}, true, true, false, true},
      {"voided cash", Json{{"method", "CASH"}, {"action", "VOID"}}, false, false, false, true},
      {"terminal card sale", Json{{"method", "CREDIT"}, {"action", "SALE"}, {"gateway", "PAX"}}, true, true, true,
       true},
      {"voided card", Json{{"method", "CREDIT"}, {"action", "VOID"}, {"gateway", "PAX"}}, false, false, false, true},
      {"manual card entry", Json{{"method", "CREDIT"}, {"action", "SALE"}, {"gateway", ""}, {"gw_action", ""}}, true,
       true, false, true},
      {"card without action", Json{{"method", "CREDIT"}, {"gw_kind", "CodePay WLAN"}}, true, false, true, true},
      {"authorisation", Json{{"method", "credit"}, {"gw_action", "auth"}}, true, false, true, true},
      {"points", Json{{"method", "POINTS"}, {"action", "SALE"}}, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag says which list asks: true for the pay panel, false for the order details.
    EXPECT_EQ(payment_voids::offersVoid(c.record, true), c.panelVoid);
    EXPECT_EQ(payment_voids::offersVoid(c.record, false), c.detailsVoid);
    EXPECT_EQ(payment_voids::offersTip(c.record), c.tip);
    EXPECT_EQ(payment_voids::offersPrint(c.record), c.print);
  }
}

// The pay panel's own messages follow the store's language.
TEST(PaymentVoids, PayPanelMessagesAreInTheStoresLanguage) {
  CardStation s;
  Json order = OrderFixture().line(40.00).json();
  order["data"]["pay"] = Json::array({Json{{"id", "cash1"},
                                           {"status", "APPROVED"},
                                           {"method", "CASH"},
                                           {"action", "SALE"},
                                           {"amount", "15.00"},
                                           {"total", "15.00"}}});
  s.putPricedOrder("o1", order);
  ASSERT_TRUE(awaitTask(s.context->setLocale(QStringLiteral("zh"))).ok());
  PayPanel panel(s.cardContext(), "o1", -1, 0, [](Json e) -> QCoro::Task<Json> { co_return e; });
  panel.resize(900, 600);
  panel.show();
  // A cash void asks nothing, so it can be awaited without answering a dialog.
  wait(panel.logic().handleVoidPayment("cash1"));
  EXPECT_EQ(s.snacks.messages.back(), QString::fromUtf8("付款已作废"));

  // A card's action row, known and unknown.
  Json unknown = cardRecord("u1", "CodePay WLAN", Json::object());
  unknown["status"] = "UNKNOWN";
  // Adds both cards after the cash void, so the same panel can show the action row for each in
  // turn.
  QCoro::waitFor(s.orders->editOrder("o1", [&](Json& o) {
    o["data"]["pay"].push_back(cardRecord("c1", "CodePay WLAN", Json::object()));
    o["data"]["pay"].push_back(unknown);
  }));
  panel.logic().setSelectedPaymentId(std::string("c1"));
  // The selection is set on the logic alone; the refresh makes the panel rebuild its row from it
  // before the row is read.
  panel.refreshNow();
  EXPECT_EQ(panel.selectedActions(), (QStringList{"小费", "作废", "打印"}));
  panel.logic().setSelectedPaymentId(std::string("u1"));
  panel.refreshNow();
  EXPECT_EQ(panel.selectedActions(), (QStringList{"作废", "未扣款"}));
}

TEST(PaymentVoids, PayPanelVoidsCashAtOnceAndCardsOnTheirTerminal) {
  CardStation s;
  Json order = OrderFixture().line(40.00).json();
  order["data"]["pay"] =
      Json::array({Json{{"id", "cash1"},
                        {"status", "APPROVED"},
                        {"method", "CASH"},
                        {"action", "SALE"},
                        {"amount", "15.00"},
                        {"total", "15.00"}},
                   cardRecord("card1", "CodePay WLAN",
                              Json{{"wlan_ip", "127.0.0.1"}, {"wlan_port", s.peer.port()}, {"wlan_timeout", 2000}})});
  s.putPricedOrder("o1", order);
  // Reads the amount still owed from the priced snapshot, with a missing order block counting as
  // 0. It is a function because it is needed once before the void and once after.
  auto remaining = [&] {
    return safeFloat(
        s.orders->snapshot("o1", -1)->at("data").value("order", Json::object()).value("remaining", Json(0)));
  };
  const double remainingBefore = remaining();
  PayPanel panel(s.cardContext(), "o1", -1, 0, [](Json e) -> QCoro::Task<Json> { co_return e; });
  panel.resize(900, 600);
  panel.show();

  wait(panel.logic().handleVoidPayment("cash1"));
  // A copy, as the card void below changes the same ticket.
  const Json cash = payments(s, "o1")[0];
  EXPECT_EQ(cash["action"], "VOID");
  EXPECT_EQ(cash["status"], "APPROVED") << "the record stays, marked";
  EXPECT_EQ(cash["void_station"], "pos");
  EXPECT_FALSE(cash["void_at"].get<std::string>().empty());
  EXPECT_EQ(s.snacks.messages.back(), "Payment voided successfully");
  EXPECT_DOUBLE_EQ(remaining() - remainingBefore, 15.00) << "the voided amount is owed again";

  // The void is started, then its two dialogs are answered in the order they appear, and only then
  // is the task awaited.
  auto task = panel._handleCreditVoid("card1", "WL1", payments(s, "o1")[1]["ext_info"], "CodePay WLAN");
  click(dialogTitled("Confirm Void"), "Void");
  okResult("Approved");
  wait(std::move(task));
  const Json card = payments(s, "o1")[1];
  EXPECT_EQ(card["action"], "VOID");
  EXPECT_EQ(card["gw_action"], "VOID");
  EXPECT_EQ(card["void_trans_id"], s.peer.requests().back()["biz_data"]["merchant_order_no"]);
  // The request names two orders: its own new number, kept as the void's id, and WL1, the sale to
  // be undone.
  EXPECT_EQ(s.peer.requests().back()["biz_data"]["orig_merchant_order_no"], "WL1");
  EXPECT_EQ(s.snacks.messages.back(), "Credit card transaction voided successfully");
  EXPECT_FALSE(payment_voids::offersVoid(card, true)) << "a voided record offers no second void";
}

// Three payments show the three ways out: a known card is reloaded through the backend, a charge
// without a card number is refused, and a charge of zero is voided without any reload.
TEST(PaymentVoids, GiftCardChargesAreCreditedBackByAReload) {
  testing::PayBackend backend;
  GiftCardService cards(QStringLiteral("org1"), QStringLiteral("s1"), *backend.client);
  CardStation s;
  s.giftCards = &cards;
  Json order = OrderFixture().line(40.00).json();
  auto gift = [](const char* id, const char* amount, Json ext) {
    return Json{{"id", id},         {"status", "APPROVED"}, {"method", "GIFTCARD"},      {"action", "SALE"},
                {"amount", amount}, {"last4", "4321"},      {"ext_info", std::move(ext)}};
  };
  order["data"]["pay"] = Json::array({gift("g1", "10.00", Json{{"card_number", "GC-4321"}, {"new_balance", 40}}),
                                      gift("g2", "5.00", Json::object()), gift("g3", "0.00", Json::object())});
  s.putPricedOrder("o1", order);
  auto logic = s.cardPanel("o1", 0);

  auto task = logic->handleVoidPayment("g1");
  click(dialogTitled("Void Gift Card Payment"), "Void & Reload");
  wait(std::move(task));
  const Json body = backend.lastBody("/rest/v1/rpc/giftcard_transact");
  ASSERT_TRUE(body.is_object()) << "the card is credited back through the backend";
  EXPECT_EQ(body.dump().find("RELOAD") != std::string::npos, true) << body.dump();
  // The reload's reference is built from the payment's id, which ties the backend's entry to the
  // payment it reverses.
  EXPECT_NE(body.dump().find("VOID-g1"), std::string::npos) << body.dump();
  const Json g1 = payments(s, "o1")[0];
  EXPECT_EQ(g1["action"], "VOID");
  // This is the tx_id from the backend's reply, so the void can be traced to the reload.
  EXPECT_EQ(g1["void_tx_id"], "t-1");
  EXPECT_EQ(g1["void_credited"], true);
  EXPECT_EQ(s.snacks.messages.back(), "Gift card payment voided. $10.00 credited back to card.");

  wait(logic->handleVoidPayment("g2"));
  EXPECT_EQ(s.snacks.messages.back(), "Cannot void: Gift card number not found");
  // With no card to credit, the record has to stay a sale, or the customer would lose the 10.00 or
  // 5.00 it stands for.
  EXPECT_EQ(payments(s, "o1")[1]["action"], "SALE");

  wait(logic->handleVoidPayment("g3"));
  // g3 has no card number either, yet it is voided: with 0.00 there is nothing to give back, so
  // the missing number does not matter.
  EXPECT_EQ(payments(s, "o1")[2]["action"], "VOID");
  EXPECT_FALSE(payments(s, "o1")[2].contains("void_credited")) << "nothing to credit back";
}

// A ticket that sold a gift card and loaded it gives no money back through a payment
// void while the card keeps its load: the pay panel (cash, gift card, card on its
// terminal) and the details dialog refuse before any money or dialog moves.
TEST(PaymentVoids, NoMoneyBackWhileASoldGiftCardKeepsItsLoad) {
  struct Case {
    const char* name;
    Json line;  // the gift-card line's own keys
    bool refused;
  } cases[] = {
      {"loaded, not taken back", Json{{"gc_fulfilled", true}}, true},
      {"loaded and taken back", Json{{"gc_fulfilled", true}, {"gc_taken_back", true}}, false},
      {"never loaded", Json{{"gc_fulfilled", false}}, false},
      {"a voided line", Json{{"gc_fulfilled", true}, {"status", "VOID"}}, false},
  };
  // The message names only the last four digits: 6000001234 appears as ****1234.
  const QString refusal = QStringLiteral("Void the order to take back gift card ****1234");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CardStation s;
    Json order = OrderFixture().line(25.00).json();
    Json line = order["data"]["details"][0];
    line["kind"] = "GIFTCARD";
    line["gc_card_number"] = "6000001234";
    line["gc_amount"] = 25.0;
    // Applied last, so a case's own keys win over the ones every line here has.
    line.update(c.line);
    order["data"]["details"][0] = line;
    order["data"]["pay"] = Json::array(
        {Json{{"id", "cash1"}, {"status", "APPROVED"}, {"method", "CASH"}, {"action", "SALE"}, {"amount", "5.00"}},
         cardRecord("card1", "CodePay WLAN",
                    Json{{"wlan_ip", "127.0.0.1"}, {"wlan_port", s.peer.port()}, {"wlan_timeout", 2000}})});
    s.putPricedOrder("o1", order);
    // Checks the rule itself for all four cases. The screens are tried only in the refused one, as
    // the other cases would go on to real voids.
    EXPECT_EQ(payment_voids::soldGiftCardRefusal(s.orders->snapshot("o1", -1)).has_value(), c.refused);
    if (!c.refused) continue;
    PayPanel panel(s.cardContext(), "o1", -1, 0, [](Json e) -> QCoro::Task<Json> { co_return e; });
    panel.resize(900, 600);
    panel.show();
    wait(panel.logic().handleVoidPayment("cash1"));
    EXPECT_EQ(s.snacks.messages.back(), refusal);
    wait(panel._handleCreditVoid("card1", "WL1", payments(s, "o1")[1]["ext_info"], "CodePay WLAN"));
    EXPECT_EQ(s.snacks.messages.back(), refusal);
    EXPECT_TRUE(s.peer.requests().empty()) << "the terminal is not asked";
    // No recorder, tasks or terminals are given: the refusal has to come before the helper needs
    // them.
    PaymentVoidHost host;
    host.orders = s.orders.get();
    host.store = s.context.get();
    host.snacks = &s.snacks;
    PaymentVoidHelper helper(host, s.widget.get(), "o1", -1, s.widget.get());
    // Empty until the helper has answered, which tells "answered false" apart from "never
    // finished".
    std::optional<bool> answer;
    auto run = [&]() -> QCoro::Task<> { answer = co_await helper.handleCreditVoid(payments(s, "o1")[1]); };
    wait(run());
    EXPECT_EQ(answer, false);
    EXPECT_EQ(s.snacks.messages.back(), refusal);
    // Both payments must be untouched, the cash as well as the card.
    for (const Json& p : payments(s, "o1")) EXPECT_EQ(p["action"], "SALE") << "nothing voided";
  }
}

TEST(PaymentVoids, OrderDetailsVoidsAfterConfirmation) {
  CardStation s;
  Json order = OrderFixture().line(20.00).json();
  order["data"]["pay"] = Json::array(
      {Json{{"id", "cash1"}, {"status", "APPROVED"}, {"method", "CASH"}, {"action", "SALE"}, {"amount", "20.00"}}});
  s.putPricedOrder("o1", order);
  PaymentVoidHost host;
  host.orders = s.orders.get();
  host.store = s.context.get();
  host.snacks = &s.snacks;
  PaymentVoidHelper cancelled(host, s.widget.get(), "o1", -1, s.widget.get());
  std::optional<bool> answer;
  // Each coroutine's closure is named: the suspended body reads its captures from it.
  auto firstRun = [&]() -> QCoro::Task<> { answer = co_await cancelled.handleVoidPayment(payments(s, "o1")[0]); };
  auto first = firstRun();
  click(dialogTitled("Confirm Void"), "Cancel");
  wait(std::move(first));
  // Cancel is answered with false and leaves the record as it was, so the dialog's caller can tell
  // that nothing changed.
  EXPECT_EQ(answer, false);
  EXPECT_EQ(payments(s, "o1")[0]["action"], "SALE");

  // A second helper for the same payment, to show that a cancelled attempt does not block the next
  // one.
  PaymentVoidHelper helper(host, s.widget.get(), "o1", -1, s.widget.get());
  auto secondRun = [&]() -> QCoro::Task<> { answer = co_await helper.handleVoidPayment(payments(s, "o1")[0]); };
  auto second = secondRun();
  click(dialogTitled("Confirm Void"), "Void");
  wait(std::move(second));
  EXPECT_EQ(answer, true);
  EXPECT_EQ(payments(s, "o1")[0]["action"], "VOID");
  EXPECT_EQ(s.snacks.messages.back(), "Payment voided");
}

TEST(PaymentVoids, OrderDetailsDoubleTapSendsOneVoid) {
  CardStation s;
  Json order = OrderFixture().line(25.00).json();
  order["data"]["pay"] = Json::array({cardRecord(
      "card1", "CodePay WLAN", Json{{"wlan_ip", "127.0.0.1"}, {"wlan_port", s.peer.port()}, {"wlan_timeout", 2000}})});
  s.putPricedOrder("o1", order);
  PaymentVoidHost host;
  host.orders = s.orders.get();
  host.store = s.context.get();
  host.snacks = &s.snacks;
  // Both helpers get the same recorder and task owner, so the second tap can learn of the first
  // although the helpers do not know each other.
  host.recorder = &s.recorder();
  host.tasks = &s.tasks;
  host.ecr.setApi = s.setApi.get();
  // Each tap makes its own helper, as the details dialog does.
  PaymentVoidHelper firstTap(host, s.widget.get(), "o1", -1, s.widget.get());
  PaymentVoidHelper secondTap(host, s.widget.get(), "o1", -1, s.widget.get());
  std::optional<bool> first, second;
  auto firstRun = [&]() -> QCoro::Task<> { first = co_await firstTap.handleCreditVoid(payments(s, "o1")[0]); };
  auto secondRun = [&]() -> QCoro::Task<> { second = co_await secondTap.handleCreditVoid(payments(s, "o1")[0]); };
  // Runs up to its confirmation and stays there, so the second tap meets a void that is open but
  // not yet confirmed.
  auto one = firstRun();
  auto two = secondRun();
  // The second is awaited first because it ends by itself; the first cannot end before its dialogs
  // are answered below.
  wait(std::move(two));
  EXPECT_EQ(second, false);
  EXPECT_EQ(s.snacks.messages.back(), "This payment is already being voided");
  click(dialogTitled("Confirm Void"), "Void");
  okResult("Approved");
  wait(std::move(one));
  EXPECT_EQ(first, true);
  EXPECT_EQ(s.peer.requests().size(), 1u) << "one void reached the terminal";
  EXPECT_EQ(payments(s, "o1")[0]["action"], "VOID");
  // The refused tap must not leave the station marked as busy either.
  EXPECT_FALSE(s.tasks.moneyRunning());
}

TEST(PaymentVoids, OrderDetailsVoidsACardOnTheTerminalThatTookIt) {
  CardStation s;
  Json order = OrderFixture().line(25.00).json();
  // On this host the gateway comes from `gateway` alone; gw_kind is not consulted.
  Json card = cardRecord("card1", "CodePay WLAN",
                         Json{{"wlan_ip", "127.0.0.1"}, {"wlan_port", s.peer.port()}, {"wlan_timeout", 2000}});
  order["data"]["pay"] = Json::array({card});
  s.putPricedOrder("o1", order);
  PaymentVoidHost host;
  host.orders = s.orders.get();
  host.store = s.context.get();
  host.snacks = &s.snacks;
  host.ecr.setApi = s.setApi.get();
  PaymentVoidHelper helper(host, s.widget.get(), "o1", -1, s.widget.get());
  std::optional<bool> answer;
  auto voidRun = [&]() -> QCoro::Task<> { answer = co_await helper.handleCreditVoid(payments(s, "o1")[0]); };
  auto run = voidRun();
  auto* confirm = dialogTitled("Confirm Void");
  ASSERT_NE(confirm, nullptr);
  // The label texts are gathered so that the test can check that the confirmation shows the
  // reference staff compare with the slip.
  QStringList texts;
  for (auto* label : confirm->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains("Reference #: WL1")) << texts.join("|").toStdString();
  click(confirm, "Void");
  okResult("Approved");
  wait(std::move(run));
  EXPECT_EQ(answer, true);
  EXPECT_EQ(payments(s, "o1")[0]["gw_action"], "VOID");
  EXPECT_EQ(s.snacks.messages.back(), "Credit card transaction voided");
  // Asked for the details list this time: once voided, the record no longer offers the action.
  EXPECT_FALSE(payment_voids::offersVoid(payments(s, "o1")[0], false));
}

// The check runs on each tap, also on one that only selects a method. A refusal leaves the former
// method chosen, and switching the setting off takes effect on a panel that is already open.
TEST(PayPanelScreen, AuthPayMethodChecksEveryTapWhileItIsOn) {
  CardStation s;
  s.putPricedOrder("o1", OrderFixture().line(8.50).json());
  s.setDocument("payment", {"data", "auth_pay_method"}, true);
  PayPanel panel(s.cardContext(), "o1", -1, 850, [](Json e) -> QCoro::Task<Json> { co_return e; });
  std::vector<QString> asked;
  bool allow = false;
  PayPanel::Access access;
  // Stands in for the PIN pad: an employee id allows the tap, an empty answer refuses it.
  access.authorizeMethod = [&](QString key) -> QCoro::Task<std::optional<QString>> {
    asked.push_back(key);
    co_return allow ? std::optional<QString>(QStringLiteral("e1")) : std::nullopt;
  };
  panel.setAccess(access);
  wait(panel.tapMethod(PayMethod::gift_card));
  EXPECT_EQ(asked, std::vector<QString>{"pay_giftcard"}) << "asked also on a tap that only selects";
  EXPECT_EQ(panel.logic().method(), PayMethod::cash) << "refused: the tap ends";
  allow = true;
  wait(panel.tapMethod(PayMethod::gift_card));
  EXPECT_EQ(panel.logic().method(), PayMethod::gift_card);
  s.setDocument("payment", {"data", "auth_pay_method"}, false);
  wait(panel.tapMethod(PayMethod::cash));
  EXPECT_EQ(asked.size(), 2u) << "no check when the setting is off";
}

// The cashier of a sale is who took it: the employee whose PIN authorised the tender,
// else the one whose PIN opened the pay view, else the station's signed-in server; a PIN
// asked once does not carry to the next tender.
TEST(PayPanelScreen, TheCashierIsTheEmployeeWhoAuthorisedTheSale) {
  // Five combinations of the three possible sources. With a check the PIN's employee wins even
  // over the signed-in server; without one, the PIN pad's e7 must not appear anywhere.
  struct Case {
    const char* name;
    const char* server;  // signed in on the station, "" for none
    bool authPayMethod;
    const char* pinEmployee;  // who the PIN pad names
    const char* openedBy;     // whose PIN opened the pay view, "" for none
    const char* cashier;
  };
  const std::vector<Case> cases = {
      {"a server's PIN on a station with nobody signed in", "", true, "e7", "", "e7"},
      {"a server's PIN over the signed-in server", "s1", true, "e7", "", "e7"},
      {"no check asked: the signed-in server", "s1", false, "e7", "", "s1"},
      {"no check asked, the view opened by a PIN, nobody signed in", "", false, "e7", "e3", "e3"},
      {"a check asked in a view opened by another's PIN", "s1", true, "e7", "e3", "e7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CardStation s;
    if (*c.server) {
      ASSERT_TRUE(awaitTask(s.context->setServer(QString::fromUtf8(c.server))).ok());
    }
    s.putPricedOrder("o1", OrderFixture().line(25.00).json());
    s.setDocument("payment", {"data", "auth_pay_method"}, c.authPayMethod);
    // Makes a single tap start the sale, so the test does not have to select the card method
    // first.
    s.setDocument("payment", {"data", "one_click"}, true);
    s.peer.script = [](const Json& r) {
      return ScriptedCodePayPeer::approve(r, Json{{"approved_amount", "25.00"}, {"card_no", "****1234"}});
    };
    PayPanelContext context = s.cardContext();
    // Has to be on the context before the panel is built from it.
    context.openedBy = c.openedBy;
    PayPanel panel(context, "o1", -1, 2500, [](Json e) -> QCoro::Task<Json> { co_return e; });
    PayPanel::Access access;
    const QString pin = QString::fromUtf8(c.pinEmployee);
    access.authorizeMethod = [pin](QString) -> QCoro::Task<std::optional<QString>> { co_return pin; };
    panel.setAccess(access);
    panel.show();
    wait(panel.tapMethod(PayMethod::credit_card));
    const Json& pay = payments(s, "o1");
    ASSERT_EQ(pay.size(), 1u) << pay.dump();
    EXPECT_EQ(pay[0]["method"], "CREDIT");
    EXPECT_EQ(pay[0]["cashier"], c.cashier);
    if (!c.authPayMethod) continue;
    // The next tender without a check is the view opener's, else the signed-in server's.
    s.setDocument("payment", {"data", "auth_pay_method"}, false);
    // The template is what the next payment would be made from, so the PIN holder's name can be
    // shown to be gone without running a second sale.
    EXPECT_EQ(panel.logic()._createPaymentTemplate(PayMethod::cash)["cashier"], *c.openedBy ? c.openedBy : c.server);
  }
}

TEST(CardTip, KeypadKeepsWholeCents) {
  struct Step {
    const char* key;
    std::int64_t entry;
    const char* field;
  };
  std::int64_t cents = 0;
  for (const Step& step : std::vector<Step>{{"1", 1, "0.01"},
                                            {"2", 12, "0.12"},
                                            {"3", 123, "1.23"},
                                            {"←", 12, "0.12"},
                                            {"CC", 0, ""},
                                            {"00", 0, "0.00"},
                                            {"5", 5, "0.05"},
                                            {"←", 0, ""}}) {
    const QString key = QString::fromUtf8(step.key);
    // The field is worked out from the entry before the key, so it has to be checked before
    // `cents` moves on.
    EXPECT_EQ(card_tip::fieldAfterKey(cents, key), QString::fromUtf8(step.field)) << step.key;
    cents = card_tip::entryAfterKey(cents, key);
    EXPECT_EQ(cents, step.entry) << step.key;
  }
  // Keys past the largest tip are not taken, so the entry never wraps.
  std::int64_t big = 0;
  // Nineteen nines are pressed, but only nine fit; the rest leave the entry at 999'999'999, which
  // is 9999999.99.
  for (int i = 0; i < 19; ++i) big = card_tip::entryAfterKey(big, QStringLiteral("9"));
  EXPECT_EQ(big, 999'999'999);
  EXPECT_EQ(card_tip::fieldAfterKey(big, QStringLiteral("9")), QStringLiteral("9999999.99"));
  EXPECT_EQ(card_tip::entryAfterKey(big, QStringLiteral("00")), 999'999'999);
  // 10'000'000 followed by 00 would be 1'000'000'000, past the limit, so the key is refused whole
  // and not as a single zero. One cent less gives 999'999'900, which still fits.
  EXPECT_EQ(card_tip::entryAfterKey(10'000'000, QStringLiteral("00")), 10'000'000);
  EXPECT_EQ(card_tip::entryAfterKey(9'999'999, QStringLiteral("00")), 999'999'900);
}

// Adjusts the same payment twice. The second total is 25.00 + 5.00 = 30.00 and not 42.50, so a new
// tip replaces the old one and is not added to it.
TEST(CardTip, AnAdjustWritesTheTipAndReplacesAnEarlierOne) {
  CardStation s;
  Json order = OrderFixture().line(25.00).json();
  order["data"]["pay"] = Json::array({cardRecord(
      "card1", "CodePay WLAN", Json{{"wlan_ip", "127.0.0.1"}, {"wlan_port", s.peer.port()}, {"wlan_timeout", 2000}})});
  s.putPricedOrder("o1", order);
  PayPanel panel(s.cardContext(), "o1", -1, 0, [](Json e) -> QCoro::Task<Json> { co_return e; });
  panel.show();
  struct Case {
    std::vector<const char*> keys;
    double tip;
    const char* total;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{{{"1", "2", "5", "0"}, 12.5, "37.50", "Tip of $12.50 added successfully"},
                                         {{"5", "00"}, 5.0, "30.00", "Tip of $5.00 added successfully"}}) {
    auto task = panel._handleCreditTip("card1", "WL1", payments(s, "o1")[0]["ext_info"], "CodePay WLAN");
    auto* pad = visible<TipAmountDialog>();
    ASSERT_NE(pad, nullptr);
    for (const char* key : c.keys) pad->press(QString::fromUtf8(key));
    pad->press(QStringLiteral("OK"));
    okResult("Approved");
    wait(std::move(task));
    const Json& p = payments(s, "o1")[0];
    // Money as the records keep it: text with two decimals.
    EXPECT_EQ(p["tip"], QString::number(c.tip, 'f', 2).toStdString());
    EXPECT_EQ(p["total"], c.total);
    EXPECT_EQ(p["amount"], "25.00");
    EXPECT_EQ(s.snacks.messages.back(), c.message);
    // An adjust goes out under the sale's own number, unlike a void, which gets a number of its
    // own.
    EXPECT_EQ(s.peer.requests().back()["biz_data"]["merchant_order_no"], "WL1");
  }
}

// The terminal never answers the adjust: the record keeps the tip asked as unknown, its
// tip and total stay, and its tile says so.
TEST(CardTip, ALostAnswerIsKeptOnTheRecordAsUnknownAndShownOnTheTile) {
  CardStation s;
  Json order = OrderFixture().line(25.00).json();
  order["data"]["pay"] = Json::array({cardRecord(
      "card1", "CodePay WLAN", Json{{"wlan_ip", "127.0.0.1"}, {"wlan_port", s.peer.port()}, {"wlan_timeout", 700}})});
  s.putPricedOrder("o1", order);
  // The peer takes the request and says nothing, so the adjust ends only when the record's timeout
  // of 700 runs out.
  s.peer.script = [](const Json&) { return ScriptedCodePayPeer::silence(); };
  PayPanel panel(s.cardContext(), "o1", -1, 0, [](Json e) -> QCoro::Task<Json> { co_return e; });
  panel.show();
  const Json before = payments(s, "o1")[0];
  auto task = panel._handleCreditTip("card1", "WL1", before["ext_info"], "CodePay WLAN");
  auto* pad = visible<TipAmountDialog>();
  ASSERT_NE(pad, nullptr);
  for (const char* key : {"4", "00"}) pad->press(QString::fromUtf8(key));
  pad->press(QStringLiteral("OK"));
  // The result dialog comes only after the timeout, so it gets a longer wait than the helpers use
  // by default.
  ASSERT_TRUE(QTest::qWaitFor([] { return visible<EcrResultDialog>() != nullptr; }, 5000));
  visible<EcrResultDialog>()->okButton()->click();
  wait(std::move(task));
  (void)QTest::qWaitFor([&] { return s.tasks.running() == 0; }, 3000);
  const Json p = payments(s, "o1")[0];
  EXPECT_EQ(p.value("tip_adjust_status", ""), "UNKNOWN");
  // The tip that was asked for is kept under a key of its own, so staff can compare it with the
  // terminal while `tip` holds what is known to be charged.
  EXPECT_EQ(p.value("tip_adjust_asked", ""), "4.00");
  EXPECT_EQ(p["tip"], before["tip"]) << "not written as added";
  EXPECT_EQ(p["total"], before["total"]);
  EXPECT_EQ(s.snacks.messages.back(), "Tip adjust result unknown: check the terminal");
  bool shown = false;
  // Searches the tile's label and value pairs, as the place of the row is not what matters here.
  for (const auto& [label, value] : payment_records_view::cardRows(p, true))
    shown = shown || (label == "Tip adjust" && value == "$4.00 unknown");
  EXPECT_TRUE(shown);

  // Staff adjust again and the terminal answers: the tip stands, as money text, and the
  // tile no longer says unknown.
  s.peer.script = [](const Json& request) { return ScriptedCodePayPeer::approve(request); };
  auto again = panel._handleCreditTip("card1", "WL1", before["ext_info"], "CodePay WLAN");
  auto* second = visible<TipAmountDialog>();
  ASSERT_NE(second, nullptr);
  for (const char* key : {"2", "00"}) second->press(QString::fromUtf8(key));
  second->press(QStringLiteral("OK"));
  okResult("Approved");
  wait(std::move(again));
  (void)QTest::qWaitFor([&] { return s.tasks.running() == 0; }, 3000);
  const Json adjusted = payments(s, "o1")[0];
  EXPECT_EQ(adjusted["tip"], "2.00");
  // 25.00 + 2.00: the earlier 4.00 of unknown outcome is not counted in.
  EXPECT_EQ(adjusted["total"], "27.00");
  // The unknown mark goes once an answer settles the tip; otherwise the tile would keep warning
  // about it.
  EXPECT_FALSE(adjusted.contains("tip_adjust_status")) << adjusted.dump();
  for (const auto& [label, value] : payment_records_view::cardRows(adjusted, true))
    EXPECT_FALSE(value.contains(QStringLiteral("unknown"))) << label.toStdString();
}

TEST(PayPanelScreen, ButtonsFollowHiddenMethodsBadgesAndOneClick) {
  CardStation s;
  Json order = OrderFixture().line(30.00).json();
  auto paid = [](const char* id, const char* method, const char* status) {
    return Json{{"id", id}, {"status", status}, {"method", method}, {"action", "SALE"}, {"amount", "1.00"}};
  };
  // Two approved cash payments, one approved card and one declined card: the badges should read 2
  // for cash and 1 for cards.
  order["data"]["pay"] = Json::array({paid("a", "CASH", "APPROVED"), paid("b", "CASH", "APPROVED"),
                                      paid("c", "CREDIT", "APPROVED"), paid("d", "CREDIT", "DECLINED")});
  s.putPricedOrder("o1", order);
  s.stationFlags(Json{{"codepay_wlan", true}, {"hidden_methods", Json::array({"credit_card", "points"})}});
  {
    // This panel lives in its own block, so it is gone before the flags change and the next panel
    // reads them anew.
    PayPanel panel(s.cardContext(), "o1", -1, 2600, [](Json e) -> QCoro::Task<Json> { co_return e; });
    EXPECT_EQ(panel.payButton(PayMethod::credit_card), nullptr);
    EXPECT_EQ(panel.pointsButton(), nullptr);
    ASSERT_NE(panel.payButton(PayMethod::online_pay), nullptr);
    EXPECT_EQ(panel.badge(PayMethod::cash), 2);
  }
  s.stationFlags(Json{{"codepay_wlan", true}});
  PayPanel panel(s.cardContext(), "o1", -1, 2600, [](Json e) -> QCoro::Task<Json> { co_return e; });
  panel.show();
  EXPECT_EQ(panel.badge(PayMethod::credit_card), 1) << "a declined payment is not counted";
  ASSERT_NE(panel.pointsButton(), nullptr);
  ASSERT_EQ(panel.logic().method(), PayMethod::cash);

  // one_click off: the first tap only selects the card, the second starts the sale.
  s.peer.script = [](const Json& r) { return ScriptedCodePayPeer::reply(r, "106", "Declined", Json::object()); };
  wait(panel.tapMethod(PayMethod::credit_card));
  EXPECT_EQ(panel.logic().method(), PayMethod::credit_card);
  EXPECT_TRUE(s.peer.requests().empty());
  panel.refreshNow();
  auto second = panel.tapMethod(PayMethod::credit_card);
  okResult("Declined");
  wait(std::move(second));
  // Exactly one request, although the method was tapped twice: the first tap did not reach the
  // terminal.
  EXPECT_EQ(s.peer.requests().size(), 1u);

  // Selecting a card shows its action row; a second tap clears it.
  panel.logic().setSelectedPaymentId(std::string("c"));
  panel.refreshNow();
  EXPECT_EQ(panel.selectedActions(), (QStringList{"Void", "Print"})) << "a manual card entry offers no Tip";
}

// A card sale whose answer never came shows on the panel with what staff can do about it:
// void it on its terminal or mark it not charged, which frees the order for a new sale.
TEST(PayPanelScreen, AnUnknownSaleIsSettledByVoidOrNotCharged) {
  CardStation s;
  Json order = OrderFixture().line(25.00).json();
  Json unknown = cardRecord("u1", "CodePay WLAN",
                            Json{{"wlan_ip", "127.0.0.1"}, {"wlan_port", s.peer.port()}, {"wlan_timeout", 2000}});
  unknown["status"] = "UNKNOWN";
  order["data"]["pay"] = Json::array({unknown});
  s.putPricedOrder("o1", order);
  PayPanel panel(s.cardContext(), "o1", -1, 2500, [](Json e) -> QCoro::Task<Json> { co_return e; });
  panel.resize(900, 600);
  panel.show();
  panel.logic().setSelectedPaymentId(std::string("u1"));
  panel.refreshNow();
  EXPECT_EQ(panel.selectedActions(), (QStringList{"Void", "Not Charged"})) << "no Tip, no Print";

  panel.logic().setCustPayCents(2500);
  // The order still looks unpaid, but the unknown record stands for a charge that may have gone
  // through, so a new sale is refused.
  wait(panel.logic().handlePay(PayMethod::credit_card));
  EXPECT_TRUE(s.peer.requests().empty()) << "no second charge before it is settled";
  EXPECT_TRUE(s.snacks.messages.back().endsWith(QString::fromLatin1(EcrPaymentHelper::kCheckTerminal)));

  wait(panel._markNotCharged("u1"));
  // The record is turned into a decline and not removed, so the ticket still shows that the sale
  // was tried.
  EXPECT_EQ(payments(s, "o1")[0]["status"], "DECLINED");
  wait(panel.logic().handlePay(PayMethod::credit_card));
  EXPECT_EQ(s.peer.requests().size(), 1u) << "settled: the order may be charged";
  EXPECT_EQ(payments(s, "o1").size(), 2u);
  EXPECT_EQ(payments(s, "o1")[1]["status"], "APPROVED");
}

// A card void whose answer never came (also after a Cancel) is kept on its record as
// unknown, the payment still in force, and a later void finishes it.
TEST(PaymentVoids, ALostVoidAnswerIsKeptAndALaterVoidFinishesIt) {
  CardStation s;
  s.setDocument("thirdparty", {"data", "codepay_wlan"}, Json{{"ip", "127.0.0.1"}, {"port", s.peer.port()}, {"timeout", 700}});
  Json order = OrderFixture().line(25.00).json();
  order["data"]["pay"] = Json::array({cardRecord(
      "card1", "CodePay WLAN", Json{{"wlan_ip", "127.0.0.1"}, {"wlan_port", s.peer.port()}, {"wlan_timeout", 700}})});
  s.putPricedOrder("o1", order);
  PayPanel panel(s.cardContext(), "o1", -1, 0, [](Json e) -> QCoro::Task<Json> { co_return e; });
  panel.resize(900, 600);
  panel.show();
  struct Try {
    const char* name;
    bool answered;
    bool cancel;  // Cancel tapped while the terminal stays silent
  };
  const Try tries[] = {{"lost", false, false}, {"cancelled, no answer", false, true}, {"answered", true, false}};
  for (const Try& t : tries) {
    SCOPED_TRACE(t.name);
    const bool answered = t.answered;
    // `answered` is captured by value, because the peer keeps the script after this iteration's
    // variables are gone.
    s.peer.script = [answered](const Json& r) {
      return answered ? ScriptedCodePayPeer::approve(r) : ScriptedCodePayPeer::silence();
    };
    // Only a PAX void can be cancelled from the station; its channel then fails.
    std::string gateway = "CodePay WLAN";
    if (t.cancel) {
      // Removes the mark left by the first try. Otherwise the check after the cancelled try would
      // pass on the old UNKNOWN without a new one having been written.
      QCoro::waitFor(s.orders->editOrder("o1", [](Json& o) { o["data"]["pay"][0].erase("void_status"); }, -1));
      ASSERT_FALSE(payments(s, "o1")[0].contains("void_status"));
      gateway = "PAX";
      s.pax.answer = EcrTransactionResult::error("channel failure");
      s.pax.answer.unanswered = true;
      s.pax.answerDelayMs = 300;
    }
    auto task = panel._handleCreditVoid("card1", "WL1", payments(s, "o1")[0]["ext_info"], gateway);
    click(dialogTitled("Confirm Void"), "Void");
    if (t.cancel) {
      auto* processing = visible<EcrProcessingDialog>();
      ASSERT_NE(processing, nullptr);
      processing->cancelButton()->click();
    }
    // Not every try is bound to show a result dialog, so it is dismissed only when one appears.
    if (auto* result = visible<EcrResultDialog>({}, 5000)) result->okButton()->click();
    wait(std::move(task));
    const Json p = payments(s, "o1")[0];
    if (!answered) {
      EXPECT_EQ(p["void_status"], "UNKNOWN") << p.dump();
      EXPECT_EQ(p["action"], "SALE") << "still in force";
      EXPECT_TRUE(payment_voids::offersVoid(p, true)) << "a later void may finish it";
    } else {
      EXPECT_EQ(p["action"], "VOID") << p.dump();
    }
  }
}

// The details dialog settles an unknown sale the same way: its row offers Void and Not
// Charged, and Not Charged makes it a decline.
TEST(PaymentVoids, OrderDetailsSettlesAnUnknownSale) {
  CardStation s;
  Json order = OrderFixture().line(25.00).json();
  Json unknown = cardRecord("u1", "CodePay WLAN", Json::object());
  unknown["status"] = "UNKNOWN";
  order["data"]["pay"] = Json::array({unknown});
  s.putPricedOrder("o1", order);
  QWidget host;
  // Builds the row without a helper behind it: the empty callbacks are enough, since only the
  // labels are read.
  QWidget* row = payment_void_helper::buildPaymentActionButtons(unknown, [] {}, [] {}, &host, [] {});
  QStringList labels;
  for (auto* b : row->findChildren<QPushButton*>()) labels << b->text();
  EXPECT_EQ(labels, (QStringList{"Void", "Not Charged"}));
  // Still UNKNOWN in its status, but with the action set to VOID: the void settles it, so the row
  // is empty.
  Json voided = unknown;
  voided["action"] = "VOID";
  EXPECT_TRUE(payment_void_helper::buildPaymentActionButtons(voided, [] {}, [] {}, &host, [] {})
                  ->findChildren<QPushButton*>()
                  .isEmpty())
      << "a settled one offers nothing";
  PaymentVoidHost voidHost;
  voidHost.orders = s.orders.get();
  voidHost.store = s.context.get();
  voidHost.snacks = &s.snacks;
  PaymentVoidHelper helper(voidHost, s.widget.get(), "o1", -1, s.widget.get());
  // Stays empty if the helper never answers, so the check for true also proves that it finished.
  std::optional<bool> answer;
  auto run = [&]() -> QCoro::Task<> { answer = co_await helper.markNotCharged(payments(s, "o1")[0]); };
  wait(run());
  EXPECT_EQ(answer, true);
  EXPECT_EQ(payments(s, "o1")[0]["status"], "DECLINED");
  EXPECT_EQ(payments(s, "o1")[0]["msg"], "Not charged");
}

// Covers the filter and the wording of a voided cash record: "5" becomes $5.00, a cash payment has
// its method in the card row, a date that cannot be read is shown as it is, and the void time is
// cut to whole seconds.
TEST(PaymentRecordsView, CardsShowApprovedRecordsWithTheirRows) {
  PaymentRecordsOptions options;
  options.approvedOnly = true;
  options.payments = Json::array({Json{{"id", "v"},
                                       {"status", "APPROVED"},
                                       {"method", "CASH"},
                                       {"action", "VOID"},
                                       {"amount", "5"},
                                       {"void_by", "u1"},
                                       {"void_station", "pos"},
                                       {"void_at", "2026-12-17T08:00:01.250"},
                                       {"created_at", "bad"}},
                                  Json{{"id", "x"}, {"status", "DECLINED"}, {"method", "CREDIT"}}});
  QWidget host;
  PaymentRecordsView view(options, &host);
  ASSERT_EQ(view.shown().size(), 1u);
  const auto rows = payment_records_view::cardRows(view.shown()[0], false);
  std::vector<std::pair<QString, QString>> expected{{"Amount", "$5.00"},   {"Card #", "CASH"},
                                                    {"Cashier", ""},       {"Date", "bad"},
                                                    {"Void by", "u1@pos"}, {"Void at", "2026-12-17 08:00:01"}};
  EXPECT_EQ(rows, expected);
  PaymentRecordsOptions none;
  none.approvedOnly = true;
  none.payments = Json::array({Json{{"status", "DECLINED"}}});
  // Asks whether the view would show if its host did. The host is never shown in this test, so
  // isVisible would be false for any view.
  EXPECT_FALSE(PaymentRecordsView(none, &host).isVisibleTo(&host));
}

// The view of these options as a station shows it, on a styled host of its own.
PaymentRecordsView* shownOn(QWidget& host, const PaymentRecordsOptions& options) {
  ui::applyStyle(&host, ui::paletteFor(QStringLiteral("modern")));
  host.resize(800, 320);
  // The host owns the view through the parent link, so the caller only has to keep the host alive.
  auto* view = new PaymentRecordsView(options, &host);
  view->resize(800, 300);
  host.show();
  // Lets the show and layout events run, so that label widths and fonts are final before a test
  // measures them.
  QCoreApplication::processEvents();
  return view;
}

// The rows of the cards the view shows whose text runs past their label's width where
// the label draws it (word-wrapped in its font), each as "row text".
QStringList rowsPastTheirCard(const PaymentRecordsView& view) {
  QStringList past;
  for (const QLabel* label : view.widget()->findChildren<QLabel*>()) {
    // Wrapped labels hold the values; the row names do not wrap and have a test of their own.
    // Hidden labels have no settled size to measure.
    if (!label->wordWrap() || !label->isVisible()) continue;
    const int width = label->contentsRect().width();
    // Lays the text out again as the label would. The line is offered the label's width, and it
    // comes out wider only when a single word does not fit, since lines break between words alone.
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      if (line.naturalTextWidth() > width) past << label->text();
    }
    layout.endLayout();
  }
  return past;
}

// A cashier at a station is one text ("owner@Counter 1"): on a card, selected (its border
// wider) or not, it wraps between the two and is never cut at the card's edge.
TEST(PaymentRecordsView, CashierAtStationWrapsWholeOnTheCard) {
  // A selected card has less room inside its wider border, so text that fits one state may be cut
  // in the other.
  for (const bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "selected" : "not selected");
    PaymentRecordsOptions options;
    options.payments = Json::array({Json{{"id", "p1"},
                                         {"status", "APPROVED"},
                                         {"method", "CASH"},
                                         {"amount", "12.50"},
                                         {"cashier", "owner"},
                                         {"station", "Counter 1"},
                                         {"void_by", "manager"},
                                         {"void_station", "Counter 1"},
                                         {"action", "VOID"},
                                         {"created_at", "2026-12-28T10:00:00"}}});
    if (selected) options.selectedId = "p1";
    QWidget host;
    PaymentRecordsView* view = shownOn(host, options);
    QStringList texts;
    for (const QLabel* label : view->widget()->findChildren<QLabel*>()) texts << label->text();
    // Makes sure that the station name is on the card at all. Without it, the empty list checked
    // next would also pass on a card that shows nothing.
    ASSERT_TRUE(texts.join(u'|').contains(QStringLiteral("Counter 1"))) << texts.join(u'|').toStdString();
    EXPECT_EQ(rowsPastTheirCard(*view).join(u'|').toStdString(), "");
  }
}

// A card's row labels ("Ref #", "Card #", their translations) show whole in their own
// font beside the values, however long the language's word.
TEST(PaymentRecordsView, RowLabelsShowWhole) {
  const struct {
    const char* name;
    std::function<QString(const QString&)> wording;
  } cases[] = {
      {"English", nullptr},
      {"a long word", [](const QString& w) { return w == "Ref #" ? QStringLiteral("Số tham chiếu #") : w; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentRecordsOptions options;
    // An empty function leaves the English words in place; the second case swaps in a longer label
    // for one row.
    options.wording = c.wording;
    options.payments = Json::array({Json{{"id", "p1"},
                                         {"status", "APPROVED"},
                                         {"method", "CREDIT"},
                                         {"amount", "12.50"},
                                         {"trans_id", "000123456789"},
                                         {"card_num", "4111"},
                                         {"cashier", "owner"},
                                         {"created_at", "2026-12-28T10:00:00"}}});
    QWidget host;
    PaymentRecordsView* view = shownOn(host, options);
    bool sawRef = false;
    for (const QLabel* label : view->widget()->findChildren<QLabel*>()) {
      // Takes the labels that do not wrap, which is where the row names are: they have to fit on
      // one line, so the width of the text is compared with the room inside the label.
      if (label->wordWrap() || !label->isVisible() || label->text().isEmpty()) continue;
      sawRef = sawRef || label->text().endsWith(u'#');
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
          << label->text().toStdString();
    }
    // Guards against passing without having measured a row name.
    EXPECT_TRUE(sawRef) << "the card shows its reference row";
  }
}

// A change the order could not take (the store is being left) waits in the box: the
// panel says so and not its success, and the record stays as it was until the flush.
TEST(PaymentVoids, AChangeTheOrderDidNotTakeSaysSoAndNoSuccess) {
  struct Case {
    const char* name;
    std::function<Json(Json ext)> record;  // the ticket's one payment "p1", on the terminal at `ext`
    std::function<QCoro::Task<>(PayPanel&, Json ext)> run;
    std::function<void()> answer;  // the dialogs on the way
    const char* success;
    const char* shown;
    // The key the change would alter. Its value is compared before and after, to show that the
    // ticket itself was left alone.
    const char* unchangedKey;
  };
  const auto card = [](Json ext) { return cardRecord("p1", "CodePay WLAN", std::move(ext)); };
  const std::vector<Case> cases{
      {"plain void",
       [](Json) {
         return Json{{"id", "p1"},       {"status", "APPROVED"}, {"method", "CASH"},
                     {"action", "SALE"}, {"amount", "15.00"},    {"total", "15.00"}};
       },
       [](PayPanel& p, Json) { return p.logic().handleVoidPayment("p1"); }, [] {}, "Payment voided successfully",
       "Void", "action"},
      {"card void", card, [](PayPanel& p, Json ext) { return p._handleCreditVoid("p1", "WL1", ext, "CodePay WLAN"); },
       [] {
         click(dialogTitled("Confirm Void"), "Void");
         okResult("Approved");
       },
       "Credit card transaction voided successfully", "Voided on the terminal; the void", "action"},
      {"gift-card void",
       [](Json) {
         return Json{{"id", "p1"},
                     {"status", "APPROVED"},
                     {"method", "GIFTCARD"},
                     {"action", "SALE"},
                     {"amount", "10.00"},
                     {"last4", "4321"},
                     {"ext_info", Json{{"card_number", "GC-4321"}, {"new_balance", 40}}}};
       },
       [](PayPanel& p, Json) { return p.logic().handleVoidPayment("p1"); },
       [] { click(dialogTitled("Void Gift Card Payment"), "Void & Reload"); },
       "Gift card payment voided. $10.00 credited back to card.", "$10.00 credited back to card. Void", "action"},
      {"not charged",
       [](Json ext) {
         Json unknown = cardRecord("p1", "CodePay WLAN", std::move(ext));
         unknown["status"] = "UNKNOWN";
         return unknown;
       },
       [](PayPanel& p, Json) { return p._markNotCharged("p1"); }, [] {}, "Marked not charged", "Not charged", "status"},
      {"tip adjust", card, [](PayPanel& p, Json ext) { return p._handleCreditTip("p1", "WL1", ext, "CodePay WLAN"); },
       [] {
         auto* pad = visible<TipAmountDialog>();
         ASSERT_NE(pad, nullptr);
         pad->press(QStringLiteral("5"));
         pad->press(QStringLiteral("00"));
         pad->press(QStringLiteral("OK"));
         okResult("Approved");
       },
       "Tip of $5.00 added successfully", "Tip adjusted on the terminal; the tip", "tip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::PayBackend backend;
    GiftCardService cards(QStringLiteral("org1"), QStringLiteral("s1"), *backend.client);
    CardStation s;
    s.giftCards = &cards;
    // Built inside the loop, because each case has its own peer with its own port.
    const Json ext{{"wlan_ip", "127.0.0.1"}, {"wlan_port", s.peer.port()}, {"wlan_timeout", 2000}};
    Json order = OrderFixture().line(40.00).json();
    order["data"]["pay"] = Json::array({c.record(ext)});
    s.putPricedOrder("o1", order);
    PayPanel panel(s.cardContext(), "o1", -1, 0, [](Json e) -> QCoro::Task<Json> { co_return e; });
    panel.resize(900, 600);
    panel.show();
    // Copied while the store is still open, as the state the record has to keep.
    const Json before = payments(s, "o1")[0];
    // Comes after the order is stored and the panel is shown, so that only the operation under
    // test meets a closing store.
    s.tasks.setClosing();
    auto task = c.run(panel, ext);
    // Presses the dialogs this kind of change opens; it does nothing for the two that ask no
    // question.
    c.answer();
    wait(std::move(task));
    const auto& shown = s.snacks.messages;
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), QString::fromUtf8(c.shown) +
                                QStringLiteral(" kept on this station: it is written to the order at the next chance"));
    // The success text is searched for among all the snacks, since it could have been shown before
    // the last one.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), QString::fromUtf8(c.success)), 0);
    EXPECT_EQ(payments(s, "o1")[0].value(c.unchangedKey, Json()), before.value(c.unchangedKey, Json()))
        << "on the order only once it is written";
    EXPECT_EQ(s.recorder().box().pending().size(), 1u) << "the change waits in the box";
  }
}

// The customer's copy can fail after the merchant's printed: said, and no "sent" for both.
TEST(CreditCardTender, ACustomerCopyThatFailedIsSaid) {
  CardStation s;
  s.putPricedOrder("o1", OrderFixture().line(25.00).json());
  s.peer.script = [](const Json& r) {
    return ScriptedCodePayPeer::approve(r, Json{{"approved_amount", "25.00"}, {"card_no", "****1234"}});
  };
  // Only the customer's copy is refused. The merchant's still prints, so the pair is neither fully
  // printed nor fully failed.
  s.printing.customerRefused = true;
  auto logic = s.cardPanel("o1", 2500);
  logic->setCustPayCents(2500);
  wait(logic->handlePay(PayMethod::credit_card));
  // The sale is recorded all the same: a copy that was not printed does not undo a payment.
  ASSERT_EQ(payments(s, "o1").size(), 1u);
  const auto& shown = s.snacks.messages;
  EXPECT_EQ(std::count(shown.begin(), shown.end(), QStringLiteral("Merchant copy printed; customer copy not printed")),
            1);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), QStringLiteral("Merchant & customer copy sent to printer")), 0);

  // Cleared so that the last message can come only from the reprint below, which goes through the
  // same two copies without a sale.
  s.snacks.messages.clear();
  wait(logic->_printMerchantCopy("tr-1"));
  ASSERT_FALSE(s.snacks.messages.empty());
  EXPECT_EQ(s.snacks.messages.back(), "Merchant copy printed; customer copy not printed");
}

}  // namespace
}  // namespace kestrio
