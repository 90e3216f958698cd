#pragma once
// The receiving end of remote print jobs: runs the jobs other stations queued for this
// station's printer, each claimed first so that a job announced twice prints once.
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "app/services/events/store_event_subscription.h"
#include "app/services/events/store_events_service.h"
#include "app/services/print_jobs/print_job_follower.h"
#include "app/state/store/store_parts.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class PrintJobPrinter;

class PrintJobSession : public QObject, public StoreServicePart {
  Q_OBJECT
 public:
  struct Options {
    // Tries of one job before it is marked failed for the sender to see.
    int maxAttempts = 3;
    // Wait before a job whose printer failed is tried again.
    std::chrono::milliseconds retryDelay = std::chrono::seconds(10);
    // A claim of this station older than this is taken for one interrupted by a stop and
    // printed again when the pending jobs are read.
    std::chrono::seconds staleClaim = std::chrono::seconds(120);
  };

  // Registers with the events service at once, so it is in the first subscription; the
  // pending jobs are read each time the channel is subscribed.
  PrintJobSession(StoreEventsService& events, supabase::SupabaseClient& client, QString station, QString storeId,
                  std::unique_ptr<PrintJobPrinter> printer, Options options);
  PrintJobSession(StoreEventsService& events, supabase::SupabaseClient& client, QString station, QString storeId,
                  std::unique_ptr<PrintJobPrinter> printer);
  ~PrintJobSession() override;

  void dispose() override;

  const QString& station() const { return station_; }
  // Hands every job event this session hears to the follower of the jobs this station
  // sent, the store-wide ones among them.
  void setFollower(PrintJobFollower* follower) { follower_ = follower; }

 signals:
  // This session is done with one announcement of a job: status is what the job ended
  // as ("served", "pending" for another try, "failed"), or empty when the job was not
  // this session's to run (another claim won, not pending, not a print job).
  void jobSettled(const QString& jobId, const QString& status);

 private:
  QCoro::Task<> fetchPendingJobs();
  // Why a job did not print; a permanent failure (no payload, unknown type) is not retried.
  struct JobFailure {
    QString reason;
    bool permanent = false;
  };

  QCoro::Task<> claimAndExecute(QString jobId);
  // None when the order printed.
  QCoro::Task<std::optional<JobFailure>> executeJob(QString jobId, Json row);
  QCoro::Task<QString> finishJob(QString jobId, bool ok, QString error, int maxAttempts);
  void handleEvent(const StoreEvent& event);
  void scheduleRetry(const QString& jobId);

  StoreEventsService& events_;
  supabase::SupabaseClient& client_;
  QString station_;
  QString storeId_;
  std::unique_ptr<PrintJobPrinter> printer_;
  Options options_;
  QString filterKey_;
  std::optional<StoreEventSubscription> subscription_;
  bool disposed_ = false;
  QSet<QString> retrying_;
  QPointer<PrintJobFollower> follower_;
};

}  // namespace kestrio
