#pragma once
// The organisation screens' reads of members and open invitations.
#include <qcoro/qcorotask.h>
#include <QString>
#include <vector>

#include "app/models/org_invite.h"
#include "app/models/org_member.h"
#include "app/platform/supabase/api_result.h"

namespace kestrio::supabase {
class SupabaseClient;
}

namespace kestrio {

// What the members sheet shows: both lists together.
struct OrgMembersSheet {
  std::vector<OrgMember> members;
  std::vector<OrgInvite> invites;
};

class OrgMembersRepo {
 public:
  // `client` must outlive the repo.
  explicit OrgMembersRepo(supabase::SupabaseClient& client);

  // Members first, then invitations. A failed call, or one row that does not read,
  // fails the whole fetch: the sheet never shows half a list.
  QCoro::Task<supabase::ApiResult<OrgMembersSheet>> fetchMembers(QString orgId);

 private:
  supabase::SupabaseClient& client_;
};

}  // namespace kestrio
