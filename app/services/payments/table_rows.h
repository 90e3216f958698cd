#pragma once
// What the payment services share in reading and writing table rows.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/platform/supabase/postgrest_query.h"
#include "kestrio/json.h"

namespace kestrio {

// The rows of a reply that are maps; anything else is dropped.
std::vector<Json> mapRows(const Json& data);

// Runs an update or delete that asks for its rows back. None when a row was written;
// otherwise why not: the backend's error, or `noRowText` when it reached no row (an
// unknown id, or one the member may not see), which is not a write either.
QCoro::Task<std::optional<QString>> writeRows(supabase::PostgrestQuery query, QString noRowText);

enum class ReplyRead { ok, empty, failed };

// The first row of a procedure's reply, read by Result::fromRow into `out`. Empty: the
// reply was null or had no row. Failed: the call failed or the reply could not be read,
// with the reason in `problem`.
template <class Result>
ReplyRead readFirstRow(const supabase::ApiResult<supabase::PostgrestResponse>& reply, Result& out,
                       std::string& problem) {
  if (!reply.ok()) {
    problem = reply.error().toString().toStdString();
    return ReplyRead::failed;
  }
  const Json& data = reply->data;
  if (data.is_null() || (data.is_array() && data.empty())) return ReplyRead::empty;
  if (!data.is_array()) {
    problem = "the reply is not a list of rows";
    return ReplyRead::failed;
  }
  try {
    out = Result::fromRow(data.front());
  } catch (const std::invalid_argument& e) {
    problem = e.what();
    return ReplyRead::failed;
  }
  return ReplyRead::ok;
}

}  // namespace kestrio
