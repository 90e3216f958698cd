#pragma once
// Runs the KitchenHub order intake while it is enabled, the "thirdparty" settings exist
// and name this station: KitchenHub orders are taken in on that one station only. Its
// orders arrive as kh_order events on the store's channel, addressed to that station.
#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "app/services/delivery/delivery_intake.h"
#include "app/services/events/store_events_service.h"
#include "app/state/store/store_parts.h"

namespace kestrio {

class LocalBox;

class KhManager : public QObject, public StoreServicePart {
  Q_OBJECT
 public:
  // `readers.settings` gives the "thirdparty" document's data.settings. Reads the ids
  // of the orders already taken in from the store's box (none without one). Disabled
  // until start().
  KhManager(DeliveryReaders readers, std::shared_ptr<LocalBox> box, QObject* parent = nullptr);
  ~KhManager() override;

  // Keeps and listens to the store's events service (anything else is no service):
  // adds "<storeId>:<station>" to its filter keys when the settings name a station and
  // registers the kh_order handler.
  void setEventsService(StoreEventsPart* events) override;
  // Once: enables the intake and checks the conditions.
  void start() override;
  // Re-reads settings and station and starts, restarts or stops the intake.
  void checkNow() override;
  // Stops listening, unregisters the handler, removes the filter key it added, stops
  // the intake and drops the listeners.
  void dispose() override;

  // True only when the settings name this station.
  bool isAutoStation() const;
  // Whether the attached events service is started; false without one.
  bool isConnected() const;
  bool isEnabled() const { return enabled_; }
  const DeliveryIntake& intake() const { return intake_; }
  const std::vector<std::string>& processedOrderIds() const { return processedOrderIds_; }

 signals:
  void changed();

 private:
  bool apply(DeliveryIntake next);
  void onKhOrder(const StoreEvent& event);
  void detachEvents();

  DeliveryReaders readers_;
  std::vector<std::string> processedOrderIds_;
  QPointer<StoreEventsService> events_;
  std::optional<StoreEventsService::HandlerId> handlerId_;
  QString filterKey_;  // the key this manager added, empty when none
  bool enabled_ = false;
  bool disposed_ = false;
  DeliveryIntake intake_;
};

}  // namespace kestrio
