#pragma once
// Reading typed fields out of backend rows for the immutable row records.
#include <QString>
#include <optional>

#include "kestrio/json.h"

namespace kestrio::rows {

// The text under `key`, or none when it is missing or not a text.
std::optional<QString> text(const Json& row, const char* key);
// Like text(), but an empty text also gives none.
std::optional<QString> nonEmptyText(const Json& row, const char* key);

}  // namespace kestrio::rows
