#pragma once
// The kitchen-display jobs of one send: one "kds" row of `kds_jobs` per display station
// that the order's new lines route to.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

struct KdsJobGroup {
  QString stationId;
  Json items = Json::array();
};

class KdsJobService {
 public:
  // Inserts one row and gives its id, none when the insert answered without one.
  // Throws std::runtime_error when the insert fails.
  using RowInserter = std::function<QCoro::Task<std::optional<QString>>(Json row)>;

  struct Context {
    QString storeId;
    // The workflow settings' data map, for the business date.
    Json workflow = Json::object();
    RowInserter insert;
  };

  // The ids of the rows created; a failed row is logged and left out.
  static QCoro::Task<std::vector<QString>> createJobs(Json order, Context context);
  // Same, at a given moment (UTC).
  static QCoro::Task<std::vector<QString>> createJobsAt(Json order, Context context, QDateTime now);

  static std::vector<KdsJobGroup> _groupDetailsByStation(const Json& details);
  static Json _jobRow(const QDateTime& now, const KdsJobGroup& group, const Json& order, const QString& orderId,
                      const Context& context);
  static QCoro::Task<std::optional<QString>> _createJob(QDateTime now, KdsJobGroup group, Json order, QString orderId,
                                                        Context context);

  // The insert into `kds_jobs` over the backend client.
  static RowInserter backendInserter(supabase::SupabaseClient& client);
};

}  // namespace kestrio
