#include "app/apps/online_order/widgets/payment_step.h"
#include "app/apps/online_order/widgets/receipt_step.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/apps/kestrio_online/widgets/codepay_checkout_dialog.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/url_launcher.h"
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
bool payStepOwnNumber(const Json& order) {
  // A value that is not an object, and an order without the key, both become null here and so
  // count as having no number. So do 0 and -1: of 642, 0, -1 and a missing key, just 642 gives
  // true.
  const Json seq = order.is_object() ? order.value("daily_seq", Json()) : Json();
  return seq.is_number() && seq.get<double>() > 0;
}

// Records every submission; `failures` of them fail first.
class PayStepOrderBackend final : public GuestOrderBackend {
 public:
  // Holds the accepted submissions; one that fails is counted off `failures` and leaves no entry,
  // so the size tells how often an order really got through.
  std::vector<Json> submitted;
  int failures = 0;
  QCoro::Task<Result<GuestCallOutcome, Json>> orderForTable(QString, QString, QString, QString) override {
    co_return Result<GuestCallOutcome, Json>::success(GuestCallOutcome::ok, Json());
  }
  // The failure branch answers with a failed outcome rather than throwing, which is how the
  // session sees an order that did not go through.
  QCoro::Task<Result<GuestCallOutcome, Json>> submit(Json params) override {
    if (failures > 0) {
      --failures;
      co_return Result<GuestCallOutcome, Json>::failure(GuestCallOutcome::failed, "offline");
    }
    submitted.push_back(params);
    co_return Result<GuestCallOutcome, Json>::success(GuestCallOutcome::ok, {});
  }
  QCoro::Task<Result<GuestCallOutcome, std::optional<std::string>>> orderStatus(QString, QString, QString) override {
    co_return Result<GuestCallOutcome, std::optional<std::string>>::success(GuestCallOutcome::ok, std::nullopt);
  }
};

// The guest payment calls answered from tables; a missing answer fails the call.
class PayStepBackend final : public GuestPaymentBackend {
 public:
  // Both tables are keyed by the function's name and are read at the time of the call, so a test
  // can change an answer between two presses of the same step.
  std::map<QString, Json> rpcReplies;
  std::map<QString, Reply> functionReplies;
  std::vector<std::pair<QString, Json>> calls;
  // Runs inside invoke() once the answer is chosen but before it is handed back, which lets a test
  // change the world while a charge is in flight.
  std::function<void(const QString&)> onInvoke;
  std::vector<Reply> chargeReplies;  // each charge's answer in turn; the last one stays
  // The call is logged before the lookup, so count() includes calls that fail for want of an
  // answer. The throw happens inside the coroutine and reaches whoever awaits the task.
  QCoro::Task<Json> rpc(QString function, Json args) override {
    calls.emplace_back(function, args);
    auto it = rpcReplies.find(function);
    if (it == rpcReplies.end()) throw std::runtime_error("network unreachable");
    Json answer = it->second;
    // The answer is a copy, so later edits of the table by a test cannot alter a reply already on
    // its way.
    co_return answer;
  }
  QCoro::Task<Reply> invoke(QString function, Json body) override {
    calls.emplace_back(function, body);
    Reply answer;
    // Scripted charge answers win over the table's entry for the same function. With two of them,
    // the first charge takes the front one and drops it; the second charge and later ones get the
    // one that remains.
    if (function == "magensa-checkout" && !chargeReplies.empty()) {
      answer = chargeReplies.front();
      if (chargeReplies.size() > 1) chargeReplies.erase(chargeReplies.begin());
    } else {
      auto it = functionReplies.find(function);
      if (it == functionReplies.end()) throw std::runtime_error("http 500");
      answer = it->second;
    }
    // The answer is already a local copy in the coroutine, so the hook may destroy the step that
    // asked without touching the reply.
    if (onInvoke) onInvoke(function);
    co_return answer;
  }
  int count(const QString& function) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.first == function; }));
  }
  // Searches from the newest call back, so a repeated charge yields its latest body. A function
  // that was not called gives a null value, which makes the comparisons in the tests fail instead
  // of reading stale data.
  Json last(const QString& function) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->first == function) return it->second;
    return nullptr;
  }
};

// Keeps the messages in order of appearance; last() gives an empty string when none was shown, so
// a test can compare without checking first.
class PayStepSnacks final : public SnackSink {
 public:
  std::vector<QString> shown;
  void showSnackBar(SnackBar snack) override { shown.push_back(snack.message); }
  QString last() const { return shown.empty() ? QString() : shown.back(); }
};

// Claims it can open any address and reports success, but merely records it, so a checkout runs on
// without a real browser.
class PayStepLauncher final : public UrlLauncher {
 public:
  std::vector<QUrl> opened;
  bool canLaunchUrl(const QUrl&) override { return true; }
  bool launchUrl(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
};

// Members are destroyed in reverse order of declaration, and the order here matters. The page,
// with any dialog still under it, goes before the session, the context and the backends, which
// have to outlive the step's flows. The temporary directory comes first because the box keeps its
// file inside it.
struct PayStepFixture : ::testing::Test {
  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box = LocalBox::openFile(dir.filePath("pub.db"), "store_s1_public");
  testing::FakeStoreBackend storeBackend;
  PayStepOrderBackend orders;
  PayStepBackend pay;
  PayStepSnacks snacks;
  PayStepLauncher launcher;
  // Time stands at noon until a test calls tick(), so checkout polling happens at known moments
  // and not by real waiting.
  testing::FakeClock clock{QDateTime(QDate(2026, 12, 17), QTime(12, 0))};
  std::unique_ptr<PublicStoreContext> context;
  std::unique_ptr<OnlineOrderSession> session;
  QWidget page;
  // The page's place-order operation: `placeFailures` presses report a failure; an order
  // placed before with nothing new counts as placed.
  int placeCalls = 0;
  int placeFailures = 0;
  std::vector<Json> atPlacement;  // the order as each placement found it
  std::vector<online_receipt::OrderReceiptData> paid;
  // The amounts the step asked the guest to accept; staying empty proves that no new total came
  // up.
  std::vector<double> newTotalsAsked;

