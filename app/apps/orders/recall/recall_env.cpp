/*
 * Gives the recall screens short helpers for navigation and for reading the store, where a missing
 * store, settings document or navigation callback yields an empty value or no action.
 */
#include "app/apps/orders/recall/recall_env.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "app/state/store/store_context.h"

namespace kestrio {

std::string RecallEnv::storeId() const { return page.store ? page.store->storeId().toStdString() : std::string(); }

OrderScreen RecallEnv::screen(QWidget* widget) const {
  OrderScreen s;
  s.page = widget;
  s.store = page.store;
  s.orders = page.orders;
  s.snacks = page.snacks;
  s.otp = page.otp;
  s.timecards = page.timecards;
  s.services = page.services;
  return s;
}

void RecallEnv::go(const QString& route, const Json& extra) const {
  const auto& show = open ? open : page.go;
  if (!show) return;
  // extra is converted by way of its JSON text; anything but an object arrives as an invalid
  // QVariant.
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(extra.dump()));
  show(route, doc.isObject() ? QVariant(doc.object().toVariantMap()) : QVariant());
}

void RecallEnv::openOrder(const std::string& orderId, const std::string& op) const {
  const Json extra{{"initialEvent", {{"op", op}, {"order_id", orderId}, {"from", "recall"}}}};
  // Order 42 of store 7 gives /s/7/orders/42.
  go(QStringLiteral("/s/%1/orders/%2").arg(QString::fromStdString(storeId()), QString::fromStdString(orderId)),
     extra);
}

Json RecallEnv::settingsData(const std::string& key) const {
  // Returns a copy, so callers can look up keys without checking for a missing document first.
  const Json* data = page.settingsData(key);
  return data && data->is_object() ? *data : Json::object();
}

bool RecallEnv::recallByServer() const { return page.flag("workflow", "recall_by_server"); }

std::string RecallEnv::currentServer() const {
  if (!page.store || !page.store->server()) return {};
  return page.store->server()->toStdString();
}

}  // namespace kestrio
