#pragma once
#include "app/guards/station_session_access.h"

namespace kestrio {

class SecureStorage;

// The kept store id and the wipe, straight on the station's secure storage.
class SecureStationSession final : public StationSessionAccess {
 public:
  static inline const QString kLastStoreKey = QStringLiteral("last_store");

  explicit SecureStationSession(SecureStorage& storage) : storage_(storage) {}
  QCoro::Task<std::optional<QString>> loadLastStore() override;
  QCoro::Task<void> clearAll() override;

 private:
  SecureStorage& storage_;
};

}  // namespace kestrio
