#pragma once
// A station session for tests: the kept store id in memory, wipes counted.
#include "app/guards/station_session_access.h"

namespace kestrio {

class TestStationSession final : public StationSessionAccess {
 public:
  std::optional<QString> lastStore;
  int clears = 0;

  QCoro::Task<std::optional<QString>> loadLastStore() override { co_return std::optional<QString>(lastStore); }
  QCoro::Task<void> clearAll() override {
    ++clears;
    lastStore.reset();
    co_return;
  }
};

}  // namespace kestrio
