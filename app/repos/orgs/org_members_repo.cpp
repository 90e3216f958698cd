/*
 * Reads an organisation's members and then its open invitations through two procedure calls, and
 * joins them into one sheet. Each answer is tested first for a failed call and then for rows that
 * do not convert. The first problem ends the fetch with its error, so the second call is made only
 * once the members have been read.
 */
#include "app/repos/orgs/org_members_repo.h"

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/utils/log.h"

namespace kestrio {

using supabase::ApiResult;
using supabase::PostgrestResponse;
using supabase::SupabaseError;

namespace {
const QString kTag = QStringLiteral("OrgMembers");

// Built outside the coroutine: g++ 12 miscompiles braced initialisers of string
// literals inside a coroutine body.
Json orgArgs(const QString& orgId) {
  Json out = Json::object();
  out["p_org_id"] = orgId.toStdString();
  return out;
}

// The two-argument arg() fills both places in one pass, so a percent sign in the parser's text is
// left alone: "list_org_members" and "bad row" give "list_org_members: bad row".
SupabaseError unreadable(const QString& what, const std::string& why) {
  return SupabaseError::make(SupabaseError::Kind::decode,
                             QStringLiteral("%1: %2").arg(what, QString::fromStdString(why)));
}
}  // namespace

OrgMembersRepo::OrgMembersRepo(supabase::SupabaseClient& client) : client_(client) {}

QCoro::Task<ApiResult<OrgMembersSheet>> OrgMembersRepo::fetchMembers(QString orgId) {
  ApiResult<PostgrestResponse> members =
      co_await client_.rpc(QStringLiteral("list_org_members"), orgArgs(orgId)).execute();
  if (!members.ok()) {
    logw(kTag, QStringLiteral("list_org_members failed"), members.error().toString());
    co_return members.error();
  }
  auto memberRows = orgMembersFromRows(members->data);
  if (!memberRows.ok()) co_return unreadable(QStringLiteral("list_org_members"), memberRows.message());

  // orgId was taken by value and lives in the coroutine's frame, so it is still there for this
  // second call.
  ApiResult<PostgrestResponse> invites =
      co_await client_.rpc(QStringLiteral("list_org_invites"), orgArgs(orgId)).execute();
  if (!invites.ok()) {
    logw(kTag, QStringLiteral("list_org_invites failed"), invites.error().toString());
    co_return invites.error();
  }
  auto inviteRows = orgInvitesFromRows(invites->data);
  if (!inviteRows.ok()) co_return unreadable(QStringLiteral("list_org_invites"), inviteRows.message());

  OrgMembersSheet sheet;
  sheet.members = std::move(memberRows).value();
  sheet.invites = std::move(inviteRows).value();
  co_return sheet;
}

}  // namespace kestrio
