/*
 * Turns order-state events into reads of single orders and hands what comes back to the order
 * session or the incoming-order handler, as routeOf chooses. start() builds the handler, then the
 * watcher, then listens for event gaps, and last hands over the guest orders the session already
 * holds; a gap repeats that last step after a fresh read of the day. The event path does not await
 * its tasks, so they log their own errors and check after a read that the coordinator still exists
 * and is active. Delayed retries are matched against eventCounts_, which stop() clears.
 */
#include "app/services/live/live_order_coordinator.h"

#include <QPointer>
#include <QTimer>
#include <exception>

#include "app/services/events/store_events_service.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kLiveOrderCoordinatorTag = QStringLiteral("LiveOrderCoordinator");

}  // namespace

LiveOrderCoordinator::LiveOrderCoordinator(QString storeId, OrderSession& orders, StoreEventsService& events,
                                           supabase::SupabaseClient& client, std::optional<QString> station,
                                           IncomingFactory incoming)
    : LiveOrderCoordinator(std::move(storeId), orders, events, makeSupabaseOrderBackend(client), std::move(station),
                           std::move(incoming)) {}

// Nothing is connected or read until start(); construction just stores what start() needs,
// including the factory for the handler.
LiveOrderCoordinator::LiveOrderCoordinator(QString storeId, OrderSession& orders, StoreEventsService& events,
                                           std::unique_ptr<OrderBackend> backend, std::optional<QString> station,
                                           IncomingFactory incoming)
    : storeId_(std::move(storeId)),
      orders_(orders),
      events_(events),
      backend_(std::move(backend)),
      station_(std::move(station)),
      incomingFactory_(std::move(incoming)) {}

// The watcher's callback and the gap connection refer to this object, so both are taken down
// before its members go.
LiveOrderCoordinator::~LiveOrderCoordinator() { stop(); }

QCoro::Task<bool> LiveOrderCoordinator::start() {
  logd(kLiveOrderCoordinatorTag, QStringLiteral("LiveOrderCoordinator.start() called. _isActive=%1, eventsService.hashCode=%2")
                 .arg(active_ ? QStringLiteral("true") : QStringLiteral("false"), events_.hash()));
  if (active_) {
    logd(kLiveOrderCoordinatorTag, QStringLiteral("LiveOrderCoordinator.start() skipped - already active"));
    co_return true;
  }
  // Made before the watcher, so that the first event already finds a handler.
  incoming_ =
      incomingFactory_ ? incomingFactory_(orders_, station_) : std::make_unique<SyncOnlyIncomingHandler>(orders_);

  logd(kLiveOrderCoordinatorTag,
       QStringLiteral("LiveOrderCoordinator._startWatching: Creating OrderStateWatcher with eventsService(hashCode=%1)")
           .arg(events_.hash()));
  watcher_ = std::make_unique<OrderStateWatcher>(
      [this](const std::string& orderId, const Json& payload) { _handleOrderStateChange(orderId, payload); }, events_);
  watcher_->start();
  logd(kLiveOrderCoordinatorTag, QStringLiteral("LiveOrderCoordinator._startWatching: OrderStateWatcher started successfully"));
  // Kept for stop() to disconnect: otherwise a stop and a new start would leave two connections,
  // and one gap would reload the orders twice.
  gapConnection_ = connect(&events_, &StoreEventsService::gapTooLarge, this, [this] { _reloadOrders(); });
  // Set before the waiting orders are handed over, because _takeInWaitingOrders returns at once
  // while this is false.
  active_ = true;
  logd(kLiveOrderCoordinatorTag, QStringLiteral("LiveOrderCoordinator.start() completed. _isActive=true"));
  // The order session holds the day's orders by now; the store opens without waiting for
  // the kitchen.
  _takeInWaitingOrders();
  co_return true;
}

void LiveOrderCoordinator::stop() {
  if (!active_) return;
  disconnect(gapConnection_);
  if (watcher_) watcher_->stop();
  watcher_.reset();
  // Retry timers may still be pending; with the counts gone they find no entry for their order and
  // do nothing.
  eventCounts_.clear();
  incoming_.reset();
  active_ = false;
}

void LiveOrderCoordinator::_handleOrderStateChange(const std::string& orderId, const Json& payload) {
  // Counted before the payload is looked at, so a removal also cancels a pending retry: one made
  // for event 1 finds the count at 2 and does not read the removed order back.
  const quint64 event = ++eventCounts_[orderId];
  if (payload.is_null()) {
    orders_.removeFromSynced(orderId);
    return;
  }
  _fetchAndSyncOrder(orderId, event, 0);
}

QCoro::Task<> LiveOrderCoordinator::_fetchAndSyncOrder(std::string orderId) {
  // An attempt equal to the number of delays rules out a retry: with the three defaults, 3 < 3 is
  // false. Event 0 matches no announcement, as counting starts at 1.
  co_await _fetchAndSyncOrder(std::move(orderId), 0, retryDelays_.size());
}

