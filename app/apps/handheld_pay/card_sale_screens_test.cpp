// Every screen that charges a card (the pay panel, the kiosk, tableside and the handheld)
// runs the same card sale: the same terminal answers give the same record, the same
// words and the same offer to pay again, over the scripted CodePay terminal and a
// recording PAX service on a real order session and the station's recorder.
#include <gtest/gtest.h>

#include <set>

#include <QTest>
#include <QTimer>

#include "app/apps/ecr/ecr_payment_helper.h"
#include "app/apps/ecr/ecr_service.h"
#include "app/apps/ecr/test/ecr_station.h"
#include "app/apps/ecr/test/pax_bridge.h"
#include "app/apps/handheld_pay/handheld_pay_cover_page.h"
#include "app/apps/handheld_pay/handheld_pay_order_page.h"
#include "app/apps/kiosk/order/self_service_order_state.h"
#include "app/apps/kiosk/widgets/self_service_cart_pane.h"
#include "app/apps/kiosk/widgets/self_service_payment.h"
#include "app/apps/payments/services/card_sale.h"
#include "app/apps/payments/services/unrecorded_payments.h"
#include "app/apps/payments/test/pay_panel_fixture.h"
#include "app/domain/orders/test/order_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/kitchen/self_service_kitchen_duty.h"
#include "app/services/orders/order_ui_services.h"
#include "app/services/payments/gift_card_ledger.h"
#include "app/state/orders/order_session.h"

namespace kestrio {
namespace {

using testing::OrderFixture;
using testing::PayStation;
using testing::PeerAnswer;
using testing::ScriptedCodePayPeer;

enum class Screen { payPanel, kiosk, tableside, handheld };

const char* screenName(Screen s) {
  switch (s) {
    case Screen::payPanel:
      return "pay panel";
    case Screen::kiosk:
      return "kiosk";
    case Screen::tableside:
      return "tableside";
    case Screen::handheld:
      return "handheld";
  }
  return "";
}

// One station "pos" showing one of the four screens over order "o1".
struct SaleStation : PayStation {
  ScriptedCodePayPeer peer;
  testing::RecordingPax pax;
  QWidget host;
  Screen screen;
  OrderUiServices services;
  SelfServiceOrderState* state = nullptr;
  HandheldPayOrderPage* page = nullptr;
  std::unique_ptr<PayPanelLogic> panel;
  std::vector<QString> shown;  // snacks and the terminal dialogs' titles and lines, in order
  int successes = 0;
  QTimer answerer;  // answers what waits on a person: result dialogs, notices
  std::vector<Json> staffTold;  // the staff notices' headers

