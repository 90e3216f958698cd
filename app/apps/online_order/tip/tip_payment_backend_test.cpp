// The tip page against the real gateway: its two procedures, "tip-checkout" with the
// Magensa test cards and with the local hosted checkout, the tips written, and the QR
// tips report that lists them.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUuid>

#include "app/apps/online_order/tip/tip_payment_page.h"
#include "app/apps/timecard/tip_transaction_service.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/supabase/functions_client.h"
#include "app/platform/url_launcher.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/state/store/snack.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::harness;
using events_test::Member;
using events_test::signIn;

// Built with the anonymous key and never signed in here, so its calls are made as a guest's.
std::unique_ptr<supabase::SupabaseClient> tipBackendAnonymous() {
  supabase::SupabaseOptions options;
  options.url = harness().url();
  options.anonKey = harness().anonKey();
  return std::make_unique<supabase::SupabaseClient>(options);
}

// Status and body of a function call; a status outside 2xx comes back as the error's.
std::pair<int, Json> tipBackendInvoke(supabase::SupabaseClient& client, const Json& body) {
  auto reply = QCoro::waitFor(client.functions().invoke(QStringLiteral("tip-checkout"), body));
  if (reply.ok()) return {reply->status, reply->json};
  return {reply.error().status, Json{{"error", reply.error().message.toStdString()}}};
}

// A failed call is recorded as a test failure and gives back a text, not null. Several checks
// expect null as the proper answer, and a null from a broken call would let them pass.
Json tipBackendRpc(supabase::SupabaseClient& client, const QString& function, const Json& args) {
  auto query = client.rpc(function, args);
  auto reply = QCoro::waitFor(query.execute());
  EXPECT_TRUE(reply.ok()) << function.toStdString() << ": " << reply.error().toString().toStdString();
  return reply.ok() ? reply->data : Json("call failed");
}

// A page fetch as a browser would make it.
std::pair<int, QString> tipBackendFetch(const QString& url, const QByteArray& form = {}) {
  QNetworkAccessManager net;
  QNetworkRequest request{QUrl(url)};
  QNetworkReply* reply;
  // An empty form means a GET, a filled one a POST: "answer=approve" presses the checkout page's
  // button.
  if (form.isEmpty()) {
    reply = net.get(request);
  } else {
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    reply = net.post(request, form);
  }
  QEventLoop loop;
  // The finished signal comes from the event loop, which has not run since the request started, so
  // connecting here does not miss it.
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  // Without an HTTP response the attribute is empty and the status becomes 0, which fails the
  // checks for 200.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QString body = QString::fromUtf8(reply->readAll());
  reply->deleteLater();
  return {status, body};
}

// Id128 writes the id as 32 hex digits without braces or dashes. A new id per call matters because
// the gateway takes one charge per payment id.
std::string tipBackendPaymentId() { return QUuid::createUuid().toString(QUuid::Id128).toStdString(); }

