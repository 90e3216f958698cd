#pragma once
// The organisation screens' backend access: the signed-in user's organisations, and
// one organisation's members and open invitations.
#include <qcoro/qcorotask.h>
#include <QString>
#include <vector>

#include "app/models/org_invite.h"
#include "app/models/org_member.h"
#include "app/platform/supabase/api_result.h"
#include "app/utils/json_row.h"

namespace kestrio::supabase {
class SupabaseClient;
}

namespace kestrio {

// What the members sheet shows: both lists together.
struct MembersData {
  std::vector<OrgMember> members;
  std::vector<OrgInvite> invites;
};

// Members and invitations of one organisation. Every call is one procedure; errors
// reach the caller with the backend's text.
class OrgRepoMembers {
 public:
  // `client` must outlive the repo.
  explicit OrgRepoMembers(supabase::SupabaseClient& client);

  // Members first, then invitations. A failed call, or one row that does not read,
  // fails the whole fetch: the sheet never shows half a list.
  QCoro::Task<supabase::ApiResult<MembersData>> fetchMembers(QString orgId);
  QCoro::Task<supabase::ApiResult<supabase::Done>> inviteMember(QString orgId, QString identifier, QString role);
  QCoro::Task<supabase::ApiResult<supabase::Done>> revokeInvite(QString inviteId);
  QCoro::Task<supabase::ApiResult<supabase::Done>> updateMemberRole(QString orgId, QString userId, QString role);
  QCoro::Task<supabase::ApiResult<supabase::Done>> removeMember(QString orgId, QString userId);

 protected:
  QCoro::Task<supabase::ApiResult<supabase::Done>> call(QString function, Json args);
  supabase::SupabaseClient& client_;
};

class OrgRepo : public OrgRepoMembers {
 public:
  explicit OrgRepo(supabase::SupabaseClient& client);

  // my_orgs by org_name.
  QCoro::Task<supabase::ApiResult<std::vector<JsonRow>>> fetchMyOrgs();
  // The new organisation's id. Never fails outward: a failure is logged, kept as
  // lastError() and gives an empty text, so the page can still say what went wrong.
  QCoro::Task<QString> createOrg(QString name);
  QString lastError() const { return lastError_; }
  QCoro::Task<supabase::ApiResult<supabase::Done>> renameOrg(QString newName, QString orgId);
  QCoro::Task<supabase::ApiResult<supabase::Done>> deleteOrg(QString orgId);

 private:
  QString lastError_;
};

// The rows of a list answer, each over its own copy; anything but an array is no rows.
std::vector<JsonRow> jsonRowsOf(const Json& data);

}  // namespace kestrio