  explicit SaleStation(Screen s) : screen(s) {
    EXPECT_TRUE(awaitTask(context->setStation(QStringLiteral("pos"))).ok());
    recorder().setTellStaff([this](Json header) { staffTold.push_back(std::move(header)); });
    setDocument("workflow", {"data", "no_auth"}, true);
    setDocument("thirdparty", {"data", "codepay_wlan"}, Json{{"ip", "127.0.0.1"}, {"port", peer.port()}, {"timeout", 700}});
    stationFlags(Json{{"codepay_wlan", true}});
    host.resize(900, 700);
    host.show();
    answerer.setInterval(20);
    QObject::connect(&answerer, &QTimer::timeout, [this] {
      for (auto* d : QApplication::topLevelWidgets())
        if (auto* result = qobject_cast<EcrResultDialog*>(d); result && result->isVisible()) {
          shown.push_back(result->titleText());
          for (const QString& line : result->lines()) shown.push_back(line);
          result->okButton()->click();
        }
      for (SnackBar& bar : snacks.bars)
        if (bar.persistent && bar.onClosed) {
          auto closed = std::move(bar.onClosed);
          bar.onClosed = nullptr;
          closed();
        }
    });
    answerer.start();
  }
  void stationFlags(Json flags) { setDocument("payment", {"data", "pos"}, std::move(flags)); }
  PaymentRecorder* recorderInUse = nullptr;  // none: the station's
  // The station's PAX terminal; none: the recording one.
  std::function<std::unique_ptr<PaxOperations>()> paxTerminal;
  PayPanelContext payContext() {
    PayPanelContext c = panelContext();
    c.ecr.paxService = [this] { return paxTerminal ? paxTerminal() : testing::forwardTo(pax); };
    c.tasks = &tasks;
    if (recorderInUse) c.recorder = recorderInUse;
    return c;
  }
  OrderPageEnv env() {
    OrderPageEnv e;
    e.store = context.get();
    e.orders = orders.get();
    e.tasks = &tasks;
    e.snacks = &snacks;
    e.services = &services;
    e.sendReceipt = [](bool, QString, Json) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    e.go = [](const QString&, const QVariant&) {};
    e.payContext = [this] { return payContext(); };
    return e;
  }
  void open(Json order) {
    putPricedOrder("o1", std::move(order));
    if (screen == Screen::kiosk || screen == Screen::tableside) {
      state = new SelfServiceOrderState(env(),
                                        screen == Screen::kiosk ? self_service::SelfServiceApp::kiosk
                                                                : self_service::SelfServiceApp::tableside,
                                        &host);
      state->dispatch = [](OrderUiContext, Json) -> QCoro::Task<Json> { co_return Json{{"ok", true}}; };
      state->adoptDraft("o1");
    } else if (screen == Screen::handheld) {
      HandheldPayDeps deps;
      deps.tipDialog = [](QWidget*, std::vector<double>, double) -> QCoro::Task<std::optional<double>> { co_return 0.0; };
      deps.signatureDialog = [](QWidget*) -> QCoro::Task<std::optional<QByteArray>> { co_return QByteArray("sig"); };
      deps.signatureWithTipDialog = [](QWidget*, std::vector<double>,
                                       double) -> QCoro::Task<std::optional<HandheldSignatureResult>> {
        co_return HandheldSignatureResult{QByteArray("sig"), 0};
      };
      deps.successDialog = [this](QWidget*, HandheldPaySuccess) -> QCoro::Task<> {
        ++successes;
        co_return;
      };
      page = new HandheldPayOrderPage(env(), context->storeId(), QStringLiteral("o1"), deps, &host);
      page->show();
    }
  }
  // One tap on the screen's Pay, to the end of its run.
  void pay() {
    const std::size_t before = snacks.messages.size();
    switch (screen) {
      case Screen::payPanel: {
        const std::int64_t due = CardSale::dueCents(orders->snapshot("o1", -1));
        panel = std::make_unique<PayPanelLogic>(
            payContext(), "o1", -1, due, [](Json event) -> QCoro::Task<Json> { co_return event; }, [] {});
        panel->setCustPayCents(due);
        testing::finish(panel->handlePay(PayMethod::credit_card));
        break;
      }
      case Screen::kiosk:
      case Screen::tableside: {
        SelfServicePayDeps deps;
        deps.tipDialog = [](QWidget*, std::vector<double>, double) -> QCoro::Task<std::optional<double>> { co_return 0.0; };
        deps.signatureDialog = [](QWidget*) -> QCoro::Task<std::optional<QByteArray>> { co_return QByteArray("sig"); };
        deps.kitchenSend = [](OrderUiContext) -> QCoro::Task<bool> { co_return true; };
        deps.successDialog = [this](QWidget*, PaymentSuccessInputs) -> QCoro::Task<> {
          ++successes;
          co_return;
        };
        testing::finish(_handlePayment(state, deps));
        break;
      }
      case Screen::handheld:
        testing::finish(page->_handleCreditCardPayment());
        break;
    }
    (void)QTest::qWaitFor([&] { return tasks.running() == 0; }, 5000);
    for (std::size_t i = before; i < snacks.messages.size(); ++i) shown.push_back(snacks.messages[i]);
  }
  Json payments() const {
    const auto order = orders->snapshot("o1", -1);
    return order ? order->value("data", Json::object()).value("pay", Json::array()) : Json::array();
  }
  bool said(const QString& text) const {
    for (const QString& s : shown)
      if (s.contains(text)) return true;
    return false;
  }
  std::vector<Json> codePaySales() const {
    std::vector<Json> out;
    for (const Json& r : peer.requests())
      if (r["biz_data"].value("trans_type", "") == "1") out.push_back(r["biz_data"]);
    return out;
  }
  // The screen's Pay tapped, not waited for.
  QCoro::Task<> startCardPay() {
    if (screen == Screen::handheld) return page->_handleCreditCardPayment();
    if (screen == Screen::payPanel) {
      panel = std::make_unique<PayPanelLogic>(
          payContext(), "o1", -1, 1000, [](Json event) -> QCoro::Task<Json> { co_return event; }, [] {});
      panel->setCustPayCents(1000);
      return panel->handlePay(PayMethod::credit_card);
    }
    SelfServicePayDeps deps;
    deps.tipDialog = [](QWidget*, std::vector<double>, double) -> QCoro::Task<std::optional<double>> { co_return 0.0; };
    deps.signatureDialog = [](QWidget*) -> QCoro::Task<std::optional<QByteArray>> { co_return QByteArray("sig"); };
    deps.successDialog = [](QWidget*, PaymentSuccessInputs) -> QCoro::Task<> { co_return; };
    return _handlePayment(state, deps);
  }
  std::size_t paxSales() const {
    std::size_t n = 0;
    for (const auto& call : pax.calls) n += call.rfind("sale", 0) == 0 ? 1 : 0;
    return n;
  }
};

struct SaleCase {
  const char* name;
  bool pax;
  std::function<void(SaleStation&)> arrange;
  const char* status;          // of the first record; "" none
  const char* amount;          // of the first record
  const char* said;            // words the screen showed; "" none asked for
  std::size_t salesAfterTwo;   // terminal sale requests after a second Pay tap
  bool paidAtEnd;
};

void runSaleCase(Screen screen, const SaleCase& c);

TEST(CardSaleScreens, EveryScreenRecordsSaysAndOffersTheSameForEachAnswer) {
  // The terminal approves only 6.00 of the first sale; the rest in full.
  auto partial = [](SaleStation& s) {
    s.peer.script = [&s](const Json& r) {
      if (s.codePaySales().size() == 1) return ScriptedCodePayPeer::approve(r, Json{{"approved_amount", "6.00"}});
      return ScriptedCodePayPeer::approve(r);
    };
  };
  const std::vector<SaleCase> cases{
      {"approved", false, [](SaleStation&) {}, "APPROVED", "10.00", "", 1, true},
      {"partial 6.00 of 10.00", false, partial, "APPROVED", "6.00", CardSale::kPartial, 2, true},
      {"declined", false,
       [](SaleStation& s) {
         s.peer.script = [](const Json& r) { return ScriptedCodePayPeer::reply(r, "106", "Declined", Json::object()); };
       },
       "", "", "Declined", 2, false},
      {"CodePay silence", false, [](SaleStation& s) { s.peer.script = [](const Json&) { return ScriptedCodePayPeer::silence(); }; },
       "UNKNOWN", "10.00", EcrPaymentHelper::kCheckTerminal, 1, false},
      {"CodePay closed after the request", false,
       [](SaleStation& s) { s.peer.script = [](const Json&) { return ScriptedCodePayPeer::closeWithoutReply(); }; },
       "UNKNOWN", "10.00", EcrPaymentHelper::kCheckTerminal, 1, false},
      {"PAX channel failure", true,
       [](SaleStation& s) {
         s.pax.answer = EcrTransactionResult::error("Transaction failed: channel-error");
         s.pax.answer.unanswered = true;
       },
       "UNKNOWN", "10.00", EcrPaymentHelper::kCheckTerminal, 1, false},
  };
  // A guest alone at a kiosk or a table tablet is sent to staff after a lost answer or a
  // part payment; after a lost answer Pay stays refused.
  const char* askStaff = "Result unknown. Please ask a member of staff";
  for (const Screen screen : {Screen::payPanel, Screen::kiosk, Screen::tableside, Screen::handheld})
    for (SaleCase c : cases) {
      if (screen == Screen::kiosk || screen == Screen::tableside) {
        if (std::string(c.status) == "UNKNOWN") c.said = askStaff;
        if (std::string(c.name) == "partial 6.00 of 10.00") {
          // Staff take the rest: the guest's second tap charges nothing.
          c.said = askStaff;
          c.salesAfterTwo = 1;
          c.paidAtEnd = false;
        }
      }
      runSaleCase(screen, c);
    }
}

void runSaleCase(Screen screen, const SaleCase& c) {
  SCOPED_TRACE(std::string(screenName(screen)) + ": " + c.name);
  SaleStation s(screen);
  if (c.pax) {
    s.stationFlags(Json{{"pax", true}});
    s.pax.answer.approvedAmount = "1000";
  }
  c.arrange(s);
  s.open(OrderFixture().line(10.00).json());
  s.pay();
  const Json pay = s.payments();
  if (*c.status) {
    ASSERT_EQ(pay.size(), 1u) << pay.dump();
    EXPECT_EQ(pay[0]["status"], c.status);
    EXPECT_EQ(pay[0]["amount"], c.amount);
    if (std::string(c.status) == "UNKNOWN" && !c.pax)
      EXPECT_EQ(pay[0]["trans_id"], s.codePaySales()[0]["merchant_order_no"]) << "kept with the reference sent";
  } else {
    EXPECT_TRUE(pay.empty()) << pay.dump();
  }
  if (*c.said) EXPECT_TRUE(s.said(QString::fromLatin1(c.said)));
  if (std::string(c.status) == "UNKNOWN") EXPECT_TRUE(s.said(QString::fromLatin1(CardSale::kUnknown)));
  if (std::string(c.name) == "partial 6.00 of 10.00" || std::string(c.status) != "APPROVED")
    EXPECT_EQ(s.successes, 0) << "no success for money still due";
  EXPECT_TRUE(s.recorder().box().pending().empty()) << s.recorder().box().pending().dump();

  const bool guestAlone = screen == Screen::kiosk || screen == Screen::tableside;
  const bool needsStaff = std::string(c.status) == "UNKNOWN" || std::string(c.name) == "partial 6.00 of 10.00";
  if (guestAlone && needsStaff) {
    // Staff are told where they are, and the screen's Pay is off for the order.
    ASSERT_EQ(s.staffTold.size(), 1u);
    const Json& told = s.staffTold[0];
    EXPECT_EQ(told["order_id"], "o1");
    EXPECT_EQ(told["amount"], "10.00");
    EXPECT_EQ(told["station"], "pos");
    EXPECT_EQ(told["reference"], paymentReference(pay[0]));
    EXPECT_FALSE(told["reference"].get<std::string>().empty());
    if (std::string(c.status) == "UNKNOWN") {
      EXPECT_EQ(told["kind"], "card_sale_unknown");
    } else {
      EXPECT_EQ(told["kind"], "card_sale_partial");
      EXPECT_EQ(told["approved"], "6.00");
    }
    EXPECT_TRUE(QString::fromStdString(told["text"].get<std::string>()).contains(QStringLiteral("o1")));
    EXPECT_TRUE(s.state->staffNeeded());
    // A table's Pay shows once its lines went to the kitchen.
    if (screen == Screen::tableside)
      QCoro::waitFor(s.orders->editOrder(
          "o1",
          [](Json& t) {
            for (Json& line : t["data"]["details"]) line["status"] = "PLACED";
          },
          -1));
    SelfServiceCartInputs in;
    in.orderId = "o1";
    in.creditPay = true;
    in.staffNeeded = s.state->staffNeeded();
    SelfServiceCartPane cart(s.orders.get(), s.context.get(), in, s.state->variant(), &s.host);
    ASSERT_NE(cart.summary()->actionButton(), nullptr);
    EXPECT_TRUE(cart.summary()->actionButton()->text().contains(QStringLiteral("Pay")))
        << cart.summary()->actionButton()->text().toStdString();
    EXPECT_FALSE(cart.summary()->actionButton()->isEnabled()) << "Pay stays off";
  } else {
    EXPECT_TRUE(s.staffTold.empty()) << (s.staffTold.empty() ? "" : s.staffTold[0].dump());
  }

  // A second tap: charged again only where nothing may have been charged for the rest.
  s.pay();
  EXPECT_EQ(c.pax ? s.paxSales() : s.codePaySales().size(), c.salesAfterTwo);
  if (c.salesAfterTwo == 2 && !c.pax && std::string(c.name) == "partial 6.00 of 10.00")
    EXPECT_EQ(s.codePaySales()[1]["order_amount"], "4.00") << "only the rest";
  const auto order = s.orders->snapshot("o1", -1);
  EXPECT_EQ(order->value("status", std::string()) == "CLOSED", c.paidAtEnd);
  const bool selfService = screen == Screen::kiosk || screen == Screen::tableside;
  if (std::string(c.status) == "UNKNOWN")
    EXPECT_TRUE(s.said(QString::fromLatin1(selfService ? c.said : EcrPaymentHelper::kCheckTerminal)))
        << "the second tap is refused so";
}

// While a card sale of the order waits on the terminal, no other tender of it starts on
// the station, from a page opened again or from the pay panel.
TEST(CardSaleScreens, OtherTendersOfTheOrderAreRefusedWhileItsCardSaleRuns) {
  struct Case {
    const char* name;
    std::function<QCoro::Task<>(SaleStation&)> tender;
  };
  const std::vector<Case> cases{
      {"handheld cash",
       [](SaleStation& s) -> QCoro::Task<> {
         HandheldPayDeps deps;
         deps.cashConfirm = [](QWidget*, QString) -> QCoro::Task<bool> { co_return true; };
         auto* again = new HandheldPayOrderPage(s.env(), s.context->storeId(), QStringLiteral("o1"), deps, &s.host);
         co_await again->_handleCashPayment();
       }},
      {"handheld gift card",
       [](SaleStation& s) -> QCoro::Task<> {
         auto* again = new HandheldPayOrderPage(s.env(), s.context->storeId(), QStringLiteral("o1"), {}, &s.host);
         co_await again->_handleGiftCardPayment();
       }},
      {"pay panel cash",
       [](SaleStation& s) -> QCoro::Task<> {
         s.panel = std::make_unique<PayPanelLogic>(
             s.payContext(), "o1", -1, 1000, [](Json event) -> QCoro::Task<Json> { co_return event; }, [] {});
         s.panel->setCustPayCents(1000);
         co_await s.panel->handlePay(PayMethod::cash);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaleStation s(Screen::handheld);
    s.stationFlags(Json{{"pax", true}});
    s.pax.answer.approvedAmount = "1000";
    s.pax.saleDelayMs = 500;
    s.open(OrderFixture().line(10.00).json());
    QCoro::Task<> card = s.startCardPay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.paxSales() == 1; }, 3000));
    const std::size_t before = s.snacks.messages.size();
    testing::finish(c.tender(s));
    ASSERT_GT(s.snacks.messages.size(), before) << "told why";
    EXPECT_EQ(s.snacks.messages.back(), QString::fromLatin1(CardSale::kRunning));
    EXPECT_TRUE(s.payments().empty()) << "nothing paid beside the running sale";
    testing::finish(std::move(card));
    (void)QTest::qWaitFor([&] { return s.tasks.running() == 0; }, 5000);
    ASSERT_EQ(s.payments().size(), 1u) << s.payments().dump();
    EXPECT_EQ(s.payments()[0]["method"], "CREDIT");
  }
}

// A station stops while its terminal works on the sale: the intent in its box already
// names the reference the terminal was given, so another station that takes the intent
// up voids the very sale on the terminal.
TEST(CardSaleScreens, TheIntentKeepsTheTerminalsReferenceSoAnyStationCanVoidTheSale) {
  for (const Screen screen : {Screen::payPanel, Screen::kiosk, Screen::handheld}) {
    SCOPED_TRACE(screenName(screen));
    SaleStation s(screen);
    s.peer.script = [](const Json&) { return ScriptedCodePayPeer::silence(); };
    s.open(OrderFixture().line(10.00).json());
    QCoro::Task<> card = s.startCardPay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.codePaySales().size() == 1; }, 3000));
    const std::string sent = s.codePaySales()[0].value("merchant_order_no", "");
    ASSERT_FALSE(sent.empty());
    // While the terminal still holds the sale: what a restart would find.
    std::optional<Json> intent;
    for (const Json& entry : s.recorder().box().pending())
      if (entry.value("kind", "") == "sale") intent = entry;
    ASSERT_TRUE(intent.has_value()) << "kept before the request: " << s.recorder().box().pending().dump();
    EXPECT_EQ((*intent)["payment"]["trans_id"], sent);
    EXPECT_EQ((*intent)["payment"]["ext_info"]["reference_number"], sent);
    EXPECT_EQ((*intent)["payment"]["ext_info"]["wlan_ip"], "127.0.0.1");
    EXPECT_EQ((*intent)["payment"]["ext_info"]["wlan_port"], s.peer.port()) << "the terminal the sale went to";
    testing::finish(std::move(card));
    (void)QTest::qWaitFor([&] { return s.tasks.running() == 0; }, 5000);

    SaleStation fresh(Screen::payPanel);
    fresh.open(OrderFixture().line(10.00).json());
    ASSERT_TRUE(awaitTask(fresh.recorder().box().keepEntry(*intent)));
    (void)awaitTask(fresh.recorder().flush());
    const Json pay = fresh.payments();
    ASSERT_EQ(pay.size(), 1u) << pay.dump();
    EXPECT_EQ(pay[0]["status"], "UNKNOWN");
    const EcrPaymentContext stored("o1", 0, pay[0]);
    // The fresh station's own terminal is another one: the void goes to the sale's.
    ASSERT_NE(fresh.peer.port(), s.peer.port());
    s.peer.script = [](const Json& r) { return ScriptedCodePayPeer::approve(r); };
    fresh.peer.script = [](const Json& r) { return ScriptedCodePayPeer::approve(r); };
    EcrContext ecr = fresh.payContext().ecr;
    ecr.store = fresh.context.get();
    const EcrTransactionResult voidAnswer = awaitTask(EcrService(ecr).processVoid(EcrVoidParams{stored}));
    EXPECT_TRUE(voidAnswer.success) << voidAnswer.message;
    std::string voided;
    for (const Json& r : s.peer.requests())
      if (r["biz_data"].value("trans_type", "") != "1") voided = r["biz_data"].value("orig_merchant_order_no", "");
    EXPECT_EQ(voided, sent) << "the sale's terminal is asked to void the sale it got";
    EXPECT_TRUE(fresh.peer.requests().empty()) << "not the voiding station's own terminal";
  }
  // PAX through the terminal bridge: the simulated terminal charges the card and its
  // answer is lost; the unknown record's reference is the ECR reference the sale went
  // with, and a void by it empties the terminal's batch.
  SaleStation s(Screen::payPanel);
  testing::PaxBridge bridge;
  s.paxTerminal = [&bridge] { return bridge.paxService(); };
  s.stationFlags(Json{{"pax", true}});
  terminal::SimulatedTerminalLibrary::TransactionScript lost;
  lost.answerLost = true;
  bridge.library.setTransactionScript(lost);
  s.open(OrderFixture().line(10.00).json());
  s.pay();
  ASSERT_EQ(bridge.library.batch().size(), 1u) << "the terminal charged the card";
  const std::u16string ecrSent = bridge.library.batch()[0].ecrReference;
  ASSERT_EQ(s.payments().size(), 1u);
  const Json unknown = s.payments()[0];
  EXPECT_EQ(unknown["status"], "UNKNOWN");
  EXPECT_EQ(QString::fromStdString(unknown["trans_id"]).toStdU16String(), ecrSent);
  EXPECT_EQ(unknown["ext_info"]["reference_kind"], "ecr");
  bridge.library.setTransactionScript({});
  EcrContext ecr = s.payContext().ecr;
  ecr.store = s.context.get();
  const EcrTransactionResult voided = awaitTask(EcrService(ecr).processVoid(EcrVoidParams{EcrPaymentContext("o1", 0, unknown)}));
  EXPECT_TRUE(voided.success) << voided.message;
  EXPECT_TRUE(bridge.library.batch().empty()) << "voided on the terminal by its ECR reference";
}

