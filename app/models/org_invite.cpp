/*
 * Turns rows of invitations into OrgInvite values, bringing PostgreSQL's date-time text into ISO
 * form before Qt parses it. A list is converted row by row through fromMap and is returned whole
 * or not at all.
 */
#include "app/models/org_invite.h"

#include "app/models/row_reader.h"

namespace kestrio {

Result<RowOutcome, OrgInvite> OrgInvite::fromMap(const Json& row) {
  using R = Result<RowOutcome, OrgInvite>;
  auto inviteId = rows::text(row, "invite_id");
  auto identifier = rows::text(row, "identifier");
  auto role = rows::text(row, "role");
  auto invitedAt = rows::text(row, "invited_at");
  if (!inviteId) return R::failure(RowOutcome::invalid, "invite_id missing or not a text");
  if (!identifier) return R::failure(RowOutcome::invalid, "identifier missing or not a text");
  if (!role) return R::failure(RowOutcome::invalid, "role missing or not a text");
  if (!invitedAt) return R::failure(RowOutcome::invalid, "invited_at missing or not a text");
  // PostgreSQL writes "2026-05-01 10:00:00+00" as well as the "T" form.
  QString iso = *invitedAt;
  if (iso.size() > 10 && iso[10] == u' ') iso[10] = u'T';
  // Completes an offset that has hours only: "2026-05-01 10:00:00+00" becomes
  // "2026-05-01T10:00:00+00:00". The length test keeps a bare date such as "2026-05-01" out, whose
  // third character from the end is also a '-'.
  if (iso.size() > 3 && (iso[iso.size() - 3] == u'+' || iso[iso.size() - 3] == u'-') && iso.size() > 19)
    iso.append(QLatin1String(":00"));
  const QDateTime at = QDateTime::fromString(iso, Qt::ISODateWithMs);
  // The message quotes the text as received, not the rewritten one.
  if (!at.isValid())
    return R::failure(RowOutcome::invalid, "invited_at is not a date-time: " + invitedAt->toStdString());
  return R::success(RowOutcome::ok, OrgInvite{*inviteId, *identifier, *role, at});
}

Result<RowOutcome, std::vector<OrgInvite>> orgInvitesFromRows(const Json& rowList) {
  using R = Result<RowOutcome, std::vector<OrgInvite>>;
  if (!rowList.is_array()) return R::failure(RowOutcome::invalid, "invites: not a list");
  std::vector<OrgInvite> out;
  for (const Json& row : rowList) {
    auto invite = OrgInvite::fromMap(row);
    // The first bad row ends the conversion, and its message is passed on without the row's
    // position.
    if (!invite) return R::failure(RowOutcome::invalid, invite.message());
    out.push_back(std::move(invite).value());
  }
  return R::success(RowOutcome::ok, std::move(out));
}

}  // namespace kestrio