  void SetUp() override {
    storeBackend.onlineSettings =
        Json{{"settings", {{"store_name", "Noodle Bar"}, {"store_phone", "555-0100"}}},
             {"menu", {{"menu", Json::object()}, {"modifier", Json::object()}}},
             {"order_template", {{"data", {{"order", Json::object()}}}}}};
    // The context is loaded to the end before the session is built on it, so the session starts
    // with the store's settings in place.
    context = std::make_unique<PublicStoreContext>(box, "s1", storeBackend);
    QCoro::waitFor(context->load());
    session = std::make_unique<OnlineOrderSession>(box, *context, orders, "s1");
    (void)awaitTask(session->load());
    // Leaves the session with a current order, which orderId(), lines() and write() depend on.
    // Tests make the same call again after a payment, since a finished flow takes the order away.
    ASSERT_NE(session->getCurrentOnlineOrder(), nullptr);
    page.resize(420, 900);
    // The page has to be shown: a child counts as visible only when its ancestors are, and
    // checkout() looks for a visible dialog.
    page.show();
  }
  void TearDown() override {
    // Two rounds, so that events posted while handling the first batch also run while the session
    // and the backends still exist.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  std::string orderId() const { return session->currentOrderId().value_or(""); }
  // Sets the answer to the step's opening question, so call it before make(). Without it, and with
  // no other entry, the request fails and the step keeps its start values.
  void gateway(const char* word, bool configured) {
    pay.rpcReplies["get_payment_gateway_info"] = Json{{"payment_gateway", word}, {"cc_gateway_configured", configured}};
  }
  // Two lines of 10.80, repriced by the session.
  void lines(int count = 2) {
    // Replaces the order's lines instead of adding to them. Two lines of 10.80 give the 21.60 seen
    // in the labels and one gives 10.80. The lines carry no "submitted" mark, so the placement
    // operation takes them as new.
    QCoro::waitFor(session->editOrder(
        orderId(),
        [&](Json& o) {
          Json ls = Json::array();
          for (int i = 0; i < count; ++i)
            ls.push_back(Json{{"id", "l" + std::to_string(i)}, {"kind", "ITEM"}, {"name", "Ramen"}, {"count", 1},
                              {"unit_price", "10.80"}});
          o["data"]["details"] = ls;
        },
        -1));
  }
  // The held order with `change` applied and no repricing: amounts as written.
  void write(const std::function<void(Json&)>& change) {
    // Works on a copy and puts it back whole, so the session sees one complete replacement. The
    // order must exist, as the lookup is dereferenced directly.
    Json o = *session->getById(orderId());
    change(o);
    session->replaceOrder(orderId(), o);
  }
  OnlineOrderPaymentStep::Inputs inputs(bool creditPay, bool cashPay, QString name = "Ada") {
    OnlineOrderPaymentStep::Inputs in;
    in.orderId = QString::fromStdString(orderId());
    in.storeId = "s1";
    in.creditPay = creditPay;
    in.cashPay = cashPay;
    in.returnUrl = "http://127.0.0.1/return";
    in.customerName = std::move(name);
    // Stands for the page's own placement. It captures the fixture, so the fixture must outlive
    // any step or panel that was given these inputs.
    in.onPlaceOrder = [this](bool withCredit) -> QCoro::Task<bool> {
      ++placeCalls;
      const Json* held = session->currentOrder();
      // The copy is taken before the outcome is decided, so failed presses leave an entry too.
      // That is what lets a test prove that an approval was on the order before placement began.
      if (held) atPlacement.push_back(*held);
      // A scripted failure returns before the session is asked, so nothing reaches the order
      // backend and its list of submissions stays as it was.
      if (placeFailures > 0) {
        --placeFailures;
        co_return false;
      }
      if (!held) co_return false;
      // One line without the "submitted" mark is enough to make the order fresh. After a cancelled
      // CodePay checkout the lines are marked, so the second press returns true here without a
      // second submission.
      bool fresh = false;
      for (const Json& l : (*held)["data"]["details"]) fresh = fresh || !l.value("submitted", false);
      if (!fresh) co_return true;
      // The held pointer is not used after this wait, as the session may change or drop the order
      // meanwhile.
      const bool placed = co_await session->submitOnlineOrder(withCredit);
      co_return placed;
    };
    in.onPaid = [this](online_receipt::OrderReceiptData r) { paid.push_back(std::move(r)); };
    return in;
  }
  // Builds a step under the page and returns it once the gateway question is settled. The caller's
  // pointer owns it; deleting the step first takes it off the page, so the page does not delete it
  // again.
  std::unique_ptr<OnlineOrderPaymentStep> make(OnlineOrderPaymentStep::Inputs in) {
    OnlineOrderPaymentStep::Deps d;
    d.session = session.get();
    d.store = context.get();
    d.backend = &pay;
    d.snacks = &snacks;
    d.checkout.launcher = &launcher;
    d.checkout.timers = &clock;
    // Agrees to any new total and notes the amount, taking the place of the dialog a guest would
    // answer.
    d.confirmNewTotal = [this](double amountDue) -> QCoro::Task<bool> {
      newTotalsAsked.push_back(amountDue);
      co_return true;
    };
    auto s = std::make_unique<OnlineOrderPaymentStep>(std::move(in), std::move(d), &page);
    s->resize(420, 900);
    s->show();
    // Loading ends after a failed request as well, so this wait also serves the tests without a
    // gateway answer. An EXPECT is used because an ASSERT returns without a value and cannot stand
    // in a function that returns one.
    EXPECT_TRUE(testing::waitUntil([&] { return s->gatewayLoaded(); }));
    // Redraws are queued, not immediate; these rounds let them finish before a test reads labels
    // or visibility.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return s;
  }
  // Sends single key presses, so the field's formatter and change signals run as they would for a
  // guest. Clearing first keeps the text of an earlier case from mixing in.
  static void type(QLineEdit* e, const QString& text) {
    e->clear();
    QTest::keyClicks(e, text);
  }
  // The default number passes the Luhn check: the undoubled digits add up to 8 and the doubled
  // ones to 22, together 30, a multiple of 10.
  static void fillCard(OnlineOrderPaymentStep& s, const QString& number = "4111111111111111") {
    type(s.cardNumberField(), number);
    type(s.expiryField(), "1229");
    type(s.cvvField(), "123");
  }
  // Approves each charge while the list of scripted charge answers is empty; a filled list takes
  // precedence.
  void approveMagensa() {
    pay.functionReplies["magensa-checkout"] = {200, Json{{"success", true}, {"approved", true},
                                                         {"customer_transaction_id", "pay-1"},
                                                         {"transaction_id", "t-9"}, {"last4", "1111"}}};
  }
  // Refers to the session's own copy, so use it before the order is cleared and take a copy to
  // compare with later states.
  const Json& held() const { return *session->getById(orderId()); }
  // A closed dialog can still be a child of the page, so visibility decides. This lets a test wait
  // for the second checkout without picking up the first.
  CodePayCheckoutDialog* checkout() const {
    for (auto* d : page.findChildren<CodePayCheckoutDialog*>())
      if (d->isVisible()) return d;
    return nullptr;
  }
  // Timers come due while the clock advances; the event round afterwards lets the work they queued
  // run.
  void tick(int seconds) {
    clock.advanceSecs(seconds);
    QCoreApplication::processEvents();
  }
  QString summary(const QString& label, const OnlineOrderPaymentStep& s) const {
    for (const auto& [l, v] : s.summaryRows())
      if (l == label) return v;
    return QStringLiteral("<none>");
  }
};

// Each row gives the store's two switches and the gateway's answer, then the expected method, the
// visibility of selector, notice and card fields, the label and the button state. Nothing is
// pressed, so one order of 21.60 serves all rows.
TEST_F(PayStepFixture, ModesByTheStoreAndItsGateway) {
  struct Case {
    const char* name;
    bool creditPay, cashPay;
    Json gatewayReply;  // null: the call fails
    OnlineOrderPaymentStep::PayMethod method;
    bool selector, notice, cardFields;
    QString label;
    bool enabled;
  } cases[] = {
      {"no card online: cash only", false, true, Json{{"payment_gateway", "magensa"}, {"cc_gateway_configured", true}},
       OnlineOrderPaymentStep::PayMethod::cash, false, false, false, "Place Order ($21.60)", true},
      {"both, configured: card selected", true, true,
       Json{{"payment_gateway", "magensa"}, {"cc_gateway_configured", true}}, OnlineOrderPaymentStep::PayMethod::card,
       true, false, true, "Pay with Card ($21.60)", false},
      {"both, CodePay configured: no fields", true, true,
       Json{{"payment_gateway", "codepay"}, {"cc_gateway_configured", true}}, OnlineOrderPaymentStep::PayMethod::card,
       true, false, false, "Pay with Card ($21.60)", true},
      {"both, unconfigured: pay in store by itself", true, true,
       Json{{"payment_gateway", "magensa"}, {"cc_gateway_configured", false}}, OnlineOrderPaymentStep::PayMethod::cash,
       false, false, false, "Place Order ($21.60)", true},
      {"Magensa unconfigured, no cash: notice, disabled", true, false,
       Json{{"payment_gateway", "magensa"}, {"cc_gateway_configured", false}}, OnlineOrderPaymentStep::PayMethod::card,
       false, true, false, "Place Order ($21.60)", false},
      {"CodePay unconfigured, no cash: notice, place order", true, false,
       Json{{"payment_gateway", "codepay"}, {"cc_gateway_configured", false}}, OnlineOrderPaymentStep::PayMethod::card,
       false, true, false, "Place Order ($21.60)", true},
      {"a reply that is not a map settles as a failure", true, true, Json::array({1}),
       OnlineOrderPaymentStep::PayMethod::card, false, true, false, "Place Order ($21.60)", false},
      {"a failed request keeps the start values", true, true, nullptr, OnlineOrderPaymentStep::PayMethod::card, false,
       true, false, "Place Order ($21.60)", false},
  };
  lines();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The entry of the previous row has to go, or the failing case would be answered with it. A
    // failed or malformed answer leaves card selected with the notice, whereas a proper "not
    // configured" answer moves a store that takes cash to paying there.
    if (c.gatewayReply.is_null()) pay.rpcReplies.erase("get_payment_gateway_info");
    else pay.rpcReplies["get_payment_gateway_info"] = c.gatewayReply;
    auto s = make(inputs(c.creditPay, c.cashPay));
    ASSERT_TRUE(s->gatewayLoaded());
    EXPECT_EQ(s->payMethod(), c.method);
    // Visibility is asked relative to the step, so the result does not depend on whether the page
    // itself is on screen.
    EXPECT_EQ(s->methodSelector()->isVisibleTo(s.get()), c.selector);
    if (c.selector) EXPECT_TRUE(s->cardMethodButton()->isChecked());
    EXPECT_EQ(s->notice()->isVisibleTo(s.get()), c.notice);
    EXPECT_EQ(s->cardFields()->isVisibleTo(s.get()), c.cardFields);
    EXPECT_EQ(s->payLabel(), c.label);
    EXPECT_EQ(s->payButton()->isEnabled(), c.enabled);
  }
}

TEST_F(PayStepFixture, OnlyProgressUntilTheGatewayAnswersAndNothingWithoutAnOrder) {
  lines();
  gateway("magensa", true);
  auto in = inputs(true, true);
  // With no order id the step draws neither the form nor the progress view, even though the
  // gateway answers.
  in.orderId.clear();
  auto none = make(std::move(in));
  EXPECT_FALSE(none->body()->isVisibleTo(none.get()));
  EXPECT_FALSE(none->loadingView()->isVisibleTo(none.get()));

  pay.rpcReplies.erase("get_payment_gateway_info");
  OnlineOrderPaymentStep::Deps d;
  d.session = session.get();
  d.store = context.get();
  d.backend = &pay;
  // Held: the reply comes only after the step has drawn once.
  class Held final : public GuestPaymentBackend {
   public:
    // Polled by the call below, so the answer cannot arrive before the test releases it and the
    // progress view can be checked without a race.
    bool hold = true;
    QCoro::Task<Json> rpc(QString, Json) override {
      while (hold) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
      co_return Json{{"payment_gateway", "codepay"}, {"cc_gateway_configured", true}};
    }
    QCoro::Task<Reply> invoke(QString, Json) override { throw std::runtime_error("none"); }
  } held;
  d.backend = &held;
  // Declared after the held backend and therefore destroyed before it, which keeps the backend
  // alive as long as the step.
  OnlineOrderPaymentStep step(inputs(true, true), d, &page);
  step.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(step.loadingView()->isVisibleTo(&step));
  EXPECT_FALSE(step.body()->isVisibleTo(&step));
  held.hold = false;
  ASSERT_TRUE(testing::waitUntil([&] { return step.gatewayLoaded(); }));
  EXPECT_TRUE(step.body()->isVisibleTo(&step));
  EXPECT_EQ(step.gateway(), "codepay");
}

// The button depends on simple conditions, a name that is not blank and enough digits, while the
// real checks wait for the press. The table varies one field at a time around the limits: 12
// digits are too few and 13 are enough.
TEST_F(PayStepFixture, MagensaFieldsGateTheButtonAndAreCheckedOnThePress) {
  lines();
  gateway("magensa", true);
  approveMagensa();
  auto s = make(inputs(true, false, ""));
  EXPECT_FALSE(s->payButton()->isEnabled()) << "no name";
  type(s->nameField(), "   ");
  fillCard(*s);
  EXPECT_FALSE(s->payButton()->isEnabled()) << "a blank name";
  type(s->nameField(), "Ada Guest");
  EXPECT_TRUE(s->payButton()->isEnabled());
  struct Case {
    const char* name;
    QString number, expiry, cvv;
    bool enabled;
  } cases[] = {
      {"12 digits", "411111111111", "1229", "123", false},
      {"13 digits", "4222222222222", "1229", "123", true},
      {"three-digit expiry", "4111111111111111", "122", "123", false},
      {"two-digit code", "4111111111111111", "1229", "12", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    type(s->cardNumberField(), c.number);
    type(s->expiryField(), c.expiry);
    type(s->cvvField(), c.cvv);
    EXPECT_EQ(s->payButton()->isEnabled(), c.enabled);
  }
  // Reads what the last row of the table typed: sixteen bare digits and "1229", both reshaped by
  // the fields.
  EXPECT_EQ(s->cardNumberField()->text(), "4111 1111 1111 1111") << "the shared formatter groups the digits";
  EXPECT_EQ(s->expiryField()->text(), "12/29");

  // Luhn and month only on the press; nothing is charged.
  type(s->cardNumberField(), "4111111111111112");
  // Both entries have the right length and wrong content. Changing the last card digit from 1 to 2
  // raises the Luhn sum from 30 to 31, and 13 is no month, so the button is enabled and the press
  // has to catch them.
  type(s->expiryField(), "1329");
  type(s->cvvField(), "123");
  ASSERT_TRUE(s->payButton()->isEnabled());
  s->payButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !s->processing(); }));
  EXPECT_EQ(s->fieldMessage(s->cardNumberField()), "Invalid card number");
  EXPECT_EQ(s->fieldMessage(s->expiryField()), "Invalid");
  EXPECT_EQ(pay.count("magensa-checkout"), 0);
  EXPECT_EQ(placeCalls, 0);
}

