/*
 * Turns rows of members into OrgMember values; the list function relies on fromMap for each row
 * and gives up at the first failure.
 */
#include "app/models/org_member.h"

#include "app/models/row_reader.h"

namespace kestrio {

Result<RowOutcome, OrgMember> OrgMember::fromMap(const Json& row) {
  using R = Result<RowOutcome, OrgMember>;
  auto userId = rows::text(row, "member_user_id");
  if (!userId) return R::failure(RowOutcome::invalid, "member_user_id missing or not a text");
  auto role = rows::text(row, "role");
  if (!role) return R::failure(RowOutcome::invalid, "role missing or not a text");
  // Email, phone and display name never fail a row: an empty text or a null leaves the field
  // without a value.
  return R::success(RowOutcome::ok,
                    OrgMember{*userId, *role, rows::nonEmptyText(row, "email"), rows::nonEmptyText(row, "phone"),
                              rows::nonEmptyText(row, "display_name")});
}

Result<RowOutcome, std::vector<OrgMember>> orgMembersFromRows(const Json& rowList) {
  using R = Result<RowOutcome, std::vector<OrgMember>>;
  // Only a value that is not an array fails here; an empty array skips the loop and succeeds with
  // no members.
  if (!rowList.is_array()) return R::failure(RowOutcome::invalid, "members: not a list");
  std::vector<OrgMember> out;
  for (const Json& row : rowList) {
    auto member = OrgMember::fromMap(row);
    if (!member) return R::failure(RowOutcome::invalid, member.message());
    out.push_back(std::move(member).value());
  }
  return R::success(RowOutcome::ok, std::move(out));
}

}  // namespace kestrio
