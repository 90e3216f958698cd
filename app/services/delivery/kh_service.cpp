/*
 * Carries the KitchenHub calls to one backend function and reads or updates the order rows through
 * the same client. A function call has one path: a public method builds its parameters, invoke
 * posts what khProxyBody makes of them, and khProxyReply turns the answer into an object or an
 * exception. Failures on that path are logged and rethrown, whereas the table operations log and
 * come back empty-handed. KhAdminClient builds a short-lived KhService per call, so a key chosen
 * by the caller takes the same path.
 */
#include "app/services/delivery/kh_service.h"

#include <QDateTime>
#include <stdexcept>

#include "app/platform/supabase/supabase_client.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kKhServiceTag = QStringLiteral("KhService");

// Objects also fall to the default, but khProxyReply has returned or thrown for them, and for
// null, before it asks for a name.
std::string khKindName(const Json& data) {
  switch (data.type()) {
    case Json::value_t::array: return "list";
    case Json::value_t::string: return "text";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "number";
    default: return "null";
  }
}

}  // namespace

Json khProxyBody(const QString& action, const QString& storeId, const Json& params) {
  Json body = Json::object();
  body["action"] = action.toStdString();
  body["is_demo"] = false;
  body["kestrio_store_id"] = storeId.toStdString();
  // Anything but an object, null included, adds nothing and leaves the three fixed keys as the
  // whole body.
  if (params.is_object())
    for (const auto& [key, value] : params.items()) body[key] = value;
  return body;
}

Json khProxyReply(const QString& action, const std::optional<Json>& data) {
  if (!data || data->is_null()) throw std::runtime_error("No data from kh-api-proxy (" + action.toStdString() + ")");
  if (data->is_object()) {
    // The key's presence decides, not its value: {"error":"closed"} gives "kh-api-proxy error:
    // closed", and {"error":{"code":5}} gives the object's JSON text, since only a string can be
    // read as one.
    auto error = data->find("error");
    if (error != data->end())
      throw std::runtime_error("kh-api-proxy error: " + (error->is_string() ? error->get<std::string>() : error->dump()));
    return *data;
  }
  throw std::runtime_error("Unexpected response type: " + khKindName(*data));
}

KhService::KhService(QString khStoreId, QString storeId, supabase::SupabaseClient& client)
    : khStoreId_(std::move(khStoreId)), storeId_(std::move(storeId)), client_(client) {}

// The arguments are taken by value because the coroutine still needs them after it suspends.
// errorLine is only a pointer, so it must stay valid until the task ends; the callers pass
// literals.
QCoro::Task<Json> KhService::invoke(QString action, Json params, const char* errorLine) {
  try {
    const QByteArray method("POST");
    supabase::FunctionsClient functions = client_.functions();
    const auto result = co_await functions.invoke(QStringLiteral("kh-api-proxy"), khProxyBody(action, storeId_, params),
                                                  method, supabase::HeaderList());
    if (!result.ok()) throw std::runtime_error(result.error().toString().toStdString());
    const supabase::FunctionResponse& response = result.value();
    std::optional<Json> data;
    // A null reply becomes an empty optional; khProxyReply treats both alike.
    if (!response.json.is_null()) data = response.json;
    co_return khProxyReply(action, data);
  } catch (const std::exception& e) {
    // Refused calls and replies that khProxyReply rejects both end here, so each is logged once
    // with its method's own line and the awaiting caller still gets the same exception.
    loge(kKhServiceTag, QString::fromLatin1(errorLine), QString::fromUtf8(e.what()));
    throw;
  }
}

QCoro::Task<Json> KhService::getMenu() {
  Json params{{"store_id", khStoreId_.toStdString()}};
  co_return co_await invoke(QStringLiteral("getMenu"), std::move(params), "Error getting menu");
}

QCoro::Task<Json> KhService::getStore() {
  Json params{{"store_id", khStoreId_.toStdString()}};
  co_return co_await invoke(QStringLiteral("getStore"), std::move(params), "Error getting store");
}

QCoro::Task<Json> KhService::acceptOrder(QString khOrderId, int prepMinutes) {
  Json params{{"order_id", khOrderId.toStdString()}, {"prep_time_minutes", prepMinutes}};
  co_return co_await invoke(QStringLiteral("acceptOrder"), std::move(params), "Error accepting order");
}

