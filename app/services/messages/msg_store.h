#pragma once
// What the message session asks of the backend's `msg_tb`, as a seam: the real one goes
// through the backend client, tests use a fake.
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

#include "kestrio/json.h"
#include "kestrio/result.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

enum class MsgStoreOutcome { ok, failed };
using MsgStoreResult = Result<MsgStoreOutcome, Json>;

class MsgStore {
 public:
  virtual ~MsgStore() = default;
  virtual QCoro::Task<MsgStoreResult> insert(Json row) = 0;
  // The newest row (highest `seq`) addressed to the station with this type, as a list
  // of at most one row.
  virtual QCoro::Task<MsgStoreResult> newest(QString storeId, QString toStation, QString type) = 0;
  // The row with this id, or null.
  virtual QCoro::Task<MsgStoreResult> byId(QString id) = 0;
};

// Over the module's backend client; the client must outlive it.
std::unique_ptr<MsgStore> makeSupabaseMsgStore(supabase::SupabaseClient& client);

}  // namespace kestrio
