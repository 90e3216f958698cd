/*
 * Tests the ticket summary widget by pressing its buttons against in-memory backends and reading
 * what those backends recorded. The fixture builds a store context and an order session over a
 * temporary box, order() writes lines and payments into the session, and make() builds a summary
 * that asks the pay backend for the gateway. A press starts coroutines, so the tests pump the
 * event loop with waitUntil until a submission, call or snack shows up in the shared fakes.
 * Gateway answers, failures and order lines must be in place before the step that reads them,
 * mostly before make().
 */
#include "app/apps/kestrio_online/widgets/ticket_summary.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTest>

#include "app/apps/kestrio_online/widgets/codepay_checkout_dialog.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/url_launcher.h"
#include "app/router/detached_task.h"
#include "app/state/orders/guest_order_backend.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/snack.h"
#include "app/state/store/test/fake_clock.h"
#include "app/state/store/test/fake_store_backend.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

// Whether an order carries a daily number of its own (a positive one).
bool summaryOwnNumber(const Json& order) {
  // Json::value throws on anything but an object, so the type is checked first. A missing
  // daily_seq becomes null and counts as no number, as do 0 and -1; 12 counts as one.
  const Json seq = order.is_object() ? order.value("daily_seq", Json()) : Json();
  return seq.is_number() && seq.get<double>() > 0;
}

// Records every submission; `failures` of them fail first.
class SummaryOrderBackend final : public GuestOrderBackend {
 public:
  // Holds accepted submissions: the failing paths in submit() return before the push, so an empty
  // list means that no submission got through, not that none was tried.
  std::vector<Json> submitted;
  // Counted down by one for each failed submission and looked at before `refusal`. With 2, the
  // first two calls answer "offline" and the third is accepted, provided no refusal is set.
  int failures = 0;
  QCoro::Task<Result<GuestCallOutcome, Json>> orderForTable(QString, QString, QString, QString) override {
    co_return Result<GuestCallOutcome, Json>::success(GuestCallOutcome::ok, Json());
  }
  QCoro::Task<Result<GuestCallOutcome, Json>> submit(Json params) override {
    if (failures > 0) {
      --failures;
      co_return Result<GuestCallOutcome, Json>::failure(GuestCallOutcome::failed, "offline");
    }
    if (!refusal.empty()) co_return Result<GuestCallOutcome, Json>::failure(GuestCallOutcome::failed, refusal);
    submitted.push_back(params);
    co_return Result<GuestCallOutcome, Json>::success(GuestCallOutcome::ok, reply);
  }
  // The guest row's status as the backend keeps it (the fixture's orders were sent);
  // `refusal` fails every later submission with that text.
  std::optional<std::string> status = "submitted";
  std::string refusal;
  // Stays null unless a test sets it; TheBackendsAmountDueIsShownAndCharged uses it to hand the
  // session an amount due that differs from the order's own total.
  Json reply;  // what an accepted submission answers
  int statusAsks = 0;
  QCoro::Task<Result<GuestCallOutcome, std::optional<std::string>>> orderStatus(QString, QString, QString) override {
    ++statusAsks;
    co_return Result<GuestCallOutcome, std::optional<std::string>>::success(GuestCallOutcome::ok, status);
  }
};

// The guest payment calls answered from tables; a missing answer fails the call.
class SummaryPayBackend final : public GuestPaymentBackend {
 public:
  // Keyed by function name. An entry answers each call of that name until it is replaced, and it
  // is looked up after the hold, so a test may still change the answer while a call waits.
  std::map<QString, Json> rpcReplies;
  std::map<QString, Reply> functionReplies;
  std::vector<QString> calls;
  std::vector<std::pair<QString, Json>> sent;  // each call with its arguments or body
  std::function<void(const QString&)> onInvoke;  // runs as a function call answers
  // The waiting call sleeps in 5 ms steps and looks at the flag again, which keeps the event loop
  // running. Clearing the flag is enough to release it; no signal is needed.
  bool holdRpc = false;                          // calls wait until released
  bool holdQuote = false;                        // the quote waits until released
  QCoro::Task<Json> rpc(QString function, Json args) override {
    // Recorded before the hold and before any throw, so count() and last() also see calls that are
    // still waiting or that end in an error. Several tests rely on this to detect a call that has
    // no answer set.
    calls.push_back(function);
    sent.emplace_back(function, args);
    while (holdRpc) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    // Fails an empty store id as a uuid parameter in the database would, so a summary that asks
    // before it knows its store gets an error here instead of a plausible gateway answer.
    if (function == "get_payment_gateway_info" && args.value("p_store_id", "").empty())
      throw std::runtime_error("invalid input syntax for type uuid");
    auto it = rpcReplies.find(function);
    if (it == rpcReplies.end()) throw std::runtime_error("network unreachable");
    Json answer = it->second;
    co_return answer;
  }
  QCoro::Task<Reply> invoke(QString function, Json body) override {
    calls.push_back(function);
    sent.emplace_back(function, body);
    while (holdQuote && function == "guest-order-quote") co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    Reply answer;
    // A non-empty chargeReplies takes precedence over functionReplies for this one function. With
    // {409, 200} the first charge gets the 409 and later ones the 200, because the front is erased
    // only while another reply follows it.
    if (function == "magensa-checkout" && !chargeReplies.empty()) {
      answer = chargeReplies.front();
      if (chargeReplies.size() > 1) chargeReplies.erase(chargeReplies.begin());
    } else {
      auto it = functionReplies.find(function);
      if (it == functionReplies.end()) throw std::runtime_error("http 500");
      answer = it->second;
    }
    // Runs while the caller is still suspended and after the answer has been copied into this
    // frame, so the hook may destroy the summary in the middle of its call. A call without an
    // answer throws above and never reaches the hook.
    if (onInvoke) onInvoke(function);
    co_return answer;
  }
  int count(const QString& function) const { return static_cast<int>(std::count(calls.begin(), calls.end(), function)); }
  // Each answer in turn; the last one stays.
  std::vector<Reply> chargeReplies;
  std::optional<Json> last(const QString& function) const {
    // Walks backwards so that the latest call wins when a function was called more than once. The
    // result is a copy and stays valid after `sent` is cleared.
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (it->first == function) return it->second;
    return std::nullopt;
  }
};

class SummarySnacks final : public SnackSink {
 public:
  std::vector<QString> shown;
  void showSnackBar(SnackBar snack) override { shown.push_back(snack.message); }
  // A null string when nothing was shown, so comparing it with an expected text fails cleanly
  // instead of reading past an empty list.
  QString last() const { return shown.empty() ? QString() : shown.back(); }
};

