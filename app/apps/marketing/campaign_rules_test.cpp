/*
 * Pins the marketing rules down with literal JSON rows and exact expected texts, without any
 * widget or remote. Coupon labels, recipient summaries and answers run through tables of cases,
 * where a failure prints the name or numbers of its case. Requests, grouping and title cuts use
 * larger fixtures whose rows are chosen to differ in one edge each, such as a null field, blank
 * text or a missing key. The tests share one small helper and no state, so they can run in any
 * order.
 */
#include "app/apps/marketing/campaign_rules.h"

#include <gtest/gtest.h>

namespace kestrio::marketing {
namespace {

// Reduces rows to names so that a comparison shows both membership and order. A row without a name
// gives "".
std::vector<std::string> campaignRulesNames(const std::vector<Json>& rows) {
  std::vector<std::string> out;
  for (const Json& r : rows) out.push_back(r.value("name", std::string()));
  return out;
}

TEST(CampaignCoupon, TypeLabelAndSubtitle) {
  struct Case {
    const char* name;
    Json coupon;
    const char* label;
    const char* subtitle;
  };
  // The cases cover null, missing and textual values as well as plain ones. In the offset case
  // 23:30 at -05:00 is 04:30 UTC on the following day, so the expiry moves from 3/7 to 3/8. An
  // expiry that cannot be read drops its part of the subtitle and leaves the rest.
  const Case cases[] = {
      {"dollar", {{"type", "dollar"}, {"value", 5}}, "$5.00 Off", "$5.00 Off"},
      {"percent", {{"type", "percent"}, {"value", 15}}, "15% Off", "15% Off"},
      {"free", {{"type", "free"}, {"value", nullptr}}, "Free Item", "Free Item"},
      {"another kind", {{"type", "bogo"}}, "bogo", "bogo"},
      {"no type", Json::object(), "", ""},
      {"value as text", {{"type", "dollar"}, {"value", "2.5"}}, "$2.50 Off", "$2.50 Off"},
      {"remaining", {{"type", "free"}, {"max_redemptions", 10}, {"redeemed_count", 8}}, "Free Item",
       "Free Item  ·  2 remaining"},
      {"none redeemed yet", {{"type", "free"}, {"max_redemptions", 3}, {"redeemed_count", nullptr}}, "Free Item",
       "Free Item  ·  3 remaining"},
      {"overdrawn shows as computed", {{"type", "free"}, {"max_redemptions", 2}, {"redeemed_count", 3}}, "Free Item",
       "Free Item  ·  -1 remaining"},
      {"expiry as written in UTC", {{"type", "free"}, {"expires_at", "2027-03-07T23:30:00+00:00"}}, "Free Item",
       "Free Item  ·  Expires 3/7/2027"},
      {"expiry with an offset is read in UTC", {{"type", "free"}, {"expires_at", "2027-03-07T23:30:00-05:00"}},
       "Free Item", "Free Item  ·  Expires 3/8/2027"},
      {"an expiry that is no date", {{"type", "free"}, {"expires_at", "soon"}}, "Free Item", "Free Item"},
  };
  for (const Case& c : cases) {
    // Compared as std::string, which the test framework prints readably on failure.
    EXPECT_EQ(_couponTypeLabel(c.coupon).toStdString(), c.label) << c.name;
    EXPECT_EQ(couponSubtitle(c.coupon).toStdString(), c.subtitle) << c.name;
  }
  EXPECT_EQ(couponTitle({{"code", "SAVE5"}, {"name", "Spring"}}).toStdString(), "SAVE5 — Spring");
  // The separator stays even when both code and name are missing.
  EXPECT_EQ(couponTitle(Json::object()).toStdString(), " — ");
}

TEST(CampaignRecipients, EligibleByChannelAndSelectedInTickingOrder) {
  // Each customer tests one way of lacking a contact: Bo's phone is only blanks, Cy's e-mail is
  // null and Di has no e-mail key. Bo's padded address still counts, as it is not empty once
  // trimmed.
  const std::vector<Json> customers = {{{"name", "Ann"}, {"phone", "555 1"}, {"email", "ann@x.test"}},
                                       {{"name", "Bo"}, {"phone", "  "}, {"email", " bo@x.test "}},
                                       {{"name", "Cy"}, {"phone", "555 3"}, {"email", nullptr}},
                                       {{"name", "Di"}, {"phone", "555 4"}}};
  const auto email = _eligibleRecipients(customers, _Channel::email);
  const auto sms = _eligibleRecipients(customers, _Channel::sms);
  EXPECT_EQ(campaignRulesNames(email), (std::vector<std::string>{"Ann", "Bo"}));
  EXPECT_EQ(campaignRulesNames(sms), (std::vector<std::string>{"Ann", "Cy", "Di"}));
  EXPECT_EQ(campaignRulesNames(_selectedRecipients(sms, {})), campaignRulesNames(sms));
  // Positions count within the SMS list Ann, Cy, Di: 2 is Di, 0 is Ann, and 7 lies past the end
  // and is left out. The result follows the order of the selection, not of the list.
  EXPECT_EQ(campaignRulesNames(_selectedRecipients(sms, {2, 0, 7})), (std::vector<std::string>{"Di", "Ann"}));
  // Zero selected stands for everyone, so it gives the "(all)" wording even with nobody eligible,
  // while 1 of 1 still reads as a selection.
  const struct {
    int selected, eligible;
    const char* text;
  } summaries[] = {{0, 3, "3 customers (all)"}, {0, 1, "1 customer (all)"}, {0, 0, "0 customers (all)"},
                   {2, 3, "2 / 3 selected"},    {1, 1, "1 / 1 selected"}};
  for (const auto& c : summaries)
    EXPECT_EQ(recipientsSummary(c.selected, c.eligible).toStdString(), c.text) << c.selected << "/" << c.eligible;
}

TEST(CampaignRequest, EachChannelSendsItsKeysInOrder) {
  // Ann's padded contacts show that "to" is trimmed while "phones" is not. The second recipient
  // has no name and must still take up a place in "names".
  const std::vector<Json> recipients = {{{"name", "Ann"}, {"phone", " 555 1 "}, {"email", " ann@x.test "}},
                                        {{"phone", "555 2"}, {"email", "bo@x.test"}}};
  // The organisation is set but there is no coupon, so the first request carries neither org_id
  // nor coupon_id. Subject and message are trimmed at the ends, and the placeholder in the message
  // passes through unchanged.
  CampaignDraft draft{"store-1", "Main Street", "org-1", "  Hello  ", "  Hi {{customer_name}}  ", std::nullopt};
  const Json email = campaignRequest(_Channel::email, draft, recipients);
  EXPECT_EQ(email.dump(),
            Json({{"type", "marketing"},
                  {"store_id", "store-1"},
                  {"to", Json::array({"ann@x.test", "bo@x.test"})},
                  {"names", Json::array({"Ann", ""})},
                  {"phones", Json::array({" 555 1 ", "555 2"})},
                  {"store_name", "Main Street"},
                  {"subject", "Hello"},
                  {"html", "Hi {{customer_name}}"}})
                .dump());
  // With a coupon the request gains its id and the organisation; the coupon's code is not sent.
  // The SMS form also leaves out type, phones and subject, and names the message "body" where
  // e-mail uses "html".
  draft.coupon = Json{{"id", "c-9"}, {"code", "SAVE5"}};
  const Json sms = campaignRequest(_Channel::sms, draft, recipients);
  EXPECT_EQ(sms.dump(), Json({{"store_id", "store-1"},
                              {"to", Json::array({"555 1", "555 2"})},
                              {"names", Json::array({"Ann", ""})},
                              {"store_name", "Main Street"},
                              {"body", "Hi {{customer_name}}"},
                              {"coupon_id", "c-9"},
                              {"org_id", "org-1"}})
                            .dump());
}

TEST(CampaignAnswer, OutcomeOfEachKindOfAnswer) {
  struct Case {
    const char* name;
    Json data;
    const char* snack;
    bool clear;
  };
  // The flag follows the delivered count: 0 sent with 4 failed is false although "success" is
  // true, and 2 sent is true although "success" is missing. Text is parsed as JSON first, so "ok"
  // and the number 7 both end as unexpected answers.
  const Case cases[] = {
      {"refused without error", {{"success", false}}, "Error: Unknown error", false},
      {"refused with error", {{"success", false}, {"error", "no points"}}, "Error: no points", false},
      {"none delivered", {{"success", true}, {"sent", 0}, {"failed", 4}}, "Campaign sent: 0 delivered, 4 failed", false},
      {"some delivered", {{"sent", 2}, {"failed", 1}}, "Campaign sent: 2 delivered, 1 failed", true},
      {"counts missing", Json::object(), "Campaign sent: 0 delivered, 0 failed", false},
      {"as JSON text", R"({"success":true,"sent":3,"failed":0})", "Campaign sent: 3 delivered, 0 failed", true},
      {"text that is no object", "ok", "Unexpected response", false},
      {"a number", 7, "Unexpected response", false},
  };
  for (const Case& c : cases) {
    const CampaignOutcome o = campaignOutcome(c.data);
    EXPECT_EQ(o.snack.toStdString(), c.snack) << c.name;
    EXPECT_EQ(o.clear, c.clear) << c.name;
  }
}

TEST(CampaignHistoryGrouping, RowsBecomeCampaignsNewestFirst) {
  // Later than every time in the rows, so the campaign that falls back to it must sort first.
  const QDateTime now(QDate(2026, 12, 17), QTime(9, 0));
  // Rows 9, 7 and 5 share tx-1 although other rows lie between them: 3 recipients, 2 sent, 1
  // failed, 15 points. Row 5 has no time, which does no harm because row 9 already set it. Rows 8
  // and 6 have no wallet_tx_id and stand alone under their ids.
  const Json rows = Json::array(
      {{{"id", 9}, {"wallet_tx_id", "tx-1"}, {"status", "sent"}, {"points_used", 5}, {"subject", "Spring"},
        {"channel", "email"}, {"metadata", {{"coupon_id", "c-1"}}}, {"created_at", "2026-03-07T18:04:59.123456+00:00"}},
       {{"id", 8}, {"status", "sent"}, {"channel", "sms"}, {"created_at", "2026-03-08T08:00:00+00:00"}},
       {{"id", 7}, {"wallet_tx_id", "tx-1"}, {"status", "failed"}, {"points_used", 5}, {"created_at", "2026-03-07T18:04:58+00:00"}},
       {{"id", 6}, {"status", "queued"}, {"metadata", nullptr}, {"created_at", "not a time"}},
       {{"id", 5}, {"wallet_tx_id", "tx-1"}, {"status", "sent"}, {"points_used", 5}}});
  const std::vector<_Campaign> campaigns = _groupIntoCampaigns(rows, now);
  ASSERT_EQ(campaigns.size(), 3u);
  // The unparsable time counts as now, the newest.
  EXPECT_EQ(campaigns[0].createdAt, now);
  // Row 6 names no channel, so this is the default.
  EXPECT_EQ(campaigns[0].channel.toStdString(), "email");
  // Its status is "queued", which adds to neither count.
  EXPECT_EQ(campaigns[0].sent + campaigns[0].failed, 0);
  EXPECT_EQ(campaigns[1].channel.toStdString(), "sms");
  EXPECT_EQ(campaigns[1].recipients, 1);
  const _Campaign& spring = campaigns[2];
  EXPECT_EQ(spring.recipients, 3);
  EXPECT_EQ(spring.points, 15);
  EXPECT_EQ(spring.sent, 2);
  EXPECT_EQ(spring.failed, 1);
  EXPECT_EQ(spring.couponId, std::optional<QString>(QStringLiteral("c-1")));
  // Minutes are cut, not rounded: 18:04:59 shows as 18:04.
  EXPECT_EQ(campaignSubtitle(spring).toStdString(), "2026-03-07 18:04  ·  3 recipients  ·  15 pts  ·  🎫 Coupon");
  EXPECT_EQ(campaignSubtitle(campaigns[1]).toStdString(), "2026-03-08 08:00  ·  1 recipients  ·  0 pts");
  EXPECT_EQ(_groupIntoCampaigns(Json::array(), now).size(), 0u);
}

TEST(CampaignHistoryGrouping, TitleCutsAtSixtyCharacters) {
  _Campaign c;
  // Exactly sixty characters is the longest subject shown whole; the next one brings the cut.
  c.subject = QString(60, QLatin1Char('a'));
  EXPECT_EQ(campaignTitle(c), c.subject);
  c.subject += QLatin1Char('b');
  EXPECT_EQ(campaignTitle(c), QString(60, QLatin1Char('a')) + QStringLiteral("..."));
  // An emoji is one character, and a cut never splits it.
  const QString party = QString::fromUtf8("\xF0\x9F\x8E\x89");
  // Sixty characters but 61 UTF-16 units, so a limit counted in units would cut here.
  c.subject = QString(59, QLatin1Char('a')) + party;
  EXPECT_EQ(campaignTitle(c), c.subject);
  c.subject += QStringLiteral("b");
  EXPECT_EQ(campaignTitle(c), QString(59, QLatin1Char('a')) + party + QStringLiteral("..."));
  // 61 emoji take 122 units; the cut falls after 120, which is sixty whole pairs.
  c.subject = party.repeated(61);
  EXPECT_EQ(campaignTitle(c), party.repeated(60) + QStringLiteral("..."));
}

TEST(CampaignPictures, OneTagPerAddressOnItsOwnLine) {
  EXPECT_EQ(galleryImageTags({QStringLiteral("http://a/1.png"), QStringLiteral("http://a/2.png")}).toStdString(),
            "<img src=\"http://a/1.png\" style=\"max-width:100%;\" />\n"
            "<img src=\"http://a/2.png\" style=\"max-width:100%;\" />");
  // No pictures give an empty string, without a stray line break.
  EXPECT_TRUE(galleryImageTags({}).isEmpty());
}

}  // namespace
}  // namespace kestrio::marketing
