#pragma once
// Small readings the typed settings sessions share: a value of the wrong type counts
// as absent.
#include <optional>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::settings {

// The member of a map, or null when the value is not a map or lacks the key.
const Json& member(const Json& map, const std::string& key);
// Texts as they are; numbers and booleans in their text form; none otherwise.
std::optional<std::string> textOf(const Json& value);
// The text, or "" when there is none.
std::string textOr(const Json& value, const std::string& fallback = {});
// True only for the boolean true.
bool isTrue(const Json& value);
// Each element as text (elements without a text form are dropped); none for a non-list.
std::optional<std::vector<std::string>> textList(const Json& value);
std::string trimmed(const std::string& text);
std::string lower(std::string text);
std::string upper(std::string text);

}  // namespace kestrio::settings

namespace kestrio {
// One entry of a drop-down: the stored value and its label.
struct DropdownItem {
  std::string value;
  std::string label;
  bool operator==(const DropdownItem&) const = default;
};
}  // namespace kestrio
