// The guest ticket summary's card payments over the real gateway and its local card
// stand-ins: the Magensa test cards, the hosted checkout's local page, the guest daily
// numbers and the order as the store receives it.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/apps/kestrio_online/utils/guest_quote.h"
#include "app/apps/kestrio_online/utils/test/published_ramen_menu.h"
#include "app/apps/kestrio_online/widgets/codepay_checkout_dialog.h"
#include "app/apps/kestrio_online/widgets/ticket_summary.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/url_launcher.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/state/orders/guest_order_backend.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_backend.h"
#include "app/state/store/test/fake_clock.h"
#include "app/utils/money.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::harness;
using events_test::Member;
using events_test::signIn;
using supabase::testing::waitUntil;

// Writes the store's published row directly in SQL. The token stored for T1 has to stay equal to
// the one SetUp gives the session for that table. The assertion ends this helper alone; SetUp goes
// on after it.
void summaryGatewayPublish(const QString& storeId) {
  const Json settings{{"store_name", "Noodle Bar"}};
  const Json menu = testing::publishedRamenMenu();
  const Json tmpl{{"version", 1}, {"data", {{"order", Json::object()}, {"pay", Json::array()}}}};
  const Json written = harness().query(
      "INSERT INTO app_public.online_settings (store_id, settings, menu, order_template, table_tokens) "
      "VALUES ($1, $2::jsonb, $3::jsonb, $4::jsonb, '{\"T1\": \"token-of-T1\"}'::jsonb) RETURNING store_id",
      {storeId, QString::fromStdString(settings.dump()), QString::fromStdString(menu.dump()),
       QString::fromStdString(tmpl.dump())});
  ASSERT_TRUE(written.is_array() && written.size() == 1) << written.dump();
}

// An upsert on store and id, so writing a setting a second time replaces its value. The id also
// serves as the label. Tests call it before makeSummary, which waits until the summary has loaded
// its gateway info.
void summaryGatewaySetting(const QString& storeId, const char* id, const QString& value) {
  harness().query(
      "INSERT INTO app_public.org_store_settings (store_id, id, label, value) VALUES ($1, $2, $2, $3) "
      "ON CONFLICT (store_id, id) DO UPDATE SET value = EXCLUDED.value",
      {storeId, QString::fromLatin1(id), value});
}

// The local checkout page answered as a guest's browser would.
int summaryGatewayAnswer(const QUrl& url, const QByteArray& form) {
  QNetworkAccessManager net;
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
  QNetworkReply* reply = net.post(request, form);
  // Turns the asynchronous post into a blocking call: the nested loop runs until the reply reports
  // that it finished. The connection is made before exec(), so the signal cannot be missed.
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  // Without an HTTP answer the attribute is an invalid variant and toInt() gives 0, so a failed
  // connection shows up in the caller's comparison with 200.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  reply->deleteLater();
  return status;
}

// Keeps the messages in the order they were shown. last() gives an empty string while there are
// none, so a test may compare it without checking first.
class SummaryGatewaySnacks final : public SnackSink {
 public:
  std::vector<QString> shown;
  void showSnackBar(SnackBar snack) override { shown.push_back(snack.message); }
  QString last() const { return shown.empty() ? QString() : shown.back(); }
};

// Opens no browser: it notes the address and reports success, so the payment goes on as if the
// guest had the page open. The test then reads the address from `opened` and answers the page
// itself.
class SummaryGatewayLauncher final : public UrlLauncher {
 public:
  std::vector<QUrl> opened;
  bool canLaunchUrl(const QUrl&) override { return true; }
  bool launchUrl(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
};

// The real payment calls; `afterInvoke` runs once a function has answered.
class SummaryGatewayPayments final : public GuestPaymentBackend {
 public:
  explicit SummaryGatewayPayments(supabase::SupabaseClient& client) : real_(makeSupabaseGuestPaymentBackend(client)) {}
  QCoro::Task<Json> rpc(QString function, Json args) override {
    Json answer = co_await real_->rpc(function, std::move(args));
    co_return answer;
  }
  QCoro::Task<Reply> invoke(QString function, Json body) override {
    Reply answer = co_await real_->invoke(function, std::move(body));
    // The hook runs when the gateway has already done its work but the payment flow has not yet
    // received the answer. A test can therefore change the world between a charge and its
    // handling, for example destroy the summary.
    if (afterInvoke) afterInvoke(function);
    co_return answer;
  }
  std::function<void(const QString&)> afterInvoke;

