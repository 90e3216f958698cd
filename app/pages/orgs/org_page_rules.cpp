/*
 * Turns backend rows and typed text into what the organisation pages show: titles, subtitles,
 * field errors and whether a button may be enabled. The functions are free and keep no state here,
 * so they can be called in any order and checked without a window. Functions that read a row go
 * through one helper that folds a missing value into an empty string, and a second helper then
 * picks the first non-empty candidate. That pair produces the fallback texts, so a change to
 * either shows up across the pages.
 */
#include "app/pages/orgs/org_page_rules.h"

#include <QStringList>

#include "app/repos/store_requests/store_slug.h"

namespace kestrio {
namespace {

// A missing or null value becomes an empty string, so callers test only isEmpty() and need no
// separate null case.
QString orgRulesText(const JsonRow& row, const char* key) {
  return QString::fromStdString(row.s(key).value_or(std::string()));
}

// The related row can be absent, null or not an object; each gives an empty name, which lets the
// caller fall through to the plain id column.
QString orgRulesEmbeddedName(const JsonRow& row, const char* key) {
  const std::optional<Json> inner = row.get<Json>(key);
  if (!inner || !inner->is_object()) return {};
  return orgRulesText(JsonRow(*inner), "name");
}

QString orgRulesFirst(const QString& a, const QString& b, const QString& fallback) {
  if (!a.isEmpty()) return a;
  if (!b.isEmpty()) return b;
  return fallback;
}

// A missing time and an unreadable one both give nullopt, so "nonsense" in a row drops that part
// of the line instead of showing a broken date.
std::optional<QDateTime> orgRulesTime(const JsonRow& row, const char* key) {
  const QString text = orgRulesText(row, key);
  if (text.isEmpty()) return std::nullopt;
  const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!time.isValid()) return std::nullopt;
  return time;
}

}  // namespace

// The widest limit is tested first. Any width below 600, zero included, gives 2, so a caller may
// divide by the result.
int orgTileColumns(int width) { return width >= 900 ? 4 : width >= 600 ? 3 : 2; }

bool exactNameTyped(const QString& typed, const QString& name) { return typed.trimmed() == name; }

QString addStoreSlugError(const QString& text, bool edited) {
  if (!edited) return {};
  return checkSlugInput(text, QString()).error;
}

// Judges trimmed copies and leaves the texts as they were: " east-1 " passes, so whoever saves the
// slug has to trim it too.
bool addStoreReady(const QString& slug, const QString& displayName) {
  return !displayName.trimmed().isEmpty() && isValidStoreSlug(slug.trimmed());
}

std::optional<QString> orgSearchTerm(const QString& text) {
  const QString term = text.trimmed();
  if (term.size() < 2) return std::nullopt;
  return term;
}

std::vector<JsonRow> withoutOrg(const std::vector<JsonRow>& rows, const QString& orgId) {
  std::vector<JsonRow> out;
  for (const JsonRow& row : rows)
    if (orgRulesText(row, "id") != orgId) out.push_back(row);
  return out;
}

QString transferStoreName(const JsonRow& transfer) {
  return orgRulesFirst(orgRulesEmbeddedName(transfer, "stores"), orgRulesText(transfer, "store_id"), QStringLiteral("?"));
}

QString transferTitle(const JsonRow& transfer) {
  // Stores keep a generated key; the slug is what people know a store by.
  QString slug;
  if (const std::optional<Json> store = transfer.get<Json>("stores"); store && store->is_object())
    slug = orgRulesText(JsonRow(*store), "slug");
  // With store_id "9f3c" and no embedded store, the slug is empty and both halves fall back to the
  // id: "9f3c (9f3c)".
  const QString shownId = orgRulesFirst(slug, orgRulesText(transfer, "store_id"), QStringLiteral("?"));
  // Both values go into one arg() call, so a store name that itself contains "%2" is not expanded
  // again.
  return QStringLiteral("%1 (%2)").arg(transferStoreName(transfer), shownId);
}

QString transferParty(const JsonRow& transfer, bool incoming) {
  if (incoming)
    return QStringLiteral("From: ") +
           orgRulesFirst(orgRulesEmbeddedName(transfer, "from_org"), orgRulesText(transfer, "from_org_id"), QStringLiteral("?"));
  return QStringLiteral("To: ") +
         orgRulesFirst(orgRulesEmbeddedName(transfer, "to_org"), orgRulesText(transfer, "to_org_id"), QStringLiteral("?"));
}

