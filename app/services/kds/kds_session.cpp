#include "app/services/kds/kds_session.h"

#include <QDateTime>
#include <QPointer>
#include <algorithm>

#include "app/platform/local_box.h"
#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/kds/kds_print_service.h"
#include "app/state/settings_documents.h"
#include "app/state/store_settings_session.h"
#include "app/state/settings_values.h"
#include "app/utils/biz_date.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

using settings::member;

const QString kKdsSessionTag = QStringLiteral("KdsSession");

std::string text(const Json& value) { return settings::textOr(value); }

bool finished(const std::string& status) { return status == "served" || status == "cancelled"; }

std::optional<QDateTime> createdAt(const Json& job) {
  const QDateTime at =
      QDateTime::fromString(QString::fromStdString(text(member(job, "created_at"))), Qt::ISODateWithMs);
  if (!at.isValid()) return std::nullopt;
  return at;
}

Json statusChange(const QString& status, const QString& at) {
  return Json{{"status", status.toStdString()}, {"updated_at", at.toStdString()}};
}

QString nowUtcText() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// Done marks are local to this display: an update of the row keeps the ones already set.
void keepDoneMarks(const Json& old, Json& fresh) {
  const Json& oldItems = member(old, "items");
  if (!oldItems.is_array() || !fresh.is_object() || !fresh.contains("items") || !fresh["items"].is_array()) return;
  Json& newItems = fresh["items"];
  const size_t n = std::min(oldItems.size(), newItems.size());
  for (size_t i = 0; i < n; ++i) {
    if (oldItems[i].is_object() && newItems[i].is_object() && settings::isTrue(member(oldItems[i], "done"))) {
      newItems[i]["done"] = true;
    }
  }
}

}  // namespace

bool areAllItemsDone(const Json& job) {
  const Json& items = member(job, "items");
  if (!items.is_array() || items.empty()) return false;
  int counted = 0;
  for (const Json& item : items) {
    if (!item.is_object()) continue;
    const std::string kind = text(member(item, "kind"));
    if (kind == "SEPARATOR" || kind == "NOTE") continue;
    ++counted;
    if (!settings::isTrue(member(item, "done"))) return false;
  }
  return counted > 0;
}

KdsSession::KdsSession(QString kdsId, QString station, QString storeId, Deps deps)
    : kdsId_(std::move(kdsId)),
      station_(std::move(station)),
      storeId_(std::move(storeId)),
      events_(deps.events),
      client_(deps.client),
      box_(std::move(deps.box)),
      documents_(deps.documents),
      print_(std::move(deps.print)),
      filterKey_(storeId_ + QLatin1Char(':') + kdsId_) {
  if (!print_) {
    print_ = [this](Json job, std::optional<QString> name, QString printerId) {
      return KdsPrintService::printJob(std::move(job), std::move(name), std::move(printerId), &documents_.printers(),
                                       documents_.store().curr({"data"}));
    };
  }
  loadCachedJobs();
  subscription_.emplace(
      events_, filterKey_, StoreEntityType::kdsJob, [this](const StoreEvent& event) { handleStoreEvent(event); }, this,
      [this] { fetchPendingJobs(); });
  logd(kKdsSessionTag, QStringLiteral("KDS Session: Registered handler for KDS job events (station %1)").arg(station_));
}

KdsSession::~KdsSession() { dispose(); }

void KdsSession::dispose() {
  if (disposed_) return;
  disposed_ = true;
  subscription_.reset();
}

void KdsSession::notify() {
  if (!disposed_) emit changed();
}

std::vector<Json> KdsSession::jobs() const {
  std::vector<Json> list;
  for (const auto& [id, job] : jobs_.items()) list.push_back(job);
  std::stable_sort(list.begin(), list.end(), [](const Json& a, const Json& b) {
    const auto ta = createdAt(a), tb = createdAt(b);
    return ta && tb && *ta < *tb;
  });
  return list;
}

std::vector<Json> KdsSession::activeJobs() const {
  std::vector<Json> list = jobs();
  list.erase(
      std::remove_if(list.begin(), list.end(), [](const Json& j) { return finished(text(member(j, "status"))); }),
      list.end());
  return list;
}

