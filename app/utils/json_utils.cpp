/*
 * Merges, compares and copies whole JSON values recursively, and reads lists and maps out of
 * values of uncertain kind. Merge and comparison look keys up through a helper that answers a
 * shared null for a missing key, so neither needs a separate branch for absence.
 */
#include "app/utils/json_utils.h"

#include <cmath>

#include "app/utils/map_path.h"

namespace kestrio {
namespace {

const Json& noneValue() {
  static const Json none;
  return none;
}

const Json& member(const Json& map, const std::string& key) {
  auto it = map.find(key);
  return it == map.end() ? noneValue() : *it;
}

void checkFinite(const Json& v) {
  if (v.is_number_float() && !std::isfinite(v.get<double>()))
    throw JsonTypeError("non-finite number cannot be encoded");
  if (v.is_structured()) {
    for (const auto& child : v) checkFinite(child);
  }
}

}  // namespace

// An argument that is not a map counts as an empty one. With a = {x:1, y:2} and b = {y:null, z:3},
// y keeps 2 because null loses, and z is appended.
Json deepMerge(const Json& a, const Json& b) {
  const Json& ma = asMap(a);
  const Json& mb = asMap(b);
  Json out = Json::object();
  auto mergeKey = [&](const std::string& key) {
    const Json& x = member(ma, key);
    const Json& y = member(mb, key);
    if (x.is_object() && y.is_object())
      out[key] = deepMerge(x, y);
    else if (!y.is_null())
      out[key] = y;
    else
      out[key] = x;
  };
  for (auto it = ma.begin(); it != ma.end(); ++it) mergeKey(it.key());
  // Shared keys were settled in the first pass, so only b's own keys remain and land at the end.
  for (auto it = mb.begin(); it != mb.end(); ++it) {
    if (!ma.contains(it.key())) mergeKey(it.key());
  }
  return out;
}

bool deepEquals(const Json& a, const Json& b) {
  // Also makes a value holding NaN equal to itself, which the number comparison below would deny.
  if (&a == &b) return true;
  // As doubles, 9007199254740993 and 9007199254740992 would round to the same number, hence the
  // separate integer branch.
  if (a.is_number() && b.is_number()) {
    // Integers compare exactly among themselves; mixed kinds by value.
    if (a.is_number_integer() && b.is_number_integer()) return a == b;
    return a.get<double>() == b.get<double>();
  }
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (!deepEquals(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_object() && b.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      if (!deepEquals(it.value(), member(b, it.key()))) return false;
    }
    // The first pass cannot see keys that only b has: for {x:null} against {y:1}, x passes and y
    // is caught here.
    for (auto it = b.begin(); it != b.end(); ++it) {
      if (!a.contains(it.key()) && !deepEquals(noneValue(), it.value())) return false;
    }
    return true;
  }
  return a == b;
}

Json deepClone(const Json& value) {
  // Checked before copying, at every depth.
  checkFinite(value);
  return value;
}

Json safeListOfMaps(const Json& value) {
  Json out = Json::array();
  if (!value.is_array()) return out;
  for (const auto& e : value) {
    if (e.is_object()) out.push_back(e);
  }
  return out;
}

std::vector<std::string> safeListString(const Json& value) {
  std::vector<std::string> out;
  if (value.is_null()) return out;
  if (!value.is_array()) throw JsonTypeError(std::string("expected a list of texts, found ") + value.type_name());
  out.reserve(value.size());
  for (const auto& e : value) {
    if (!e.is_string()) throw JsonTypeError(std::string("expected a text in the list, found ") + e.type_name());
    out.push_back(e.get<std::string>());
  }
  return out;
}

// Returns a reference to the argument itself, so the argument must outlive the result.
const Json& asMap(const Json& value) {
  static const Json empty = Json::object();
  return value.is_object() ? value : empty;
}

}  // namespace kestrio
