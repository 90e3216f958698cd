// The online payment step's flows and the receipt step over the real gateway: a guest's
// web order placed in the store's online orders, the Magensa test cards, the hosted
// checkout's local page, and the public receipt in the outbox.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include "app/apps/kestrio_online/utils/test/published_ramen_menu.h"
#include "app/apps/kestrio_online/widgets/codepay_checkout_dialog.h"
#include "app/apps/online_order/widgets/payment_step.h"
#include "app/apps/online_order/widgets/receipt_step.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/url_launcher.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/receipts/receipt_delivery_service.h"
#include "app/state/orders/guest_order_backend.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_backend.h"
#include "app/state/store/test/fake_clock.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::harness;
using events_test::Member;
using events_test::signIn;
using supabase::testing::waitUntil;

const QString kPayStepsBase = QStringLiteral("https://pages.example.test");

// Runs a coroutine to its end from plain test code and hands back its value. The task is moved
// into the inner coroutine, and the optional carries the result out so that T need not be default
// constructible. An exception in the task leaves through waitFor before the optional is read.
template <typename T>
T payStepsRun(QCoro::Task<T> task) {
  std::optional<T> out;
  QCoro::waitFor([&]() -> QCoro::Task<> { out.emplace(co_await std::move(task)); }());
  return std::move(*out);
}

// Writes one store setting as an upsert, so a second call for the same id replaces the value
// instead of failing on the key. $2 fills both id and label. Call it before makeStep, because the
// step asks for its gateway once, while it is being built.
void payStepsSetting(const QString& storeId, const char* id, const QString& value) {
  harness().query(
      "INSERT INTO app_public.org_store_settings (store_id, id, label, value) VALUES ($1, $2, $2, $3) "
      "ON CONFLICT (store_id, id) DO UPDATE SET value = EXCLUDED.value",
      {storeId, QString::fromLatin1(id), value});
}

// Posts the form to the checkout's local page and blocks in a nested event loop until the reply
// has finished. Returns the HTTP status, or 0 when no HTTP answer arrived, since the missing
// attribute converts to 0.
int payStepsAnswer(const QUrl& url, const QByteArray& form) {
  QNetworkAccessManager net;
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
  QNetworkReply* reply = net.post(request, form);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  reply->deleteLater();
  return status;
}

class PayStepsSnacks final : public SnackSink {
 public:
  // Message texts in the order shown; colour and duration are dropped.
  std::vector<QString> shown;
  void showSnackBar(SnackBar snack) override { shown.push_back(snack.message); }
};

// Stands in for the browser: it records the address and reports success, so the checkout goes on
// as if the page had opened. The tests then answer that address themselves through payStepsAnswer.
class PayStepsLauncher final : public UrlLauncher {
 public:
  std::vector<QUrl> opened;
  bool canLaunchUrl(const QUrl&) override { return true; }
  bool launchUrl(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
};

// The real payment calls; `afterInvoke` runs once a function has answered.
class PayStepsPayments final : public GuestPaymentBackend {
 public:
  explicit PayStepsPayments(supabase::SupabaseClient& client) : real_(makeSupabaseGuestPaymentBackend(client)) {}
  QCoro::Task<Json> rpc(QString function, Json args) override {
    Json answer = co_await real_->rpc(function, std::move(args));
    co_return answer;
  }
  QCoro::Task<Reply> invoke(QString function, Json body) override {
    Reply answer = co_await real_->invoke(function, std::move(body));
    // The hook runs when the backend has answered but before the caller gets the reply. A test can
    // therefore destroy the step exactly between a charge being approved and the flow recording
    // it.
    if (afterInvoke) afterInvoke(function);
    co_return answer;
  }
  std::function<void(const QString&)> afterInvoke;