 private:
  std::unique_ptr<GuestPaymentBackend> real_;
};

// Gives each test a new store, a guest session at table T1 and a shown page. The tests then choose
// a gateway, add lines and call makeSummary, in that order, since the summary reads the gateway
// and the order id as it is made.
class SummaryGatewayBackend : public events_test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    staff = std::make_unique<Member>(signIn("summary-staff"));
    storeId = createStore({staff.get()});
    summaryGatewayPublish(storeId);
    Member guest = signIn("summary-guest");
    // The guest's client is moved out of the local Member because the three backends made from it
    // below are used for the whole test.
    client = std::move(guest.client);
    store = makeSupabaseStoreBackend(*client);
    orders = makeSupabaseGuestOrderBackend(*client);
    payments = std::make_unique<SummaryGatewayPayments>(*client);
    // The context and the session share this one box, named after the store. The context is loaded
    // before the session is built on it.
    auto box = LocalBox::openFile(dir.filePath("guest.db"), QStringLiteral("store_%1_public").arg(storeId));
    context = std::make_unique<PublicStoreContext>(box, storeId, *store);
    QCoro::waitFor(context->load());
    session = std::make_unique<OnlineOrderSession>(box, *context, *orders, storeId.toStdString());
    ASSERT_TRUE(awaitTask(session->load()).ok());
    // The guest opened the table's link, which carries the table's token.
    session->setTableToken("T1", "token-of-T1");
    awaitTask(session->initializeOrderForTable(std::string("T1")));
    page.resize(420, 700);
    page.show();
  }
  void TearDown() override {
    // The summary goes first, while the session and the store context it refers to still exist.
    // Events already queued then run before the base fixture is taken down.
    summary.reset();
    QCoreApplication::processEvents();
    BackendTest::TearDown();
  }
  // Gives an empty string when there is no current order. A confirmed payment clears the current
  // order, so tests copy the id into a local before paying and look up the stored row with that
  // copy.
  std::string orderId() const { return session->currentOrderId().value_or(""); }
  // Changes the guest's cart in the session; the store sees the line when the order is submitted.
  // A line costs 12.50, so two calls make an order of 25.00. The lambda captures by reference,
  // which holds because awaitTask finishes the task within the same expression.
  void addLine(const std::string& lineId) {
    awaitTask([&]() -> QCoro::Task<int> {
      co_await session->editOrder(orderId(), [&](Json& o) {
        o["data"]["details"].push_back(Json{{"id", lineId},
                                            {"item_id", "ramen"},
                                            {"cat_id", "c1"},
                                            {"name", "Ramen"},
                                            {"unit_price", "12.50"},
                                            {"count", 1}});
      });
      co_return 0;
    }());
  }
  // The order id is copied into the inputs here, so the summary stays with the order that is
  // current at this call. Cash payment keeps its default of false, leaving card payment as the one
  // way to pay.
  void makeSummary(bool payBefore) {
    ScanAndOrderTicketSummary::Inputs in;
    in.orderId = orderId();
    in.storeId = storeId.toStdString();
    in.creditPay = true;
    in.payBeforeOrder = payBefore;
    in.returnUrl = "http://127.0.0.1/return";
    in.onPlaceOrder = [this]() -> QCoro::Task<bool> {
      // Counts down the placements that are to fail. With 1, the first attempt returns false
      // without touching the session and the next one submits the order.
      if (placementFailures > 0) {
        --placementFailures;
        co_return false;
      }
      co_return co_await session->submitOrder(false);
    };
    ScanAndOrderTicketSummary::Deps d;
    d.backend = payments.get();
    d.snacks = &snacks;
    d.checkout.launcher = &launcher;
    // The checkout's timers hang on the fake clock, so its status checks wait for tickUntil to
    // move time forward.
    d.checkout.timers = &clock;
    d.cardFields = [this](double) -> QCoro::Task<std::optional<GuestCardFields>> {
      // The ask is counted before the answer is given, so a cancelled form counts too. An empty
      // `card` stands for a guest who closes the form.
      ++cardAsks;
      std::optional<GuestCardFields> copy = card;
      co_return copy;
    };
    d.confirmNewTotal = [this](double amountDue) -> QCoro::Task<bool> {
      // The guest agrees to a new total, and the amount is noted so that a test can prove the
      // question was asked, or that it was not.
      newTotalsAsked.push_back(amountDue);
      co_return true;
    };
    summary = std::make_unique<ScanAndOrderTicketSummary>(*session, *context, std::move(in), std::move(d), &page);
    summary->show();
    // Waits for the real gateway's answer, then lets queued events run, so that a redraw still
    // pending is done before a test reads the buttons.
    ASSERT_TRUE(waitUntil([&] { return summary->gatewayLoaded(); }, 15000));
    QCoreApplication::processEvents();
  }
  // The order as the store holds it.
  Json stored(const std::string& id) const {
    const Json rows = harness().query(
        "SELECT status, data FROM app_public.online_order_tb WHERE uuid = $1", {QString::fromStdString(id)});
    // A null value means the store has no such order, which the tests use as proof that nothing
    // was placed. In a found row `data` is the whole order, with its number at
    // ["data"]["daily_seq"], while the payments lie one level deeper, at ["data"]["data"]["pay"].
    return rows.empty() ? Json() : rows[0];
  }
  // The stations' copy's number of an order.
  Json stationNumber(const std::string& id) const {
    // Reads another table than stored() does, so comparing the two shows whether the number given
    // to the online order also reached the stations. Null when the order has no row there.
    const Json rows = harness().query("SELECT daily_seq FROM app_public.order_tb WHERE id = $1",
                                      {QString::fromStdString(id)});
    return rows.empty() ? Json() : rows[0]["daily_seq"];
  }
  // The highest number drawn from the store's series (null before any).
  Json numbersDrawn() const {
    // An aggregate without grouping returns one row even when the table has no match. Before the
    // first number is drawn, the null therefore comes from max() itself and not from an empty
    // result.
    const Json rows = harness().query(
        "SELECT max(last_seq) AS n FROM app_public.daily_seq_counters WHERE store_id = $1::uuid", {storeId});
    return rows.empty() ? Json() : rows[0]["n"];
  }
  // Counts over the whole store, not one order. That is precise enough because SetUp makes a new
  // store for each test; the count is 0 before the first charge.
  int charges() const {
    const Json rows = harness().query(
        "SELECT count(*)::int AS n FROM app_public.online_card_charges WHERE store_id = $1", {storeId});
    return rows[0]["n"].get<int>();
  }
  CodePayCheckoutDialog* checkout() const {
    // A closed checkout may still be a child of the page, so hidden dialogs are passed over. After
    // a cancel and a second try this finds the new dialog and not the old one. Null when none is
    // open.
    for (auto* d : page.findChildren<CodePayCheckoutDialog*>())
      if (d->isVisible()) return d;
    return nullptr;
  }
  // The checkout's status checks run on the fake clock.
  bool tickUntil(const std::function<bool()>& done) {
    // Both clocks must move: the fake one makes the status checks fall due, and the real wait lets
    // the gateway's answers arrive. The limit is 60 rounds of 3 fake seconds, 180 in all, with at
    // most 60 × 250 ms = 15 s of real waiting.
    for (int i = 0; i < 60 && !done(); ++i) {
      clock.advanceSecs(3);
      waitUntil(done, 250);
    }
    return done();
  }
  void magensa() {
    summaryGatewaySetting(storeId, "payment_gateway", "magensa");
    // The active id has to name one of the records: here "m1" points at the single record, which
    // holds nothing but its id.
    summaryGatewaySetting(storeId, "magensa_credentials",
                          QString::fromStdString(Json{{"active_id", "m1"}, {"records", Json::array({Json{{"id", "m1"}}})}}.dump()));
  }

  // Members are destroyed in reverse order, and the declarations rely on it: the directory
  // outlives the box file kept in it, the client outlives the backends made from it, and these
  // outlive the context and the session.
  QTemporaryDir dir;
  std::unique_ptr<Member> staff;
  QString storeId;
  std::unique_ptr<supabase::SupabaseClient> client;
  std::unique_ptr<StoreBackend> store;
  std::unique_ptr<GuestOrderBackend> orders;
  std::unique_ptr<SummaryGatewayPayments> payments;
  std::unique_ptr<PublicStoreContext> context;
  std::unique_ptr<OnlineOrderSession> session;
  QWidget page;
  SummaryGatewaySnacks snacks;
  SummaryGatewayLauncher launcher;
  testing::FakeClock clock{QDateTime::currentDateTime()};
  std::optional<GuestCardFields> card;
  int cardAsks = 0;
  std::vector<double> newTotalsAsked;
  int placementFailures = 0;
  // Owned here although the page is its Qt parent. Declared after the page, it is destroyed first
  // and leaves the page's children, so it is not deleted twice.
  std::unique_ptr<ScanAndOrderTicketSummary> summary;
};