// Accepts each launch and notes the URL instead of opening a browser, so a hosted checkout can run
// inside the test.
class SummaryLauncher final : public UrlLauncher {
 public:
  std::vector<QUrl> opened;
  bool canLaunchUrl(const QUrl&) override { return true; }
  bool launchUrl(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
};

// Reads the button's "label" property. No button gives an empty string, which lets a table of
// cases write "" for "no main button" and compare it the same way as a text.
QString summaryLabel(QPushButton* b) { return b ? b->property("label").toString() : QString(); }

// Shared state for the widget tests. Declaration order matters: the box needs the directory's
// path, and since members are destroyed in reverse, the page goes before the session, the session
// before the context, and both before the fakes they hold references to.
struct SummaryFixture : ::testing::Test {
  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box = LocalBox::openFile(dir.filePath("pub.db"), "store_s1_public");
  testing::FakeStoreBackend storeBackend;
  SummaryOrderBackend orders;
  SummaryPayBackend pay;
  SummarySnacks snacks;
  SummaryLauncher launcher;
  // Stands still until tick() moves it. The checkout's timers are given this clock, so tests need
  // not wait real seconds for a payment status to be asked.
  testing::FakeClock clock{QDateTime(QDate(2026, 12, 17), QTime(12, 0))};
  std::unique_ptr<PublicStoreContext> context;
  std::unique_ptr<OnlineOrderSession> session;
  QWidget page;
  // What the card form hands back. Resetting it to nullopt plays a guest who cancels the form.
  std::optional<GuestCardFields> card = GuestCardFields{
      {"card_number", "4111111111111111"}, {"expiration", "1229"}, {"cvv", "123"}, {"card_holder_name", "Ada"}};
  int cardAsks = 0;
  bool holdCard = false;  // the form stays open until released
  std::vector<double> newTotalsAsked;  // the new totals the guest was asked to confirm
  bool confirmNewTotal = true;

