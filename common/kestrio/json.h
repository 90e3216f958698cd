#pragma once
// The one JSON type for records, documents and messages. Insertion order is kept
// because key order is part of the stored records' format.
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;
