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
  // `get_online_order_for_table`: {uuid, data} or null.
  virtual QCoro::Task<Result<GuestCallOutcome, Json>> orderForTable(QString storeId, QString tableId,
                                                                    QString cutoff) = 0;
  // `submit_online_order` with its parameters.
  virtual QCoro::Task<Result<GuestCallOutcome, std::monostate>> submit(Json params) = 0;
  // The guest row's status; none when there is no row the guest may read.
  virtual QCoro::Task<Result<GuestCallOutcome, std::optional<std::string>>> orderStatus(QString uuid) = 0;
};

// Over a backend client that must outlive it.
std::unique_ptr<GuestOrderBackend> makeSupabaseGuestOrderBackend(supabase::SupabaseClient& client);

}  // namespace kestrio
