#pragma once
// What the payment services share in reading and writing table rows.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

namespace supabase {
class PostgrestQuery;
}

// The rows of a reply that are maps; anything else is dropped.
std::vector<Json> mapRows(const Json& data);

// Runs an update or delete that asks for its rows back. None when a row was written;
// otherwise why not: the backend's error, or `noRowText` when it reached no row (an
// unknown id, or one the member may not see), which is not a write either.
QCoro::Task<std::optional<QString>> writeRows(supabase::PostgrestQuery query, QString noRowText);

}  // namespace kestrio
