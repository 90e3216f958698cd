#pragma once
// The Form group's one field that does not reach the library as it travels: the
// text box's hard keys go as their key codes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal_library/terminal_library.h"

namespace POSLinkForm {

// "KEY0" to "KEY9" give 1 to 10, "KEYCLEAR" 11, "KEYCANCEL" 12, "KEYENTER" 13;
// any other text (compared exactly) 0.
std::int32_t hardKeyCode(std::string_view text);

// An array of the codes, an absent key left out as the library's lists hold no null
// items; none leaves the property unwritten.
std::optional<kestrio::terminal::PropertyValue> hardKeyCodesToLibrary(
    const std::optional<std::vector<std::optional<std::string>>>& keys);

}  // namespace POSLinkForm
