#pragma once
#include <cstdint>
#include <string>

namespace kestrio::host {

// The text of a library execution result code; the empty text for an unknown code.
std::string executionResultText(std::int32_t code);

}  // namespace kestrio::host
