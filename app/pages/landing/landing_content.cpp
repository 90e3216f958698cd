#include "app/pages/landing/landing_content.h"

namespace kestrio::landing {

QString identityText(bool signedIn, const IdentitySources& s) {
  if (!signedIn) return {};
  for (const auto* candidate : {&s.userEmail, &s.userPhone, &s.profileEmail, &s.profilePhone}) {
    if (*candidate && !(*candidate)->isEmpty()) return **candidate;
  }
  return s.userId.value_or(QString());
}

QString avatarInitial(const std::optional<QString>& displayName, const QString& identity) {
  if (displayName && !displayName->isEmpty()) return displayName->left(1).toUpper();
  if (!identity.isEmpty()) return identity.left(1).toUpper();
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
