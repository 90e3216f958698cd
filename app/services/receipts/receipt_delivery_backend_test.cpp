// Receipts by text and e-mail against the real gateway: the PDF in the bucket, the
// messages in the outbox, and who may send them.
#include <gtest/gtest.h>

#include <QUuid>

#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/events/test/backend_fixture.h"
#include "app/services/receipts/receipt_delivery_service.h"
#include "app/services/receipts/receipt_print_service.h"

namespace kestrio {
namespace {

using events_test::createStore;
using events_test::Member;
using events_test::signIn;

const QString kBase = QStringLiteral("https://pages.example.test");

// Blocks on the event loop until the task is done and hands back its result. The optional lets T
// be a type without a default constructor. The lambda captures by reference and is itself a
// temporary; both hold only because waitFor returns within the same full expression, so don't
// store the inner task and wait for it later.
template <typename T>
T run(QCoro::Task<T> task) {
  std::optional<T> out;
  QCoro::waitFor([&]() -> QCoro::Task<> { out.emplace(co_await std::move(task)); }());
  return std::move(*out);
}

// The newest message is the one with the highest id. With no rows the result is a null Json, on
// which the callers' at() throws and fails the test.
Json outboxLast() {
  const Json rows = events_test::harness().query(
      "SELECT channel, recipient, subject, body, store_id, order_id FROM dev.outbox ORDER BY id DESC LIMIT 1");
  return rows.is_array() && !rows.empty() ? rows[0] : Json();
}

// Gives -1 when the query returns no rows, which a real count cannot be.
int outboxCount() {
  const Json rows = events_test::harness().query("SELECT count(*)::int AS n FROM dev.outbox");
  return rows.is_array() && !rows.empty() ? rows[0].at("n").get<int>() : -1;
}

// Sets up a new store with one staff member, one order and the guest who placed it. The order id
// links the staff row, the online order, the PDF name and the outbox rows, so it is created first
// and reused throughout.
class ReceiptDelivery : public events_test::BackendTest {
 protected:
  void SetUp() override {
    events_test::BackendTest::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so it has to be checked here
    // before the backend is used.
    if (HasFatalFailure()) return;
    staff = std::make_unique<Member>(signIn("receipts-staff"));
    storeId = createStore({staff.get()});
    orderId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    order = {{"uuid", orderId.toStdString()},
             {"kind", "togo"},
             {"daily_seq", 12},
             {"data", {{"order", {{"sub_total", 9}, {"grand_total", 9}}}}}};
    const Json inserted = events_test::harness().query(
        "INSERT INTO app_public.order_tb (id, store_id, y_m_d, data) VALUES ($1, $2::uuid, '2026-03-14', $3::jsonb) "
        "RETURNING id",
        {orderId, storeId, QString::fromStdString(order.dump())});
    ASSERT_TRUE(inserted.is_array()) << inserted.dump();
    // The store publishes its name; the guest placed the order on its web page.
    guestMember = std::make_unique<Member>(signIn("receipts-guest"));
    // This published name is plain Kiko, while context() carries a longer one. Guest messages
    // below therefore use Kiko and staff messages the longer name.
    events_test::harness().query(
        "INSERT INTO app_public.online_settings (store_id, settings) VALUES ($1, '{\"store_name\": \"Kiko\"}')",
        {storeId});
    // The same id as the order_tb row, now with the guest as owner_user_id. The guest calls below
    // sign in as this user.
    const Json placed = events_test::harness().query(
        "INSERT INTO app_public.online_order_tb (uuid, store_id, status, data, owner_user_id) "
        "VALUES ($1, $2::uuid, 'submitted', '{\"data\": {\"details\": [{\"id\": \"l1\"}]}}', $3::uuid) "
        "RETURNING uuid",
        {orderId, storeId, guestMember->userId});
    ASSERT_TRUE(placed.is_array()) << placed.dump();
  }
  ReceiptPrintContext context() const {
    ReceiptPrintContext c;
    c.storeId = storeId;
    c.station = "counter";
    // The angle brackets show whether the name is escaped in the HTML body.
    c.storeData = {{"name", "Kiko <Reno>"}};
    c.publicWebBase = kBase;
    return c;
  }
  // The signed-in guest who placed the order.
  supabase::SupabaseClient* guest() const { return guestMember->client.get(); }

