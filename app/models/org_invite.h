#pragma once
// An open invitation of an organisation, one row of `list_org_invites`.
#include <QDateTime>
#include <QString>
#include <vector>

#include "app/models/org_member.h"

namespace kestrio {

struct OrgInvite {
  QString inviteId;
  QString identifier;  // the e-mail address or phone number the invitation went to
  QString role;
  QDateTime invitedAt;

  // Fails when a key is missing or not a text, or "invited_at" is not ISO-8601.
  static Result<RowOutcome, OrgInvite> fromMap(const Json& row);
};

Result<RowOutcome, std::vector<OrgInvite>> orgInvitesFromRows(const Json& rows);

}  // namespace kestrio
