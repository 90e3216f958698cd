#include "app/services/print_jobs/print_job_session.h"

#include <QDateTime>
#include <QTimer>

#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/print_jobs/print_job_follower.h"
#include "app/services/print_jobs/print_job_printer.h"
#include "app/state/settings_values.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("PrintJobSession");

Json printTypes() { return Json::array({"receipt", "kitchen", "pack"}); }

QString printJobSessionText(const Json& value) { return QString::fromStdString(settings::textOr(value)); }

// Procedure arguments are built outside the coroutines: g++ 12 mishandles braced
// initialiser lists in coroutine frames.
Json claimArgs(const QString& jobId, const QString& station) {
  return Json{{"p_job_id", jobId.toStdString()}, {"p_station", station.toStdString()}};
}

Json finishArgs(const QString& jobId, bool ok, const QString& error, int maxAttempts) {
  return Json{{"p_job_id", jobId.toStdString()},
              {"p_ok", ok},
              {"p_error", ok ? Json() : Json(error.toStdString())},
              {"p_max_attempts", maxAttempts}};
}

Json releaseArgs(const QString& storeId, const QString& station, std::chrono::seconds olderThan) {
  return Json{{"p_store_id", storeId.toStdString()},
              {"p_station", station.toStdString()},
              {"p_older_than_seconds", static_cast<int>(olderThan.count())}};
}

}  // namespace

PrintJobSession::PrintJobSession(StoreEventsService& events, supabase::SupabaseClient& client, QString station,
                                 QString storeId, std::unique_ptr<PrintJobPrinter> printer)
    : PrintJobSession(events, client, std::move(station), std::move(storeId), std::move(printer), Options()) {}

PrintJobSession::PrintJobSession(StoreEventsService& events, supabase::SupabaseClient& client, QString station,
                                 QString storeId, std::unique_ptr<PrintJobPrinter> printer, Options options)
    : events_(events),
      client_(client),
      station_(std::move(station)),
      storeId_(std::move(storeId)),
      printer_(std::move(printer)),
      options_(options),
      filterKey_(storeId_ + QLatin1Char(':') + station_) {
  subscription_.emplace(
      events_, filterKey_, StoreEntityType::kdsJob, [this](const StoreEvent& event) { handleEvent(event); }, this,
      [this] { fetchPendingJobs(); });
  logd(kTag, QStringLiteral("PrintJobSession: Listening for print jobs on station %1").arg(station_));
}

PrintJobSession::~PrintJobSession() { dispose(); }

void PrintJobSession::dispose() {
  if (disposed_) return;
  disposed_ = true;
  subscription_.reset();
}

QCoro::Task<> PrintJobSession::fetchPendingJobs() {
  QPointer<PrintJobSession> self(this);
  auto released =
      co_await client_
          .rpc(QStringLiteral("release_stale_print_jobs"), releaseArgs(storeId_, station_, options_.staleClaim))
          .execute();
  if (!self || disposed_) co_return;
  if (!released.ok()) {
    logw(kTag,
         QStringLiteral("PrintJobSession: Failed to release interrupted jobs: %1").arg(released.error().toString()));
  } else if (released->data.is_number_integer() && released->data.get<int>() > 0) {
    logi(kTag,
         QStringLiteral("PrintJobSession: %1 interrupted print jobs are printed again").arg(released->data.get<int>()));
  }
  auto result = co_await client_.from(QStringLiteral("kds_jobs"))
                    .select(QStringLiteral("id"))
                    .eq(QStringLiteral("store_id"), storeId_.toStdString())
                    .eq(QStringLiteral("station_id"), station_.toStdString())
                    .in(QStringLiteral("job_type"), printTypes())
                    .eq(QStringLiteral("status"), "pending")
                    .order(QStringLiteral("created_at"), true)
                    .execute();
  if (!self || disposed_) co_return;
  if (!result.ok()) {
    loge(kTag, QStringLiteral("PrintJobSession: Failed to fetch pending jobs: %1\n").arg(result.error().toString()));
    co_return;
  }
  const Json rows = result->data.is_array() ? result->data : Json::array();
  logd(kTag, QStringLiteral("PrintJobSession: Found %1 pending print jobs").arg(rows.size()));
  for (const Json& row : rows) {
    const QString id = printJobSessionText(settings::member(row, "id"));
    if (id.isEmpty()) continue;
    co_await claimAndExecute(id);
    if (!self || disposed_) co_return;
  }
}

void PrintJobSession::handleEvent(const StoreEvent& event) {
  if (disposed_) return;
  if (follower_) follower_->handle(event);
  if (event.eventType != StoreEventType::insert) return;
  claimAndExecute(event.entityId);
}

