// The kiosk and tableside card payment over the scripted CodePay terminal and a
// recording PAX service, on a real order session and the station's payment recorder.
#include "app/apps/kiosk/widgets/self_service_payment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/apps/ecr/test/ecr_station.h"
#include "app/apps/kiosk/dialogs/guest_tip_rules.h"
#include "app/apps/kiosk/dialogs/signature_dialog.h"
#include "app/apps/kiosk/dialogs/tip_dialog.h"
#include "app/apps/kiosk/order/self_service_order_state.h"
#include "app/apps/payments/test/pay_panel_fixture.h"
#include "app/domain/orders/order_temp.h"
#include "app/domain/orders/test/order_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/kitchen/self_service_kitchen_duty.h"
#include "app/services/orders/order_ui_services.h"
#include "app/services/receipts/receipt_print_service.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/test/fake_clock.h"

namespace kestrio {
namespace {

namespace sp = self_service_pay;
namespace ss = self_service;
using testing::OrderFixture;
using testing::PayStation;
using testing::PeerAnswer;
using testing::ScriptedCodePayPeer;

// The answers one run gets from its scripted dialogs. The tests fill it by position, as in
// PayRun{0.0, SignatureResult{png, 2.00}}, so `tip` and `signedWithTip` must stay the first two
// fields, in this order.
struct PayRun {
  // nullopt is the guest cancelling, which ends the run; 0.0 goes on to the sale without a tip.
  std::optional<double> tip = 0.0;  // the pre-sale tip dialog's answer
  // Used only when the run asks for signature and tip together. Its bytes, "png", differ from the
  // plain pad's "sig", so the recorded signature tells which of the two pads was shown.
  std::optional<SignatureResult> signedWithTip = SignatureResult{QByteArray("png"), 0};
  std::function<QCoro::Task<bool>(Json, Json)> printReceipt;  // none: the store's printing
  bool storeKitchenSend = false;  // the store's kitchen send instead of the recording seam
  bool realTipDialog = false;     // the screen's own tip dialog instead of the seam
  TimerFactory* timers = nullptr;  // the dialogs' countdowns; none: Qt's
};

// A shown kiosk or tableside screen paying its draft on the station "pos".
struct SelfPayStation : PayStation {
  ScriptedCodePayPeer peer;
  // Holds the answers and the call log. A run gets a fresh forwarding object from paxService, so
  // the log outlives whatever the run does with that object.
  testing::RecordingPax pax;
  QWidget page;
  SelfServiceOrderState* state = nullptr;
  // Filled from two places: the "op" of an event given to the dispatcher, and "send" from the
  // recording kitchen seam. An empty list therefore means that neither was reached.
  std::vector<std::string> ops;
  std::vector<QString> visits;
  int tipDialogs = 0;
  // Sampled only inside the signature-with-tip seam, so it says something only for runs that ask
  // for the tip after the sale.
  bool overlaySeen = false;
  bool paxBreaks = false;  // the PAX link throws as the sale starts
  // Not owned. It is read when a pay context is built, not when the station is, so a test can put
  // another recorder here before it starts the run; that recorder must outlive the run.
  PaymentRecorder* recorderInUse = nullptr;
  // The store's receipt printing; this station has no receipt printer.
  StoreReceiptPrinting receipts{[this] { return ReceiptPrintContext::fromStore(*context); }};
  // The store's kitchen send, recording what reached it.
  OrderUiServices services;
  std::vector<std::pair<std::string, KitchenSendRequest>> kitchenSends;

