// Guest card payments over the real gateway: the hosted checkout for the stored pending
// amount and its local page settling both copies of the order, the Magensa charge with
// the test cards, and guest daily numbers.
#include <gtest/gtest.h>

#include <QDateTime>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "app/apps/kestrio_online/utils/test/published_ramen_menu.h"
#include "app/platform/supabase/functions_client.h"
#include "app/services/events/test/backend_fixture.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::harness;
using events_test::Member;
using events_test::signIn;

// The tables' tokens, as the store's table cards get them.
const char* guestPayToken(const std::string& table) { return table == "T1" ? "token-of-T1" : "token-of-T2"; }

// A published store: ramen at 12.50; web guests need no one-time code.
void guestPayPublish(const QString& storeId) {
  const Json menu = testing::publishedRamenMenu();
  // The menu is bound as a parameter, while the table tokens are literals in the SQL, so they must
  // stay equal to what guestPayToken returns.
  const Json written = harness().query(
      "INSERT INTO app_public.online_settings (store_id, settings, menu, order_template, table_tokens) "
      "VALUES ($1, '{\"store_name\": \"Noodle Bar\", \"online_require_otp\": false}'::jsonb, $2::jsonb, '{}'::jsonb, "
      "'{\"T1\": \"token-of-T1\", \"T2\": \"token-of-T2\"}'::jsonb) RETURNING store_id",
      {storeId, QString::fromStdString(menu.dump())});
  // ASSERT leaves this helper but not its caller, so SetUp still signs the guest in. Google Test
  // then skips the test body, because a fatal failure was recorded during SetUp.
  ASSERT_TRUE(written.is_array() && written.size() == 1) << written.dump();
}

// A line of the published menu as the guest pages write it.
Json guestPayRamen(const char* id, int count = 1) {
  // The price is text and the count a number. One line is worth 12.50; a count of 2 gives the
  // 25.00 that the Magensa test charges.
  return Json{{"id", id}, {"item_id", "ramen"}, {"cat_id", "c1"}, {"name", "Ramen"}, {"unit_price", "12.50"},
              {"count", count}};
}

// Status and body of a function call; a status outside 2xx comes back as the error's.
std::pair<int, Json> guestPayInvoke(supabase::SupabaseClient& client, const QString& name, const Json& body) {
  auto reply = QCoro::waitFor(client.functions().invoke(name, body));
  if (reply.ok()) return {reply->status, reply->json};
  // The message is wrapped as an object, so a test reads ["error"] of a refused call just as it
  // reads a field of an answer.
  return {reply.error().status, Json{{"error", reply.error().message.toStdString()}}};
}

// Gives the reply's data, or null when the call fails. A successful call may answer null too, so
// tell the two apart by error, which is written on failure only and otherwise keeps its old text.
Json guestPayRpc(supabase::SupabaseClient& client, const QString& function, const Json& args, QString* error = nullptr) {
  auto query = client.rpc(function, args);
  auto reply = QCoro::waitFor(query.execute());
  if (!reply.ok()) {
    if (error) *error = reply.error().toString();
    return nullptr;
  }
  return reply->data;
}

// A page fetch as a browser would make it.
std::pair<int, QString> guestPayFetch(const QString& url, const QByteArray& form = {}) {
  QNetworkAccessManager net;
  QNetworkRequest request{QUrl(url)};
  QNetworkReply* reply;
  // An empty form means a GET, which just opens the page; anything else is posted, such as
  // answer=approve.
  if (form.isEmpty()) {
    reply = net.get(request);
  } else {
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    reply = net.post(request, form);
  }
  // The request is driven by this thread's event loop, so connecting to finished after the request
  // was started still comes in time for loop.exec().
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  // Without an HTTP response the attribute is an invalid QVariant and the status becomes 0, so a
  // failed connection cannot pass for a 200 or a 404.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QString body = QString::fromUtf8(reply->readAll());
  reply->deleteLater();
  return {status, body};
}