// The guest may have paid already: a card sale of the order whose answer was lost and
// staff have not settled, or a payment of it that a flush could not take out of the box.
// Every tender of every screen is refused before it asks anything, and nothing is paid.
TEST(CardSaleScreens, NoTenderStartsWhileTheGuestMayHavePaidAlready) {
  struct Tender {
    const char* name;
    Screen screen;
    std::function<QCoro::Task<>(SaleStation&)> run;
  };
  auto panelPay = [](PayMethod method) {
    return [method](SaleStation& s) -> QCoro::Task<> {
      s.panel = std::make_unique<PayPanelLogic>(
          s.payContext(), "o1", -1, 1000, [](Json event) -> QCoro::Task<Json> { co_return event; }, [] {});
      s.panel->setCustPayCents(1000);
      co_await s.panel->handlePay(method);
    };
  };
  const std::vector<Tender> tenders{
      {"pay panel cash", Screen::payPanel, panelPay(PayMethod::cash)},
      {"pay panel gift card", Screen::payPanel, panelPay(PayMethod::gift_card)},
      {"handheld cash", Screen::handheld,
       [](SaleStation& s) -> QCoro::Task<> {
         HandheldPayDeps deps;
         deps.cashConfirm = [](QWidget*, QString) -> QCoro::Task<bool> { co_return true; };
         auto* again = new HandheldPayOrderPage(s.env(), s.context->storeId(), QStringLiteral("o1"), deps, &s.host);
         co_await again->_handleCashPayment();
       }},
      {"handheld gift card", Screen::handheld,
       [](SaleStation& s) -> QCoro::Task<> { co_await s.page->_handleGiftCardPayment(); }},
      {"kiosk Pay", Screen::kiosk, [](SaleStation& s) -> QCoro::Task<> { co_await s.startCardPay(); }},
  };
  struct State {
    const char* name;
    bool unknownOnOrder;  // else a payment of the order kept in the box
    const char* said;
    const char* saidOnKiosk;
  };
  const State states[] = {
      {"an unknown card record on the order", true, CardSale::kCheckTerminal,
       "Result unknown. Please ask a member of staff"},
      {"a kept payment in the box", false, CardSale::kNotRecordedYet, CardSale::kNotRecordedYet},
  };
  for (const Tender& t : tenders)
    for (const State& st : states) {
      SCOPED_TRACE(std::string(t.name) + " with " + st.name);
      SaleStation s(t.screen);
      OrderFixture order = OrderFixture().line(10.00);
      if (st.unknownOnOrder)
        order.payment("CREDIT", 10.00, Json{{"id", "card-1"}, {"status", "UNKNOWN"}, {"action", "SALE"}});
      s.open(order.json());
      if (!st.unknownOnOrder) {
        // A gift-card charge whose run still finishes it: no flush takes it out.
        Json record{{"id", "gc-1"}, {"method", "GIFT"}, {"status", "APPROVED"}, {"amount", "10.00"}};
        Json charge{{"kind", "gift_card"}, {"card_number", "6000111122223333"}, {"amount", 10.0}, {"reference", "gc-1"}};
        ASSERT_TRUE(awaitTask(s.recorder().box().keepRunning(UnrecordedPayments::redeemEntry("o1", -1, record, charge))));
      }
      const std::size_t paymentsBefore = s.payments().size();
      const std::size_t before = s.snacks.messages.size();
      testing::finish(t.run(s));
      (void)QTest::qWaitFor([&] { return s.tasks.running() == 0; }, 3000);
      const QString said = QString::fromLatin1(t.screen == Screen::kiosk ? st.saidOnKiosk : st.said);
      const QString last = s.snacks.messages.size() > before ? s.snacks.messages.back() : QString();
      EXPECT_TRUE(last.contains(said)) << "told why, not: " << last.toStdString();
      EXPECT_EQ(s.payments().size(), paymentsBefore) << s.payments().dump();
      EXPECT_TRUE(s.codePaySales().empty()) << "the terminal was never asked";
    }
}