  // Builds a station whose default terminal is the scripted peer. The screen's environment points
  // at members of this object and its base, so a run must have ended before the station goes.
  explicit SelfPayStation(ss::SelfServiceApp app = ss::SelfServiceApp::kiosk) {
    // EXPECT and not ASSERT: the fatal gtest macros return from the function and cannot be used in
    // a constructor.
    EXPECT_TRUE(awaitTask(context->setStation(QStringLiteral("pos"))).ok());
    // The peer is already listening as a member, so its real port can go into the terminal's
    // settings and sales reach it over loopback.
    setDocument("thirdparty", {"data", "codepay_wlan"},
                Json{{"ip", "127.0.0.1"}, {"port", peer.port()}, {"timeout", 2000}});
    stationFlags(Json{{"codepay_wlan", true}});
    recorderInUse = &recorder();
    page.resize(900, 700);
    page.show();
    OrderPageEnv env;
    env.store = context.get();
    env.orders = orders.get();
    env.tasks = &tasks;
    env.snacks = &snacks;
    env.receipts = &receipts;
    // Records the request and reports success, but does not mark the order as sent; a test that
    // depends on that mark has to supply its own send.
    services.sendToKitchen = [this](Json, std::string orderId, OrderSession&, KitchenSendRequest r) -> QCoro::Task<bool> {
      kitchenSends.emplace_back(orderId, r);
      co_return true;
    };
    env.services = &services;
    env.sendReceipt = [](bool, QString, Json) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    env.go = [this](const QString& location, const QVariant&) { visits.push_back(location); };
    // Makes a new context on each call, so changes to recorderInUse and paxBreaks after
    // construction still reach the next run.
    env.payContext = [this] {
      PayPanelContext c = panelContext();
      c.recorder = recorderInUse;
      // The throw happens where the sale asks for its service, before any call could be logged in
      // `pax`.
      c.ecr.paxService = [this]() -> std::unique_ptr<PaxOperations> {
        if (paxBreaks) throw std::runtime_error("terminal link lost");
        return testing::forwardTo(pax);
      };
      return c;
    };
    state = new SelfServiceOrderState(env, app, &page);
    // Stands in for the order dispatcher: it notes the event's "op" ("" when it has none) and
    // answers ok, so no staff step ever opens.
    state->dispatch = [this](OrderUiContext, Json event) -> QCoro::Task<Json> {
      ops.push_back(event.value("op", ""));
      co_return Json{{"ok", true}};
    };
  }
  // Replaces the flags of "pos", the same name given to setStation above; under another name they
  // would not belong to this station. An empty object leaves the station without a terminal.
  void stationFlags(Json flags) { setDocument("payment", {"data", "pos"}, std::move(flags)); }
  // Prices the order before the screen adopts it, so the totals come from its lines. The id is
  // fixed to "o1", which payments() and tip() also read.
  void draft(Json order) {
    putPricedOrder("o1", std::move(order));
    state->adoptDraft("o1");
  }
  void pay(PayRun run = {}) {
    // The run's own end is not enough: background work may still be going in `tasks`, and the
    // tests read its results next. The wait gives up after 5 seconds without failing by itself,
    // which leaves it to the assertions that follow.
    testing::finish(startPay(run));
    (void)QTest::qWaitFor([&] { return tasks.running() == 0; }, 5000);
  }
  // The run, started and not waited for.
  QCoro::Task<> startPay(PayRun run = {}) {
    // The seams below are lambda coroutines, which reach their captures through the closure
    // object. The closures live in `deps`, which _handlePayment takes by value, and each holds its
    // own copy of `run`, so the caller's PayRun may go while the run is still waiting.
    SelfServicePayDeps deps;
    // Left empty for realTipDialog, since an absent seam means the real dialog. The options are
    // kept before the answer is given, so a cancelled run can still be checked for what it
    // offered.
    if (!run.realTipDialog) deps.tipDialog = [this, run](QWidget*, std::vector<double> options, double) -> QCoro::Task<std::optional<double>> {
      ++tipDialogs;
      lastOptions = std::move(options);
      co_return run.tip;
    };
    deps.signatureWithTipDialog = [this, run](QWidget* over, std::vector<double>,
                                              double) -> QCoro::Task<std::optional<SignatureResult>> {
      // Once seen, the overlay stays seen, whatever a later signature finds.
      overlaySeen = overlaySeen || overlayShown(over);
      co_return run.signedWithTip;
    };
    deps.signatureDialog = [](QWidget*) -> QCoro::Task<std::optional<QByteArray>> { co_return QByteArray("sig"); };
    deps.printReceipt = run.printReceipt;
    deps.timers = run.timers;
    // Without the seam the run takes the store's own path through `services`, which shows up in
    // kitchenSends and not in `ops`.
    if (!run.storeKitchenSend)
      deps.kitchenSend = [this](OrderUiContext) -> QCoro::Task<bool> {
        ops.push_back("send");
        co_return true;
      };
    // Completes at once, as if the guest had closed the dialog immediately, so the run moves on to
    // its last steps.
    deps.successDialog = [this](QWidget*, PaymentSuccessInputs in) -> QCoro::Task<> {
      shownSuccess.push_back(in);
      co_return;
    };
    return _handlePayment(state, deps);
  }
  // Searches from the window because the overlay may hang on any widget within it. Only visible
  // ones count: a closed overlay can remain a child until Qt deletes it.
  static bool overlayShown(QWidget* over) {
    for (auto* o : over->window()->findChildren<SelfServiceProcessingOverlay*>())
      if (o->isVisible()) return true;
    return false;
  }
  // A missing order, "data" or "pay" reads as an empty list, so a test can check for no payments
  // without first checking that the order is there.
  Json payments() const {
    const auto order = orders->snapshot("o1", -1);
    return order ? order->value("data", Json::object()).value("pay", Json::array()) : Json::array();
  }
  // Unlike payments(), this assumes that the order exists and holds a tip entry; at() throws when
  // a level is missing.
  Json tip() const { return orders->snapshot("o1", -1)->at("data").at("order").at("grat").at("data").at("tip"); }
  // Everything sent to the terminal except trans_type "24", the type the tip adjustments carry.
  // The two lists split the peer's requests between them with no overlap.
  std::vector<Json> sales() const {
    std::vector<Json> out;
    for (const Json& r : peer.requests())
      if (r["biz_data"].value("trans_type", "") != "24") out.push_back(r["biz_data"]);
    return out;
  }
  std::vector<Json> adjustments() const {
    std::vector<Json> out;
    for (const Json& r : peer.requests())
      if (r["biz_data"].value("trans_type", "") == "24") out.push_back(r["biz_data"]);
    return out;
  }
  bool snacked(const QString& text) const {
    return std::find(snacks.messages.begin(), snacks.messages.end(), text) != snacks.messages.end();
  }
  std::vector<double> lastOptions;
  std::vector<PaymentSuccessInputs> shownSuccess;
};

TEST(SelfServicePayRules, AmountTipOptionsAndLastFour) {
  struct AmountCase {
    const char* name;
    Json totals;
    double amount;
  } amounts[] = {
      {"remaining, net of payments, wins", Json{{"remaining", "5.00"}, {"balance", "20.00"}, {"grand_total", 20.00}}, 5.0},
      {"balance wins when present", Json{{"balance", "0.00"}, {"grand_total", 12.00}}, 0.0},
      {"grand total without a balance", Json{{"grand_total", 12.00}}, 12.0},
      {"numeric text, trimmed", Json{{"balance", " 7.25 "}}, 7.25},
      {"anything else", Json{{"balance", Json::array()}}, 0.0},
  };
  // The order of the keys decides, not their size. A balance of "0.00" beside a grand total of
  // 12.00 gives 0.0: a zero is a value and does not fall through to the next key.
  for (const auto& c : amounts)
    EXPECT_DOUBLE_EQ(sp::amountDue(Json{{"data", {{"order", c.totals}}}}), c.amount) << c.name;
  EXPECT_EQ(sp::amountDue(std::nullopt), 0.0);

  // Null and the text "15" are not lists, so both fall back to the standard three. Inside a list,
  // an unreadable entry becomes 0.0 instead of being dropped, so the other entries keep their
  // positions.
  EXPECT_EQ(sp::kioskTipOptions(Json()), (std::vector<double>{0.15, 0.18, 0.2}));
  EXPECT_EQ(sp::kioskTipOptions(Json("15")), (std::vector<double>{0.15, 0.18, 0.2}));
  EXPECT_EQ(sp::kioskTipOptions(Json::array({"x", 0.1})), (std::vector<double>{0.0, 0.1}));
  EXPECT_TRUE(sp::tableSideTipOptions(Json()).empty());
  // A text in the list reads as 0.0 on tableside too, not as a failure.
  EXPECT_EQ(sp::tableSideTipOptions(Json::array({"x", 0.1})), (std::vector<double>{0.0, 0.1}));

  EXPECT_EQ(sp::lastFour("XXXXXXXXXXXX1234"), "1234");
  // Two digits are fewer than four, so nothing is returned rather than a partial number.
  EXPECT_EQ(sp::lastFour("***12"), "");
  EXPECT_EQ(sp::lastFour(std::nullopt), "");
}

// The cases stop the run at successive points: before the tip question, at it, after the tip is
// written but before a terminal is found, and at the terminal's refusal. Each has its own station,
// so no order or message carries over.
TEST(SelfServicePay, RefusalsCancelsAndDeclinesLeaveTheOrderUnpaid) {
  {
    SelfPayStation s;
    // putOrder and not draft(): the totals must stay as written, and pricing the order would work
    // them out again.
    s.putOrder("o1", Json{{"uuid", "o1"}, {"data", {{"order", {{"balance", "0.00"}, {"grand_total", 12.00}}}}}});
    s.state->adoptDraft("o1");
    s.pay();
    EXPECT_TRUE(s.snacked("Invalid order amount"));
    EXPECT_EQ(s.tipDialogs, 0);
    EXPECT_TRUE(s.peer.requests().empty());
  }
  {
    SelfPayStation s;
    // 0.004 dollars is 0.4 of a cent. The amount is above zero as a number, so a plain check
    // against zero would let it through to the terminal.
    s.putOrder("o1", Json{{"uuid", "o1"}, {"data", {{"order", {{"balance", 0.004}}}}}});
    s.state->adoptDraft("o1");
    s.pay();
    EXPECT_TRUE(s.snacked("Invalid order amount")) << "0.004 is 0 cents on the kiosk";
  }
  {
    SelfPayStation s;
    s.draft(OrderFixture().line(20.00).json());
    s.pay(PayRun{std::nullopt});
    EXPECT_EQ(s.tipDialogs, 1);
    EXPECT_EQ(s.lastOptions, (std::vector<double>{0.15, 0.18, 0.2}));
    // Cancelling is the guest's choice and not an error, so no message appears.
    EXPECT_TRUE(s.snacks.messages.empty());
    EXPECT_FALSE(s.state->paying());
    EXPECT_FALSE(SelfPayStation::overlayShown(&s.page));
    EXPECT_TRUE(s.peer.requests().empty());
  }
  {
    // No terminal: the pre-sale tip stays in the order.
    SelfPayStation s;
    // Clears the default CodePay flag, so no provider is left to choose.
    s.stationFlags(Json::object());
    s.draft(OrderFixture().line(20.00).json());
    s.pay(PayRun{2.50});
    EXPECT_TRUE(s.snacked("No payment terminal configured"));
    // The tip is written to the order before the terminal is looked up, and failing to find one
    // does not take it back.
    EXPECT_EQ(s.tip()["amount"], "2.50");
    EXPECT_TRUE(s.payments().empty());
    EXPECT_FALSE(s.state->paying());
  }
  {
    SelfPayStation s;
    s.peer.script = [](const Json& r) { return ScriptedCodePayPeer::reply(r, "E05", "Card declined", Json::object()); };
    s.draft(OrderFixture().line(20.00).json());
    s.pay();
    // Exactly one request: the run does not try a declined card again by itself.
    EXPECT_EQ(s.sales().size(), 1u);
    EXPECT_TRUE(s.payments().empty());
    EXPECT_FALSE(s.state->paying());
    EXPECT_FALSE(s.snacks.messages.empty());
    EXPECT_FALSE(SelfPayStation::overlayShown(&s.page));
    EXPECT_TRUE(s.visits.empty()) << "the guest may try again";
  }
}

TEST(SelfServicePay, APreSaleTipIsWrittenAndTheChargeReadAgain) {
  SelfPayStation s;
  s.draft(OrderFixture().line(20.00).json());
  // Read before the run, because the tip changes the amount due and the payment then brings it
  // down.
  const double before = sp::amountDue(s.orders->snapshot("o1"));
  s.pay(PayRun{2.50});
  // The entry keeps two texts of the same tip: "amount" with two decimals and "value" with three.
  EXPECT_EQ(s.tip()["amount"], "2.50");
  EXPECT_EQ(s.tip()["value"], "2.500");
  const double after = sp::amountDue(s.orders->snapshot("o1"));
  ASSERT_EQ(s.sales().size(), 1u);
  // The sale asked for the balance with the tip in it.
  const Json sale = s.sales()[0];
  EXPECT_NE(sale["order_amount"].dump(), Json(before).dump());
  ASSERT_EQ(s.payments().size(), 1u);
  // The tip chosen before the sale is part of the payment's amount: 20.00 due and 2.50 tip are
  // recorded as 22.50. A tip added after the sale is kept apart in "tip" instead.
  EXPECT_EQ(s.payments()[0]["amount"], QString::number(before + 2.5, 'f', 2).toStdString()) << after;
}

// The screen's own tip dialog names each figure as what it is, from the order: a taxed
// order's subtotal is not shown as its total, nor its total as the subtotal.
TEST(SelfServicePay, TheTipDialogNamesTheSubtotalAndTheTotal) {
  for (auto app : {ss::SelfServiceApp::kiosk, ss::SelfServiceApp::tableside}) {
    SelfPayStation s(app);
    s.draft(OrderFixture().line(6.50, "10.00").json());
    const auto order = s.orders->snapshot("o1");
    const double subtotal = sp::subtotalOf(order);
    const double total = sp::amountDue(order);
    ASSERT_DOUBLE_EQ(subtotal, 6.50);
    // Guards the test itself: with equal figures, a dialog that swapped subtotal and total would
    // still pass.
    ASSERT_GT(total, subtotal) << "the fixture's tax must make the two figures differ";
    PayRun run;
    run.realTipDialog = true;
    auto task = s.startPay(run);
    TipDialog* dialog = nullptr;
    // The run reaches its dialog only as the event loop turns, so the test polls for it instead of
    // looking once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = s.page.window()->findChild<TipDialog*>()) != nullptr; }, 3000));
    auto* subtotalLine = dialog->findChild<QLabel*>(QStringLiteral("guestTipSubtotal"));
    auto* totalLine = dialog->findChild<QLabel*>(QStringLiteral("guestTipTotal"));
    ASSERT_TRUE(subtotalLine && totalLine);
    EXPECT_EQ(subtotalLine->text(), QStringLiteral("Subtotal: $6.50"));
    EXPECT_EQ(totalLine->text(), QStringLiteral("Total: ") + guest_tip::moneyShown(total));
    // The presets are worked out on the subtotal, as at the counter.
    EXPECT_EQ(dialog->presetAmount(0),
              guest_tip::moneyShown(guest_tip::tipForPercent(subtotal, dialog->percents()[0])));
    // The run is suspended on this dialog; without an answer, finish() below would have nothing to
    // wait for but the dialog's countdown.
    dialog->cancelButton()->click();
    testing::finish(std::move(task));
    EXPECT_TRUE(s.peer.requests().empty());
    EXPECT_FALSE(s.state->paying());
  }
}

// Left alone, the tip question takes nothing: the countdown ends it as Cancel, and the
// guest is back at the cart with the order unpaid and untipped.
TEST(SelfServicePay, ATipQuestionLeftToItsCountdownChargesNothing) {
  for (auto app : {ss::SelfServiceApp::kiosk, ss::SelfServiceApp::tableside}) {
    SelfPayStation s(app);
    // Drives the dialog's countdown in place of Qt's timers, so a minute passes in one call and
    // the test does not wait for it.
    testing::FakeClock clock{QDateTime(QDate(2026, 1, 5), QTime(12, 0))};
    s.draft(OrderFixture().line(6.47, "0.095").json());
    const double due = sp::amountDue(s.orders->snapshot("o1"));
    PayRun run;
    run.realTipDialog = true;
    run.timers = &clock;
    auto task = s.startPay(run);
    TipDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = s.page.window()->findChild<TipDialog*>()) != nullptr; }, 3000));
    EXPECT_EQ(dialog->selectedIndex(), 1) << "a preset is highlighted, yet nobody chose it";
    clock.advanceSecs(60);
    testing::finish(std::move(task));
    EXPECT_TRUE(s.peer.requests().empty()) << "nothing sent to the terminal";
    EXPECT_TRUE(s.payments().empty());
    // Exact equality is right here: an untouched order yields the same number from the same text.
    EXPECT_EQ(sp::amountDue(s.orders->snapshot("o1")), due) << "no tip written";
    EXPECT_FALSE(s.state->paying());
    EXPECT_FALSE(SelfPayStation::overlayShown(&s.page));
    EXPECT_EQ(s.state->draftOrderId(), std::optional<std::string>("o1")) << "back at the cart";
    EXPECT_TRUE(s.visits.empty());
  }
}

