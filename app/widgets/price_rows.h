#pragma once
// Sub-price rows of a menu item: {"id", "size", "price", "lan2", "prefix", ...}.
#include <QString>

#include "kestrio/json.h"

namespace kestrio::price_rows {

// "size"/"lan2" as text (empty when missing), "price" as a double (texts read as
// numbers, 0.0 otherwise), "prefix" a boolean (true when missing); other keys kept.
Json sanitize(const Json& row);
// Same size, price, lan2 and prefix (the id is not compared).
bool rowEqual(const Json& a, const Json& b);
QString newUid();
// The row itself when it has an "id", else a copy with a fresh one.
Json ensureUid(const Json& row);
// {"size": "M", "price": 0.0, "lan2": "", "prefix": true, "id": <new>}.
Json emptyRow();
// Two decimals: 12.5 gives "12.50"; unreadable or missing gives "0.00".
QString numToText(const Json& value);
// Text read as a price (0.0 when it does not read as a number).
double readPrice(const QString& text);
// The header mark: unit price differs from a non-null baseline, or the rows differ.
bool headerDirty(const std::optional<QString>& unitPrice, const std::optional<QString>& originalUnitPrice,
                 const Json& rows, const Json& originalRows);
// Row i differs from baseline row i (rows past the baseline are not marked).
bool rowDirty(const Json& rows, const Json& originalRows, std::size_t i);
// What the unit price field accepts: empty, or digits with at most one point and
// two decimals.
bool acceptsTwoDecimals(const QString& text);

}  // namespace kestrio::price_rows
