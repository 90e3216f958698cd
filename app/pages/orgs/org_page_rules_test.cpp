/*
 * Checks the organisation pages' text and decision rules with literal rows and strings, without a
 * window or a backend. Most tests walk a table of cases and print the input or case name on
 * failure, so a broken row can be found without a debugger. Rows are built as JSON, with null and
 * absent values used on purpose, because the fallback order is the main thing being pinned down.
 * Expected times are computed in the machine's own zone, so the results do not depend on where the
 * tests run.
 */
#include "app/pages/orgs/org_page_rules.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

TEST(OrgPageRules, SlugFieldErrors) {
  struct Case {
    const char* text;
    bool edited;
    const char* error;
  };
  // One message covers each malformed slug here: capitals, a hyphen at either end, a double hyphen
  // and an inner blank.
  const char* refused = "Use lowercase letters, numbers, hyphens";
  // The empty text appears twice: untouched it gives no error, edited it gives "Required". Blanks
  // only count as empty, and blanks around a valid slug are accepted.
  const std::vector<Case> cases = {
      {"East-1", true, refused}, {"-a", true, refused},  {"a-", true, refused},  {"a--b", true, refused},
      {"a b", true, refused},    {"east-1", true, ""},   {"a1", true, ""},       {" east-1 ", true, ""},
      {"", false, ""},           {"", true, "Required"}, {"   ", true, "Required"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(addStoreSlugError(QString::fromLatin1(c.text), c.edited), QString::fromLatin1(c.error)) << c.text;
  EXPECT_TRUE(addStoreReady(" east-1 ", " East "));
  EXPECT_FALSE(addStoreReady("east-1", "  ")) << "a valid slug without a name";
  EXPECT_FALSE(addStoreReady("East-1", "East"));
}

TEST(OrgPageRules, DeleteNeedsTheExactName) {
  struct Case {
    const char* typed;
    bool enabled;
  };
  // Outer blanks are forgiven, but a second blank inside the name, a different case or only the
  // first word must keep the delete button off.
  for (const Case& c : std::vector<Case>{{"Harbour Grill", true},
                                         {"  Harbour Grill  ", true},
                                         {"harbour grill", false},
                                         {"Harbour  Grill", false},
                                         {"Harbour", false},
                                         {"", false}})
    EXPECT_EQ(exactNameTyped(QString::fromLatin1(c.typed), QStringLiteral("Harbour Grill")), c.enabled) << c.typed;
}

TEST(OrgPageRules, OrganisationSearchTerm) {
  EXPECT_EQ(orgSearchTerm(" ab "), std::optional<QString>(QStringLiteral("ab")));
  EXPECT_EQ(orgSearchTerm("a"), std::nullopt);
  // Five characters as typed but one after trimming, which shows that the limit of two applies to
  // the trimmed text.
  EXPECT_EQ(orgSearchTerm("  a  "), std::nullopt);
  EXPECT_EQ(orgSearchTerm(""), std::nullopt);
  const std::vector<JsonRow> rows = {JsonRow(Json{{"id", "own"}, {"name", "Abbey"}}),
                                     JsonRow(Json{{"id", "other"}, {"name", "Abbot"}})};
  const std::vector<JsonRow> left = withoutOrg(rows, "own");
  // ASSERT rather than EXPECT, since the next line indexes the first element and must not run on
  // an empty vector.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].s("id"), "other");
}

TEST(OrgPageRules, TransferCardTexts) {
  struct Case {
    const char* name;
    Json row;
    const char* title;
    const char* from;
    const char* to;
  };
  // The cases go down the fallback chain: embedded name, then id, then "?". An embedded row needs
  // double braces, as in {{"name", "Bay"}}, to become a JSON object; with single braces it would
  // be an array of two strings, and the name lookup would reject it.
  const std::vector<Case> cases = {
      {"no store name", Json{{"store_id", "east-1"}, {"stores", nullptr}}, "east-1 (east-1)", "From: ?", "To: ?"},
      {"embedded names and slug",
       Json{{"store_id", "9f3c"},
            {"stores", {{"name", "East"}, {"slug", "east-1"}}},
            {"from_org", {{"name", "Harbour"}}},
            {"to_org", {{"name", "Bay"}}},
            {"from_org_id", "o1"},
            {"to_org_id", "o2"}},
       "East (east-1)", "From: Harbour", "To: Bay"},
      {"ids when the names are hidden",
       Json{{"store_id", "9f3c"}, {"from_org", nullptr}, {"from_org_id", "o1"}, {"to_org_id", "o2"}}, "9f3c (9f3c)",
       "From: o1", "To: o2"},
      {"nothing at all", Json::object(), "? (?)", "From: ?", "To: ?"},
  };
  for (const Case& c : cases) {
    const JsonRow row(c.row);
    // Title and both directions are checked on the same row, so a mix-up of the from and to
    // columns shows at once: "o1" belongs to the source and "o2" to the target.
    EXPECT_EQ(transferTitle(row), QString::fromUtf8(c.title)) << c.name;
    EXPECT_EQ(transferParty(row, true), QString::fromUtf8(c.from)) << c.name;
    EXPECT_EQ(transferParty(row, false), QString::fromUtf8(c.to)) << c.name;
  }
}

TEST(OrgPageRules, RolesAndColumns) {
  EXPECT_EQ(parseOrgRole(QStringLiteral("ADMIN")), OrgRole::admin);
  EXPECT_EQ(parseOrgRole(QStringLiteral("Owner")), OrgRole::owner);
  EXPECT_EQ(parseOrgRole(QStringLiteral("member")), OrgRole::member);
  EXPECT_EQ(parseOrgRole(std::nullopt), OrgRole::none);
  // A role word the pages do not know must not pass for a member.
  EXPECT_EQ(parseOrgRole(QStringLiteral("viewer")), OrgRole::none);
  EXPECT_EQ(orgRoleText(OrgRole::none), "OrgRole.none");
  // Each limit is tested on both sides: 599 and 600, then 899 and 900.
  for (const auto& [width, columns] : std::vector<std::pair<int, int>>{{320, 2}, {599, 2}, {600, 3}, {899, 3}, {900, 4}})
    EXPECT_EQ(orgTileColumns(width), columns) << width;
}

TEST(OrgPageRules, MemberRowTexts) {
  // The fields are filled by position: user id, role, e-mail, phone, display name. With no contact
  // or name the user id becomes the title, and the subtitle is left with the role alone.
  OrgMember bare{QStringLiteral("u-1"), QStringLiteral("admin"), std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(sheetMemberTexts(bare).title, "u-1");
  EXPECT_EQ(sheetMemberTexts(bare).subtitle, "admin");
  OrgMember full{QStringLiteral("u-2"), QStringLiteral("owner"), QStringLiteral("ana@example.com"),
                 QStringLiteral("+15550100"), QStringLiteral("Ana")};
  EXPECT_EQ(sheetMemberTexts(full).title, "Ana");
  // All three subtitle parts appear because a name holds the title and both contacts exist.
  EXPECT_EQ(sheetMemberTexts(full).subtitle, "ana@example.com · +15550100 · owner");

  // A null role must read like a missing one. The same row serves the page and the store sheet,
  // whose last fallbacks differ: "Unknown" against the user id.
  const JsonRow noContact(Json{{"user_id", "u-3"}, {"role", nullptr}});
  EXPECT_EQ(pageMemberLabel(noContact), "Unknown");
  EXPECT_EQ(pageMemberTexts(noContact).title, "Unknown");
  EXPECT_EQ(pageMemberTexts(noContact).subtitle, "MEMBER");
  const JsonRow named(Json{{"user_id", "u-4"}, {"role", "admin"}, {"phone", "+15550101"}, {"display_name", "Bo"}});
  // The phone is the label here as there is no e-mail, and it must not be repeated as a second
  // part.
  EXPECT_EQ(pageMemberTexts(named).subtitle, "+15550101 · ADMIN");

  EXPECT_EQ(storeMemberTexts(noContact, false).title, "u-3");
  EXPECT_EQ(storeMemberTexts(noContact, false).subtitle, "role: member");
  EXPECT_EQ(storeMemberTexts(noContact, true).subtitle, "org role: member");
}

TEST(OrgPageRules, DirectorySearch) {
  // The e-mail is stored in capitals, so "abe" and "EXAMPLE" show that both sides are lower-cased
  // before comparing.
  const JsonRow row(Json{{"user_id", "u-9"}, {"display_name", "Abe Lin"}, {"email", "ABE@example.com"}});
  struct Case {
    const char* search;
    bool matches;
  };
  for (const Case& c : std::vector<Case>{{"", true},
                                         {"   ", true},
                                         {"abe", true},
                                         {"EXAMPLE", true},
                                         {" lin", true},
                                         {" abe", false},
                                         {"u-9", true},
                                         {"zed", false}})
    EXPECT_EQ(directoryMatches(row, QString::fromLatin1(c.search)), c.matches) << '"' << c.search << '"';
}

TEST(OrgPageRules, InvitationSubtitles) {
  const QDateTime invited = QDateTime::fromString(QStringLiteral("2024-05-01T14:03:00Z"), Qt::ISODate);
  // The unreadable expiry must vanish together with its "Expires: " prefix, leaving only the role
  // and the invitation time.
  const JsonRow full(Json{{"role", "admin"}, {"invited_at", "2024-05-01T14:03:00Z"}, {"expires_at", "nonsense"}});
  EXPECT_EQ(myInviteSubtitle(full),
            QStringLiteral("Role: admin  \u2022  Invited: %1").arg(invited.toLocalTime().toString("yyyy-MM-dd HH:mm:ss.zzz")));
  EXPECT_EQ(myInviteSubtitle(JsonRow(Json::object())), "Role: member");
  OrgInvite invite{QStringLiteral("i-1"), QStringLiteral("a@example.com"), QStringLiteral("member"), invited};
  EXPECT_EQ(sheetInviteSubtitle(invite),
            QStringLiteral("Role: member · Sent: %1").arg(invited.toLocalTime().toString("yyyy-MM-dd HH:mm:ss.zzz")));
}

}  // namespace
}  // namespace kestrio