// "15 %" is one figure on every screen: the percentage of the subtotal, as the counter's
// gratuity prices it, before the sale and on the signature pad after it.
TEST(SelfServicePay, EveryScreenWorksOutAPercentOnTheSubtotal) {
  // The figures are chosen so that a wrong base shows. The tax on 6.47 is 0.61465, rounded to
  // 0.61, which makes the total 7.08. Fifteen percent of 6.47 is 0.9705, shown as $0.97, while
  // fifteen percent of 7.08 would be $1.06.
  const Json fixture = OrderFixture().line(6.47, "0.095").json();
  PayStation priced;
  priced.putPricedOrder("o1", fixture);
  const std::optional<Json> order = priced.orders->snapshot("o1");
  ASSERT_DOUBLE_EQ(sp::subtotalOf(order), 6.47);
  ASSERT_DOUBLE_EQ(sp::amountDue(order), 7.08) << "the tax makes the total differ";
  QWidget host;
  host.resize(900, 700);
  host.show();
  struct Screen {
    const char* name;
    std::function<QString()> fifteenPercent;
  };
  // Returns a closure that builds a station of its own when called. App and draft are captured by
  // value because the closure is called later, from the table's loop.
  auto ownDialog = [](ss::SelfServiceApp app, const Json& draft) {
    return [app, draft]() -> QString {
      SelfPayStation s(app);
      s.draft(draft);
      PayRun run;
      run.realTipDialog = true;
      auto task = s.startPay(run);
      TipDialog* dialog = nullptr;
      // ASSERT cannot be used in a function that returns a value, so a missing dialog comes back
      // as a text that fails the comparison under the screen's name.
      if (!QTest::qWaitFor([&] { return (dialog = s.page.window()->findChild<TipDialog*>()) != nullptr; }, 3000))
        return QStringLiteral("no dialog");
      const QString shown = dialog->presetAmount(0);
      dialog->cancelButton()->click();
      testing::finish(std::move(task));
      return shown;
    };
  };
  const std::vector<Screen> screens{
      {"counter gratuity",
       [] {
         // Here the percentage is a charge in the order itself, so the figure comes from the
         // pricing and not from a dialog. An absent amount would leave a bare "$" and fail.
         PayStation s;
         s.putPricedOrder("g", OrderFixture().line(6.47, "0.095").charge("grat", "service_fee", "%", 0.15).json());
         const Json fee = s.orders->snapshot("g")->at("data").at("order").at("grat").at("data").at("service_fee");
         return QStringLiteral("$") + QString::fromStdString(fee.value("amount", std::string()));
       }},
      {"kiosk tip dialog", ownDialog(ss::SelfServiceApp::kiosk, fixture)},
      {"tableside tip dialog", ownDialog(ss::SelfServiceApp::tableside, fixture)},
      {"handheld tip dialog",
       [&] {
         // tipBase takes the lesser of the subtotal, 6.47, and what is left without the tip, 7.08,
         // and so gives 6.47.
         auto* d = new TipDialog(&host, TipDialogCopy::handheld, {}, sp::tipBase(order));
         const QString shown = d->presetAmount(0);
         d->cancelButton()->click();
         return shown;
       }},
      {"signature pad after the sale",
       [&] {
         // The sale took the whole 7.08, tax included; tipBaseAfterSale picks the lower subtotal
         // of 6.47, so the pad agrees with the dialogs shown before the sale.
         const double paid = sp::amountDue(order);
         auto* d = new SignatureDialog(&host, SignatureDialogCopy::tableside, true, {}, paid, l10n::AppLocalizations(),
                                       nullptr, sp::tipBaseAfterSale(order, paid));
         const QString shown = d->chips()[0]->findChild<QLabel*>(QStringLiteral("guestSignatureChipAmount"))->text();
         // This dialog gets no answer that would end it, so the test disposes of it itself.
         d->deleteLater();
         return shown;
       }},
  };
  for (const Screen& screen : screens) EXPECT_EQ(screen.fifteenPercent(), QStringLiteral("$0.97")) << screen.name;
}

