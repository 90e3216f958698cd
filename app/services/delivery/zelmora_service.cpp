/*
 * Calls the Zelmora HTTP endpoints with one API key and writes the store map through Supabase. The
 * HTTP methods share send, which returns the body of a 200 reply and turns other outcomes into a
 * logged std::runtime_error; those that read the body then check its JSON shape and fail the same
 * way. The store map write differs: a database error is logged and the call returns normally.
 */
#include "app/services/delivery/zelmora_service.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <memory>
#include <stdexcept>

#include "app/platform/supabase/supabase_client.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kZelmoraServiceTag = QStringLiteral("ZelmoraService");

// A refusal names the reply's body; a gateway's error page may be pages of HTML, and the
// message ends up on the admin pane and in the log.
constexpr int kZelmoraShownBody = 300;

std::string zelmoraShownBody(const QByteArray& body) {
  const QString text = QString::fromUtf8(body);
  // Length is counted in QString's UTF-16 units: 300 pass unchanged, while 301 become the first
  // 300 and an ellipsis.
  if (text.size() <= kZelmoraShownBody) return text.toStdString();
  return (text.left(kZelmoraShownBody) + QStringLiteral("\u2026")).toStdString();
}

// Logged, then thrown to the caller.
[[noreturn]] void zelmoraServiceFail(const char* line, const std::string& message) {
  loge(kZelmoraServiceTag, QString::fromLatin1(line), QString::fromStdString(message));
  throw std::runtime_error(message);
}

}  // namespace

ZelmoraService::ZelmoraService(QString apiKey, ZelmoraEndpoints endpoints, QNetworkAccessManager& network)
    : authorization_(std::move(apiKey)), endpoints_(std::move(endpoints)), network_(&network) {}

// The strings are taken by value because the request outlives the call. what and errorLine are
// bare pointers read after the wait, so callers must pass string literals or other text that lives
// as long.
QCoro::Task<QByteArray> ZelmoraService::send(QByteArray method, QString url, QByteArray body, const char* what,
                                             const char* errorLine) {
  if (!network_) zelmoraServiceFail(errorLine, std::string("Failed to ") + what + ": no network");
  QNetworkRequest request{QUrl(url)};
  // The key goes out as it stands, with no scheme word such as "Bearer" before it.
  request.setRawHeader("Authorization", authorization_.toUtf8());
  request.setRawHeader("Content-Type", "application/json");
  // Only the custom request carries the body; one given with GET would not be sent.
  QNetworkReply* raw = method == "GET" ? network_->get(request) : network_->sendCustomRequest(request, method, body);
  // Qt wants a reply freed with deleteLater, not deleted while its signals may still be running.
  // The unique_ptr does this on each way out, also when a failure below throws.
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(raw, [](QNetworkReply* r) { r->deleteLater(); });
  co_await qCoro(raw).waitForFinished();
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const QByteArray replyBody = reply->readAll();
  // No status means that no HTTP answer came, as with a refused connection, so the reply's error
  // text is the only explanation there is.
  if (!status.isValid())
    zelmoraServiceFail(errorLine, std::string("Failed to ") + what + ": " + reply->errorString().toStdString());
  // Other success codes fail here too: a 204 is reported like a 500.
  if (status.toInt() != 200)
    zelmoraServiceFail(errorLine, std::string("Failed to ") + what + ": " + std::to_string(status.toInt()) + " - " +
                                      zelmoraShownBody(replyBody));
  co_return replyBody;
}

QCoro::Task<Json> ZelmoraService::getRestaurant() {
  const QByteArray body = co_await send("GET", endpoints_.apiBase + QStringLiteral("/corp/pos/restaurant/detail/get"),
                                        {}, "get restaurant", "Error getting restaurant");
  // With exceptions off, unreadable text gives a discarded value, which is neither object nor
  // array. The one shape test below therefore covers broken JSON and a wrong type alike.
  Json record = Json::parse(body.toStdString(), nullptr, false);
  if (!record.is_object())
    zelmoraServiceFail("Error getting restaurant", "Failed to get restaurant: the reply is no JSON object");
  co_return record;
}

