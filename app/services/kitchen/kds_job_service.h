#pragma once
// The kitchen-display jobs of one send: one "kds" row of `kds_jobs` per display station
// that the order's new lines route to.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class LocalBox;

// Kitchen-display rows whose insert failed, kept in the store's box until the backend
// takes them: their lines are already sent, so a second Send would not route them again.
class KdsJobBacklog {
 public:
  explicit KdsJobBacklog(std::shared_ptr<LocalBox> box);
  void keep(const Json& row);
  void drop(const std::string& id);
  // Oldest first.
  std::vector<Json> rows() const;

 private:
  std::shared_ptr<LocalBox> box_;
};

// How one send's kitchen-display jobs went.
struct KdsJobReport {
  std::vector<QString> ids;        // the rows the backend took
  std::vector<QString> unreached;  // stations whose row is kept for a later try
};

struct KdsJobGroup {
  QString stationId;
  Json items = Json::array();
};

class KdsJobService {
 public:
  // Inserts one row and gives its id, none when the insert answered without one. A row
  // whose id is already stored counts as inserted. Throws std::runtime_error when the
  // insert fails.
  using RowInserter = std::function<QCoro::Task<std::optional<QString>>(Json row)>;

  struct Context {
    QString storeId;
    // The workflow settings' data map, for the business date.
    Json workflow = Json::object();
    RowInserter insert;
    // Where failed rows wait; none: a failed row is only logged.
    std::shared_ptr<KdsJobBacklog> backlog;
  };

  // Each row carries an id chosen here, so a row tried again cannot be stored twice. Rows
  // kept from earlier sends are tried first.
  static QCoro::Task<KdsJobReport> createJobs(Json order, Context context);
  // Same, at a given moment (UTC).
  static QCoro::Task<KdsJobReport> createJobsAt(Json order, Context context, QDateTime now);
  // Tries every kept row once; gives how many are still kept.
  static QCoro::Task<int> retryKept(Context context);

  static std::vector<KdsJobGroup> _groupDetailsByStation(const Json& details);
  static Json _jobRow(const QDateTime& now, const KdsJobGroup& group, const Json& order, const QString& orderId,
                      const Context& context);
  static QCoro::Task<std::optional<QString>> _createJob(QDateTime now, KdsJobGroup group, Json order, QString orderId,
                                                        Context context);

  // The insert into `kds_jobs` over the backend client.
  static RowInserter backendInserter(supabase::SupabaseClient& client);
};

}  // namespace kestrio