TEST_F(PayStepFixture, SummaryLines) {
  lines();
  gateway("magensa", true);
  approveMagensa();
  // The amounts are chosen to disagree: 21.60 - 1.00 + 0.50 + 3.00 + 1.40 is 25.50, yet the total
  // must read 21.50. This proves the rows come straight from the order's fields and that card mode
  // takes pay_by_credit, not the balance of 20.00.
  write([](Json& o) {
    Json& b = o["data"]["order"];
    b["sub_total"] = "21.60";
    b["disc"] = {{"total", "1.00"}};
    b["fee"] = {{"data",
                 {{"online", {{"name", "Online Fee"}, {"amount", "0.00"}}},
                  {"extra", {{"amount", "0.50"}}},
                  {"delivery", {{"name", "Delivery Fee"}, {"amount", "3.00"}}}}}};
    b["cd_dollar"] = 1.5;
    b["cd_text"] = "";
    b["tax"] = {{"total", "1.40"}};
    b["grat"] = {{"total", "0"}};
    b["pay_by_credit"] = "21.50";
    b["balance"] = "20.00";
    b["grand_total"] = "20.00";
    o["kind"] = "delivery";
    o["service_kind"] = "SCHEDULED";
    // Scheduled without a time must still give a usable line, here just the word.
    o.erase("service_time");
    o["data"]["customer"] = {{"addr1", "12 Oak Ave"}, {"city", "Springfield"}, {"state", "IL"}, {"zip", "62704"}};
  });
  auto s = make(inputs(true, false));
  // The zero online fee and the zero gratuity leave no row, and the fee without a name appears as
  // "Fee".
  const std::vector<std::pair<QString, QString>> expected{
      {"Subtotal", "$21.60"}, {"Discount", "-$1.00"}, {"Fee", "$0.50"}, {"Delivery Fee", "$3.00"},
      {"Cash Discount", "$1.50"}, {"Tax", "$1.40"}, {"Total", "$21.50"}};
  EXPECT_EQ(s->summaryRows(), expected);
  EXPECT_EQ(s->serviceLine(), "Delivery · Scheduled");
  EXPECT_EQ(s->addressLine(), "12 Oak Ave, Springfield, IL 62704");
  EXPECT_EQ(s->payLabel(), "Pay with Card ($21.50)");

  // The charge is the total shown, not the balance.
  fillCard(*s);
  s->payButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !paid.empty(); }));
  EXPECT_DOUBLE_EQ(pay.last("magensa-checkout")["amount"].get<double>(), 21.50);

  // Pickup without a service kind is ASAP; a scheduled time shows as such.
  ASSERT_NE(session->getCurrentOnlineOrder(), nullptr);
  lines(1);
  write([](Json& o) {
    o.erase("service_kind");
    o["kind"] = "pickup";
  });
  auto asap = make(inputs(false, true));
  EXPECT_EQ(asap->serviceLine(), "Pickup · ASAP");
  EXPECT_EQ(asap->addressLine(), "");
  // The step is already on screen when the order changes, and its redraw is queued, hence the wait
  // below instead of a direct check.
  write([](Json& o) {
    o["service_kind"] = "SCHEDULED";
    o["service_time"] = "2026-12-17 18:30:00";
  });
  ASSERT_TRUE(testing::waitUntil([&] { return asap->serviceLine() == "Pickup · Dec 17, 6:30 PM"; }))
      << asap->serviceLine().toStdString();
}

