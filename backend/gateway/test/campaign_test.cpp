// Campaign sends of "send-email" and "send-sms" against the real cluster: the outbox
// messages with their placeholders filled, the message log of the campaign and who may
// send and read it.
#include <gtest/gtest.h>

#include <QUuid>

#include "backend/gateway/campaign_send.h"
#include "backend/gateway/test/fixtures.h"

namespace {

namespace bt = kestrio::backend::testing;

// A coupon of the organisation, valid in every store of it or in one store only.
QString campaignCoupon(const QString& org, const QString& store, const QString& code) {
  // The row is written through the harness and not through the gateway, so a test can also make a
  // coupon for an organisation its caller does not belong to.
  Json r = bt::harness().query(
      "INSERT INTO app_public.coupon_tb (org_id, store_id, code, name, type, value, org_wide) "
      "VALUES ($1::uuid, $2::uuid, $3, 'Campaign', 'dollar', 5, false) RETURNING id::text AS id",
      {org, store, code});
  // A failed insert does not give an array of one row and ends as an empty id, which is why the
  // tests assert that the id is not empty before they use it.
  return r.is_array() && r.size() == 1 ? QString::fromStdString(r[0]["id"].get<std::string>()) : QString();
}

// Ten hexadecimal digits of a fresh UUID. They mark the rows of one test in tables that other
// tests write to as well, and hold no % or _, so they stand for themselves inside a LIKE pattern.
std::string campaignUnique() { return QUuid::createUuid().toString(QUuid::Id128).left(10).toStdString(); }

TEST(CampaignText, FillsTheThreePlaceholdersAndEscapesOnlyInHtml) {
  struct Case {
    const char* name;
    const char* text;
    bool html;
    const char* expected;
  };
  // The cases share one set of values: the name and the store name hold characters that HTML
  // escapes, so the html flag shows in the result. With it, <b>Ann</b> becomes
  // &lt;b&gt;Ann&lt;/b&gt;, while markup typed in the text itself is left alone.
  const Case cases[] = {
      {"all three", "Hi {{customer_name}}, {{store_name}} gives {{coupon_code}}", false, "Hi <b>Ann</b>, Tom & Co gives SAVE5"},
      {"escaped in html", "<p>Hi {{customer_name}} of {{store_name}}</p>", true,
       "<p>Hi &lt;b&gt;Ann&lt;/b&gt; of Tom &amp; Co</p>"},
      {"repeated", "{{coupon_code}}{{coupon_code}}", true, "SAVE5SAVE5"},
      {"unknown and broken braces stay", "{{other}} {{store_name} {{", false, "{{other}} {{store_name} {{"},
      {"the typed markup stays", "<img src=\"a.png\" />", true, "<img src=\"a.png\" />"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kestrio::gateway::fillCampaignText(c.text, "<b>Ann</b>", "Tom & Co", "SAVE5", c.html), c.expected)
        << c.name;
  // A value is put in once: a name that reads like a placeholder stays as typed.
  EXPECT_EQ(kestrio::gateway::fillCampaignText("Hi {{customer_name}}", "{{coupon_code}}", "S", "SAVE5", true),
            "Hi {{coupon_code}}");
}

TEST(CampaignSend, AnEmailCampaignFillsEachMessageAndLogsOneCampaign) {
  const bt::Tenants& t = bt::tenants();
  const std::string tag = campaignUnique();
  const QString coupon = campaignCoupon(t.orgA, t.storeA, QString::fromStdString("C" + tag));
  ASSERT_FALSE(coupon.isEmpty());
  const std::vector<std::string> to = {"ann" + tag + "@guest.test", "bo" + tag + "@guest.test",
                                       "cy" + tag + "@guest.test"};
  // The lists to, names and phones are matched by position. Cy's name is empty, which must not
  // stop the message, and one phone is empty as well.
  Json body{{"type", "marketing"},
            {"store_id", t.storeA.toStdString()},
            {"to", to},
            {"names", Json::array({"<b>Ann</b>", "Bo", ""})},
            {"phones", Json::array({"5550001", "", "5550003"})},
            {"store_name", "Main Street"},
            {"subject", "News for {{customer_name}}"},
            {"html", "<p>Dear {{customer_name}}, {{store_name}} code {{coupon_code}}</p>"},
            {"coupon_id", coupon.toStdString()},
            {"org_id", t.orgA.toStdString()}};
  bt::Reply r = bt::post("/functions/v1/send-email", body, bt::userHeaders(t.tokenA));
  ASSERT_EQ(r.status, 200) << r.body.toStdString();
  EXPECT_EQ(r.json(), (Json{{"success", true}, {"sent", 3}, {"failed", 0}}));

  // The outbox is read in id order and compared by position with to, so the test also expects the
  // messages to be written in the order of the recipients.
  Json outbox = bt::harness().query(
      "SELECT recipient, subject, body FROM dev.outbox WHERE channel = 'email' AND recipient LIKE $1 ORDER BY id",
      {QString::fromStdString("%" + tag + "@guest.test")});
  ASSERT_EQ(outbox.size(), 3u) << outbox.dump();
  const std::string code = "C" + tag;
  EXPECT_EQ(outbox[0]["recipient"], to[0]);
  EXPECT_EQ(outbox[0]["body"], "<p>Dear &lt;b&gt;Ann&lt;/b&gt;, Main Street code " + code + "</p>");
  // The subject is plain text, so the name keeps its markup here, while the HTML body above has it
  // escaped.
  EXPECT_EQ(outbox[0]["subject"], "News for <b>Ann</b>");
  EXPECT_EQ(outbox[1]["body"], "<p>Dear Bo, Main Street code " + code + "</p>");
  // An empty name is filled in as nothing and leaves "Dear ," with its comma; no other greeting
  // takes its place.
  EXPECT_EQ(outbox[2]["body"], "<p>Dear , Main Street code " + code + "</p>");

  Json log = bt::harness().query(
      "SELECT wallet_tx_id::text AS tx, channel, subject, status, email_type, points_used, metadata "
      "FROM app_public.email_log WHERE recipient LIKE $1 ORDER BY id",
      {QString::fromStdString("%" + tag + "@guest.test")});
  ASSERT_EQ(log.size(), 3u) << log.dump();
  // The three rows share one wallet_tx_id that is not null: that is what makes them a single
  // campaign in the log.
  for (const Json& row : log) {
    EXPECT_EQ(row["tx"], log[0]["tx"]);
    EXPECT_FALSE(row["tx"].is_null());
    EXPECT_EQ(row["channel"], "email");
    // The log keeps the subject as it was typed, with the placeholder, whereas the outbox holds
    // the filled one.
    EXPECT_EQ(row["subject"], "News for {{customer_name}}");
    EXPECT_EQ(row["status"], "sent");
    EXPECT_EQ(row["email_type"], "marketing");
    EXPECT_EQ(row["points_used"], 0);
    EXPECT_EQ(row["metadata"], (Json{{"coupon_id", coupon.toStdString()}}));
  }
}

TEST(CampaignSend, AnSmsCampaignSendsTextAsWrittenAndCountsBadNumbersAsFailed) {
  const bt::Tenants& t = bt::tenants();
  const std::string tag = campaignUnique();
  // The number comes from a fresh UUID, so that the log query by recipient below finds the rows of
  // this run.
  const std::string good = "+1555" + std::to_string(QUuid::createUuid().data1 % 10000000);
  // One number is usable and one is not, and names is shorter than to: the missing second name is
  // no error. The tag ends the text, so the outbox can be searched by body.
  Json body{{"store_id", t.storeA.toStdString()},
            {"to", Json::array({good, "call me " + tag})},
            {"names", Json::array({"<b>Ann</b>"})},
            {"store_name", "Main Street"},
            {"body", "Hi {{customer_name}} from {{store_name}} " + tag}};
  bt::Reply r = bt::post("/functions/v1/send-sms", body, bt::userHeaders(t.tokenA));
  ASSERT_EQ(r.status, 200) << r.body.toStdString();
  // A bad number does not fail the whole request: the answer is still 200 and counts it under
  // failed.
  EXPECT_EQ(r.json(), (Json{{"success", true}, {"sent", 1}, {"failed", 1}}));
  Json outbox = bt::harness().query("SELECT recipient, body FROM dev.outbox WHERE channel = 'sms' AND body LIKE $1",
                                    {QString::fromStdString("%" + tag)});
  ASSERT_EQ(outbox.size(), 1u) << outbox.dump();
  EXPECT_EQ(outbox[0]["recipient"], good);
  // A text message is not HTML, so the markup in the name goes out unescaped.
  EXPECT_EQ(outbox[0]["body"], "Hi <b>Ann</b> from Main Street " + tag);
  // Both recipients are logged, the bad number as failed, although it left no row in the outbox.
  Json log = bt::harness().query(
      "SELECT status, channel, metadata FROM app_public.email_log WHERE recipient IN ($1, $2) ORDER BY id",
      {QString::fromStdString(good), QString::fromStdString("call me " + tag)});
  ASSERT_EQ(log.size(), 2u) << log.dump();
  EXPECT_EQ(log[0]["status"], "sent");
  EXPECT_EQ(log[1]["status"], "failed");
  EXPECT_EQ(log[0]["channel"], "sms");
  // Without a coupon the metadata is an empty object, not null.
  EXPECT_EQ(log[0]["metadata"], Json::object());
}

// A send whose answer was lost is sent again with its key: the same answer, and no
// recipient gets the campaign twice; another key is another campaign.
TEST(CampaignSend, ARetryWithTheCampaignsKeySendsNothingTwice) {
  const bt::Tenants& t = bt::tenants();
  const std::string tag = campaignUnique();
  const std::vector<std::string> to = {"ann" + tag + "@guest.test", "bo" + tag + "@guest.test"};
  Json body{{"type", "marketing"},
            {"store_id", t.storeA.toStdString()},
            {"to", to},
            {"names", Json::array({"Ann", "Bo"})},
            {"store_name", "Main Street"},
            {"subject", "News " + tag},
            {"html", "<p>Dear {{customer_name}}</p>"},
            {"campaign_key", "campaign-" + tag}};
  // Counts outbox and log rows by the tag in the recipients. The recipients stay the same for all
  // sends of this test, so the counts add up: 2 after the first send and its retry, 4 after the
  // send with a new key.
  const auto messages = [&] {
    return bt::harness()
        .query("SELECT (SELECT count(*) FROM dev.outbox WHERE recipient LIKE $1) AS outbox, "
               "(SELECT count(*) FROM app_public.email_log WHERE recipient LIKE $1) AS log",
               {QString::fromStdString("%" + tag + "@guest.test")})
        .at(0);
  };
  bt::Reply first = bt::post("/functions/v1/send-email", body, bt::userHeaders(t.tokenA));
  ASSERT_EQ(first.status, 200) << first.body.toStdString();
  bt::Reply retry = bt::post("/functions/v1/send-email", body, bt::userHeaders(t.tokenA));
  ASSERT_EQ(retry.status, 200) << retry.body.toStdString();
  EXPECT_EQ(retry.json(), first.json());
  EXPECT_EQ(messages(), (Json{{"outbox", 2}, {"log", 2}}));

  // Nothing but the key changes, so the two further messages show that the key, and not the
  // content, decides what is a repeat.
  body["campaign_key"] = "campaign-" + tag + "-2";
  ASSERT_EQ(bt::post("/functions/v1/send-email", body, bt::userHeaders(t.tokenA)).status, 200);
  EXPECT_EQ(messages(), (Json{{"outbox", 4}, {"log", 4}}));
  // A key of 101 characters is refused with 400 and not cut short; a shortened key could match
  // that of another campaign.
  body["campaign_key"] = std::string(101, 'k');
  EXPECT_EQ(bt::post("/functions/v1/send-email", body, bt::userHeaders(t.tokenA)).status, 400);
}

TEST(CampaignSend, OnlyMembersSendAndTheCouponMustBeValidInTheStore) {
  const bt::Tenants& t = bt::tenants();
  const std::string tag = campaignUnique();
  // This coupon is valid in its own organisation and store, so the refusals below come from where
  // it is used and not from the coupon itself.
  const QString otherOrgs = campaignCoupon(t.orgB, t.storeB, QString::fromStdString("B" + tag));
  ASSERT_FALSE(otherOrgs.isEmpty());
  // Builds a campaign of store A that would be accepted from a member, then lays the case's fields
  // over it. The letter in who gives the case its own recipient, and the shared tag lets one query
  // at the end cover them all.
  auto campaign = [&](const std::string& who, Json extra) {
    Json body{{"type", "marketing"},       {"store_id", t.storeA.toStdString()},
              {"to", Json::array({who + tag + "@guest.test"})}, {"names", Json::array({"Ann"})},
              {"subject", "Hello"},        {"html", "Hi"}};
    // A field in extra replaces the default of the same name: {"subject", ""} turns "Hello" into
    // an empty subject.
    for (auto& [k, v] : extra.items()) body[k] = v;
    return body;
  };
  struct Case {
    const char* name;
    Json body;
    QString token;  // empty: a guest
    int status;
  };
  // The two coupon cases differ in org_id. The first names the coupon's real organisation, which
  // is not the store's; the second names the store's, which does not own the coupon. Both must
  // give 400, so neither a matching coupon nor a matching store is enough alone.
  const Case cases[] = {
      {"a member of another organisation", campaign("b", Json::object()), t.tokenB, 403},
      {"a guest", campaign("g", Json::object()), QString(), 401},
      {"another organisation's coupon",
       campaign("c", {{"coupon_id", otherOrgs.toStdString()}, {"org_id", t.orgB.toStdString()}}), t.tokenA, 400},
      {"the coupon under the wrong organisation",
       campaign("d", {{"coupon_id", otherOrgs.toStdString()}, {"org_id", t.orgA.toStdString()}}), t.tokenA, 400},
      {"no subject", campaign("e", {{"subject", ""}}), t.tokenA, 400},
  };
  for (const Case& c : cases) {
    bt::Reply r = bt::post("/functions/v1/send-email", c.body,
                           c.token.isEmpty() ? bt::anonHeaders() : bt::userHeaders(c.token));
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body.toStdString();
  }
  // A refusal must come before anything is written: after all five cases there is neither a
  // message nor a log row for any of their recipients.
  Json written = bt::harness().query(
      "SELECT (SELECT count(*) FROM dev.outbox WHERE recipient LIKE $1) AS outbox, "
      "(SELECT count(*) FROM app_public.email_log WHERE recipient LIKE $1) AS log",
      {QString::fromStdString("%" + tag + "@guest.test")});
  EXPECT_EQ(written[0]["outbox"], 0);
  EXPECT_EQ(written[0]["log"], 0);
}

TEST(CampaignLog, MembersReadTheirStoresRowsOnlyAndNobodyWritesThem) {
  const bt::Tenants& t = bt::tenants();
  const std::string tag = campaignUnique();
  // One row for each store, with the same recipient, written through the harness because the API
  // refuses such inserts, as the end of the test shows. A failed query comes back as an object, a
  // successful one as an array of rows.
  for (const QString& store : {t.storeA, t.storeB})
    ASSERT_FALSE(bt::harness()
                     .query("INSERT INTO app_public.email_log (store_id, status, email_type, recipient, channel) "
                            "VALUES ($1::uuid, 'sent', 'marketing', $2, 'email') RETURNING id",
                            {store, QString::fromStdString(tag + "@log.test")})
                     .is_object());
  // The filter names the recipient and not the store, so both rows match it and the caller's
  // rights alone must narrow the answer to one. The %40 is the @ of the address, encoded for the
  // URL.
  const QString path = QString::fromStdString("/rest/v1/email_log?select=store_id&recipient=eq." + tag + "%40log.test");
  Json mine = bt::get(path, bt::userHeaders(t.tokenA)).json();
  ASSERT_TRUE(mine.is_array()) << mine.dump();
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0]["store_id"], t.storeA.toStdString());
  // The insert names the caller's own store, so it is refused for being a write and not for
  // reaching into another store.
  bt::Reply insert = bt::post("/rest/v1/email_log",
                              Json{{"store_id", t.storeA.toStdString()}, {"status", "sent"}, {"email_type", "marketing"}},
                              bt::userHeaders(t.tokenA));
  EXPECT_GE(insert.status, 400) << insert.body.toStdString();
}

}  // namespace