// The record holds what the terminal charged: the sale, plus the tip typed after it only
// once the terminal has accepted it as a tip adjustment.
TEST(SelfServicePay, AfterSaleTipsPerProvider) {
  // Each row pairs a provider with an accepted or refused adjustment. The amount is 10.00 in every
  // row; only the tip, and the total with it, follows the terminal's answer.
  struct Case {
    const char* name;
    Json flags;
    bool refuseAdjust;
    std::size_t adjustments;      // on the CodePay WLAN terminal
    const char* paxAdjust;        // the PAX terminal's adjust call, "" none
    const char* tip;
    const char* total;
  } cases[] = {
      {"CodePay WLAN adjusts once", Json{{"codepay_wlan", true}}, false, 1, "", "2.00", "12.00"},
      {"a refused adjustment is not recorded", Json{{"codepay_wlan", true}}, true, 1, "", "0.00", "10.00"},
      {"PAX adjusts on its terminal", Json{{"pax", true}}, false, 0, "adjust P-REF 200", "2.00", "12.00"},
      {"a refused PAX adjustment is not recorded", Json{{"pax", true}}, true, 0, "adjust P-REF 200", "0.00", "10.00"},
  };
  for (const auto& c : cases) {
    SelfPayStation s;
    s.stationFlags(c.flags);
    // Makes the run ask for a tip together with the signature. Without it the plain signature pad
    // is used and no adjustment arises.
    s.setDocument("kiosk_admin", {"data", "prompt_tip_after_pay"}, true);
    // The PAX side counts in cents: "1000" is the 10.00 of the order, and the 200 in the expected
    // adjust call is the 2.00 tip. CodePay is sent the dollar text "2.00".
    s.pax.answer.approvedAmount = "1000";
    if (c.refuseAdjust) s.pax.adjustAnswer = EcrTransactionResult::error("Adjust refused");
    s.peer.script = [&c](const Json& r) {
      // Refuses only the adjustment. The sale before it must be approved, or there would be no
      // payment to check the tip on.
      if (c.refuseAdjust && r["biz_data"].value("trans_type", "") == "24")
        return ScriptedCodePayPeer::reply(r, "E99", "Adjust refused", Json::object());
      return ScriptedCodePayPeer::approve(r, Json{{"card_no", "XXXX4242"}});
    };
    s.draft(OrderFixture().line(10.00).json());
    s.pay(PayRun{0.0, SignatureResult{QByteArray("png"), 2.00}});
    ASSERT_EQ(s.payments().size(), 1u) << c.name;
    const Json p = s.payments()[0];
    EXPECT_EQ(p["amount"], "10.00") << c.name;
    EXPECT_EQ(p["tip"], c.tip) << c.name;
    EXPECT_EQ(p["ext_info"]["tip_amount"], c.tip) << c.name;
    // Total is amount plus recorded tip: 10.00 + 2.00 = 12.00 when accepted, and 10.00 when
    // refused although the guest typed 2.00.
    EXPECT_EQ(p["total"], c.total) << c.name;
    // The signature is kept even when the tip that came with it was refused.
    EXPECT_EQ(p["ext_info"]["signature"], QByteArray("png").toBase64().toStdString()) << c.name;
    EXPECT_EQ(s.adjustments().size(), c.adjustments) << c.name;
    if (c.adjustments) {
      // The adjustment carries the reference recorded for the sale, which ties the tip to that
      // charge.
      EXPECT_EQ(s.adjustments()[0]["merchant_order_no"], p["trans_id"]) << c.name;
      EXPECT_EQ(s.adjustments()[0]["tip_adjustment_amount"].dump(), Json("2.00").dump()) << c.name;
    }
    std::vector<std::string> paxAdjusts;
    for (const auto& call : s.pax.calls)
      if (call.rfind("adjust", 0) == 0) paxAdjusts.push_back(call);
    // An empty expected text stands for no adjust call at all. Comparing whole lists also catches
    // a second call, which would add the tip twice.
    EXPECT_EQ(paxAdjusts, *c.paxAdjust ? std::vector<std::string>{c.paxAdjust} : std::vector<std::string>{}) << c.name;
    EXPECT_FALSE(s.overlaySeen) << "the overlay is closed before the signature";
  }
}

