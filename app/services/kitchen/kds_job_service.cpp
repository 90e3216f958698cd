/*
 * Turns a sent order's lines into one job row per kitchen display station, inserts them through
 * the Context's inserter and keeps failed rows in a local box. createJobsAt checks the order,
 * groups its lines, has retryKept try earlier rows, then calls _createJob per station.
 * insertedKdsRow turns a failed insert into an empty result, so one refused row does not stop the
 * rest. The id chosen in _jobRow is both the backend's duplicate check and the backlog's key, so a
 * kept row must be retried unchanged.
 */
#include "app/services/kitchen/kds_job_service.h"

#include <QUuid>
#include <stdexcept>

#include "app/domain/orders/ticket_number.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/kitchen/kitchen_routing.h"
#include "app/utils/biz_date.h"
#include "app/utils/json_text.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("KDS");

// Strings come back without JSON quotes, null as empty text and other values in their JSON form,
// so a table number stored as 5 or as "5" gives the same text.
std::string textOf(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  return value.dump();
}

Json textOrNull(const Json& value) { return value.is_null() ? Json() : Json(textOf(value)); }

// Fractions are cut off, so 9.7 gives 9. Text must be a whole integer once trimmed: "8" gives 8,
// while the texts "9.7" and "x" give 0, as does a missing number.
int dailySeqOf(const Json& value) {
  if (value.is_number()) return static_cast<int>(value.get<double>());
  if (value.is_string()) {
    bool ok = false;
    const int n = QString::fromStdString(value.get<std::string>()).trimmed().toInt(&ok);
    return ok ? n : 0;
  }
  return 0;
}

const std::string kKdsBacklogKey = "kds_job_backlog";

QCoro::Task<std::optional<QString>> insertJobRow(supabase::SupabaseClient& client, Json row) {
  const QString table = QStringLiteral("kds_jobs");
  const QString columns = QStringLiteral("id");
  // Read before the row is moved into the array below, after which its fields can no longer be
  // relied on.
  const std::string chosen = textOf(jsonField(row, "id"));
  Json rows = Json::array();
  rows.push_back(std::move(row));
  supabase::PostgrestQuery query = client.from(table);
  // A row tried again after an answer that was lost is already there: it is skipped,
  // never stored twice.
  query.upsert(std::move(rows), QStringLiteral("id"), true).select(columns);
  auto result = co_await query.execute();
  if (!result.ok()) throw std::runtime_error(result.error().toString().toStdString());
  const Json& data = result->data;
  const Json& first = data.is_array() && !data.empty() ? data[0] : data;
  std::string id = textOf(jsonField(first, "id"));
  // A skipped duplicate may bring back no row, so a successful answer without an id counts as
  // inserted under the id that was sent. Otherwise a row already stored would be kept and tried
  // again.
  if (id.empty()) id = chosen;
  if (id.empty()) co_return std::nullopt;
  co_return QString::fromStdString(id);
}

// One row into the backend: the id it answered with, none when it did not go in.
QCoro::Task<std::optional<QString>> insertedKdsRow(const KdsJobService::Context& context, Json row) {
  // The co_await has to sit inside the try, because a failed insert surfaces there. An exception
  // and a missing id both end as an empty result, which callers treat as not inserted.
  try {
    std::optional<QString> id = co_await context.insert(std::move(row));
    if (id && !id->isEmpty()) co_return id;
    logw(kTag, QStringLiteral("KDS: Job created but no ID returned"));
  } catch (const std::exception& e) {
    loge(kTag, QStringLiteral("KDS: Failed to insert job: %1").arg(QString::fromUtf8(e.what())));
  }
  co_return std::nullopt;
}

}  // namespace

KdsJobBacklog::KdsJobBacklog(std::shared_ptr<LocalBox> box) : box_(std::move(box)) {}

// Gives copies of the rows, so a caller may call drop() while walking the result.
std::vector<Json> KdsJobBacklog::rows() const {
  std::vector<Json> out;
  const std::optional<Json> kept = box_ ? box_->get(kKdsBacklogKey) : std::nullopt;
  if (kept && kept->is_object())
    for (const auto& [id, row] : kept->items()) out.push_back(row);
  return out;
}

// Rewrites the whole kept object under one key. A row with an id already kept replaces that entry,
// so keeping it again does not add a second one.
void KdsJobBacklog::keep(const Json& row) {
  if (!box_) return;
  Json kept = box_->get(kKdsBacklogKey).value_or(Json::object());
  if (!kept.is_object()) kept = Json::object();
  kept[textOf(jsonField(row, "id"))] = row;
  if (!box_->putSync(kKdsBacklogKey, kept).ok())
    loge(kTag, QStringLiteral("KDS: Could not keep a job for another try"));
}

void KdsJobBacklog::drop(const std::string& id) {
  if (!box_) return;
  Json kept = box_->get(kKdsBacklogKey).value_or(Json::object());
  if (!kept.is_object() || !kept.contains(id)) return;
  kept.erase(id);
  if (!box_->putSync(kKdsBacklogKey, kept).ok()) loge(kTag, QStringLiteral("KDS: Could not drop a job that went in"));
}

std::vector<KdsJobGroup> KdsJobService::_groupDetailsByStation(const Json& details) {
  std::vector<KdsJobGroup> out;
  for (kitchen::RouteGroup& g : kitchen::routeDetails(details, kitchen::kKdsKeys))
    out.push_back(KdsJobGroup{QString::fromStdString(g.name), std::move(g.lines)});
  return out;
}