// A backend that refuses every card load.
struct RefusingLedger final : GiftCardLedger {
  std::vector<std::string> loads;  // references asked
  QCoro::Task<Json> findByCardNumber(std::string) override { co_return Json(nullptr); }
  QCoro::Task<Json> createCard(std::string number, bool, double, GiftCardDetails) override {
    co_return Json{{"card_number", number}};
  }
  QCoro::Task<GiftCardTxResult> transact(std::string, GiftCardTxType, double, GiftCardTxOptions options) override {
    loads.push_back(options.refNumber.value_or(""));
    GiftCardTxResult tx;
    tx.answered = true;
    tx.message = "Gift card not found";
    co_return tx;
  }
};

// A gift card sold with the order that the backend refuses to load: every screen that
// took the card tells it as the pay panel does, and staff are told the order and card.
TEST(CardSaleScreens, ARefusedCardLoadIsToldOnEveryScreenAndToStaff) {
  for (const Screen screen : {Screen::payPanel, Screen::kiosk, Screen::tableside, Screen::handheld}) {
    SCOPED_TRACE(screenName(screen));
    SaleStation s(screen);
    RefusingLedger ledger;
    PaymentRecorder recorder({*s.orders, s.tasks, {&ledger, nullptr, nullptr}});
    std::vector<Json> staffTold;
    recorder.setTellStaff([&](Json header) { staffTold.push_back(std::move(header)); });
    s.recorderInUse = &recorder;
    Json order = OrderFixture()
                     .line(25.00, "0.00", 1,
                           Json{{"id", "gc1"},
                                {"kind", "GIFTCARD"},
                                {"gc_card_number", "6000111122228801"},
                                {"gc_amount", 25.0},
                                {"gc_is_reload", false}})
                     .json();
    order["daily_seq"] = 7;
    s.open(order);
    s.pay();
    ASSERT_EQ(s.payments().size(), 1u) << s.payments().dump();
    EXPECT_EQ(s.payments()[0]["status"], "APPROVED");
    EXPECT_EQ(ledger.loads, std::vector<std::string>{"LOAD-gc1"});
    EXPECT_TRUE(s.said(QStringLiteral("Warning: 1 gift card(s) failed to activate. Please check the order details.")));
    ASSERT_EQ(staffTold.size(), 1u);
    EXPECT_EQ(staffTold[0]["kind"], "gift_card_load_refused");
    EXPECT_EQ(staffTold[0]["order"], "#7");
    EXPECT_EQ(staffTold[0]["card"], "****8801");
    const std::string text = staffTold[0]["text"].get<std::string>();
    EXPECT_EQ(text.find("6000111122228801"), std::string::npos) << "never the whole number";
    EXPECT_NE(text.find("****8801"), std::string::npos) << text;
  }
}