std::vector<Json> KdsSession::getJobsByStatus(const QString& status) const {
  std::vector<Json> list = jobs();
  const std::string wanted = status.toStdString();
  list.erase(
      std::remove_if(list.begin(), list.end(), [&](const Json& j) { return text(member(j, "status")) != wanted; }),
      list.end());
  return list;
}

void KdsSession::loadCachedJobs() {
  const auto stored = box_ ? box_->get(storageKey().toStdString()) : std::nullopt;
  if (!stored || !stored->is_string()) {
    logd(kKdsSessionTag, QStringLiteral("KDS Session: No cached jobs found for station %1").arg(station_));
    return;
  }
  jobs_ = Json::object();
  try {
    const Json decoded = Json::parse(stored->get<std::string>());
    if (!decoded.is_object()) throw std::invalid_argument("the cached jobs are not a map");
    for (const auto& [id, job] : decoded.items()) {
      if (!job.is_object()) throw std::invalid_argument("cached job " + id + " is not a map");
      jobs_[id] = job;
    }
    logd(kKdsSessionTag, QStringLiteral("KDS Session: Loaded %1 cached jobs for station %2").arg(jobs_.size()).arg(station_));
  } catch (const std::exception& e) {
    logd(kKdsSessionTag, QStringLiteral("KDS Session: Failed to load cached jobs: %1").arg(QString::fromUtf8(e.what())));
  }
  notify();
}

void KdsSession::persistJobs() {
  if (!box_) return;
  StorageResult written = box_->putSync(storageKey().toStdString(), Json(jobs_.dump()));
  if (!written.ok()) {
    logd(kKdsSessionTag,
         QStringLiteral("KDS Session: Failed to persist jobs: %1").arg(QString::fromStdString(written.message())));
  }
}

QString KdsSession::currentYmd() const {
  const Json& data = documents_.workflow().curr({"data"});
  return QString::fromStdString(y_m_d(data.is_object() ? data : Json::object()));
}

QCoro::Task<> KdsSession::refresh() { co_await fetchPendingJobs(); }

QCoro::Task<bool> KdsSession::fetchPendingJobs() {
  if (kdsId_.isEmpty()) {
    logd(kKdsSessionTag, QStringLiteral("KDS Session: No KDS ID for station %1").arg(station_));
    co_return true;
  }
  QPointer<KdsSession> self(this);
  isLoading_ = true;
  error_.reset();
  notify();
  // Only kitchen-display jobs: the station's remote print jobs share the table and
  // belong to the print-job session.
  auto result = co_await client_.from(QStringLiteral("kds_jobs"))
                    .select(QStringLiteral("*"))
                    .eq(QStringLiteral("store_id"), storeId_.toStdString())
                    .eq(QStringLiteral("station_id"), kdsId_.toStdString())
                    .eq(QStringLiteral("job_type"), "kds")
                    .eq(QStringLiteral("y_m_d"), currentYmd().toStdString())
                    .eq(QStringLiteral("status"), "pending")
                    .order(QStringLiteral("created_at"), true)
                    .execute();
  if (!self || disposed_) co_return false;
  bool ok = result.ok();
  if (!ok) {
    error_ = result.error().toString();
    logd(kKdsSessionTag, QStringLiteral("KDS Session: Failed to fetch pending jobs: %1").arg(*error_));
  } else {
    const Json rows = result->data.is_array() ? result->data : Json::array();
    for (const Json& row : rows) {
      const std::string id = text(member(row, "id"));
      if (id.empty()) continue;
      jobs_[id] = row;
      co_await updateJobStatus(QString::fromStdString(id), QStringLiteral("preparing"));
      if (!self || disposed_) co_return false;
    }
    persistJobs();
    logd(kKdsSessionTag, QStringLiteral("KDS Session: Fetched %1 pending jobs for station %2 (KDS ID: %3), auto-set to preparing")
                   .arg(rows.size())
                   .arg(station_, kdsId_));
  }
  isLoading_ = false;
  notify();
  co_return ok;
}

void KdsSession::handleStoreEvent(const StoreEvent& event) {
  if (disposed_) return;
  logd(kKdsSessionTag, QStringLiteral("KDS Session: Received %1 for job %2").arg(toText(event.eventType), event.entityId));
  switch (event.eventType) {
    case StoreEventType::insert:
      fetchAndAcknowledgeJob(event.entityId);
      break;
    case StoreEventType::update:
      fetchJob(event.entityId);
      break;
    case StoreEventType::remove:
      if (jobs_.erase(event.entityId.toStdString()) > 0) {
        persistJobs();
        notify();
      }
      break;
  }
}