TEST_F(SummaryGatewayBackend, MagensaPrepayWithTheTestCards) {
  magensa();
  addLine("l1");
  const std::string id = orderId();
  makeSummary(true);
  ASSERT_TRUE(summary->mainButton());
  EXPECT_TRUE(summary->mainButton()->property("label").toString().startsWith("Checkout"));

  // Cancelled in the form: nothing placed, nothing changed.
  const Json before = (*session->getById(id))["data"];
  summary->mainButton()->click();
  // Both conditions are needed: processing() is also false before the flow has started, so the
  // count proves that the form was asked for and the flag that the flow has ended.
  ASSERT_TRUE(waitUntil([&] { return cardAsks == 1 && !summary->processing(); }, 15000));
  EXPECT_TRUE(stored(id).is_null());
  EXPECT_EQ((*session->getById(id))["data"], before);

  card = GuestCardFields{{"card_number", "4000000000000002"}, {"expiration", "1229"}, {"cvv", "123"},
                         {"card_holder_name", "Ann Guest"}};
  summary->mainButton()->click();
  ASSERT_TRUE(waitUntil([&] { return cardAsks == 2 && !summary->processing(); }, 15000));
  EXPECT_TRUE(stored(id).is_null()) << "a declined card places nothing";
  EXPECT_TRUE((*session->getById(id))["data"]["pay"].empty());

  // The first charge is approved but its placement fails; the retry places the order
  // with that charge and charges nothing more.
  card->at("card_number") = "4111111111111111";
  placementFailures = 1;
  summary->mainButton()->click();
  ASSERT_TRUE(waitUntil([&] { return cardAsks == 3 && !summary->processing(); }, 15000));
  EXPECT_EQ(snacks.last(), "Error: the order could not be sent to the store");
  EXPECT_EQ(charges(), 1);
  // The approval is kept in the guest's own copy of the order although the placement failed. This
  // record is what lets the next click place the order without a second charge.
  EXPECT_EQ((*session->getById(id))["data"]["pay"][0]["status"], "APPROVED");
  // The number is the backend's, given when the order is placed: none is drawn before.
  EXPECT_TRUE(numbersDrawn().is_null()) << "no number drawn for an order not placed";

  // The button is fetched again through mainButton() instead of being kept from before, because
  // the pointer may be null and the button disabled while the summary settles.
  ASSERT_TRUE(waitUntil([&] { return summary->mainButton() && summary->mainButton()->isEnabled(); }));
  summary->mainButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !stored(id).is_null() && !summary->processing(); }, 15000));
  EXPECT_EQ(cardAsks, 3) << "the retry asks for no card";
  EXPECT_EQ(charges(), 1) << "and charges nothing";
  const Json row = stored(id);
  EXPECT_EQ(row["status"], "submitted");
  EXPECT_EQ(row["data"]["daily_seq"], 100) << "guest daily numbers start at 100";
  EXPECT_EQ(stationNumber(id), 100) << "the stations' copy holds the same number";
  EXPECT_EQ(numbersDrawn(), 100) << "one number drawn, by the backend";
  // Exactly one record: the retry sent the approval already held and did not add another beside
  // it.
  ASSERT_EQ(row["data"]["data"]["pay"].size(), 1u);
  EXPECT_EQ(row["data"]["data"]["pay"][0]["status"], "APPROVED");
  EXPECT_EQ(session->backendAmountDue(id), "0.00") << "the backend holds the order paid";
  EXPECT_EQ(snacks.last(), "Payment confirmed! Thank you.");
  EXPECT_FALSE(session->currentOrderId().has_value()) << "the confirmed order is cleared";
}

