#pragma once
// Lenient reads of record fields for layouts and screens.
#include <QString>
#include <string>

#include "kestrio/json.h"

namespace kestrio {

// Texts as they are, null as "", any other value in its JSON form.
QString jsonText(const Json& value);
// The member of a map; null when the value is not a map or lacks the key.
const Json& jsonField(const Json& map, const std::string& key);
const Json& jsonField(const Json& map, const char* key);

}  // namespace kestrio
