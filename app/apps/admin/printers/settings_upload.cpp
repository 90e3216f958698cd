#include "app/apps/admin/printers/settings_upload.h"

#include <exception>

#include "app/state/settings_sync_service.h"
#include "app/state/sync_status.h"
#include "app/utils/log.h"

namespace kestrio {

QCoro::Task<QString> uploadSettingsDocument(SettingsSyncService* sync, std::string key, QString uploaded) {
  if (!sync) co_return QStringLiteral("Upload error: no sync service");
  QString error;
  try {
    const SyncStatus status = co_await sync->pushOne(key);
    if (status == SyncStatus::clean) co_return uploaded;
    co_return QStringLiteral("Upload failed: ") + syncStatusText(status);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  } catch (...) {
    error = QStringLiteral("unknown error");
  }
  logw(QStringLiteral("SettingsUpload"), QStringLiteral("push of %1 threw").arg(QString::fromStdString(key)), error);
  co_return QStringLiteral("Upload error: ") + error;
}

}  // namespace kestrio