TEST(SelfServicePay, KioskAndTablesideRunsToTheEnd) {
  {
    SelfPayStation s;
    bool overlayDuringSale = false;
    s.peer.script = [&](const Json& r) {
      // The script runs while the terminal is composing its reply, the only point at which the
      // test can look at the screen in the middle of a sale.
      overlayDuringSale = SelfPayStation::overlayShown(&s.page);
      return ScriptedCodePayPeer::approve(r);
    };
    s.draft(OrderFixture().line(10.00).json());
    s.pay();
    EXPECT_TRUE(overlayDuringSale);
    ASSERT_EQ(s.shownSuccess.size(), 1u) << "the success dialog before the cover";
    ASSERT_EQ(s.payments().size(), 1u);
    EXPECT_EQ(QString::number(s.shownSuccess[0].paidAmount, 'f', 2).toStdString(), s.payments()[0]["amount"]);
    // The dialog gets the order as it stands after the recording, with the new payment already in
    // it.
    EXPECT_EQ(s.shownSuccess[0].orderSnapshot.value_or(Json())["data"]["pay"].size(), 1u);
    EXPECT_FALSE(s.shownSuccess[0].offerEmail) << "e-mail receipts only when the setting is true";
    ASSERT_EQ(s.payments().size(), 1u);
    const Json p = s.payments()[0];
    EXPECT_EQ(p["kind"], "kiosk");
    EXPECT_EQ(p["gateway"], "CodePay WLAN");
    EXPECT_EQ(p["tip"], "0.00") << "no after-sale tip without the setting";
    EXPECT_EQ(p["ext_info"]["signature"], QByteArray("sig").toBase64().toStdString());
    EXPECT_EQ(s.orders->snapshot("o1", -1)->value("status", std::string()), "CLOSED");
    // One entry, and it comes from the kitchen seam: nothing went through the dispatcher.
    EXPECT_EQ(s.ops, (std::vector<std::string>{"send"}));
    // The station is offline: numbering and upload fail, and the run still reaches the cover.
    EXPECT_EQ(s.visits, (std::vector<QString>{QStringLiteral("/s/%1/app/kiosk_cover").arg(s.context->storeId())}));
    EXPECT_FALSE(s.state->paying());
    EXPECT_FALSE(SelfPayStation::overlayShown(&s.page));
  }
  {
    // A store whose sends need a staff PIN: the paid kiosk order goes to the store's
    // kitchen send without one (nobody at the kiosk could give it), numbered, once.
    SelfPayStation s;
    // Both settings demand a staff step before a send, a PIN and a confirmation, so a run that
    // honoured them would wait for staff.
    s.setDocument("workflow", {"data", "no_auth"}, false);
    s.setDocument("workflow", {"data", "send_confirm"}, true);
    s.draft(OrderFixture().line(10.00).json());
    PayRun run;
    run.storeKitchenSend = true;
    s.pay(run);
    ASSERT_EQ(s.kitchenSends.size(), 1u);
    EXPECT_EQ(s.kitchenSends[0].first, "o1");
    EXPECT_EQ(s.kitchenSends[0].second.idx, -1);
    EXPECT_FALSE(s.kitchenSends[0].second.autoReceiptAfterKitchen) << "the kiosk prints its own receipt";
    EXPECT_TRUE(s.ops.empty()) << "not through the dispatcher's staff steps";
    EXPECT_EQ(s.shownSuccess.size(), 1u);
    EXPECT_EQ(s.visits.size(), 1u) << "on to the cover";
  }
  {
    // The automatic receipt with every gateway's merchant slips; a failed print goes on.
    SelfPayStation s;
    s.setDocument("kiosk_admin", {"data", "auto_receipt"}, true);
    std::vector<Json> printed;
    PayRun run;
    run.printReceipt = [&](Json order, Json overrides) -> QCoro::Task<bool> {
      // Copies the payments at the moment of printing, to show that the receipt is made after the
      // payment is recorded.
      printed.push_back(Json{{"pay", order["data"]["pay"]}, {"overrides", overrides}});
      throw std::runtime_error("paper out");
      // Never reached, but it makes the lambda a coroutine. Without it the lambda would be a plain
      // function and the error would come from the call itself instead of from the awaited print.
      co_return true;
    };
    s.draft(OrderFixture().line(10.00).json());
    s.pay(run);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0]["overrides"], (Json{{"include_all_merchant_copy", true}}));
    EXPECT_EQ(printed[0]["pay"].size(), 1u) << "the receipt shows the card payment";
    EXPECT_EQ(s.visits.size(), 1u);
  }
  {
    // No receipt printer on the station: nothing prints and the run goes on.
    SelfPayStation s;
    s.setDocument("kiosk_admin", {"data", "auto_receipt"}, true);
    s.draft(OrderFixture().line(10.00).json());
    s.pay();
    EXPECT_EQ(s.payments().size(), 1u);
    EXPECT_EQ(s.visits.size(), 1u);
  }
  {
    SelfPayStation s(ss::SelfServiceApp::tableside);
    s.setDocument("table_side_admin", {"data", "email_receipt"}, true);
    // The text "true" on purpose, next to the boolean above: only the boolean switches an offer
    // on.
    s.setDocument("table_side_admin", {"data", "text_receipt"}, "true");
    // The terminal's approval holds the tip the guest typed on it.
    s.peer.script = [](const Json& r) {
      // The approved 11.50 includes the 1.50 tip, so the part paid towards the order is 11.50 -
      // 1.50 = 10.00. Recording 11.50 as the amount would overpay the order.
      return ScriptedCodePayPeer::approve(r, Json{{"tip_amount", "1.50"}, {"approved_amount", "11.50"}});
    };
    s.draft(OrderFixture().line(10.00).json());
    s.pay();
    ASSERT_EQ(s.payments().size(), 1u);
    EXPECT_EQ(s.payments()[0]["kind"], "tableside");
    EXPECT_EQ(s.payments()[0]["tip"], "1.50") << "the terminal's tip";
    EXPECT_EQ(s.payments()[0]["amount"], "10.00") << "what the card paid of the order, without the tip";
    EXPECT_EQ(s.payments()[0]["total"], "11.50");
    ASSERT_EQ(s.shownSuccess.size(), 1u);
    EXPECT_DOUBLE_EQ(s.shownSuccess[0].tipAmount, 1.5);
    EXPECT_TRUE(s.shownSuccess[0].offerEmail);
    EXPECT_FALSE(s.shownSuccess[0].offerText) << "only the boolean true offers";
    EXPECT_TRUE(s.ops.empty()) << "no kitchen send on tableside";
    EXPECT_TRUE(s.visits.empty());
    EXPECT_FALSE(s.state->draftOrderId()) << "the next add starts a new draft";
  }
}

