#include "app/services/print_jobs/print_job_follower.h"

#include <algorithm>

#include "app/state/settings_values.h"
#include "app/state/store/store_context.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kPrintJobFollowerTag = QStringLiteral("PrintJobFollower");

QString printJobFollowerText(const Json& payload, const char* key) {
  return QString::fromStdString(settings::textOr(settings::member(payload, key)));
}

}  // namespace

PrintJobFollower::PrintJobFollower(QObject* parent) : QObject(parent) {}

PrintJobFollower& PrintJobFollower::of(StoreContext& context) {
  if (auto* found = context.findChild<PrintJobFollower*>(QString(), Qt::FindDirectChildrenOnly)) return *found;
  return *new PrintJobFollower(&context);
}

void PrintJobFollower::follow(const QueuedPrintJob& job) {
  if (job.id.isEmpty()) return;
  if (jobs_.insert_or_assign(job.id, job).second) order_.push_back(job.id);
  while (order_.size() > kFollowedJobs) {
    jobs_.erase(order_.front());
    order_.pop_front();
  }
}

void PrintJobFollower::handle(const StoreEvent& event) {
  if (event.entityType != StoreEntityType::kdsJob || event.eventType != StoreEventType::update) return;
  auto it = jobs_.find(event.entityId);
  if (it == jobs_.end() || printJobFollowerText(event.payload, "status") != QLatin1String("failed")) return;
  FailedPrintJob failure{std::move(it->second), printJobFollowerText(event.payload, "station_id"),
                         printJobFollowerText(event.payload, "last_error")};
  if (failure.station.isEmpty()) failure.station = failure.job.targetStation;
  jobs_.erase(it);
  order_.erase(std::remove(order_.begin(), order_.end(), event.entityId), order_.end());
  loge(kPrintJobFollowerTag, QStringLiteral("PrintJobFollower: %1 job %2 failed on %3: %4")
                                 .arg(failure.job.printType, event.entityId, failure.station, failure.error));
  emit jobFailed(failure);
}

}  // namespace kestrio