  // The steps build on each other: the settings must be set before the context loads them, the
  // session takes the loaded context, and the table order must exist before order() can edit it.
  // The page is shown because a child widget is not visible until its parent is, and checkout()
  // and the note test look at isVisible().
  void SetUp() override {
    storeBackend.onlineSettings = Json{{"settings", {{"store_name", "Noodle Bar"}, {"allow_customer_note", true}}},
                                       {"menu", {{"menu", Json::object()}, {"modifier", Json::object()}}},
                                       {"order_template", {{"data", {{"order", Json::object()}}}}}};
    context = std::make_unique<PublicStoreContext>(box, "s1", storeBackend);
    QCoro::waitFor(context->load());
    session = std::make_unique<OnlineOrderSession>(box, *context, orders, "s1");
    (void)awaitTask(session->load());
    (void)awaitTask(session->initializeOrderForTable(std::string("t1")));
    page.resize(420, 700);
    page.show();
  }
  // Turns into an empty string once the session has dropped its order, so tests that need the id
  // after a payment take it beforehand.
  std::string orderId() const { return session->currentOrderId().value_or(""); }
  // Takes effect for summaries built afterwards. One that has already had its answer keeps it,
  // which is why a test that changes the gateway builds a second summary.
  void gateway(const char* word, bool configured) {
    pay.rpcReplies["get_payment_gateway_info"] = Json{{"payment_gateway", word}, {"cc_gateway_configured", configured}};
  }
  // The order's lines (sent or new) at 10.80 each and its payments, written through the
  // session, which reprices the order.
  void order(int sent, int fresh, Json payments = Json::array()) {
    // Replaces lines and payments wholesale, with the first `sent` lines marked as submitted.
    // order(2, 1) gives l0 and l1 sent and l2 new, 32.40 in all. The ids come from the index, so
    // the same arguments twice write the same content.
    QCoro::waitFor(session->editOrder(
        orderId(),
        [&](Json& o) {
          Json lines = Json::array();
          for (int i = 0; i < sent + fresh; ++i)
            lines.push_back(Json{{"id", "l" + std::to_string(i)}, {"kind", "ITEM"}, {"name", "Ramen"}, {"count", 1},
                                 {"unit_price", "10.80"}, {"submitted", i < sent}});
          o["data"]["details"] = lines;
          o["data"]["pay"] = payments;
        },
        -1));
  }
  ScanAndOrderTicketSummary::Inputs inputs(bool creditPay, bool cashPay, bool payBefore) {
    ScanAndOrderTicketSummary::Inputs in;
    in.orderId = orderId();
    in.storeId = "s1";
    in.creditPay = creditPay;
    in.cashPay = cashPay;
    in.payBeforeOrder = payBefore;
    in.returnUrl = "http://127.0.0.1/return";
    // Placement goes through the real session, so what lands in orders.submitted is what the
    // session built. The lambda holds the fixture, which must outlive the summary.
    in.onPlaceOrder = [this]() -> QCoro::Task<bool> { co_return co_await session->submitOrder(false); };
    return in;
  }
  std::unique_ptr<ScanAndOrderTicketSummary> make(ScanAndOrderTicketSummary::Inputs in) {
    ScanAndOrderTicketSummary::Deps d;
    d.backend = &pay;
    d.snacks = &snacks;
    d.checkout.launcher = &launcher;
    d.checkout.timers = &clock;
    d.cardFields = [this](double) -> QCoro::Task<std::optional<GuestCardFields>> {
      ++cardAsks;
      while (holdCard) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
      // Read after the hold, so a test can change the card while the form is open. The fixture
      // keeps its own value for the next time the form is asked for.
      std::optional<GuestCardFields> copy = card;
      co_return copy;
    };
    d.confirmNewTotal = [this](double amountDue) -> QCoro::Task<bool> {
      newTotalsAsked.push_back(amountDue);
      co_return confirmNewTotal;
    };
    // Taken before `in` is moved into the summary below; afterwards its storeId could no longer be
    // relied on.
    const bool storeKnown = !in.storeId.empty();
    // The page is the widget's parent, yet the returned pointer owns it. Deleting the summary
    // first takes it off the page's child list, so it is not deleted twice as long as it goes
    // before the page.
    auto s = std::make_unique<ScanAndOrderTicketSummary>(*session, *context, std::move(in), std::move(d), &page);
    s->show();
    // Without a store nothing is asked, so nothing loads.
    if (storeKnown) EXPECT_TRUE(testing::waitUntil([&] { return s->gatewayLoaded(); }));
    // Handles what loading has queued, so that the buttons a test reads next belong to the loaded
    // state.
    QCoreApplication::processEvents();
    return s;
  }
  // Call it only while the session has a current order: the lookup result is dereferenced
  // unchecked, and after a confirmed payment there is no current order to look up.
  const Json& held() const { return *session->getById(orderId()); }
  // Answers the charge as approved. The customer_transaction_id is what the recorded payment
  // carries as its id, which AMagensaPaymentLeavesNoPendingCheckoutRecord checks as "pay-1".
  void approveMagensa() {
    pay.functionReplies["magensa-checkout"] = {200, Json{{"success", true}, {"approved", true},
                                                         {"customer_transaction_id", "pay-1"}, {"transaction_id", "t-9"},
                                                         {"last4", "1111"}, {"message", "APPROVED"}}};
  }
  // Moving the clock may fire timers whose follow-up work is queued, so the events are handled
  // before the test goes on.
  void tick(int seconds) {
    clock.advanceSecs(seconds);
    QCoreApplication::processEvents();
  }
  // A dialog that was closed can still be a child of the page for a while, so visibility decides.
  // Null means no checkout is open.
  CodePayCheckoutDialog* checkout() const {
    for (auto* d : page.findChildren<CodePayCheckoutDialog*>())
      if (d->isVisible()) return d;
    return nullptr;
  }
};

// The values read from the order: amounts through safeFloat, fees above 0, the amount due.
TEST(SummaryDeriveTest, AmountsFromTheOrder) {
  const auto orderWith = [](Json o, Json details = Json::array(), Json pay = Json::array()) {
    return Json{{"data", {{"order", std::move(o)}, {"details", std::move(details)}, {"pay", std::move(pay)}}}};
  };
  struct Case {
    const char* name;
    Json order;
    // A balance of 12.40 wins over a grand total of 99, and without a balance the grand total of
    // 9.99 is used. With a cash discount of 0.60 the pay_by_credit figure of 22.20 is due, not the
    // balance of 21.60.
    double amountDue;
    QString cdLabel;
    // Of the four entries in the fee case two remain: the amount of 0 is dropped and the string
    // that is no map is skipped, while the fee without a name keeps its 0.25.
    std::vector<std::pair<QString, double>> fees;
  } cases[] = {
      {"balance", orderWith(Json{{"balance", "12.40"}, {"grand_total", "99"}}), 12.40, "Cash Discount", {}},
      {"no balance: grand total", orderWith(Json{{"grand_total", 9.99}}), 9.99, "Cash Discount", {}},
      {"cash discount: pay by credit",
       orderWith(Json{{"cd_dollar", "0.60"}, {"cd_text", "Cash saves"}, {"pay_by_credit", "22.20"}, {"balance", "21.60"}}),
       22.20, "Cash saves", {}},
      {"unreadable values are 0", orderWith(Json{{"balance", "abc"}, {"cd_dollar", "x"}}), 0, "Cash Discount", {}},
      {"fees above 0, in order, unnamed as Fee",
       orderWith(Json{{"fee", {{"data", {{"a", {{"name", "Service"}, {"amount", "1.50"}}}, {"b", {{"amount", 0}}},
                                        {"c", {{"amount", "0.25"}}}, {"d", "not a map"}}}}}}),
       0, "Cash Discount", {{"Service", 1.50}, {"Fee", 0.25}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = ScanAndOrderTicketSummary::derive(&c.order, false, false, false);
    EXPECT_DOUBLE_EQ(d.amountDue, c.amountDue);
    EXPECT_EQ(d.cdLabel, c.cdLabel);
    EXPECT_EQ(d.fees, c.fees);
  }

  // The third line has no "submitted" key and counts as new, so one line is sent and two are new.
  const Json lines = Json::array({Json{{"submitted", true}}, Json{{"submitted", false}}, Json{{"id", "x"}}});
  const Json mixed = orderWith(Json::object(), lines);
  const auto d = ScanAndOrderTicketSummary::derive(&mixed, true, false, true);
  EXPECT_EQ(d.newItemCount, 2);
  EXPECT_TRUE(d.hasSentItems);
  EXPECT_TRUE(d.cardReady);
  EXPECT_FALSE(d.payOptionsShown) << "new lines are sent first";

  // Only the last record matches: "a" has the gateway in another spelling and "b" is approved
  // already. The approval of "b" still makes the order paid, although "c" is pending beside it.
  const Json pay = Json::array({Json{{"gateway", "CodePay"}, {"status", "PENDING"}, {"id", "a"}},
                                Json{{"gateway", "codepay"}, {"status", "approved"}, {"id", "b"}},
                                Json{{"gateway", "codepay"}, {"status", "pending"}, {"id", "c"}}});
  const Json withPay = orderWith(Json::object(), Json::array({Json{{"submitted", true}}}), pay);
  EXPECT_EQ(ScanAndOrderTicketSummary::pendingPaymentId(&withPay), QString("c")) << "exact gateway, any case of status";
  EXPECT_TRUE(ScanAndOrderTicketSummary::derive(&withPay, true, true, true).isPaid);
  const Json none = orderWith(Json::object());
  EXPECT_EQ(ScanAndOrderTicketSummary::pendingPaymentId(&none), std::nullopt);
}

TEST_F(SummaryFixture, RowsAndButtons) {
  const Json approved = Json::array({Json{{"status", "approved"}, {"gateway", "magensa"}}});
  struct Case {
    const char* name;
    int sent, fresh;
    bool creditPay, cashPay, payBefore, configured;
    Json payments;
    QString main;  // empty: no main button
    bool mainEnabled;
    bool notice, payButton, counter;
  } cases[] = {
      {"all sent, card not configured, no cash", 2, 0, true, false, false, false, {}, "All items sent", false, false,
       false, false},
      {"all sent with cash", 2, 0, true, true, false, false, {}, "", false, true, false, true},
      {"all sent, card ready", 1, 0, true, false, false, true, {}, "", false, false, true, false},
      {"one new after sent", 2, 1, true, true, false, true, {}, "Send 1 New Item", true, false, false, false},
      {"three new after sent", 1, 3, false, false, false, false, {}, "Send 3 New Items", true, false, false, false},
      {"prepay configured", 0, 2, true, false, true, true, {}, "Checkout ($21.60)", true, false, false, false},
      {"prepay not configured", 0, 2, true, false, true, false, {}, "Send Order ($21.60)", true, false, false, false},
      {"approved, nothing new", 2, 0, true, true, false, true, approved, "Paid", false, false, false, false},
      {"no lines", 0, 0, true, true, false, true, {}, "Cart is empty", false, false, false, false},
  };
  // A fresh summary per case, built after the gateway answer and the lines are set. No quote
  // answer is given, so the quote call fails and the amounts are the session's own estimate: two
  // lines at 10.80 make the 21.60 in the prepay labels.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gateway("magensa", c.configured);
    // The `{}` in the table is a null Json, which is turned into the empty list that order() uses
    // by default.
    order(c.sent, c.fresh, c.payments.is_null() ? Json::array() : c.payments);
    auto s = make(inputs(c.creditPay, c.cashPay, c.payBefore));
    EXPECT_EQ(summaryLabel(s->mainButton()), c.main);
    if (s->mainButton()) EXPECT_EQ(s->mainButton()->isEnabled(), c.mainEnabled);
    EXPECT_EQ(s->notice() != nullptr, c.notice);
    EXPECT_EQ(s->payButton() != nullptr, c.payButton);
    EXPECT_EQ(s->counterButton() != nullptr, c.counter);
  }

  gateway("magensa", false);
  order(0, 2);
  auto s = make(inputs(false, false, false));
  using Rows = std::vector<std::pair<QString, QString>>;
  // The tax row stays at zero, so an order without tax still has three rows.
  EXPECT_EQ(s->rows(), (Rows{{"Subtotal", "$21.60"}, {"Tax", "$0.00"}, {"Total", "$21.60"}}));
  s->mainButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !orders.submitted.empty(); }));
  EXPECT_EQ(orders.submitted[0]["p_status"], "submitted") << "sent without a payment";
  EXPECT_TRUE(orders.submitted[0]["p_data"]["data"]["pay"].empty());
  EXPECT_EQ(pay.count("magensa-checkout"), 0);
}