// Gives each test a new store with one staff member and a published menu, and a signed-in guest
// who is not passed to createStore as a member.
class GuestCardPaymentsBackend : public events_test::BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    staff = std::make_unique<Member>(signIn("pay-staff"));
    storeId = createStore({staff.get()});
    guestPayPublish(storeId);
    guest = std::make_unique<Member>(signIn("pay-guest"));
  }
  // A table order of the guest holding one pending hosted-checkout record.
  QString submitPending(const QString& orderId, const char* paymentId, const char* amount) {
    // The amount written here is the one the checkout is later held to, and PENDING is what makes
    // the record payable. The function returns the error text, empty when the order was accepted.
    const Json pay{{"id", paymentId}, {"gateway", "codepay"}, {"kind", "codepay_hosted"}, {"status", "PENDING"},
                   {"amount", amount}};
    const Json data{{"uuid", orderId.toStdString()},
                    {"data", {{"details", Json::array({guestPayRamen("l1")})}, {"pay", Json::array({pay})}}}};
    QString error;
    guestPayRpc(*guest->client, "submit_online_order",
                Json{{"p_uuid", orderId.toStdString()}, {"p_store_id", storeId.toStdString()}, {"p_table_id", "T1"},
                     {"p_status", "pending_payment"}, {"p_data", data}, {"p_customer_phone", nullptr},
                     {"p_customer_name", nullptr}, {"p_submitted_at", nullptr}, {"p_table_token", guestPayToken("T1")}},
                &error);
    return error;
  }
  Json payOf(const char* table, const char* key, const QString& id) {
    // Table and column names cannot be bound as SQL parameters, so they are put into the text, and
    // callers pass literals; the id is bound as $1. The result is an array of rows, hence
    // [0]["pay"][0] for the first payment.
    return harness().query(QStringLiteral("SELECT data #> '{data,pay}' AS pay FROM app_public.%1 WHERE %2 = $1")
                               .arg(QLatin1String(table), QLatin1String(key)),
                           {id});
  }
  std::unique_ptr<Member> staff, guest;
  QString storeId;
};

// The steps build on one payment record, so their order matters: it is PENDING for the first
// checkouts, the approval changes it, and the later checks rely on it being settled.
TEST_F(GuestCardPaymentsBackend, AHostedCheckoutChargesTheStoredAmountAndItsPageSettlesBothCopies) {
  const QString orderId = "11111111-2222-4333-8444-555555555555";
  ASSERT_EQ(submitPending(orderId, "pay-1", "12.50"), "");
  const Json ask{{"store_id", storeId.toStdString()}, {"order_id", orderId.toStdString()}, {"payment_id", "pay-1"},
                 {"return_url", "http://127.0.0.1/return"}, {"store_name", "Noodle Bar"}};

  Json other = ask;
  other["amount"] = 1.0;
  const auto [otherStatus, otherBody] = guestPayInvoke(*guest->client, "codepay-checkout", other);
  EXPECT_EQ(otherStatus, 200) << otherBody.dump();
  EXPECT_EQ(otherBody["amount"], "12.50") << "the checkout is for the backend's amount due, whatever the device asked";
  // The amount is right here, so the 404 comes from pay-9, which names no record of the order.
  Json unknown = ask;
  unknown["amount"] = 12.5;
  unknown["payment_id"] = "pay-9";
  EXPECT_EQ(guestPayInvoke(*guest->client, "codepay-checkout", unknown).first, 404);

  Json right = ask;
  right["amount"] = 12.5;
  const auto [status, body] = guestPayInvoke(*guest->client, "codepay-checkout", right);
  ASSERT_EQ(status, 200) << body.dump();
  EXPECT_EQ(body["success"], true);
  const QString url = QString::fromStdString(body.value("checkout_url", ""));
  ASSERT_TRUE(url.startsWith(harness().url() + "/checkout/")) << url.toStdString();
  EXPECT_EQ(otherBody["checkout_url"], body["checkout_url"]) << "asking again reopens the same checkout";

  // Opening the page is a plain GET and must settle nothing: the status read afterwards is still
  // PENDING.
  const auto [pageStatus, page] = guestPayFetch(url);
  EXPECT_EQ(pageStatus, 200);
  EXPECT_TRUE(page.contains("Pay $12.50")) << page.toStdString();
  EXPECT_TRUE(page.contains("Approve") && page.contains("Decline"));
  EXPECT_EQ(guestPayRpc(*guest->client, "get_online_order_payment_status",
                        Json{{"p_uuid", orderId.toStdString()}, {"p_payment_id", "pay-1"}}),
            (Json{{"amount", "12.50"}, {"status", "PENDING"}}));

  // Posting the answer to the same address settles the payment. The approval has to reach two
  // tables, which are then read separately: online_order_tb by uuid and order_tb by id.
  EXPECT_EQ(guestPayFetch(url, "answer=approve").first, 200);
  EXPECT_EQ(guestPayRpc(*guest->client, "get_online_order_payment_status",
                        Json{{"p_uuid", orderId.toStdString()}, {"p_payment_id", "pay-1"}}),
            (Json{{"amount", "12.50"}, {"status", "APPROVED"}}));
  EXPECT_EQ(payOf("online_order_tb", "uuid", orderId)[0]["pay"][0]["status"], "APPROVED") << "the guest's copy";
  EXPECT_EQ(payOf("order_tb", "id", orderId)[0]["pay"][0]["status"], "APPROVED") << "the stations' copy";
  EXPECT_TRUE(guestPayFetch(url, "answer=decline").second.contains("APPROVED")) << "a settled payment stays settled";
  const auto again = guestPayInvoke(*guest->client, "codepay-checkout", right);
  EXPECT_EQ(again.first, 404) << again.second.dump() << ": a settled record is no longer pending";

  EXPECT_EQ(guestPayFetch(harness().url() + "/checkout/0123456789abcdef0123456789abcdef").first, 404);
  EXPECT_EQ(guestPayRpc(*staff->client, "get_online_order_payment_status",
                        Json{{"p_uuid", orderId.toStdString()}, {"p_payment_id", "nope"}}),
            nullptr);
}

