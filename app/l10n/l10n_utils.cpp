#include "app/l10n/app_localizations.h"

#include <QRegularExpression>

namespace kestrio::l10n {

// Stored codes come from settings typed by hand ("EN", "en_US", " en"): only the
// language part counts, without case or blanks.
AppLocalizations localizationsForCode(const QString& code) {
  QString language = code.trimmed().toLower();
  const qsizetype cut = language.indexOf(QRegularExpression(QStringLiteral("[-_]")));
  if (cut >= 0) language.truncate(cut);
  if (language == u"en") return AppLocalizations(AppLanguage::en);
  if (language == u"ja") return AppLocalizations(AppLanguage::ja);
  if (language == u"ko") return AppLocalizations(AppLanguage::ko);
  if (language == u"vi") return AppLocalizations(AppLanguage::vi);
  return AppLocalizations(AppLanguage::zh);
}

}  // namespace kestrio::l10n
