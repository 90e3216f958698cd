#pragma once
// Queues a kitchen or pack print for the station whose USB printer it is: one pending
// row of `kds_jobs` with the order and the print type.
#include <QCoro/QCoroTask>
#include <QString>

#include "kestrio/json.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

// True when the row went in; a failure is logged.
QCoro::Task<bool> queueRemotePrint(supabase::SupabaseClient& client, QString storeId, Json order, QString printType,
                                   QString station);

}  // namespace kestrio