TEST(SelfServicePay, APartPaidTableOrderIsChargedOnlyItsRest) {
  SelfPayStation s(ss::SelfServiceApp::tableside);
  // 20.00 less the 15.00 already paid leaves 5.00. The earlier payment must survive the new one,
  // and the two together close the order.
  s.draft(OrderFixture().line(20.00).payment("CREDIT", 15.00, Json{{"total", "15.00"}}).json());
  s.pay();
  ASSERT_EQ(s.sales().size(), 1u);
  EXPECT_EQ(s.sales()[0]["order_amount"], "5.00") << "500 cents, not the whole bill again";
  const Json pay = s.payments();
  ASSERT_EQ(pay.size(), 2u);
  for (const Json& p : pay) EXPECT_EQ(p["status"], "APPROVED");
  EXPECT_EQ(pay[1]["amount"], "5.00");
  EXPECT_EQ(s.orders->snapshot("o1", -1)->value("status", std::string()), "CLOSED");
}

TEST(SelfServicePay, AnErrorDuringTheSaleClosesTheOverlayOnBothScreens) {
  for (const auto app : {ss::SelfServiceApp::kiosk, ss::SelfServiceApp::tableside}) {
    SelfPayStation s(app);
    s.stationFlags(Json{{"pax", true}});
    // The error is thrown instead of returned as a refusal, so it leaves the sale by another path
    // than a declined card; the overlay and the paying state must be cleared on that path too.
    s.paxBreaks = true;
    s.draft(OrderFixture().line(10.00).json());
    s.pay();
    EXPECT_FALSE(SelfPayStation::overlayShown(&s.page)) << "nothing may stay over the screen";
    bool told = false;
    for (const auto& m : s.snacks.messages) told = told || m == QStringLiteral("Payment error: terminal link lost");
    EXPECT_TRUE(told);
    EXPECT_FALSE(s.state->paying());
    EXPECT_TRUE(s.payments().empty());
  }
}

