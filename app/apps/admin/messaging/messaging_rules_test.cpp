// The messaging page's rules: prices, template groups and previews, the test sends'
// requests and answers, and log times.
#include "app/apps/admin/messaging/messaging_rules.h"

#include <gtest/gtest.h>

namespace kestrio::messaging {
namespace {

TEST(MessagingPrices, OnlyEmailPricesAreListedWithTheirTitleAndCost) {
  // The rows mix one SMS price, three e-mail prices with fewer and fewer keys, and one row without
  // a category.
  const Json rows = Json::parse(R"([{"id":"sms_blast","category":"SMS","points_cost":5},
      {"id":"email_transactional","category":"EMAIL","label":"Transactional","points_cost":2},
      {"id":"email_campaign","category":"EMAIL","points_cost":0},
      {"id":"email_bare","category":"EMAIL"},
      {"id":"uncategorised"}])");
  // The SMS row and the row without a category drop out, which leaves three prices in their input
  // order.
  const std::vector<Json> prices = emailPrices(rows);
  ASSERT_EQ(prices.size(), 3u);
  struct Case {
    QString title, badge;
  };
  // A row without a label is titled by its id. A missing points_cost reads as 0, so email_bare
  // gets the same badge as email_campaign, whose cost is a stored 0.
  const Case expected[] = {{"Transactional", "2 pts"}, {"email_campaign", "0 pts"}, {"email_bare", "0 pts"}};
  for (std::size_t i = 0; i < prices.size(); ++i) {
    EXPECT_EQ(priceTitle(prices[i]), expected[i].title);
    EXPECT_EQ(priceBadge(prices[i], l10n::AppLocalizations()), expected[i].badge);
  }
  EXPECT_TRUE(emailPrices(Json()).empty()) << "a null reply is no prices";
}

TEST(MessagingTemplates, GroupsPreviewsAndTheActiveSwitch) {
  const std::vector<std::pair<std::string, Json>> all = {{"a", Json{{"channel", "email"}}},
                                                         {"b", Json{{"channel", "sms"}}},
                                                         {"c", Json::object()},
                                                         {"d", Json{{"channel", "fax"}}},
                                                         {"e", Json{{"channel", "email"}}}};
  std::vector<std::string> email, sms;
  for (const auto& [id, t] : templatesOf(all, "email")) email.push_back(id);
  for (const auto& [id, t] : templatesOf(all, "sms")) sms.push_back(id);
  EXPECT_EQ(email, (std::vector<std::string>{"a", "e"})) << "no channel, or another, is in neither group";
  EXPECT_EQ(sms, (std::vector<std::string>{"b"}));

  // Tags vanish, each run of spaces, tabs and line breaks becomes one space, and the ends are
  // trimmed. The placeholder in double braces stays as written.
  EXPECT_EQ(templatePreview("<div>Hi  {{customer_name}},\n\n<b>your</b>\torder</div>  "),
            "Hi {{customer_name}}, your order");
  EXPECT_FALSE(templateActive(Json::object())) << "the sender skips a template without is_active";
  // Only the JSON boolean counts: the string "true" leaves the template inactive.
  EXPECT_FALSE(templateActive(Json{{"is_active", "true"}}));
  EXPECT_TRUE(templateActive(Json{{"is_active", true}}));

  // An SMS has no subject, so the given "new" is dropped and the old one becomes null. Keys the
  // edit does not touch, such as extra, survive.
  const Json sms2 = editedTemplate(Json{{"channel", "sms"}, {"subject", "old"}, {"extra", 1}}, "new", " body ");
  EXPECT_TRUE(sms2["subject"].is_null());
  EXPECT_EQ(sms2["body"], " body ") << "not trimmed";
  EXPECT_EQ(sms2["extra"], 1);
  EXPECT_EQ(editedTemplate(Json::object(), "S", "B")["subject"], "S") << "no channel edits as e-mail";
}

TEST(MessagingTests, RequestsAndAnswersOfTheTestSends) {
  // The time is passed in, so the order id is predictable: 1700000000000 gives
  // "test_1700000000000". The address is trimmed and the operation is put in capitals.
  const Json email = testEmailRequest("s1", "void", "  boss@example.com ", 1700000000000);
  EXPECT_EQ(email, Json::parse(R"({"type":"order_operation","store_id":"s1","to":"boss@example.com",
      "order_id":"test_1700000000000","operation":"VOID","order_data":{"daily_seq":999,"grand_total":12.5,
      "reason":"Test — sent from admin panel","store_name":"Test Store"}})"));
  // The number goes out trimmed and inside an array, whereas the e-mail request carries its
  // address as a plain string.
  const Json sms = testSmsRequest("s1", "refund", " +15550100 ");
  EXPECT_EQ(sms, Json::parse(R"({"store_id":"s1","to":["+15550100"],
      "body":"Test REFUND notification — Order #999, $12.50","type":"receipt"})"));

  struct Case {
    const char* name;
    Json reply;
    QString shown;
  };
  // Success has to be the boolean true, so "yes" counts as a failure. A failure without an error
  // text falls back to "unknown error".
  const Case cases[] = {
      {"success", Json{{"success", true}}, "sent"},
      {"an error", Json{{"success", false}, {"error", "no credit"}}, "Failed: no credit"},
      {"an empty reply", Json(), "Failed: unknown error"},
      {"success not true", Json{{"success", "yes"}}, "Failed: unknown error"},
  };
  for (const Case& c : cases) EXPECT_EQ(testReplyText(c.reply, "sent"), c.shown) << c.name;
}

TEST(MessagingLog, TimesShowInUtc) {
  struct Case {
    Json stored;
    QString shown;
  };
  // Offsets are applied, not cut off: 05:06 at -05:00 shows as 10:06, and 23:06 at +02 as 21:06. A
  // space instead of the T, a fraction and an offset of hours alone are accepted; unreadable or
  // null input gives an empty text.
  const Case cases[] = {
      {"2025-03-04T05:06:07+00:00", "2025-03-04 05:06"},
      {"2025-03-04T05:06:07-05:00", "2025-03-04 10:06"},
      {"2025-03-04 23:06:07.123+02", "2025-03-04 21:06"},
      {"2025-03-04T05:06:07Z", "2025-03-04 05:06"},
      {"not a time", ""},
      {Json(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(logTime(c.stored), c.shown) << c.stored.dump();
}

}  // namespace
}  // namespace kestrio::messaging
