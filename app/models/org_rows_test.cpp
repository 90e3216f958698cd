/*
 * Checks the conversion of member and invitation rows from JSON: which keys are required, which
 * may be empty, and which date-time forms are accepted. The table tests name each case in a trace,
 * so a failure shows the row it came from.
 */
#include <gtest/gtest.h>

#include "app/models/org_invite.h"
#include "app/models/org_member.h"

namespace kestrio {
namespace {

TEST(OrgMember, OptionalTextsTreatEmptyAsAbsent) {
  // Covers an empty text, a filled one and a null in a single row; only the filled phone may come
  // out with a value.
  auto m = OrgMember::fromMap(Json{
      {"member_user_id", "u1"}, {"role", "owner"}, {"email", ""}, {"phone", "+15550100"}, {"display_name", nullptr}});
  ASSERT_TRUE(m.ok()) << m.message();
  EXPECT_EQ(m->memberUserId, "u1");
  EXPECT_EQ(m->role, "owner");
  EXPECT_FALSE(m->email.has_value());
  EXPECT_EQ(m->phone, QString("+15550100"));
  EXPECT_FALSE(m->displayName.has_value());
}

TEST(OrgMember, RequiredKeysFailTheWholeList) {
  struct Case {
    const char* name;
    Json rows;
    bool ok;
  };
  // In the second case the first row is good, yet the list must fail because of the next one.
  const Case cases[] = {
      {"two good rows",
       Json::parse(R"([{"member_user_id":"a","role":"admin"},{"member_user_id":"b","role":"member"}])"), true},
      {"role missing", Json::parse(R"([{"member_user_id":"a","role":"admin"},{"member_user_id":"b"}])"), false},
      {"user id a number", Json::parse(R"([{"member_user_id":5,"role":"admin"}])"), false},
      {"not a list", Json::object(), false},
      {"empty list", Json::array(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(orgMembersFromRows(c.rows).ok(), c.ok);
  }
}

TEST(OrgInvite, ParsesBothTimestampForms) {
  struct Case {
    const char* name;
    const char* invitedAt;
    qint64 epochSeconds;  // -1: must fail
  };
  // The three valid texts name the same second: 12:00 at +02:00 is 10:00 UTC, and
  // toSecsSinceEpoch() leaves out the .250 fraction.
  const Case cases[] = {
      {"ISO with Z", "2026-05-01T10:00:00Z", 1777629600},
      {"ISO with offset and fraction", "2026-05-01T12:00:00.250+02:00", 1777629600},
      {"PostgreSQL text form", "2026-05-01 10:00:00+00", 1777629600},
      {"garbage", "yesterday", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto inv = OrgInvite::fromMap(
        Json{{"invite_id", "i1"}, {"identifier", "a@b.c"}, {"role", "member"}, {"invited_at", c.invitedAt}});
    if (c.epochSeconds < 0) {
      EXPECT_FALSE(inv.ok());
    } else {
      ASSERT_TRUE(inv.ok()) << inv.message();
      EXPECT_EQ(inv->invitedAt.toSecsSinceEpoch(), c.epochSeconds);
    }
  }
}

// A missing key is refused before any date parsing, and the list function has to pass that failure
// on.
TEST(OrgInvite, MissingInvitedAtFailsTheFetch) {
  auto rows = Json::parse(R"([{"invite_id":"i1","identifier":"x","role":"member"}])");
  EXPECT_FALSE(orgInvitesFromRows(rows).ok());
}

}  // namespace
}  // namespace kestrio