QCoro::Task<> PrintJobSession::claimAndExecute(QString jobId) {
  QPointer<PrintJobSession> self(this);
  // Only one claim of a pending job succeeds, whichever station or announcement asks;
  // the procedure also leaves kitchen-display jobs and other stations' jobs alone.
  auto claim = co_await client_.rpc(QStringLiteral("claim_print_job"), claimArgs(jobId, station_)).execute();
  if (!self || disposed_) co_return;
  if (!claim.ok()) {
    loge(kTag, QStringLiteral("PrintJobSession: Failed to fetch job %1: %2\n").arg(jobId, claim.error().toString()));
    emit jobSettled(jobId, QString());
    co_return;
  }
  if (!claim->data.is_array() || claim->data.empty()) {
    emit jobSettled(jobId, QString());
    co_return;
  }
  const Json row = claim->data.at(0);
  const std::optional<JobFailure> failure = co_await executeJob(jobId, row);
  if (!self || disposed_) co_return;
  // A job that can never print fails at once, visible to the sender; a printer failure
  // leaves it for another try until the tries are used up. Neither is marked served.
  const QString reason = failure ? failure->reason : QString();
  const int tries = failure && failure->permanent ? 1 : options_.maxAttempts;
  const QString status = co_await finishJob(jobId, !failure, reason, tries);
  if (!self || disposed_) co_return;
  if (status == QLatin1String("pending")) scheduleRetry(jobId);
  if (status == QLatin1String("failed")) {
    loge(kTag, QStringLiteral("PrintJobSession: Job %1 failed: %2").arg(jobId, reason));
  }
  emit jobSettled(jobId, status);
}

QCoro::Task<std::optional<PrintJobSession::JobFailure>> PrintJobSession::executeJob(QString jobId, Json row) {
  const Json& items = settings::member(row, "items");
  if (items.is_null()) {
    logw(kTag, QStringLiteral("PrintJobSession: Job %1 has no items payload").arg(jobId));
    co_return JobFailure{QStringLiteral("Job %1 has no items payload").arg(jobId), true};
  }
  const Json& order = settings::member(items, "order");
  if (order.is_null()) {
    logw(kTag, QStringLiteral("PrintJobSession: Job %1 missing order data").arg(jobId));
    co_return JobFailure{QStringLiteral("Job %1 missing order data").arg(jobId), true};
  }
  if (!order.is_object()) {
    loge(kTag, QStringLiteral("PrintJobSession: Failed to fetch job %1: the order is not a map\n").arg(jobId));
    co_return JobFailure{QStringLiteral("Job %1 order data is not a map").arg(jobId), true};
  }
  const QString printType = printJobSessionText(settings::member(items, "print_type"));
  logd(kTag, QStringLiteral("PrintJobSession: Executing %1 print job %2").arg(printType, jobId));
  if (printType != QLatin1String("receipt") && printType != QLatin1String("kitchen") &&
      printType != QLatin1String("pack")) {
    logw(kTag, QStringLiteral("PrintJobSession: Unknown print type \"%1\"").arg(printType));
    co_return JobFailure{QStringLiteral("Unknown print type \"%1\"").arg(printType), true};
  }
  QPointer<PrintJobSession> self(this);
  QCoro::Task<PrintResult> printing = printer_->print(printType, order, items);
  PrintResult printed = co_await std::move(printing);
  if (!self || printed.ok()) co_return std::nullopt;
  const QString error = QString::fromStdString(printed.message());
  loge(kTag, QStringLiteral("PrintJobSession: Print failed for job %1: %2\n").arg(jobId, error));
  // Tickets of the job already came out: another try would print them again.
  co_return JobFailure{error, printed.outcome() == PrintOutcome::partlyPrinted};
}

QCoro::Task<QString> PrintJobSession::finishJob(QString jobId, bool ok, QString error, int maxAttempts) {
  auto result =
      co_await client_.rpc(QStringLiteral("finish_print_job"), finishArgs(jobId, ok, error, maxAttempts)).execute();
  if (!result.ok() || !result->data.is_array() || result->data.empty()) {
    const QString why = result.ok() ? QStringLiteral("the job was no longer being printed") : result.error().toString();
    loge(kTag, QStringLiteral("PrintJobSession: Failed to mark job %1 as served: %2\n").arg(jobId, why));
    co_return QString();
  }
  const QString status = printJobSessionText(settings::member(result->data.at(0), "status"));
  if (status == QLatin1String("served")) logd(kTag, QStringLiteral("PrintJobSession: Completed job %1").arg(jobId));
  co_return status;
}

void PrintJobSession::scheduleRetry(const QString& jobId) {
  if (retrying_.contains(jobId)) return;
  retrying_.insert(jobId);
  logi(kTag, QStringLiteral("PrintJobSession: Job %1 will be tried again in %2 ms")
                 .arg(jobId)
                 .arg(options_.retryDelay.count()));
  QTimer::singleShot(options_.retryDelay, this, [this, jobId] {
    retrying_.remove(jobId);
    if (!disposed_) claimAndExecute(jobId);
  });
}

}  // namespace kestrio