 private:
  std::unique_ptr<GuestPaymentBackend> real_;
};

// The newest outbox row by id, or a null Json when nothing was sent. It is not filtered by store
// or order, so read it directly after the send under test.
Json payStepsOutboxLast() {
  const Json rows = harness().query(
      "SELECT channel, recipient, subject, body, store_id, order_id FROM dev.outbox ORDER BY id DESC LIMIT 1");
  return rows.is_array() && !rows.empty() ? rows[0] : Json();
}

// Builds a store with a published menu, then a guest's client, session and web order over it.
// SetUp leaves one unsubmitted order of 2 x 12.50 = 25.00. A test then writes its gateway
// settings, calls makeStep and presses the pay button.
class PayStepsBackend : public events_test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so it has to be checked
    // here before the backend is used.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(dir.isValid());
    staff = std::make_unique<Member>(signIn("paysteps-staff"));
    storeId = createStore({staff.get()});
    const Json settings{{"store_name", "Noodle Bar"}};
    const Json menu = testing::publishedRamenMenu();
    const Json tmpl{{"version", 1}, {"data", {{"order", Json::object()}, {"pay", Json::array()}}}};
    harness().query(
        "INSERT INTO app_public.online_settings (store_id, settings, menu, order_template) "
        "VALUES ($1, $2::jsonb, $3::jsonb, $4::jsonb)",
        {storeId, QString::fromStdString(settings.dump()), QString::fromStdString(menu.dump()),
         QString::fromStdString(tmpl.dump())});
    // A guest signed in to the site, outside the store's organisation.
    Member guest = signIn("paysteps-guest");
    // The client is moved out of the local Member, so it outlives SetUp as the fixture's own.
    openAs(std::move(guest.client), "guest.db");
    page.resize(420, 900);
    page.show();
  }
  // The guest's pages over one client, with two ramen in the web order.
  void openAs(std::unique_ptr<supabase::SupabaseClient> guestClient, const char* boxFile) {
    // Torn down from the top: the step uses the session and payments, the session uses the context
    // and orders, and those use the client. Replacing the client first would leave them holding
    // references to a destroyed object.
    step.reset();
    session.reset();
    context.reset();
    payments.reset();
    orders.reset();
    store.reset();
    client = std::move(guestClient);
    store = makeSupabaseStoreBackend(*client);
    orders = makeSupabaseGuestOrderBackend(*client);
    payments = std::make_unique<PayStepsPayments>(*client);
    // The box is a file of its own per guest. A second call with another file name starts without
    // the first guest's stored order.
    auto box = LocalBox::openFile(dir.filePath(boxFile), QStringLiteral("store_%1_public").arg(storeId));
    context = std::make_unique<PublicStoreContext>(box, storeId, *store);
    QCoro::waitFor(context->load());
    session = std::make_unique<OnlineOrderSession>(box, *context, *orders, storeId.toStdString());
    ASSERT_TRUE(awaitTask(session->load()).ok());
    ASSERT_NE(session->getCurrentOnlineOrder(), nullptr);
    // Puts a single line into the current order. It carries no "submitted" flag, which is what
    // makes the placement in makeStep treat it as new.
    awaitTask([&]() -> QCoro::Task<int> {
      co_await session->editOrder(orderId(), [&](Json& o) {
        o["data"]["details"].push_back(Json{{"id", "l1"},
                                            {"item_id", "ramen"},
                                            {"cat_id", "c1"},
                                            {"name", "Ramen"},
                                            {"unit_price", "12.50"},
                                            {"count", 2}});
      });
      co_return 0;
    }());
  }
  void TearDown() override {
    // The step goes first and queued events are run while the session, payments and page still
    // exist; only then does the base class tear down.
    step.reset();
    QCoreApplication::processEvents();
    BackendTest::TearDown();
  }
  // Empty once there is no current order. A finished payment clears the current order, so tests
  // take the id before pressing the button.
  std::string orderId() const { return session->currentOrderId().value_or(""); }
  // Builds the step as the page would and returns once it has its gateway answer. Until then the
  // body is hidden and the card fields cannot be judged.
  void makeStep(bool creditPay, bool cashPay) {
    OnlineOrderPaymentStep::Inputs in;
    in.orderId = QString::fromStdString(orderId());
    in.storeId = storeId;
    in.creditPay = creditPay;
    in.cashPay = cashPay;
    in.customerName = "Ann Guest";
    in.returnUrl = "http://127.0.0.1/return";
    // The page's placement: an order placed before with nothing new counts as placed.
    in.onPlaceOrder = [this](bool withCredit) -> QCoro::Task<bool> {
      const Json* held = session->currentOrder();
      if (!held) co_return false;
      bool fresh = false;
      // A line counts as new unless "submitted" is true. With nothing new the placement reports
      // success without submitting again, so a repeated press cannot place the same lines twice.
      for (const Json& l : (*held)["data"]["details"]) fresh = fresh || !l.value("submitted", false);
      if (!fresh) co_return true;
      const bool placed = co_await session->submitOnlineOrder(withCredit);
      co_return placed;
    };
    in.onPaid = [this](online_receipt::OrderReceiptData r) { paid.push_back(std::move(r)); };
    OnlineOrderPaymentStep::Deps d;
    d.session = session.get();
    d.store = context.get();
    d.backend = payments.get();
    d.snacks = &snacks;
    d.checkout.launcher = &launcher;
    d.checkout.timers = &clock;
    step = std::make_unique<OnlineOrderPaymentStep>(std::move(in), std::move(d), &page);
    step->show();
    ASSERT_TRUE(waitUntil([&] { return step->gatewayLoaded(); }, 15000));
    // Lets redraws queued by scheduleRedraw run, so the label and button state are settled before
    // the test reads them.
    QCoreApplication::processEvents();
  }
  // The backend's row for the order, or null when the order has not been placed. The tests use
  // null as proof that nothing reached the store.
  Json stored(const std::string& id) const {
    const Json rows =
        harness().query("SELECT status, data FROM app_public.online_order_tb WHERE uuid = $1", {QString::fromStdString(id)});
    return rows.empty() ? Json() : rows[0];
  }
  int charges() const {
    const Json rows = harness().query(
        "SELECT count(*)::int AS n FROM app_public.online_card_charges WHERE store_id = $1", {storeId});
    return rows[0]["n"].get<int>();
  }
  CodePayCheckoutDialog* checkout() const {
    // Dialogs that were closed may still be children of the page, so only a visible one is taken
    // as the current checkout.
    for (auto* d : page.findChildren<CodePayCheckoutDialog*>())
      if (d->isVisible()) return d;
    return nullptr;
  }
  // Moves the checkout's timers without waiting in real time: at most 60 rounds of 3 seconds, 180
  // simulated seconds in all. The short real wait in each round lets network replies arrive. The
  // last check decides the result, so success in the final round still counts.
  bool tickUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 60 && !done(); ++i) {
      clock.advanceSecs(3);
      waitUntil(done, 250);
    }
    return done();
  }
  // Chooses the Magensa gateway with one credentials record, whose id matches active_id.
  void magensa() {
    payStepsSetting(storeId, "payment_gateway", "magensa");
    payStepsSetting(storeId, "magensa_credentials",
                    QString::fromStdString(
                        Json{{"active_id", "m1"}, {"records", Json::array({Json{{"id", "m1"}}})}}.dump()));
  }
  std::unique_ptr<supabase::SupabaseClient> anonymous() const {
    supabase::SupabaseOptions options;
    options.url = harness().url();
    options.anonKey = harness().anonKey();
    // A fresh in-memory session store holds no sign-in, so this client shares nothing with the
    // guest's or the staff's.
    options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
    return std::make_unique<supabase::SupabaseClient>(options);
  }

  QTemporaryDir dir;
  std::unique_ptr<Member> staff;
  QString storeId;
  std::unique_ptr<supabase::SupabaseClient> client;
  std::unique_ptr<StoreBackend> store;
  std::unique_ptr<GuestOrderBackend> orders;
  std::unique_ptr<PayStepsPayments> payments;
  std::unique_ptr<PublicStoreContext> context;
  std::unique_ptr<OnlineOrderSession> session;
  QWidget page;
  PayStepsSnacks snacks;
  PayStepsLauncher launcher;
  testing::FakeClock clock{QDateTime::currentDateTime()};
  std::vector<online_receipt::OrderReceiptData> paid;
  // The page is the step's Qt parent, yet this pointer owns it. Declared after page, it is
  // destroyed first and detaches itself; the other way round the page would delete the step and
  // the pointer would delete it again.
  std::unique_ptr<OnlineOrderPaymentStep> step;
};