TEST_F(SummaryFixture, OnlyProgressUntilTheGatewayAnswers) {
  gateway("codepay", true);
  order(0, 1);
  // Set before the summary is built, so that its gateway question is caught and waits.
  pay.holdRpc = true;
  ScanAndOrderTicketSummary::Deps d;
  d.backend = &pay;
  // Built directly because make() waits for the gateway answer, which cannot come while the call
  // is held. The dependencies left out are for presses, and this test makes none.
  ScanAndOrderTicketSummary s(*session, *context, inputs(true, false, true), d, &page);
  s.show();
  // Longer than several 5 ms rounds of the held call, so a summary that drew its content too early
  // would have had time to show it.
  QTest::qWait(30);
  EXPECT_FALSE(s.gatewayLoaded());
  EXPECT_EQ(s.mainButton(), nullptr) << "only the progress indicator";
  EXPECT_TRUE(s.rows().empty());
  pay.holdRpc = false;
  ASSERT_TRUE(testing::waitUntil([&] { return s.gatewayLoaded(); }));
  EXPECT_TRUE(summaryLabel(s.mainButton()).startsWith("Checkout"));
  EXPECT_EQ(pay.count("get_payment_gateway_info"), 1) << "asked once";
}

TEST_F(SummaryFixture, LoadingCounterAndNote) {
  // With no entries left the call throws, and the summary must still count as loaded, since make()
  // waits for that. Card payment is allowed but not usable, so the notice appears next to the
  // counter button.
  pay.rpcReplies.clear();  // the gateway question fails: magensa, not configured
  order(1, 0);
  auto s = make(inputs(true, true, false));
  EXPECT_TRUE(s->notice());
  s->counterButton()->click();
  EXPECT_EQ(snacks.last(), "Please pay at the counter when you pick up.");
  EXPECT_TRUE(orders.submitted.empty()) << "paying at the counter changes nothing";

  ASSERT_TRUE(s->noteField()->isVisible());
  s->noteField()->setPlainText("no onions");
  // The text reaches the order as it is typed, with no press or submission in between.
  EXPECT_EQ(held()["data"]["customer"]["cust_msg"], "no onions");
}

TEST_F(SummaryFixture, MagensaPrepay) {
  gateway("magensa", true);
  order(0, 2);
  card.reset();
  auto s = make(inputs(true, false, true));
  // A copy, not a reference, so the comparison after the cancelled form would reveal a payment
  // record left behind in the order.
  const Json before = held()["data"];
  s->mainButton()->click();
  // Both conditions are needed: processing() alone could also be false because the press had not
  // got anywhere yet, while cardAsks shows that the form was reached.
  ASSERT_TRUE(testing::waitUntil([&] { return cardAsks == 1 && !s->processing(); }));
  EXPECT_EQ(pay.count("magensa-checkout"), 0);
  EXPECT_TRUE(orders.submitted.empty()) << "a cancelled form places nothing";
  EXPECT_EQ(held()["data"], before);

  card = GuestCardFields{{"card_number", "4111111111111111"}, {"expiration", "1229"}, {"cvv", "1"}};
  approveMagensa();
  QCoreApplication::processEvents();
  // Must be attached before the press, because a spy does not see signals emitted earlier.
  QSignalSpy confirmedNotes(s.get(), &ScanAndOrderTicketSummary::paymentConfirmed);
  s->mainButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !orders.submitted.empty() && !s->processing(); }));
  const Json& sent = orders.submitted.back();
  EXPECT_EQ(sent["p_status"], "submitted");
  // What was paid stays to be read once the order has left the cart.
  ASSERT_EQ(confirmedNotes.size(), 1);
  EXPECT_EQ(confirmedNotes[0][0].toString(), "Order paid: $21.60");
  EXPECT_FALSE(confirmedNotes[0][1].toStringList().isEmpty()) << "the paid order's lines go with the note";
  // The number is the backend's, given when the order is placed: the page draws none.
  EXPECT_EQ(pay.count("next_daily_seq"), 0);
  EXPECT_FALSE(summaryOwnNumber(sent["p_data"])) << sent["p_data"].value("daily_seq", Json()).dump();
  ASSERT_EQ(sent["p_data"]["data"]["pay"].size(), 1u);
  EXPECT_EQ(sent["p_data"]["data"]["pay"][0]["status"], "APPROVED");
  // The payment record keeps the amount as text with two decimals, whereas the charge request
  // carries a number, as the tests that read body["amount"] show.
  EXPECT_EQ(sent["p_data"]["data"]["pay"][0]["amount"], "21.60");
  EXPECT_EQ(snacks.last(), "Payment confirmed! Thank you.");
  EXPECT_FALSE(session->currentOrderId().has_value()) << "the confirmed order is cleared";
}

