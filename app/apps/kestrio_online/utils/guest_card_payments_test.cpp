/*
 * Drives GuestCardPayments through its two ways to pay, the hosted checkout and the direct card
 * charge, with fakes for the backend, the browser, the clock and the snack bar. The fixture owns
 * the fakes and hands out pointers to them through deps(), so a payments object must not outlive
 * its test. A test sets the fake backend's replies first, runs a flow and then reads the recorded
 * calls, snacks, opened addresses or log lines. A function without a reply throws, which is how
 * the tests stage a failed call.
 */
#include "app/apps/kestrio_online/utils/guest_card_payments.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTest>

#include "app/platform/url_launcher.h"
#include "app/router/detached_task.h"
#include "app/state/store/snack.h"
#include "app/state/store/test/fake_clock.h"
#include "app/utils/log.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

// Answers each call from a table; a missing answer is a failure of the call.
class GuestPayFakeBackend final : public GuestPaymentBackend {
 public:
  std::map<QString, Json> rpcReplies;
  std::map<QString, Reply> functionReplies;
  // Calls are recorded before the reply is looked up, so failed ones are in the list too and
  // calls.back() is the latest attempt.
  std::vector<std::pair<QString, Json>> calls;
  QCoro::Task<Json> rpc(QString function, Json args) override {
    calls.emplace_back(function, args);
    auto it = rpcReplies.find(function);
    if (it == rpcReplies.end()) throw std::runtime_error("network unreachable");
    Json answer = it->second;  // a co_return of the stored lvalue would move it out
    co_return answer;
  }
  QCoro::Task<Reply> invoke(QString function, Json body) override {
    calls.emplace_back(function, body);
    auto it = functionReplies.find(function);
    if (it == functionReplies.end()) throw std::runtime_error("http 500: boom");
    // The copy leaves the table entry whole, so one reply can serve repeated calls, as the test
    // that charges twice needs.
    Reply answer = it->second;
    co_return answer;
  }
};

class GuestPaySnacks final : public SnackSink {
 public:
  std::vector<QString> shown;
  void showSnackBar(SnackBar snack) override { shown.push_back(snack.message); }
};

class GuestPayLauncher final : public UrlLauncher {
 public:
  std::vector<QUrl> opened;
  bool canLaunchUrl(const QUrl&) override { return true; }
  bool launchUrl(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
};

template <typename T>
T guestPayWait(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}

// waitFor never returns for a task that throws; the catch is inside a coroutine.
QCoro::Task<bool> guestPayThrew(QCoro::Task<bool> task) {
  // Turns a std::exception into the value true, so the outer task finishes with an answer whether
  // or not the inner one throws.
  try {
    co_await std::move(task);
  } catch (const std::exception&) {
    co_return true;
  }
  co_return false;
}

struct GuestPayFixture : ::testing::Test {
  testing::FakeClock clock{QDateTime(QDate(2026, 12, 17), QTime(12, 0))};
  GuestPayFakeBackend backend;
  GuestPaySnacks snacks;
  GuestPayLauncher launcher;
  // What the card form returns: the fields of a completed form, or nullopt for a form the guest
  // cancelled.
  std::optional<GuestCardFields> card = GuestCardFields{
      {"card_number", "4111111111111111"}, {"expiration", "1229"}, {"cvv", "123"}, {"card_holder_name", "Ada"}};
  std::unique_ptr<QWidget> page = std::make_unique<QWidget>();
  std::vector<QString> logLines;