TEST_F(PayStepsBackend, PayInStoreThenTheEmailedReceipt) {
  // Taken now because the finished flow clears the current order from the session.
  const std::string id = orderId();
  makeStep(false, true);
  ASSERT_TRUE(step->payButton()->isEnabled());
  step->payButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !paid.empty(); }, 15000));
  const Json row = stored(id);
  EXPECT_EQ(row["status"], "submitted");
  EXPECT_EQ(row["data"]["daily_seq"], 600) << "web orders number from 600";
  EXPECT_EQ(paid[0].dailySeq, 600);
  const Json station = harness().query("SELECT daily_seq FROM app_public.order_tb WHERE id = $1",
                                       {QString::fromStdString(id)});
  ASSERT_EQ(station.size(), 1u);
  EXPECT_EQ(station[0]["daily_seq"], 600) << "the guest is shown the stations' number";
  // Had the step or the session drawn a number besides the backend's, the counter would stand at
  // 601 here.
  const Json drawn = harness().query("SELECT max(last_seq) AS n FROM app_public.daily_seq_counters WHERE store_id = $1::uuid",
                                     {storeId});
  EXPECT_EQ(drawn[0]["n"], 600) << "one number drawn, by the backend";
  EXPECT_EQ(paid[0].paymentMethod, "cash");
  EXPECT_FALSE(session->currentOrderId().has_value());

  // The receipt step sends the public e-mail for the guest, signed in outside the store.
  OnlineOrderReceiptStep::Inputs rin;
  rin.receiptData = paid[0];
  rin.emailReceipt = true;
  rin.textReceipt = true;
  rin.customerEmail = QString("ann@example.test");
  OnlineOrderReceiptStep::Deps rd;
  rd.send = OnlineOrderReceiptStep::publicSender(*client, kPayStepsBase);
  OnlineOrderReceiptStep receipt(std::move(rin), std::move(rd), &page);
  receipt.show();
  // With both e-mail and text allowed, the step opens on e-mail.
  ASSERT_EQ(receipt.mode(), OnlineOrderReceiptStep::Mode::email);
  receipt.sendButton()->click();
  // Waits only for sending to end, either way. The next assertion then tells sent from failed and
  // prints the step's own error.
  ASSERT_TRUE(waitUntil([&] { return receipt.mode() != OnlineOrderReceiptStep::Mode::sending; }, 15000));
  ASSERT_EQ(receipt.mode(), OnlineOrderReceiptStep::Mode::sent) << receipt.error().value_or("").toStdString();
  const Json mail = payStepsOutboxLast();
  EXPECT_EQ(mail["channel"], "email");
  EXPECT_EQ(mail["recipient"], "ann@example.test");
  EXPECT_EQ(mail["subject"], "Your receipt from Noodle Bar (#600)");
  EXPECT_EQ(mail["order_id"], id);
  const QString body = QString::fromStdString(mail["body"].get<std::string>());
  // The expected link is base/receipt/store id/, and its file name ends in the order id and the
  // daily number, as in "_<id>_600.pdf".
  const QString linkStart = "<a href=\"" + kPayStepsBase + "/receipt/" + storeId + "/";
  EXPECT_TRUE(body.contains(linkStart)) << body.toStdString();
  EXPECT_TRUE(body.contains("_" + QString::fromStdString(id) + "_600.pdf\"")) << body.toStdString();
}

