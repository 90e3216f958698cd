#include "app/l10n/app_localizations.h"

namespace kestrio::l10n {

// Stored codes come from settings typed by hand ("EN", "en_US", " en"): only the
// language part counts, without case or blanks.
AppLocalizations localizationsForCode(const QString& code) {
  QString language = code.trimmed().toLower();
  // A plain scan: a pattern compiled per call cost a toolbar redraw a millisecond.
  for (qsizetype i = 0; i < language.size(); ++i)
    if (language[i] == u'-' || language[i] == u'_') {
      language.truncate(i);
      break;
    }
  if (language == u"en") return AppLocalizations(AppLanguage::en);
  if (language == u"ja") return AppLocalizations(AppLanguage::ja);
  if (language == u"ko") return AppLocalizations(AppLanguage::ko);
  if (language == u"vi") return AppLocalizations(AppLanguage::vi);
  return AppLocalizations(AppLanguage::zh);
}

}  // namespace kestrio::l10n