  void SetUp() override {
    page->resize(800, 900);
    page->show();
    // The sink captures this fixture, so TearDown has to remove it: a later log line would
    // otherwise write to a destroyed object.
    setLogSink([this](LogLevel, const QString& tag, const QString& message, const QString& detail) {
      logLines.push_back(tag + " " + message + ": " + detail);
    });
  }
  void TearDown() override { setLogSink(nullptr); }
  GuestCardPayments make(GuestCardPaymentOptions options = {}) {
    return GuestCardPayments("store-1", std::move(options), deps());
  }
  // The fixture's backend, snacks, page, checkout and card form.
  GuestCardPayments::Deps deps() {
    GuestCardPayments::Deps d;
    d.backend = &backend;
    d.snacks = &snacks;
    d.page = page.get();
    d.checkout.launcher = &launcher;
    // The checkout's timers run on the fake clock, so its waiting ends when a test advances that
    // clock and not with real time.
    d.checkout.timers = &clock;
    d.checkout.snacks = &snacks;
    // card is read when the form is asked for, not when deps() runs, so a test may change it in
    // between. Returning a copy keeps card filled for the next charge; the amount passed in is
    // ignored.
    d.cardFields = [this](double) -> QCoro::Task<std::optional<GuestCardFields>> {
      std::optional<GuestCardFields> copy = card;
      co_return copy;
    };
    return d;
  }
};

// Each row pairs a backend answer and the options with the expected gateway and configured flag.
// With default options a failed question falls back to magensa. With {"codepay", false} it falls
// back to codepay, and a configured flag of true from the backend is still reported as false.
TEST_F(GuestPayFixture, TheGatewayQuestion) {
  struct Case {
    const char* name;
    std::optional<Json> reply;  // none: the call fails
    GuestCardPaymentOptions options;
    QString gateway;
    bool configured;
  } cases[] = {
      {"codepay configured",
       Json{{"payment_gateway", "codepay"}, {"cc_gateway_configured", true}},
       {},
       "codepay",
       true},
      {"gateway missing", Json{{"cc_gateway_configured", true}}, {}, "magensa", true},
      {"failed question", std::nullopt, {}, "magensa", false},
      {"not a map", Json::array(), {}, "magensa", false},
      {"tip page failure", std::nullopt, GuestCardPaymentOptions{"codepay", false}, "codepay", false},
      {"tip page ignores configured", Json{{"payment_gateway", "magensa"}, {"cc_gateway_configured", true}},
       GuestCardPaymentOptions{"codepay", false}, "magensa", false},
  };
  for (const auto& c : cases) {
    backend.rpcReplies.clear();
    if (c.reply) backend.rpcReplies["get_payment_gateway_info"] = *c.reply;
    GuestCardPayments pay = make(c.options);
    const GuestGatewayInfo info = guestPayWait(pay.fetchGatewayInfo());
    EXPECT_EQ(info.gateway, c.gateway) << c.name;
    EXPECT_EQ(info.ccConfigured, c.configured) << c.name;
    EXPECT_EQ(pay.gateway().gateway, c.gateway) << c.name << ": the page keeps the answer";
    // loaded is true after a map and also after a failed call, but false for a reply of another
    // shape, such as an array.
    EXPECT_EQ(info.loaded, c.reply.has_value() ? c.reply->is_object() : true) << c.name;
  }
  EXPECT_EQ(backend.calls.back().second, (Json{{"p_store_id", "store-1"}}));

  // The online step turns to cash when no card gateway is configured, also on a failure.
  for (auto [reply, cash] : {std::pair{std::optional<Json>(), true},
                             std::pair{std::optional<Json>(Json{{"cc_gateway_configured", false}}), true},
                             std::pair{std::optional<Json>(Json{{"cc_gateway_configured", true}}), false}}) {
    backend.rpcReplies.clear();
    if (reply) backend.rpcReplies["get_payment_gateway_info"] = *reply;
    bool selected = false;
    GuestCardPaymentOptions online;
    online.selectCash = [&selected] { selected = true; };
    GuestCardPayments pay = make(online);
    guestPayWait(pay.fetchGatewayInfo());
    EXPECT_EQ(selected, cash) << (reply ? reply->dump() : "failed");
  }
}

TEST_F(GuestPayFixture, CheckoutRepliesThatOpenNoDialog) {
  // The rows show how a reply is judged. A status other than 200 fails first, even 201. Then
  // success has to be true, or the backend's error text is shown, with a general one if there is
  // none. Last, a missing or empty checkout_url counts as no URL.
  struct Case {
    GuestPaymentBackend::Reply reply;
    QString snack;
  } cases[] = {
      {{200, Json{{"success", true}, {"checkout_url", ""}}}, "No checkout URL returned"},
      {{200, Json{{"success", true}}}, "No checkout URL returned"},
      {{200, Json::object()}, "Checkout creation failed"},
      {{200, Json{{"success", false}, {"error", "store not set up"}}}, "store not set up"},
      {{201, Json::object()}, "Failed to create checkout"},
  };
  for (const auto& c : cases) {
    snacks.shown.clear();
    backend.functionReplies["codepay-checkout"] = c.reply;
    GuestCardPayments pay = make();
    EXPECT_FALSE(guestPayWait(pay.createAndShowCheckout("order-1", "pay-1", 12.5, "https://x/r", "Cafe")));
    EXPECT_EQ(snacks.shown, std::vector<QString>{c.snack});
  }
  EXPECT_TRUE(launcher.opened.empty());
  EXPECT_EQ(backend.calls.back().second, (Json{{"store_id", "store-1"},
                                               {"order_id", "order-1"},
                                               {"payment_id", "pay-1"},
                                               {"amount", 12.5},
                                               {"return_url", "https://x/r"},
                                               {"store_name", "Cafe"}}))
      << "the amount goes as a number";

  // With its entry erased the fake throws, and that exception must pass out of
  // createAndShowCheckout instead of becoming false and a snack.
  backend.functionReplies.erase("codepay-checkout");
  GuestCardPayments pay = make();
  EXPECT_TRUE(guestPayWait(guestPayThrew(pay.createAndShowCheckout("order-1", "pay-1", 12.5, "", ""))))
      << "a failed call reaches the flow";
}

TEST_F(GuestPayFixture, ACheckoutOpensTheDialogAndItsApprovalIsTheAnswer) {
  backend.functionReplies["codepay-checkout"] = {
      200, Json{{"success", true}, {"checkout_url", "http://127.0.0.1:1/checkout/s"}}};
  backend.rpcReplies["get_online_order_payment_status"] = Json{{"status", "APPROVED"}};
  GuestCardPayments pay = make();
  // Stays empty until the checkout finishes, which keeps "still open" apart from an answer of
  // false.
  std::optional<bool> answer;
  // Waiting for the checkout here would block, since it needs the clock to be advanced further
  // down. The lambda captures nothing and takes pointers instead: its closure is gone after this
  // statement, while parameters live on in the coroutine's frame.
  runDetached([](GuestCardPayments* p, std::optional<bool>* out) -> QCoro::Task<> {
    *out = co_await p->createAndShowCheckout("order-1", "pay-1", 9, "", "");
  }(&pay, &answer));
  ASSERT_TRUE(testing::waitUntil([&] { return !launcher.opened.empty(); }));
  EXPECT_EQ(launcher.opened.front(), QUrl("http://127.0.0.1:1/checkout/s"));
  // Time moves by hand here, in two steps. Pending events are handled between them, so that work
  // started by the first advance can run before the clock moves on; the answer is awaited after
  // both.
  clock.advanceSecs(3);
  QCoreApplication::processEvents();
  clock.advance(std::chrono::milliseconds(800));
  ASSERT_TRUE(testing::waitUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(*answer) << "the dialog asked the backend and found the payment approved";
  EXPECT_EQ(backend.calls.back(), (std::pair<QString, Json>{"get_online_order_payment_status",
                                                            Json{{"p_uuid", "order-1"}, {"p_payment_id", "pay-1"}}}));
}

TEST_F(GuestPayFixture, MagensaReplies) {
  // A reply is returned for status 200 with success and approved both true. With success but no
  // approval, the snack is "Declined: " plus the backend's message, or "Payment declined" when
  // there is none. The other failures get a general text.
  struct Case {
    GuestPaymentBackend::Reply reply;
    bool approved;
    QString snack;
  } cases[] = {
      {{200, Json{{"success", true}, {"approved", true}, {"customer_transaction_id", "ct1"}}}, true, ""},
      {{200, Json{{"success", true}, {"approved", false}}}, false, "Declined: Payment declined"},
      {{200, Json{{"success", true}, {"approved", false}, {"message", "Insufficient funds"}}},
       false,
       "Declined: Insufficient funds"},
      {{200, Json{{"success", false}}}, false, "Payment processing failed"},
      {{202, Json::object()}, false, "Payment failed"},
  };
  for (const auto& c : cases) {
    snacks.shown.clear();
    backend.functionReplies["magensa-checkout"] = c.reply;
    // A new object per row is needed: the first row's approval for order-1 is not marked as
    // recorded, so a shared object would hand it back for the rows after it.
    GuestCardPayments pay = make();
    const std::optional<Json> reply =
        guestPayWait(pay.handleMagensaPayment(24.5, QStringLiteral("order-1"), Json{{"uuid", "order-1"}}));
    EXPECT_EQ(reply.has_value(), c.approved) << c.snack.toStdString();
    EXPECT_EQ(snacks.shown, c.snack.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.snack});
  }
  // This refers into backend.calls and may dangle once another call is recorded, so it is read
  // before the payments that follow.
  const Json& sent = backend.calls.back().second;
  EXPECT_EQ(sent["card_number"], "4111111111111111");
  EXPECT_EQ(sent["amount"], 24.5);
  EXPECT_EQ(sent["order_id"], "order-1") << "the charge names the order it pays";
  EXPECT_EQ(sent["order"]["uuid"], "order-1") << "and the order the backend prices it from";
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(QString::fromStdString(sent["payment_id"])).hasMatch());
  // The sink joined tag, message and detail, so the search covers all three. A quoted "cvv" would
  // show up if a request body were logged as JSON.
  for (const QString& line : logLines) {
    EXPECT_FALSE(line.contains("4111111111111111")) << line.toStdString();
    EXPECT_FALSE(line.contains("\"cvv\"")) << line.toStdString();
  }

