#include "host/terminal_bridge/terminal_groups.h"

namespace kestrio::host {

const std::array<TerminalGroup, 11>& terminalGroups() {
  static const std::array<TerminalGroup, 11> groups = {{
      {"Set", nullptr},
      {"LogSet", nullptr},
      {"Batch", nullptr},
      {"Device", nullptr},
      {"Form", nullptr},
      {"Manage", nullptr},
      {"Payload", nullptr},
      {"Ped", nullptr},
      {"Report", nullptr},
      {"Transaction", nullptr},
      {"GetReportStatus", nullptr},
  }};
  return groups;
}

QStringList setUpTerminalChannels(BinaryMessenger& messenger) {
  QStringList bound;
  for (const TerminalGroup& group : terminalGroups()) {
    if (group.setUpChannels == nullptr) continue;
    group.setUpChannels(messenger);
    bound << QString::fromLatin1(group.name);
  }
  return bound;
}

}  // namespace kestrio::host
