/*
 * Decides from an order's source and processed flag whether it is merely synced or handled as
 * incoming, and supplies a handler that only stores incoming orders in the synced list.
 */
#include "app/services/live/incoming_order.h"

#include <QString>
#include <array>

#include "app/state/orders/order_session.h"
#include "app/utils/log.h"

namespace kestrio {

OrderRoute routeOf(const Json& order) {
  // A non-object order or non-string source gives empty text, hence sync.
  const Json source = order.is_object() ? order.value("source", Json(nullptr)) : Json(nullptr);
  const std::string text = source.is_string() ? source.get<std::string>() : std::string();
  constexpr std::array<const char*, 4> kNeedProcessing = {"scanorder", "onlineorder", "zelmora", "thirdparty"};
  bool needsProcessing = false;
  for (const char* name : kNeedProcessing) needsProcessing = needsProcessing || text == name;
  if (!needsProcessing) return OrderRoute::sync;
  const Json processed = order.value("processed", Json(nullptr));
  // Only a boolean true counts; a missing flag or the text "true" leaves the order incoming.
  if (processed.is_boolean() && processed.get<bool>()) return OrderRoute::sync;
  if (text == "zelmora" || text == "thirdparty") return OrderRoute::incomingNotAuto;
  return OrderRoute::incoming;
}

QCoro::Task<bool> SyncOnlyIncomingHandler::handleIncoming(std::string orderId, Json order, std::optional<bool>) {
  logd(QStringLiteral("IncomingOrder"),
       QStringLiteral("Incoming order %1 added to the synced list unprocessed").arg(QString::fromStdString(orderId)));
  co_await orders_.addToSynced(std::move(orderId), std::move(order));
  // False even after a successful add, since nothing was processed.
  co_return false;
}

}  // namespace kestrio
