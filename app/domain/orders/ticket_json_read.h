#pragma once
// Tolerant reads of one key of an order, line or summary map, as the ticket and tile
// content builders use them: absent, null or a non-map reads as null.
#include <optional>
#include <string>

#include "app/utils/string_utils.h"
#include "kestrio/json.h"

namespace kestrio::ticket_read {

inline const Json& at(const Json& map, const char* key) {
  static const Json kNull;
  if (!map.is_object()) return kNull;
  auto it = map.find(key);
  return it == map.end() ? kNull : *it;
}

// Texts as they are, other values in their JSON form ("12", "12.5", "true"); null is "".
inline std::string textOf(const Json& v) {
  if (v.is_null()) return {};
  return v.is_string() ? v.get<std::string>() : v.dump();
}

// A number, or a text that parses as one.
inline std::optional<double> numberOf(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) return parseDouble(v.get<std::string>());
  return std::nullopt;
}

}  // namespace kestrio::ticket_read
