/*
 * Turns one order into a single pending kds_jobs row, inserts it and reports the outcome as a
 * bool, so a failed insert reaches the caller as false after being logged.
 */
#include "app/services/kitchen/print_job_queue.h"

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/utils/log.h"

namespace kestrio {

QCoro::Task<bool> queueRemotePrint(supabase::SupabaseClient& client, QString storeId, Json order, QString printType,
                                   QString station) {
  // One branch is a temporary, so seq is bound to a copy that stays valid after order is moved
  // from below.
  const Json& seq = order.is_object() && order.contains("daily_seq") ? order["daily_seq"] : Json();
  Json row = Json::object();
  row["store_id"] = storeId.toStdString();
  row["order_id"] = order.value("uuid", Json("")).is_string() ? order.value("uuid", std::string()) : std::string();
  row["station_id"] = station.toStdString();
  // A daily_seq of 12.0 is stored as 12 and -1 stays -1; a missing or non-numeric one becomes 0.
  row["daily_seq"] = seq.is_number() ? static_cast<int>(seq.get<double>()) : 0;
  row["job_type"] = printType.toStdString();
  row["status"] = "pending";
  Json items = Json::object();
  items["print_type"] = printType.toStdString();
  // Moved only now, since the uuid above is still read from order.
  items["order"] = std::move(order);
  row["items"] = std::move(items);
  Json rows = Json::array();
  rows.push_back(std::move(row));
  const QString table = QStringLiteral("kds_jobs");
  supabase::PostgrestQuery query = client.from(table);
  query.insert(std::move(rows));
  auto result = co_await query.execute();
  if (!result.ok()) {
    loge(QStringLiteral("PrintJob"), QStringLiteral("Failed to queue %1 print for station %2: %3")
                                         .arg(printType, station, result.error().toString()));
    co_return false;
  }
  co_return true;
}

}  // namespace kestrio
