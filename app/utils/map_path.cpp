/*
 * Follows key paths through nested JSON maps to read, write or test for a value. The reads share
 * one lookup that returns a pointer into the document, and the typed ones add their own rules on
 * which kinds they accept. Writing in place creates the maps it needs on the way down, and the
 * copying form is the same write applied to a copy.
 */
#include "app/utils/map_path.h"

#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

std::string kindName(const Json& v) { return v.type_name(); }

// Being noreturn, it can end the typed reads without a return value after it.
[[noreturn]] void typeError(const std::string& wanted, const Json& found) {
  throw JsonTypeError("expected " + wanted + ", found " + kindName(found));
}

}  // namespace

const Json* findIn(const Json& root, const JsonPath& path) {
  const Json* cur = &root;
  for (const auto& key : path) {
    // A null or a list midway ends the search as absent, while a null at the last key is still
    // returned as a pointer to that null.
    if (!cur->is_object()) return nullptr;
    auto it = cur->find(key);
    if (it == cur->end()) return nullptr;
    cur = &*it;
  }
  return cur;
}

Json getIn(const Json& root, const JsonPath& path) {
  const Json* v = findIn(root, path);
  return v ? *v : Json();
}

template <>
std::optional<double> getIn<double>(const Json& root, const JsonPath& path) {
  const Json* v = findIn(root, path);
  if (!v || v->is_null()) return std::nullopt;
  if (v->is_number()) return v->get<double>();
  if (v->is_string()) {
    // "2.50" gives 2.5. A text that does not parse, such as "x", goes on to the type error.
    if (auto d = parseDouble(v->get_ref<const std::string&>())) return d;
  }
  typeError("number", *v);
}

template <>
std::optional<std::string> getIn<std::string>(const Json& root, const JsonPath& path) {
  const Json* v = findIn(root, path);
  if (!v || v->is_null()) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  if (v->is_number()) return numberText(*v);
  typeError("string", *v);
}

template <>
std::optional<std::int64_t> getIn<std::int64_t>(const Json& root, const JsonPath& path) {
  const Json* v = findIn(root, path);
  if (!v || v->is_null()) return std::nullopt;
  // Stricter than JsonRow::get: 3.0 is refused here, not truncated.
  if (v->is_number_integer()) return safeInt(*v);
  typeError("integer", *v);
}

template <>
std::optional<bool> getIn<bool>(const Json& root, const JsonPath& path) {
  const Json* v = findIn(root, path);
  if (!v || v->is_null()) return std::nullopt;
  if (v->is_boolean()) return v->get<bool>();
  typeError("boolean", *v);
}

// Throws only before the first change: once a map has been created, everything below it is new and
// cannot be of the wrong kind.
void setInPlace(Json& map, const JsonPath& path, Json value) {
  if (path.empty()) return;
  if (map.is_null()) map = Json::object();
  if (!map.is_object()) typeError("object", map);
  Json* cur = &map;
  // Stops one key short, since the last key is assigned whatever it held before. Insertions go
  // into the map cur points at and not into one above it, so cur stays valid.
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    Json& child = (*cur)[path[i]];
    if (child.is_null()) child = Json::object();
    if (!child.is_object()) typeError("object at \"" + path[i] + "\"", child);
    cur = &child;
  }
  (*cur)[path.back()] = std::move(value);
}

Json setIn(const Json& map, const JsonPath& path, Json value) {
  if (path.empty()) return map;
  Json copy = map;
  setInPlace(copy, path, std::move(value));
  return copy;
}

bool has_path(const Json& root, const std::vector<JsonPathStep>& path) {
  const Json* cur = &root;
  for (const auto& step : path) {
    // The step's kind must match the container: a text on a list or an index on a map fails.
    if (cur->is_object()) {
      const auto* key = std::get_if<std::string>(&step);
      if (!key) return false;
      auto it = cur->find(*key);
      if (it == cur->end()) return false;
      cur = &*it;
    } else if (cur->is_array()) {
      const auto* idx = std::get_if<std::int64_t>(&step);
      // The sign is tested before the cast, which would turn -1 into a huge number. A list of two
      // accepts 0 and 1.
      if (!idx || *idx < 0 || static_cast<std::uint64_t>(*idx) >= cur->size()) return false;
      cur = &(*cur)[static_cast<size_t>(*idx)];
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace kestrio