// A payment the order could not take when it was approved reaches it by the recorder's
// own retry, with no flush by hand: once, with one kitchen ticket for the kiosk.
TEST(CardSaleScreens, AKeptPaymentReachesItsOrderByTheRetry) {
  for (const Screen screen : {Screen::kiosk, Screen::tableside, Screen::handheld}) {
    SCOPED_TRACE(screenName(screen));
    SaleStation s(screen);
    StoreTaskOwner closing;
    closing.setClosing();
    PaymentRecorder blocked({*s.orders, closing, {}});
    blocked.setRetryInterval(60 * 60 * 1000);
    s.recorderInUse = &blocked;
    std::vector<std::string> tickets;
    SelfServiceKitchenDuty duty({*s.orders, s.tasks, [&tickets](Json, std::string id, OrderSession& orders) -> QCoro::Task<bool> {
                                   tickets.push_back(id);
                                   co_await orders.markKitchened(id, -1);
                                   co_return true;
                                 }});
    s.services.kitchenDuty = &duty;
    s.recorder().setAfterKeptPaid([&duty](const std::string& id, int) { duty.sendInBackground(id); });
    Json order = OrderFixture().line(10.00).json();
    if (screen == Screen::kiosk) order["source"] = "kiosk";
    s.open(std::move(order));
    testing::finish(s.startCardPay());
    EXPECT_TRUE(s.payments().empty()) << "not on the order yet";
    // The station's recorder tries its box again on its own, here sooner than every 30 s.
    s.recorder().setRetryInterval(200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.payments().size() == 1 && s.tasks.running() == 0; }, 5000))
        << s.payments().dump();
    QTest::qWait(500);
    EXPECT_EQ(s.payments().size(), 1u);
    EXPECT_EQ(s.payments()[0]["status"], "APPROVED");
    EXPECT_EQ(s.orders->snapshot("o1", -1)->value("status", std::string()), "CLOSED");
    EXPECT_EQ(s.codePaySales().size(), 1u) << "no second charge";
    EXPECT_EQ(tickets.size(), screen == Screen::kiosk ? 1u : 0u);
    EXPECT_TRUE(s.recorder().box().pending().empty());
  }
}