TEST_F(SummaryFixture, ApprovalIsRecordedWhenTheSummaryWentAway) {
  gateway("magensa", true);
  order(0, 1);
  approveMagensa();
  auto s = make(inputs(true, false, true));
  const std::string id = orderId();
  // Deletes the summary while its charge is being answered. The quote has no answer here and
  // throws before the hook runs, so the charge is the call that triggers this; a further call
  // would reset an already empty pointer, which does nothing.
  pay.onInvoke = [&](const QString&) { s.reset(); };
  s->mainButton()->click();
  // Waits on the backend alone, since the summary is gone and cannot be asked whether it is
  // processing.
  ASSERT_TRUE(testing::waitUntil([&] { return !orders.submitted.empty(); }));
  EXPECT_EQ(orders.submitted.back()["p_data"]["data"]["pay"][0]["status"], "APPROVED");
  EXPECT_FALSE(summaryOwnNumber(orders.submitted.back()["p_data"]));
  EXPECT_EQ(pay.count("next_daily_seq"), 0);
  EXPECT_TRUE(snacks.shown.empty()) << "no snack over a page that is gone";
}

TEST_F(SummaryFixture, AFailedPlacementKeepsTheChargeAndRetriesWithoutCharging) {
  gateway("magensa", true);
  order(0, 1);
  approveMagensa();
  // Fails the placement that follows the charge, while the charge itself succeeds. The approved
  // record in the order is what the second press must build on.
  orders.failures = 1;
  auto s = make(inputs(true, false, true));
  s->mainButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !snacks.shown.empty() && !s->processing(); }));
  EXPECT_EQ(snacks.last(), "Error: the order could not be sent to the store");
  EXPECT_EQ(held()["data"]["pay"][0]["status"], "APPROVED") << "the charge stays recorded";
  EXPECT_FALSE(summaryOwnNumber(held())) << "an order not placed has no number";
  // The button may be rebuilt or disabled for a moment after the failed attempt, and click() on a
  // disabled button does nothing, so the retry waits until it can be pressed.
  ASSERT_TRUE(testing::waitUntil([&] { return s->mainButton() && s->mainButton()->isEnabled(); }));

  s->mainButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !orders.submitted.empty() && !s->processing(); }));
  EXPECT_EQ(pay.count("magensa-checkout"), 1) << "the retry does not charge again";
  EXPECT_EQ(cardAsks, 1);
  EXPECT_EQ(orders.submitted.back()["p_data"]["data"]["pay"].size(), 1u);
  EXPECT_EQ(snacks.last(), "Payment confirmed! Thank you.");
}

TEST_F(SummaryFixture, CodePayPrepayCancelledThenPaid) {
  gateway("codepay", true);
  order(0, 1);
  pay.functionReplies["codepay-checkout"] = {200, Json{{"success", true}, {"checkout_url", "http://127.0.0.1/checkout/x"}}};
  pay.rpcReplies["get_online_order_payment_status"] = Json{{"status", "CANCELLED"}};
  auto s = make(inputs(true, false, true));
  s->mainButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return checkout() != nullptr; }));
  // With this gateway the order is placed first, as pending_payment, and the checkout opens
  // afterwards. The magensa flow does it the other way round: charge first, then place as
  // submitted.
  ASSERT_EQ(orders.submitted.size(), 1u);
  EXPECT_EQ(orders.submitted[0]["p_status"], "pending_payment");
  // Kept to prove that the second attempt reopens this record. A new checkout is requested for it,
  // so the call count rises to 2 while the order still has one payment.
  const std::string paymentId = held()["data"]["pay"][0]["id"];
  tick(3);
  ASSERT_TRUE(testing::waitUntil([&] { return !s->processing(); }));
  EXPECT_TRUE(session->currentOrderId().has_value()) << "the placed order stays with its pending record";
  ASSERT_TRUE(testing::waitUntil([&] { return s->payButton() != nullptr; }));
  EXPECT_TRUE(s->payButton()->text().endsWith("Pay $10.80")) << s->payButton()->text().toStdString();

  pay.rpcReplies["get_online_order_payment_status"] = Json{{"status", "APPROVED"}};
  s->payButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return checkout() != nullptr; }));
  EXPECT_EQ(pay.count("codepay-checkout"), 2);
  EXPECT_EQ(held()["data"]["pay"].size(), 1u) << "the same pending record is reopened";
  EXPECT_EQ(held()["data"]["pay"][0]["id"], paymentId);
  // The approved path is given one second more than the cancelled one before the test waits for
  // processing to end.
  tick(3);
  tick(1);
  ASSERT_TRUE(testing::waitUntil([&] { return !s->processing(); }));
  EXPECT_EQ(snacks.last(), "Payment confirmed! Thank you.");
  EXPECT_FALSE(session->currentOrderId().has_value());
}

TEST_F(SummaryFixture, PayWithoutPendingRecordAndBusyPresses) {
  gateway("codepay", true);
  order(1, 0);
  auto s = make(inputs(true, false, false));
  // The line counts as sent but the order has no payment record, and a hosted checkout for a
  // placed order needs a pending one to continue. The press therefore ends in an error and opens
  // nothing.
  s->payButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !snacks.shown.empty() && !s->processing(); }));
  EXPECT_EQ(snacks.last(), "Error: No pending payment record found. Please contact support.");

  // Magensa: the second press while the form is open does nothing.
  gateway("magensa", true);
  approveMagensa();
  auto m = make(inputs(true, false, false));
  holdCard = true;
  QPushButton* button = m->payButton();
  ASSERT_TRUE(button);
  button->click();
  ASSERT_TRUE(testing::waitUntil([&] { return cardAsks == 1; }));
  // Fetched again instead of using `button`, because starting the payment may redraw the buttons
  // and leave the old pointer dangling.
  ASSERT_TRUE(m->payButton());
  EXPECT_FALSE(m->payButton()->isEnabled());
  // Emits the signal itself, since click() on a disabled button is ignored by Qt. This gets past
  // the disabled state and checks that the handler also turns away a second press while the first
  // is running.
  emit m->payButton()->clicked();
  holdCard = false;
  ASSERT_TRUE(testing::waitUntil([&] { return !m->processing() && !orders.submitted.empty(); }));
  EXPECT_EQ(cardAsks, 1);
  EXPECT_EQ(pay.count("magensa-checkout"), 1);
  EXPECT_EQ(orders.submitted.back()["p_data"]["data"]["pay"][0]["status"], "APPROVED") << "persisted with the payment";
}

