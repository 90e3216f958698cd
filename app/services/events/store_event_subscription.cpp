#include "app/services/events/store_event_subscription.h"

namespace kestrio {

StoreEventSubscription::StoreEventSubscription(StoreEventsService& events, QString filterKey, StoreEntityType type,
                                               StoreEventsService::Handler handler)
    : events_(events), filterKey_(std::move(filterKey)), type_(type) {
  events_.addFilterKey(filterKey_);
  handlerId_ = events_.registerHandler(type_, std::move(handler));
}

StoreEventSubscription::StoreEventSubscription(StoreEventsService& events, QString filterKey, StoreEntityType type,
                                               StoreEventsService::Handler handler, const QObject* context,
                                               std::function<void()> onConnected)
    : StoreEventSubscription(events, std::move(filterKey), type, std::move(handler)) {
  auto check = [this, onConnected = std::move(onConnected)] {
    const bool connected = events_.connectionStatus() == RealtimeConnectionStatus::connected;
    const bool cameUp = connected && !wasConnected_;
    wasConnected_ = connected;
    if (cameUp) onConnected();
  };
  changed_ = QObject::connect(&events_, &StoreEventsService::changed, context, check);
  check();
}

StoreEventSubscription::~StoreEventSubscription() {
  if (changed_) QObject::disconnect(changed_);
  events_.unregisterHandler(type_, handlerId_);
  events_.removeFilterKey(filterKey_);
}

}  // namespace kestrio
