#pragma once
// The guest order session's backend calls, as a seam: the real one goes through the
// guest pages' own backend client, tests use a fake.
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <variant>

#include "kestrio/json.h"
#include "kestrio/result.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

enum class GuestCallOutcome { ok, failed };

class GuestOrderBackend {
 public:
  virtual ~GuestOrderBackend() = default;
  // `get_online_order_for_table`: {uuid, data} or null. Without the table's token (from
  // the table's link) only the order's own signed-in guest finds it.
  virtual QCoro::Task<Result<GuestCallOutcome, Json>> orderForTable(QString storeId, QString tableId, QString cutoff,
                                                                    QString tableToken) = 0;
  // The function "guest-order" with the parameters `submit_online_order` took: the reply
  // {uuid, status, grand_total, amount_due, order_secret}.
  virtual QCoro::Task<Result<GuestCallOutcome, Json>> submit(Json params) = 0;
  // `get_online_order_status`: none when there is no order the guest may read. The
  // table's token or the order's secret lets a guest without the order read it.
  virtual QCoro::Task<Result<GuestCallOutcome, std::optional<std::string>>> orderStatus(QString uuid,
                                                                                        QString tableToken,
                                                                                        QString orderSecret) = 0;
};

// Over a backend client that must outlive it.
std::unique_ptr<GuestOrderBackend> makeSupabaseGuestOrderBackend(supabase::SupabaseClient& client);

}  // namespace kestrio