// A hold of the order kept by the store's backend, as a test plays it.
struct PlayedLease final : CardSaleLease {
  std::optional<Taken> answer = Taken{true, "pos"};
  std::vector<std::string> calls;
  std::set<std::string> devices;
  QCoro::Task<std::optional<Taken>> take(std::string orderId, Holder holder, int, bool unsettled) override {
    calls.push_back(std::string(unsettled ? "hold unsettled " : "take ") + orderId + " " + holder.station);
    devices.insert(holder.device);
    co_return answer;
  }
  QCoro::Task<> release(std::string orderId, Holder holder) override {
    calls.push_back("release " + orderId + " " + holder.station);
    devices.insert(holder.device);
    co_return;
  }
  QCoro::Task<> settle(std::string orderId, Holder) override {
    calls.push_back("settle " + orderId);
    co_return;
  }
  QCoro::Task<> answered(std::string orderId, Holder holder, int seconds, bool unknown) override {
    calls.push_back("answered " + orderId + " " + holder.station + " " + (unknown ? "unknown" : std::to_string(seconds)));
    co_return;
  }
  QCoro::Task<std::optional<State>> state(std::string) override { co_return State{}; }
};

// Two stations on one order: the sale asks the store's hold first; a hold on another
// station refuses it by that station's name before the terminal hears of it, and with no
// answer from the backend the station's own claim holds alone.
TEST(CardSaleScreens, TheStoreWideHoldOfTheOrderComesBeforeTheTerminal) {
  struct Case {
    const char* name;
    std::optional<CardSaleLease::Taken> answer;
    std::size_t sales;
    const char* said;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases{
      // Held on after the approval: the order never reaches this station's backend here.
      {"held by this station", CardSaleLease::Taken{true, "pos"}, 1, "",
       {"take o1 pos", "hold unsettled o1 pos", "answered o1 pos 600"}},
      {"held by the table tablet", CardSaleLease::Taken{false, "table-9"}, 0,
       "A card transaction is still running on table-9", {"take o1 pos"}},
      {"the backend does not answer", std::nullopt, 1, "", {"take o1 pos"}},
  };
  for (const Screen screen : {Screen::payPanel, Screen::handheld, Screen::tableside}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(screenName(screen)) + ": " + c.name);
      SaleStation s(screen);
      PlayedLease lease;
      lease.answer = c.answer;
      s.recorder().setCardSaleLease(&lease);
      s.open(OrderFixture().line(10.00).json());
      s.pay();
      EXPECT_EQ(s.codePaySales().size(), c.sales);
      if (*c.said) EXPECT_TRUE(s.said(QString::fromLatin1(c.said)));
      EXPECT_EQ(s.payments().size(), c.sales);
      EXPECT_EQ(lease.calls, c.calls);
      // One device id, never the station's name.
      EXPECT_EQ(lease.devices.size(), 1u);
      EXPECT_FALSE(lease.devices.count("pos"));
    }
  }
}

