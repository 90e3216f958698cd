/*
 * Waits for a settings write and passes its outcome to one of two callbacks, either of which may
 * be empty.
 */
#include "app/apps/admin/common/admin_save.h"

#include <QObject>

namespace kestrio {

QString saveFailedText(const SettingSaveResult& result) {
  return QStringLiteral("Save failed: %1").arg(QString::fromStdString(result.message()));
}

void whenSaved(QCoro::Task<SettingSaveResult> write, QObject* page, std::function<void(const QString&)> failed,
               std::function<void()> saved) {
  // With page as the context, neither callback runs once the page has been destroyed, so they may
  // capture it.
  QCoro::connect(std::move(write), page,
                 [failed = std::move(failed), saved = std::move(saved)](const SettingSaveResult& result) {
                   if (!result.ok()) {
                     if (failed) failed(saveFailedText(result));
                   } else if (saved) {
                     saved();
                   }
                 });
}

}  // namespace kestrio