TEST_F(SummaryFixture, ACardPaymentTheStoreMissedIsSentAgainWithoutChargingAgain) {
  gateway("magensa", true);
  order(1, 0);
  approveMagensa();
  // Enough failures for the press to end with an error and nothing accepted. The send that gets
  // through later happens without a second press.
  orders.failures = 2;
  auto s = make(inputs(true, false, false));
  ASSERT_TRUE(s->payButton());
  s->payButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !snacks.shown.empty() && !s->processing(); }));
  EXPECT_TRUE(snacks.last().startsWith("Error: the payment could not be sent to the store")) << snacks.last().toStdString();
  EXPECT_EQ(held()["data"]["pay"][0]["status"], "APPROVED") << "the charge stays with the order";
  EXPECT_TRUE(orders.submitted.empty());

  // The longer limit is for the resend, which comes by itself after a real delay, not on the fake
  // clock.
  ASSERT_TRUE(testing::waitUntil([&] { return !orders.submitted.empty(); }, 10000)) << "the paid order is sent again";
  EXPECT_EQ(orders.submitted.back()["p_data"]["data"]["pay"][0]["status"], "APPROVED");
  EXPECT_EQ(pay.count("magensa-checkout"), 1) << "the card is charged once";
  EXPECT_EQ(cardAsks, 1);
  ASSERT_TRUE(testing::waitUntil([&] { return snacks.last() == "Payment confirmed! Thank you."; }));
  EXPECT_FALSE(session->currentOrderId().has_value());
}

// A station's cash payment of part of the table's order: the backend's amount due is
// what the summary shows and the card is charged for.
TEST_F(SummaryFixture, TheBackendsAmountDueIsShownAndCharged) {
  gateway("magensa", true);
  order(1, 0);
  orders.reply = Json{{"uuid", "x"}, {"status", "submitted"}, {"grand_total", "10.80"}, {"amount_due", "4.30"}};
  // Sends the order once so that the session takes in the reply. The order is worth 10.80 and 4.30
  // of it is due, as if 6.50 had been paid elsewhere; the summary built next must show the smaller
  // figure.
  ASSERT_TRUE(awaitTask(session->persistOrderUpdate()));
  approveMagensa();
  auto s = make(inputs(true, false, false));
  ASSERT_TRUE(s->payButton());
  EXPECT_TRUE(s->payButton()->text().endsWith("$4.30")) << s->payButton()->text().toStdString();
  s->payButton()->click();
  // Waits for the charge and not for a submission, because the update sent above has already put
  // an entry in orders.submitted.
  ASSERT_TRUE(testing::waitUntil([&] { return !s->processing() && pay.count("magensa-checkout") == 1; }));
  for (const auto& [function, body] : pay.sent)
    if (function == "magensa-checkout") EXPECT_EQ(body["amount"], 4.3);
}

// A check the station closed is asked about before the card: nothing is charged.
TEST_F(SummaryFixture, AClosedCheckTakesNoPayment) {
  gateway("magensa", true);
  order(1, 0);
  approveMagensa();
  // The session has not heard of the change, so the pay button is still there. The press asks for
  // the status first and stops before the card form opens.
  orders.status = "completed";
  auto s = make(inputs(true, false, false));
  ASSERT_TRUE(s->payButton());
  s->payButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !snacks.shown.empty() && !s->processing(); }));
  EXPECT_EQ(snacks.last(), "This order has been closed. Starting a new order.");
  EXPECT_EQ(pay.count("magensa-checkout"), 0) << "no charge for a closed check";
  EXPECT_EQ(cardAsks, 0);
  EXPECT_FALSE(session->currentOrderId().has_value());
}

// The check closes between the charge and its placement: the approval stays with the
// order in the guest's history, the store is told, and the guest hears of the refund.
TEST_F(SummaryFixture, AnApprovalThatMeetsAClosedCheckIsKeptAndShownToTheStation) {
  gateway("magensa", true);
  order(1, 0);
  approveMagensa();
  // The status stays "submitted", so the check before the charge passes and the closed order is
  // met only when the approved payment is sent.
  orders.refusal = "http 503 55000: the order is closed";
  pay.rpcReplies["report_guest_charge_unplaced"] = true;
  // Taken before the press, because the session lets go of the order and orderId() would be empty
  // by the time it is compared.
  const std::string id = session->currentOrderId().value_or("");
  auto s = make(inputs(true, false, false));
  ASSERT_TRUE(s->payButton());
  s->payButton()->click();
  // The refused submission never appears in orders.submitted, so the report to the store is the
  // sign that the flow has got to its end.
  ASSERT_TRUE(testing::waitUntil([&] { return !s->processing() && pay.count("report_guest_charge_unplaced") == 1; }));
  EXPECT_EQ(pay.count("magensa-checkout"), 1);
  EXPECT_EQ(snacks.last(),
            "The order was closed before your payment reached it: the payment will be refunded at the counter.");
  EXPECT_EQ(pay.sent.back().second["p_order_uuid"], id);
  EXPECT_FALSE(pay.sent.back().second["p_payment_id"].get<std::string>().empty());
  EXPECT_FALSE(session->currentOrderId().has_value());
  ASSERT_FALSE(session->orderHistory().empty()) << "the approved record is not thrown away";
  EXPECT_EQ(session->orderHistory().front()["uuid"], id);
  EXPECT_EQ(session->orderHistory().front()["data"]["pay"][0]["status"], "APPROVED");
}

// The cart pane builds its summary before it knows the store: the store it learns later is
// the one the gateway is asked about and the card is charged for.
TEST(SummaryPaidNote, NamesTheOrderAndWhatWasPaid) {
  // Just the first record counts: the 1.00 is voided and the 5.00 is pending, which leaves 21.60.
  // A record without "total" is read by its "amount", as the 4.00 below shows, and a daily number
  // of -1 is left out of the note.
  const Json numbered = Json::parse(R"({"daily_seq": 12, "data": {"pay": [
      {"status": "APPROVED", "total": "21.60"}, {"status": "APPROVED", "amount": "1.00", "voided": true},
      {"status": "PENDING", "total": "5.00"}]}})");
  EXPECT_EQ(ScanAndOrderTicketSummary::paidNote(numbered), "Order #12 paid: $21.60");
  EXPECT_EQ(ScanAndOrderTicketSummary::paidNote(Json::parse(R"({"daily_seq": -1, "data": {"pay": [
      {"status": "approved", "amount": "4.00"}]}})")),
            "Order paid: $4.00");
}