// Each call draws a new id, so call it once per station and send. Building the row afresh for a
// retry would defeat the duplicate check.
Json KdsJobService::_jobRow(const QDateTime& now, const KdsJobGroup& group, const Json& order, const QString& orderId,
                            const Context& context) {
  // Timestamps are UTC, while the business date is worked out from local time, because the two can
  // fall on different days: 22:30 at UTC-5 is stored as 03:30 of the next day.
  const std::string at = now.toUTC().toString(Qt::ISODateWithMs).toStdString();
  const Json& data = jsonField(order, "data");
  Json row{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
           {"store_id", context.storeId.toStdString()},
           {"order_id", orderId.toStdString()},
           {"station_id", group.stationId.toStdString()},
           {"y_m_d", y_m_d(context.workflow, now.toLocalTime())},
           {"daily_seq", dailySeqOf(jsonField(order, "daily_seq"))},
           {"job_type", "kds"},
           {"status", "pending"},
           {"items", group.items},
           {"order_type", textOf(jsonField(order, "kind"))},
           {"table_no", textOrNull(jsonField(data, "table_no"))},
           {"guest_name", textOrNull(jsonField(data, "guest_name"))},
           {"created_at", at},
           {"updated_at", at}};
  // Sent before the backend numbered it: the display shows the number on the ticket.
  if (std::optional<std::string> local = localNumberShown(order)) row["local_seq"] = *local;
  return row;
}

QCoro::Task<std::optional<QString>> KdsJobService::_createJob(QDateTime now, KdsJobGroup group, Json order,
                                                              QString orderId, Context context) {
  Json row = _jobRow(now, group, order, orderId, context);
  const QString id = QString::fromStdString(textOf(jsonField(row, "id")));
  // The row is passed as a copy, so the same row with the same id is still here to keep if the
  // insert fails.
  const std::optional<QString> inserted = co_await insertedKdsRow(context, row);
  if (inserted) co_return inserted;
  if (context.backlog) {
    context.backlog->keep(row);
    logi(kTag, QStringLiteral("KDS: Job %1 for %2 kept for another try").arg(id, group.stationId));
  }
  co_return std::nullopt;
}

QCoro::Task<int> KdsJobService::retryKept(Context context) {
  if (!context.backlog) co_return 0;
  int left = 0;
  for (const Json& row : context.backlog->rows()) {
    const std::optional<QString> inserted = co_await insertedKdsRow(context, row);
    if (inserted.has_value()) {
      // Dropped only after the insert went in: a stop between the two steps leaves the row kept,
      // and its id makes the next try a skipped duplicate. The other order could lose the row.
      context.backlog->drop(textOf(jsonField(row, "id")));
      logi(kTag, QStringLiteral("KDS: Kept job %1 went in").arg(QString::fromStdString(textOf(jsonField(row, "id")))));
    } else {
      ++left;
    }
  }
  co_return left;
}

QCoro::Task<KdsJobReport> KdsJobService::createJobs(Json order, Context context) {
  co_return co_await createJobsAt(std::move(order), std::move(context), QDateTime::currentDateTimeUtc());
}

QCoro::Task<KdsJobReport> KdsJobService::createJobsAt(Json order, Context context, QDateTime now) {
  KdsJobReport report;
  const QString orderId = QString::fromStdString(textOf(jsonField(order, "uuid")));
  if (orderId.isEmpty()) {
    logw(kTag, QStringLiteral("KDS: Order missing ID"));
    co_return report;
  }
  const Json& details = jsonField(jsonField(order, "data"), "details");
  if (!details.is_array() || details.empty()) {
    logd(kTag, QStringLiteral("KDS: Order has no details"));
    co_return report;
  }
  std::vector<KdsJobGroup> groups = _groupDetailsByStation(details);
  // The returns up to here come before the retry, so an order with nothing for a display leaves
  // the kept rows untried.
  if (groups.empty()) {
    logd(kTag, QStringLiteral("KDS: No KDS routing found in order details"));
    co_return report;
  }
  // Earlier sends' rows first, so a display gets its orders in the order they were sent.
  // Rows still refused stay kept for the next send; this send's own rows follow either way.
  (void)co_await retryKept(context);
  for (KdsJobGroup& group : groups) {
    // Copied before the group is moved away, because the report and both failure paths still need
    // the station.
    const QString station = group.stationId;
    try {
      std::optional<QString> id = co_await _createJob(now, std::move(group), order, orderId, context);
      if (id) {
        report.ids.push_back(*id);
      } else {
        report.unreached.push_back(station);
      }
    } catch (const std::exception& e) {
      loge(kTag, QStringLiteral("KDS: Failed to create job: %1").arg(QString::fromUtf8(e.what())));
      report.unreached.push_back(station);
    }
  }
  logd(kTag, QStringLiteral("KDS: Created %1 jobs for order %2").arg(report.ids.size()).arg(orderId));
  co_return report;
}

// The inserter holds the client by reference, so the client must outlive the inserter and the
// tasks it starts.
KdsJobService::RowInserter KdsJobService::backendInserter(supabase::SupabaseClient& client) {
  return [&client](Json row) { return insertJobRow(client, std::move(row)); };
}

}  // namespace kestrio
