#pragma once
// One component's listening on the store's channel: its filter key, its handler for one
// entity type and, when asked for, a call each time the channel comes up. Destroying it
// undoes them in the reverse order, so a session resets its subscription once, on dispose.
#include <QMetaObject>
#include <QString>
#include <functional>

#include "app/services/events/store_events_service.h"

namespace kestrio {

class StoreEventSubscription {
 public:
  StoreEventSubscription(StoreEventsService& events, QString filterKey, StoreEntityType type,
                         StoreEventsService::Handler handler);
  // Also calls onConnected, while context lives, whenever the channel becomes connected
  // (and at once when it already is): rows written while it was down reach no handler.
  StoreEventSubscription(StoreEventsService& events, QString filterKey, StoreEntityType type,
                         StoreEventsService::Handler handler, const QObject* context,
                         std::function<void()> onConnected);
  ~StoreEventSubscription();
  StoreEventSubscription(const StoreEventSubscription&) = delete;
  StoreEventSubscription& operator=(const StoreEventSubscription&) = delete;

 private:
  StoreEventsService& events_;
  QString filterKey_;
  StoreEntityType type_;
  StoreEventsService::HandlerId handlerId_;
  QMetaObject::Connection changed_;
  bool wasConnected_ = false;
};

}  // namespace kestrio