TEST(SummaryPaidNote, ListsThePaidOrdersLinesAsSent) {
  const Json order = Json::parse(R"({"data": {"details": [
      {"id": "a", "name": "Spring Rolls", "count": 2, "submitted": true},
      {"id": "b", "name": "Pho", "count": 1, "submitted": true}]}})");
  // The lines come in the order's own sequence, with the count before the name. An order without
  // data gives an empty list and no error.
  EXPECT_EQ(ScanAndOrderTicketSummary::paidLines(order), (QStringList{"2 × Spring Rolls", "1 × Pho"}));
  EXPECT_TRUE(ScanAndOrderTicketSummary::paidLines(Json::object()).isEmpty());
}

TEST_F(SummaryFixture, ASummaryThatLearnsItsStoreLaterAsksAndChargesForThatStore) {
  gateway("magensa", true);
  order(1, 0);
  approveMagensa();
  ScanAndOrderTicketSummary::Inputs unknown = inputs(true, false, false);
  // An empty store id also makes make() return without waiting for the gateway, since no question
  // goes out.
  unknown.storeId.clear();
  auto s = make(std::move(unknown));
  // Gives a question asked too early the time to be recorded, so that the count of 0 means
  // something.
  QTest::qWait(20);
  EXPECT_EQ(pay.count("get_payment_gateway_info"), 0) << "asked before the store was known";
  // Handing over the store is what sets off the gateway question. The later charge has to name
  // that store too, not the empty id the summary was built with.
  s->setInputs(inputs(true, false, false));
  ASSERT_TRUE(testing::waitUntil([&] { return s->gatewayLoaded() && s->payButton(); }));
  EXPECT_EQ(pay.count("get_payment_gateway_info"), 1);
  ASSERT_TRUE(pay.last("get_payment_gateway_info"));
  EXPECT_EQ(pay.last("get_payment_gateway_info")->value("p_store_id", ""), "s1");
  s->payButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !orders.submitted.empty() && !s->processing(); }));
  ASSERT_TRUE(pay.last("magensa-checkout"));
  EXPECT_EQ(pay.last("magensa-checkout")->value("store_id", ""), "s1");
  EXPECT_EQ(orders.submitted.back()["p_data"]["data"]["pay"][0]["status"], "APPROVED");
}

// The backend's quote: its figures replace the estimate, for the order as it is now only.
Json summaryQuote(const char* due) {
  // Nothing is paid yet, so `due` serves as both the grand total and the amount due. For 25.54 the
  // parts add up: 21.60 + 2.16 + 1.78. The later 38.31 changes the total alone, which is enough to
  // tell the two quotes apart.
  return Json{{"subtotal", "21.60"},  {"discount", "0.00"},
              {"fees", {{{"key", "service"}, {"name", "Dine-in Service"}, {"amount", "2.16"}}}},
              {"service_charge", "0.00"}, {"tax", "1.78"}, {"tip", "0.00"}, {"grand_total", due},
              {"paid", "0.00"}, {"amount_due", due}};
}

TEST_F(SummaryFixture, TheQuoteReplacesTheEstimateOnceItAnswers) {
  gateway("magensa", true);
  order(0, 2);
  pay.functionReplies["guest-order-quote"] = GuestPaymentBackend::Reply{200, summaryQuote("25.54")};
  // Held from the start so that the estimate can be seen. make() returns all the same, because it
  // waits for the gateway and not for the quote.
  pay.holdQuote = true;
  auto s = make(inputs(true, false, true));
  using Rows = std::vector<std::pair<QString, QString>>;
  EXPECT_FALSE(s->quoted());
  EXPECT_EQ(summaryLabel(s->mainButton()), "Checkout ($21.60)") << "the estimate while the quote is out";
  pay.holdQuote = false;
  ASSERT_TRUE(testing::waitUntil([&] { return s->quoted(); }));
  // The fee gets its own row under the name from the quote, between subtotal and tax. The
  // discount, service charge and tip of 0.00 add no rows.
  EXPECT_EQ(s->rows(), (Rows{{"Subtotal", "$21.60"}, {"Dine-in Service", "$2.16"}, {"Tax", "$1.78"}, {"Total", "$25.54"}}));
  EXPECT_EQ(summaryLabel(s->mainButton()), "Checkout ($25.54)");
  const std::optional<Json> asked = pay.last("guest-order-quote");
  ASSERT_TRUE(asked);
  EXPECT_EQ((*asked)["p_uuid"], orderId());
  EXPECT_EQ((*asked)["p_store_id"], "s1");
  EXPECT_EQ((*asked)["p_table_id"], "t1");
  EXPECT_EQ((*asked)["p_data"]["data"]["details"].size(), 2u);
  // Remembered as a base, because the checks below are about further questions and not about how
  // many were asked while loading.
  const int asks = pay.count("guest-order-quote");

  // A redraw of the same order asks nothing more; a changed order shows its estimate
  // until its own quote answers.
  order(0, 2);
  QCoreApplication::processEvents();
  EXPECT_EQ(pay.count("guest-order-quote"), asks);
  // The hold and the new answer are set before the order changes, so the question that the change
  // sets off is caught. Meanwhile three lines at 10.80 give the estimate of 32.40, and the quoted
  // 25.54 must not linger.
  pay.holdQuote = true;
  pay.functionReplies["guest-order-quote"] = GuestPaymentBackend::Reply{200, summaryQuote("38.31")};
  order(0, 3);
  ASSERT_TRUE(testing::waitUntil([&] { return pay.count("guest-order-quote") == asks + 1; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(s->quoted());
  EXPECT_EQ(summaryLabel(s->mainButton()), "Checkout ($32.40)") << "the old quote is not the new cart's";
  pay.holdQuote = false;
  ASSERT_TRUE(testing::waitUntil([&] { return s->quoted(); }));
  EXPECT_EQ(summaryLabel(s->mainButton()), "Checkout ($38.31)");

  approveMagensa();
  s->mainButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !orders.submitted.empty() && !s->processing(); }));
  EXPECT_EQ((*pay.last("magensa-checkout"))["amount"], 38.31) << "the card is charged the quoted amount";
  EXPECT_EQ(orders.submitted.back()["p_data"]["data"]["pay"][0]["amount"], "38.31");
}

