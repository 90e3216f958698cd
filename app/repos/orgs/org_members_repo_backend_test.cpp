// The members sheet's fetch through the real gateway, each user signed in with a
// one-time code.
#include "app/repos/orgs/org_members_repo.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <QUuid>

#include "app/platform/supabase/auth_session.h"
#include "app/platform/supabase/auth_session_store.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "backend/harness/backend_harness.h"

namespace kestrio {
namespace {

using backend::BackendHarness;
using supabase::ApiResult;
using supabase::SupabaseClient;

BackendHarness& harness() { return BackendHarness::shared(); }

struct User {
  std::unique_ptr<SupabaseClient> client;
  QString id;
  QString email;
};

std::unique_ptr<User> signIn(const char* who) {
  auto user = std::make_unique<User>();
  supabase::SupabaseOptions options;
  options.url = harness().url();
  options.anonKey = harness().anonKey();
  options.sessionStore = std::make_shared<supabase::MemorySessionStore>();
  user->client = std::make_unique<SupabaseClient>(options);
  user->email =
      QStringLiteral("%1-%2@example.com").arg(QLatin1String(who), QUuid::createUuid().toString(QUuid::Id128).left(10));
  QCoro::waitFor(user->client->auth().initialize());
  EXPECT_TRUE(QCoro::waitFor(user->client->auth().signInWithOtpEmail(user->email)).ok());
  ApiResult<supabase::AuthSession> session =
      QCoro::waitFor(user->client->auth().verifyOtp("email", user->email, harness().latestCode(user->email)));
  EXPECT_TRUE(session.ok()) << session.error().toString().toStdString();
  if (session.ok()) user->id = session->userId();
  return user;
}

QString orgWith(const std::vector<std::pair<const User*, const char*>>& members) {
  Json org = harness().query("INSERT INTO app_public.organizations (name) VALUES ('Members Org') RETURNING id::text");
  EXPECT_TRUE(org.is_array() && org.size() == 1) << org.dump();
  const QString id = QString::fromStdString(org.at(0).value("id", std::string()));
  for (const auto& [user, role] : members)
    harness().query("INSERT INTO app_public.org_members (org_id, user_id, role) VALUES ($1::uuid, $2::uuid, $3)",
                    {id, user->id, QString::fromLatin1(role)});
  return id;
}

TEST(OrgMembersRepo, SheetHoldsMembersAndInvitesOrFailsWhole) {
  ASSERT_TRUE(harness().ok()) << harness().error().toStdString();
  auto owner = signIn("owner");
  auto member = signIn("member");
  auto stranger = signIn("stranger");
  const QString org = orgWith({{owner.get(), "owner"}, {member.get(), "member"}});
  harness().query("INSERT INTO app_public.org_invites (org_id, identifier, role) VALUES ($1::uuid, $2, 'admin')",
                  {org, QStringLiteral("+15550100")});

  OrgMembersRepo ownerRepo(*owner->client);
  auto sheet = QCoro::waitFor(ownerRepo.fetchMembers(org));
  ASSERT_TRUE(sheet.ok()) << sheet.error().toString().toStdString();
  ASSERT_EQ(sheet->members.size(), 2u);
  bool sawOwner = false;
  for (const OrgMember& m : sheet->members) {
    if (m.memberUserId != owner->id) continue;
    sawOwner = true;
    EXPECT_EQ(m.role, "owner");
    EXPECT_EQ(m.email.value_or(QString()), owner->email);
  }
  EXPECT_TRUE(sawOwner);
  ASSERT_EQ(sheet->invites.size(), 1u);
  EXPECT_EQ(sheet->invites[0].identifier, "+15550100");
  EXPECT_EQ(sheet->invites[0].role, "admin");
  EXPECT_TRUE(sheet->invites[0].invitedAt.isValid());

  // A plain member may not read the invitations, and the sheet never shows half a list.
  OrgMembersRepo memberRepo(*member->client);
  EXPECT_FALSE(QCoro::waitFor(memberRepo.fetchMembers(org)).ok());

  // Someone outside the organisation reads nothing of it.
  OrgMembersRepo strangerRepo(*stranger->client);
  auto refused = QCoro::waitFor(strangerRepo.fetchMembers(org));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, supabase::SupabaseError::Kind::http);
}

}  // namespace
}  // namespace kestrio
