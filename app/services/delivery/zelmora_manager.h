#pragma once
// Runs the Zelmora order intake while it is enabled, the "zelmora" settings exist and
// this station takes Zelmora orders: the station the settings name, or every station
// when they name none. With a key it fetches today's pending orders, listens to the
// feed and fetches again every `auto_fetch` minutes; each order is accepted on Zelmora
// and handed to the incoming-order handler once; one it could not hand over is tried
// again every 30 s while it is kept, and at every fetch.
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/domain/delivery/zelmora_transformer.h"
#include "app/services/delivery/delivery_manager.h"
#include "app/services/delivery/zelmora_api.h"
#include "app/services/delivery/zelmora_web_socket_session.h"

namespace kestrio {

class IncomingOrderHandler;
class LocalBox;

struct ZelmoraIntakeDeps {
  // A client for the key.
  std::function<std::unique_ptr<ZelmoraApi>(const QString& key)> service;
  // The incoming-order handler of this station; none without an order session.
  std::function<std::unique_ptr<IncomingOrderHandler>(const QString& station)> handler;
  // Takes a declined order out of the synced orders.
  std::function<void(const std::string& orderId)> removeFromSynced;
  // What the transformer reads of the store, but the Zelmora settings.
  std::function<ZelmoraTransformInput()> transformInput;
  // Keeps the orders accepted on Zelmora and not yet handed over.
  std::shared_ptr<LocalBox> box;
  std::function<QDateTime()> now;
  // How often a kept order that could not be handed over is tried again.
  std::chrono::milliseconds retryEvery{std::chrono::seconds(30)};
};

class ZelmoraManager : public DeliveryManager {
  Q_OBJECT
 public:
  // Box key of the accepted orders not yet handed over: Zelmora lists them as pending
  // no more, so only this keeps them.
  static constexpr const char* kAcceptedKey = "zelmora_accepted_orders";
  // Box key of the orders being accepted: written before Zelmora is asked, so an order
  // Zelmora takes off its pending list while the store closes is still here.
  static constexpr const char* kAcceptingKey = "zelmora_accepting_orders";

  // `readers.settings` gives the "zelmora" document's data.settings. Disabled until
  // start(); listens to the socket session, which the store owns and closes itself.
  ZelmoraManager(DeliveryReaders readers, ZelmoraWebSocketSession& socket, ZelmoraIntakeDeps deps = {},
                 QObject* parent = nullptr);
  ~ZelmoraManager() override;

  // Once: enables the intake, checks the conditions and notifies.
  void start() override;
  // Reinitialises for a new key, station or settings content; cleans up when they no
  // longer let this station take orders.
  void checkNow() override;
  // Disables and cleans up; a later start() checks afresh.
  void stop();
  // Stops the intake and drops the listeners; the socket session stays open.
  void dispose() override;

  // Today's pending orders, without those already processed.
  QCoro::Task<> fetchOrders();

  // The shared feed connection's flag.
  bool isConnected() const;
  bool isInitialised() const { return initialised_; }
  bool isAutoFetchEnabled() const;
  // The running periodic fetch's interval, or 0.
  int autoFetchIntervalMs() const { return autoFetch_.isActive() ? autoFetch_.interval() : 0; }
  // Whether kept orders wait for the next try of their hand-over.
  bool isRetrying() const { return retry_.isActive(); }
  const std::vector<std::string>& processedOrderIds() const { return processed_; }
  // The accepted orders still to hand over, by id.
  Json acceptedOrders() const;
  // The orders asked to be accepted with no answer yet, by id.
  Json acceptingOrders() const;

 private:
  QCoro::Task<> reinitialise(QString key, QString station, Json settings);
  QCoro::Task<> acceptAndProcess(std::string orderId, Json order);
  void startDetached(QCoro::Task<> task);
  void handOverAccepted();
  void onMessage(const ZelmoraMessage& message);
  void onOnlineOrder(const Json& data);
  void onScanOrder(const Json& data);
  void startAutoFetch();
  void unsubscribeFeed();
  void cleanup();
  bool isProcessed(const std::string& id) const;
  Json transform(const Json& zelmoraOrder, const Json& settings) const;
  void dropAccepted(const std::string& id);
  // Runs the retry while the box keeps an order not handed over, stops it when none.
  void retryWhileKept();

  QPointer<ZelmoraWebSocketSession> socket_;
  ZelmoraIntakeDeps deps_;
  bool initialised_ = false;
  bool initialising_ = false;
  quint64 generation_ = 0;  // a cleanup or a newer reinitialisation ends the older one
  QString lastKey_;
  QString lastStation_;
  std::string lastSettings_;
  std::shared_ptr<ZelmoraApi> service_;
  std::shared_ptr<IncomingOrderHandler> handler_;
  QTimer autoFetch_;
  QTimer retry_;
  ZelmoraWebSocketSession::SubscriberId subscription_ = 0;
  std::vector<std::string> processed_;
  std::set<std::string> inFlight_;
};

}  // namespace kestrio
