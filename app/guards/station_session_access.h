#pragma once
// What the start route and the session-clearing page need of the station's session
// service: the kept store id and wiping the station's secure storage.
#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

namespace kestrio {

class StationSessionAccess {
 public:
  virtual ~StationSessionAccess() = default;
  // The store id kept under "last_store", or none.
  virtual QCoro::Task<std::optional<QString>> loadLastStore() = 0;
  // Forgets cached station sessions and deletes every value of the secure storage.
  virtual QCoro::Task<void> clearAll() = 0;
};

}  // namespace kestrio
