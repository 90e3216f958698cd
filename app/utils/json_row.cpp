/*
 * Reads typed values out of one JSON map through a single lookup that treats absent and null
 * alike. Each typed getter calls that lookup, then converts or refuses the kind it finds, and the
 * short forms only fix the type or turn absence into an error. The row is held by value, so a
 * reader does not depend on the JSON it was built from.
 */
#include "app/utils/json_row.h"

#include <cmath>

#include "app/utils/map_path.h"
#include "app/utils/string_utils.h"

namespace kestrio {

JsonRow::JsonRow(Json row) : row_(row.is_object() ? std::move(row) : Json::object()) {}

// The pointer leads into row_, so it must not outlive this object.
const Json* JsonRow::find(const std::string& key) const {
  auto it = row_.find(key);
  if (it == row_.end() || it->is_null()) return nullptr;
  return &*it;
}

template <>
std::optional<Json> JsonRow::get<Json>(const std::string& key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  return *v;
}

template <>
std::optional<std::string> JsonRow::get<std::string>(const std::string& key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  if (v->is_number()) return numberText(*v);
  if (v->is_boolean()) return std::string(v->get<bool>() ? "true" : "false");
  throw JsonTypeError(std::string("expected a text at \"") + key + "\", found " + v->type_name());
}

template <>
std::optional<std::int64_t> JsonRow::get<std::int64_t>(const std::string& key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (v->is_number_integer()) return safeInt(*v);
  // 2.9 gives 2. NaN and infinity have no integer form and fall through to the throw.
  if (v->is_number_float() && std::isfinite(v->get<double>())) return safeInt(*v);
  throw JsonTypeError(std::string("expected an integer at \"") + key + "\", found " + v->type_name());
}

template <>
std::optional<double> JsonRow::get<double>(const std::string& key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  // Integers widen to double, but a numeric text is refused here, unlike in getIn<double>.
  if (v->is_number()) return v->get<double>();
  throw JsonTypeError(std::string("expected a number at \"") + key + "\", found " + v->type_name());
}

template <>
std::optional<bool> JsonRow::get<bool>(const std::string& key) const {
  const Json* v = find(key);
  if (!v) return std::nullopt;
  if (v->is_boolean()) return v->get<bool>();
  throw JsonTypeError(std::string("expected a boolean at \"") + key + "\", found " + v->type_name());
}

std::optional<std::string> JsonRow::s(const std::string& key) const { return get<std::string>(key); }
std::optional<bool> JsonRow::b(const std::string& key) const { return get<bool>(key); }
std::string JsonRow::operator[](const std::string& key) const { return reqS(key); }

// A value of an unreadable kind throws JsonTypeError from s() before absence is considered. An
// empty text counts as present.
std::string JsonRow::reqS(const std::string& key) const {
  if (auto v = s(key)) return *v;
  throw std::logic_error("Missing \"" + key + "\"");
}

}  // namespace kestrio
