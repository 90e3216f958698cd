#pragma once
// The writer of remote print jobs: a receipt, kitchen ticket or packing slip meant for a
// USB printer on another station becomes a "kds_jobs" row that station prints.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>

#include "kestrio/json.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

// A job this station put in the queue, as its sender remembers it.
struct QueuedPrintJob {
  QString id;
  QString printType;
  QString targetStation;
  Json order;  // the order or ticket as it was queued
};

class PrintJobService {
 public:
  using OnQueued = std::function<void(const QueuedPrintJob&)>;

  // workflowData gives the workflow document's data (for the business date); onQueued
  // hears of every job inserted, so the sender can follow it.
  PrintJobService(supabase::SupabaseClient& client, QString storeId, std::function<Json()> workflowData,
                  OnQueued onQueued = {});

  // True when the row was inserted. extra holds further payload keys beside print_type
  // and order (a receipt's copy and overrides), so the target prints exactly this job.
  QCoro::Task<bool> queue(Json order, QString printType, QString targetStation, Json extra = Json::object());

  // The row as it is inserted; now is the queuing time. Its id is chosen here, so the
  // sender knows the job's row without reading it back.
  Json row(const Json& order, const QString& printType, const QString& targetStation, const Json& extra,
           const QDateTime& now) const;

 private:
  supabase::SupabaseClient& client_;
  QString storeId_;
  std::function<Json()> workflowData_;
  OnQueued onQueued_;
};

}  // namespace kestrio