// Keeps the hosted checkout's address instead of opening a browser.
class TipBackendLauncher final : public UrlLauncher {
 public:
  std::vector<QUrl> opened;
  bool canLaunchUrl(const QUrl&) override { return true; }
  // Reports success although nothing opens, so the page goes on as if the guest had the checkout
  // in front of them; the test reads the address from opened.
  bool launchUrl(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
};

class TipBackendSnacks final : public SnackSink {
 public:
  void showSnackBar(SnackBar) override {}
};

// Sets up two stores with one order each, a staff member of both and a guest client. Tests act as
// the guest, through the page or by direct calls, then check the result in the database and in the
// staff's report. The second store is there to pair one store with the other's order.
class TipPaymentBackend : public events_test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // A fatal assertion in the base SetUp just returns from that function, so it has to be checked
    // here before the harness is used.
    if (HasFatalFailure()) return;
    staff = std::make_unique<Member>(signIn("tip-staff"));
    storeId = createStore({staff.get()});
    otherStoreId = createStore({staff.get()});
    guest = tipBackendAnonymous();
    orderId = saveOrder(storeId, 37, "23.45");
    otherOrderId = saveOrder(otherStoreId, 5, "10.00");
  }
  void TearDown() override {
    if (page) {
      // A test can end with a payment under way, for example after a failed assertion. Rejecting
      // the open checkout dialogs ends their wait, and waiting for paying() to turn false lets
      // that work finish while the page and the client, launcher and snacks it uses still exist.
      for (auto* d : page->findChildren<CodePayCheckoutDialog*>()) d->reject();
      EXPECT_TRUE(supabase::testing::waitUntil([&] { return !page->paying(); }));
    }
  }
  // An order as a station saves it.
  QString saveOrder(const QString& store, int seq, const char* total) {
    // The same id goes into the row and into the order's own data. It was just made, so no earlier
    // version of the order is expected when it is saved.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Json data{{"id", id.toStdString()},
                    {"data", {{"order", {{"grand_total", total}}}, {"details", Json::array()}, {"pay", Json::array()}}}};
    const Json row{{"id", id.toStdString()}, {"store_id", store.toStdString()},
                   {"y_m_d", QDate::currentDate().toString(Qt::ISODate).toStdString()},
                   {"kind", "dinein"},     {"source", "pos"},
                   {"type", "POS"},        {"daily_seq", seq},
                   {"data", data}};
    const Json answer = events_test::rows(
        staff->client->rpc("upsert_order_if_version", Json{{"p_row", row}, {"p_expected_version", nullptr}}));
    EXPECT_TRUE(answer.is_object() && answer.value("ok", false)) << answer.dump();
    return id;
  }
  void useGateway(const QString& store, const char* gateway) {
    // Written straight to the database. The conflict clause lets it replace a setting that the
    // store already has.
    harness().query(
        "INSERT INTO app_public.org_store_settings (store_id, id, label, value) VALUES ($1, 'payment_gateway', "
        "'payment_gateway', $2) ON CONFLICT (store_id, id) DO UPDATE SET value = EXCLUDED.value",
        {store, QString::fromLatin1(gateway)});
  }
  // Gives the tip's row, or null when there is none, which is how the tests check that nothing was
  // written. The amount is read as text so that its decimals are compared exactly: a tip of 2.5
  // reads "2.50".
  Json tipRow(const std::string& id) {
    const Json rows = harness().query(
        "SELECT tip_amount::text AS tip_amount, status, last4, gateway, order_id, store_id::text AS store_id, "
        "paid_at IS NOT NULL AS paid FROM app_public.tip_payments WHERE id = $1",
        {QString::fromStdString(id)});
    return rows.is_array() && rows.size() == 1 ? rows[0] : Json();
  }
  // The store is the first one whatever order is passed, so giving the other store's order makes a
  // mismatched request.
  Json magensaTip(double amount, const std::string& paymentId, const QString& order) {
    return Json{{"store_id", storeId.toStdString()}, {"order_id", order.toStdString()},
                {"tip_amount", amount},              {"payment_id", paymentId},
                {"card_number", "4111111111111111"}, {"expiration", "1229"},
                {"cvv", "123"},                      {"card_holder_name", "Ann Guest"},
                {"return_url", "https://order.example.com/tip"}};
  }
  // Reads today's tips of the first store with the staff's client, the way the report sees what a
  // guest has paid.
  std::vector<tips::QrTipPayment> qrTips() {
    auto backend = tips::makeSupabaseTipBackend(*staff->client);
    tips::TipTransactionService service(*backend);
    return awaitTask(service.fetchQrTips(QDate::currentDate(), storeId));
  }
  TipPaymentPage& openPage(const QString& store, const QString& order) {
    TipPaymentPage::Deps deps;
    deps.backend = makeSupabaseGuestPaymentBackend(*guest);
    deps.checkout.launcher = &launcher;
    deps.checkout.snacks = &snacks;
    deps.publicWebBase = QStringLiteral("https://order.example.com");
    page = std::make_unique<TipPaymentPage>(store, order, QStringLiteral("37"), std::move(deps));
    page->resize(480, 900);
    page->show();
    // Callers read isMagensa() and click a preset right after this, so both the order and the
    // gateway must be settled. A failed load ends the wait too: the first test reads loadError()
    // after it.
    EXPECT_TRUE(supabase::testing::waitUntil([&] { return !page->loading() && page->gatewayKnown(); }, 10000));
    return *page;
  }

  std::unique_ptr<Member> staff;
  std::unique_ptr<supabase::SupabaseClient> guest;
  QString storeId, otherStoreId, orderId, otherOrderId;
  TipBackendLauncher launcher;
  TipBackendSnacks snacks;
  // Declared last and so destroyed first, before the launcher, the snacks and the guest client
  // whose addresses it was given.
  std::unique_ptr<TipPaymentPage> page;
};