QCoro::Task<KdsSession::JobRead> KdsSession::readJob(QString jobId) {
  auto result = co_await client_.from(QStringLiteral("kds_jobs"))
                    .select(QStringLiteral("*"))
                    .eq(QStringLiteral("id"), jobId.toStdString())
                    .single()
                    .execute();
  JobRead read;
  if (!result.ok()) {
    read.error = result.error().toString();
  } else if (text(member(result->data, "job_type")) == "kds") {
    read.row = result->data;
  }
  co_return read;
}

QCoro::Task<> KdsSession::fetchAndAcknowledgeJob(QString jobId) {
  QPointer<KdsSession> self(this);
  JobRead read = co_await readJob(jobId);
  if (!self || disposed_) co_return;
  if (!read.error.isEmpty()) {
    logd(kKdsSessionTag, QStringLiteral("KDS Session: Failed to fetch and acknowledge job %1: %2").arg(jobId, read.error));
    co_return;
  }
  if (read.row.is_null()) co_return;
  const std::string id = jobId.toStdString();
  const std::string status = text(member(read.row, "status"));
  if (status == "pending") {
    jobs_[id] = read.row;
    persistJobs();
    notify();
    const bool acknowledged = co_await updateJobStatus(jobId, QStringLiteral("preparing"));
    if (acknowledged && self) {
      logd(kKdsSessionTag, QStringLiteral("KDS Session: Auto-acknowledged job %1 (set to preparing)").arg(jobId));
    }
    co_return;
  }
  if (finished(status)) {
    jobs_.erase(id);
  } else {
    jobs_[id] = read.row;
  }
  persistJobs();
  notify();
}

QCoro::Task<> KdsSession::fetchJob(QString jobId) {
  QPointer<KdsSession> self(this);
  JobRead read = co_await readJob(jobId);
  if (!self || disposed_) co_return;
  if (!read.error.isEmpty()) {
    logd(kKdsSessionTag, QStringLiteral("KDS Session: Failed to fetch job %1: %2").arg(jobId, read.error));
    co_return;
  }
  if (read.row.is_null()) co_return;
  const std::string id = jobId.toStdString();
  if (finished(text(member(read.row, "status")))) {
    jobs_.erase(id);
  } else {
    if (jobs_.contains(id)) keepDoneMarks(jobs_[id], read.row);
    jobs_[id] = read.row;
  }
  persistJobs();
  notify();
}

QCoro::Task<bool> KdsSession::updateJobStatus(QString jobId, QString status) {
  QPointer<KdsSession> self(this);
  const QString now = nowUtcText();
  auto result = co_await client_.from(QStringLiteral("kds_jobs"))
                    .update(statusChange(status, now))
                    .eq(QStringLiteral("id"), jobId.toStdString())
                    .select(QStringLiteral("id"))
                    .execute();
  if (!self || disposed_) co_return false;
  QString failure;
  if (!result.ok()) {
    failure = result.error().toString();
  } else if (!result->data.is_array() || result->data.empty()) {
    // A row this member cannot see, or one already gone, updates nothing.
    failure = QStringLiteral("job %1 not found").arg(jobId);
  }
  if (!failure.isEmpty()) {
    logd(kKdsSessionTag, QStringLiteral("KDS Session: Failed to update job status: %1").arg(failure));
    co_return false;
  }
  const std::string id = jobId.toStdString();
  if (jobs_.contains(id)) {
    if (finished(status.toStdString())) {
      jobs_.erase(id);
    } else {
      jobs_[id]["status"] = status.toStdString();
      jobs_[id]["updated_at"] = now.toStdString();
    }
    persistJobs();
    notify();
  }
  logd(kKdsSessionTag, QStringLiteral("KDS Session: Updated job %1 to %2").arg(jobId, status));
  co_return true;
}

