#pragma once
// Runs the KitchenHub order intake while it is enabled, the "thirdparty" settings exist
// and name this station: KitchenHub orders are taken in on that one station only. Its
// orders arrive as kh_order events on the store's channel, addressed to that station.
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "app/services/delivery/delivery_manager.h"
#include "app/services/events/store_events_service.h"

namespace kestrio {

class LocalBox;

class KhManager : public DeliveryManager {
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
  // Stops listening, unregisters the handler, removes the filter key it added, stops
  // the intake and drops the listeners.
  void dispose() override;

  // Whether the attached events service is started; false without one.
  bool isConnected() const;
  const std::vector<std::string>& processedOrderIds() const { return processedOrderIds_; }

 private:
  void onKhOrder(const StoreEvent& event);
  void detachEvents();

  std::vector<std::string> processedOrderIds_;
  QPointer<StoreEventsService> events_;
  std::optional<StoreEventsService::HandlerId> handlerId_;
  QString filterKey_;  // the key this manager added, empty when none
};

}  // namespace kestrio
