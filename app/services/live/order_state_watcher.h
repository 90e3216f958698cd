#pragma once
// Listens to the store's events for order-state changes and hands each to a callback:
// the order id, and the event's payload (null for a delete or an event without one).
#include <functional>
#include <string>

#include "kestrio/json.h"

namespace kestrio {

class StoreEventsService;
struct StoreEvent;

class OrderStateWatcher {
 public:
  using ChangeCallback = std::function<void(const std::string& orderId, const Json& payload)>;

  OrderStateWatcher(ChangeCallback onChange, StoreEventsService& events);
  ~OrderStateWatcher();
  OrderStateWatcher(const OrderStateWatcher&) = delete;
  OrderStateWatcher& operator=(const OrderStateWatcher&) = delete;

  // Stops first, so a second start never registers twice.
  void start();
  void stop();
  bool active() const { return active_; }

 private:
  void _handleOrderStateEvent(const StoreEvent& event);

  ChangeCallback onChange_;
  StoreEventsService& events_;
  bool active_ = false;
  quint64 handler_ = 0;
};

}  // namespace kestrio