// The store is left while the terminal still works on a kiosk's or a handheld's sale:
// the store's money hold keeps it waiting, the screen goes, and the late approval lands
// in the station's box (the order can no longer be edited): one payment, no second.
TEST(CardSaleScreens, TheStoreLeftWhileTheTerminalAnswersLaterLosesNoPayment) {
  for (const Screen screen : {Screen::kiosk, Screen::handheld}) {
    SCOPED_TRACE(screenName(screen));
    SaleStation s(screen);
    s.stationFlags(Json{{"pax", true}});
    s.pax.answer.approvedAmount = "1000";
    s.pax.saleDelayMs = 400;
    s.open(OrderFixture().line(10.00).json());
    QCoro::Task<> card = s.startCardPay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.paxSales() == 1; }, 3000));
    EXPECT_TRUE(s.tasks.moneyRunning()) << "a store being left waits for the sale";
    // Left: the screens go and what is recorded from now on goes to the box.
    s.tasks.setClosing();
    delete s.page;
    s.page = nullptr;
    delete s.state;
    s.state = nullptr;
    testing::finish(std::move(card));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.tasks.running() == 0; }, 5000));
    EXPECT_FALSE(s.tasks.moneyRunning());
    EXPECT_TRUE(s.payments().empty()) << "not written into a store being left";
    const Json kept = s.recorder().box().pending();
    std::size_t payments = 0;
    for (const Json& entry : kept) payments += entry.value("payment", Json()).is_object() ? 1 : 0;
    EXPECT_EQ(payments, 1u) << kept.dump();
    // The store opens again: the box is written once.
    StoreTaskOwner open;
    PaymentRecorder again({*s.orders, open, {}});
    (void)awaitTask(again.flush());
    ASSERT_EQ(s.payments().size(), 1u) << s.payments().dump();
    EXPECT_EQ(s.payments()[0]["status"], "APPROVED");
    EXPECT_EQ(s.paxSales(), 1u);
  }
}

// A tip is worked out on the order's subtotal on every screen, as the counter's gratuity:
// no tax, no tip already on the order (the one chosen now replaces it); a part-paid
// order's on what is left.
TEST(CardSaleScreens, TheTipDialogsBaseIsTheSubtotal) {
  struct Case {
    const char* name;
    OrderFixture order;
    double due;   // what the sale would charge
    double base;  // what the tip is worked out on
  };
  const std::vector<Case> cases{
      {"no tip yet", OrderFixture().line(20.00), 20.00, 20.00},
      {"taxed", OrderFixture().line(6.47, "0.095"), 7.08, 6.47},
      {"a $3.00 tip on the order", OrderFixture().line(20.00).charge("grat", "tip", "$", 3.00), 23.00, 20.00},
      {"part-paid", OrderFixture().line(20.00).payment("CASH", 5.00), 15.00, 15.00},
  };
  for (const Screen screen : {Screen::kiosk, Screen::tableside, Screen::handheld}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(screenName(screen)) + ": " + c.name);
      SaleStation s(screen);
      s.open(c.order.json());
      EXPECT_NEAR(self_service_pay::amountDue(s.orders->snapshot("o1")), c.due, 0.001);
      std::optional<double> seen;
      auto tipDialog = [&seen](QWidget*, std::vector<double>, double base) -> QCoro::Task<std::optional<double>> {
        seen = base;
        co_return std::nullopt;  // cancelled: nothing is charged
      };
      if (screen == Screen::handheld) {
        s.page->deps().tipDialog = tipDialog;
        testing::finish(s.page->_handleCreditCardPayment());
      } else {
        SelfServicePayDeps deps;
        deps.tipDialog = tipDialog;
        testing::finish(_handlePayment(s.state, deps));
      }
      ASSERT_TRUE(seen.has_value());
      EXPECT_NEAR(*seen, c.base, 0.001);
      EXPECT_TRUE(s.codePaySales().empty());
    }
  }
}

