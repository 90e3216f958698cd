#pragma once
// Runs the KitchenHub order intake on the one station the "thirdparty" settings name.
// KitchenHub orders wait as kh_orders rows and are announced as kh_order events on the
// store's channel, addressed to that station. Each order is transformed, priced,
// accepted on KitchenHub with the preparation time and handed to the incoming-order
// handler once. Its id counts as processed, and its row is marked "fetched", only once
// the handler has it; one it could not hand over is tried again every 30 s while it is
// held, and by the next catch-up.
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/domain/delivery/kh_transformer.h"
#include "app/services/delivery/delivery_manager.h"
#include "app/services/delivery/kh_service.h"
#include "app/services/events/store_events_service.h"

namespace kestrio {

class IncomingOrderHandler;
class LocalBox;

struct KhIntakeDeps {
  // A client for the KitchenHub store id (the "api_key" setting).
  std::function<std::unique_ptr<KhApi>(const QString& key)> service;
  // The incoming-order handler of this station; none without an order session.
  std::function<std::unique_ptr<IncomingOrderHandler>(const QString& station)> handler;
  // What the transformer reads of the store: the template input, the workflow data
  // and the kitchen routing (the station is filled in here).
  std::function<KhTransformInput()> transformInput;
  // How often an order that could not be handed over is tried again.
  std::chrono::milliseconds retryEvery{std::chrono::seconds(30)};
};

class KhManager : public DeliveryManager {
  Q_OBJECT
 public:
  static constexpr const char* kProcessedKey = "kh_processed_order_ids";
  // KitchenHub orders accepted there whose rows are not yet done with: a retried row
  // is not accepted a second time.
  static constexpr const char* kAcceptedKey = "kh_accepted_order_ids";
  // Orders taken in that KitchenHub did not hear accepted, kept so a restart still
  // shows them.
  static constexpr const char* kNotAcceptedKey = "kh_not_accepted_orders";

  // `readers.settings` gives the "thirdparty" document's data.settings. Reads the ids
  // of the orders already taken in from the store's box (none without one). Disabled
  // until start().
  KhManager(DeliveryReaders readers, std::shared_ptr<LocalBox> box, KhIntakeDeps deps = {}, QObject* parent = nullptr);
  ~KhManager() override;

  // Keeps and listens to the store's events service (anything else is no service):
  // adds "<storeId>:<station>" to its filter keys when the settings name a station and
  // registers the kh_order handler.
  void setEventsService(StoreEventsPart* events) override;
  // Once: enables the intake and checks the conditions.
  void start() override;
  // Reinitialises (a new service and handler, a catch-up) for a new key, station or
  // settings; cleans up when the settings, the station or the key go missing.
  void checkNow() override;
  // Cleans up and disables; a later start() checks afresh.
  void stop();
  // Stops listening, unregisters the handler, removes the filter key it added, stops
  // the intake and drops the listeners.
  void dispose() override;

  // The received rows of the last day, one after another (auto station only).
  QCoro::Task<> catchUp();

  // Whether the attached events service is started; false without one.
  bool isConnected() const;
  bool isInitialised() const { return initialised_; }
  const std::vector<std::string>& processedOrderIds() const { return processedOrderIds_; }
  // The rows whose order could not be handed over, waiting for the next try, by id.
  std::vector<std::string> heldForRetry() const;
  // Orders taken in that KitchenHub did not hear accepted (its proxy refused or could not
  // be reached): the kitchen has them, the provider still waits for the accept.
  struct NotAccepted {
    std::string khOrderId;
    std::string orderId;  // the order's uuid here
    std::string reason;
  };
  const std::vector<NotAccepted>& notAcceptedOnKh() const { return notAccepted_; }

 private:
  enum class Outcome {
    done,   // taken in, or deliberately ignored: the row leaves "received"
    retry,  // not handed over: held and tried again
    later,  // not taken in here now: the row waits for a later catch-up
  };
  QCoro::Task<> reinitialise(QString key, QString station, Json settings);
  QCoro::Task<> onKhOrder(StoreEvent event);
  QCoro::Task<> processRow(std::string id, Json row);
  QCoro::Task<Outcome> handlePayload(Json payload);
  // True once the handler has the order; the order's id is then processed.
  QCoro::Task<bool> acceptAndHandOver(Json order, std::string khId);
  QCoro::Task<> retryHeld();
  void hold(const std::string& id, Json row);
  void release(const std::string& id);
  void startDetached(QCoro::Task<> task);
  void cleanup();
  void detachEvents();
  bool isProcessed(const std::string& id) const;
  void markProcessed(const std::string& id);
  void saveProcessed();
  bool isAcceptedOnKh(const std::string& khOrderId) const;
  void setAcceptedOnKh(const std::string& khOrderId, bool accepted);
  void saveNotAccepted();

  std::shared_ptr<LocalBox> box_;
  KhIntakeDeps deps_;
  std::vector<std::string> processedOrderIds_;
  std::vector<std::string> acceptedOnKh_;
  QPointer<StoreEventsService> events_;
  std::optional<StoreEventsService::HandlerId> handlerId_;
  QString filterKey_;  // the key this manager added, empty when none
  bool initialised_ = false;
  bool initialising_ = false;
  quint64 generation_ = 0;  // a cleanup or a newer reinitialisation ends the older one
  QString lastKey_;
  QString lastStation_;
  std::string lastSettings_;
  std::shared_ptr<KhApi> service_;
  std::shared_ptr<IncomingOrderHandler> handler_;
  // Rows being handed over now: a second arrival of one leaves it to the first.
  std::set<std::string> handingOver_;
  std::map<std::string, Json> held_;
  std::vector<NotAccepted> notAccepted_;
  QTimer retry_;
  bool retrying_ = false;
};

}  // namespace kestrio