TEST_F(PayStepFixture, NoteGoesToTheOrderAndTheNameToThePage) {
  lines();
  gateway("magensa", false);
  // Declared before the step, whose callback holds a reference to it.
  QStringList names;
  auto in = inputs(false, true);
  in.onNameChanged = [&](QString n) { names << n; };
  auto s = make(std::move(in));
  QTest::keyClicks(s->noteField(), "no onions");
  // The note is on the order as soon as it is typed; no press is needed to save it.
  EXPECT_EQ(held()["data"]["customer"]["cust_msg"], "no onions");
  // The page receives the trimmed name: " Bo " arrives as "Bo".
  type(s->nameField(), " Bo ");
  ASSERT_FALSE(names.isEmpty());
  EXPECT_EQ(names.back(), "Bo");
  EXPECT_TRUE(s->payButton()->isEnabled());
  type(s->nameField(), "  ");
  EXPECT_FALSE(s->payButton()->isEnabled()) << "a blank name blocks paying in the store too";
  EXPECT_EQ(s->fieldMessage(s->nameField()), "") << "its check belongs to the Magensa card form";
}

// The daily number is the backend's, given when the order is placed: the step draws none
// and shows the one the backend gives for the placed order, never one the device holds.
TEST_F(PayStepFixture, CashPlacesThenShowsTheBackendsNumber) {
  lines();
  gateway("magensa", false);
  pay.rpcReplies["get_online_order_daily_seq"] = Json(600);
  auto s = make(inputs(true, true));
  ASSERT_EQ(s->payMethod(), OnlineOrderPaymentStep::PayMethod::cash);
  // Saved before the press, because a finished flow takes the order out of the session.
  const std::string id = orderId();
  s->payButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !paid.empty(); }));
  EXPECT_EQ(pay.count("next_daily_seq"), 0);
  ASSERT_EQ(atPlacement.size(), 1u);
  EXPECT_FALSE(payStepOwnNumber(atPlacement[0])) << "no number of the device's own goes with the placement";
  EXPECT_EQ(pay.last("get_online_order_daily_seq")["p_uuid"], id);
  EXPECT_EQ(orders.submitted.back()["p_status"], "submitted");
  EXPECT_EQ(paid[0].paymentMethod, "cash");
  EXPECT_EQ(paid[0].dailySeq, 600);
  EXPECT_EQ(paid[0].storeName, "Noodle Bar");
  EXPECT_EQ(paid[0].items.size(), 2u);
  EXPECT_FALSE(session->currentOrderId().has_value()) << "the order leaves the session";

  // A number the device holds is not the order's: the backend's is shown.
  ASSERT_NE(session->getCurrentOnlineOrder(), nullptr);
  lines(1);
  // Plants a number of the device's own. The receipt must show 601 from the backend, not 642.
  write([](Json& o) { o["daily_seq"] = 642; });
  pay.rpcReplies["get_online_order_daily_seq"] = Json(601);
  auto kept = make(inputs(false, true));
  kept->payButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return paid.size() == 2; }));
  EXPECT_EQ(pay.count("next_daily_seq"), 0);
  EXPECT_EQ(paid[1].dailySeq, 601);
}

