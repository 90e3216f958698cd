#include "app/services/kitchen/self_service_kitchen_duty.h"

#include <QPointer>

#include "app/domain/orders/order_payment_utils.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_task_owner.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kSelfServiceKitchenTag = QStringLiteral("SelfServiceKitchen");

QString selfServiceKitchenQ(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

SelfServiceKitchenDuty::SelfServiceKitchenDuty(Deps deps)
    : orders_(deps.orders), tasks_(deps.tasks), send_(std::move(deps.send)), station_(std::move(deps.station)) {
  retry_.setInterval(deps.retryEvery);
  connect(&retry_, &QTimer::timeout, this, [this] {
    for (const std::string& id : std::set<std::string>(waiting_)) sendInBackground(id);
  });
}

bool SelfServiceKitchenDuty::isDue(const Json& order) {
  return order.is_object() && order.value("source", Json()) == "kiosk" && isOrderFullyPaid(order);
}

QCoro::Task<bool> SelfServiceKitchenDuty::send(std::string orderId) {
  // One send per order at a time: the screen, a kept payment and the sweep may all ask.
  if (inFlight_.count(orderId)) co_return false;
  const std::optional<Json> order = orders_.snapshot(orderId);
  if (!order || !isDue(*order) || !orders_.needsKitchenPrint(orderId)) {
    // Sent already, or not (yet) paid: nothing is owed to the kitchen.
    setWaiting(orderId, false);
    co_return true;
  }
  if (!send_) co_return false;
  inFlight_.insert(orderId);
  QPointer<SelfServiceKitchenDuty> self(this);
  bool sent = false;
  try {
    sent = co_await send_(*order, orderId, orders_);
  } catch (const std::exception& e) {
    logw(kSelfServiceKitchenTag, QStringLiteral("Paid order %1 not sent to the kitchen yet: %2")
                                     .arg(selfServiceKitchenQ(orderId), QString::fromUtf8(e.what())));
  }
  if (!self) co_return sent;
  inFlight_.erase(orderId);
  if (!sent) logw(kSelfServiceKitchenTag, QStringLiteral("Paid order %1 waits for the kitchen").arg(selfServiceKitchenQ(orderId)));
  setWaiting(orderId, !sent);
  co_return sent;
}

void SelfServiceKitchenDuty::sendInBackground(std::string orderId) {
  tasks_.start(QStringLiteral("self-service kitchen send"),
               [](QPointer<SelfServiceKitchenDuty> duty, std::string id) -> QCoro::Task<> {
                 if (duty) (void)co_await duty->send(std::move(id));
               }(this, std::move(orderId)));
}

void SelfServiceKitchenDuty::sweep() {
  std::set<std::string> ids = waiting_;
  const std::string station = station_ ? station_() : std::string();
  for (const Json* order : orders_.all()) {
    if (!order || !isDue(*order)) continue;
    if (!station.empty() && order->value("station", Json()) != Json(station)) continue;
    const Json id = order->value("uuid", Json());
    if (id.is_string() && orders_.needsKitchenPrint(id.get<std::string>())) ids.insert(id.get<std::string>());
  }
  for (const std::string& id : ids) sendInBackground(id);
}

void SelfServiceKitchenDuty::setWaiting(const std::string& orderId, bool waiting) {
  const bool changed = waiting ? waiting_.insert(orderId).second : waiting_.erase(orderId) > 0;
  if (waiting_.empty()) retry_.stop();
  else if (!retry_.isActive()) retry_.start();
  if (changed) emit waitingChanged();
}

}  // namespace kestrio