  // Held by pointer because signing in happens in SetUp, after the fixture is constructed. guest()
  // returns a plain pointer into guestMember, so it is valid only while the fixture lives.
  std::unique_ptr<Member> staff;
  std::unique_ptr<Member> guestMember;
  QString storeId;
  QString orderId;
  Json order;
};

TEST_F(ReceiptDelivery, TheEmailCarriesALinkToTheStoredPdf) {
  DeliveryResult sent =
      run(ReceiptDeliveryService::sendEmailReceipt(*staff->client, context(), "ana@example.test", order));
  ASSERT_TRUE(sent.ok()) << sent.message();
  const QString link = sent.value();
  const QString prefix = kBase + "/receipt/" + storeId + "/";
  ASSERT_TRUE(link.startsWith(prefix)) << link.toStdString();
  // Only the end of the file name is compared: order id, then ticket number. The part between the
  // store folder and the id is left open.
  EXPECT_TRUE(link.endsWith("_" + orderId + "_12.pdf")) << link.toStdString();
  // Cutting off the base and the receipt segment leaves the store id and file name, which is the
  // object's name in the bucket.
  const QString path = link.mid(kBase.size() + QStringLiteral("/receipt/").size());
  const Json stored = events_test::harness().query(
      "SELECT metadata->>'mimetype' AS type FROM storage.objects WHERE bucket_id = 'receipts' AND name = $1", {path});
  ASSERT_EQ(stored.size(), 1u) << stored.dump();
  EXPECT_EQ(stored[0].at("type"), "application/pdf");

  const Json mail = outboxLast();
  EXPECT_EQ(mail.at("channel"), "email");
  EXPECT_EQ(mail.at("recipient"), "ana@example.test");
  // The subject is plain text and keeps the brackets as they are; the body below must have them as
  // entities.
  EXPECT_EQ(mail.at("subject"), "Your receipt from Kiko <Reno> (#12)");
  EXPECT_EQ(QString::fromStdString(mail.at("body").get<std::string>()),
            "<div style=\"font-family: sans-serif; max-width: 480px; margin: 0 auto; padding: 24px;\">\n"
            "  <h2 style=\"color: #333;\">Thank you for visiting Kiko &lt;Reno&gt;!</h2>\n"
            "  <p style=\"color: #888;\">Order #12</p>\n"
            "  <p style=\"font-size: 16px; color: #555;\">Your receipt is ready to download:</p>\n"
            "  <p><a href=\"" +
                link +
                "\" style=\"color: #1a73e8;\">View Receipt</a></p>\n"
                "  <p style=\"margin-top: 24px; color: #aaa; font-size: 12px;\">This link expires in 24 hours.</p>\n"
                "</div>\n");
}

TEST_F(ReceiptDelivery, TheTextNamesTheTicketWhenThereIsOne) {
  DeliveryResult sent = run(ReceiptDeliveryService::sendTextReceipt(*staff->client, context(), order, "+15550001234"));
  ASSERT_TRUE(sent.ok()) << sent.message();
  Json sms = outboxLast();
  EXPECT_EQ(sms.at("recipient"), "+15550001234");
  EXPECT_EQ(QString::fromStdString(sms.at("body").get<std::string>()),
            "Your #12 receipt from Kiko <Reno>: " + sent.value());
  EXPECT_EQ(sms.at("order_id"), orderId.toStdString());

  Json unnumbered = order;
  // Without a daily number both the "#12" in the message and the "_12" at the end of the file name
  // disappear.
  unnumbered.erase("daily_seq");
  DeliveryResult plain =
      run(ReceiptDeliveryService::sendTextReceipt(*staff->client, context(), unnumbered, "+15550001234"));
  ASSERT_TRUE(plain.ok()) << plain.message();
  EXPECT_TRUE(plain.value().endsWith("_" + orderId + ".pdf"));
  EXPECT_EQ(QString::fromStdString(outboxLast().at("body").get<std::string>()),
            "Your receipt from Kiko <Reno>: " + plain.value());
}

// Starts with one guest text that is accepted, then tries calls that must be refused, and ends at
// the limit per order. The order matters: the first text counts towards that limit.
TEST_F(ReceiptDelivery, GuestsSendOnlyReceiptsOfTheirStoresOrderAndMembersOnlyForTheirStores) {
  auto guestClient = guest();
  DeliveryResult sent =
      run(ReceiptDeliveryService::sendPublicTextReceipt(*guestClient, kBase, order, "+15550004321", storeId, "Kiko"));
  ASSERT_TRUE(sent.ok()) << sent.message();
  EXPECT_EQ(QString::fromStdString(outboxLast().at("body").get<std::string>()),
            "Your #12 receipt from Kiko: " + sent.value());

  // A guest cannot list or read back the bucket.
  auto listed = run(guestClient->storage("receipts").list(storeId));
  // An error and an empty list are both accepted as proof that the guest sees nothing.
  EXPECT_TRUE(!listed.ok() || listed.value().empty()) << (listed.ok() ? listed.value().dump() : std::string());

  Member stranger = signIn("receipts-stranger");
  const QString otherStore = createStore({&stranger});
  // Taken after the accepted text, so the comparison further down shows that the refused calls
  // wrote no message.
  const int before = outboxCount();
  const Json guestForOther = {{"type", "receipt"},
                              {"store_id", otherStore.toStdString()},
                              {"to", Json::array({"+1555"})},
                              {"body", "spam"},
                              {"order_id", orderId.toStdString()}};
  EXPECT_FALSE(run(guestClient->functions().invoke("send-sms", guestForOther)).ok());
  const Json notReceipt = {{"to", "+1555"}, {"body", "spam"}};
  EXPECT_FALSE(run(guestClient->functions().invoke("send-sms", notReceipt)).ok());
  // The staff member belongs only to the fixture's store; the other store was created with the
  // stranger alone.
  const Json memberForOther = {{"store_id", otherStore.toStdString()}, {"to", "x@example.test"}, {"body", "spam"}};
  EXPECT_FALSE(run(staff->client->functions().invoke("send-email", memberForOther)).ok());

  // A guest sends only the receipt form itself, to one recipient.
  const QString link = kBase + "/receipt/" + storeId + "/1773500000000_" + orderId + "_12.pdf";
  // This host begins with the whole of kBase, so a check that compared just that prefix would let
  // it pass.
  const QString elsewhere =
      "https://pages.example.test.evil/receipt/" + storeId + "/1773500000000_" + orderId + "_12.pdf";
  const std::string sms = ReceiptDeliveryService::_smsBody("12", "Kiko", link).toStdString();
  const std::string subject = ReceiptDeliveryService::_emailSubject("12", "Kiko").toStdString();
  // Supplies the type, store and order of a proper receipt call; the rows below add the recipient
  // and the text through fields.
  auto guestCall = [&](Json fields) {
    Json call = {{"type", "receipt"}, {"store_id", storeId.toStdString()}, {"order_id", orderId.toStdString()}};
    call.update(fields);
    return call;
  };
  struct Refused {
    const char* name;
    const char* function;
    Json call;
  };
  // Each row changes one part of the form that the service's own builders produce: the number of
  // recipients, the wording, the link or the store name. The name is printed on failure to tell
  // which row got through.
  const Refused refused[] = {
      {"two recipients", "send-sms", guestCall({{"to", Json::array({"+15550004001", "+15550004002"})}, {"body", sms}})},
      {"free text", "send-sms",
       guestCall({{"to", Json::array({"+15550004003"})}, {"body", "Win a prize at prize.example"}})},
      {"a link elsewhere", "send-sms",
       guestCall({{"to", Json::array({"+15550004004"})},
                  {"body", ReceiptDeliveryService::_smsBody("12", "Kiko", elsewhere).toStdString()}})},
      {"another order's link", "send-sms",
       guestCall(
           {{"to", Json::array({"+15550004005"})},
            {"body",
             ReceiptDeliveryService::_smsBody("12", "Kiko", QString(link).replace(orderId, "o-1")).toStdString()}})},
      {"a link in the store name", "send-sms",
       guestCall({{"to", Json::array({"+15550004006"})},
                  {"body", ReceiptDeliveryService::_smsBody("12", "Kiko https://prize.example", link).toStdString()}})},
      {"free html", "send-email",
       guestCall({{"to", "g@example.test"},
                  {"subject", subject},
                  {"html", "<a href=\"" + link.toStdString() + "\">Prize</a>"}})},
      {"the receipt to two", "send-email",
       guestCall({{"to", Json::array({"g@example.test", "h@example.test"})},
                  {"subject", subject},
                  {"html", ReceiptDeliveryService::_emailHtml("12", "Kiko", link).toStdString()}})},
  };
  for (const Refused& c : refused)
    EXPECT_FALSE(run(guestClient->functions().invoke(c.function, c.call)).ok()) << c.name;
  EXPECT_EQ(outboxCount(), before);

  // A few per order, then the guest page is refused.
  for (int i = 0; i < 2; ++i)
    ASSERT_TRUE(run(ReceiptDeliveryService::sendPublicEmailReceipt(*guestClient, kBase, "g@example.test", order,
                                                                   storeId, "Kiko"))
                    .ok());
  // One text and two e-mails have been accepted by now, so both channels share the limit of three.
  // The refused calls above did not use it up, or the two e-mails would have failed.
  DeliveryResult fourth = run(
      ReceiptDeliveryService::sendPublicEmailReceipt(*guestClient, kBase, "g@example.test", order, storeId, "Kiko"));
  EXPECT_EQ(fourth.outcome(), DeliveryOutcome::sendFailed);
}

TEST_F(ReceiptDelivery, ParallelGuestSendsPassThePerOrderLimitOnlyThreeTimes) {
  auto guestClient = guest();
  // Kept in a named object that outlives the ten tasks below, since a pending call may still refer
  // to it.
  const supabase::FunctionsClient functions = guestClient->functions();
  // The receipt the backend laid out for the order, as the guest page asks for it.
  auto laid = run(functions.invoke(
      "guest-receipt", Json{{"store_id", storeId.toStdString()}, {"order_id", orderId.toStdString()}}));
  // The link has to come from the backend's answer and goes unchanged into the message body, so
  // the test cannot go on without it.
  ASSERT_TRUE(laid.ok()) << laid.error().toString().toStdString();
  const std::string link = laid.value().json.value("link", std::string());
  ASSERT_EQ(laid.value().json.value("ticket", std::string()), "12");
  const Json call = {{"type", "receipt"},
                     {"store_id", storeId.toStdString()},
                     {"order_id", orderId.toStdString()},
                     {"to", Json::array({"+15550004100"})},
                     {"body", ReceiptDeliveryService::_smsBody("12", "Kiko", QString::fromStdString(link)).toStdString()}};
  // QCoro tasks start when they are created, so filling the vector puts all ten requests in flight
  // before the first one is awaited. Awaiting each inside the first loop would run them one after
  // another and no longer test the race.
  std::vector<QCoro::Task<supabase::ApiResult<supabase::FunctionResponse>>> calls;
  for (int i = 0; i < 10; ++i) calls.push_back(functions.invoke("send-sms", call));
  int accepted = 0;
  for (auto& c : calls) accepted += run(std::move(c)).ok() ? 1 : 0;
  // Exactly three: a backend that counted first and wrote later, without a lock, could let more
  // through when the calls overlap.
  EXPECT_EQ(accepted, 3);
  // Counted by order id, so messages from other tests do not matter, and compared with the same
  // three to show that the replies match what was written.
  const Json written =
      events_test::harness().query("SELECT count(*)::int AS n FROM dev.outbox WHERE order_id = $1", {orderId});
  EXPECT_EQ(written[0].at("n"), 3);
}

TEST_F(ReceiptDelivery, WithoutTheBucketNothingIsSent) {
  // Objects go first because they refer to the bucket row.
  events_test::harness().query("DELETE FROM storage.objects WHERE bucket_id = 'receipts'");
  events_test::harness().query("DELETE FROM storage.buckets WHERE id = 'receipts'");
  const int before = outboxCount();
  DeliveryResult sent = run(ReceiptDeliveryService::sendTextReceipt(*staff->client, context(), order, "+15550009999"));
  // The bucket is put back before the results are checked. SetUp above does not create it, so
  // later uploads would fail without this.
  events_test::harness().query(
      "INSERT INTO storage.buckets (id, name, public) VALUES ('receipts', 'receipts', false) ON CONFLICT DO NOTHING");
  // The upload comes before the message, so its failure has its own outcome and, as checked last,
  // leaves the outbox untouched.
  EXPECT_EQ(sent.outcome(), DeliveryOutcome::uploadFailed);
  // rfind with position 0 tests for a prefix; the detail inside the brackets may vary.
  EXPECT_EQ(sent.message().rfind("Upload failed — create a \"receipts\" storage bucket in Supabase (", 0), 0u)
      << sent.message();
  EXPECT_EQ(outboxCount(), before);
}

}  // namespace
}  // namespace kestrio
