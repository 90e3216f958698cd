#pragma once
// Rows of a result as the JSON array PostgreSQL's json_agg would give, written by the
// gateway from the plain text rows: json_agg over a month of rollup rows cost several
// times the read itself.
#include <string>

#include "backend/gateway/pg.h"

namespace kestrio::gateway {

// Appends the rows of `r` as a JSON array of objects keyed by column name to `out`. False
// (and `out` unchanged) when a column's type or a value is one this encoder does not write
// exactly as PostgreSQL's own JSON does; the caller then asks PostgreSQL for the JSON.
bool rowsToJson(const PgResult& r, std::string* out);

}  // namespace kestrio::gateway