TEST_F(TipPaymentBackend, AGuestReadsTheStoresOrderAndNothingElseOfIt) {
  const Json order = tipBackendRpc(*guest, "get_order_for_tip",
                                   Json{{"p_store_id", storeId.toStdString()}, {"p_order_id", orderId.toStdString()}});
  const Json names = harness().query("SELECT name FROM app_public.stores WHERE id = $1", {storeId});
  ASSERT_EQ(names.size(), 1u);
  ASSERT_TRUE(order.is_object()) << order.dump();
  // With the size checked next to the three fields, a field added to the guest's answer fails the
  // test.
  EXPECT_EQ(order.size(), 3u) << order.dump();
  EXPECT_EQ(order["store_name"], names[0]["name"]);
  EXPECT_EQ(order["daily_seq"], 37);
  EXPECT_EQ(order["grand_total"], "23.45");
  EXPECT_EQ(tipBackendRpc(*guest, "get_order_for_tip",
                          Json{{"p_store_id", otherStoreId.toStdString()}, {"p_order_id", orderId.toStdString()}}),
            nullptr)
      << "another store's link gives nothing";
  // An id that no payment has reads as null, neither as an error nor as a status.
  EXPECT_EQ(tipBackendRpc(*guest, "get_tip_payment_status", Json{{"p_payment_id", tipBackendPaymentId()}}), nullptr);

  TipPaymentPage& p = openPage(otherStoreId, orderId);
  EXPECT_EQ(p.loadError().value_or(""), "Order not found");
}

TEST_F(TipPaymentBackend, AMagensaTipIsChargedToTheCentOfTheButtonAndListedInTheQrTips) {
  useGateway(storeId, "magensa");
  TipPaymentPage& p = openPage(storeId, orderId);
  ASSERT_TRUE(p.isMagensa());
  // The first preset is 15 percent: 23.45 * 0.15 = 3.5175, which the button shows as $3.52.
  p.presets()[0]->click();
  EXPECT_EQ(p.payButton()->text(), "Pay Tip $3.52");
  QTest::keyClicks(p.nameField(), "Ann Guest");
  QTest::keyClicks(p.numberField(), "4111111111111111");
  QTest::keyClicks(p.expiryField(), "1229");
  QTest::keyClicks(p.cvvField(), "123");
  p.payButton()->click();
  // Waits for the payment to end, not for it to succeed, so a refusal fails on the next line with
  // the page's own error text and not as a timeout.
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return !p.paying(); }, 10000));
  ASSERT_TRUE(p.paid()) << p.errorBoxText().toStdString();
  EXPECT_EQ(p.shownText(), "Your tip of $3.52 for order #37 has been received.");

  // Looked up by order, since the page makes the payment id itself; the id read here then leads to
  // the charge.
  const Json rows = harness().query(
      "SELECT id, tip_amount::text AS tip_amount, status, last4, gateway, paid_at IS NOT NULL AS paid "
      "FROM app_public.tip_payments WHERE order_id = $1",
      {orderId});
  ASSERT_EQ(rows.size(), 1u) << rows.dump();
  EXPECT_EQ(rows[0]["tip_amount"], "3.52") << "the unrounded 3.5175 of the preset is charged to the cent";
  EXPECT_EQ(rows[0]["status"], "APPROVED");
  EXPECT_EQ(rows[0]["last4"], "1111");
  EXPECT_EQ(rows[0]["gateway"], "magensa");
  EXPECT_EQ(rows[0]["paid"], true);
  const Json charge = harness().query("SELECT amount::text AS amount FROM app_public.online_card_charges "
                                      "WHERE payment_id = $1",
                                      {QString::fromStdString(rows[0]["id"].get<std::string>())});
  ASSERT_EQ(charge.size(), 1u);
  EXPECT_EQ(charge[0]["amount"], "3.52") << "the charge equals the button";
  EXPECT_EQ(tipBackendRpc(*guest, "get_tip_payment_status", Json{{"p_payment_id", rows[0]["id"]}}), "APPROVED");
  // The row keeps the last four digits; the full number must not turn up in the gateway's log.
  EXPECT_FALSE(harness().gatewayLog().contains("4111111111111111"));

  // The report is the last stop: the same amount, gateway and digits must arrive there, with the
  // order's number 37 from SetUp.
  const std::vector<tips::QrTipPayment> listed = qrTips();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_DOUBLE_EQ(listed[0].tipAmount, 3.52);
  EXPECT_EQ(listed[0].gateway, "magensa");
  EXPECT_EQ(listed[0].last4.value_or(""), "1111");
  EXPECT_TRUE(listed[0].paidAt.has_value());
  EXPECT_EQ(listed[0].dailySeq.value_or(0), 37);
}

