#pragma once
// How the entry flow reads the loose maps it is given (orders, documents, backend
// rows): a missing key or a non-map reads as null, and values as their text.
#include <string>

#include "kestrio/json.h"

namespace kestrio::entry_json {

// map[key], or null when the key is missing or map is no map.
const Json& at(const Json& map, const char* key);
// A text as it is, a number in its shortest form, a boolean as "true"/"false"; "" else.
std::string textOf(const Json& value);

}  // namespace kestrio::entry_json
