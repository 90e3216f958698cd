#pragma once
// Orders from the guest pages and the delivery platforms that no station has processed
// yet: which way an announced order takes, and the handler that receives those orders.
#include <QCoro/QCoroTask>
#include <optional>
#include <string>

#include "kestrio/json.h"

namespace kestrio {

class OrderSession;

enum class OrderRoute {
  sync,             // into the synced list as it is
  incoming,         // to the incoming-order handler, which decides whether this station processes it
  incomingNotAuto,  // to the incoming-order handler, added without being processed
};

// By the order record's `source` and `processed`.
OrderRoute routeOf(const Json& order);

class IncomingOrderHandler {
 public:
  virtual ~IncomingOrderHandler() = default;
  // No `isAutoStation`: the handler decides whether this station processes the order.
  // True when nothing is left for this station to do with the order: it is numbered and
  // in the kitchen's hands, or not this station's to process. False leaves it to be
  // handed over again (the caller keeps it).
  virtual QCoro::Task<bool> handleIncoming(std::string orderId, Json order, std::optional<bool> isAutoStation) = 0;
};

// Until the online-order handler is built: adds the order to the synced list (what that
// handler does in every case) without processing it.
class SyncOnlyIncomingHandler final : public IncomingOrderHandler {
 public:
  explicit SyncOnlyIncomingHandler(OrderSession& orders) : orders_(orders) {}
  // False: the order waits unprocessed.
  QCoro::Task<bool> handleIncoming(std::string orderId, Json order, std::optional<bool> isAutoStation) override;

 private:
  OrderSession& orders_;
};

}  // namespace kestrio
