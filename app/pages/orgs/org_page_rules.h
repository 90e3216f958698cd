#pragma once
// The account pages' pure rules: grid columns, exact-name confirmations, the slug
// field, organisation search, transfer and member row texts, the role parsing.
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "app/models/org_invite.h"
#include "app/models/org_member.h"
#include "app/utils/json_row.h"

namespace kestrio {

// 4 columns from 900 px, 3 from 600, else 2.
int orgTileColumns(int width);

// The delete confirmations: the typed text, blanks around it ignored, equals the name
// exactly, case included.
bool exactNameTyped(const QString& typed, const QString& name);

// The error under the "Store ID (slug)" field; none until the field was edited.
QString addStoreSlugError(const QString& text, bool edited);
// "Create" of the Add Store dialog: both trimmed fields given and the slug valid.
bool addStoreReady(const QString& slug, const QString& displayName);

// What the transfer dialog searches for: the trimmed text, none under two characters.
std::optional<QString> orgSearchTerm(const QString& text);
// Search results without the page's own organisation.
std::vector<JsonRow> withoutOrg(const std::vector<JsonRow>& rows, const QString& orgId);

// A transfer card: "<store name> (<slug or store id>)", the store id standing in for a
// missing name and "?" for a missing value.
QString transferTitle(const JsonRow& transfer);
QString transferStoreName(const JsonRow& transfer);
// "From: <source>" for an incoming request, "To: <target>" for an outgoing one.
QString transferParty(const JsonRow& transfer, bool incoming);

enum class OrgRole { owner, admin, member, none };
OrgRole parseOrgRole(const std::optional<QString>& role);
QString orgRoleText(OrgRole role);

struct MemberTexts {
  QString title;
  QString subtitle;
};
// The organisation members sheet's row (roles as stored).
MemberTexts sheetMemberTexts(const OrgMember& member);
// The organisation members page's card: label e-mail, else phone, else "Unknown"; role upper-cased.
MemberTexts pageMemberTexts(const JsonRow& row);
QString pageMemberLabel(const JsonRow& row);
// The store members sheet's rows; `directory` names the role "org role".
MemberTexts storeMemberTexts(const JsonRow& row, bool directory);
// The directory search: a text of only spaces filters nothing; otherwise the text as
// typed, lower-cased, within the name, e-mail, phone or user id.
bool directoryMatches(const JsonRow& row, const QString& search);

// Times of the account pages: local time as "yyyy-MM-dd HH:mm:ss.zzz".
QString orgPageTime(const QDateTime& time);
// An invitation of the organisations home: "Role: r  •  Invited: t  •  Expires: t".
QString myInviteSubtitle(const JsonRow& invite);
// A pending invitation of the members sheet: "Role: r · Sent: t".
QString sheetInviteSubtitle(const OrgInvite& invite);

}  // namespace kestrio
