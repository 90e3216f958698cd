#include "app/services/kitchen/self_service_kitchen_duty.h"

#include <QPointer>

#include "app/domain/orders/order_payment_utils.h"
#include "app/domain/orders/ticket_number.h"
#include "app/services/kitchen/auto_kitchen_service.h"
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
    for (const std::string& id : std::set<std::string>(unnumbered_)) numberInBackground(id);
  });
}

SelfServiceKitchenDuty::Send SelfServiceKitchenDuty::storeSend(KitchenWork& work) {
  return [&work](Json ticket, std::string orderId, OrderSession& session) {
    KitchenSendOptions options;
    options.autoPack = true;
    options.forceUpsert = false;
    // Nobody at a kiosk watches the kitchen: what did not print stays owed.
    options.awaitKitchen = true;
    // A kiosk guest has paid and waits: with the backend away the ticket goes out under
    // the station's own number.
    options.localNumberWhenUnreachable = true;
    return AutoKitchenService::sendToKitchen(std::move(ticket), std::move(orderId), session, work, options);
  };
}

bool SelfServiceKitchenDuty::isDue(const Json& order) {
  return order.is_object() && order.value("source", Json()) == "kiosk" && isOrderFullyPaid(order);
}

QCoro::Task<bool> SelfServiceKitchenDuty::send(std::string orderId) {
  // One send per order at a time: the screen, a kept payment and the sweep may all ask.
  if (inFlight_.count(orderId)) co_return false;
  const std::optional<Json> order = orders_.snapshot(orderId);
  if (!order || !isDue(*order) || !orders_.needsKitchenPrint(orderId)) {
    // Sent already, or not (yet) paid: nothing is owed to the kitchen; a number may be.
    setWaiting(orderId, false);
    // number() logs a number it could not get; the order keeps its local one meanwhile.
    if (order && localNumberShown(*order)) (void)co_await number(orderId);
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
  // Sent under the local number: the daily number is asked for on the next try, not at
  // once from a backend that has just not answered.
  if (const std::optional<Json> after = orders_.snapshot(orderId); after && localNumberShown(*after))
    setUnnumbered(orderId, true);
  co_return sent;
}

QCoro::Task<bool> SelfServiceKitchenDuty::number(std::string orderId) {
  if (numbering_.count(orderId)) co_return false;
  const std::optional<Json> order = orders_.snapshot(orderId);
  if (!order || !localNumberShown(*order)) {
    setUnnumbered(orderId, false);
    co_return true;
  }
  numbering_.insert(orderId);
  QPointer<SelfServiceKitchenDuty> self(this);
  bool numbered = false;
  try {
    numbered = (co_await orders_.ensureDailySeq(orderId)).has_value();
    // The backend's copy learns the number too; a save that fails stays with the session.
    if (numbered && self) (void)co_await orders_.upsertOrderRemote(orderId);
  } catch (const std::exception& e) {
    logw(kSelfServiceKitchenTag, QStringLiteral("Order %1 sent under its local number, not numbered yet: %2")
                                     .arg(selfServiceKitchenQ(orderId), QString::fromUtf8(e.what())));
  }
  if (!self) co_return numbered;
  numbering_.erase(orderId);
  if (!numbered) {
    const std::optional<Json> now = orders_.snapshot(orderId);
    numbered = !now || !localNumberShown(*now);
  }
  setUnnumbered(orderId, !numbered);
  co_return numbered;
}

void SelfServiceKitchenDuty::numberInBackground(std::string orderId) {
  tasks_.start(QStringLiteral("self-service daily number"),
               [](QPointer<SelfServiceKitchenDuty> duty, std::string id) -> QCoro::Task<> {
                 if (duty) (void)co_await duty->number(std::move(id));  // logs its own failure
               }(this, std::move(orderId)));
}

void SelfServiceKitchenDuty::sendInBackground(std::string orderId) {
  tasks_.start(QStringLiteral("self-service kitchen send"),
               [](QPointer<SelfServiceKitchenDuty> duty, std::string id) -> QCoro::Task<> {
                 if (duty) (void)co_await duty->send(std::move(id));  // a send that fails stays due
               }(this, std::move(orderId)));
}

void SelfServiceKitchenDuty::sweep() {
  std::set<std::string> ids = waiting_;
  const std::string station = station_ ? station_() : std::string();
  for (const Json* order : orders_.all()) {
    if (!order || !isDue(*order)) continue;
    if (!station.empty() && order->value("station", Json()) != Json(station)) continue;
    const Json id = order->value("uuid", Json());
    if (!id.is_string()) continue;
    if (orders_.needsKitchenPrint(id.get<std::string>()))
      ids.insert(id.get<std::string>());
    else if (localNumberShown(*order))
      unnumbered_.insert(id.get<std::string>());
  }
  for (const std::string& id : ids) sendInBackground(id);
  for (const std::string& id : std::set<std::string>(unnumbered_))
    if (!ids.count(id)) numberInBackground(id);
  retryWhileOwed();
}

void SelfServiceKitchenDuty::setWaiting(const std::string& orderId, bool waiting) {
  const bool changed = waiting ? waiting_.insert(orderId).second : waiting_.erase(orderId) > 0;
  retryWhileOwed();
  if (changed) emit waitingChanged();
}

void SelfServiceKitchenDuty::setUnnumbered(const std::string& orderId, bool unnumbered) {
  if (unnumbered)
    unnumbered_.insert(orderId);
  else
    unnumbered_.erase(orderId);
  retryWhileOwed();
}

void SelfServiceKitchenDuty::retryWhileOwed() {
  if (waiting_.empty() && unnumbered_.empty())
    retry_.stop();
  else if (!retry_.isActive())
    retry_.start();
}

}  // namespace kestrio