// Moves the row out of "received", which is what fetchReceivedOrders selects. If the update fails
// the row keeps its status and can be fetched again while it is inside the time window.
QCoro::Task<> KhService::markOrderFetched(QString orderId) {
  supabase::PostgrestQuery query = client_.from(QStringLiteral("kh_orders"));
  Json values{{"status", "fetched"}};
  // The order_id filter is what confines the update to one order.
  query.update(std::move(values)).eq(QStringLiteral("order_id"), orderId.toStdString());
  const auto result = co_await query.execute();
  if (!result.ok()) loge(kKhServiceTag, QStringLiteral("Error marking kh_order fetched"), result.error().toString());
}

QCoro::Task<std::vector<Json>> KhService::fetchReceivedOrders(std::vector<QString> khStoreIds) {
  std::vector<Json> rows;
  // No stores means no request at all.
  if (khStoreIds.empty()) co_return rows;
  Json ids = Json::array();
  for (const QString& id : khStoreIds) ids.push_back(id.toStdString());
  // 86400 s is 24 h, counted in UTC: at 2026-03-02T10:00:00.000Z the bound is
  // 2026-03-01T10:00:00.000Z.
  const QString since = QDateTime::currentDateTimeUtc().addSecs(-86400).toString(Qt::ISODateWithMs);
  supabase::PostgrestQuery query = client_.from(QStringLiteral("kh_orders"));
  query.select()
      .in(QStringLiteral("store_id"), ids)
      .eq(QStringLiteral("status"), "received")
      .gte(QStringLiteral("created_at"), since.toStdString())
      .order(QStringLiteral("created_at"), true)
      .limit(100);
  const auto result = co_await query.execute();
  if (!result.ok()) {
    loge(kKhServiceTag, QStringLiteral("Error fetching received kh_orders"), result.error().toString());
    // The caller sees the same empty list for a failure as for no orders; only the log tells them
    // apart.
    co_return rows;
  }
  if (result.value().data.is_array())
    for (const Json& row : result.value().data) rows.push_back(row);
  co_return rows;
}

QCoro::Task<std::optional<Json>> KhService::fetchOrderById(QString orderId) {
  supabase::PostgrestQuery query = client_.from(QStringLiteral("kh_orders"));
  query.select().eq(QStringLiteral("order_id"), orderId.toStdString()).maybeSingle();
  const auto result = co_await query.execute();
  if (!result.ok()) {
    loge(kKhServiceTag, QStringLiteral("Error fetching kh_order"), result.error().toString());
    co_return std::nullopt;
  }
  const Json& row = result.value().data;
  // With maybeSingle no match is not an error, so a missing row shows up here as data that is no
  // object.
  if (!row.is_object()) co_return std::nullopt;
  co_return row;
}

QCoro::Task<> KhService::upsertStoreMap(supabase::SupabaseClient& client, QString khStoreId,
                                        std::optional<QString> stationId, QString storeId) {
  Json row = Json::object();
  row["kh_store_id"] = khStoreId.toStdString();
  row["store_id"] = storeId.toStdString();
  // Without a station the key is still sent, as null, so an existing row loses its old station.
  row["station_id"] = stationId ? Json(stationId->toStdString()) : Json();
  row["is_active"] = true;
  supabase::PostgrestQuery query = client.from(QStringLiteral("kh_store_map"));
  // Conflicts are settled on kh_store_id: mapping the same KitchenHub store again changes its row
  // and adds no second one.
  query.upsert(std::move(row), QStringLiteral("kh_store_id"));
  const auto result = co_await query.execute();
  if (!result.ok()) loge(kKhServiceTag, QStringLiteral("Error upserting kh_store_map"), result.error().toString());
}

QCoro::Task<Json> KhAdminClient::getStore(QString khStoreId) {
  // The service lives in this coroutine's frame, so its task must be awaited here; handing the
  // task out directly would leave it pointing at a destroyed service.
  KhService service(std::move(khStoreId), storeId_, client_);
  co_return co_await service.getStore();
}

QCoro::Task<Json> KhAdminClient::getMenu(QString khStoreId) {
  KhService service(std::move(khStoreId), storeId_, client_);
  co_return co_await service.getMenu();
}

QCoro::Task<> KhAdminClient::upsertStoreMap(QString khStoreId, std::optional<QString> stationId, QString storeId) {
  co_await KhService::upsertStoreMap(client_, std::move(khStoreId), std::move(stationId), std::move(storeId));
}

}  // namespace kestrio