  const size_t before = backend.calls.size();
  card.reset();
  GuestCardPayments pay = make();
  EXPECT_FALSE(guestPayWait(pay.handleMagensaPayment(24.5, QStringLiteral("order-1"))).has_value());
  EXPECT_EQ(backend.calls.size(), before) << "a cancelled card form charges nothing";
}

// The charge carries the keys the order is reached with: its table's token and, for an
// order without an owner, its secret; none when the device holds none.
TEST_F(GuestPayFixture, MagensaSendsTheOrdersKeys) {
  backend.functionReplies["magensa-checkout"] = {200, Json{{"success", true}, {"approved", true}}};
  struct Case {
    const char* name;
    // The first field is the table's token and the second the order's secret, so {{}, secret}
    // means a secret without a token.
    GuestOrderKeys keys;
  } cases[] = {
      {"no keys", {}},
      {"the secret", {{}, QString(64, 'c')}},
      {"the table's token and the secret", {QStringLiteral("tt-1"), QString(64, 'd')}},
  };
  for (const Case& c : cases) {
    GuestCardPayments::Deps d = deps();
    d.orderKeys = [&c](const QString&) { return c.keys; };
    GuestCardPayments pay("store-1", {}, std::move(d));
    ASSERT_TRUE(guestPayWait(pay.handleMagensaPayment(9.0, QStringLiteral("order-2"))).has_value()) << c.name;
    const Json& sent = backend.calls.back().second;
    EXPECT_EQ(sent.value("order_secret", ""), c.keys.orderSecret.toStdString()) << c.name;
    // value() above gives an empty string for a missing key as well, so contains() is needed to
    // show that an empty secret is left out and not sent as an empty field.
    EXPECT_EQ(sent.contains("order_secret"), !c.keys.orderSecret.isEmpty()) << c.name;
    EXPECT_EQ(sent.value("table_token", ""), c.keys.tableToken.toStdString()) << c.name;
  }
}

