// The organisation repository through the real gateway, each user signed in with a
// one-time code: the members sheet's fetch, the owner rules and invitations.
#include "app/repos/orgs/org_repo.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <functional>

#include "app/platform/supabase/postgrest_query.h"

#include "app/platform/supabase/supabase_client.h"
#include "app/services/events/test/backend_fixture.h"

namespace kestrio {
namespace {

using events_test::harness;
using events_test::Member;
using events_test::signIn;

// The address signIn gave the user, looked up in the database so that it can be compared with what
// the repository reports and used as an invitation's identifier.
QString emailOf(const Member& user) {
  const Json row = harness().query("SELECT email FROM auth.users WHERE id = $1::uuid", {user.userId});
  return row.is_array() && !row.empty() ? QString::fromStdString(row[0].value("email", std::string())) : QString();
}

// Sets up memberships by direct inserts, which lets a test begin with an owner in place without
// going through createOrg or the role rules it is about to check.
QString orgWith(const std::vector<std::pair<const Member*, const char*>>& members) {
  Json org = harness().query("INSERT INTO app_public.organizations (name) VALUES ('Members Org') RETURNING id::text");
  EXPECT_TRUE(org.is_array() && org.size() == 1) << org.dump();
  const QString id = QString::fromStdString(org.at(0).value("id", std::string()));
  for (const auto& [user, role] : members)
    harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, $3)",
                    {id, user->userId, QString::fromLatin1(role)});
  return id;
}