// Sends four charges under one payment id: declined, invalid number, approved and repeated. Then
// it places the order that the approved charge paid for.
TEST_F(GuestCardPaymentsBackend, AMagensaChargeKeepsNoCardNumberAndMatchesTheGuestsRecord) {
  const std::string paymentId = "0123456789abcdef0123456789abcdef";
  // The order the charge pays, as the guest is about to place it: two ramen.
  const QString orderId = "21111111-2222-4333-8444-555555555555";
  // There is no pay list yet. Two ramen at 12.50 come to the 25.0 charged below, and the order
  // travels inside the charge because it has not been placed.
  const Json order{{"uuid", orderId.toStdString()},
                   {"table_id", "T2"},
                   {"kind", "dinein"},
                   {"data", {{"details", Json::array({guestPayRamen("l1", 2)})}}}};
  Json charge{{"store_id", storeId.toStdString()}, {"amount", 25.0}, {"payment_id", paymentId},
              {"card_number", "4000000000000002"}, {"expiration", "1229"}, {"cvv", "123"},
              {"card_holder_name", "Ann Guest"}, {"order_id", orderId.toStdString()}, {"order", order},
              {"table_token", guestPayToken("T2")}};
  // A decline is a normal 200 answer with approved false. It leaves no row in online_card_charges,
  // and the same payment id still works for the approved attempt below.
  auto [status, declined] = guestPayInvoke(*guest->client, "magensa-checkout", charge);
  ASSERT_EQ(status, 200) << declined.dump();
  EXPECT_EQ(declined["approved"], false);
  EXPECT_EQ(declined["message"], "Card declined");
  EXPECT_TRUE(harness().query("SELECT 1 FROM app_public.online_card_charges WHERE payment_id = $1",
                              {QString::fromStdString(paymentId)})
                  .empty());

  // Only the last digit differs from the card approved below, which breaks the Luhn check: the
  // digit sum is 31 instead of 30, and it has to be a multiple of 10.
  charge["card_number"] = "4111111111111112";
  EXPECT_EQ(guestPayInvoke(*guest->client, "magensa-checkout", charge).second["error"], "Invalid card number");

  charge["card_number"] = "4111111111111111";
  auto [okStatus, approved] = guestPayInvoke(*guest->client, "magensa-checkout", charge);
  ASSERT_EQ(okStatus, 200) << approved.dump();
  EXPECT_EQ(approved["approved"], true);
  EXPECT_EQ(approved["customer_transaction_id"], paymentId);
  EXPECT_EQ(approved["last4"], "1111");
  EXPECT_EQ(guestPayInvoke(*guest->client, "magensa-checkout", charge).first, 409) << "one charge per payment id";

  // Turning the whole row into text lets the searches below cover all of its columns, whatever
  // they are called.
  const Json stored = harness().query(
      "SELECT to_jsonb(c)::text AS row FROM app_public.online_card_charges c WHERE payment_id = $1",
      {QString::fromStdString(paymentId)});
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["row"].get<std::string>().find("4111111111111111"), std::string::npos);
  // The quotes matter: a bare 123 also occurs in the payment id 0123456789abcdef..., so the search
  // is for 123 as a whole JSON string.
  EXPECT_EQ(stored[0]["row"].get<std::string>().find("\"123\""), std::string::npos);
  const QString log = harness().gatewayLog();
  EXPECT_FALSE(log.contains("4111111111111111"));

  // The guest's order may now hold the approved record of that charge, and no other.
  const auto submitWith = [&](const Json& pay) {
    Json data = order;
    data["data"]["pay"] = Json::array({pay});
    QString error;
    guestPayRpc(*guest->client, "submit_online_order",
                Json{{"p_uuid", orderId.toStdString()}, {"p_store_id", storeId.toStdString()}, {"p_table_id", "T2"},
                     {"p_status", "submitted"}, {"p_data", data}, {"p_customer_phone", nullptr},
                     {"p_customer_name", nullptr}, {"p_submitted_at", nullptr}, {"p_table_token", guestPayToken("T2")}},
                &error);
    return error;
  };
  // The record claims 99.00 where 25.00 was charged. The refusal must not block the next submit,
  // which uses the same order id.
  EXPECT_NE(submitWith(Json{{"id", paymentId}, {"kind", "magensa_manual"}, {"status", "APPROVED"}, {"amount", "99.00"}}),
            "")
      << "another amount than the charge is refused";
  EXPECT_EQ(submitWith(Json{{"id", paymentId}, {"kind", "magensa_manual"}, {"status", "APPROVED"}, {"action", "SALE"},
                            {"method", "CREDIT"}, {"amount", "25.00"}}),
            "");
}

