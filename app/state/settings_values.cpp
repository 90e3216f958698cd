/*
 * Reads loosely typed JSON without throwing: a value of an unexpected type becomes null, nothing
 * or the caller's fallback. The text readers all go through textOf, so lists and single values
 * follow the same conversion.
 */
#include "app/state/settings_values.h"

#include <algorithm>
#include <cctype>

#include "app/utils/string_utils.h"

namespace kestrio::settings {

// Returns a reference into the map, or to one shared null. It is valid only while the map lives,
// so don't keep it when the map is a temporary.
const Json& member(const Json& map, const std::string& key) {
  static const Json null;
  if (!map.is_object()) return null;
  auto it = map.find(key);
  return it == map.end() ? null : *it;
}

std::optional<std::string> textOf(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return numberText(value);
  if (value.is_boolean()) return std::string(value.get<bool>() ? "true" : "false");
  return std::nullopt;
}

std::string textOr(const Json& value, const std::string& fallback) { return textOf(value).value_or(fallback); }

bool isTrue(const Json& value) { return value.is_boolean() && value.get<bool>(); }

std::optional<std::vector<std::string>> textList(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& element : value) {
    if (auto text = textOf(element)) out.push_back(*text);
  }
  return out;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

std::string lower(std::string text) {
  // Takes unsigned char because std::tolower is undefined for negative values, which bytes above
  // 127 can be.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

}  // namespace kestrio::settings