TEST(SelfServicePay, AnApprovedChargeThatCannotBeAppendedIsKeptAndAppendedOnce) {
  SelfPayStation s;
  StoreTaskOwner closing;
  // An owner that is already closing keeps the recorder built on it from appending to the order,
  // so an approved charge has to go into the box of kept payments.
  closing.setClosing();
  PaymentRecorder blocked({*s.orders, closing, {}});
  // Must be set before the run starts, while the station's normal recorder stays available for the
  // flush at the end.
  s.recorderInUse = &blocked;
  s.draft(OrderFixture().line(10.00).json());
  QCoro::Task<> run = s.startPay();
  std::optional<SnackBar> notice;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // Matched by its beginning only, since the part in the brackets varies. The bar is copied out
    // because the list may grow and move its elements.
    for (const SnackBar& bar : s.snacks.bars)
      if (bar.message.startsWith(QStringLiteral("Payment taken but not recorded ("))) notice = bar;
    return notice.has_value();
  }, 5000));
  EXPECT_TRUE(notice->persistent) << "it stays until acknowledged";
  EXPECT_EQ(notice->actionLabel, QStringLiteral("OK"));
  // Gives the event loop one more turn, so a run that did not wait for the notice would have moved
  // on by now and be caught below.
  QTest::qWait(0);
  EXPECT_TRUE(s.visits.empty()) << "the kiosk does not leave for the cover under the notice";
  EXPECT_TRUE(s.state->paying());
  ASSERT_TRUE(notice->onClosed);
  // The recording snack bars are never really shown, so the test closes the notice by hand; the
  // run is suspended until then.
  notice->onClosed();
  testing::finish(std::move(run));
  EXPECT_EQ(s.visits.size(), 1u) << "on to the cover once acknowledged";
  EXPECT_TRUE(s.payments().empty());
  // The failed recording does not lead to a second charge.
  ASSERT_EQ(s.sales().size(), 1u);
  EXPECT_TRUE(s.ops.empty()) << "nothing goes to the kitchen for an unpaid order";
  EXPECT_TRUE(s.shownSuccess.empty());
  // The approval and then its signature, each kept in the box.
  EXPECT_EQ(awaitTask(s.recorder().flush()), 2);
  // The first flush empties the box, so repeating it adds nothing. The two kept entries end up as
  // one payment: the signature joins the approval instead of becoming a payment of its own.
  EXPECT_EQ(awaitTask(s.recorder().flush()), 0);
  ASSERT_EQ(s.payments().size(), 1u);
  EXPECT_EQ(s.payments()[0]["method"], "CREDIT");
  EXPECT_EQ(s.payments()[0]["ext_info"]["signature"], QByteArray("sig").toBase64().toStdString());
}

