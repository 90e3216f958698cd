#include "app/apps/caller_id/store_caller_id.h"

#include <QCoreApplication>
#include <QPointer>

#include "app/platform/preferences.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/state/users_settings_session.h"
#include "app/apps/caller_id/caller_id_overlay.h"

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

}  // namespace kestrio
