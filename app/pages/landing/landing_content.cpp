/*
 * Turns loaded account data into the strings and the card list that the landing page draws. The
 * functions keep no state and touch no widgets, so the page can call them again on each rebuild.
 * The identity text also serves as the fallback from which the avatar initial is taken.
 */
#include "app/pages/landing/landing_content.h"

#include <QTextBoundaryFinder>

namespace kestrio::landing {

QString identityText(bool signedIn, const IdentitySources& s) {
  if (!signedIn) return {};
  for (const auto* candidate : {&s.userEmail, &s.userPhone, &s.profileEmail, &s.profilePhone}) {
    if (*candidate && !(*candidate)->isEmpty()) return **candidate;
  }
  return s.userId.value_or(QString());
}

namespace {

// The first letter as a person sees it: a character beyond the basic plane or one with
// a combining accent is more than one UTF-16 unit, and half of it draws as a box.
QString firstLetter(const QString& text) {
  QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text);
  // With no boundary to find, toNextBoundary() gives -1 and one unit is asked for instead. For "e"
  // plus a combining accent the boundary is 2, so both units are kept.
  const qsizetype end = letters.toNextBoundary();
  return text.left(end > 0 ? end : 1);
}

}  // namespace

QString avatarInitial(const std::optional<QString>& displayName, const QString& identity) {
  if (displayName && !displayName->isEmpty()) return firstLetter(*displayName).toUpper();
  if (!identity.isEmpty()) return firstLetter(identity).toUpper();
  return QStringLiteral("?");
}

QString countSubtitle(qsizetype count, const QString& singular, const QString& plural, const QString& none) {
  if (count <= 0) return none;
  return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? singular : plural);
}

std::vector<PageCardSpec> pageCards(bool isSuperAdmin, qsizetype orgCount, qsizetype storeCount) {
  std::vector<PageCardSpec> cards;
  if (isSuperAdmin) {
    cards.push_back({PageCardKind::superAdmin, QStringLiteral("Super Admin"), QStringLiteral("Platform management"),
                     QStringLiteral("/admin/login")});
  }
  cards.push_back(
      {PageCardKind::organizations, QStringLiteral("Organizations"),
       countSubtitle(orgCount, QStringLiteral("org"), QStringLiteral("orgs"), QStringLiteral("Create or join an org")),
       QStringLiteral("/orgs")});
  // A super admin gets this card even with no stores, the one case in which its subtitle is
  // "Manage all stores".
  if (isSuperAdmin || storeCount > 0) {
    cards.push_back({PageCardKind::stores, QStringLiteral("Stores"),
                     countSubtitle(storeCount, QStringLiteral("store"), QStringLiteral("stores"),
                                   QStringLiteral("Manage all stores")),
                     QStringLiteral("/store/login")});
  }
  return cards;
}

QString versionText(const QByteArray& bytes) { return QString::fromLatin1(bytes).trimmed(); }

}  // namespace kestrio::landing
