/*
 * Pins down the page's rules with fixed clocks, zones and JSON, without a backend or widgets. Most
 * tests walk a small table of inputs and expected texts and print the input on a mismatch, so a
 * failing row names itself. The rows sit on the borders where a rule changes its answer.
 */
#include "app/apps/admin/instagram/instagram_rules.h"

#include <gtest/gtest.h>

namespace kestrio::instagram {
namespace {

TEST(InstagramRules, OnlyANameAndAnIdMakeAConnection) {
  EXPECT_TRUE(connected("shop", "1784"));
  EXPECT_FALSE(connected("shop", ""));
  EXPECT_FALSE(connected("", "1784"));
  // An id stored as a number has to read as text, or a real account would count as not connected.
  EXPECT_EQ(text(Json{{"user_id", 1784}}, "user_id"), "1784");
  EXPECT_EQ(text(Json{{"user_id", nullptr}}, "user_id"), "");
}

TEST(InstagramRules, TheExpiryCountsWholeHoursAndDaysLeft) {
  // A fixed clock at 12:00 UTC, which the literal times below are measured against.
  const QDateTime now(QDate(2026, 12, 17), QTime(12, 0), QTimeZone::utc());
  const auto at = [&](qint64 secs) { return now.addSecs(secs).toString(Qt::ISODate); };
  // Borders of each branch: 90 minutes cuts to 1 hour, exactly 24 hours is already a day. The
  // offsets matter too: 14:00+02:00 is 12:00 UTC, so 0 seconds are left, while 13:00+02:00 is
  // 11:00 UTC and has passed.
  const std::pair<QString, const char*> cases[] = {
      {at(30 * 3600), "1 days remaining"},   {at(90 * 60), "1 hours remaining"}, {at(-60), "Expired"},
      {at(59 * 60), "0 hours remaining"},    {at(24 * 3600), "1 days remaining"}, {at(60 * 24 * 3600), "60 days remaining"},
      {"2026-12-17T14:00:00.123456+00:00", "2 hours remaining"},
      {"2026-12-17T13:00:00+02:00", "Expired"},
      {"2026-12-17T14:00:00+02:00", "0 hours remaining"},
      {"soon", "soon"},
  };
  for (const auto& [expiry, expected] : cases) EXPECT_EQ(formatExpiry(expiry, now), expected) << expiry.toStdString();
}

TEST(InstagramRules, PostTimesAreLocalWithOnlyTheMinutePadded) {
  const QTimeZone newYork("America/New_York");
  ASSERT_TRUE(newYork.isValid());
  // New York is four hours behind UTC in May and five in December, so 13:05 becomes 9:05 and 23:59
  // becomes 18:59; a fixed offset would fail one of them. The ".5" row checks a fraction shorter
  // than three digits.
  const std::pair<Json, const char*> cases[] = {
      {"2024-05-01T13:05:00+00:00", "5/1/2024 9:05"},
      {"2024-12-31T23:59:10.5+00:00", "12/31/2024 18:59"},
      {"2024-05-01T04:30:00Z", "5/1/2024 0:30"},
      {"yesterday", "yesterday"},
      {nullptr, ""},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(formatTimestamp(value, newYork), expected) << value.dump();
}

TEST(InstagramRules, LogLinesCutLongCaptionsAndNameTheFailure) {
  const std::string sixty(60, 'a');
  struct Case {
    Json row;
    const char* title;
    const char* subtitle;
    bool published;
  };
  const QTimeZone utc = QTimeZone::utc();
  // An empty title means the loop skips it: those two titles are built from the 60-character
  // string and compared on their own just below. The second row has no created_at, so its subtitle
  // is empty.
  const Case cases[] = {
      {{{"status", "published"}, {"caption", sixty + "b"}, {"created_at", "2024-05-01T09:05:00Z"}},
       "", "5/1/2024 9:05", true},
      {{{"status", "published"}, {"caption", sixty}}, "", "", true},
      {{{"status", "failed"}, {"caption", ""}, {"error", "Token expired"}}, "(no caption)", "Failed: Token expired", false},
      {{{"status", "error"}}, "(no caption)", "Failed: unknown", false},
  };
  EXPECT_EQ(postTitle(cases[0].row), QString::fromStdString(sixty) + "...");
  EXPECT_EQ(postTitle(cases[1].row), QString::fromStdString(sixty));
  for (const Case& c : cases) {
    if (*c.title) {
      EXPECT_EQ(postTitle(c.row), c.title) << c.row.dump();
    }
    EXPECT_EQ(postSubtitle(c.row, utc), c.subtitle) << c.row.dump();
    EXPECT_EQ(postPublished(c.row), c.published) << c.row.dump();
  }
}

TEST(InstagramRules, TheGalleryOffersNamedPicturesOnly) {
  // Covers an entry without a name and an empty name next to the dot names; the two real pictures
  // must keep their order.
  const Json listing = Json::array({{{"name", ".emptyFolderPlaceholder"}}, {{"name", "a.jpg"}}, {{"name", ""}},
                                    {{"id", 3}}, {{"name", ".hidden.png"}}, {{"name", "b.png"}}});
  EXPECT_EQ(galleryNames(listing), (QStringList{"a.jpg", "b.png"}));
  EXPECT_TRUE(galleryNames(Json::array({{{"name", ".keep"}}})).isEmpty());
  EXPECT_TRUE(galleryNames(nullptr).isEmpty());
  EXPECT_EQ(galleryFolder("s1"), "stores/s1/gallery");
}

TEST(InstagramRules, TheLoginAddressCarriesItsKeysInOrder) {
  // The host is given with a trailing slash, which must not double in front of the path. The
  // callback's own address is encoded whole, as is the comma-separated scope.
  EXPECT_EQ(loginUrl("https://www.facebook.com/", "123", "http://127.0.0.1:54321/functions/v1", "ab12"),
            "https://www.facebook.com/v21.0/dialog/oauth?client_id=123"
            "&redirect_uri=http%3A%2F%2F127.0.0.1%3A54321%2Ffunctions%2Fv1%2Finstagram-auth-callback"
            "&scope=instagram_basic%2Cinstagram_content_publish%2Cpages_show_list%2Cpages_read_engagement"
            "&auth_type=rerequest&state=ab12");
}

TEST(InstagramRules, APublishReplyIsASuccessOnlyWithSuccessTrue) {
  // The last two replies are not objects at all, and the number 42 shows that an error need not be
  // a string.
  const std::pair<Json, const char*> failures[] = {
      {{{"success", false}}, "Publish failed: Unknown error"},
      {{{"success", false}, {"error", "Bad picture"}}, "Publish failed: Bad picture"},
      {{{"error", 42}}, "Publish failed: 42"},
      {"text", "Publish failed: Unknown error"},
      {nullptr, "Publish failed: Unknown error"},
  };
  for (const auto& [reply, snack] : failures) {
    EXPECT_FALSE(publishSucceeded(reply)) << reply.dump();
    EXPECT_EQ(publishFailure(reply), snack) << reply.dump();
  }
  EXPECT_TRUE(publishSucceeded(Json{{"success", true}}));
  EXPECT_FALSE(publishSucceeded(Json{{"success", "true"}}));
}

}  // namespace
}  // namespace kestrio::instagram