TEST_F(PayStepFixture, ANotPlacedOrderStaysOnTheStep) {
  lines();
  gateway("magensa", false);
  placeFailures = 1;
  auto s = make(inputs(false, true));
  s->payButton()->click();
  // Both conditions are needed: processing() is also false before a flow begins, and the call
  // count alone would not show that the flow has ended.
  ASSERT_TRUE(testing::waitUntil([&] { return placeCalls == 1 && !s->processing(); }));
  EXPECT_TRUE(paid.empty());
  EXPECT_TRUE(session->currentOrderId().has_value());
  EXPECT_TRUE(s->payButton()->isEnabled());
  s->payButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !paid.empty(); }));
  EXPECT_EQ(placeCalls, 2);
}

TEST_F(PayStepFixture, CodePayZeroTotalAndAConfirmedCheckoutWithoutNumber) {
  gateway("codepay", true);
  lines(1);
  // A free line: the total stays 0 through every repricing.
  QCoro::waitFor(session->editOrder(orderId(), [](Json& o) { o["data"]["details"][0]["unit_price"] = "0"; }, -1));
  auto s = make(inputs(true, false));
  s->payButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !paid.empty(); }));
  // A total of 0 skips the hosted checkout altogether, yet the receipt still names card as the
  // method.
  EXPECT_EQ(pay.count("codepay-checkout"), 0);
  EXPECT_EQ(paid[0].paymentMethod, "card");

  // A confirmed checkout whose daily number fails still finishes.
  ASSERT_NE(session->getCurrentOnlineOrder(), nullptr);
  lines(1);
  // The order gets a number that is not a real one, and no answer is set for the daily number, so
  // the request for it throws. The flow must treat that as a missing number and not as a failed
  // payment.
  write([](Json& o) { o["daily_seq"] = -1; });
  pay.functionReplies["codepay-checkout"] = {200, Json{{"success", true}, {"checkout_url", "http://127.0.0.1/checkout/x"}}};
  pay.rpcReplies["get_online_order_payment_status"] = Json{{"status", "APPROVED"}};
  auto c = make(inputs(true, false));
  c->payButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return checkout() != nullptr; }));
  // For CodePay the order is placed as pending before the guest pays, so the submission already
  // exists while the checkout is open.
  EXPECT_EQ(orders.submitted.back()["p_status"], "pending_payment");
  const Json body = pay.last("codepay-checkout");
  // The checkout carries the id of the pending record on the order, which ties the later
  // confirmation to that record.
  EXPECT_EQ(body["payment_id"], held()["data"]["pay"][0]["id"]);
  EXPECT_DOUBLE_EQ(body["amount"].get<double>(), 10.80);
  // An approval takes two moves of the clock, 3 seconds and then 1 more, before the receipt
  // arrives; the cancelled checkout in the next test ends after the first 3.
  tick(3);
  tick(1);
  ASSERT_TRUE(testing::waitUntil([&] { return paid.size() == 2; }));
  // The log spans both orders of this test, so the free order and the paid one together made a
  // single request.
  EXPECT_EQ(pay.count("get_online_order_daily_seq"), 1);
  EXPECT_EQ(paid[1].paymentMethod, "card");
  EXPECT_EQ(paid[1].dailySeq, -1) << "the order keeps its -1";
}

