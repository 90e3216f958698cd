/*
 * Keeps one handler registered with the events service for order-state events between start and
 * stop, and turns each event it receives into a call of the owner's callback. The id obtained on
 * registering is the one stop gives back.
 */
#include "app/services/live/order_state_watcher.h"

#include "app/services/events/store_events_service.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("OrderStateWatcher");

}  // namespace

OrderStateWatcher::OrderStateWatcher(ChangeCallback onChange, StoreEventsService& events)
    : onChange_(std::move(onChange)), events_(events) {}

// The registered handler captures this, so it has to be unregistered before the object goes; the
// events service must still be alive here.
OrderStateWatcher::~OrderStateWatcher() { stop(); }

void OrderStateWatcher::start() {
  stop();
  logd(kTag, QStringLiteral("OrderStateWatcher: About to register handler with eventsService(hashCode=%1)")
                 .arg(events_.hash()));
  handler_ = events_.registerHandler(StoreEntityType::orderState,
                                     [this](const StoreEvent& event) { _handleOrderStateEvent(event); });
  active_ = true;
  logd(kTag, QStringLiteral("OrderStateWatcher started. eventsService.isActive=%1, eventsService.hashCode=%2")
                 .arg(events_.isActive() ? QStringLiteral("true") : QStringLiteral("false"), events_.hash()));
}

void OrderStateWatcher::stop() {
  if (!active_) return;
  events_.unregisterHandler(StoreEntityType::orderState, handler_);
  active_ = false;
}

void OrderStateWatcher::_handleOrderStateEvent(const StoreEvent& event) {
  logd(kTag, QStringLiteral("OrderStateWatcher._handleOrderStateEvent called: orderId=%1, eventType=%2")
                 .arg(event.entityId, toText(event.eventType)));
  const std::string id = event.entityId.toStdString();
  // A delete reaches the callback as a null payload, even if its event carries data.
  onChange_(id, event.eventType == StoreEventType::remove ? Json(nullptr) : event.payload);
}

}  // namespace kestrio
