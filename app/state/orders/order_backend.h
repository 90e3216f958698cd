#pragma once
// What the order session asks of the backend, as a seam: the real one goes through the
// backend client, tests may use the local gateway or a fake.
#include <QCoro/QCoroTask>
#include <memory>
#include <string>

#include "kestrio/json.h"
#include "kestrio/result.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

enum class OrderBackendOutcome {
  ok,
  unreachable,  // no answer, a timeout or a server fault: the station works on from its local copy
  failed,       // the backend refused the request
};
using OrderBackendResult = Result<OrderBackendOutcome, Json>;

namespace supabase {
struct SupabaseError;
}
// A dropped connection, a timeout or a 5xx is the backend's trouble, not a verdict on
// the request: it is worth sending again later.
OrderBackendOutcome outcomeOf(const supabase::SupabaseError& error);

class OrderBackend {
 public:
  virtual ~OrderBackend() = default;
  // A procedure of the backend schema with named parameters; the value is its answer.
  virtual QCoro::Task<OrderBackendResult> rpc(std::string function, Json params) = 0;
  // At most one row of `table` where every key of `match` equals its value, newest
  // `orderBy` first when given; null when there is none.
  virtual QCoro::Task<OrderBackendResult> selectOne(std::string table, std::string columns, Json match,
                                                    std::string orderByDesc = {}) = 0;
};

// Over the module's backend client; the client must outlive it.
std::unique_ptr<OrderBackend> makeSupabaseOrderBackend(supabase::SupabaseClient& client);

}  // namespace kestrio