TEST_F(PayStepsBackend, TheGuestReceiptRuleCoversWebOrders) {
  makeStep(false, true);
  const std::string id = orderId();
  step->payButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !paid.empty(); }, 15000));
  // A copy of the order as the receipt captured it; the session no longer holds it as current.
  const Json order = *paid[0].order;

  // Anonymous, without the order's secret, sends nothing; the guest who placed the
  // web order sends its receipt.
  auto anon = anonymous();
  DeliveryResult foreign = payStepsRun(
      ReceiptDeliveryService::sendPublicTextReceipt(*anon, kPayStepsBase, order, "+15550007001", storeId, "Noodle Bar"));
  EXPECT_FALSE(foreign.ok());
  DeliveryResult text = payStepsRun(
      ReceiptDeliveryService::sendPublicTextReceipt(*client, kPayStepsBase, order, "+15550007001", storeId, "Noodle Bar"));
  ASSERT_TRUE(text.ok()) << text.message();
  EXPECT_EQ(payStepsOutboxLast()["recipient"], "+15550007001");

  // Another store's id with this order is refused, signed in or not.
  Member stranger = signIn("paysteps-stranger");
  // The stranger's store exists, so the refusal below comes from the order not belonging to it
  // rather than from an unknown store id.
  const QString otherStore = createStore({&stranger});
  DeliveryResult elsewhere = payStepsRun(ReceiptDeliveryService::sendPublicTextReceipt(
      *client, kPayStepsBase, order, "+15550007002", otherStore, "Noodle Bar"));
  EXPECT_FALSE(elsewhere.ok());
  // Free text from a signed-in guest is no receipt.
  const Json spam{{"store_id", storeId.toStdString()}, {"to", "x@example.test"}, {"subject", "Hi"}, {"html", "spam"}};
  EXPECT_FALSE(payStepsRun(client->functions().invoke("send-email", spam)).ok());

  // The per-order limit holds for signed-in guests too: three in all, with the one above.
  int accepted = 0;
  // The text message above already used one of the three sends. Of these four e-mails two are
  // accepted (1 + 2 = 3) and two refused.
  for (int i = 0; i < 4; ++i)
    accepted += payStepsRun(ReceiptDeliveryService::sendPublicEmailReceipt(*client, kPayStepsBase, "ann@example.test",
                                                                          order, storeId, "Noodle Bar"))
                        .ok()
                    ? 1
                    : 0;
  EXPECT_EQ(accepted, 2);
  // Refused sends leave no row, so the outbox holds exactly the three accepted ones for this
  // order.
  const Json written = harness().query("SELECT count(*)::int AS n FROM dev.outbox WHERE order_id = $1",
                                       {QString::fromStdString(id)});
  EXPECT_EQ(written[0]["n"], 3);
  // Members send for their store as before.
  DeliveryResult member = payStepsRun(ReceiptDeliveryService::sendPublicTextReceipt(
      *staff->client, kPayStepsBase, order, "+15550007003", storeId, "Noodle Bar"));
  // Three guest sends are already used up, so this also shows that the guest limit does not stop a
  // member.
  EXPECT_TRUE(member.ok()) << member.message();
}

