#pragma once
// A member of an organisation, one row of the backend procedure `list_org_members`.
#include <QString>
#include <optional>
#include <vector>

#include "kestrio/json.h"
#include "kestrio/result.h"

namespace kestrio {

enum class RowOutcome { ok, invalid };

struct OrgMember {
  QString memberUserId;
  QString role;
  std::optional<QString> email;
  std::optional<QString> phone;
  std::optional<QString> displayName;

  // Fails when "member_user_id" or "role" is missing or not a text.
  static Result<RowOutcome, OrgMember> fromMap(const Json& row);
};

// Every row or none: one bad row fails the whole list.
Result<RowOutcome, std::vector<OrgMember>> orgMembersFromRows(const Json& rows);

}  // namespace kestrio