TEST_F(GuestPayFixture, AnApprovalAfterThePageWentAwayIsStillReturned) {
  backend.functionReplies["magensa-checkout"] = {200, Json{{"success", true}, {"approved", true}, {"last4", "1111"}}};
  GuestCardPayments::Deps d = deps();
  // The page closes while the charge is under way.
  GuestPayFakeBackend* real = &backend;
  // Wraps the fixture's backend and deletes the page at the moment the charge is sent, before the
  // reply exists.
  struct Closing final : GuestPaymentBackend {
    GuestPaymentBackend* inner;
    std::unique_ptr<QWidget>* page;
    QCoro::Task<Json> rpc(QString f, Json a) override { co_return co_await inner->rpc(f, a); }
    QCoro::Task<Reply> invoke(QString f, Json b) override {
      // This destroys the widget that deps() handed out as the page, so the rest of the flow has
      // to finish without it.
      page->reset();
      co_return co_await inner->invoke(f, b);
    }
  } closing;
  closing.inner = real;
  closing.page = &page;
  d.backend = &closing;
  GuestCardPayments pay("store-1", {}, d);
  const std::optional<Json> reply = guestPayWait(pay.handleMagensaPayment(10, QStringLiteral("order-1")));
  ASSERT_TRUE(reply.has_value()) << "the card was charged: the flow must record it";
  EXPECT_EQ((*reply)["last4"], "1111");
}