TEST_F(PayStepFixture, CodePayUnconfirmedStaysPlacedWithItsPendingRecord) {
  gateway("codepay", true);
  lines(1);
  pay.functionReplies["codepay-checkout"] = {200, Json{{"success", true}, {"checkout_url", "http://127.0.0.1/checkout/x"}}};
  pay.rpcReplies["get_online_order_payment_status"] = Json{{"status", "CANCELLED"}};
  auto s = make(inputs(true, false));
  s->payButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return checkout() != nullptr; }));
  tick(3);
  ASSERT_TRUE(testing::waitUntil([&] { return !s->processing(); }));
  EXPECT_TRUE(paid.empty());
  // Copied as text, because the second press works on the same order and the reference could then
  // show a changed record.
  const std::string paymentId = held()["data"]["pay"][0]["id"];
  // The answers are switched between the presses; the same step reads the new ones when its second
  // checkout asks.
  pay.rpcReplies["get_online_order_payment_status"] = Json{{"status", "APPROVED"}};
  pay.rpcReplies["get_online_order_daily_seq"] = Json(607);
  s->payButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return checkout() != nullptr; }));
  EXPECT_EQ(pay.last("codepay-checkout")["payment_id"], paymentId) << "the same pending record";
  EXPECT_EQ(orders.submitted.size(), 1u) << "placed once: nothing new the second time";
  tick(3);
  tick(1);
  ASSERT_TRUE(testing::waitUntil([&] { return !paid.empty(); }));
  EXPECT_EQ(paid[0].dailySeq, 607);
}

TEST_F(PayStepFixture, MagensaDeclinedChangesNothing) {
  lines();
  gateway("magensa", true);
  pay.functionReplies["magensa-checkout"] = {200, Json{{"success", true}, {"approved", false}, {"message", "Insufficient funds"}}};
  auto s = make(inputs(true, false));
  fillCard(*s);
  // A copy, since held() refers to live data and would otherwise be compared with itself.
  const Json before = held();
  s->payButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !s->processing(); }));
  EXPECT_EQ(snacks.last(), "Declined: Insufficient funds");
  EXPECT_EQ(held()["data"], before["data"]);
  EXPECT_EQ(placeCalls, 0);
  EXPECT_TRUE(paid.empty());
}

