/*
 * Pushes one settings document and turns the outcome, a status or an exception, into a single
 * translated line for the page to show.
 */
#include "app/apps/admin/printers/settings_upload.h"

#include <exception>

#include "app/state/settings_sync_service.h"
#include "app/state/sync_status.h"
#include "app/utils/log.h"

namespace kestrio {

namespace {

// Looks up a text and replaces each "{}" in it with the value.
QString filled(const l10n::AppLocalizations& texts, const char* name, const QString& value) {
  return texts.text(QString::fromLatin1(name)).replace(QStringLiteral("{}"), value);
}

QString statusText(const l10n::AppLocalizations& texts, SyncStatus status) {
  // "SyncStatus.dirty" -> the entry "upload_status_dirty".
  const QString name = syncStatusText(status).section(u'.', 1);
  return texts.text(QStringLiteral("upload_status_") + name);
}

}  // namespace

// The key and texts are taken by value because the coroutine still needs them after the push
// suspends; the service must outlive the call.
QCoro::Task<QString> uploadSettingsDocument(SettingsSyncService* sync, std::string key, QString uploaded,
                                            l10n::AppLocalizations texts) {
  if (!sync) co_return filled(texts, "upload_error", texts.text(QStringLiteral("upload_no_sync_service")));
  QString error;
  try {
    // A push can return normally and still leave the document unclean, so success depends on the
    // status.
    const SyncStatus status = co_await sync->pushOne(key);
    if (status == SyncStatus::clean) co_return uploaded;
    co_return filled(texts, "upload_failed", statusText(texts, status));
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  } catch (...) {
    error = texts.text(QStringLiteral("upload_unknown_error"));
  }
  // Reached only after an exception; the other outcomes have returned.
  logw(QStringLiteral("SettingsUpload"), QStringLiteral("push of %1 threw").arg(QString::fromStdString(key)), error);
  co_return filled(texts, "upload_error", error);
}

}  // namespace kestrio
