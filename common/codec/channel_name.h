#pragma once
// Names of the terminal channels, the same in the program and the module:
// "<prefix>.POSLink<Group>Api.<method>".
#include <string>

namespace kestrio::codec {

inline constexpr const char* kTerminalChannelPrefix = "kestrio.poslink2";

inline std::string terminalChannelName(const std::string& group, const std::string& method) {
  std::string name(kTerminalChannelPrefix);
  name.append(".POSLink").append(group).append("Api.").append(method);
  return name;
}

}  // namespace kestrio::codec
