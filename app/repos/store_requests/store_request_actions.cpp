/*
 * Decides what a request card shows from its JSON row and the viewer. The status is read first,
 * then ownership, then the right to review, so one trailing control comes out. Every text column
 * is read through rowText, which turns a missing, null or non-text value into an empty string, so
 * the rules below only have to handle empty.
 */
#include "app/repos/store_requests/store_request_actions.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

namespace kestrio {

QString rowText(const Json& row, const char* key) {
  if (!row.is_object()) return {};
  auto it = row.find(key);
  if (it == row.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

namespace {

// The org_id of the row must match an entry of viewer.orgs whose role is owner or admin. A row
// without an organisation can be reviewed only by a super admin or in a console.
bool canReview(const Json& row, const StoreRequestViewer& viewer) {
  if (viewer.isSuperAdmin || viewer.console) return true;
  const QString orgId = rowText(row, "org_id");
  if (orgId.isEmpty() || !viewer.orgs.is_array()) return false;
  for (const Json& org : viewer.orgs) {
    if (rowText(org, "org_id") != orgId) continue;
    const QString role = rowText(org, "role");
    if (role == u"owner" || role == u"admin") return true;
  }
  return false;
}

// Timestamps as the backend writes them: ISO with "T" and "+00:00", or PostgreSQL's
// text form with a blank and "+00"; any number of fraction digits.
QDateTime parseTimestamp(QString text) {
  // "2026-03-04 05:06:07.89+00" becomes "2026-03-04T05:06:07.89+00" here and ends in "+00:00"
  // below. A zone already written as "+00:00" does not match the pattern and stays as it is.
  text.replace(u' ', u'T');
  static const QRegularExpression shortZone(QStringLiteral("[+-]\\d\\d$"));
  if (shortZone.match(text).hasMatch()) text += QStringLiteral(":00");
  return QDateTime::fromString(text, Qt::ISODateWithMs);
}

}  // namespace

StoreRequestAction requestActionFor(const Json& row, const StoreRequestViewer& viewer) {
  const QString status = rowText(row, "status");
  const QString owner = rowText(row, "user_id");
  // A console never treats a row as the viewer's own, so its own pending requests reach the review
  // branch. The empty check keeps a row without user_id from matching a viewer without an id.
  const bool mine = !viewer.console && !owner.isEmpty() && owner == viewer.userId;
  if (status == u"pending" && mine) return StoreRequestAction::editAndWithdraw;
  if (status == u"rejected" && mine) return StoreRequestAction::editAndResubmit;
  if (status == u"pending" && canReview(row, viewer)) return StoreRequestAction::review;
  return StoreRequestAction::statusChip;
}

StoreRequestLook requestLookFor(const Json& row) {
  const QString status = rowText(row, "status");
  if (status == u"approved") return StoreRequestLook::approved;
  if (status == u"rejected") return StoreRequestLook::rejected;
  return StoreRequestLook::waiting;
}

QString requestSubtitle(const Json& row) {
  QStringList parts;
  if (row.is_object() && row.contains("organizations")) {
    const QString name = rowText(row["organizations"], "name");
    if (!name.isEmpty()) parts << name;
  }
  const QString slug = rowText(row, "store_slug");
  if (!slug.isEmpty()) parts << slug;
  const QString created = rowText(row, "created_at");
  if (!created.isEmpty()) {
    const QDateTime at = parseTimestamp(created);
    // A time that cannot be parsed drops only its own part of the subtitle.
    if (at.isValid())
      parts << QStringLiteral("Submitted %1").arg(at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  }
  return parts.join(QStringLiteral(" · "));
}

}  // namespace kestrio