// The same organisation is fetched as owner, as plain member and as outsider; only the owner gets
// a sheet.
TEST(OrgRepo, SheetHoldsMembersAndInvitesOrFailsWhole) {
  ASSERT_TRUE(harness().ok()) << harness().error().toStdString();
  Member owner = signIn("owner");
  Member member = signIn("member");
  Member stranger = signIn("stranger");
  const QString org = orgWith({{&owner, "owner"}, {&member, "member"}});
  harness().query("INSERT INTO app_public.org_invites (org_id, identifier, role) VALUES ($1::uuid, $2, 'admin')",
                  {org, QStringLiteral("+15550100")});

  OrgRepo ownerRepo(*owner.client);
  auto sheet = QCoro::waitFor(ownerRepo.fetchMembers(org));
  ASSERT_TRUE(sheet.ok()) << sheet.error().toString().toStdString();
  ASSERT_EQ(sheet->members.size(), 2u);
  bool sawOwner = false;
  for (const OrgMember& m : sheet->members) {
    // Rows may come in any order, so the owner's is picked by user id, and sawOwner guards against
    // a loop that checks nothing.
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
  OrgRepo memberRepo(*member.client);
  EXPECT_FALSE(QCoro::waitFor(memberRepo.fetchMembers(org)).ok());

  // Someone outside the organisation reads nothing of it.
  OrgRepo strangerRepo(*stranger.client);
  auto refused = QCoro::waitFor(strangerRepo.fetchMembers(org));
  ASSERT_FALSE(refused.ok());
  // The outsider must get an error from the backend and not an empty sheet, which would look like
  // an organisation without members.
  EXPECT_EQ(refused.error().kind, supabase::SupabaseError::Kind::http);
}


// Reads the stored role past the repository, so a test sees what was really written. An empty text
// means there is no membership, which is how later checks confirm that someone never joined or has
// left.
QString roleOf(const QString& org, const Member& user) {
  const Json row = harness().query(
      "SELECT role FROM app_public.org_members WHERE org_id = $1::uuid AND user_id = $2::uuid", {org, user.userId});
  return row.is_array() && !row.empty() ? QString::fromStdString(row[0].value("role", std::string())) : QString();
}

TEST(OrgRepo, OwnerRulesHoldWhateverTheCaller) {
  ASSERT_TRUE(harness().ok()) << harness().error().toStdString();
  Member owner = signIn("owner");
  Member admin = signIn("admin");
  Member member = signIn("member");
  const QString org = orgWith({{&owner, "owner"}, {&admin, "admin"}, {&member, "member"}});
  OrgRepo ownerRepo(*owner.client);
  OrgRepo adminRepo(*admin.client);
  OrgRepo memberRepo(*member.client);

  // Each case holds its call as a function, so nothing is sent while the table is being built. The
  // lambdas capture by reference and use the repositories and users declared above, which live to
  // the end of the test.
  struct Refusal {
    const char* name;
    std::function<supabase::ApiResult<supabase::Done>()> call;
  };
  // All cases run against one organisation with one owner, one admin and one member. Since none
  // may change anything, they do not depend on one another's order.
  const std::vector<Refusal> refused = {
      {"admin makes a member owner", [&] { return QCoro::waitFor(adminRepo.updateMemberRole(org, member.userId, "owner")); }},
      {"admin demotes the owner", [&] { return QCoro::waitFor(adminRepo.updateMemberRole(org, owner.userId, "admin")); }},
      {"admin removes the owner", [&] { return QCoro::waitFor(adminRepo.removeMember(org, owner.userId)); }},
      {"admin invites an owner", [&] { return QCoro::waitFor(adminRepo.inviteMember(org, "boss@example.com", "owner")); }},
      {"the last owner demotes themself", [&] { return QCoro::waitFor(ownerRepo.updateMemberRole(org, owner.userId, "admin")); }},
      {"the last owner leaves", [&] { return QCoro::waitFor(ownerRepo.removeMember(org, owner.userId)); }},
      {"a member invites", [&] { return QCoro::waitFor(memberRepo.inviteMember(org, "friend@example.com", "member")); }},
      {"a member changes a role", [&] { return QCoro::waitFor(memberRepo.updateMemberRole(org, member.userId, "admin")); }},
      {"a member removes another", [&] { return QCoro::waitFor(memberRepo.removeMember(org, admin.userId)); }},
      {"an unknown role", [&] { return QCoro::waitFor(ownerRepo.updateMemberRole(org, member.userId, "viewer")); }},
  };
  for (const Refusal& r : refused) {
    auto result = r.call();
    EXPECT_FALSE(result.ok()) << r.name;
    // EXPECT does not stop the test, so every case gets its turn; this test keeps error() from
    // being read on a call that wrongly succeeded.
    if (!result.ok()) {
      EXPECT_FALSE(result.error().message.isEmpty()) << r.name;
    }
  }
  // Checked after the whole table: a call that reported a refusal but still changed one of these
  // roles would show up here.
  EXPECT_EQ(roleOf(org, owner), "owner");
  EXPECT_EQ(roleOf(org, admin), "admin");
  EXPECT_EQ(roleOf(org, member), "member");

  // Direct writes to membership and invitations are refused even to managers.
  Member newcomer = signIn("newcomer");
  // Goes to the table through the admin's own client, past the procedures the repository uses, to
  // show that the rules do not rest on the repository.
  supabase::PostgrestQuery insertMember = admin.client->from("org_members");
  insertMember.insert(Json{{"org_id", org.toStdString()}, {"user_id", newcomer.userId.toStdString()}, {"role", "owner"}});
  EXPECT_FALSE(QCoro::waitFor(insertMember.execute()).ok());
  supabase::PostgrestQuery insertInvite = admin.client->from("org_invites");
  insertInvite.insert(Json{{"org_id", org.toStdString()}, {"identifier", "boss@example.com"}, {"role", "owner"}});
  EXPECT_FALSE(QCoro::waitFor(insertInvite.execute()).ok());
  EXPECT_EQ(roleOf(org, newcomer), "");
  // Zero covers the direct insert just above as well as the two refused inviteMember calls in the
  // table.
  EXPECT_EQ(harness().query("SELECT count(*)::int AS n FROM app_public.org_invites WHERE org_id = $1::uuid", {org})[0]["n"], 0);

  // What an admin may do, and what an owner may do beyond it.
  EXPECT_TRUE(QCoro::waitFor(adminRepo.updateMemberRole(org, member.userId, "admin")).ok());
  // The same change a second time: giving a member the role they already hold counts as success,
  // not as an error.
  EXPECT_TRUE(QCoro::waitFor(adminRepo.updateMemberRole(org, member.userId, "admin")).ok());
  EXPECT_EQ(roleOf(org, member), "admin");
  // This has to come before the owner leaves. With the admin promoted there are two owners, so the
  // removal that was refused in the table is now allowed.
  EXPECT_TRUE(QCoro::waitFor(ownerRepo.updateMemberRole(org, admin.userId, "owner")).ok());
  EXPECT_TRUE(QCoro::waitFor(ownerRepo.removeMember(org, owner.userId)).ok()) << "no longer the last owner";
  // An empty role shows that the membership row is gone and not merely changed.
  EXPECT_EQ(roleOf(org, owner), "");

}

// Deleting is tried by the admin, the member and finally the owner, while renaming is refused to
// the member and allowed to the admin.
TEST(OrgRepo, OnlyAnOwnerDeletesAndARefusalIsNoSuccess) {
  ASSERT_TRUE(harness().ok()) << harness().error().toStdString();
  Member owner = signIn("owner");
  Member admin = signIn("admin");
  Member member = signIn("member");
  const QString org = orgWith({{&owner, "owner"}, {&admin, "admin"}, {&member, "member"}});
  // Counts through the harness, so the check does not rely on what the repository said: 1 while
  // the organisation stands, 0 once it is deleted.
  auto orgCount = [&] {
    return harness().query("SELECT count(*)::int AS n FROM app_public.organizations WHERE id = $1::uuid", {org})[0]["n"];
  };
  // The row policies skip the rows silently: the repository must not call that done.
  for (const Member* who : {&admin, &member}) {
    OrgRepo repo(*who->client);
    auto deleted = QCoro::waitFor(repo.deleteOrg(org));
    ASSERT_FALSE(deleted.ok());
    // This text is made by the repository when no row comes back, so matching it shows that the
    // empty answer was noticed and no backend error was passed on.
    EXPECT_EQ(deleted.error().message, "organization not found or not permitted");
    EXPECT_EQ(orgCount(), 1);
  }
  OrgRepo memberRepo(*member.client);
  auto renamed = QCoro::waitFor(memberRepo.renameOrg("Taken Over", org));
  ASSERT_FALSE(renamed.ok());
  EXPECT_EQ(renamed.error().message, "organization not found or not permitted");
  // The stored name must still be the one orgWith gave it.
  EXPECT_EQ(harness().query("SELECT name FROM app_public.organizations WHERE id = $1::uuid", {org})[0]["name"],
            "Members Org");
  OrgRepo adminRepo(*admin.client);
  EXPECT_TRUE(QCoro::waitFor(adminRepo.renameOrg("Renamed Org", org)).ok()) << "admins may rename";

  OrgRepo ownerRepo(*owner.client);
  // Last on purpose, since the steps before it need the organisation to exist.
  ASSERT_TRUE(QCoro::waitFor(ownerRepo.deleteOrg(org)).ok());
  EXPECT_EQ(orgCount(), 0);
}

// Follows invitations through their possible ends: accepted, expired, declined, and refused to the
// wrong account.
TEST(OrgRepo, InvitationsBelongToTheInvitedAccount) {
  ASSERT_TRUE(harness().ok()) << harness().error().toStdString();
  Member owner = signIn("owner");
  Member invited = signIn("invited");
  Member other = signIn("other");
  const QString org = orgWith({{&owner, "owner"}});
  OrgRepo ownerRepo(*owner.client);
  // The address in another case is still the account's.
  ASSERT_TRUE(QCoro::waitFor(ownerRepo.inviteMember(org, emailOf(invited).toUpper(), "admin")).ok());
  // A second invitation to the same address with another role stands beside the first and does not
  // replace it, hence the 2 expected in the sheet.
  ASSERT_TRUE(QCoro::waitFor(ownerRepo.inviteMember(org, emailOf(invited), "member")).ok());
  auto sheet = QCoro::waitFor(ownerRepo.fetchMembers(org));
  ASSERT_TRUE(sheet.ok());
  ASSERT_EQ(sheet->invites.size(), 2u);

  // Lists invitations as the invited user sees them. A failed call is turned into a JSON string,
  // so the is_array check fails and the dump prints the reason.
  auto mine = [](Member& user) {
    auto rows = QCoro::waitFor(user.client->rpc("list_my_org_invites").execute());
    return rows.ok() ? rows->data : Json(rows.error().toString().toStdString());
  };
  const Json listed = mine(invited);
  ASSERT_TRUE(listed.is_array() && listed.size() == 2) << listed.dump();
  EXPECT_EQ(listed[0]["org_name"], "Members Org");
  EXPECT_TRUE(listed[0].contains("expires_at"));
  EXPECT_EQ(mine(other), Json::array());
  // The order of the two rows is not assumed. Exactly one has the role admin: if it is row 1, the
  // member invitation is row 0, otherwise the other way round.
  const std::string adminInvite = listed[1]["role"] == "admin" ? listed[1]["invite_id"] : listed[0]["invite_id"];
  const std::string memberInvite = listed[1]["role"] == "admin" ? listed[0]["invite_id"] : listed[1]["invite_id"];
  auto accept = [](Member& user, const std::string& id) {
    return QCoro::waitFor(user.client->rpc("accept_org_invite", Json{{"p_invite_id", id}}).execute());
  };

  // Tried while the invitation is still open, so the refusal can only be about the account; the
  // invited user accepts the same one further down.
  EXPECT_FALSE(accept(other, adminInvite).ok()) << "another account";
  // Moves the expiry one minute into the past, which tests the time limit without waiting for it.
  // Only the member invitation is touched; the admin one stays open.
  harness().query("UPDATE app_public.org_invites SET expires_at = now() - interval '1 minute' WHERE id = $1::uuid",
                  {QString::fromStdString(memberInvite)});
  EXPECT_FALSE(accept(invited, memberInvite).ok()) << "expired";
  // Neither refused attempt may have created a membership.
  EXPECT_EQ(roleOf(org, invited), "");
  ASSERT_TRUE(accept(invited, adminInvite).ok());
  // The role comes from the invitation that was accepted, not from the expired one for a plain
  // member.
  EXPECT_EQ(roleOf(org, invited), "admin");
  EXPECT_FALSE(accept(invited, adminInvite).ok()) << "no longer pending";

  // Declining and revoking end an invitation; only the owner's side revokes.
  ASSERT_TRUE(QCoro::waitFor(ownerRepo.inviteMember(org, emailOf(other), "member")).ok());
  const Json forOther = mine(other);
  ASSERT_EQ(forOther.size(), 1u);
  OrgRepo otherRepo(*other.client);
  // The invited user is not on the organisation's side and so may not revoke. This comes before
  // the decline, while the invitation is still open, so its state cannot be the cause of the
  // refusal.
  EXPECT_FALSE(QCoro::waitFor(otherRepo.revokeInvite(QString::fromStdString(forOther[0]["invite_id"]))).ok());
  ASSERT_TRUE(QCoro::waitFor(
                  other.client->rpc("decline_org_invite", Json{{"p_invite_id", forOther[0]["invite_id"]}}).execute())
                  .ok());
  // A declined invitation leaves the user's list, and the next check shows that it gave no
  // membership.
  EXPECT_EQ(mine(other), Json::array());
  EXPECT_EQ(roleOf(org, other), "");
}

// The repository sends only remove_org_member and never mentions stores, so the clean-up checked
// here has to happen in the database.
TEST(OrgRepo, RemovingAMemberDropsTheirStoreMemberships) {
  ASSERT_TRUE(harness().ok()) << harness().error().toStdString();
  Member owner = signIn("owner");
  Member member = signIn("member");
  const QString org = orgWith({{&owner, "owner"}, {&member, "member"}});
  const Json store = harness().query(
      "INSERT INTO app_public.stores (org_id, name) VALUES ($1::uuid, 'Kept') RETURNING id::text", {org});
  const QString storeId = QString::fromStdString(store[0].value("id", std::string()));
  // Gives the member something to lose; without this row the count at the end would be 0 whatever
  // removal did.
  harness().query("INSERT INTO app_public.store_members (store_id, user_id) VALUES ($1::uuid, $2::uuid)",
                  {storeId, member.userId});
  OrgRepo ownerRepo(*owner.client);
  ASSERT_TRUE(QCoro::waitFor(ownerRepo.removeMember(org, member.userId)).ok());
  EXPECT_EQ(harness().query("SELECT count(*)::int AS n FROM app_public.store_members WHERE user_id = $1::uuid",
                            {member.userId})[0]["n"],
            0);
}

// Takes an organisation from creation through listing and renaming to deletion, all as the user
// who founded it.
TEST(OrgRepo, OrganisationsOfTheSignedInUser) {
  ASSERT_TRUE(harness().ok()) << harness().error().toStdString();
  Member founder = signIn("founder");
  OrgRepo repo(*founder.client);
  const QString id = QCoro::waitFor(repo.createOrg("Zeta Foods"));
  ASSERT_FALSE(id.isEmpty()) << repo.lastError().toStdString();
  // Created second but expected first in the list, so sorting by name cannot be mistaken for order
  // of creation.
  EXPECT_TRUE(QCoro::waitFor(repo.createOrg("Alpha Foods")).size() > 0);
  auto orgs = QCoro::waitFor(repo.fetchMyOrgs());
  ASSERT_TRUE(orgs.ok());
  ASSERT_EQ(orgs->size(), 2u);
  EXPECT_EQ((*orgs)[0].s("org_name"), "Alpha Foods");
  EXPECT_EQ((*orgs)[1].s("org_id"), id.toStdString());
  // No call set this role: creating an organisation makes its founder the owner.
  EXPECT_EQ((*orgs)[1].s("role"), "owner");

  ASSERT_TRUE(QCoro::waitFor(repo.renameOrg("Zeta Kitchens", id)).ok());
  // The new name still sorts after "Alpha Foods", so back() is the renamed organisation.
  EXPECT_EQ(QCoro::waitFor(repo.fetchMyOrgs())->back().s("org_name"), "Zeta Kitchens");
  ASSERT_TRUE(QCoro::waitFor(repo.deleteOrg(id)).ok());
  // Two were created and one deleted, which leaves "Alpha Foods".
  EXPECT_EQ(QCoro::waitFor(repo.fetchMyOrgs())->size(), 1u);

  // A refused creation gives an empty id and keeps the reason for the page.
  EXPECT_TRUE(QCoro::waitFor(repo.createOrg("   ")).isEmpty());
  EXPECT_FALSE(repo.lastError().isEmpty());
}

}  // namespace
}  // namespace kestrio
