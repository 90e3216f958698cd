#include "app/services/kitchen/kds_job_service.h"

#include <stdexcept>

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/kitchen/kitchen_routing.h"
#include "app/utils/biz_date.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("KDS");

const Json& field(const Json& map, const char* key) {
  static const Json kNull;
  if (!map.is_object()) return kNull;
  auto it = map.find(key);
  return it == map.end() ? kNull : *it;
}

std::string textOf(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return value.dump();
}

Json textOrNull(const Json& value) { return value.is_null() ? Json() : Json(textOf(value)); }

int dailySeqOf(const Json& value) {
  if (value.is_number()) return static_cast<int>(value.get<double>());
  if (value.is_string()) {
    bool ok = false;
    const int n = QString::fromStdString(value.get<std::string>()).trimmed().toInt(&ok);
    return ok ? n : 0;
  }
  return 0;
}

QCoro::Task<std::optional<QString>> insertJobRow(supabase::SupabaseClient& client, Json row) {
  const QString table = QStringLiteral("kds_jobs");
  const QString columns = QStringLiteral("id");
  Json rows = Json::array();
  rows.push_back(std::move(row));
  supabase::PostgrestQuery query = client.from(table);
  query.insert(std::move(rows)).select(columns);
  auto result = co_await query.execute();
  if (!result.ok()) throw std::runtime_error(result.error().toString().toStdString());
  const Json& data = result->data;
  const Json& first = data.is_array() && !data.empty() ? data[0] : data;
  const std::string id = textOf(field(first, "id"));
  if (id.empty()) co_return std::nullopt;
  co_return QString::fromStdString(id);
}

}  // namespace

std::vector<KdsJobGroup> KdsJobService::_groupDetailsByStation(const Json& details) {
  std::vector<KdsJobGroup> out;
  for (kitchen::RouteGroup& g : kitchen::routeDetails(details, kitchen::kKdsKeys))
    out.push_back(KdsJobGroup{QString::fromStdString(g.name), std::move(g.lines)});
  return out;
}

Json KdsJobService::_jobRow(const QDateTime& now, const KdsJobGroup& group, const Json& order, const QString& orderId,
                            const Context& context) {
  const std::string at = now.toUTC().toString(Qt::ISODateWithMs).toStdString();
  const Json& data = field(order, "data");
  return Json{{"store_id", context.storeId.toStdString()},
              {"order_id", orderId.toStdString()},
              {"station_id", group.stationId.toStdString()},
              {"y_m_d", y_m_d(context.workflow, now.toLocalTime())},
              {"daily_seq", dailySeqOf(field(order, "daily_seq"))},
              {"job_type", "kds"},
              {"status", "pending"},
              {"items", group.items},
              {"order_type", textOf(field(order, "kind"))},
              {"table_no", textOrNull(field(data, "table_no"))},
              {"guest_name", textOrNull(field(data, "guest_name"))},
              {"created_at", at},
              {"updated_at", at}};
}

QCoro::Task<std::optional<QString>> KdsJobService::_createJob(QDateTime now, KdsJobGroup group, Json order,
                                                              QString orderId, Context context) {
  Json row = _jobRow(now, group, order, orderId, context);
  std::optional<QString> id;
  try {
    id = co_await context.insert(std::move(row));
  } catch (const std::exception& e) {
    loge(kTag, QStringLiteral("KDS: Failed to insert job: %1").arg(QString::fromUtf8(e.what())));
    co_return std::nullopt;
  }
  if (!id || id->isEmpty()) {
    logw(kTag, QStringLiteral("KDS: Job created but no ID returned"));
    co_return std::nullopt;
  }
  co_return id;
}

QCoro::Task<std::vector<QString>> KdsJobService::createJobs(Json order, Context context) {
  co_return co_await createJobsAt(std::move(order), std::move(context), QDateTime::currentDateTimeUtc());
}

QCoro::Task<std::vector<QString>> KdsJobService::createJobsAt(Json order, Context context, QDateTime now) {
  std::vector<QString> ids;
  const QString orderId = QString::fromStdString(textOf(field(order, "uuid")));
  if (orderId.isEmpty()) {
    logw(kTag, QStringLiteral("KDS: Order missing ID"));
    co_return ids;
  }
  const Json& details = field(field(order, "data"), "details");
  if (!details.is_array() || details.empty()) {
    logd(kTag, QStringLiteral("KDS: Order has no details"));
    co_return ids;
  }
  std::vector<KdsJobGroup> groups = _groupDetailsByStation(details);
  if (groups.empty()) {
    logd(kTag, QStringLiteral("KDS: No KDS routing found in order details"));
    co_return ids;
  }
  for (KdsJobGroup& group : groups) {
    try {
      std::optional<QString> id = co_await _createJob(now, std::move(group), order, orderId, context);
      if (id) ids.push_back(*id);
    } catch (const std::exception& e) {
      loge(kTag, QStringLiteral("KDS: Failed to create job: %1").arg(QString::fromUtf8(e.what())));
    }
  }
  logd(kTag, QStringLiteral("KDS: Created %1 jobs for order %2").arg(ids.size()).arg(orderId));
  co_return ids;
}

KdsJobService::RowInserter KdsJobService::backendInserter(supabase::SupabaseClient& client) {
  return [&client](Json row) { return insertJobRow(client, std::move(row)); };
}

}  // namespace kestrio
