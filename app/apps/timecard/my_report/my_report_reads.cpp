/*
 * Reads one server's order_facts rows for one store and date, and hands that read out as a
 * std::function so callers need only the forward-declared client. The function keeps just a client
 * pointer; each call moves its arguments into a coroutine that filters, awaits and folds the reply
 * into a result.
 */
#include "app/apps/timecard/my_report/my_report_reads.h"

#include "app/platform/supabase/supabase_client.h"

namespace kestrio {
namespace {

// A free coroutine: its frame holds copies, not the closure that started it.
QCoro::Task<MyFactsResult> myReportReadFacts(supabase::SupabaseClient* backend, QString columns, QString storeId,
                                             QString serverId, QString ymd) {
  auto query = backend->from(QStringLiteral("order_facts"));
  query.select(columns);
  query.eq(QStringLiteral("store_id"), storeId.toStdString());
  query.eq(QStringLiteral("server_id"), serverId.toStdString());
  query.eq(QStringLiteral("y_m_d"), ymd.toStdString());
  query.order(QStringLiteral("created_at"), false);
  auto reply = co_await query.execute();
  MyFactsResult result;
  if (!reply.ok()) {
    result.error = reply.error().toString();
    co_return result;
  }
  result.ok = true;
  // A successful reply whose data is not an array still gives ok, with rows left as the empty
  // array.
  if (reply->data.is_array()) result.rows = reply->data;
  co_return result;
}

}  // namespace

MyFactsRead makeSupabaseMyFactsRead(supabase::SupabaseClient& client) {
  supabase::SupabaseClient* backend = &client;
  return [backend](QString columns, QString storeId, QString serverId, QString ymd) {
    return myReportReadFacts(backend, std::move(columns), std::move(storeId), std::move(serverId), std::move(ymd));
  };
}

}  // namespace kestrio
