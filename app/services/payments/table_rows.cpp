/*
 * Turns PostgREST replies into row lists or an optional error text, where nullopt means success.
 */
#include "app/services/payments/table_rows.h"

#include "app/platform/supabase/postgrest_query.h"

namespace kestrio {

std::vector<Json> mapRows(const Json& data) {
  std::vector<Json> rows;
  // Non-array data, null included, gives an empty list.
  if (data.is_array())
    for (const Json& row : data)
      if (row.is_object()) rows.push_back(row);
  return rows;
}

QCoro::Task<std::optional<QString>> writeRows(supabase::PostgrestQuery query, QString noRowText) {
  auto reply = co_await query.execute();
  if (!reply.ok()) co_return reply.error().toString();
  // An update matching nothing can still succeed as a request, so zero rows returns noRowText.
  if (!reply->data.is_array() || reply->data.empty()) co_return noRowText;
  co_return std::nullopt;
}

}  // namespace kestrio
