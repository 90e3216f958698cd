#pragma once
// The data side of one station's kitchen display: the station's kitchen-display jobs,
// acknowledged as they arrive, followed through the store's events, kept in the box so
// the list survives a restart, and moved through their states from the screen.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/services/events/store_event_subscription.h"
#include "app/services/events/store_events_service.h"
#include "app/state/store/biz_day_reloadable.h"
#include "kestrio/json.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class LocalBox;
class SettingsDocuments;

class KdsSession : public QObject {
  Q_OBJECT
 public:
  // Prints a job on a pool printer: (job, station display name, printer id).
  using JobPrinter = std::function<QCoro::Task<bool>(Json job, std::optional<QString> name, QString printerId)>;

  struct Deps {
    StoreEventsService& events;
    supabase::SupabaseClient& client;
    std::shared_ptr<LocalBox> box;
    // The "kds", "printers" and "workflow" documents.
    SettingsDocuments& documents;
    JobPrinter print;  // none: the pool printer of the printers document
  };

  // Loads the local copy at once; the pending jobs are read whenever the channel is
  // subscribed, and at once when it already is.
  KdsSession(QString kdsId, QString station, QString storeId, Deps deps);
  ~KdsSession() override;

  const QString& kdsId() const { return kdsId_; }
  const QString& station() const { return station_; }

  // By created_at, oldest first.
  std::vector<Json> jobs() const;
  std::vector<Json> activeJobs() const;
  std::vector<Json> getJobsByStatus(const QString& status) const;
  bool isLoading() const { return isLoading_; }
  const std::optional<QString>& error() const { return error_; }

  QCoro::Task<bool> updateJobStatus(QString jobId, QString status);
  QCoro::Task<bool> markAsReady(QString jobId);
  // True when this mark completed a preparing job; the screen then marks it ready.
  bool markItemDone(const QString& jobId, int index, bool done);
  void clearItemsDone(const QString& jobId);
  QCoro::Task<bool> cancelJob(QString jobId);
  QCoro::Task<> refresh();
  // Forgets the jobs and the local copy, then reads the new day's pending jobs.
  QCoro::Task<ReloadResult> resetForNewBusinessDay();

  void dispose();

  QString storageKey() const { return QStringLiteral("kds_jobs_") + station_; }

 signals:
  void changed();

 private:
  void loadCachedJobs();
  void persistJobs();
  QString currentYmd() const;
  // False when the read failed.
  QCoro::Task<bool> fetchPendingJobs();
  void handleStoreEvent(const StoreEvent& event);
  QCoro::Task<> fetchAndAcknowledgeJob(QString jobId);
  QCoro::Task<> fetchJob(QString jobId);
  // One row by id: the row when it is a kitchen-display job, null for a row of another
  // kind (a print job), or the reason the read failed.
  struct JobRead {
    Json row;
    QString error;
  };
  QCoro::Task<JobRead> readJob(QString jobId);
  QCoro::Task<> triggerAutoPrint(Json job);
  void notify();

  QString kdsId_;
  QString station_;
  QString storeId_;
  StoreEventsService& events_;
  supabase::SupabaseClient& client_;
  std::shared_ptr<LocalBox> box_;
  SettingsDocuments& documents_;
  JobPrinter print_;
  Json jobs_ = Json::object();  // id to job, in insertion order
  bool isLoading_ = false;
  std::optional<QString> error_;
  QString filterKey_;
  std::optional<StoreEventSubscription> subscription_;
  bool disposed_ = false;
};

// Every items entry that counts (maps other than separators and notes) is done.
bool areAllItemsDone(const Json& job);

}  // namespace kestrio
