#pragma once
// The sending end of remote print jobs: remembers the jobs this station queued and hears,
// through the store's events, when one of them finally failed on the station that was to
// print it. Without it the sender only ever knows that the row went in.
#include <QObject>
#include <QString>
#include <deque>
#include <map>

#include "app/services/print_jobs/print_job_service.h"
#include "app/state/store/store_event.h"

namespace kestrio {

class StoreContext;

struct FailedPrintJob {
  QueuedPrintJob job;
  QString station;  // the station that tried to print it
  QString error;    // its last error, "" when it gave none
};

class PrintJobFollower : public QObject {
  Q_OBJECT
 public:
  // Jobs remembered at most; the oldest are forgotten first (a served job is never announced here).
  static constexpr std::size_t kFollowedJobs = 500;

  explicit PrintJobFollower(QObject* parent = nullptr);

  // The open store's follower, made on first use as a child of its context, so it lives as
  // long as the store and every print of the store reaches the same one.
  static PrintJobFollower& of(StoreContext& context);

  void follow(const QueuedPrintJob& job);
  bool following(const QString& jobId) const { return jobs_.count(jobId) > 0; }
  // A store event of a kitchen-display-queue row: a followed job that turned failed is
  // announced once and forgotten; anything else is ignored.
  void handle(const StoreEvent& event);

 signals:
  void jobFailed(const FailedPrintJob& failure);

 private:
  std::map<QString, QueuedPrintJob> jobs_;
  std::deque<QString> order_;
};

}  // namespace kestrio