QCoro::Task<bool> KdsSession::markAsReady(QString jobId) {
  QPointer<KdsSession> self(this);
  const std::string id = jobId.toStdString();
  const std::optional<Json> job = jobs_.contains(id) ? std::optional<Json>(jobs_[id]) : std::nullopt;
  const bool updated = co_await updateJobStatus(jobId, QStringLiteral("ready"));
  if (updated && job && self && !disposed_) co_await triggerAutoPrint(*job);
  co_return updated;
}

QCoro::Task<> KdsSession::triggerAutoPrint(Json job) {
  const Json& stations = documents_.kds().curr({"data", "stations"});
  const Json& entry = member(stations, kdsId_.toStdString());
  if (!stations.is_object() || !entry.is_object()) co_return;
  if (!settings::isTrue(member(entry, "auto_print"))) {
    logd(kKdsSessionTag, QStringLiteral("KDS Session: Auto-print not enabled for station %1").arg(kdsId_));
    co_return;
  }
  const QString printerId = QString::fromStdString(text(member(entry, "printer_id")));
  if (printerId.isEmpty()) {
    logd(kKdsSessionTag, QStringLiteral("KDS Session: No printer configured for station %1").arg(kdsId_));
    co_return;
  }
  const Json& name = member(entry, "name");
  std::optional<QString> displayName;
  if (!name.is_null()) displayName = QString::fromStdString(text(name));
  logd(kKdsSessionTag, QStringLiteral("KDS Session: Triggering auto-print for job %1 on printer %2")
                 .arg(QString::fromStdString(text(member(job, "id"))), printerId));
  co_await print_(std::move(job), std::move(displayName), printerId);
}

bool KdsSession::markItemDone(const QString& jobId, int index, bool done) {
  const std::string id = jobId.toStdString();
  if (!jobs_.contains(id)) return false;
  Json& job = jobs_[id];
  if (!job.contains("items") || !job["items"].is_array() || index < 0 ||
      static_cast<size_t>(index) >= job["items"].size()) {
    return false;
  }
  Json& item = job["items"][static_cast<size_t>(index)];
  if (item.is_object()) item["done"] = done;
  persistJobs();
  notify();
  return done && text(member(job, "status")) == "preparing" && areAllItemsDone(job);
}

void KdsSession::clearItemsDone(const QString& jobId) {
  const std::string id = jobId.toStdString();
  if (!jobs_.contains(id) || !jobs_[id].contains("items") || !jobs_[id]["items"].is_array()) return;
  for (Json& item : jobs_[id]["items"])
    if (item.is_object()) item["done"] = false;
  persistJobs();
  notify();
}

QCoro::Task<bool> KdsSession::cancelJob(QString jobId) {
  QPointer<KdsSession> self(this);
  auto result = co_await client_.from(QStringLiteral("kds_jobs"))
                    .delete_()
                    .eq(QStringLiteral("id"), jobId.toStdString())
                    .execute();
  if (!self || disposed_) co_return false;
  if (!result.ok()) {
    logd(kKdsSessionTag, QStringLiteral("KDS Session: Failed to cancel job: %1").arg(result.error().toString()));
    co_return false;
  }
  jobs_.erase(jobId.toStdString());
  persistJobs();
  notify();
  logd(kKdsSessionTag, QStringLiteral("KDS Session: Cancelled job %1").arg(jobId));
  co_return true;
}

QCoro::Task<ReloadResult> KdsSession::resetForNewBusinessDay() {
  QPointer<KdsSession> self(this);
  logd(kKdsSessionTag, QStringLiteral("KDS Session: Resetting for new business day"));
  jobs_ = Json::object();
  if (box_) {
    StorageResult removed = box_->removeSync(storageKey().toStdString());
    if (!removed.ok())
      logd(kKdsSessionTag,
           QStringLiteral("KDS Session: Failed to persist jobs: %1").arg(QString::fromStdString(removed.message())));
  }
  notify();
  const bool fetched = co_await fetchPendingJobs();
  if (!self) co_return ReloadResult::failure(ReloadOutcome::failed, "the kitchen display closed");
  logd(kKdsSessionTag, QStringLiteral("KDS Session: Reset complete for new business day"));
  if (!fetched) co_return ReloadResult::failure(ReloadOutcome::failed, error_.value_or(QString()).toStdString());
  co_return ReloadResult::success(ReloadOutcome::reloaded, {});
}

}  // namespace kestrio