TEST(SelfServicePay, AKeptKioskPaymentSendsItsOrderToTheKitchenOnceWhenItLands) {
  SelfPayStation s;
  StoreTaskOwner closing;
  closing.setClosing();
  PaymentRecorder blocked({*s.orders, closing, {}});
  s.recorderInUse = &blocked;
  // The store's duty over a send that marks the order sent, as the kitchen send does.
  std::vector<std::string> sent;
  // The send has to mark the order itself, for that mark is what keeps a later sweep from sending
  // the order again.
  SelfServiceKitchenDuty duty({*s.orders, s.tasks, [&sent](Json, std::string id, OrderSession& orders) -> QCoro::Task<bool> {
                                 sent.push_back(id);
                                 co_await orders.markKitchened(id, -1);
                                 co_return true;
                               }});
  // The screen holds a pointer to `services`, so setting the duty after construction still reaches
  // it.
  s.services.kitchenDuty = &duty;
  // Hooked to the station's normal recorder, the one that does the flushing. The blocked recorder
  // never lands a payment and so needs no hook.
  s.recorder().setAfterKeptPaid([&duty](const std::string& id, int) { duty.sendInBackground(id); });
  s.draft(OrderFixture().top("source", "kiosk").line(10.00).json());
  PayRun run;
  run.storeKitchenSend = true;
  QCoro::Task<> paying = s.startPay(run);
  // The persistent bar is the sign that the charge was taken but kept; closing it lets the run
  // finish.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !s.snacks.bars.empty() && s.snacks.bars.back().persistent; }, 5000));
  s.snacks.bars.back().onClosed();
  testing::finish(std::move(paying));
  EXPECT_TRUE(sent.empty()) << "an unpaid order goes nowhere";

  EXPECT_EQ(awaitTask(s.recorder().flush()), 2) << "the approval and its signature";
  // The duty sends in the background, so the flush can return before the order has gone out.
  ASSERT_TRUE(QTest::qWaitFor([&] { return s.tasks.running() == 0; }, 5000));
  EXPECT_EQ(sent, std::vector<std::string>{"o1"}) << "the kept payment paid the order: to the kitchen";
  EXPECT_EQ(awaitTask(s.recorder().flush()), 0);
  // A sweep looks for orders still waiting for the kitchen; this one is marked as sent, so the
  // count stays at one.
  duty.sweep();
  ASSERT_TRUE(QTest::qWaitFor([&] { return s.tasks.running() == 0; }, 5000));
  EXPECT_EQ(sent.size(), 1u) << "once";
  EXPECT_FALSE(s.orders->needsKitchenPrint("o1"));
}

}  // namespace
}  // namespace kestrio
