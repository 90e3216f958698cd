#pragma once
// The hardware pages' Upload: one settings document pushed to the backend, and the one
// line that says how it went. It never throws, so the page's busy flag always clears.
#include <qcoro/qcorotask.h>
#include <QString>
#include <string>

#include "app/l10n/app_localizations.h"

namespace kestrio {

class SettingsSyncService;

// `uploaded` when the push leaves the document clean, "Upload failed: <status>" when it
// does not, "Upload error: <what>" without a sync service or when the push throws; in
// the language of `texts`.
QCoro::Task<QString> uploadSettingsDocument(SettingsSyncService* sync, std::string key, QString uploaded,
                                            l10n::AppLocalizations texts);

}  // namespace kestrio