OrgRole parseOrgRole(const std::optional<QString>& role) {
  // Case is ignored but blanks are not: "ADMIN" is admin, while " admin" or an unknown word ends
  // as none.
  const QString r = role.value_or(QString()).toLower();
  if (r == u"owner") return OrgRole::owner;
  if (r == u"admin") return OrgRole::admin;
  if (r == u"member") return OrgRole::member;
  return OrgRole::none;
}

QString orgRoleText(OrgRole role) {
  switch (role) {
    case OrgRole::owner: return QStringLiteral("OrgRole.owner");
    case OrgRole::admin: return QStringLiteral("OrgRole.admin");
    case OrgRole::member: return QStringLiteral("OrgRole.member");
    case OrgRole::none: break;
  }
  return QStringLiteral("OrgRole.none");
}

MemberTexts sheetMemberTexts(const OrgMember& m) {
  const QString email = m.email.value_or(QString());
  const QString phone = m.phone.value_or(QString());
  const QString name = m.displayName.value_or(QString());
  MemberTexts t;
  t.title = !name.isEmpty() ? name : orgRulesFirst(email, phone, m.memberUserId);
  QStringList parts;
  // The contact moves to the subtitle only when the name has taken the title; otherwise it would
  // appear twice.
  if (!name.isEmpty()) parts << orgRulesFirst(email, phone, m.memberUserId);
  // Needs both contacts, because a phone without an e-mail has already been used as the contact
  // above.
  if (!phone.isEmpty() && !email.isEmpty()) parts << phone;
  parts << m.role;
  t.subtitle = parts.join(QStringLiteral(" · "));
  return t;
}

QString pageMemberLabel(const JsonRow& row) {
  return orgRulesFirst(orgRulesText(row, "email"), orgRulesText(row, "phone"), QStringLiteral("Unknown"));
}

MemberTexts pageMemberTexts(const JsonRow& row) {
  const QString label = pageMemberLabel(row);
  const QString name = orgRulesText(row, "display_name");
  MemberTexts t;
  t.title = name.isEmpty() ? label : name;
  QStringList parts;
  if (!name.isEmpty()) parts << label;
  if (!orgRulesText(row, "phone").isEmpty() && !orgRulesText(row, "email").isEmpty()) parts << orgRulesText(row, "phone");
  // The fallback is chosen before upper-casing, so a row without a role shows "MEMBER".
  parts << orgRulesFirst(orgRulesText(row, "role"), QString(), QStringLiteral("member")).toUpper();
  t.subtitle = parts.join(QStringLiteral(" · "));
  return t;
}

MemberTexts storeMemberTexts(const JsonRow& row, bool directory) {
  const QString email = orgRulesText(row, "email");
  const QString phone = orgRulesText(row, "phone");
  // Falls back to the user id, where the members page's label would say "Unknown".
  const QString label = orgRulesFirst(email, phone, orgRulesText(row, "user_id"));
  const QString name = orgRulesText(row, "display_name");
  MemberTexts t;
  t.title = name.isEmpty() ? label : name;
  QStringList parts;
  if (!name.isEmpty()) parts << label;
  if (!phone.isEmpty() && !email.isEmpty()) parts << phone;
  parts << (directory ? QStringLiteral("org role: ") : QStringLiteral("role: ")) +
               orgRulesFirst(orgRulesText(row, "role"), QString(), QStringLiteral("member"));
  t.subtitle = parts.join(QStringLiteral(" · "));
  return t;
}

bool directoryMatches(const JsonRow& row, const QString& search) {
  if (search.trimmed().isEmpty()) return true;
  // The needle keeps its blanks: " lin" finds "Abe Lin", but " abe" does not, as nothing precedes
  // the first word.
  const QString needle = search.toLower();
  for (const char* key : {"display_name", "email", "phone", "user_id"})
    if (orgRulesText(row, key).toLower().contains(needle)) return true;
  return false;
}

QString orgPageTime(const QDateTime& time) {
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString myInviteSubtitle(const JsonRow& invite) {
  QStringList parts;
  parts << QStringLiteral("Role: ") + orgRulesFirst(orgRulesText(invite, "role"), QString(), QStringLiteral("member"));
  if (const auto invited = orgRulesTime(invite, "invited_at")) parts << QStringLiteral("Invited: ") + orgPageTime(*invited);
  if (const auto expires = orgRulesTime(invite, "expires_at")) parts << QStringLiteral("Expires: ") + orgPageTime(*expires);
  return parts.join(QStringLiteral("  \u2022  "));
}

QString sheetInviteSubtitle(const OrgInvite& invite) {
  return QStringLiteral("Role: %1 · Sent: %2").arg(invite.role, orgPageTime(invite.invitedAt));
}

}  // namespace kestrio
