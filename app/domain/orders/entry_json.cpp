/*
 * Reads loosely shaped JSON without throwing on a wrong type: lookups can be chained because a
 * miss yields a null, which textOf turns into "".
 */
#include "app/domain/orders/entry_json.h"

#include "app/utils/string_utils.h"

namespace kestrio::entry_json {

const Json& at(const Json& map, const char* key) {
  // Static, so the reference handed back for a miss outlives the call.
  static const Json none;
  if (!map.is_object()) return none;
  auto it = map.find(key);
  return it == map.end() ? none : *it;
}

std::string textOf(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  if (v.is_number()) return numberText(v);
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  return {};
}

}  // namespace kestrio::entry_json
