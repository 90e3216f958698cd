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
                                               std::function<void()> onChanged)
    : StoreEventSubscription(events, std::move(filterKey), type, std::move(handler)) {
  changed_ = QObject::connect(&events_, &StoreEventsService::changed, context, std::move(onChanged));
}

StoreEventSubscription::~StoreEventSubscription() {
  if (changed_) QObject::disconnect(changed_);
  events_.unregisterHandler(type_, handlerId_);
  events_.removeFilterKey(filterKey_);
}

}  // namespace kestrio