QCoro::Task<Json> ZelmoraService::getMenu() {
  const QByteArray body = co_await send("GET", endpoints_.gatewayBase + QStringLiteral("/menu/list"), {}, "get menu",
                                        "Error getting menu");
  Json menu = Json::parse(body.toStdString(), nullptr, false);
  if (!menu.is_array()) zelmoraServiceFail("Error getting menu", "Failed to get menu: the reply is no JSON array");
  co_return menu;
}

QCoro::Task<std::vector<Json>> ZelmoraService::listOrders(QDateTime start, QDateTime end,
                                                          std::vector<std::string> exclusion) {
  // Both bounds are sent as milliseconds since the epoch; a range of 24 hours puts them 86,400,000
  // apart.
  const QString url = endpoints_.gatewayBase + QStringLiteral("/restaurant/orders/list?start=%1&end=%2"
                                                              "&order_status=Pending&payment_status=APPROVED,PENDING")
                                                   .arg(start.toMSecsSinceEpoch())
                                                   .arg(end.toMSecsSinceEpoch());
  // Starts as an empty array, so with nothing to exclude the body holds [] and not null.
  Json request = {{"exclusion", Json::array()}};
  for (const std::string& id : exclusion) request["exclusion"].push_back(id);
  const QByteArray body =
      co_await send("POST", url, QByteArray::fromStdString(request.dump()), "list orders", "Error listing orders");
  const Json reply = Json::parse(body.toStdString(), nullptr, false);
  if (!reply.is_object()) zelmoraServiceFail("Error listing orders", "Failed to list orders: the reply is no JSON object");
  std::vector<Json> orders;
  auto it = reply.find("orders");
  // A reply without orders, or with null there, means none are pending and is no error.
  if (it == reply.end() || it->is_null()) co_return orders;
  if (!it->is_array()) zelmoraServiceFail("Error listing orders", "Failed to list orders: orders is no list");
  for (const Json& order : *it) {
    // One malformed entry fails the whole listing; the caller gets an exception, not the orders
    // collected so far.
    if (!order.is_object()) zelmoraServiceFail("Error listing orders", "Failed to list orders: an order is no map");
    orders.push_back(order);
  }
  co_return orders;
}

QCoro::Task<> ZelmoraService::acceptOrder(std::string orderId) { co_await updateOrderStatus(std::move(orderId)); }

QCoro::Task<> ZelmoraService::updateOrderStatus(std::string orderId) {
  const QString url = endpoints_.gatewayBase + QStringLiteral("/restaurant/status/") +
                      QString::fromStdString(orderId) + QStringLiteral("/update");
  // The reply's body is ignored, since a 200 is enough. Anything else throws out of acceptOrder,
  // and ZelmoraManager then leaves the order in its box for another try.
  co_await send("PATCH", url, R"({"state":"Accepted"})", "update order status", "Error updating order status");
}

QCoro::Task<> ZelmoraService::upsertStoreMap(supabase::SupabaseClient& client, QString zelmoraStoreId,
                                             std::optional<QString> stationId, QString storeId) {
  Json row = Json::object();
  row["zelmora_store_id"] = zelmoraStoreId.toStdString();
  row["store_id"] = storeId.toStdString();
  // Without a station an explicit null is written, not a missing column, so an update of an
  // existing row clears the station it had.
  row["station_id"] = stationId ? Json(stationId->toStdString()) : Json();
  row["is_active"] = true;
  supabase::PostgrestQuery query = client.from(QStringLiteral("zelmora_store_map"));
  query.upsert(std::move(row), QStringLiteral("zelmora_store_id"));
  const auto result = co_await query.execute();
  if (!result.ok())
    loge(kZelmoraServiceTag, QStringLiteral("Error upserting zelmora_store_map"), result.error().toString());
}

}  // namespace kestrio
