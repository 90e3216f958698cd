#pragma once
// Keeps the station's synced orders in step with the other stations: each order-state
// event is read back from `order_tb` and given to the order session, or removes the
// order; unprocessed guest and delivery orders go to the incoming-order handler.
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/services/live/incoming_order.h"
#include "app/services/live/order_state_watcher.h"
#include "app/state/store/store_parts.h"

namespace kestrio {

class OrderBackend;
class OrderSession;
class StoreEventsService;

namespace supabase {
class SupabaseClient;
}

class LiveOrderCoordinator : public QObject, public LiveOrderPart {
  Q_OBJECT
 public:
  // Made by start; none: orders are added to the synced list unprocessed.
  using IncomingFactory =
      std::function<std::unique_ptr<IncomingOrderHandler>(OrderSession&, const std::optional<QString>& station)>;

  LiveOrderCoordinator(QString storeId, OrderSession& orders, StoreEventsService& events,
                       supabase::SupabaseClient& client, std::optional<QString> station, IncomingFactory incoming = {});
  LiveOrderCoordinator(QString storeId, OrderSession& orders, StoreEventsService& events,
                       std::unique_ptr<OrderBackend> backend, std::optional<QString> station,
                       IncomingFactory incoming = {});
  ~LiveOrderCoordinator() override;

  QCoro::Task<bool> start() override;
  void stop() override;
  bool active() const override { return active_; }

  const QString& storeId() const { return storeId_; }
  const std::optional<QString>& station() const { return station_; }

  void _handleOrderStateChange(const std::string& orderId, const Json& payload);
  QCoro::Task<> _fetchAndSyncOrder(std::string orderId);
  // The waits before reading an order again after a read that got no answer.
  void setRetryDelays(std::vector<std::chrono::milliseconds> delays) { retryDelays_ = std::move(delays); }
  // After an outage too long to back-fill: the events of the gap are lost, so the
  // day's orders are read again.
  QCoro::Task<> _reloadOrders();
  // The day's guest orders that no station has taken in, each handed to the incoming-order
  // handler as its event would hand it: one placed while the store was closed, or during
  // an outage, is announced no more.
  QCoro::Task<> _takeInWaitingOrders();

 private:
  QString storeId_;
  OrderSession& orders_;
  StoreEventsService& events_;
  std::unique_ptr<OrderBackend> backend_;
  std::optional<QString> station_;
  IncomingFactory incomingFactory_;
  std::unique_ptr<IncomingOrderHandler> incoming_;
  std::unique_ptr<OrderStateWatcher> watcher_;
  QMetaObject::Connection gapConnection_;
  bool active_ = false;
  // Per order, the number of events seen: a retry stands down once a newer event came.
  std::map<std::string, quint64> eventCounts_;
  std::vector<std::chrono::milliseconds> retryDelays_{std::chrono::seconds(5), std::chrono::seconds(20),
                                                      std::chrono::seconds(60)};

  QCoro::Task<> _fetchAndSyncOrder(std::string orderId, quint64 event, std::size_t attempt);
};

}  // namespace kestrio
