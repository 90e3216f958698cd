#pragma once
// How the server's report and order list read the backend: one server's order summaries
// of one business date, newest first.
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

#include "kestrio/json.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

struct MyFactsResult {
  bool ok = false;
  Json rows = Json::array();
  QString error;
};

// (columns, store id, server id, business date "yyyy-MM-dd") to the rows.
using MyFactsRead = std::function<QCoro::Task<MyFactsResult>(QString columns, QString storeId, QString serverId,
                                                            QString ymd)>;

// Over the module's backend client, which must outlive the function.
MyFactsRead makeSupabaseMyFactsRead(supabase::SupabaseClient& client);

}  // namespace kestrio
