/*
 * Runs the organisation screens' reads and writes against the backend, in two styles that report a
 * refusal differently. Membership and invitation changes are procedure calls, where an error from
 * the backend is the only sign of failure. Renaming and deleting write to the organizations table,
 * so they ask for the touched row back and treat an empty answer as a refusal. Most results travel
 * to the caller as a value or an error; createOrg instead gives an id or an empty text and leaves
 * the reason in lastError_.
 */
#include "app/repos/orgs/org_repo.h"

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/utils/log.h"

namespace kestrio {

using supabase::ApiResult;
using supabase::Done;
using supabase::PostgrestResponse;
using supabase::SupabaseError;

namespace {
const QString kOrgRepoTag = QStringLiteral("OrgRepo");

// Built outside the coroutines: g++ 12 miscompiles braced initialisers of string
// literals inside a coroutine body.
void orgRepoArgsInto(Json&) {}
// Takes one key and value off the front and calls itself with the rest, until the empty overload
// above ends it. For "p_org_id", orgId, "p_user_id", userId the first round writes p_org_id and
// the second p_user_id. A key left without a value matches neither overload and does not compile.
template <typename... Rest>
void orgRepoArgsInto(Json& out, const char* key, const QString& value, const Rest&... rest) {
  out[key] = value.toStdString();
  orgRepoArgsInto(out, rest...);
}
// Starts from an explicit object, so even a call without pairs gives {} and not null.
template <typename... Rest>
Json orgRepoArgs(const Rest&... rest) {
  Json out = Json::object();
  orgRepoArgsInto(out, rest...);
  return out;
}

// The row policies pass over a row the caller may not change without an error: no row
// back means nothing was changed, not success.
bool orgRepoTouchedARow(const Json& rows) { return rows.is_array() && !rows.empty(); }

// An empty answer cannot tell a missing organisation from a forbidden one, so the text names both.
// Kind http lets callers treat it like a refusal sent by the backend itself.
SupabaseError orgRepoNotPermitted() {
  return SupabaseError::make(SupabaseError::Kind::http, QStringLiteral("organization not found or not permitted"), 403,
                             QStringLiteral("42501"));
}

// For answers that arrived but could not be turned into rows; failed calls keep the client's own
// error.
SupabaseError orgRepoUnreadable(const QString& what, const std::string& why) {
  return SupabaseError::make(SupabaseError::Kind::decode,
                             QStringLiteral("%1: %2").arg(what, QString::fromStdString(why)));
}
}  // namespace

std::vector<JsonRow> jsonRowsOf(const Json& data) {
  std::vector<JsonRow> rows;
  // Tested before the loop because iterating a JSON object would walk its member values as if they
  // were rows.
  if (!data.is_array()) return rows;
  rows.reserve(data.size());
  for (const Json& row : data) rows.emplace_back(row);
  return rows;
}

OrgRepoMembers::OrgRepoMembers(supabase::SupabaseClient& client) : client_(client) {}

// The shared path of the four membership and invitation writes. The answer's data is dropped, so a
// procedure has to raise an error to be seen as refusing. `function` is passed on without a move
// because the log line still needs it after the await.
QCoro::Task<ApiResult<Done>> OrgRepoMembers::call(QString function, Json args) {
  ApiResult<PostgrestResponse> result = co_await client_.rpc(function, std::move(args)).execute();
  if (!result.ok()) {
    logw(kOrgRepoTag, QStringLiteral("%1 failed").arg(function), result.error().toString());
    co_return result.error();
  }
  co_return Done{};
}

QCoro::Task<ApiResult<MembersData>> OrgRepoMembers::fetchMembers(QString orgId) {
  ApiResult<PostgrestResponse> members =
      co_await client_.rpc(QStringLiteral("list_org_members"), orgRepoArgs("p_org_id", orgId)).execute();
  if (!members.ok()) {
    logw(kOrgRepoTag, QStringLiteral("list_org_members failed"), members.error().toString());
    co_return members.error();
  }
  auto memberRows = orgMembersFromRows(members->data);
  if (!memberRows.ok()) co_return orgRepoUnreadable(QStringLiteral("list_org_members"), memberRows.message());

  ApiResult<PostgrestResponse> invites =
      co_await client_.rpc(QStringLiteral("list_org_invites"), orgRepoArgs("p_org_id", orgId)).execute();
  if (!invites.ok()) {
    logw(kOrgRepoTag, QStringLiteral("list_org_invites failed"), invites.error().toString());
    co_return invites.error();
  }
  auto inviteRows = orgInvitesFromRows(invites->data);
  if (!inviteRows.ok()) co_return orgRepoUnreadable(QStringLiteral("list_org_invites"), inviteRows.message());

  // Reached only when both calls and both conversions succeeded, so neither list can be missing
  // here.
  MembersData data;
  data.members = std::move(memberRows).value();
  data.invites = std::move(inviteRows).value();
  co_return data;
}

QCoro::Task<ApiResult<Done>> OrgRepoMembers::inviteMember(QString orgId, QString identifier, QString role) {
  co_return co_await call(QStringLiteral("invite_org_member"),
                          orgRepoArgs("p_org_id", orgId, "p_identifier", identifier, "p_role", role));
}

QCoro::Task<ApiResult<Done>> OrgRepoMembers::revokeInvite(QString inviteId) {
  co_return co_await call(QStringLiteral("revoke_org_invite"), orgRepoArgs("p_invite_id", inviteId));
}

QCoro::Task<ApiResult<Done>> OrgRepoMembers::updateMemberRole(QString orgId, QString userId, QString role) {
  co_return co_await call(QStringLiteral("change_org_member_role"),
                          orgRepoArgs("p_org_id", orgId, "p_user_id", userId, "p_role", role));
}

QCoro::Task<ApiResult<Done>> OrgRepoMembers::removeMember(QString orgId, QString userId) {
  co_return co_await call(QStringLiteral("remove_org_member"),
                          orgRepoArgs("p_org_id", orgId, "p_user_id", userId));
}

OrgRepo::OrgRepo(supabase::SupabaseClient& client) : OrgRepoMembers(client) {}

QCoro::Task<ApiResult<std::vector<JsonRow>>> OrgRepo::fetchMyOrgs() {
  supabase::PostgrestQuery query = client_.from(QStringLiteral("my_orgs"));
  // true sorts ascending: "Alpha Foods" comes before "Zeta Foods".
  query.select().order(QStringLiteral("org_name"), true);
  ApiResult<PostgrestResponse> result = co_await query.execute();
  if (!result.ok()) co_return result.error();
  co_return jsonRowsOf(result->data);
}

QCoro::Task<QString> OrgRepo::createOrg(QString name) {
  ApiResult<PostgrestResponse> result =
      co_await client_.rpc(QStringLiteral("create_org"), orgRepoArgs("p_name", name)).execute();
  // Success needs both a good call and a JSON string as the answer; a good call with, say, null or
  // an object falls through to the failure path below.
  if (result.ok() && result->data.is_string()) {
    const QString id = QString::fromStdString(result->data.get<std::string>());
    logi(kOrgRepoTag, QStringLiteral("create_org ok: %1").arg(id));
    // Cleared on success so that a reason kept from an earlier failed attempt does not outlive it.
    lastError_.clear();
    co_return id;
  }
  // The dumped answer goes into the text when the call worked but gave no string, since there is
  // no error object to quote in that case.
  lastError_ = result.ok() ? QStringLiteral("create_org gave no id: %1").arg(QString::fromStdString(result->data.dump()))
                           : result.error().message;
  loge(kOrgRepoTag, QStringLiteral("create_org error: %1").arg(lastError_));
  co_return QString();
}

QCoro::Task<ApiResult<Done>> OrgRepo::renameOrg(QString newName, QString orgId) {
  supabase::PostgrestQuery query = client_.from(QStringLiteral("organizations"));
  // The trailing select makes the update answer with the rows it changed: one id when the write
  // took effect, [] when it did not. Without it the row test below would have nothing to go by.
  query.update(orgRepoArgs("name", newName)).eq(QStringLiteral("id"), orgId.toStdString()).select(QStringLiteral("id"));
  ApiResult<PostgrestResponse> result = co_await query.execute();
  if (!result.ok()) co_return result.error();
  if (!orgRepoTouchedARow(result->data)) co_return orgRepoNotPermitted();
  co_return Done{};
}

QCoro::Task<ApiResult<Done>> OrgRepo::deleteOrg(QString orgId) {
  supabase::PostgrestQuery query = client_.from(QStringLiteral("organizations"));
  // The eq filter is what confines the delete to one organisation. As in renameOrg, the ids
  // selected back are the proof that a row really went.
  query.delete_().eq(QStringLiteral("id"), orgId.toStdString()).select(QStringLiteral("id"));
  ApiResult<PostgrestResponse> result = co_await query.execute();
  if (!result.ok()) co_return result.error();
  if (!orgRepoTouchedARow(result->data)) co_return orgRepoNotPermitted();
  co_return Done{};
}

}  // namespace kestrio
