#include "app/apps/caller_id/store_caller_id.h"

#include <QCoreApplication>
#include <QPointer>

#include "app/apps/caller_id/caller_id_history_dialog.h"
#include "app/apps/caller_id/caller_id_overlay.h"
#include "app/platform/preferences.h"
#include "app/router/detached_task.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/state/users_settings_session.h"

namespace kestrio {

std::unique_ptr<CallerIdService> makeAppCallerIdService(QCoreApplication* app, CallerIdService::Options options) {
  auto service = std::make_unique<CallerIdService>(std::move(options));
  QObject::connect(app, &QCoreApplication::aboutToQuit, service.get(), &CallerIdService::stop);
  return service;
}

StoreCallerId storeCallerId(CallerIdService& service, StoreProviders& providers, Preferences& preferences,
                            std::function<void(const QString& route)> go) {
  // Guarded: once the store's objects are gone the test reads nothing.
  QPointer<StoreContext> context = providers.read<StoreContext>();
  QPointer<UsersSettingsSession> users = providers.read<UsersSettingsSession>();
  StoreCallerId callerId;
  callerId.service = &service;
  callerId.enabled = [context, users] {
    if (!context || !users || !context->station()) return false;
    return callerIdEnabled(users->curr({"data"}), *context->station());
  };
  callerId.readSavedPort = [&preferences] { return preferences.getString(QStringLiteral("caller_id_port")); };
  callerId.go = std::move(go);
  return callerId;
}

StoreScreenLayer callerIdLayer(StoreCallerId callerId) {
  if (!callerId.service) return {};
  return [callerId](StoreShell& shell, QWidget* navigator) -> QWidget* {
    CallerIdOverlayContext context{shell.storeId(), callerId.enabled, callerId.readSavedPort, callerId.go};
    auto* overlay = new CallerIdOverlay(*callerId.service, std::move(context), navigator, &shell);
    QObject::connect(overlay, &CallerIdOverlay::historyRequested, &shell, [&shell, callerId] {
      const std::optional<QString> port = callerId.readSavedPort ? callerId.readSavedPort() : std::nullopt;
      runDetached(showCallerIdHistoryDialog(&shell, *callerId.service, shell.storeId(), port, callerId.go));
    });
    return overlay;
  };
}

}  // namespace kestrio
