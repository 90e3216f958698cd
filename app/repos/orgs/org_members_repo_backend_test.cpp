// The members sheet's fetch through the real gateway, each user signed in with a
// one-time code.
#include "app/repos/orgs/org_members_repo.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "app/platform/supabase/supabase_client.h"
#include "app/services/events/test/backend_fixture.h"

namespace kestrio {
namespace {

using events_test::harness;
using events_test::Member;
using events_test::signIn;

// Asks the database through the harness, not through the repository, so the expected address does
// not come from the code under test.
QString emailOf(const Member& user) {
  const Json row = harness().query("SELECT email FROM auth.users WHERE id = $1::uuid", {user.userId});
  return row.is_array() && !row.empty() ? QString::fromStdString(row[0].value("email", std::string())) : QString();
}

// Writes the organisation and its memberships straight into the tables, so a test can start from
// any mix of roles without a repository call. The pointers are read only during this call.
QString orgWith(const std::vector<std::pair<const Member*, const char*>>& members) {
  Json org = harness().query("INSERT INTO app_public.organizations (name) VALUES ('Members Org') RETURNING id::text");
  EXPECT_TRUE(org.is_array() && org.size() == 1) << org.dump();
  const QString id = QString::fromStdString(org.at(0).value("id", std::string()));
  for (const auto& [user, role] : members)
    harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, $3)",
                    {id, user->userId, QString::fromLatin1(role)});
  return id;
}

// One organisation with two members and one invitation is read by three users in turn: its owner,
// a plain member and someone outside it.
TEST(OrgMembersRepo, SheetHoldsMembersAndInvitesOrFailsWhole) {
  ASSERT_TRUE(harness().ok()) << harness().error().toStdString();
  Member owner = signIn("owner");
  Member member = signIn("member");
  Member stranger = signIn("stranger");
  const QString org = orgWith({{&owner, "owner"}, {&member, "member"}});
  harness().query("INSERT INTO app_public.org_invites (org_id, identifier, role) VALUES ($1::uuid, $2, 'admin')",
                  {org, QStringLiteral("+15550100")});

  // The repo keeps a reference to the client, so `owner` has to stay alive as long as it does.
  OrgMembersRepo ownerRepo(*owner.client);
  auto sheet = QCoro::waitFor(ownerRepo.fetchMembers(org));
  ASSERT_TRUE(sheet.ok()) << sheet.error().toString().toStdString();
  ASSERT_EQ(sheet->members.size(), 2u);
  bool sawOwner = false;
  for (const OrgMember& m : sheet->members) {
    // No row order is assumed: the owner is found by user id, and sawOwner makes the test fail if
    // the loop matches nobody.
    if (m.memberUserId != owner.userId) continue;
    sawOwner = true;
    EXPECT_EQ(m.role, "owner");
    EXPECT_EQ(m.email.value_or(QString()), emailOf(owner));
  }
  EXPECT_TRUE(sawOwner);
  ASSERT_EQ(sheet->invites.size(), 1u);
  EXPECT_EQ(sheet->invites[0].identifier, "+15550100");
  EXPECT_EQ(sheet->invites[0].role, "admin");
  EXPECT_TRUE(sheet->invites[0].invitedAt.isValid());

  // A plain member may not read the invitations, and the sheet never shows half a list.
  OrgMembersRepo memberRepo(*member.client);
  // Which of the two calls is refused does not matter here, since either one fails the whole
  // fetch.
  EXPECT_FALSE(QCoro::waitFor(memberRepo.fetchMembers(org)).ok());

  // Someone outside the organisation reads nothing of it.
  OrgMembersRepo strangerRepo(*stranger.client);
  auto refused = QCoro::waitFor(strangerRepo.fetchMembers(org));
  ASSERT_FALSE(refused.ok());
  // Kind http rather than decode: the call itself was refused, and it was not a matter of rows
  // that came back unreadable.
  EXPECT_EQ(refused.error().kind, supabase::SupabaseError::Kind::http);
}

}  // namespace
}  // namespace kestrio