TEST_F(PayStepsBackend, MagensaTestCardsAndAnApprovalPlacedAfterTheStepWent) {
  magensa();
  const std::string id = orderId();
  makeStep(true, true);
  ASSERT_EQ(step->payMethod(), OnlineOrderPaymentStep::PayMethod::card);
  QTest::keyClicks(step->cardNumberField(), "4000000000000002");
  // Typed without the slash; the field's formatter shapes it to MM/YY and the step strips the
  // slash again before charging.
  QTest::keyClicks(step->expiryField(), "1229");
  QTest::keyClicks(step->cvvField(), "123");
  step->payButton()->click();
  // The message appears while the flow is still running. Waiting for processing to end as well
  // makes sure the button takes the next press.
  ASSERT_TRUE(waitUntil([&] { return !snacks.shown.empty() && !step->processing(); }, 15000));
  EXPECT_TRUE(snacks.shown.back().startsWith("Declined")) << snacks.shown.back().toStdString();
  EXPECT_TRUE(stored(id).is_null()) << "a declined card places nothing";
  EXPECT_TRUE((*session->getById(id))["data"]["pay"].empty());

  // Only the number is replaced; expiry and CVV stay filled from the first try.
  step->cardNumberField()->clear();
  QTest::keyClicks(step->cardNumberField(), "4111111111111111");
  // Destroys the step at the moment the charge is answered. The flow must still record the charge
  // and place the order through the session.
  payments->afterInvoke = [&](const QString& function) {
    if (function == "magensa-checkout") step.reset();
  };
  step->payButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !stored(id).is_null(); }, 15000)) << "the charge is placed with the order";
  const Json row = stored(id);
  EXPECT_EQ(row["status"], "submitted");
  ASSERT_EQ(row["data"]["data"]["pay"].size(), 1u);
  EXPECT_EQ(row["data"]["data"]["pay"][0]["status"], "APPROVED");
  EXPECT_EQ(row["data"]["data"]["pay"][0]["amount"], "25.00");
  // The reply reaches the session after the row is written.
  ASSERT_TRUE(waitUntil([&] { return session->backendAmountDue(id).has_value(); }, 15000));
  EXPECT_EQ(session->backendAmountDue(id), "0.00") << "the backend holds the order paid";
  EXPECT_EQ(row["data"]["daily_seq"], 600);
  // One row after two presses: the declined card added none, and the approved one was not charged
  // twice.
  EXPECT_EQ(charges(), 1);
  // With the step gone there is no confirmation to show, so onPaid is not called.
  EXPECT_TRUE(paid.empty());
}