// An approval whose record is not yet in the order is given back, never charged again.
TEST_F(GuestPayFixture, AnUnrecordedApprovalIsNotChargedAgain) {
  backend.functionReplies["magensa-checkout"] = {
      200, Json{{"success", true}, {"approved", true}, {"customer_transaction_id", "ct1"}}};
  GuestCardPayments pay = make();
  const std::optional<Json> first = guestPayWait(pay.handleMagensaPayment(24.5, QStringLiteral("order-1")));
  ASSERT_TRUE(first.has_value());
  // A charge makes one backend call, so an unchanged count proves that the second answer came from
  // the kept approval.
  const size_t charged = backend.calls.size();
  const std::optional<Json> again = guestPayWait(pay.handleMagensaPayment(24.5, QStringLiteral("order-1")));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ((*again)["customer_transaction_id"], "ct1") << "the kept approval";
  EXPECT_EQ(backend.calls.size(), charged) << "no second charge while the first is unrecorded";
  // Releases the kept approval of this order, which is what lets the next payment reach the
  // backend.
  pay.markRecorded(QStringLiteral("order-1"));
  EXPECT_FALSE(pay.hasUnrecorded(QStringLiteral("order-1")));
  // The fake answers ct1 again, so the reply cannot tell a new charge from the kept one; the call
  // count does.
  ASSERT_TRUE(guestPayWait(pay.handleMagensaPayment(24.5, QStringLiteral("order-1"))).has_value());
  EXPECT_GT(backend.calls.size(), charged) << "once recorded, a new payment charges again";
}

TEST(GuestPayRecord, TheApprovedPaymentRecord) {
  const QDateTime now(QDate(2026, 12, 17), QTime(12, 0));
  Json p = GuestCardPayments::buildApprovedPayment(Json{{"customer_transaction_id", "ct1"},
                                                        {"transaction_id", "t9"},
                                                        {"message", "ok"},
                                                        {"last4", "1111"},
                                                        {"card_holder_name", "Ada"},
                                                        {"auth_code", "A1"}},
                                                   24.5, "order-1", now);
  EXPECT_EQ(p["id"], "ct1");
  // The amount turns from the number 24.5 into text with two decimals, "24.50". transaction_id
  // becomes trans_id and message becomes msg, while auth_code moves into ext_info.
  for (auto [key, value] : std::initializer_list<std::pair<const char*, const char*>>{{"kind", "magensa_manual"},
                                                                                      {"method", "CREDIT"},
                                                                                      {"mode", "CREDIT"},
                                                                                      {"amount", "24.50"},
                                                                                      {"total", "24.50"},
                                                                                      {"gateway", "magensa"},
                                                                                      {"status", "APPROVED"},
                                                                                      {"gw_kind", "MAGENSA"},
                                                                                      {"gw_action", "SALE"},
                                                                                      {"gw_status", "APPROVED"},
                                                                                      {"trans_id", "t9"},
                                                                                      {"msg", "ok"},
                                                                                      {"last4", "1111"},
                                                                                      {"card_holder_name", "Ada"},
                                                                                      {"order_id", "order-1"},
                                                                                      {"station", ""},
                                                                                      {"cashier", "Online"}})
    EXPECT_EQ(p[key], value) << key;
  EXPECT_EQ(p["ext_info"], (Json{{"auth_code", "A1"}}));

  p = GuestCardPayments::buildApprovedPayment(Json::object(), 3, "order-1", now);
  // With no customer_transaction_id in the reply, the record gets a generated id of 32 lowercase
  // hex digits.
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(QString::fromStdString(p["id"])).hasMatch());
  // A missing field would read as null here, which equals neither {} nor "", so these checks also
  // show that the fields are present.
  EXPECT_EQ(p["ext_info"], Json::object());
  EXPECT_EQ(p["trans_id"], "");
  EXPECT_EQ(p["card_holder_name"], "");
}

}  // namespace
}  // namespace kestrio