TEST_F(SummaryGatewayBackend, AnApprovalIsPlacedWhenTheSummaryWentAway) {
  magensa();
  addLine("l1");
  const std::string id = orderId();
  card = GuestCardFields{{"card_number", "4111111111111111"}, {"expiration", "1229"}, {"cvv", "123"},
                         {"card_holder_name", "Ann Guest"}};
  makeSummary(true);
  // Set after makeSummary, so there is a summary to destroy. The name check limits this to the
  // charge's own answer: by then the card is charged, but the flow has still to place the order.
  payments->afterInvoke = [&](const QString& function) {
    if (function == "magensa-checkout") summary.reset();
  };
  summary->mainButton()->click();
  // Waits on the stored row alone, since `summary` is null by now and processing() can no longer
  // be asked.
  ASSERT_TRUE(waitUntil([&] { return !stored(id).is_null(); }, 15000)) << "the charge is placed with the order";
  const Json row = stored(id);
  EXPECT_EQ(row["status"], "submitted");
  EXPECT_EQ(row["data"]["data"]["pay"][0]["status"], "APPROVED");
  EXPECT_EQ(row["data"]["daily_seq"], 100);
  EXPECT_EQ(stationNumber(id), 100);
  EXPECT_EQ(numbersDrawn(), 100) << "one number drawn, by the backend";
  EXPECT_EQ(charges(), 1);
  EXPECT_TRUE(snacks.shown.empty()) << "no snack over a page that is gone";
}

