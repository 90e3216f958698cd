#include "app/apps/orders/utils/pricing_values.h"

#include "app/utils/string_utils.h"

namespace kestrio::pricing {

const Json& field(const Json& map, const char* key) {
  static const Json none;
  if (!map.is_object()) return none;
  auto it = map.find(key);
  return it == map.end() ? none : *it;
}

double recordNumber(const Json& map, const char* key, double defaultValue) {
  return safeFloat(field(map, key), defaultValue);
}

bool isTrue(const Json& map, const char* key) {
  const Json& v = field(map, key);
  return v.is_boolean() && v.get<bool>();
}

std::optional<std::string> textOf(const Json& value) {
  if (value.is_null()) return std::nullopt;
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return numberText(value);
  if (value.is_boolean()) return std::string(value.get<bool>() ? "true" : "false");
  return value.dump();
}

std::string upperText(const Json& value) {
  if (!value.is_string()) return {};
  std::string s = value.get<std::string>();
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

Json& ensureMap(Json& parent, const char* key) {
  Json& child = parent[key];
  if (!child.is_object()) child = Json::object();
  return child;
}

}  // namespace kestrio::pricing
