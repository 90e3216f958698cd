/*
 * Gathers the operation's messaging settings, the cashier and the store's identity, then starts
 * the notice as a detached task; a failure on the way is logged and the register carries on.
 */
#include "app/apps/ecr/ecr_notices.h"

#include "app/router/detached_task.h"
#include "app/services/notices/operation_notification_service.h"
#include "app/state/settings_documents.h"
#include "app/state/station_settings_sessions.h"
#include "app/state/store/store_context.h"
#include "app/state/settings_values.h"
#include "app/state/users_settings_session.h"
#include "app/utils/log.h"

namespace kestrio {

void notifyEcrOperation(const StoreContext& store, NoticeStore notices, const QString& operation, Json data) {
  try {
    // An unset call ends the work before any settings are read.
    if (!notices.call) return;
    const Json settings = store.documents().messaging().getOperation(operation.toStdString());
    const QString cashier =
        QString::fromStdString(settings::textOr(store.documents().users().curr().value("current_user", Json())));
    // Name and id given by the caller win; the store's own fill in only empty ones.
    if (notices.storeName.isEmpty()) notices.storeName = store.storeName();
    if (notices.storeId.isEmpty()) notices.storeId = store.storeId();
    // This has to stay the last step, since data and notices are moved from here.
    runDetached(OperationNotificationService::notify(operation, settings, std::move(data), cashier, std::move(notices)));
  } catch (const std::exception& e) {
    loge(QStringLiteral("OperationNotificationService"), QStringLiteral("OperationNotificationService.notify failed"),
         QString::fromUtf8(e.what()));
  }
}

}  // namespace kestrio
