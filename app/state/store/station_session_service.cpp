/*
 * Keeps one store id in secure storage; each operation awaits a single storage call and hands its
 * outcome to the caller.
 */
#include "app/state/store/station_session_service.h"

#include "app/platform/secure_storage.h"
#include "app/utils/log.h"

namespace kestrio {

StationSessionService& StationSessionService::I() {
  // Built on the first call, so secureStorage() is not asked for earlier. The service holds only a
  // reference, so that storage has to last as long as the process uses it.
  static StationSessionService instance(secureStorage());
  return instance;
}

QCoro::Task<bool> StationSessionService::saveLastStore(QString storeId) {
  const bool ok = co_await storage_.write(kLastStoreKey, storeId);
  if (!ok) logw(QStringLiteral("StationSession"), QStringLiteral("Could not keep the last store"));
  co_return ok;
}

QCoro::Task<std::optional<QString>> StationSessionService::loadLastStore() {
  std::optional<QString> id = co_await storage_.read(kLastStoreKey);
  if (id && id->isEmpty()) id.reset();
  co_return id;
}

QCoro::Task<bool> StationSessionService::clearLastStore() { co_return co_await storage_.remove(kLastStoreKey); }

QCoro::Task<bool> StationSessionService::clearAll() { co_return co_await storage_.removeAll(); }

}  // namespace kestrio