// A tip adjust whose answer never came is kept on the sale's record as unknown, with the
// tip asked; the record's tip stays what the terminal is known to have taken.
TEST(CardSaleScreens, ALostTipAdjustAnswerIsKeptOnTheRecordAsUnknown) {
  for (const Screen screen : {Screen::kiosk, Screen::handheld}) {
    SCOPED_TRACE(screenName(screen));
    SaleStation s(screen);
    s.stationFlags(Json{{"pax", true}});
    s.pax.answer.approvedAmount = "1000";
    EcrTransactionResult lost = EcrTransactionResult::error("Transaction failed: channel-error");
    lost.unanswered = true;
    s.pax.adjustAnswer = lost;
    s.setDocument(screen == Screen::kiosk ? "kiosk_admin" : "handheld_pay_admin", {"data", "prompt_tip_after_pay"}, true);
    // The handheld asks its tip once: here after the sale.
    if (screen == Screen::handheld) s.setDocument("handheld_pay_admin", {"data", "prompt_tip"}, false);
    s.open(OrderFixture().line(10.00).json());
    if (screen == Screen::handheld) {
      s.page->deps().signatureWithTipDialog = [](QWidget*, std::vector<double>,
                                                 double) -> QCoro::Task<std::optional<HandheldSignatureResult>> {
        co_return HandheldSignatureResult{QByteArray("sig"), 2.00};
      };
      testing::finish(s.page->_handleCreditCardPayment());
    } else {
      SelfServicePayDeps deps;
      deps.tipDialog = [](QWidget*, std::vector<double>, double) -> QCoro::Task<std::optional<double>> { co_return 0.0; };
      deps.signatureWithTipDialog = [](QWidget*, std::vector<double>,
                                       double) -> QCoro::Task<std::optional<SignatureResult>> {
        co_return SignatureResult{QByteArray("sig"), 2.00};
      };
      deps.kitchenSend = [](OrderUiContext) -> QCoro::Task<bool> { co_return true; };
      deps.successDialog = [](QWidget*, PaymentSuccessInputs) -> QCoro::Task<> { co_return; };
      testing::finish(_handlePayment(s.state, deps));
    }
    (void)QTest::qWaitFor([&] { return s.tasks.running() == 0; }, 5000);
    ASSERT_EQ(s.payments().size(), 1u);
    const Json p = s.payments()[0];
    EXPECT_EQ(p["tip"], "0.00");
    EXPECT_EQ(p["total"], "10.00");
    EXPECT_EQ(p["tip_adjust_status"], "UNKNOWN");
    EXPECT_EQ(p["tip_adjust_asked"], "2.00");
  }
}

// Every Pay button reads what the sale charges: the rest still due, or that the order is
// paid with no Pay at all; at a wide and a narrow window alike.
TEST(CardSaleScreens, PayButtonsReadTheAmountDueAndThePaidState) {
  struct Case {
    const char* name;
    OrderFixture order;
    const char* pay;  // the button's amount; "" when the order is paid
  };
  const std::vector<Case> cases{
      {"part-paid at the table", OrderFixture().line(28.07, "0.00", 1, Json{{"status", "PLACED"}}).payment("CREDIT", 22.07),
       "$6.00"},
      {"fully paid", OrderFixture().line(22.07, "0.00", 1, Json{{"status", "PLACED"}}).payment("CASH", 22.07), ""},
      {"paid online", OrderFixture().line(23.93, "0.00", 1, Json{{"status", "PLACED"}}).payment("ONLINE", 23.93), ""},
  };
  for (const QSize size : {QSize(1280, 800), QSize(390, 800)}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size.width()));
      const bool paid = !*c.pay;
      // Tableside and the kiosk: the cart's summary button.
      for (const auto app : {self_service::SelfServiceApp::tableside, self_service::SelfServiceApp::kiosk}) {
        SaleStation s(Screen::tableside);
        s.host.resize(size);
        s.putPricedOrder("o1", c.order.json());
        SelfServiceCartInputs in;
        in.orderId = "o1";
        in.creditPay = true;
        SelfServiceTicketSummary summary(s.orders.get(), in, self_service::variantFor(app), &s.host);
        summary.resize(size.width(), 400);
        summary.show();
        QPushButton* button = summary.actionButton();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isEnabled(), !paid) << button->text().toStdString();
        if (paid) EXPECT_TRUE(button->text().endsWith(QStringLiteral("Paid"))) << button->text().toStdString();
        else EXPECT_TRUE(button->text().endsWith(QStringLiteral("Pay ") + QLatin1String(c.pay))) << button->text().toStdString();
      }
      // The handheld: its order page.
      SaleStation s(Screen::handheld);
      s.host.resize(size);
      s.open(c.order.json());
      s.page->resize(size);
      QTest::qWait(0);
      ASSERT_FALSE(s.page->payButtons().empty());
      for (auto* b : s.page->payButtons()) EXPECT_EQ(b->isEnabled(), !paid) << b->text().toStdString();
      const QString text = s.page->payButtons()[0]->text();
      if (paid) EXPECT_TRUE(text.endsWith(QStringLiteral("Paid"))) << text.toStdString();
      else EXPECT_TRUE(text.endsWith(QLatin1String(c.pay))) << text.toStdString();
      // The handheld's list of open orders: the row of that order.
      {
        SaleStation list(Screen::handheld);
        Json open = c.order.json();
        open["y_m_d"] = list.orders->currentBizDate();
        open["open"] = true;
        open["daily_seq"] = 7;
        list.putPricedOrder("o1", std::move(open));
        HandheldPayCoverDeps deps;
        deps.store = list.context.get();
        deps.orders = list.orders.get();
        HandheldPayCoverPage cover(list.context->storeId(), deps, &list.host);
        cover.resize(size);
        cover.show();
        QTest::qWait(0);
        const auto tiles = cover.tiles();
        ASSERT_EQ(tiles.size(), 1u);
        EXPECT_EQ(tiles[0]->paid(), paid);
        EXPECT_EQ(tiles[0]->payButton()->isVisible(), !paid);
        EXPECT_EQ(tiles[0]->payButton()->isEnabled(), !paid);
        if (paid) EXPECT_TRUE(tiles[0]->amountText().endsWith(QStringLiteral("Paid"))) << tiles[0]->amountText().toStdString();
        else EXPECT_EQ(tiles[0]->amountText(), QLatin1String(c.pay));
      }
    }
  }
}

}  // namespace
}  // namespace kestrio