TEST_F(SummaryGatewayBackend, CodePayPrepayCancelledThenApprovedOnTheLocalPage) {
  summaryGatewaySetting(storeId, "payment_gateway", "codepay");
  summaryGatewaySetting(storeId, "codepay_merchant_no", "M1");
  summaryGatewaySetting(storeId, "codepay_store_no", "S1");
  addLine("l1");
  const std::string id = orderId();
  makeSummary(true);
  summary->mainButton()->click();
  ASSERT_TRUE(waitUntil([&] { return checkout() != nullptr && !launcher.opened.empty(); }, 15000));
  ASSERT_EQ(launcher.opened.size(), 1u);
  EXPECT_TRUE(launcher.opened[0].toString().startsWith(harness().url() + "/checkout/"));
  // Unlike the card form's path, where nothing is stored before an approval, the hosted checkout
  // needs the order at the store first: it is placed as pending_payment with one PENDING record
  // for 12.50.
  EXPECT_EQ(stored(id)["status"], "pending_payment");
  const Json pending = stored(id)["data"]["data"]["pay"];
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0]["status"], "PENDING");
  EXPECT_EQ(pending[0]["amount"], "12.50");

  checkout()->reject();  // the guest closes the checkout unpaid
  // With its line already sent, the order has nothing left to place, so the summary now offers the
  // pay button for the same 12.50.
  ASSERT_TRUE(waitUntil([&] { return !summary->processing() && summary->payButton() != nullptr; }, 15000));
  EXPECT_TRUE(summary->payButton()->text().endsWith("Pay $12.50")) << summary->payButton()->text().toStdString();
  EXPECT_TRUE(session->currentOrderId().has_value()) << "the placed order stays with its pending record";

  summary->payButton()->click();
  ASSERT_TRUE(waitUntil([&] { return checkout() != nullptr && launcher.opened.size() == 2; }, 15000));
  EXPECT_EQ(launcher.opened[1], launcher.opened[0]) << "the same pending record's checkout";
  EXPECT_EQ(summaryGatewayAnswer(launcher.opened[1], "answer=approve"), 200);
  // The approval was posted straight to the page, so the summary learns of it through its status
  // checks, which need the fake clock to advance.
  ASSERT_TRUE(tickUntil([&] { return !summary->processing(); }));
  EXPECT_EQ(snacks.last(), "Payment confirmed! Thank you.");
  EXPECT_FALSE(session->currentOrderId().has_value());
  const Json settled = stored(id)["data"]["data"]["pay"];
  // Still one record after two openings of the checkout: the pending one became APPROVED in place.
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_EQ(settled[0]["status"], "APPROVED");
}