QCoro::Task<> LiveOrderCoordinator::_fetchAndSyncOrder(std::string orderId, quint64 event, std::size_t attempt) {
  // The coordinator can be destroyed while the read is suspended; the QPointer then turns null and
  // no member is touched. The id is copied for the log because orderId is moved away below.
  QPointer<LiveOrderCoordinator> self(this);
  const QString id = QString::fromStdString(orderId);
  try {
    Json match = Json::object();
    match["id"] = orderId;
    std::string table = "order_tb", columns = "data";
    auto row = co_await backend_->selectOne(std::move(table), std::move(columns), std::move(match));
    // Stopped or gone while the read ran: the store is closing, its session with it.
    if (!self || !active_) co_return;
    if (!row.ok()) {
      loge(kLiveOrderCoordinatorTag, QStringLiteral("Error fetching order %1: %2").arg(id, QString::fromStdString(row.message())));
      // The event itself is not sent again (the back-fill starts after it), and an order
      // that changes no more (a guest's new order, a payment taken on another station)
      // brings no next one: a read that got no answer is tried again.
      if (row.outcome() == OrderBackendOutcome::unreachable && attempt < retryDelays_.size()) {
        // With the default delays, reads follow after waits of 5, 20 and 60 seconds, so one event
        // causes at most four reads. Having this object as context, the timer is dropped by Qt if
        // the coordinator is destroyed first.
        QTimer::singleShot(retryDelays_[attempt], this, [this, orderId, event, attempt] {
          auto seen = eventCounts_.find(orderId);
          if (!active_ || seen == eventCounts_.end() || seen->second != event) return;
          _fetchAndSyncOrder(orderId, event, attempt + 1);
        });
      }
      co_return;
    }
    const Json& found = row.value();
    // A successful read without a row means the table does not hold the id; the synced list stays
    // as it is.
    if (!found.is_object()) co_return;
    Json data = found.value("data", Json(nullptr));
    if (!data.is_object()) co_return;
    switch (routeOf(data)) {
      case OrderRoute::sync:
        co_await orders_.addToSynced(std::move(orderId), std::move(data));
        break;
      case OrderRoute::incomingNotAuto:
        co_await incoming_->handleIncoming(std::move(orderId), std::move(data), false);
        break;
      case OrderRoute::incoming:
        co_await incoming_->handleIncoming(std::move(orderId), std::move(data), std::nullopt);
        break;
    }
  } catch (const std::exception& e) {
    loge(kLiveOrderCoordinatorTag, QStringLiteral("Error fetching order %1: %2").arg(id, QString::fromUtf8(e.what())));
  }
}

QCoro::Task<> LiveOrderCoordinator::_reloadOrders() {
  logi(kLiveOrderCoordinatorTag,
       QStringLiteral("Events of the outage were not back-filled, reading the orders of store %1 again").arg(storeId_));
  QPointer<LiveOrderCoordinator> self(this);
  auto result = co_await orders_.fetchTodayAllOrders();
  if (!result.ok()) {
    logw(
        kLiveOrderCoordinatorTag,
        QStringLiteral("Reading the orders after the outage failed: %1").arg(QString::fromStdString(result.message())));
    co_return;
  }
  // The session was reading meanwhile, and a stop in that time has already reset the handler.
  if (!self || !active_) co_return;
  co_await _takeInWaitingOrders();
}

QCoro::Task<> LiveOrderCoordinator::_takeInWaitingOrders() {
  QPointer<LiveOrderCoordinator> self(this);
  IncomingOrderHandler* const handler = incoming_.get();
  if (!active_ || !handler) co_return;
  // Copies first: the handling changes the lists the session's pointers point into.
  std::vector<std::pair<std::string, Json>> waiting;
  for (const Json* order : orders_.todayAllOrders()) {
    // Platform orders route to incomingNotAuto and are left out here; they reach the handler
    // through their events.
    if (routeOf(*order) != OrderRoute::incoming) continue;
    Json id = order->value("uuid", Json(nullptr));
    // The fallback covers a `uuid` that is missing or not a string; an order without a usable id
    // is not handed over.
    if (!id.is_string()) id = order->value("id", Json(nullptr));
    if (id.is_string() && !id.get<std::string>().empty()) waiting.emplace_back(id.get<std::string>(), *order);
  }
  if (!waiting.empty())
    logi(kLiveOrderCoordinatorTag,
         QStringLiteral("%1 guest order(s) of store %2 not taken in yet").arg(waiting.size()).arg(storeId_));
  // One at a time, as the kitchen takes them; an event of the same order meanwhile waits
  // in the handler for this handling to end.
  for (auto& [orderId, order] : waiting) {
    // Checked before each hand-over, since the previous one may have suspended long enough for a
    // stop.
    if (!self || !active_ || incoming_.get() != handler) co_return;
    try {
      co_await handler->handleIncoming(orderId, std::move(order), std::nullopt);
    } catch (const std::exception& e) {
      // Caught inside the loop, so one order that fails does not keep the later ones waiting.
      loge(kLiveOrderCoordinatorTag, QStringLiteral("Error taking in order %1: %2")
                                         .arg(QString::fromStdString(orderId), QString::fromUtf8(e.what())));
    }
  }
}

}  // namespace kestrio
