#pragma once
// Texts between the channels (UTF-8) and the terminal library (COM texts, UTF-16).
#include <optional>
#include <string>

#include "host/terminal_library/terminal_library.h"

namespace kestrio::host {

// The text up to its first zero byte; malformed UTF-8 becomes U+FFFD.
terminal::ComText utf8ToBstr(const std::string& utf8);
// No text gives the empty text; otherwise the characters up to the first zero.
std::string bstrToUtf8(const std::optional<terminal::ComText>& text);

}  // namespace kestrio::host
