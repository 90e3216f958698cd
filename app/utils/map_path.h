#pragma once
// Reading and writing JSON maps by key path (outermost key first).
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

using JsonPath = std::vector<std::string>;
// A step of has_path: a map key or a list index.
using JsonPathStep = std::variant<std::string, std::int64_t>;

// Misuse of a helper: a value of the wrong kind where the caller asked for another.
class JsonTypeError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The value at the path, or nullptr. Only maps are descended; an empty path gives root.
const Json* findIn(const Json& root, const JsonPath& path);

// Untyped read: the raw value at the path, null when absent.
Json getIn(const Json& root, const JsonPath& path);

// Typed reads: none when absent or null. Doubles also read numeric texts, texts also
// read numbers; any other kind mismatch throws JsonTypeError. T is one of double,
// std::string, std::int64_t, bool.
template <typename T>
std::optional<T> getIn(const Json& root, const JsonPath& path);
template <>
std::optional<double> getIn<double>(const Json& root, const JsonPath& path);
template <>
std::optional<std::string> getIn<std::string>(const Json& root, const JsonPath& path);
template <>
std::optional<std::int64_t> getIn<std::int64_t>(const Json& root, const JsonPath& path);
template <>
std::optional<bool> getIn<bool>(const Json& root, const JsonPath& path);

// A copy of the map with the value set at the path; maps along the path are created
// where absent or null. A non-map on the path throws JsonTypeError. An empty path
// gives the map unchanged.
Json setIn(const Json& map, const JsonPath& path, Json value);
// The same, in place.
void setInPlace(Json& map, const JsonPath& path, Json value);

// Whether every step exists: map keys, or in-range list indices. Also true when the
// final value is null.
bool has_path(const Json& root, const std::vector<JsonPathStep>& path);

}  // namespace kestrio