TEST_F(TipPaymentBackend, TipCheckoutTakesAnonymousGuestsButOnlyTheStoresOrderAndATipAboveZero) {
  useGateway(storeId, "magensa");
  struct Case {
    const char* name;
    // Json and not a number, so a case can also send a text or null.
    Json amount;
    bool otherStoresOrder;
    int status;
    const char* stored;  // "" when nothing is written
  } cases[] = {
      {"a half cent goes up", 0.125, false, 200, "0.13"},
      {"a product stored below the half cent", 10.1 * 0.15, false, 200, "1.51"},
      {"whole cents as they are", 2.5, false, 200, "2.50"},
      {"another store's order", 2.5, true, 404, ""},
      {"a tip of 0", 0, false, 400, ""},
      {"below half a cent", 0.004, false, 400, ""},
      {"a negative tip", -1.0, false, 400, ""},
      {"a text", "5.00", false, 400, ""},
      {"no tip", nullptr, false, 400, ""},
  };
  // Rounding goes by the double that is sent. 0.125 is exact in binary, a true half, and becomes
  // 0.13. 10.1 * 0.15 is 1.515 on paper, but the double lies just below it and becomes 1.51. 0.004
  // would round to 0.00 and is refused like a tip of 0.
  for (const Case& c : cases) {
    const std::string id = tipBackendPaymentId();
    // The 0 is replaced on the next line, because magensaTip() takes a double and some cases send
    // a text or null.
    Json body = magensaTip(0, id, c.otherStoresOrder ? otherOrderId : orderId);
    body["tip_amount"] = c.amount;
    const auto [status, reply] = tipBackendInvoke(*guest, body);
    EXPECT_EQ(status, c.status) << c.name << ": " << reply.dump();
    const Json row = tipRow(id);
    if (*c.stored) {
      // A missing "approved" counts as false here, so a reply without it fails the check.
      EXPECT_EQ(reply.value("approved", false), true) << c.name;
      EXPECT_EQ(row.value("tip_amount", ""), c.stored) << c.name;
    } else {
      // A refused request must leave no row behind, whatever its error status.
      EXPECT_TRUE(row.is_null()) << c.name << ": " << row.dump();
    }
    if (c.otherStoresOrder) {
      EXPECT_NE(reply.dump().find("Order not found"), std::string::npos) << reply.dump();
    }
  }
  // Sends the same request twice under one payment id: the first is charged, the second is
  // answered 409 and not charged again.
  const std::string again = tipBackendPaymentId();
  EXPECT_EQ(tipBackendInvoke(*guest, magensaTip(1.0, again, orderId)).first, 200);
  EXPECT_EQ(tipBackendInvoke(*guest, magensaTip(1.0, again, orderId)).first, 409) << "one charge per tip";
  Json declined = magensaTip(1.0, tipBackendPaymentId(), orderId);
  declined["card_number"] = "4000000000000002";
  const auto [declinedStatus, declinedReply] = tipBackendInvoke(*guest, declined);
  // A declined card is a normal answer, status 200 with approved false. The default of true on the
  // next line makes a reply without the field fail.
  EXPECT_EQ(declinedStatus, 200);
  EXPECT_EQ(declinedReply.value("approved", true), false);
  EXPECT_EQ(declinedReply.value("message", ""), "Card declined");
  EXPECT_TRUE(tipRow(declined["payment_id"].get<std::string>()).is_null()) << "a declined card leaves no tip";
}