TEST_F(GuestCardPaymentsBackend, GuestDailyNumbersAndWhoMayCallThePaymentFunctions) {
  QString error;
  // A guest draws no numbers: a guest order takes its number when it is placed.
  const std::string today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate).toStdString();
  // The bare date, two order kinds and a name with stray characters are tried, so the refusal does
  // not hang on how the series is written.
  for (const std::string& series : {today + ":scanorder", today, today + ":dinein", today + ":scanorder; x"}) {
    // guestPayRpc leaves error alone on success, so text from the previous round could otherwise
    // satisfy the 42501 check, PostgreSQL's code for insufficient privilege.
    error.clear();
    EXPECT_EQ(guestPayRpc(*guest->client, "next_daily_seq",
                          Json{{"p_store_id", storeId.toStdString()}, {"p_y_m_d", series}, {"p_start", 1}}, &error),
              nullptr)
        << series;
    EXPECT_TRUE(error.contains("42501")) << error.toStdString();
  }
  // The store is new in each test, so this fixed date has no numbers yet and the first one drawn
  // is p_start, 1.
  EXPECT_EQ(guestPayRpc(*staff->client, "next_daily_seq",
                        Json{{"p_store_id", storeId.toStdString()}, {"p_y_m_d", "2026-12-17"}, {"p_start", 1}}),
            1)
      << "members number their own series";

  const QString closed = createStore({staff.get()});
  error.clear();
  EXPECT_EQ(guestPayRpc(*guest->client, "next_daily_seq",
                        Json{{"p_store_id", closed.toStdString()}, {"p_y_m_d", today + ":scanorder"}, {"p_start", 100}},
                        &error),
            nullptr)
      << "a store without a published online record";

  // Neither order x nor payment p exists, yet the answer is 403 for the store and not the 404 that
  // an unknown payment gets in a published one.
  EXPECT_EQ(guestPayInvoke(*guest->client, "codepay-checkout",
                           Json{{"store_id", closed.toStdString()}, {"order_id", "x"}, {"payment_id", "p"}, {"amount", 1}})
                .first,
            403);
  // This client is built from the url and the anon key alone and never signs in, so it has no
  // user.
  supabase::SupabaseOptions options;
  options.url = harness().url();
  options.anonKey = harness().anonKey();
  supabase::SupabaseClient anonymous(options);
  EXPECT_EQ(guestPayInvoke(anonymous, "google-places-proxy", Json{{"input", "Main"}}).first, 401);
  // One ramen makes 12.5 the right amount. A pickup order has no table, so the charge below sends
  // no table token.
  const Json webOrder{{"uuid", "31111111-2222-4333-8444-555555555555"},
                      {"kind", "pickup"},
                      {"data", {{"details", Json::array({guestPayRamen("w1")})}}}};
  EXPECT_EQ(guestPayInvoke(anonymous, "magensa-checkout",
                           Json{{"store_id", storeId.toStdString()}, {"amount", 12.5}, {"payment_id", "0123456789abcdef0123456789abcdee"},
                                {"card_number", "5555555555554444"}, {"expiration", "0130"}, {"cvv", "999"},
                                {"card_holder_name", "Walk In"}, {"order_id", webOrder["uuid"]}, {"order", webOrder}})
                .second["approved"],
            true)
      << "an anonymous guest may pay a store that takes guest orders";
}

}  // namespace
}  // namespace kestrio
