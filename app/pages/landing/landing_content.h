#pragma once
// What the landing page shows, from what it has loaded: the identity and avatar
// initial of the title bar, the page cards and their subtitles, the version line.
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace kestrio::landing {

struct IdentitySources {
  std::optional<QString> userEmail;  // of the signed-in user
  std::optional<QString> userPhone;
  std::optional<QString> profileEmail;  // of the user_profiles row
  std::optional<QString> profilePhone;
  std::optional<QString> userId;
};

// The first present, non-empty one of the four, else the user id; empty when signed out.
QString identityText(bool signedIn, const IdentitySources& sources);

// First character upper-cased of the display name, else of the identity; "?" for neither.
QString avatarInitial(const std::optional<QString>& displayName, const QString& identity);

// "1 org" / "3 orgs", or `none` for zero.
QString countSubtitle(qsizetype count, const QString& singular, const QString& plural, const QString& none);

enum class PageCardKind { superAdmin, organizations, stores };

struct PageCardSpec {
  PageCardKind kind;
  QString title;
  QString subtitle;
  QString route;
};

std::vector<PageCardSpec> pageCards(bool isSuperAdmin, qsizetype orgCount, qsizetype storeCount);

// The version file's bytes as 8-bit characters, trimmed.
QString versionText(const QByteArray& bytes);

}  // namespace kestrio::landing
