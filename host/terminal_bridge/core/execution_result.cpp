/*
 * Maps execution result codes to texts through a table shifted by one: code -1 reads entry 0, code
 * 9 entry 10.
 */
#include "host/terminal_bridge/core/execution_result.h"

#include <array>

namespace kestrio::host {

std::string executionResultText(std::int32_t code) {
  static constexpr std::array<const char*, 11> kTexts = {
      "Unknown Error",  // -1
      "OK",             // 0
      "Receive ACK Timeout",
      "Receive Data Timeout",
      "Connect Error",
      "Send Data Error",
      "Receive ACK Error",
      "Receive Data Error",
      "Exceptional Http Status Code",
      "LRC Error",
      "Pack Request Error",  // 9
  };
  // Must precede the cast, where -2 + 1 would become a huge index.
  if (code < -1 || code > 9) return {};
  return kTexts[static_cast<std::size_t>(code + 1)];
}

}  // namespace kestrio::host
