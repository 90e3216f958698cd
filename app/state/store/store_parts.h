#pragma once
// The per-store objects the store boundary creates, each behind the least the boundary
// calls on it. The program's own come from app/store/store_parts_factory.h; the stand-ins
// of app/store/least_store_parts.h serve the boundary's tests.
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

#include "app/state/store/biz_day_reloadable.h"

namespace kestrio {

class LocalBox;
class StoreContext;
class StoreProviders;
class StoreSession;

// The store's realtime event channel.
class StoreEventsPart {
 public:
  virtual ~StoreEventsPart() = default;
  // Subscribes the store's channel.
  virtual QCoro::Task<> start() = 0;
  virtual void dispose() = 0;
};

// A session holding lists of the current business day (orders, timecards, waitlist).
class DaySessionPart : public BizDayReloadable {
 public:
  // Fails when the backend cannot be reached; the session then serves its local copy.
  virtual QCoro::Task<ReloadResult> load() = 0;
  virtual void setEventsService(StoreEventsPart* events) = 0;
  virtual void dispose() = 0;
};

class SettingsSyncPart {
 public:
  virtual ~SettingsSyncPart() = default;
  // Gives every settings document of the context this service.
  virtual void attachTo(StoreContext& context) = 0;
  virtual QCoro::Task<> checkAndPullStale() = 0;
  virtual void enableRealtimeSync() = 0;
  virtual void dispose() = 0;
};

// The kitchen-display manager, message and print-job sessions, the delivery-platform
// managers and the Zelmora socket session.
class StoreServicePart {
 public:
  virtual ~StoreServicePart() = default;
  virtual void setEventsService(StoreEventsPart*) {}
  virtual void start() {}
  // Re-reads settings and station after the store context changed.
  virtual void checkNow() {}
  // The station became known or changed; a part that serves one station moves to it.
  virtual void setStation(const QString&) {}
  virtual void dispose() = 0;
};

class LiveOrderPart {
 public:
  virtual ~LiveOrderPart() = default;
  // False when the coordinator could not start; the store opens without live order sync.
  virtual QCoro::Task<bool> start() = 0;
  virtual void stop() = 0;
  virtual bool active() const = 0;
};

// Makes the parts, in the order the boundary asks for them.
class StorePartsFactory {
 public:
  virtual ~StorePartsFactory() = default;
  virtual QCoro::Task<> startFileLogger(StoreContext& context) = 0;
  virtual std::unique_ptr<DaySessionPart> orderSession(std::shared_ptr<LocalBox> box, StoreContext& context) = 0;
  virtual std::unique_ptr<DaySessionPart> timecardSession(StoreContext& context) = 0;
  virtual std::unique_ptr<DaySessionPart> waitlistSession(StoreContext& context) = 0;
  virtual std::unique_ptr<StoreEventsPart> eventsService(const QString& storeId) = 0;
  virtual std::unique_ptr<SettingsSyncPart> syncService(StoreEventsPart& events, StoreContext& context) = 0;
  // The kitchen display and the print jobs listen on the store's channel from the start.
  virtual std::unique_ptr<StoreServicePart> kdsManager(std::shared_ptr<LocalBox> box, StoreContext& context,
                                                       StoreEventsPart& events) = 0;
  virtual std::unique_ptr<StoreServicePart> msgSession(StoreEventsPart& events, const QString& station,
                                                       const QString& storeId) = 0;
  virtual std::unique_ptr<StoreServicePart> printJobSession(const QString& station, StoreContext& context,
                                                            StoreEventsPart& events) = 0;
  virtual std::unique_ptr<LiveOrderPart> liveOrderCoordinator(StoreContext& context, DaySessionPart& orders,
                                                              StoreEventsPart& events) = 0;
  virtual std::unique_ptr<StoreServicePart> zelmoraSocket() = 0;
  virtual std::unique_ptr<StoreServicePart> zelmoraManager(StoreContext& context, DaySessionPart& orders,
                                                           StoreServicePart& socket) = 0;
  virtual std::unique_ptr<StoreServicePart> khManager(StoreContext& context, DaySessionPart& orders,
                                                      std::shared_ptr<LocalBox> box) = 0;
  // Offers the screens the parts' own types, and the services they make on first read.
  virtual void provide(StoreProviders& /*providers*/, StoreSession& /*session*/) {}
};

}  // namespace kestrio
