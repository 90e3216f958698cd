#pragma once
// The store's event feed as the sessions listen to it: handlers by entity type. The
// store's events service (app/services/events) implements it.
#include <QtGlobal>
#include <functional>

#include "app/state/store/store_event.h"

namespace kestrio {

class StoreEventFeed {
 public:
  using Handler = std::function<void(const StoreEvent&)>;
  using HandlerId = quint64;

  virtual ~StoreEventFeed() = default;
  virtual HandlerId registerHandler(StoreEntityType type, Handler handler) = 0;
  virtual void unregisterHandler(StoreEntityType type, HandlerId id) = 0;
};

}  // namespace kestrio
