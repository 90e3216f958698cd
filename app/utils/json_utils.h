#pragma once
// Whole-value helpers over JSON: merge, compare, copy and tolerant list readings.
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

// b merged into a: a's keys in a's order, then b's new keys in b's order; b wins key
// by key, nested maps merge, lists and other values are replaced whole, and a null
// in b never deletes a value of a.
Json deepMerge(const Json& a, const Json& b);

// Deep equality where key order does not matter, a missing key reads as null and
// numbers compare by value (1 equals 1.0).
bool deepEquals(const Json& a, const Json& b);

// An independent copy; throws JsonTypeError for a non-finite number, which JSON
// text cannot carry.
Json deepClone(const Json& value);

// The map elements of a list, in order; anything that is not a list gives [].
Json safeListOfMaps(const Json& value);
// The texts of a list; null gives []. Any other kind throws JsonTypeError.
std::vector<std::string> safeListString(const Json& value);
// The value itself when it is a map, else an empty map.
const Json& asMap(const Json& value);

}  // namespace kestrio