// Two table rounds with card payment later: one pending record, brought up to the whole
// amount; Pay opens one checkout for the backend's amount due, and the order is paid once.
TEST_F(SummaryGatewayBackend, TwoTableRoundsThenOnePaymentForTheAmountDue) {
  summaryGatewaySetting(storeId, "payment_gateway", "codepay");
  summaryGatewaySetting(storeId, "codepay_merchant_no", "M1");
  summaryGatewaySetting(storeId, "codepay_store_no", "S1");
  addLine("l1");
  const std::string id = orderId();
  // Both rounds go through the session before a summary exists. The record starts at 12.50 for the
  // first line and must read 25.00 after the second, instead of a second 12.50 appearing beside
  // it.
  ASSERT_TRUE(awaitTask(session->submitOrder(true)));
  addLine("l2");
  ASSERT_TRUE(awaitTask(session->submitOrder(true)));
  EXPECT_EQ(session->backendAmountDue(id), "25.00");
  const Json pending = stored(id)["data"]["data"]["pay"];
  ASSERT_EQ(pending.size(), 1u) << "one pending record for the order: " << pending.dump();
  EXPECT_EQ(pending[0]["amount"], "25.00");

  makeSummary(false);
  ASSERT_TRUE(summary->payButton());
  summary->payButton()->click();
  ASSERT_TRUE(waitUntil([&] { return checkout() != nullptr && !launcher.opened.empty(); }, 15000));
  // Takes the last segment of the path: ".../checkout/abc" gives "abc", the key of the checkout's
  // row. From here to the end of the test `session` means this text and hides the fixture's
  // member.
  const QString session = launcher.opened[0].path().section('/', -1);
  // The cast to two decimals fixes the text form, so 25 compares as "25.00" whatever scale the
  // column has.
  const Json checkoutRow =
      harness().query("SELECT amount::numeric(12,2)::text AS amount FROM app_public.hosted_checkouts WHERE session = $1",
                      {session});
  ASSERT_EQ(checkoutRow.size(), 1u);
  EXPECT_EQ(checkoutRow[0]["amount"], "25.00") << "the checkout charges the amount due";
  EXPECT_EQ(summaryGatewayAnswer(launcher.opened[0], "answer=approve"), 200);
  ASSERT_TRUE(tickUntil([&] { return !summary->processing(); }));
  EXPECT_EQ(snacks.last(), "Payment confirmed! Thank you.");
  const Json settled = stored(id)["data"]["data"]["pay"];
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_EQ(settled[0]["status"], "APPROVED");
  EXPECT_EQ(settled[0]["amount"], "25.00");
  EXPECT_EQ(charges(), 1) << "the order is paid once";
}