TEST_F(PayStepsBackend, CodePayApprovedOnTheLocalPage) {
  payStepsSetting(storeId, "payment_gateway", "codepay");
  payStepsSetting(storeId, "codepay_merchant_no", "M1");
  payStepsSetting(storeId, "codepay_store_no", "S1");
  const std::string id = orderId();
  makeStep(true, true);
  ASSERT_EQ(step->payLabel(), "Pay with Card ($25.00)");
  step->payButton()->click();
  ASSERT_TRUE(waitUntil([&] { return checkout() != nullptr && !launcher.opened.empty(); }, 15000));
  // The order is placed before the guest pays, holding a payment record for 2 x 12.50 = 25.00.
  EXPECT_EQ(stored(id)["status"], "pending_payment");
  EXPECT_EQ(stored(id)["data"]["data"]["pay"][0]["amount"], "25.00");
  EXPECT_EQ(payStepsAnswer(launcher.opened[0], "answer=approve"), 200);
  // The checkout's timers run on the fake clock, so the approval is noticed only as the clock is
  // moved on.
  ASSERT_TRUE(tickUntil([&] { return !paid.empty(); }));
  EXPECT_EQ(paid[0].paymentMethod, "card");
  EXPECT_EQ(stored(id)["data"]["data"]["pay"][0]["status"], "APPROVED");
  EXPECT_EQ(paid[0].dailySeq, 600) << "the backend numbers the paid order";
  EXPECT_EQ(stored(id)["data"]["daily_seq"], 600);
  EXPECT_FALSE(session->currentOrderId().has_value());
}

// A guest without a sign-in (the store asks no one-time code) reads its payment's status
// with the order's secret: the checkout confirms after "Approve" on the local page.
TEST_F(PayStepsBackend, AGuestWithoutASignInSeesTheCodePayConfirmation) {
  payStepsSetting(storeId, "payment_gateway", "codepay");
  payStepsSetting(storeId, "codepay_merchant_no", "M1");
  payStepsSetting(storeId, "codepay_store_no", "S1");
  // The jsonb || merge replaces this one key and keeps the rest, such as the store name. It has to
  // come before openAs, which loads the public store context.
  harness().query(
      "UPDATE app_public.online_settings SET settings = settings || '{\"online_require_otp\": false}'::jsonb "
      "WHERE store_id = $1",
      {storeId});
  supabase::SupabaseOptions options;
  options.url = harness().url();
  options.anonKey = harness().anonKey();
  // A new box file gives this guest an order of its own instead of the one SetUp made for the
  // signed-in guest.
  openAs(std::make_unique<supabase::SupabaseClient>(options), "anonymous.db");
  const std::string id = orderId();
  makeStep(true, true);
  step->payButton()->click();
  ASSERT_TRUE(waitUntil([&] { return checkout() != nullptr && !launcher.opened.empty(); }, 15000));
  EXPECT_EQ(stored(id)["status"], "pending_payment");
  EXPECT_FALSE(session->orderSecret(id).empty()) << "the submission handed out the order's secret";
  EXPECT_EQ(payStepsAnswer(launcher.opened[0], "answer=approve"), 200);
  ASSERT_TRUE(tickUntil([&] { return !paid.empty(); }));
  EXPECT_EQ(paid[0].paymentMethod, "card");
  EXPECT_EQ(paid[0].dailySeq, 600);
  // Reads the number twice, from the column and from inside the order's JSON, since the two could
  // differ.
  const Json station = harness().query("SELECT daily_seq, data -> 'daily_seq' AS seq FROM app_public.order_tb WHERE id = $1",
                                       {QString::fromStdString(id)});
  ASSERT_EQ(station.size(), 1u);
  EXPECT_EQ(station[0]["daily_seq"], 600) << "the stations' copy has the number the guest was shown";
  EXPECT_EQ(station[0]["seq"], 600);
}

}  // namespace
}  // namespace kestrio