TEST_F(PayStepFixture, MagensaApprovedIsRecordedBeforeThePlacement) {
  lines();
  gateway("magensa", true);
  approveMagensa();
  pay.rpcReplies["get_online_order_daily_seq"] = Json(600);
  auto s = make(inputs(true, false));
  fillCard(*s);
  s->payButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !paid.empty(); }));
  const Json body = pay.last("magensa-checkout");
  // The field shows the number in groups and the expiry with a slash, but the charge carries bare
  // digits.
  EXPECT_EQ(body["card_number"], "4111111111111111");
  EXPECT_EQ(body["expiration"], "1229");
  EXPECT_EQ(body["card_holder_name"], "Ada");
  ASSERT_EQ(atPlacement.size(), 1u);
  const Json& at = atPlacement[0];
  // One record, already approved when placement starts: if placing fails after that, the payment
  // is still known from the order.
  ASSERT_EQ(at["data"]["pay"].size(), 1u);
  EXPECT_EQ(at["data"]["pay"][0]["status"], "APPROVED");
  EXPECT_FALSE(payStepOwnNumber(at));
  EXPECT_EQ(orders.submitted.back()["p_status"], "submitted") << "no pending record for a charged card";
  EXPECT_EQ(paid[0].paymentMethod, "card");
  EXPECT_EQ(pay.count("next_daily_seq"), 0);
  EXPECT_EQ(paid[0].dailySeq, 600) << "the backend's number of the placed order";
}

TEST_F(PayStepFixture, AFailedPlacementAfterApprovalRetriesWithoutCharging) {
  lines();
  gateway("magensa", true);
  approveMagensa();
  placeFailures = 1;
  auto s = make(inputs(true, false));
  fillCard(*s);
  s->payButton()->click();
  // At this point the card is charged and the order is not placed, the state in which a repeated
  // press must not charge again.
  ASSERT_TRUE(testing::waitUntil([&] { return placeCalls == 1 && !s->processing(); }));
  EXPECT_TRUE(paid.empty()) << "the step stays";
  EXPECT_EQ(held()["data"]["pay"][0]["status"], "APPROVED");
  ASSERT_TRUE(s->payButton()->isEnabled());
  s->payButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !paid.empty(); }));
  EXPECT_EQ(pay.count("magensa-checkout"), 1) << "charged once";
  EXPECT_EQ(placeCalls, 2);
  // The first attempt failed in the page's operation and never reached the backend, so a single
  // submission holds the one payment.
  EXPECT_EQ(orders.submitted.size(), 1u) << "placed once";
  EXPECT_EQ(orders.submitted.back()["p_data"]["data"]["pay"].size(), 1u);
}

TEST_F(PayStepFixture, ApprovalIsRecordedAndPlacedWhenTheStepHasGone) {
  lines();
  gateway("magensa", true);
  approveMagensa();
  auto s = make(inputs(true, false));
  fillCard(*s);
  const std::string id = orderId();
  // The step is deleted while its charge is being answered. A function without an answer throws
  // before the hook, so here it is the charge that sets it off.
  pay.onInvoke = [&](const QString&) { s.reset(); };
  // The signal is emitted directly because the button can be deleted, with its step, before the
  // emission returns.
  emit s->payButton()->clicked();
  // Waits for the submission rather than a receipt: with the step gone, the flow places the order
  // through the session and has nobody to report to.
  ASSERT_TRUE(testing::waitUntil([&] { return !orders.submitted.empty(); }));
  const Json& sent = orders.submitted.back()["p_data"];
  EXPECT_EQ(sent["uuid"], id);
  EXPECT_EQ(sent["data"]["pay"][0]["status"], "APPROVED");
  EXPECT_FALSE(payStepOwnNumber(sent));
  EXPECT_EQ(pay.count("next_daily_seq"), 0);
  EXPECT_EQ(placeCalls, 0) << "the page's operation belongs to a step that is gone";
  EXPECT_TRUE(paid.empty());
  EXPECT_TRUE(snacks.shown.empty());
}