// The backend's quote over the real gateway: the cart shows it, the card is charged its
// amount due, and the stored order owes what it said. A gateway without the quote skips.
TEST_F(SummaryGatewayBackend, TheCartShowsTheQuoteAndTheCardIsChargedForIt) {
  magensa();
  addLine("l1");
  addLine("l2");
  const std::string id = orderId();
  // Asks for the quote directly, with parameters built from the same session and order, to have a
  // figure to hold the summary against. The expected amounts below come from this answer and are
  // not written into the test.
  auto query = client->rpc(QStringLiteral("quote_online_order"),
                           guestQuoteParams(*session, *session->getById(id), "pending_payment"));
  auto reply = QCoro::waitFor(query.execute());
  if (!reply.ok()) {
    const QString failure = reply.error().toString();
    std::printf("skipped: the gateway does not answer quote_online_order (%s)\n", failure.toUtf8().constData());
    GTEST_SKIP() << "the gateway does not answer quote_online_order: " << failure.toStdString();
  }
  const Json direct = reply->data;
  const std::optional<GuestQuote> quote = parseGuestQuote(direct);
  ASSERT_TRUE(quote) << direct.dump();
  EXPECT_TRUE(stored(id).is_null()) << "a quote stores nothing";

  makeSummary(true);
  // Until the quote arrives the summary draws the device's own estimate. Reading the label or the
  // total earlier could pass or fail on the wrong figure.
  ASSERT_TRUE(waitUntil([&] { return summary->quoted(); }, 15000));
  const QString due = QString::fromStdString(money(quote->amountDue));
  EXPECT_EQ(summary->mainButton()->property("label").toString(), QStringLiteral("Checkout (%1)").arg(due));
  EXPECT_EQ(summary->rows().back(), (std::pair<QString, QString>{"Total", due}));

  card = GuestCardFields{{"card_number", "4111111111111111"}, {"expiration", "1229"}, {"cvv", "123"},
                         {"card_holder_name", "Ann Guest"}};
  summary->mainButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !stored(id).is_null() && !summary->processing(); }, 15000));
  const Json charged = harness().query("SELECT amount::text AS a FROM app_public.online_card_charges WHERE store_id = $1",
                                       {storeId});
  ASSERT_EQ(charged.size(), 1u);
  EXPECT_EQ(charged[0]["a"], moneyText(quote->amountDue)) << "charged the quoted amount";
  EXPECT_TRUE(newTotalsAsked.empty()) << "the quoted amount is the backend's: no new total to confirm";
  EXPECT_EQ(snacks.last(), "Payment confirmed! Thank you.");
}

// A charge for another amount than the backend's is refused with the amount due; through
// the real client the guest is asked to confirm it and the same card is charged that, once.
TEST_F(SummaryGatewayBackend, AChargeForAnotherAmountAsksForTheBackendsAndChargesItOnce) {
  magensa();
  addLine("l1");
  const std::string id = orderId();
  std::vector<double> asked;
  GuestCardPayments::Deps d;
  // Drives the card payments without a summary, because the summary would send the right amount by
  // itself. The form and the confirmation are local lambdas here, so the fixture's `card` and
  // `newTotalsAsked` stay unused.
  d.backend = payments.get();
  d.page = &page;
  d.orderKeys = [this](const QString& orderId) { return guestOrderKeys(*session, orderId); };
  d.cardFields = [](double) -> QCoro::Task<std::optional<GuestCardFields>> {
    co_return GuestCardFields{{"card_number", "4111111111111111"}, {"expiration", "1229"}, {"cvv", "123"},
                              {"card_holder_name", "Ann Guest"}};
  };
  d.confirmNewTotal = [&asked](double amountDue) -> QCoro::Task<bool> {
    asked.push_back(amountDue);
    co_return true;
  };
  GuestCardPayments cards(storeId, GuestCardPaymentOptions{}, std::move(d));
  // The call offers 99.00 for an order that owes 12.50. The refusal, the question and the second
  // charge all happen inside this one wait, and the reply is that of the charge that went through.
  const std::optional<Json> reply =
      QCoro::waitFor(cards.handleMagensaPayment(99.00, QString::fromStdString(id), *session->getById(id)));
  ASSERT_TRUE(reply) << snacks.last().toStdString();
  // Comparing the whole list checks two things at once: the guest was asked a single time, and for
  // 12.50 and not 99.00.
  EXPECT_EQ(asked, std::vector<double>{12.50}) << "the backend's amount due of one ramen";
  EXPECT_EQ((*reply)["approved"], true);
  EXPECT_EQ((*reply)["amount"], "12.50");
  const Json charged = harness().query("SELECT amount::text AS a FROM app_public.online_card_charges WHERE store_id = $1",
                                       {storeId});
  ASSERT_EQ(charged.size(), 1u) << "one charge, for the confirmed amount";
  EXPECT_EQ(charged[0]["a"], "12.50");
}

}  // namespace
}  // namespace kestrio
