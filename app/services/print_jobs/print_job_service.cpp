#include "app/services/print_jobs/print_job_service.h"

#include <QUuid>

#include "app/platform/supabase/supabase_client.h"
#include "app/utils/biz_date.h"
#include "app/utils/log.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

const QString kPrintJobServiceTag = QStringLiteral("PrintJob");
const Json kNone;

const Json& at(const Json& map, const std::string& key) {
  return map.is_object() && map.contains(key) ? map.at(key) : kNone;
}

std::string textOf(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return numberText(value);
  return {};
}

Json textOrNull(const Json& value) { return value.is_null() ? Json() : Json(textOf(value)); }

}  // namespace

PrintJobService::PrintJobService(supabase::SupabaseClient& client, QString storeId, std::function<Json()> workflowData,
                                 OnQueued onQueued)
    : client_(client),
      storeId_(std::move(storeId)),
      workflowData_(std::move(workflowData)),
      onQueued_(std::move(onQueued)) {}

Json PrintJobService::row(const Json& order, const QString& printType, const QString& targetStation, const Json& extra,
                          const QDateTime& now) const {
  const Json& data = at(order, "data").is_object() ? order.at("data") : Json::object();
  Json workflow = workflowData_ ? workflowData_() : Json::object();
  if (!workflow.is_object()) workflow = Json::object();
  Json items = {{"print_type", printType.toStdString()}, {"order", order}};
  if (extra.is_object())
    for (const auto& [key, value] : extra.items()) items[key] = value;
  const std::string stamp = now.toUTC().toString(Qt::ISODateWithMs).toStdString();
  const Json& seq = at(order, "daily_seq");
  // A truncated number, or numeric text read as a whole number.
  const std::int64_t dailySeq = seq.is_number() ? safeInt(seq, 0) : parseInt64(textOf(seq)).value_or(0);
  return Json{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
              {"store_id", storeId_.toStdString()},
              {"order_id", textOf(at(order, "uuid"))},
              {"station_id", targetStation.toStdString()},
              {"y_m_d", y_m_d(workflow, now)},
              {"daily_seq", dailySeq},
              {"job_type", printType.toStdString()},
              {"status", "pending"},
              {"items", std::move(items)},
              {"order_type", textOf(at(order, "kind"))},
              {"table_no", textOrNull(at(data, "table_no"))},
              {"guest_name", textOrNull(at(data, "guest_name"))},
              {"created_at", stamp},
              {"updated_at", stamp}};
}

QCoro::Task<bool> PrintJobService::queue(Json order, QString printType, QString targetStation, Json extra) {
  const Json inserted = row(order, printType, targetStation, extra, QDateTime::currentDateTime());
  auto result = co_await client_.from(QStringLiteral("kds_jobs")).insert(inserted).execute();
  if (!result.ok()) {
    loge(kPrintJobServiceTag, QStringLiteral("PrintJob: Failed to queue job: %1\n").arg(result.error().toString()));
    co_return false;
  }
  logd(kPrintJobServiceTag, QStringLiteral("PrintJob: Queued %1 job for station %2 (order %3)")
                 .arg(printType, targetStation, QString::fromStdString(textOf(at(order, "uuid")))));
  if (onQueued_)
    onQueued_(QueuedPrintJob{QString::fromStdString(inserted.at("id").get<std::string>()), printType, targetStation,
                             std::move(order)});
  co_return true;
}

}  // namespace kestrio
