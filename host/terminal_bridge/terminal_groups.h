#pragma once
#include <array>

#include "kestrio/host_api.h"

namespace kestrio::host {

// One terminal group of the bridge: its name and the function that registers its
// channels on the messenger. A group whose bridge is not built yet has no set-up;
// its channels then have no handler and callers get "channel-error".
struct TerminalGroup {
  const char* name;
  void (*setUpChannels)(BinaryMessenger& messenger);
};

// The eleven groups in the order their channels are bound.
const std::array<TerminalGroup, 11>& terminalGroups();

// Binds every group's channels; returns the names bound, in order.
QStringList setUpTerminalChannels(BinaryMessenger& messenger);

}  // namespace kestrio::host