// Without factories of its own the checkout panel shows these steps: the payment step,
// then the confirmation with the verified address ready.
TEST_F(PayStepFixture, ThePanelShowsThePaymentAndReceiptSteps) {
  lines();
  gateway("magensa", false);
  OnlineOrderCheckoutPanel::Inputs in;
  in.storeId = "s1";
  in.orderId = QString::fromStdString(orderId());
  in.customerName = "Ada";
  in.creditPay = true;
  in.cashPay = true;
  in.emailReceipt = true;
  in.textReceipt = true;
  in.customerEmail = QString("ada@example.com");
  // Borrows just the placement operation; the panel supplies its own handling of a paid order, so
  // the fixture's list of receipts is not used here.
  in.onPlaceOrder = inputs(true, true).onPlaceOrder;
  OnlineOrderCheckoutPanel::Deps d;
  d.store = context.get();
  d.session = session.get();
  d.backend = &pay;
  d.timers = &clock;
  d.clock = &clock;
  d.snacks = &snacks;
  OnlineOrderCheckoutPanel panel(std::move(in), std::move(d), &page);
  panel.resize(420, 900);
  panel.show();
  // Two presses take the panel through its earlier pages to the payment step; the cast below
  // yields null if it stands elsewhere.
  panel.continueButton()->click();
  panel.continueButton()->click();
  auto* step = qobject_cast<OnlineOrderPaymentStep*>(panel.content());
  ASSERT_NE(step, nullptr);
  ASSERT_TRUE(testing::waitUntil([&] { return step->gatewayLoaded(); }));
  EXPECT_EQ(step->payMethod(), OnlineOrderPaymentStep::PayMethod::cash) << "no card gateway: pay in store";
  pay.rpcReplies["get_online_order_daily_seq"] = Json(600);  // the backend's number of the placed order
  step->payButton()->click();
  // The panel swaps its content once the order is paid, so the pointer to the payment step is not
  // used after this.
  ASSERT_TRUE(testing::waitUntil([&] { return qobject_cast<OnlineOrderReceiptStep*>(panel.content()) != nullptr; }));
  auto* receipt = qobject_cast<OnlineOrderReceiptStep*>(panel.content());
  // Both kinds of receipt are switched on and an email address is known, so the confirmation opens
  // on email with that address filled in.
  EXPECT_EQ(receipt->mode(), OnlineOrderReceiptStep::Mode::email);
  EXPECT_EQ(receipt->contactField()->text(), "ada@example.com");
  EXPECT_EQ(receipt->orderNumberLabel()->text(), "Order #600");
  EXPECT_EQ(receipt->paymentStatusLabel()->text(), "Pay when you receive your order");
  EXPECT_FALSE(session->currentOrderId().has_value());
}

// The backend's quote is the summary, the charge and the confirmation.
TEST_F(PayStepFixture, TheQuoteIsShownChargedAndConfirmed) {
  lines();
  gateway("magensa", true);
  approveMagensa();
  pay.functionReplies["guest-order-quote"].status = 200;
  // The figures add up, 21.60 + 0.50 + 1.82 + 3.00 = 26.92, and differ from the device's 21.60, so
  // a test can tell which source was used. The zero discount and service charge must not produce
  // rows.
  pay.functionReplies["guest-order-quote"].body =
      Json{{"subtotal", "21.60"}, {"discount", "0.00"},
           {"fees", {{{"key", "online"}, {"name", "Online Fee"}, {"amount", "0.50"}}}},
           {"service_charge", "0.00"}, {"tax", "1.82"}, {"tip", "3.00"}, {"grand_total", "26.92"},
           {"paid", "0.00"}, {"amount_due", "26.92"}};
  auto s = make(inputs(true, false));
  // The quote arrives separately from the gateway's answer, so make() returning does not mean it
  // is there.
  ASSERT_TRUE(testing::waitUntil([&] { return s->quoted(); }));
  using Rows = std::vector<std::pair<QString, QString>>;
  EXPECT_EQ(s->summaryRows(), (Rows{{"Subtotal", "$21.60"}, {"Online Fee", "$0.50"}, {"Tax", "$1.82"},
                                    {"Tip", "$3.00"}, {"Total", "$26.92"}}));
  EXPECT_EQ(s->payLabel(), "Pay with Card ($26.92)");
  const Json asked = pay.last("guest-order-quote");
  EXPECT_EQ(asked["p_uuid"], orderId());
  EXPECT_EQ(asked["p_status"], "pending_payment") << "a card order is quoted as paid before it is placed";
  fillCard(*s);
  s->payButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !paid.empty(); }));
  EXPECT_EQ(pay.last("magensa-checkout")["amount"], 26.92);
  ASSERT_EQ(atPlacement.size(), 1u);
  // The same amount is a number in the charge request and text with two decimals in the order's
  // record.
  EXPECT_EQ(atPlacement[0]["data"]["pay"][0]["amount"], "26.92");
  EXPECT_DOUBLE_EQ(paid[0].total, 26.92);
  EXPECT_DOUBLE_EQ(paid[0].tax, 1.82);
  ASSERT_EQ(paid[0].fees.size(), 1u);
  EXPECT_EQ(paid[0].fees[0].name, "Online Fee");
  EXPECT_TRUE(newTotalsAsked.empty());
}

TEST_F(PayStepFixture, AMovedTotalIsConfirmedThenCharged) {
  lines();
  gateway("magensa", true);
  // The first charge is refused with 409 and the amount now due; the second is approved. No quote
  // is scripted, so the step starts from its own estimate of 21.60.
  pay.chargeReplies = {
      {409, Json{{"success", false}, {"error", "a price changed: please review your cart"}, {"amount_due", "24.05"}}},
      {200, Json{{"success", true}, {"approved", true}, {"customer_transaction_id", "pay-3"},
                 {"transaction_id", "t-3"}, {"last4", "1111"}}}};
  auto s = make(inputs(true, false));
  EXPECT_FALSE(s->quoted()) << "no quote: the estimate";
  fillCard(*s);
  s->payButton()->click();
  ASSERT_TRUE(testing::waitUntil([&] { return !paid.empty(); }));
  // Asked once, with the text "24.05" from the refusal turned into a number.
  EXPECT_EQ(newTotalsAsked, std::vector<double>{24.05});
  // Gathers the amounts of the charges in order, since last() would show just the second. They
  // must be 21.60 as first displayed, then 24.05 after the guest agreed, and the record on the
  // order must carry the latter.
  std::vector<Json> amounts;
  for (const auto& [function, body] : pay.calls)
    if (function == "magensa-checkout") amounts.push_back(body["amount"]);
  EXPECT_EQ(amounts, (std::vector<Json>{21.6, 24.05}));
  EXPECT_EQ(atPlacement.back()["data"]["pay"][0]["amount"], "24.05");
}

}  // namespace
}  // namespace kestrio
