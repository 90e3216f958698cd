/*
 * Reads and writes members of loosely typed JSON records. The readers go through field, which
 * answers null instead of failing, so lookups can be chained over levels that are absent. The
 * writers change the caller's map in place, looking for an existing member first and adding one
 * only when there is none.
 */
#include "app/domain/orders/pricing_values.h"

#include <type_traits>

#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio::pricing {

namespace {

// A linear scan with the key's length known up front: most keys differ in length, so
// few comparisons reach the characters. Records are small insertion-ordered maps.
template <typename J>
J* findMember(J& map, std::string_view key) {
  // get_ref throws on a value that is not a map, so callers check is_object first.
  auto& entries =
      map.template get_ref<std::conditional_t<std::is_const_v<J>, const Json::object_t&, Json::object_t&>>();
  for (auto& entry : entries) {
    if (entry.first.size() == key.size() &&
        std::char_traits<char>::compare(entry.first.data(), key.data(), key.size()) == 0)
      return &entry.second;
  }
  return nullptr;
}

}  // namespace

const Json& field(const Json& map, const char* key) {
  // Static, so the returned reference outlives the call.
  static const Json none;
  if (!map.is_object()) return none;
  const Json* v = findMember(map, key);
  return v ? *v : none;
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
    // Bytes outside a to z, including those of UTF-8 letters, stay as they are.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

void setText(Json& map, const char* key, std::string_view text) {
  Json* found = map.is_object() ? findMember(map, key) : nullptr;
  Json& slot = found ? *found : map[key];
  if (slot.is_string())
    slot.get_ref<std::string&>().assign(text);
  else
    slot = std::string(text);
}

void setMoney(Json& map, const char* key, double amount) { setText(map, key, moneyText(amount)); }

void appendNew(Json& map, const char* key, Json value) {
  // The cast reaches the plain container's append. A key already present would be stored twice,
  // and findMember would keep returning the first. Appending can also move the entries, so
  // references to members taken earlier must not be used afterwards.
  static_cast<Json::object_t::Container&>(map.get_ref<Json::object_t&>()).emplace_back(key, std::move(value));
}

Json& ensureMap(Json& parent, const char* key) {
  Json* found = parent.is_object() ? findMember(parent, key) : nullptr;
  Json& child = found ? *found : parent[key];
  // A text, number or list held here is discarded.
  if (!child.is_object()) child = Json::object();
  return child;
}

}  // namespace kestrio::pricing
