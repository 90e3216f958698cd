#include "app/guards/secure_station_session.h"

#include "app/platform/secure_storage.h"
#include "app/utils/log.h"

namespace kestrio {

QCoro::Task<std::optional<QString>> SecureStationSession::loadLastStore() {
  co_return co_await storage_.read(kLastStoreKey);
}

QCoro::Task<void> SecureStationSession::clearAll() {
  const bool cleared = co_await storage_.removeAll();
  if (!cleared)
    logw(QStringLiteral("StationSession"), QStringLiteral("Secure storage not cleared"));
}

}  // namespace kestrio