// Here the test plays the guest's browser. The click on pay leaves a PENDING row and hands the
// checkout's address to the launcher; the test fetches that page, posts the approval, and the tip
// page has to turn to paid without being told by the test.
TEST_F(TipPaymentBackend, ACodePayTipWaitsOnTheLocalCheckoutPageUntilItIsApproved) {
  useGateway(storeId, "codepay");
  TipPaymentPage& p = openPage(storeId, orderId);
  ASSERT_FALSE(p.isMagensa());
  EXPECT_TRUE(p.cardSection()->isHidden());
  p.presets()[0]->click();
  p.payButton()->click();
  // The address arrives after a round trip to the gateway, so it is waited for before it is read.
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return !launcher.opened.empty(); }, 10000));
  const QString url = launcher.opened[0].toString();
  ASSERT_TRUE(url.startsWith(harness().url() + "/checkout/")) << url.toStdString();

  // The row exists before the guest has answered, already with the rounded amount but without a
  // paid_at.
  const Json pending = harness().query(
      "SELECT id, tip_amount::text AS tip_amount, status, paid_at IS NULL AS unpaid FROM app_public.tip_payments "
      "WHERE order_id = $1",
      {orderId});
  ASSERT_EQ(pending.size(), 1u) << pending.dump();
  EXPECT_EQ(pending[0]["tip_amount"], "3.52");
  EXPECT_EQ(pending[0]["status"], "PENDING");
  EXPECT_EQ(pending[0]["unpaid"], true);
  EXPECT_EQ(tipBackendRpc(*guest, "get_tip_payment_status", Json{{"p_payment_id", pending[0]["id"]}}), "PENDING");
  EXPECT_TRUE(qrTips().empty()) << "a pending tip is not listed";

  const auto [pageStatus, html] = tipBackendFetch(url);
  EXPECT_EQ(pageStatus, 200);
  EXPECT_TRUE(html.contains("Pay $3.52")) << html.toStdString();
  EXPECT_TRUE(html.contains("Approve"));
  // Fetching the checkout page must not settle the tip; the posted answer does that.
  EXPECT_FALSE(p.paid());
  EXPECT_EQ(tipBackendFetch(url, "answer=approve").first, 200);
  // This wait is longer than the others because the page has to find out about the approval by
  // itself.
  ASSERT_TRUE(supabase::testing::waitUntil([&] { return p.paid(); }, 15000)) << p.errorBoxText().toStdString();
  EXPECT_EQ(p.shownText(), "Your tip of $3.52 for order #37 has been received.");

  const Json settled = tipRow(pending[0]["id"].get<std::string>());
  EXPECT_EQ(settled.value("status", ""), "APPROVED");
  EXPECT_EQ(settled.value("paid", false), true);
  // A late decline is still answered with APPROVED, so the first answer stands.
  EXPECT_TRUE(tipBackendFetch(url, "answer=decline").second.contains("APPROVED")) << "a settled tip stays settled";
  // The tip that was left out of the report while pending is now listed, once.
  const std::vector<tips::QrTipPayment> listed = qrTips();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_DOUBLE_EQ(listed[0].tipAmount, 3.52);
  EXPECT_EQ(listed[0].gateway, "codepay");
}

}  // namespace
}  // namespace kestrio