// A table order the card pays before it is placed is quoted as the pending order it
// becomes; one paid after it is placed is quoted as sent.
TEST_F(SummaryFixture, TheQuoteAsksForTheStatusPlacingWouldAskFor) {
  gateway("magensa", true);
  order(0, 1);
  struct Case {
    const char* what;
    bool creditPay, cashPay, payBefore;
    const char* status;
  } cases[] = {{"pay before ordering", true, false, true, "pending_payment"},
               {"pay after ordering, no cash", true, false, false, "submitted"},
               {"cash only", false, true, true, "submitted"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both lists are emptied, since count() reads `calls` and last() reads `sent`; a leftover from
    // the previous case would satisfy the wait at once. The quote has no answer here, but the
    // request is recorded before it fails, and the request is what is checked.
    pay.sent.clear();
    pay.calls.clear();
    auto s = make(inputs(c.creditPay, c.cashPay, c.payBefore));
    ASSERT_TRUE(testing::waitUntil([&] { return pay.count("guest-order-quote") > 0; }));
    EXPECT_EQ((*pay.last("guest-order-quote"))["p_status"], c.status);
  }
}

TEST_F(SummaryFixture, AQuoteThatFailsLeavesTheEstimate) {
  gateway("magensa", true);
  order(0, 2);
  // Three ways to get no usable quote: the call fails, amount_due is missing, or it cannot be
  // read. In the last two a grand total of 9.00 is present and must not be used in its place.
  for (Json reply : {Json(), Json{{"grand_total", "9.00"}}, Json{{"amount_due", "x"}, {"grand_total", "9.00"}}}) {
    SCOPED_TRACE(reply.dump());
    if (reply.is_null()) pay.functionReplies.erase("guest-order-quote");  // the call fails
    else pay.functionReplies["guest-order-quote"] = GuestPaymentBackend::Reply{200, reply};
    auto s = make(inputs(true, false, true));
    ASSERT_TRUE(testing::waitUntil([&] { return pay.count("guest-order-quote") > 0; }));
    // The count goes up when the call starts, so a little more time is given for the answer to be
    // handled before checking that it changed nothing.
    QTest::qWait(20);
    EXPECT_FALSE(s->quoted());
    EXPECT_EQ(summaryLabel(s->mainButton()), "Checkout ($21.60)");
    // Reset so that the next round waits for its own question.
    pay.calls.clear();
  }
}

// A charge refused because the total moved shows the new total; the guest's yes charges
// the same card for it, a no charges nothing.
TEST_F(SummaryFixture, ANewTotalIsConfirmedBeforeTheCardIsChargedForIt) {
  gateway("magensa", true);
  const GuestPaymentBackend::Reply moved{
      409, Json{{"success", false}, {"error", "a price changed: please review your cart"}, {"amount_due", "23.10"}}};
  const GuestPaymentBackend::Reply approved{
      200, Json{{"success", true}, {"approved", true}, {"customer_transaction_id", "pay-2"}, {"transaction_id", "t-2"},
                {"last4", "1111"}, {"message", "APPROVED"}}};
  struct Case {
    const char* name;
    bool confirm;
    int charges;
    const char* recorded;  // the approved record's amount; none: nothing recorded
  } cases[] = {{"confirmed", true, 2, "23.10"}, {"declined", false, 1, nullptr}};
  // Each round starts with a table order of its own, as the confirmed round ends with the order
  // cleared from the session, and with empty records, so that the counts belong to that round.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)awaitTask(session->initializeOrderForTable(std::string("t1")));
    order(0, 2);
    pay.sent.clear();
    pay.calls.clear();
    newTotalsAsked.clear();
    orders.submitted.clear();
    // The first charge is refused with 23.10 as the amount due, and the second would be approved.
    // In the declined round the second reply is never used.
    pay.chargeReplies = {moved, approved};
    confirmNewTotal = c.confirm;
    auto s = make(inputs(true, false, true));
    s->mainButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return !s->processing(); }));
    EXPECT_EQ(newTotalsAsked, std::vector<double>{23.10});
    // Stops the test on a wrong count, because amounts and ids are read by index below.
    ASSERT_EQ(pay.count("magensa-checkout"), c.charges);
    std::vector<Json> amounts, ids;
    for (const auto& [function, body] : pay.sent)
      if (function == "magensa-checkout") {
        amounts.push_back(body["amount"]);
        ids.push_back(body["payment_id"]);
      }
    // The first attempt asks for the estimate, two lines at 10.80, as this test gives no quote
    // answer.
    EXPECT_EQ(amounts[0], 21.6);
    if (c.recorded) {
      EXPECT_EQ(amounts[1], 23.1) << "charged the confirmed total";
      EXPECT_NE(ids[0], ids[1]) << "a new payment id for the new charge";
      ASSERT_FALSE(orders.submitted.empty());
      EXPECT_EQ(orders.submitted.back()["p_data"]["data"]["pay"][0]["amount"], c.recorded);
    } else {
      EXPECT_TRUE(orders.submitted.empty()) << "nothing placed without a charge";
      EXPECT_EQ(summaryLabel(s->mainButton()), "Checkout ($23.10)") << "the new total stays shown";
    }
  }
}

// A card charged in the app leaves no hosted-checkout record behind: the placement's
// pending record would stay on the paid order as a pending credit of nothing.
TEST_F(SummaryFixture, AMagensaPaymentLeavesNoPendingCheckoutRecord) {
  gateway("magensa", true);
  const Json pending{{"id", "p-open"}, {"kind", "codepay_hosted"}, {"gateway", "codepay"}, {"method", "CREDIT"},
                     {"status", "PENDING"}, {"amount", "21.60"}};
  const Json other{{"id", "declined-1"}, {"gateway", "magensa"}, {"status", "DECLINED"}, {"amount", "21.60"}};
  // Two sent lines with an open hosted checkout and a declined card attempt. Both records are from
  // before this payment, and just the first may go.
  order(2, 0, Json::array({pending, other}));
  approveMagensa();
  auto s = make(inputs(true, false, false));
  ASSERT_TRUE(s->payButton());
  s->payButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !orders.submitted.empty() && !s->processing(); }));
  std::vector<std::string> ids;
  for (const Json& p : orders.submitted.back()["p_data"]["data"]["pay"]) ids.push_back(p.value("id", ""));
  // The declined attempt stays as history, "p-open" is gone, and the new approval comes last under
  // the id from approveMagensa().
  EXPECT_EQ(ids, (std::vector<std::string>{"declined-1", "pay-1"})) << "only the hosted checkout's record goes";
}

}  // namespace
}  // namespace kestrio
